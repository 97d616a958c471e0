// The run-time half of the widget model: the arguments built from the
// parameters, the text style as attributes and as the standard styles sheet,
// and what every run prepares (environment, AppleScripts, the auxiliary
// command).
#include "Runtime/DesktopScript.h"
#include "Runtime/UUIDString.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSShadow.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSAppleScript.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/WebKit/WebView.h"
#include "Units/Cocoa/CocoaDebugPrinting.h"
#include "Units/Cocoa/NSParagraphStyleUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/UBackgroundTask.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using NSStringShortStringUtilities::stringWithShortString;

namespace {

// The sheets this process wrote and has not deleted yet, retained. Another
// running copy of the application shares the temporary folder: its sheets
// are not in here.
NSMutableArray* writtenSheets()
{
    static auto* sheets = new NSMutableArray;
    return sheets;
}

// A widget's page reads the files of its own bundle and, of the others, only
// the standard styles sheets this process wrote.
bool isWrittenSheet(const NSString* path)
{
    return path && writtenSheets()->containsObject(path);
}

const bool g_sheetsReadable = (WebView::setSharedFileTest(isWrittenSheet), true);

// The models whose auxiliary command runs. Not retained: the command's task
// holds its model as its delegate until the model clears it from here.
std::vector<TDesktopScript*>& auxiliaryOwners()
{
    static auto* owners = new std::vector<TDesktopScript*>;
    return *owners;
}

void forgetAuxiliaryOwner(TDesktopScript* model)
{
    auto& owners = auxiliaryOwners();
    owners.erase(std::remove(owners.begin(), owners.end(), model), owners.end());
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX.css", hexadecimal digits of either case.
bool isStyleSheetName(const NSString* name)
{
    const std::string text = name ? name->UTF8String() : "";
    if (text.size() != 40 || text.compare(36, 4, ".css") != 0)
        return false;
    for (size_t i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// Writes the text as UTF-8, not atomically; NO and an autoreleased error
// naming what failed otherwise.
BOOL writeText(const NSString* text, const NSString* path, NSError** error)
{
    NSData* data = text->dataUsingEncoding(NSUTF8StringEncoding);
    const int fd = ::open(path->fileSystemRepresentation(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        NSErrorDetail::setFileError(error, errno, path, true);
        return NO;
    }
    const auto* bytes = static_cast<const char*>(data->bytes());
    size_t left = data->length();
    while (left > 0) {
        const ssize_t wrote = ::write(fd, bytes, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            NSErrorDetail::setFileError(error, wrote < 0 ? errno : ENOSPC, path, true);
            ::close(fd);
            return NO;
        }
        bytes += wrote;
        left -= size_t(wrote);
    }
    if (::close(fd) != 0) {
        NSErrorDetail::setFileError(error, errno, path, true);
        return NO;
    }
    return YES;
}

// Which sheets a process wrote is kept beside them, in a list of its names
// that the process holds locked while it lives: a process that crashed or
// was killed never deleted its sheets at quit, and a later one finds its
// list unlocked and deletes them.
constexpr const char* kSheetListPrefix = ".sheets-";

}   // namespace

void DesktopScriptDetail::DeleteSheetsOfEndedProcesses(const std::string& folder)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    while (dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, kSheetListPrefix, std::strlen(kSheetListPrefix)) != 0)
            continue;
        const std::string list = folder + "/" + entry->d_name;
        const int fd = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::string names;
            char buffer[4096];
            ssize_t got;
            while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
                names.append(buffer, size_t(got));
            size_t start = 0;
            for (size_t end; (end = names.find('\n', start)) != std::string::npos; start = end + 1) {
                const std::string sheet = names.substr(start, end - start);
                if (isStyleSheetName(NSString::stringWithUTF8String(sheet.c_str())->lastPathComponent()))
                    ::unlink(sheet.c_str());
            }
            ::unlink(list.c_str());
        }
        ::close(fd);
    }
    ::closedir(directory);
}

