// The widget model made from script details, the repair of details whose
// bundle has moved, and the import of Darerod settings.
#include "Runtime/DesktopScript.h"

#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptDetails.h"
#include "Units/Cocoa/CocoaLocalizedStrings.h"
#include "Units/Cocoa/NSColorTypedStream.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSFileManagerUtilities.h"
#include "Units/Cocoa/NSFontUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/TUserNotificationUnit.h"

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using NSDictionaryScriptDetailsHelpers::scriptBundle;
using NSDictionaryScriptDetailsHelpers::scriptOwner;
using NSDictionaryScriptDetailsHelpers::scriptProperties;
using NSStringShortStringUtilities::shortUTF8String;

namespace {

// What an instance may change of its bundle's look: the style popover's
// keys. None of them names a program or a file.
NSArray* styleKeys()
{
    // This list feeds both CustomPropertyKeys and InstancePropertyKeys, so a key added here
    // becomes one that details may set and one that "customProperties" may hold. A style key left
    // out is dropped without a message when ScriptWithDetails merges an instance.
    return NSArray::arrayWithObjects({"wrapping"_ns,
                                      "padding"_ns,
                                      "transparency"_ns,
                                      "textFont"_ns,
                                      "textColor"_ns,
                                      "textAlignment"_ns,
                                      "textShadowColor"_ns,
                                      "textShadowBlur"_ns,
                                      "textShadowOffsetX"_ns,
                                      "textShadowOffsetY"_ns,
                                      "backgroundColor"_ns,
                                      "backgroundRadius"_ns,
                                      "borderWidth"_ns,
                                      "borderColor"_ns,
                                      "backgroundShadowColor"_ns,
                                      "backgroundShadowBlur"_ns,
                                      "backgroundShadowOffsetX"_ns,
                                      "backgroundShadowOffsetY"_ns,
                                      "backgroundInnerShadowColor"_ns,
                                      "backgroundInnerShadowBlur"_ns,
                                      "backgroundInnerShadowOffsetX"_ns,
                                      "backgroundInnerShadowOffsetY"_ns});
}

// An owner that names no bundle: a bundle without "uuid" reads as "????",
// and any stray file or bundle without one would match it.
bool isUsableOwner(const NSString* owner)
{
    return owner && owner->length() > 0 && !owner->isEqualToString("????"_ns);
}

// Copies only the allowed keys into a new autoreleased dictionary. `custom` must not be nil, as it
// is dereferenced. The result may be empty but is never nil, so an entry whose overrides are all
// refused still ends up with its own, empty "customProperties".
NSDictionary* customPropertiesTaken(const NSDictionary* custom)
{
    NSArray* allowed = TDesktopScript::CustomPropertyKeys();
    NSMutableDictionary* taken = NSMutableDictionary::dictionary();
    // Keys come from outside and need not be strings. The cast is reached only for a key that
    // equals one of the allowed strings.
    for (id key : *custom)
        if (allowed->containsObject(key))
            taken->setObject(custom->objectForKey(key), static_cast<NSString*>(key));
    return taken;
}

// A Darerod value read as a flag or a number: numbers, and texts as their
// boolValue or intValue would read them.
bool isNumeric(id value)
{
    // The readers below cast to NSString whatever is not an NSNumber, so this check has to pass
    // before one of them is called. It is false for nil; callers therefore test for a missing
    // value first.
    return dynamic_cast<NSNumber*>(value) || dynamic_cast<NSString*>(value);
}

bool flagOf(id value)
{
    if (auto* number = dynamic_cast<NSNumber*>(value))
        return number->boolValue();
    return static_cast<NSString*>(value)->boolValue();
}

int intOf(id value)
{
    if (auto* number = dynamic_cast<NSNumber*>(value))
        return number->intValue();
    return static_cast<NSString*>(value)->intValue();
}

// Kept apart from intOf so that a font size keeps its fraction: a text of "12.5" gives 12.5 here,
// where intOf would give 12.
float floatOf(id value)
{
    if (auto* number = dynamic_cast<NSNumber*>(value))
        return number->floatValue();
    return static_cast<NSString*>(value)->floatValue();
}

// Returns a std::string by value, so the c_str() taken from it in a printf argument stays valid
// until that call is over.
std::string shownPath(const NSString* path)
{
    return shortUTF8String(path ? path->stringByAbbreviatingWithTildeInPath() : nullptr).str();
}

// Whether the path names an entry of the folder itself, not the folder or
// its parent through a last "." or "..".
bool isEntryOf(const NSString* path, const NSString* folder)
{
    NSString* name = path->lastPathComponent();
    // These names are refused before the folders are compared: "/B/.." has "/B" as its parent and
    // would otherwise pass as an entry of "/B".
    if (name->length() == 0 || name->isEqualToString("."_ns) || name->isEqualToString(".."_ns) ||
        name->isEqualToString("/"_ns))
        return false;
    // Only the direct parent counts. For the folder "/B", "/B/Clock.pendrel" matches, while
    // "/B/Sub/Clock.pendrel" does not, since its parent is "/B/Sub". Whether the entry exists is
    // not checked here.
    return NSStringPathUtilities::comparePaths(path->stringByDeletingLastPathComponent(), folder);
}

// The static inside the function is built at first use, so a requester can be set during start-up
// whatever the order in which files are initialised. It starts empty, which RequestInstall takes
// as nobody to ask.
DesktopScriptUnit::InstallRequester& installRequester()
{
    static DesktopScriptUnit::InstallRequester requester;
    return requester;
}

}   // namespace

