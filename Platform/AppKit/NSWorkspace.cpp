/*
 * Answers questions about files and volumes, and hands files and URLs to Launch Services to be
 * opened or shown. File types come from stat, the package and volume flags and the type table, in
 * that order. Removable media come from the mount table, filtered by mount point and by the
 * kernel's removable flag. The file-level variables redirect the sources or replace the desktop
 * calls; they are read at each call, so a change takes effect at the next one.
 */
#include "Platform/AppKit/NSWorkspace.h"

#include "Platform/Carbon/LaunchServices.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSError.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

NS_DEFINE_CLASS(NSWorkspace, NSObject)

namespace {

std::string g_mountTable;
std::string g_sysfsRoot;

std::string mountTablePath()
{
    return g_mountTable.empty() ? "/proc/self/mounts" : g_mountTable;
}

std::string sysfsRoot()
{
    return g_sysfsRoot.empty() ? "/sys" : g_sysfsRoot;
}

// The mount table writes blanks, tabs, newlines and backslashes as \ooo.
std::string unescapeField(const std::string& field)
{
    // In "a\040b" the backslash is at index 1; the three digits after it are octal 40, which is
    // 32, a blank. The index then moves to the last digit and the loop steps on to "b". The length
    // test makes sure three characters follow, and a first digit of at most 3 keeps the value
    // within a byte (octal 377 is 255). Any other backslash is copied as it stands.
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool readFlag(const std::string& path)
{
    std::ifstream file(path);
    int value = 0;
    // A missing or unreadable file fails the extraction and so counts as not removable.
    return (file >> value) && value == 1;
}

// The removable flag of the block device behind a device file: its own, or
// (for a partition) that of the disk its sysfs folder lies in.
bool deviceIsRemovable(const std::string& source)
{
    std::string name = source.substr(source.rfind('/') + 1);
    // The source may be a symbolic link, while sysfs lists devices by their kernel names, so the
    // link is resolved first. If that fails, the last part of the source path is used. realpath
    // allocates its result, hence the free.
    if (char* real = realpath(source.c_str(), nullptr)) {
        const std::string resolved = real;
        std::free(real);
        name = resolved.substr(resolved.rfind('/') + 1);
    }
    if (name.empty())
        return false;
    const std::string folder = sysfsRoot() + "/class/block/" + name;
    // Entries in class/block are links into the device tree, and ".." is taken after the link is
    // followed. For sdb1 the second path therefore reaches the folder of sdb, which holds the flag
    // that a partition lacks.
    return readFlag(folder + "/removable") || readFlag(folder + "/../removable");
}

bool underAutomountFolder(const std::string& mountPoint)
{
    // rfind with position 0 tests for a prefix. The closing slash keeps out "/media" itself and
    // names such as "/media2".
    return mountPoint.rfind("/media/", 0) == 0 || mountPoint.rfind("/run/media/", 0) == 0;
}

}   // namespace

namespace NSWorkspaceDetail {

void setMountTableSources(const std::string& mountTable, const std::string& sysfs)
{
    g_mountTable = mountTable;
    g_sysfsRoot = sysfs;
}

}   // namespace NSWorkspaceDetail

NSWorkspace* NSWorkspace::sharedWorkspace()
{
    static NSWorkspace* const shared = [] {
        auto* made = new NSWorkspace;
        made->makeImmortal();
        return made;
    }();
    return shared;
}

BOOL NSWorkspace::isFilePackageAtPath(const NSString* fullPath) const
{
    NSURL* url = fullPath && fullPath->length() ? NSURL::fileURLWithPath(fullPath) : nullptr;
    LSItemInfoRecord info{};
    if (!url || LSCopyItemInfoForURL(url, kLSRequestBasicFlagsOnly, &info) != noErr)
        return NO;
    return (info.flags & kLSItemInfoIsPackage) != 0;
}

NSString* NSWorkspace::typeOfFile(const NSString* absoluteFilePath, NSError** outError) const
{
    struct stat info {};
    if (!absoluteFilePath || ::stat(absoluteFilePath->fileSystemRepresentation(), &info) != 0) {
        // With a null path stat never ran and errno would be left from some earlier call, so
        // ENOENT is given instead.
        NSErrorDetail::setFileError(outError, absoluteFilePath ? errno : ENOENT, absoluteFilePath, false);
        return nullptr;
    }
    NSString* extension = absoluteFilePath->pathExtension();
    if (S_ISDIR(info.st_mode)) {
        if (isFilePackageAtPath(absoluteFilePath)) {
            CFStringRef type =
                UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, extension, kUTTypePackage);
            return NSAutorelease(const_cast<NSString*>(type));
        }
        LSItemInfoRecord item{};
        NSURL* url = NSURL::fileURLWithPath(absoluteFilePath);
        // The flags are looked at only after the call has succeeded. The two constants returned
        // below are not owned here, so unlike the created types they are not autoreleased.
        const bool volume = url && LSCopyItemInfoForURL(url, kLSRequestBasicFlagsOnly, &item) == noErr &&
            (item.flags & kLSItemInfoIsVolume);
        return const_cast<NSString*>(volume ? kUTTypeVolume : kUTTypeFolder);
    }
    if (extension->length() > 0) {
        CFStringRef type = UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, extension, nullptr);
        // An extension the type table does not know yields a made-up identifier starting with
        // "dyn."; it is released and the file falls through to plain data.
        if (type && !type->hasPrefix("dyn."_ns))
            return NSAutorelease(const_cast<NSString*>(type));
        if (type)
            CFRelease(type);
    }
    return const_cast<NSString*>(kUTTypeData);
}

