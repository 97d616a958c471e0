#include "Platform/Carbon/LaunchServices.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSTask.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace FilesDetail;

namespace {

NSString* toString(const std::string& text)
{
    return new NSString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));   // +1
}

std::string extensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size())
        return {};
    return name.substr(dot + 1);
}

bool extensionConformsTo(const std::string& extension, CFStringRef type)
{
    if (extension.empty())
        return false;
    CFRef<CFStringRef> tag = CFRef<CFStringRef>::adopt(toString(extension));
    CFRef<CFStringRef> identifier =
        CFRef<CFStringRef>::adopt(UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, tag, nullptr));
    return identifier && UTTypeConformsTo(identifier, type);
}

// Listed in the folder's ".hidden" file, one name a line.
bool listedAsHidden(const std::string& path)
{
    std::ifstream file(parentPath(path) + "/.hidden");
    const std::string name = lastComponent(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line == name)
            return true;
    }
    return false;
}

}   // namespace

OSStatus LSCopyItemInfoForRef(const FSRef* inItemRef, LSRequestedInfo inWhichInfo, LSItemInfoRecord* outItemInfo)
{
    if (!outItemInfo)
        return paramErr;
    *outItemInfo = LSItemInfoRecord{};
    Item item;
    if (OSErr status = resolve(inItemRef, item))
        return status;
    const std::string name = lastComponent(item.path);
    const std::string extension = extensionOf(name);
    if (inWhichInfo &
        (kLSRequestBasicFlagsOnly | kLSRequestAppTypeFlags | kLSRequestAllFlags | kLSRequestExtensionFlagsOnly)) {
        LSItemInfoFlags flags = 0;
        if (S_ISLNK(item.info.st_mode)) {
            flags |= kLSItemInfoIsSymlink | kLSItemInfoIsAliasFile | kLSItemInfoIsPlainFile;
        } else if (S_ISDIR(item.info.st_mode)) {
            flags |= kLSItemInfoIsContainer;
            if (extensionConformsTo(extension, kUTTypePackage))
                flags |= kLSItemInfoIsPackage;
            if ((flags & kLSItemInfoIsPackage) && extensionConformsTo(extension, kUTTypeApplicationBundle))
                flags |= kLSItemInfoIsApplication | kLSItemInfoIsNativeApp;
            if (mountPointOf(item.path) == item.path)
                flags |= kLSItemInfoIsVolume;
        } else {
            flags |= kLSItemInfoIsPlainFile;
        }
        if ((name.size() > 1 && name[0] == '.') || listedAsHidden(item.path))
            flags |= kLSItemInfoIsInvisible;
        outItemInfo->flags = flags;
    }
    if (inWhichInfo & kLSRequestTypeCreator) {
        FSCatalogInfo info{};
        FSGetCatalogInfo(inItemRef, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr);
        FileInfo finder;
        std::memcpy(&finder, info.finderInfo, sizeof finder);
        outItemInfo->filetype = finder.fileType;
        outItemInfo->creator = finder.fileCreator;
    }
    if ((inWhichInfo & kLSRequestExtension) && !extension.empty())
        outItemInfo->extension = toString(extension);
    return noErr;
}

OSStatus LSCopyItemInfoForURL(CFURLRef inURL, LSRequestedInfo inWhichInfo, LSItemInfoRecord* outItemInfo)
{
    FSRef ref;
    if (!CFURLGetFSRef(inURL, &ref))
        return fnfErr;
    return LSCopyItemInfoForRef(&ref, inWhichInfo, outItemInfo);
}

OSStatus LSCopyDisplayNameForRef(const FSRef* inRef, CFStringRef* outDisplayName)
{
    if (!outDisplayName)
        return paramErr;
    *outDisplayName = nullptr;
    Item item;
    if (OSErr status = resolve(inRef, item))
        return status;
    *outDisplayName = toString(lastComponent(item.path));
    return noErr;
}

namespace {

// The URL forms: the reference form on the URL's item; fnfErr (and nil) without one.
OSStatus copyStringForURL(CFURLRef url, CFStringRef* out, OSStatus (*forRef)(const FSRef*, CFStringRef*))
{
    FSRef ref;
    if (!CFURLGetFSRef(url, &ref)) {
        if (out)
            *out = nullptr;
        return fnfErr;
    }
    return forRef(&ref, out);
}

}   // namespace

