// Shared file lists: the session's login items, as XDG autostart entries.
#include "Platform/Carbon/LaunchServices.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace FilesDetail;

const CFStringRef kLSSharedFileListSessionLoginItems = "com.apple.LSSharedFileList.SessionLoginItems"_cf;

NS_DEFINE_CLASS(LSSharedFileList, NSObject)
NS_DEFINE_CLASS(LSSharedFileListItem, NSObject)

namespace {

// Raised by each successful insertion or removal made through these functions. Changes that other
// programs make to the folder do not move it.
std::atomic<UInt32> listSeed{1};

// A marker for a place in the list, not an entry. Its entryPath stays empty, which is how
// resolving and removing recognise it and answer paramErr. It is shared by all callers, hence
// immortal.
LSSharedFileListItem* makePosition()
{
    auto* item = new LSSharedFileListItem;
    item->makeImmortal();
    return item;
}

std::string autostartFolder()
{
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask. With
    // "/home/u/cfg" the result is "/home/u/cfg/autostart"; with the variable unset and HOME
    // "/home/u" it is "/home/u/.config/autostart".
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
            // Kept with its brackets, as the comparison below expects. Other groups, such as
            // desktop actions, may have a Name and Exec of their own, which must not overwrite the
            // entry's.
            group = line;
            continue;
        }
        if (group != "[Desktop Entry]")
            continue;
        // Only the first equals sign separates, so "Exec=env A=1 prog" gives the value "env A=1
        // prog".
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        // Keys must match exactly, so a translated "Name[de]" is passed over. Name is unescaped
        // here, while Exec stays as written because targetOfExecLine takes the raw line.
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

// Turns a display name into a safe single file name: "My App" becomes "My-App". Slashes are
// replaced, so the name cannot lead out of the folder, and leading dots go, so the file is not
// hidden: "../x" becomes "..-x" and then "-x". A name with nothing left becomes "item".
std::string entryFileName(const std::string& displayName)
{
    std::string base;
    // The cast matters because isalnum is undefined for negative char values, which bytes of UTF-8
    // text can be.
    for (char c : displayName)
        base += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') ? c : '-';
    while (!base.empty() && base.front() == '.')
        base.erase(0, 1);
    return base.empty() ? "item" : base;
}

// Writes beside the target and renames over it, so a reader sees no half-written entry. The
// temporary name ends in ".new", which the snapshot's suffix test skips. Returns false with the
// temporary file removed if writing, closing or renaming fails.
bool writeFileAtomically(const std::string& path, const std::string& contents)
{
    const std::string temporary = path + ".new";
    // The "x" makes fopen fail if the temporary file already exists, instead of overwriting it.
    std::FILE* file = std::fopen(temporary.c_str(), "wx");
    if (!file)
        return false;
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // Closed even after a short write, and its result counts: buffered data may reach the disk
    // only here, so a full disk can show up this late.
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
    // The object carries no entries; the functions below read or change the autostart folder
    // itself on each call.
    return new LSSharedFileList;
}

CFArrayRef LSSharedFileListCopySnapshot(LSSharedFileListRef list, UInt32* outSnapshotSeed)
{
    // Read before the folder, so an insertion made meanwhile leaves the caller with an older seed
    // and a reason to take a new snapshot.
    if (outSnapshotSeed)
        *outSnapshotSeed = listSeed.load();
    if (!list)
        return nullptr;
    CFMutableArrayRef items = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    const std::string folder = autostartFolder();
    std::vector<std::string> names;
    // A folder that cannot be opened, for instance because it does not exist yet, gives an empty
    // array, not nil.
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0)
                names.push_back(name);
        }
        closedir(listing);
    }
    // readdir promises no order; sorting keeps the items in the same order from one snapshot to
    // the next.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto* item = new LSSharedFileListItem;
        if (readEntry(folder + "/" + name, *item))
            CFArrayAppendValue(items, item);
        // The array retains what it is given, so this drops the creating reference. An item that
        // readEntry turned down is freed here.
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
    // Filled locally first, so the caller's outRef stays zeroed when the target cannot be found.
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
    return item ? new NSString(QString::fromStdString(item->name)) : nullptr;
}

// The position, icon and property arguments are unnamed because they have no effect: the item's
// place follows from its file name when a snapshot sorts them. The returned item belongs to the
// caller; nil means that nothing was added.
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
    // Folders usually carry execute permission as well, so only a regular file counts as a program
    // for the Exec line.
    const bool executable = S_ISREG(target.info.st_mode) && access(target.path.c_str(), X_OK) == 0;
    auto* item = new LSSharedFileListItem;
    item->name = name;
    item->exec = LaunchServicesDetail::execLineFor(target.path, executable);
    const std::string contents = "[Desktop Entry]\nType=Application\nName=" + LaunchServicesDetail::escapeValue(name) +
        "\nExec=" + item->exec + "\nX-GNOME-Autostart-enabled=true\n";
    const std::string base = entryFileName(name);
    // Looks for a free name: "Mail.desktop", then "Mail-2.desktop", up to "Mail-999.desktop".
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string path = folder + "/" + base + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".desktop";
        struct stat existing {};
        // lstat does not follow links, so a dangling link also counts as taken and is not replaced
        // by the rename.
        if (lstat(path.c_str(), &existing) == 0)
            continue;
        if (!writeFileAtomically(path, contents))
            break;
        item->entryPath = path;
        // Raised only once the file is in place, so a failed insertion leaves the seed alone.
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
    // Removal deletes the autostart file; the item object stays with its holder and keeps its
    // path. Removing it a second time therefore finds no file and answers fnfErr.
    if (unlink(item->entryPath.c_str()) != 0)
        return MacErrorFromErrno(errno);
    listSeed.fetch_add(1);
    return noErr;
}