// --- Installing -----------------------------------------------------------------------------

void DesktopScriptUnit::SetInstallRequester(InstallRequester requester)
{
    installRequester() = std::move(requester);
}

NSString* DesktopScriptUnit::RequestInstall(NSString* bundle, const NSString* file)
{
    // Only the user installs: with nobody to ask, the answer is no.
    const InstallRequester& requester = installRequester();
    // An empty std::function throws when called, hence the test of the requester. IsBundleFolder
    // comes last because it is the only one of these checks that goes to the disk.
    if (!bundle || !requester || !IsBundleFolder(bundle))
        return nullptr;
    return requester(bundle, file);
}

bool DesktopScriptUnit::IsBundleFolder(const NSString* path)
{
    // The comparison is exact: "Clock.pendrel" passes, "Clock.PENDREL" does not.
    if (!path || !path->pathExtension()->isEqualToString("pendrel"_ns))
        return false;
    // The folder itself, not a link to one elsewhere, and its description a
    // file that reads (a FIFO would never answer).
    struct stat info {};
    std::string folder = path->fileSystemRepresentation();
    // Stops at one character so that "/" stays "/" and does not become an empty path.
    // "Clock.pendrel//" becomes "Clock.pendrel".
    while (folder.size() > 1 && folder.back() == '/')   // "link/" would lead through the link
        folder.pop_back();
    // lstat describes a link itself, where stat would describe its target, so a link to a folder
    // fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    const std::string plist = folder + "/info.plist";
    if (::lstat(plist.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Opening is the test of whether the user can read the file. The file may have been replaced
    // since the lstat: O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and
    // O_NOFOLLOW makes it fail on a link.
    const int fd = ::open(plist.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// --- Details ---------------------------------------------------------------------------------

NSArray* TDesktopScript::CustomPropertyKeys()
{
    return styleKeys()->arrayByAddingObject("hidden"_ns);
}

NSArray* TDesktopScript::InstancePropertyKeys()
{
    // ScriptWithDetails walks this list and not the details, so a key missing here has no effect
    // in an entry: an "output" there is ignored and the bundle's stays. A new setting that each
    // instance should keep must be added here.
    return CustomPropertyKeys()->arrayByAddingObjectsFromArray(NSArray::arrayWithObjects(
        {"windowFrame"_ns, "configurations"_ns, "parameters"_ns, "customProperties"_ns, "refresh"_ns, "refreshKind"_ns,
         "refreshPath"_ns, "refreshNotification"_ns, "parametersLocked"_ns}));
}

TDesktopScript* TDesktopScript::ScriptWithDetails(const NSDictionary* details, const NSString* file)
{
    NSString* bundle = scriptBundle(details);
    // Tested before the installation is offered, so the user is not asked about a bundle that is
    // gone.
    if (!bundle || !NSStringPathUtilities::doesFileExist(bundle))
        return nullptr;
    // Details may come from a file the user was sent, beside a bundle of the
    // sender's: nothing of an uninstalled bundle runs before the user agreed.
    if (!IsBundleInstalled(bundle)) {
        NSString* installed = DesktopScriptUnit::RequestInstall(bundle, file);
        // The requester's answer is checked as well: a path that does not pass IsBundleInstalled
        // counts as a refusal.
        if (!installed || !IsBundleInstalled(installed)) {
            if (file)
                std::printf("The bundle %s that %s names is not installed; its widget is not placed.\n",
                            shownPath(bundle).c_str(), shownPath(file).c_str());
            else
                std::printf("The bundle %s is not installed; its widget is not placed.\n", shownPath(bundle).c_str());
            std::fflush(stdout);
            return nullptr;
        }
        // The requester may have moved the bundle, so the model has to be made from the path it
        // answered, not from the one in the details.
        bundle = installed;
    }
    TDesktopScript* script = Create(bundle);
    // Details that hold only "bundle" stand for a new instance with the
    // bundle's own settings.
    if (NSDictionary* instance = scriptProperties(details)) {
        // The values go into the model's properties, so they are copied in depth; a mutable value
        // shared with the details could otherwise change under the model.
        NSMutableDictionary* taken = ScriptDetails::CreateDeepCopy(instance);
        // Starts from the bundle's properties and lays the instance's over them. Both branches
        // give an owned dictionary, which the single release below balances.
        NSMutableDictionary* properties =
            script->GetProperties() ? script->GetProperties()->mutableCopy() : new NSMutableDictionary;
        NSArray* keys = InstancePropertyKeys();
        for (NSUInteger i = 0; i < keys->count(); ++i) {
            auto* key = static_cast<NSString*>(keys->objectAtIndex(i));
            id value = taken ? taken->objectForKey(key) : nullptr;
            if (key->isEqualToString("customProperties"_ns)) {
                // A "customProperties" that is not a dictionary turns into nil here and is then
                // handled like a missing one: the key is removed.
                auto* custom = dynamic_cast<NSDictionary*>(value);
                value = custom ? customPropertiesTaken(custom) : nullptr;
            }
            // What the entry leaves out is the bundle's, but for the lists
            // that belong to the entry alone: the bundle's positions and
            // overrides are no instance's.
            if (value)
                properties->setObject(value, key);
            else if (key->isEqualToString("configurations"_ns) || key->isEqualToString("customProperties"_ns))
                properties->removeObjectForKey(key);
        }
        // Set as a whole and not through SetProperty, which can record a key as a custom property.
        script->SetProperties(properties);
        properties->release();
        if (taken)
            taken->release();
    }
    // Both lists are objects decoded from archives in the properties, so they are loaded after
    // SetProperties; loaded earlier, they would miss the instance's parameters and positions.
    script->LoadParameters();
    script->LoadConfigurations();
    script->Autorelease();
    return script;
}

bool TDesktopScript::IsBundleInstalled(const NSString* path)
{
    if (!path || path->length() == 0)
        return false;
    if (isEntryOf(path, TQuorvaneApplication::scriptsDirectory(NSApp)))
        return true;
    // The application's own model bundles ("Generic File", "Generic URL")
    // come with it; a placed file widget is made from one of them.
    if (NSString* resources = NSBundle::mainBundle()->resourcePath(); resources && isEntryOf(path, resources))
        return true;
    return TQuorvaneApplication::isScriptInstalled(NSApp, path);
}

bool TDesktopScript::Resolve(NSMutableDictionary* details)
{
    NSString* owner = scriptOwner(details);
    if (!isUsableOwner(owner))
        return false;
    NSArray* entries = NSFileManagerUtilities::directoryContents(NSFileManager::defaultManager(),
                                                                 TQuorvaneApplication::scriptsDirectory(NSApp));
    for (NSUInteger i = 0; i < entries->count(); ++i) {
        auto* path = static_cast<NSString*>(entries->objectAtIndex(i));
        TDesktopScript* model = Create(path);
        // Compared before the Release, since the uuid may go away with the model.
        const bool found = model->GetUUID()->isEqualToString(owner);
        model->Release();
        if (!found)
            continue;
        NSString* old = dynamic_cast<NSString*>(details->objectForKey("bundle"_ns));
        std::printf("Resolved %s to %s\n", shortUTF8String(old ? old->lastPathComponent() : nullptr).str().c_str(),
                    shortUTF8String(path->stringByAbbreviatingWithTildeInPath()).str().c_str());
        std::fflush(stdout);
        details->setObject(path, "bundle"_ns);
        return true;
    }
    return false;
}

bool TDesktopScript::Locate(NSMutableDictionary* details, NSOpenPanel* panel)
{
    if (!panel) {
        NSString* old = dynamic_cast<NSString*>(details->objectForKey("bundle"_ns));
        panel = NSOpenPanel::openPanel();
        panel->setTitle(CocoaUtilities::NSLocalizedString("LocateBundle"_ns,
                                                          {old ? old->lastPathComponent() : NSString::string()}));
    }
    // A bundle is a folder on disk, but an open panel treats a file package as a file; so files
    // can be chosen and plain folders cannot.
    panel->setCanChooseFiles(YES);
    panel->setCanChooseDirectories(NO);
    panel->setAllowsMultipleSelection(NO);
    panel->setCanCreateDirectories(NO);
    panel->setAllowedFileTypes(NSArray::arrayWithObject("pendrel"_ns));
    if (panel->runModal() != NSModalResponseOK)
        return false;
    NSURL* url = panel->URL();
    NSString* path = url && url->isFileURL() ? url->path() : nullptr;
    if (!path)
        return false;

    TDesktopScript* model = Create(path);
    NSString* owner = scriptOwner(details);
    const bool found = isUsableOwner(owner) && model->GetUUID()->isEqualToString(owner);
    if (found) {
        // Choosing a bundle does not install it: ScriptWithDetails still puts the new path through
        // IsBundleInstalled.
        details->setObject(path, "bundle"_ns);
    } else {
        CFStringRef name = path->lastPathComponent();
        TUserNotification::CreateWithLocalized(kCFUserNotificationStopAlertLevel, "InvalidBundleOwner", "", {name});
    }
    model->Release();
    return found;
}

// --- Darerod settings ------------------------------------------------------------------------

bool TDesktopScript::ImportDarerodProperties(const NSDictionary* settings)
{
    if (!settings)
        return false;
    auto value = [&](const char* key) -> id { return settings->objectForKey(NSString::stringWithUTF8String(key)); };
    // Everything is checked before anything is set, so a malformed file
    // leaves the model as it was.
    for (const char* key : {"DropShadow", "HasShadow", "RefreshInterval", "Timeout", "FontSize", "TextAlignment"})
        if (id given = value(key); given && !isNumeric(given))
            return false;
    for (const char* key : {"FontFamily", "DarerodFrame"})
        if (id given = value(key); given && !dynamic_cast<NSString*>(given))
            return false;
    // Has three answers: an optional holding nil when the key is missing, one holding the colour
    // when it decodes, and an empty optional when a value is there but gives no colour.
    auto colorOf = [&](const char* key) -> std::optional<NSColor*> {
        id given = value(key);
        if (!given)
            return nullptr;
        NSColor* color = NSColorTypedStream::colorWithData(dynamic_cast<NSData*>(given));
        return color ? std::optional<NSColor*>(color) : std::nullopt;
    };
    const std::optional<NSColor*> background = colorOf("BackgroundColor");
    const std::optional<NSColor*> text = colorOf("TextColor");
    // Tests the optionals, not the pointers in them, so a missing colour passes and only one that
    // failed to decode ends the import.
    if (!background || !text)
        return false;

    // Colours are stored as their component arrays, not as NSColor objects. Both shadows below
    // share this one.
    NSArray* black = ColorUtilities::components(ColorUtilities::colorWithRed(0, 0, 0, 1));
    auto number = [](int amount) { return NSNumber::numberWithInt(amount); };
    // A flag that is missing or false changes nothing: a shadow the model already has is not
    // removed.
    if (id shadow = value("DropShadow"); shadow && flagOf(shadow)) {
        SetProperty(black, "backgroundShadowColor");
        SetProperty(number(3), "backgroundShadowBlur");
        SetProperty(number(3), "backgroundShadowOffsetX");
        SetProperty(number(3), "backgroundShadowOffsetY");
    }
    if (id interval = value("RefreshInterval")) {
        // Kind 1 is the timer. It is set together with the rate, so the interval takes effect even
        // if the model was refreshed in another way before.
        SetRefreshKind(1);
        SetRefreshRate(intOf(interval));
    }
    if (*background)
        SetProperty(ColorUtilities::components(*background), "backgroundColor");
    if (id shadow = value("HasShadow"); shadow && flagOf(shadow)) {
        SetProperty(black, "textShadowColor");
        SetProperty(number(3), "textShadowBlur");
        SetProperty(number(0), "textShadowOffsetX");
        SetProperty(number(0), "textShadowOffsetY");
    }
    id family = value("FontFamily");
    id size = value("FontSize");
    // A family or a size alone is ignored and the model's font stays. With both, a font the system
    // does not have makes fontWithName answer nil, and "textFont" is then set to nil.
    if (family && size) {
        NSFont* font = NSFont::fontWithName(static_cast<NSString*>(family), floatOf(size));
        SetProperty(font ? NSFontUtilities::fontInfo(font) : nullptr, "textFont");
    }
    if (*text)
        SetProperty(ColorUtilities::components(*text), "textColor");
    // No window is passed, so the origin is recorded for the display holding the frame's centre:
    // "{{10, 20}, {200, 100}}" has its centre at (110, 70).
    if (id frame = value("DarerodFrame"))
        SetWindowFrame(NSRectFromString(static_cast<NSString*>(frame)));
    if (id timeout = value("Timeout"))
        SetTimeoutDelay(intOf(timeout));
    if (id alignment = value("TextAlignment"))
        SetProperty(number(intOf(alignment)), "textAlignment");
    // Also reached when the dictionary holds none of the keys read above; true means that nothing
    // was refused, not that something changed.
    return true;
}