OSStatus LSCopyDisplayNameForURL(CFURLRef inURL, CFStringRef* outDisplayName)
{
    return copyStringForURL(inURL, outDisplayName, LSCopyDisplayNameForRef);
}

OSStatus LSSetExtensionHiddenForRef(const FSRef* inRef, Boolean)
{
    Item item;
    return resolve(inRef, item);
}

namespace {

// +1: the type's description with its first letter upper case; nil without one.
CFStringRef copyKindOfType(CFStringRef type)
{
    CFRef<CFStringRef> description = CFRef<CFStringRef>::adopt(type ? UTTypeCopyDescription(type) : nullptr);
    if (!description || description->length() == 0)
        return nullptr;
    QString text = description->qString();
    text[0] = text[0].toUpper();
    return new NSString(text);
}

CFStringRef copyTypeOfExtension(const std::string& extension, CFStringRef conformingTo)
{
    if (extension.empty())
        return nullptr;
    CFRef<CFStringRef> tag = CFRef<CFStringRef>::adopt(toString(extension));
    return UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, tag, conformingTo);
}

}   // namespace

OSStatus LSCopyKindStringForRef(const FSRef* inRef, CFStringRef* outKindString)
{
    if (!outKindString)
        return paramErr;
    *outKindString = nullptr;
    Item item;
    if (OSErr status = resolve(inRef, item))
        return status;
    struct stat target {};
    if (stat(item.path.c_str(), &target) != 0)
        return fnfErr;
    const std::string extension = extensionOf(lastComponent(item.path));
    CFStringRef kind = nullptr;
    if (S_ISDIR(target.st_mode)) {
        if (extensionConformsTo(extension, kUTTypePackage)) {
            CFRef<CFStringRef> type = CFRef<CFStringRef>::adopt(copyTypeOfExtension(extension, kUTTypePackage));
            kind = copyKindOfType(type);
            if (!kind)
                kind = toString("Package");
        } else {
            kind = toString(mountPointOf(item.path) == item.path ? "Volume" : "Folder");
        }
    } else {
        CFRef<CFStringRef> type = CFRef<CFStringRef>::adopt(copyTypeOfExtension(extension, nullptr));
        kind = copyKindOfType(type);
        if (!kind)
            kind = toString(extension.empty() && (target.st_mode & 0111) ? "Unix Executable File" : "Document");
    }
    *outKindString = kind;
    return noErr;
}

OSStatus LSCopyKindStringForURL(CFURLRef inURL, CFStringRef* outKindString)
{
    return copyStringForURL(inURL, outKindString, LSCopyKindStringForRef);
}

// --- Autostart entries -------------------------------------------------------------------

namespace LaunchServicesDetail {

namespace {

// Desktop Entry string values escape backslash, newline, tab and CR.
std::string escapeValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::string unescapeValue(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const char* replacement = next == 's' ? " "
                : next == 'n'                     ? "\n"
                : next == 't'                     ? "\t"
                : next == 'r'                     ? "\r"
                : next == '\\'                    ? "\\"
                                                  : nullptr;
            if (replacement) {
                out += replacement;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The Exec key's own quoting, for one argument.
std::string quoteArgument(const std::string& argument)
{
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

std::vector<std::string> splitExec(const std::string& exec)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inToken = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
                current += '%';
                ++i;
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inToken)
                arguments.push_back(current);
            current.clear();
            inToken = false;
            continue;
        }
        inToken = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            if (exec[i + 1] == '%')
                current += '%';
            ++i;   // field codes (%f, %u, ...) stand for nothing here
        } else {
            current += c;
        }
    }
    if (inToken)
        arguments.push_back(current);
    return arguments;
}

std::string findInPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}   // namespace

std::string execLineFor(const std::string& path, bool executable)
{
    return escapeValue(executable ? quoteArgument(path) : "xdg-open " + quoteArgument(path));
}

