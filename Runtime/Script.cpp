/*
 * Holds a widget's settings and runs its script as a background task. LoadBundle reads info.plist
 * into m_properties, which the typed getters interpret and the setters change through SetProperty.
 * Values derived from the bundle and the settings, such as the script path, are cached and dropped
 * by ClearCaches. Run resolves the script, builds arguments and environment and launches the task;
 * HandleTaskTerminated later records the result in m_lastRun and tells the delegate.
 * ScriptUnit::Initialize must come before a script is constructed if its environment is to name
 * the tools and scripts folders.
 */
#include "Runtime/Script.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSPropertyListSerialization.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSTimeZone.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSFileManagerUtilities.h"
#include "Units/Cocoa/NSFontUtilities.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/PCRERegex.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <sys/stat.h>

using NSStringShortStringUtilities::constantString;
using NSStringShortStringUtilities::shortUTF8String;

namespace {

NSString* g_toolsPath = nullptr;
NSString* g_scriptsPath = nullptr;
NSString* g_appleScriptRunner = nullptr;

NSString* copyOf(const NSString* text)
{
    return text ? text->copy() : nullptr;
}

NSString* sharedSupportFolder(const char* name)
{
    NSString* support = NSBundle::mainBundle()->sharedSupportPath();
    if (!support)
        return nullptr;
    return support->stringByAppendingPathComponent(NSString::stringWithUTF8String(name));
}

// The value as a number, for values of the types a property list can hold:
// numbers and Booleans as they are, strings by their leading number.
double numberValue(id value)
{
    if (auto* number = dynamic_cast<NSNumber*>(value))
        return number->doubleValue();
    if (auto* text = dynamic_cast<NSString*>(value))
        return text->doubleValue();
    return 0;
}

bool isTextFile(NSString* path)
{
    return NSStringFileObjectUtilities::conformsToUTIdentifier(path, kUTTypeText);
}

// The path with every link and "." or ".." followed; empty when nothing is there.
std::string realPathOf(const NSString* path)
{
    char resolved[PATH_MAX];
    // realpath fails when a part of the path does not exist, and the result is then empty.
    return path && ::realpath(path->fileSystemRepresentation(), resolved) ? std::string(resolved) : std::string();
}

// Whether what is at the path lies inside the folder (not the folder itself),
// once the links of both are followed.
bool liesInside(const NSString* path, const NSString* folder)
{
    const std::string file = realPathOf(path);
    const std::string base = realPathOf(folder);
    // The slash test keeps out siblings that share a prefix. With the folder "/w/a", the file
    // "/w/a/s.sh" has a slash at index 4 and lies inside, while "/w/ab/s.sh" has a "b" there. The
    // size test rules out the folder itself and makes that index valid.
    return !file.empty() && !base.empty() && file.size() > base.size() + 1 && file.compare(0, base.size(), base) == 0 &&
        file[base.size()] == '/';
}

// Whether the relative name climbs out of the folder it is read from.
bool climbsOut(const NSString* name)
{
    // Whole components are compared, so "a..b" is an ordinary name. "sub/../x" counts as climbing
    // although it would end up inside.
    NSArray* components = name->pathComponents();
    for (NSUInteger i = 0; i < components->count(); ++i)
        if (static_cast<NSString*>(components->objectAtIndex(i))->isEqualToString(".."_ns))
            return true;
    return false;
}

}   // namespace

// --- Module ----------------------------------------------------------------------------------

NSString* ScriptUnit::ToolsPath()
{
    return g_toolsPath;
}

NSString* ScriptUnit::ScriptsPath()
{
    return g_scriptsPath;
}

void ScriptUnit::Initialize()
{
    // Each path is worked out only while it is still null, so a repeated call keeps what was found
    // and tries again for what was not.
    if (!g_toolsPath)
        g_toolsPath = copyOf(sharedSupportFolder("Tools"));
    if (!g_scriptsPath)
        g_scriptsPath = copyOf(sharedSupportFolder("Scripts"));
}

NSString* ScriptAppleScripts::AppleScriptRunner()
{
    return g_appleScriptRunner ? g_appleScriptRunner : "/usr/bin/osascript"_ns;
}