namespace {

// This process's list, made on its first sheet: -1 when it cannot be.
int sheetList()
{
    static const int fd = [] {
        const std::string folder = NSTemporaryDirectory()->fileSystemRepresentation();
        DesktopScriptDetail::DeleteSheetsOfEndedProcesses(folder);
        const std::string list = folder + "/" + kSheetListPrefix + std::to_string(::getpid());
        // Locked before it gets its name, so no other process takes it for
        // the list of one that ended.
        const std::string making = list + ".new";
        const int made = ::open(making.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        if (made < 0)
            return -1;
        if (::flock(made, LOCK_EX | LOCK_NB) != 0 || ::rename(making.c_str(), list.c_str()) != 0) {
            ::unlink(making.c_str());
            ::close(made);
            return -1;
        }
        return made;
    }();
    return fd;
}

// Noted before the sheet exists, so a sheet is never without its list.
void noteSheet(const NSString* path)
{
    const int fd = sheetList();
    if (fd < 0)
        return;
    const std::string line = std::string(path->fileSystemRepresentation()) + "\n";
    while (::write(fd, line.data(), line.size()) < 0 && errno == EINTR) {}
}

}   // namespace

// --- Arguments and text style ----------------------------------------------------------------

NSArray* TDesktopScript::GetArguments()
{
    NSMutableArray* arguments = NSMutableArray::array();
    for (TObject* object : GetParameters()->Elements<TObject>()) {
        auto* parameter = static_cast<TScriptParameter*>(object);
        NSString* value = parameter->GetStringValue();
        if (!value)
            continue;
        // Quoting kept a value whole where a shell read the command line; the
        // script is started without one, so it gets what that shell would
        // have passed: the value itself, whatever it holds, quotes and all.
        const ShortString key = parameter->GetKey();
        if (!key.empty())
            arguments->addObject(NSString::stringWithFormat("-%@=%@", stringWithShortString(key), value));
        else
            arguments->addObject(value);
    }
    return NSArray::arrayWithArray(arguments);
}

NSMutableDictionary* TDesktopScript::GetTextAttributes()
{
    NSMutableDictionary* attributes = NSMutableDictionary::dictionary();
    attributes->setObject(GetColorProperty("textColor"), NSForegroundColorAttributeName);
    attributes->setObject(GetFontProperty("textFont"), NSFontAttributeName);
    // Alignments other than the four the style popover offers read as the
    // natural one, as the sheet leaves them to the page's default.
    const SInt32 alignment = GetIntegerProperty("textAlignment");
    const NSTextAlignment paragraph =
        alignment >= 0 && alignment <= 3 ? NSTextAlignment(alignment) : NSNaturalTextAlignment;
    attributes->setObject(NSParagraphStyleUtilities::paragraphWithAlignment(paragraph), NSParagraphStyleAttributeName);
    const float blur = GetFloatProperty("textShadowBlur");
    if (blur > 0) {
        auto* shadow = new NSShadow;
        shadow->setShadowBlurRadius(blur);
        // A shadow's offset height points up; the style's Y offset points
        // down, as the sheet's text-shadow and the background's shadows do.
        shadow->setShadowOffset(
            CGSizeMake(GetFloatProperty("textShadowOffsetX"), -GetFloatProperty("textShadowOffsetY")));
        shadow->setShadowColor(GetColorProperty("textShadowColor"));
        attributes->setObject(shadow, NSShadowAttributeName);
        shadow->release();
    }
    return attributes;
}

NSString* TDesktopScript::StandardStylesText()
{
    NSMutableString* text = NSMutableString::string();
    text->appendString("body {margin: 0px;padding: 0px;}.text-style {"_ns);
    NSFont* font = GetFontProperty("textFont");
    text->appendFormat("color: %@;", NSCSSColorHelpers::rgbaString(GetColorProperty("textColor")));
    text->appendFormat("font-family: %@;", font->familyName());
    // In pixels: a font's point is one pixel on the desktop, while a CSS
    // point is 4/3 of one, which would draw the page's text larger than its
    // text twin's.
    text->appendFormat("font-size: %fpx;", double(font->pointSize()));
    if (GetFloatProperty("textShadowBlur") > 0)
        text->appendFormat("text-shadow: %dpx %dpx %dpx %@;", int(GetIntegerProperty("textShadowOffsetX")),
                           int(GetIntegerProperty("textShadowOffsetY")), int(GetIntegerProperty("textShadowBlur")),
                           NSCSSColorHelpers::rgbaString(GetColorProperty("textShadowColor")));
    static const char* const kAlignments[] = {"left", "right", "center", "justify"};
    const SInt32 alignment = GetIntegerProperty("textAlignment");
    if (alignment >= 0 && alignment <= 3)
        text->appendFormat("text-align: %s;", kAlignments[alignment]);
    text->appendString("}"_ns);
    return text;
}

// --- Preparing a run -------------------------------------------------------------------------

void TDesktopScript::HandleWillRun(NSMutableArray* arguments)
{
    inherited::HandleWillRun(arguments);
    SetEnvironmentVariable("QV_HTML_OUTPUT", IsHTML() ? "1"_ns : "0"_ns);
    if (IsStyleEditable())
        WriteStandardStyles();
    RunAppleScripts(arguments);
    if (!m_auxiliaryTask && dynamic_cast<NSString*>(GetProperty("auxiliaryCommandShell")))
        LaunchAuxiliaryTask();
}

void TDesktopScript::WriteStandardStyles()
{
    // Composed again only once a style value it is made of changed.
    if (!m_composedStyles || !PropertyValuesMatch(m_composedStylesInputs, kTextStyleKeys)) {
        NSString* composed = StandardStylesText()->copy();
        NSRelease(m_composedStyles);
        m_composedStyles = composed;
        NSDictionary* inputs = CopyPropertyValues(kTextStyleKeys);
        NSRelease(m_composedStylesInputs);
        m_composedStylesInputs = inputs;
    }
    NSString* text = m_composedStyles;
    // The sheet of the last run serves while its text is the same and the
    // file is still there, in the temporary folder of now.
    NSString* folder = NSTemporaryDirectory();
    if (NSString* current = GetStyleSheetPath(); current && m_styleSheetText &&
        m_styleSheetText->isEqualToString(text) &&
        folder->stringByAppendingPathComponent(current->lastPathComponent())->isEqualToString(current) &&
        ::access(current->fileSystemRepresentation(), F_OK) == 0) {
        SetEnvironmentVariable("QV_STANDARD_STYLES", current);
        return;
    }
    DeleteStyleSheet();
    NSString* path = folder->stringByAppendingPathComponent(
        RuntimeDetail::newUUIDString()->stringByAppendingPathExtension("css"_ns));
    noteSheet(path);
    NSError* error = nullptr;
    if (!writeText(text, path, &error)) {
        CocoaUtilities::NSShow(error);
        SetEnvironmentVariable("QV_STANDARD_STYLES", NSString::string());
        return;
    }
    SetStyleSheetPath(path);
    m_styleSheetText = text->copy();
    writtenSheets()->addObject(path);
    SetEnvironmentVariable("QV_STANDARD_STYLES", path);
}

void TDesktopScript::DeleteStyleSheet()
{
    NSString* path = GetStyleSheetPath();
    if (!path)
        return;
    NSFileManager::defaultManager()->removeItemAtPath(path, nullptr);
    writtenSheets()->removeObject(path);
    SetStyleSheetPath(nullptr);
    NSRelease(m_styleSheetText);
    m_styleSheetText = nullptr;
}

void TDesktopScript::RunAppleScripts(NSMutableArray* arguments)
{
    auto* entries = dynamic_cast<NSArray*>(GetProperty("appleScripts"));
    if (!entries)
        return;
    for (id object : *entries) {
        auto* entry = dynamic_cast<NSDictionary*>(object);
        if (!entry)
            continue;
        auto* name = dynamic_cast<NSString*>(entry->objectForKey("name"_ns));
        NSString* path = GetBundleFilePath(name, "AppleScript");
        NSString* result = nullptr;
        NSError* error = nullptr;
        if (NSAppleScript* script =
                path ? NSAppleScript::initWithContentsOfURL(NSURL::fileURLWithPath(path), &error) : nullptr) {
            if (NSAppleEventDescriptor* descriptor = script->executeAndReturnError(&error))
                result = descriptor->stringValue();
            script->release();
        }
        // Without a result the value is what the formatting writes for nil;
        // unquoted, as the parameters' values are.
        if (auto* key = dynamic_cast<NSString*>(entry->objectForKey("key"_ns)))
            arguments->addObject(NSString::stringWithFormat("-%@=%@", key, result));
    }
}

void TDesktopScript::LaunchAuxiliaryTask()
{
    std::printf("* launch aux task for script %s\n", GetName()->UTF8String());
    std::fflush(stdout);
    auto* task = new NSBackgroundTask;
    m_auxiliaryTask = task;
    auxiliaryOwners().push_back(this);
    task->setLaunchPath(static_cast<NSString*>(GetProperty("auxiliaryCommandShell")));
    if (auto* arguments = dynamic_cast<NSArray*>(GetProperty("auxiliaryCommandArguments")))
        task->setArguments(arguments);
    // No environment of its own: the command inherits the application's.
    if (GetBundle())
        task->setCurrentDirectoryPath(GetBundle());
    task->setDelegate(this);
    task->launch();
    task->release();
}

// --- The auxiliary command's end -------------------------------------------------------------

void TDesktopScript::HandleTaskTerminated(NSBackgroundTask* task, SInt32 status, NSString* output)
{
    if (!task || task != m_auxiliaryTask) {
        inherited::HandleTaskTerminated(task, status, output);
        return;
    }
    std::printf("* auxiliary task terminated: %d\n", int(status));
    std::fflush(stdout);
    m_auxiliaryTask = nullptr;
    forgetAuxiliaryOwner(this);
}

void TDesktopScript::TerminateAuxiliaryTask()
{
    NSBackgroundTask* task = m_auxiliaryTask;
    if (!task)
        return;
    m_auxiliaryTask = nullptr;
    forgetAuxiliaryOwner(this);
    task->terminate();
    // Last: the task's reference to this model may be the model's last.
    task->setDelegate(nullptr);
}

void TDesktopScript::HandleWillTerminate()
{
    inherited::HandleWillTerminate();
    TerminateAuxiliaryTask();
}

// --- Module ----------------------------------------------------------------------------------

void DesktopScriptUnit::DeleteStyleSheets()
{
    NSMutableArray* sheets = writtenSheets();
    for (id object : *sheets) {
        auto* path = static_cast<NSString*>(object);
        if (isStyleSheetName(path->lastPathComponent()))
            NSFileManager::defaultManager()->removeItemAtPath(path, nullptr);
    }
    sheets->removeAllObjects();
}

void DesktopScriptUnit::TerminateAuxiliaryTasks()
{
    auto& owners = auxiliaryOwners();
    while (!owners.empty()) {
        TDesktopScript* model = owners.back();
        model->Retain();
        model->TerminateAuxiliaryTask();
        model->Release();
    }
}