bool targetOfExecLine(const std::string& exec, std::string& path)
{
    const std::vector<std::string> arguments = splitExec(unescapeValue(exec));
    if (arguments.empty())
        return false;
    std::string target = arguments[0];
    if (lastComponent(target) == "xdg-open") {
        if (arguments.size() < 2)
            return false;
        target = arguments[1];
        if (target.rfind("file://", 0) == 0) {
            NSURL* url = NSURL::createWithString(target);
            std::string fromURL;
            const bool ok = url && url->fileSystemPath(fromURL);
            if (url)
                url->release();
            if (!ok)
                return false;
            target = fromURL;
        }
    } else {
        target = findInPath(target);
    }
    if (target.empty() || target[0] != '/')
        return false;
    path = target;
    return true;
}

std::string findProgram(const std::string& program)
{
    return findInPath(program);
}

bool launchProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    auto* pool = new NSAutoreleasePool;
    auto* task = new NSTask;
    NSMutableArray* list = NSMutableArray::array();
    for (const std::string& argument : arguments)
        list->addObject(NSString::stringWithUTF8String(argument.c_str()));
    bool launched = true;
    try {
        task->setLaunchPath(NSString::stringWithUTF8String(program.c_str()));
        task->setArguments(list);
        task->launch();
    } catch (const NSException&) {
        launched = false;
    }
    task->release();   // the child is still reaped when it ends
    pool->drain();
    return launched;
}

}   // namespace LaunchServicesDetail

const CFStringRef kLSSharedFileListSessionLoginItems = "com.apple.LSSharedFileList.SessionLoginItems"_cf;

NS_DEFINE_CLASS(LSSharedFileList, NSObject)
NS_DEFINE_CLASS(LSSharedFileListItem, NSObject)

namespace {

std::atomic<UInt32> listSeed{1};

LSSharedFileListItem* makePosition()
{
    auto* item = new LSSharedFileListItem;
    item->makeImmortal();
    return item;
}

std::string autostartFolder()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/autostart";
}

// The [Desktop Entry] keys of an autostart file; false when it is none or
// counts as removed.
bool readEntry(const std::string& path, LSSharedFileListItem& entry)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line, group;
    bool hidden = false, disabled = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            group = line;
            continue;
        }
        if (group != "[Desktop Entry]")
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        if (key == "Name")
            entry.name = LaunchServicesDetail::unescapeValue(value);
        else if (key == "Exec")
            entry.exec = value;
        else if (key == "Hidden")
            hidden = value == "true";
        else if (key == "X-GNOME-Autostart-enabled")
            disabled = value == "false";
    }
    entry.entryPath = path;
    return !hidden && !disabled;
}

std::string entryFileName(const std::string& displayName)
{
    std::string base;
    for (char c : displayName)
        base += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') ? c : '-';
    while (!base.empty() && base.front() == '.')
        base.erase(0, 1);
    return base.empty() ? "item" : base;
}

bool writeFileAtomically(const std::string& path, const std::string& contents)
{
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wx");
    if (!file)
        return false;
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}   // namespace

const LSSharedFileListItemRef kLSSharedFileListItemBeforeFirst = makePosition();
const LSSharedFileListItemRef kLSSharedFileListItemLast = makePosition();

LSSharedFileListRef LSSharedFileListCreate(CFAllocatorRef, CFStringRef listType, CFTypeRef)
{
    if (!listType || !listType->isEqualToString(kLSSharedFileListSessionLoginItems))
        return nullptr;
    return new LSSharedFileList;
}

CFArrayRef LSSharedFileListCopySnapshot(LSSharedFileListRef list, UInt32* outSnapshotSeed)
{
    if (outSnapshotSeed)
        *outSnapshotSeed = listSeed.load();
    if (!list)
        return nullptr;
    CFMutableArrayRef items = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    const std::string folder = autostartFolder();
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0)
                names.push_back(name);
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto* item = new LSSharedFileListItem;
        if (readEntry(folder + "/" + name, *item))
            CFArrayAppendValue(items, item);
        item->release();
    }
    return items;
}

OSStatus LSSharedFileListItemResolve(LSSharedFileListItemRef item, UInt32, CFURLRef* outURL, FSRef* outRef)
{
    if (outURL)
        *outURL = nullptr;
    zero(outRef);
    if (!item || item->entryPath.empty())
        return paramErr;
    std::string target;
    if (!LaunchServicesDetail::targetOfExecLine(item->exec, target))
        return kLSUnknownErr;
    FSRef ref;
    if (OSErr status = FilesDetail::makeRef(target, &ref, true))
        return status;
    if (outRef)
        *outRef = ref;
    if (outURL)
        *outURL = CFURLCreateFromFSRef(nullptr, &ref);
    return noErr;
}