void ScriptAppleScripts::SetAppleScriptRunnerForTesting(NSString* path)
{
    assignCopied(g_appleScriptRunner, path);
}

// --- Life ------------------------------------------------------------------------------------

void TScript::Construct(NSString* bundle)
{
    // The bundle is set first because LoadBundle finds info.plist through it. The defaults that
    // Initialize may put in are then replaced by what LoadBundle reads, or by nothing when it
    // fails.
    assignCopied(m_bundle, bundle);
    Initialize();
    LoadBundle();
}

void TScript::Construct(const NSDictionary* properties)
{
    if (properties) {
        // The settings go in before Initialize, which would otherwise see none and fill in the
        // defaults. SetProperties marks the script as changed; settings it was built with are no
        // change, so the mark is taken back.
        SetProperties(properties);
        m_propertiesModified = false;
    }
    Initialize();
}

void TScript::Initialize()
{
    inherited::Initialize();
    if (!m_properties) {
        // The dictionary must exist before RestoreDefaults, whose setters end in SetProperty, and
        // that does nothing without one.
        m_properties = new NSMutableDictionary;
        RestoreDefaults();
    }
    // This too comes before the variables are set: SetEnvironmentVariable ignores calls while
    // there is no dictionary.
    assignAdopted(m_environment, new NSMutableDictionary);
    // An unknown folder gives an empty string, not null, because a null value would remove the
    // variable.
    SetEnvironmentVariable("QV_TOOLS", ScriptUnit::ToolsPath() ? ScriptUnit::ToolsPath() : NSString::string());
    SetEnvironmentVariable("QV_SCRIPTS", ScriptUnit::ScriptsPath() ? ScriptUnit::ScriptsPath() : NSString::string());
    SetEnvironmentVariable("QV_TEMP_DIR", NSTemporaryDirectory());
    NSTimeZone* zone = NSTimeZone::systemTimeZone();
    SetEnvironmentVariable("QV_TIME_ZONE", zone && zone->name() ? zone->name() : "UTC"_ns);
}

void TScript::Deallocate()
{
    releaseSlot(m_lastRun.errors);
    releaseSlot(m_lastRun.launchFailure);
    releaseSlot(m_loadError);
    releaseSlot(m_properties);
    ClearCaches();
    releaseSlot(m_bundle);
    releaseSlot(m_environment);
    // The inherited part goes last, since the slots released above are members of this object.
    inherited::Deallocate();
}

void TScript::ClearCaches()
{
    // What is dropped here is worked out again when next needed. Without m_typedPath the next run
    // also renews m_isAppleScript and m_isText.
    releaseSlot(m_commandString);
    releaseSlot(m_scriptPath);
    releaseSlot(m_bundleContents);
    releaseSlot(m_name);
    releaseSlot(m_typedPath);
}

void TScript::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    auto* other = dynamic_cast<TScript*>(source);
    // A source that is no TScript gives only the inherited part.
    if (!other)
        return;
    assignCopied(m_bundle, other->m_bundle);
    // The copy gets dictionaries of its own, so setting or removing an entry in one script leaves
    // the other alone. The values inside may still be shared.
    assignAdopted(m_properties, other->m_properties ? other->m_properties->mutableCopy() : nullptr);
    assignAdopted(m_environment, other->m_environment ? other->m_environment->mutableCopy() : nullptr);
    assignCopied(m_commandString, other->m_commandString);
    assignCopied(m_scriptPath, other->m_scriptPath);
    assignCopied(m_name, other->m_name);
    assignAdopted(m_bundleContents, other->m_bundleContents ? other->m_bundleContents->copy() : nullptr);
    assignCopied(m_loadError, other->m_loadError);
    m_settingsMissing = other->m_settingsMissing;
    m_propertiesModified = other->m_propertiesModified;
}

void TScript::Show()
{
    std::printf("%s\n", ClassRef().Name());
    // CFShow writes to standard error, so the buffered class name is flushed first to keep the two
    // in order.
    std::fflush(stdout);
    if (m_properties)
        CFShow(m_properties);
    else
        std::fprintf(stderr, "(no properties)\n");
}

// --- Properties ------------------------------------------------------------------------------