NSArray* NSWorkspace::mountedRemovableMedia() const
{
    auto* media = NSMutableArray::array();
    std::ifstream table(mountTablePath());
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string source, mountPoint;
        if (!(fields >> source >> mountPoint))
            continue;
        // Unescaped only after the line is split, since a decoded blank in a mount point would
        // otherwise end the field early.
        source = unescapeField(source);
        mountPoint = unescapeField(mountPoint);
        // Mounts with no device file behind them, such as proc or tmpfs, are dropped here, even
        // under the automount folders.
        if (source.rfind("/dev/", 0) != 0)
            continue;
        // The mount point is tested first, so sysfs is read only for devices mounted elsewhere.
        if (!underAutomountFolder(mountPoint) && !deviceIsRemovable(source))
            continue;
        if (NSString* path = NSString::stringWithUTF8String(mountPoint.c_str()))
            media->addObject(path);
    }
    return media;
}

namespace {
std::function<BOOL(const NSString*)> g_fileOpener;
}

BOOL NSWorkspace::openFile(const NSString* fullPath)
{
    if (!fullPath || fullPath->length() == 0)
        return NO;
    // The path check comes first, so a replacement opener never gets a null or empty path.
    if (g_fileOpener)
        return g_fileOpener(fullPath);
    return LSOpenCFURLRef(NSURL::fileURLWithPath(fullPath), nullptr) == noErr;
}

void NSWorkspaceDetail::setFileOpenerForTesting(std::function<BOOL(const NSString* path)> opener)
{
    g_fileOpener = std::move(opener);
}

namespace {
std::function<BOOL(NSURL*)> g_urlOpener;
std::function<void(const NSArray*)> g_fileViewer;
}   // namespace

BOOL NSWorkspace::openURL(NSURL* url)
{
    if (!url)
        return NO;
    if (g_urlOpener)
        return g_urlOpener(url);
    return LSOpenCFURLRef(url, nullptr) == noErr;
}

void NSWorkspace::activateFileViewerSelectingURLs(const NSArray* fileURLs)
{
    if (!fileURLs || fileURLs->count() == 0)
        return;
    // A viewer that is set takes the place of the desktop call entirely, and it is never handed an
    // empty list.
    if (g_fileViewer) {
        g_fileViewer(fileURLs);
        return;
    }
    LSRevealItemsInFileViewer(fileURLs);
}

void NSWorkspaceDetail::setURLOpenerForTesting(std::function<BOOL(NSURL* url)> opener)
{
    g_urlOpener = std::move(opener);
}

void NSWorkspaceDetail::setFileViewerForTesting(std::function<void(const NSArray* fileURLs)> viewer)
{
    g_fileViewer = std::move(viewer);
}