CFStringRef LSSharedFileListItemCopyDisplayName(LSSharedFileListItemRef item)
{
    return item ? toString(item->name) : nullptr;
}

LSSharedFileListItemRef LSSharedFileListInsertItemFSRef(LSSharedFileListRef list, LSSharedFileListItemRef,
                                                        CFStringRef inDisplayName, IconRef, const FSRef* inFSRef,
                                                        CFDictionaryRef, CFArrayRef)
{
    Item target;
    if (!list || resolve(inFSRef, target) != noErr)
        return nullptr;
    const std::string folder = autostartFolder();
    if (!makeFolders(folder))
        return nullptr;
    const std::string name = inDisplayName ? std::string(inDisplayName->UTF8String()) : lastComponent(target.path);
    const bool executable = S_ISREG(target.info.st_mode) && access(target.path.c_str(), X_OK) == 0;
    auto* item = new LSSharedFileListItem;
    item->name = name;
    item->exec = LaunchServicesDetail::execLineFor(target.path, executable);
    const std::string contents = "[Desktop Entry]\nType=Application\nName=" + LaunchServicesDetail::escapeValue(name) +
        "\nExec=" + item->exec + "\nX-GNOME-Autostart-enabled=true\n";
    const std::string base = entryFileName(name);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string path = folder + "/" + base + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".desktop";
        struct stat existing {};
        if (lstat(path.c_str(), &existing) == 0)
            continue;
        if (!writeFileAtomically(path, contents))
            break;
        item->entryPath = path;
        listSeed.fetch_add(1);
        return item;
    }
    item->release();
    return nullptr;
}

LSSharedFileListItemRef LSSharedFileListInsertItemURL(LSSharedFileListRef list,
                                                      LSSharedFileListItemRef insertAfterThisItem,
                                                      CFStringRef inDisplayName, IconRef inIcon, CFURLRef inURL,
                                                      CFDictionaryRef inPropertiesToSet, CFArrayRef inPropertiesToClear)
{
    FSRef ref;
    if (!CFURLGetFSRef(inURL, &ref))
        return nullptr;
    return LSSharedFileListInsertItemFSRef(list, insertAfterThisItem, inDisplayName, inIcon, &ref, inPropertiesToSet,
                                           inPropertiesToClear);
}

OSStatus LSSharedFileListItemRemove(LSSharedFileListRef list, LSSharedFileListItemRef item)
{
    if (!list || !item || item->entryPath.empty())
        return paramErr;
    if (unlink(item->entryPath.c_str()) != 0)
        return MacErrorFromErrno(errno);
    listSeed.fetch_add(1);
    return noErr;
}

// --- Revealing ------------------------------------------------------------------------------

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

bool fileManagerOnBus(QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kFileManagerService).value())
        return true;
    return bus.interface()->activatableServiceNames().value().contains(kFileManagerService);
}

bool openFolder(const std::string& program, const std::string& folder)
{
    return LaunchServicesDetail::launchProgram(program, {folder});
}

}   // namespace

OSStatus LSRevealItemsInFileViewer(CFArrayRef itemURLs)
{
    if (!itemURLs || CFArrayGetCount(itemURLs) == 0)
        return paramErr;
    QStringList uris;
    std::vector<std::string> folders;
    for (CFIndex i = 0; i < CFArrayGetCount(itemURLs); ++i) {
        const auto* url = static_cast<CFURLRef>(CFArrayGetValueAtIndex(itemURLs, i));
        std::string path;
        if (!url || !url->isFileURL() || !url->fileSystemPath(path) || path.empty())
            return paramErr;
        uris << QString::fromUtf8(url->text().c_str());
        const std::string folder = parentPath(path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (fileManagerOnBus(bus)) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                           kFileManagerService, QStringLiteral("ShowItems"));
        call << uris << QString();
        if (bus.send(call))
            return noErr;
    }
    const std::string program = LaunchServicesDetail::findProgram("xdg-open");
    if (program.empty())
        return kLSApplicationNotFoundErr;
    for (const std::string& folder : folders) {
        if (!openFolder(program, folder))
            return kLSApplicationNotFoundErr;
    }
    return noErr;
}