void TScript::SetProperty(id value, const ShortString& key)
{
    if (!m_properties)
        return;
    NSString* name = constantString(key);
    // A null value removes the key, which is how a setter called with null takes a setting away.
    if (value)
        m_properties->setObject(value, name);
    else
        m_properties->removeObjectForKey(name);
    m_propertiesModified = true;
}

void TScript::SetProperties(const NSDictionary* properties)
{
    NSMutableDictionary* kept = nullptr;
    if (properties) {
        if (properties->getClass() == NSMutableDictionary::classObject()) {
            // A dictionary of exactly the mutable class is retained, not copied: the caller and
            // the script then share it, and changes made by either show in both. Anything else is
            // copied, and null leaves the script without settings.
            kept = const_cast<NSMutableDictionary*>(static_cast<const NSMutableDictionary*>(properties));
            kept->retain();
        } else {
            kept = properties->mutableCopy();
        }
    }
    assignAdopted(m_properties, kept);
    m_propertiesModified = true;
}

void TScript::AddProperties(const NSDictionary* properties)
{
    if (!properties)
        return;
    NSArray* keys = properties->allKeys();
    for (NSUInteger i = 0; i < keys->count(); ++i) {
        // Keys that are not strings are skipped; a key already present gets the new value.
        auto* key = dynamic_cast<NSString*>(keys->objectAtIndex(i));
        if (key)
            SetProperty(properties->objectForKey(key), shortUTF8String(key));
    }
}

id TScript::GetProperty(const ShortString& key) const
{
    return m_properties ? m_properties->objectForKey(constantString(key)) : nullptr;
}

NSDictionary* TScript::CopyPropertyValues(std::span<const char* const> keys) const
{
    // The caller owns the dictionary returned. Keys without a value are left out, which
    // PropertyValuesMatch reads as missing.
    auto* values = new NSMutableDictionary;
    for (const char* key : keys) {
        id value = GetProperty(key);
        if (!value)
            continue;
        // Deep, so that a container changed in place later reads as changed.
        id copy = const_cast<id>(CFPropertyListCreateDeepCopy(nullptr, value, 0));
        // If the deep copy fails, the value itself goes in. The dictionary keeps its own
        // reference, so the copy's first one is released below.
        values->setObject(copy ? copy : value, constantString(key));
        if (copy)
            copy->release();
    }
    return values;
}

bool TScript::PropertyValuesMatch(const NSDictionary* values, std::span<const char* const> keys) const
{
    if (!values)
        return false;
    for (const char* key : keys) {
        id value = GetProperty(key);
        id kept = values->objectForKey(constantString(key));
        // Two missing values are equal, as both are null. A value present on only one side is a
        // difference.
        if (value != kept && !(value && kept && value->isEqual(kept)))
            return false;
    }
    return true;
}

bool TScript::GetBooleanProperty(const ShortString& key) const
{
    id value = GetProperty(key);
    if (auto* number = dynamic_cast<NSNumber*>(value))
        return number->boolValue();
    if (auto* text = dynamic_cast<NSString*>(value))
        return text->boolValue();
    return false;
}

SInt32 TScript::GetIntegerProperty(const ShortString& key) const
{
    id value = GetProperty(key);
    if (auto* number = dynamic_cast<NSNumber*>(value))
        return number->intValue();
    if (auto* text = dynamic_cast<NSString*>(value))
        return text->intValue();
    return 0;
}

float TScript::GetFloatProperty(const ShortString& key) const
{
    return static_cast<float>(numberValue(GetProperty(key)));
}

NSColor* TScript::GetColorProperty(const ShortString& key) const
{
    NSColor* color = ColorUtilities::colorWithComponents(dynamic_cast<NSArray*>(GetProperty(key)));
    // A value that is no array reaches colorWithComponents as null. When that yields no color,
    // MissingColor chooses the substitute.
    return color ? color : MissingColor(key);
}

NSColor* TScript::MissingColor(const ShortString&) const
{
    return NSColor::clearColor();
}

NSFont* TScript::GetFontProperty(const ShortString& key) const
{
    // A value that is no dictionary reads as a missing one, not as nil (which
    // fontWithInfo takes for the system font anyway).
    NSFont* font = nullptr;
    if (auto* info = dynamic_cast<NSDictionary*>(GetProperty(key)))
        font = NSFontUtilities::fontWithInfo(info);
    return font ? font : NSFont::systemFontOfSize(12);
}

void TScript::SetScriptPath(NSString* path)
{
    SetProperty(path, "script");
    // The next run takes the new file, not the one resolved before.
    releaseSlot(m_scriptPath);
    // The command string has the old path written into it, so it goes as well.
    releaseSlot(m_commandString);
}

void TScript::SetTemplatePath(NSString* path)
{
    SetProperty(path, "template");
}

void TScript::SetTimeoutDelay(double seconds)
{
    SetProperty(NSNumber::numberWithFloat(static_cast<float>(seconds)), "timeout");
}

void TScript::SetArguments(NSArray* arguments)
{
    SetProperty(arguments, "arguments");
}

void TScript::SetName(NSString* name)
{
    SetProperty(name, "name");
}

void TScript::SetCommand(NSString* command)
{
    SetProperty(command, "command");
}

void TScript::SetBundle(NSString* path)
{
    // What was cached came from the old folder: after a save-as a stale
    // script path would run the old bundle's script.
    ClearCaches();
    assignCopied(m_bundle, path);
}

double TScript::GetTimeoutDelay() const
{
    return numberValue(GetProperty("timeout"));
}

NSString* TScript::GetName()
{
    // The name comes from the settings, else from the bundle's folder, else it is "Untitled". A
    // bundle "/w/Clock.glet" without a name setting is called "Clock". The script keeps the
    // string, so callers must not release it.
    if (!m_name) {
        NSString* name = dynamic_cast<NSString*>(GetProperty("name"));
        if (!name && m_bundle)
            name = m_bundle->lastPathComponent()->stringByDeletingPathExtension();
        if (!name)
            name = "Untitled"_ns;
        m_name = name->copy();
    }
    return m_name;
}

NSString* TScript::GetResourcePath(const ShortString& name) const
{
    return GetResourcePath(NSStringShortStringUtilities::stringWithShortString(name));
}

NSString* TScript::GetResourcePath(const NSString* name) const
{
    if (!m_bundle || !name)
        return nullptr;
    // This only joins the two; GetBundleFilePath is the variant that also checks where the name
    // leads.
    return m_bundle->stringByAppendingPathComponent(name);
}

NSString* TScript::GetBundleFilePath(const NSString* name, const char* what, bool linksMayLeave) const
{
    if (!m_bundle || !name || name->length() == 0)
        return nullptr;
    NSString* path = m_bundle->stringByAppendingPathComponent(name);
    // A refused name gives null just as an empty one does, but prints a line, in which "what" says
    // which setting it was.
    if (LeadsOutOfBundle(name, m_bundle, linksMayLeave)) {
        std::printf("The %s %s of the bundle %s lies outside the bundle and is not used.\n", what,
                    shortUTF8String(name).str().c_str(), shortUTF8String(m_bundle).str().c_str());
        std::fflush(stdout);
        return nullptr;
    }
    return path;
}

bool TScript::LeadsOutOfBundle(const NSString* name, const NSString* bundle, bool linksMayLeave)
{
    if (!name || name->length() == 0)
        return false;
    // A crafted bundle must not make the program read, run or write what
    // lies beside it: an absolute name, "..", or a link that leads out.
    if (name->isAbsolutePath() || climbsOut(name))
        return true;
    // From here only links matter. If they may leave, or there is no bundle to compare with, the
    // test of the name alone decides.
    if (!bundle || linksMayLeave)
        return false;
    NSString* path = bundle->stringByAppendingPathComponent(name);
    // A file that does not exist is not counted as leading out, because its real path cannot be
    // resolved: "lib/x.sh" passes while absent, and is refused once it is a link to a file
    // elsewhere.
    return NSStringPathUtilities::doesFileExist(path) && !liesInside(path, bundle);
}

NSArray* TScript::GetArguments()
{
    return dynamic_cast<NSArray*>(GetProperty("arguments"));
}

NSString* TScript::GetScriptPath(bool expand)
{
    auto* stored = dynamic_cast<NSString*>(GetProperty("script"));
    if (!expand)
        return stored;
    // Only a path that was found is cached. While the file is missing, each call looks again, so a
    // script created later is picked up.
    if (m_scriptPath)
        return m_scriptPath;
    // The mark belongs to the lookup that follows; an earlier refusal must not silence Run's
    // message about another path.
    m_scriptRefused = false;
    if (!stored)
        return nullptr;
    // An absolute name, or one from the home folder, is used as it is; any
    // other is the bundle's own file, never one of the current folder.
    NSString* path = stored->stringByExpandingTildeInPath();
    // A link may lead the script out, as an absolute path may; the run then
    // leaves that file's mode alone.
    if (!path->isAbsolutePath()) {
        path = GetBundleFilePath(path, "script", true);
        // Said once already: a run does not call it missing as well.
        m_scriptRefused = !path && m_bundle && stored->length() > 0;
    }
    if (!path || !NSStringPathUtilities::doesFileExist(path))
        return nullptr;
    m_scriptPath = path->copy();
    return m_scriptPath;
}

NSString* TScript::GetTemplatePath(bool expand) const
{
    auto* stored = dynamic_cast<NSString*>(GetProperty("template"));
    if (!expand)
        return stored;
    return GetBundleFilePath(stored, "template");
}

NSString* TScript::GetTemplateString() const
{
    NSString* path = GetTemplatePath(true);
    if (!path)
        return nullptr;
    NSString* text = NSString::stringWithContentsOfFile(path, NSUTF8StringEncoding);
    // An empty template reads as none, so callers have only null to test for.
    return text && text->length() ? text : nullptr;
}

NSArray* TScript::GetBundleContents(bool refresh)
{
    if (!m_bundle)
        return NSArray::array();
    // The list is read from disk once and then kept until a caller asks for a refresh or
    // ClearCaches drops it.
    if (refresh || !m_bundleContents)
        assignAdopted(m_bundleContents,
                      NSFileManagerUtilities::directoryContents(NSFileManager::defaultManager(), m_bundle)->copy());
    return m_bundleContents;
}

NSString* TScript::GetCommandString()
{
    if (m_commandString)
        return m_commandString;
    NSString* path = GetScriptPath(true);
    NSString* command = nullptr;
    // Without a usable script file the "command" setting stands in. If that is missing too,
    // nothing is cached and the next call tries again.
    if (!path)
        command = dynamic_cast<NSString*>(GetProperty("command"));
    else if (auto* shell = dynamic_cast<NSString*>(GetProperty("shell")))
        command = NSString::stringWithFormat("%@ \"%@\"", shell, path);
    else
        command = NSString::stringWithFormat("\"%@\"", path);
    assignCopied(m_commandString, command);
    return m_commandString;
}

NSString* TScript::FilterString(NSString* text) const
{
    auto* filter = dynamic_cast<NSString*>(GetProperty("displayFilter"));
    if (!filter || !text)
        return text;
    PCREMatchesArray matches;
    // Entry 0 is the whole match and entry 1 the first group. The text comes back unchanged when
    // the filter does not match, has no group, or has one that took no part in the match.
    if (!PCRERegex::REGEX(shortUTF8String(filter), text, matches) || matches.size() < 2 ||
        matches[1].range.location == kCFNotFound)
        return text;
    // The filter "T: ([0-9]+)" turns "T: 21 C" into "21".
    const CFRange group = matches[1].range;
    return text->substringWithRange(NSMakeRange(NSUInteger(group.location), NSUInteger(group.length)));
}

bool TScript::SaveProperties()
{
    // The hook runs before the settings are turned into data, so what it changes is still written.
    HandleWillSave();
    bool written = false;
    if (m_properties && m_bundle) {
        NSData* data =
            NSPropertyListSerialization::dataWithPropertyList(m_properties, NSPropertyListXMLFormat_v1_0, 0, nullptr);
        // YES asks for an atomic write, so a write that fails midway does not leave half a file in
        // place of the old one.
        written = data && data->writeToFile(GetResourcePath("info.plist"), YES);
    }
    m_propertiesModified = false;
    HandleDidSave();
    return written;
}

NSData* TScript::SerializeData(CFErrorRef* error)
{
    HandleWillSerializeData();
    // Cleared at the start, so that a caller does not read an old error after a success.
    if (error)
        *error = nullptr;
    if (!m_properties) {
        if (error)
            *error = static_cast<CFErrorRef>(TObjectUnit::CFAutorelease(CFErrorCreateWithDescription(
                nullptr, "NSCocoaErrorDomain"_cf, kCFPropertyListWriteInvalidError, "The bundle has no settings."_cf)));
        return nullptr;
    }
    return NSPropertyListSerialization::dataWithPropertyList(m_properties, NSPropertyListXMLFormat_v1_0, 0, error);
}

void TScript::LoadBundle()
{
    NSMutableDictionary* loaded = nullptr;
    NSString* failure = nullptr;
    bool malformed = false;
    bool missing = false;
    if (m_bundle) {
        if (NSData* data = NSData::dataWithContentsOfFile(GetResourcePath("info.plist"))) {
            CFErrorRef error = nullptr;
            // Mutable containers let nested arrays and dictionaries be changed in place, not just
            // the outer one.
            id list = NSPropertyListSerialization::propertyListWithData(data, NSPropertyListMutableContainers, nullptr,
                                                                        &error);
            // A file can parse well and still hold an array or a string at its top. That counts as
            // malformed too, though there may be no error to describe it.
            if (auto* dictionary = dynamic_cast<NSDictionary*>(list)) {
                loaded = dictionary->mutableCopy();
            } else {
                malformed = true;
                failure = error ? NSAutorelease(const_cast<NSString*>(CFErrorCopyDescription(error)))
                                : "it holds no dictionary"_ns;
            }
        } else {
            // A missing file is told apart from one that is there but cannot be read;
            // m_settingsMissing is set only for the first.
            missing = !NSStringPathUtilities::doesFileExist(GetResourcePath("info.plist"));
            failure = missing ? "it is missing"_ns : "it cannot be read"_ns;
        }
    }
    // A broken file is said once per load; the widget shows it too.
    if (malformed) {
        std::printf("Warning: the info.plist of %s cannot be read: %s\n", shortUTF8String(m_bundle).str().c_str(),
                    shortUTF8String(failure).str().c_str());
        std::fflush(stdout);
    }
    assignCopied(m_loadError, failure);
    m_settingsMissing = missing;
    // After a failure this leaves no settings at all, not the defaults. SaveProperties then writes
    // nothing over the file, and SetProperty has no effect until settings are loaded or set again.
    assignAdopted(m_properties, loaded);
    m_propertiesModified = false;
}

void TScript::RestoreDefaults()
{
    SetScriptPath("script.sh"_ns);
    SetTemplatePath("template.html"_ns);
    SetTimeoutDelay(3600);
}

void TScript::Reload()
{
    // Changes that were not saved are lost. A script without a bundle has nothing to read back and
    // ends up with no settings.
    releaseSlot(m_properties);
    LoadBundle();
}

// --- Environment -----------------------------------------------------------------------------

void TScript::SetEnvironmentVariable(const ShortString& name, NSString* value)
{
    if (!m_environment)
        return;
    NSString* key = constantString(name);
    // Null removes the variable, so passing an empty string is the way to define it without
    // content.
    if (value)
        m_environment->setObject(value, key);
    else
        m_environment->removeObjectForKey(key);
}

void TScript::RemoveEnvironmentVariable(const ShortString& name)
{
    if (m_environment)
        m_environment->removeObjectForKey(constantString(name));
}

// --- Running ---------------------------------------------------------------------------------

void TScript::HandleWillRun(NSMutableArray*) {}

bool TScript::Run(NSString* input)
{
    // One run at a time. A true result means only that the task was launched; how it ended comes
    // later through HandleTaskTerminated.
    if (IsRunning())
        return false;
    NSMutableArray* arguments = NSMutableArray::array();
    NSString* path = GetScriptPath(true);
    // One look at the file, for whether it is there and for its mode below.
    struct stat info {};
    // GetScriptPath may return a path cached while the file still existed, so stat can fail here
    // even with a path.
    if (!path || ::stat(path->fileSystemRepresentation(), &info) != 0) {
        // Null after a refusal stays silent, because GetBundleFilePath has already printed why.
        if (path || !m_scriptRefused) {
            std::printf("Script %s is missing.\n", shortUTF8String(path).str().c_str());
            std::fflush(stdout);
        }
        return false;
    }
    // The type of a path is read from its extension; worked out once per path.
    if (!m_typedPath || !m_typedPath->isEqualToString(path)) {
        assignAdopted(m_typedPath, path->copy());
        m_isAppleScript = NSStringFileObjectUtilities::conformsToUTIdentifier(path, "com.apple.applescript.text"_cf);
        m_isText = isTextFile(path);
    }
    auto* launch = dynamic_cast<NSString*>(GetProperty("shell"));
    // An AppleScript goes to its runner even if the settings name a shell.
    if (m_isAppleScript)
        launch = ScriptAppleScripts::AppleScriptRunner();
    // With a launcher the script is its first argument, then come the input and the fixed
    // arguments. The shell "/bin/sh", the input "x" and the argument "a" run as: /bin/sh s.sh x a.
    // Without a launcher the script is the program itself and is not repeated.
    if (launch)
        arguments->addObject(path);
    if (input)
        arguments->addObject(input);
    if (NSArray* fixed = GetArguments())
        arguments->addObjectsFromArray(fixed);

    // Only the bundle's own script: a script named by an absolute path is
    // someone else's file and runs as it is. Looked at before every run: an
    // editor that saves by writing a new file drops the mode set before.
    if (m_isText && m_bundle) {
        // The owner must be able to read and run the script; what the group
        // and others may do is the user's choice and stays as it is.
        const char* file = path->fileSystemRepresentation();
        // Mode 0644 lacks the owner's execute bit and becomes 0744; 0755 is left alone. The mask
        // 07777 takes the file type out of st_mode and keeps the permission bits. liesInside comes
        // second, as it has to resolve both paths on disk.
        if ((info.st_mode & (S_IRUSR | S_IXUSR)) != (S_IRUSR | S_IXUSR) && liesInside(path, m_bundle))
            ::chmod(file, (info.st_mode & 07777) | S_IRUSR | S_IXUSR);
    }

    // The hook gets the complete list and may still change it, since the task takes its arguments
    // only afterwards.
    HandleWillRun(arguments);

    auto* task = new NSBackgroundTask;
    // This is set before the launch because HandleTaskTerminated ignores a task other than m_task.
    m_task = task;
    task->setLaunchPath(launch ? launch : path);
    if (arguments->count())
        task->setArguments(arguments);
    // A snapshot: the model changes its environment for later runs.
    auto* environment = NSMutableDictionary::dictionary();
    for (id key : *m_environment) {
        // Values that are not strings are left out of the task's environment.
        auto* value = dynamic_cast<NSString*>(m_environment->objectForKey(key));
        if (value)
            environment->setObject(NSString::stringWithString(value), key);
    }
    task->setEnvironment(environment);
    if (m_bundle)
        task->setCurrentDirectoryPath(m_bundle);
    task->setTimeout(GetTimeoutDelay());
    // Timeout and delegate are in place before the launch, so that they hold from the task's first
    // moment.
    task->setDelegate(this);
    task->launch();
    task->release();
    HandleDidRun();
    return true;
}

void TScript::Terminate()
{
    HandleWillTerminate();
    // m_task is not cleared here: the report of the ended task must still match it in
    // HandleTaskTerminated.
    if (m_task)
        m_task->terminate();
}

void TScript::HandleTaskTerminated(NSBackgroundTask* task, SInt32 status, NSString* output)
{
    // A report from a task that is no longer the current one must not overwrite the last run's
    // results.
    if (!task || task != m_task)
        return;
    // The whole record is filled before the delegate is called, so the delegate can read from it
    // how this run ended.
    m_lastRun.status = status;
    m_lastRun.endedBySignal = task->endedBySignal();
    m_lastRun.timedOut = task->timeoutCausedTermination();
    m_lastRun.outputCut = task->outputCut();
    assignCopied(m_lastRun.errors, task->standardErrorTail());
    assignCopied(m_lastRun.launchFailure, task->launchFailureReason());
    // Without a delegate, or with one that does not offer IScriptDelegate, the result is only
    // recorded.
    if (TObject* owner = ObjectDelegate())
        if (auto* receiver = owner->QueryInterface<IScriptDelegate>())
            receiver->HandleScriptTerminated(this, output, status);
    // This comes last, so m_task still points to the ended task while the delegate is being
    // called.
    m_task = nullptr;
}
