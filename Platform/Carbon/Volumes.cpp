// Volumes: mounted file systems, numbered as the process first meets them,
// described by statvfs and /proc/self/mountinfo.
#include "Platform/Carbon/Files.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/statvfs.h>
#include <vector>

namespace {

// The device identifies the volume; the mount point is the one found when the device was first
// met.
struct Volume {
    dev_t device;
    std::string mountPoint;
};

// Guards the volume list. Both are allocated once and never freed, so they stay usable while
// static objects are destroyed at exit.
std::mutex& volumeLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// Callers hold volumeLock(). Entries are only appended: an entry's index is its volume number, so
// removing or reordering one would change numbers already handed out.
std::vector<Volume>& volumes()
{
    static auto* list = new std::vector<Volume>;
    return *list;
}

// Volume numbers count down from -100, as the platform numbers its disks.
FSVolumeRefNum numberOf(size_t index)
{
    // Index 0 gives -100 and index 3 gives -103; mountPointOfVolume reverses this.
    return static_cast<FSVolumeRefNum>(-100 - static_cast<int>(index));
}

// mountinfo escapes blanks and backslashes as \ooo.
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash counts as an escape only with three more characters after it, the first a
        // digit. "\040" is read as octal 40, which is 32, a blank; the three digits are then
        // skipped.
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

struct MountEntry {
    std::string mountPoint;
    std::string type;
    std::string source;
};

std::vector<MountEntry> readMounts()
{
    std::vector<MountEntry> mounts;
    std::ifstream file("/proc/self/mountinfo");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint, options, field;
        // Six fields have fixed places; a line with fewer is passed over.
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint >> options))
            continue;
        // A varying number of optional fields follows, ended by a lone "-". The type and source
        // come right after it, so they cannot be read by position.
        while (fields >> field && field != "-") {}
        MountEntry entry;
        entry.mountPoint = unescapeMountField(mountPoint);
        fields >> entry.type >> entry.source;
        entry.source = unescapeMountField(entry.source);
        mounts.push_back(entry);
    }
    return mounts;
}

std::string escaped(const std::string& path)
{
    return NSURLEscaping::escapePath(path);
}

// The mounted source of a network file system as a URL text; empty for a
// local one.
std::string networkURL(const MountEntry& mount)
{
    const std::string& type = mount.type;
    const std::string& source = mount.source;
    if (type == "nfs" || type == "nfs4") {
        const size_t colon = source.find(':');
        if (colon == std::string::npos)
            return {};
        std::string path = source.substr(colon + 1);
        return "nfs://" + source.substr(0, colon) + escaped(path.empty() || path[0] != '/' ? "/" + path : path);
    }
    if (type == "cifs" || type == "smb3" || type == "smbfs") {
        std::string rest = source;
        while (!rest.empty() && rest[0] == '/')
            rest.erase(0, 1);
        const size_t slash = rest.find('/');
        return "smb://" + rest.substr(0, slash) + (slash == std::string::npos ? "/" : escaped(rest.substr(slash)));
    }
    if (type == "afpfs" || type == "fuse.afpfs" || type == "fuse.afpfsd") {
        // A source that is already a URL is passed on unescaped, since escaping it again would
        // alter it.
        if (source.rfind("afp://", 0) == 0)
            return source;
        return "afp://" + escaped(source) + "/";
    }
    if (type == "fuse.sshfs") {
        const size_t colon = source.find(':');
        if (colon == std::string::npos)
            return {};
        std::string path = source.substr(colon + 1);
        return "sftp://" + source.substr(0, colon) + escaped(path.empty() || path[0] != '/' ? "/" + path : path);
    }
    return {};
}

}   // namespace

namespace FilesDetail {

// Climbs from the path towards the root for as long as the parent is on the same device. For
// /mnt/disk/a with /mnt on another device it stops at /mnt/disk. A path that cannot be examined
// counts as being on "/".
std::string mountPointOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return "/";
    std::string current = path;
    while (current != "/") {
        const std::string parent = parentPath(current);
        struct stat above {};
        // A parent that cannot be examined also ends the climb, with the last folder reached as
        // the answer.
        if (stat(parent.c_str(), &above) != 0 || above.st_dev != info.st_dev)
            return current;
        current = parent;
    }
    return "/";
}

FSVolumeRefNum volumeOf(dev_t device, const std::string& path)
{
    std::lock_guard lock(volumeLock());
    auto& list = volumes();
    // A device already listed keeps its number and its first mount point; the path matters only
    // for a new one.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].device == device)
            return numberOf(i);
    }
    list.push_back(Volume{device, mountPointOf(path)});
    return numberOf(list.size() - 1);
}

bool mountPointOfVolume(FSVolumeRefNum volume, std::string& mountPoint)
{
    std::lock_guard lock(volumeLock());
    // -103 gives index 3. Numbers above -100 give a negative index and are refused, as are those
    // past the end of the list.
    const int index = -100 - volume;
    if (index < 0 || static_cast<size_t>(index) >= volumes().size())
        return false;
    mountPoint = volumes()[static_cast<size_t>(index)].mountPoint;
    return true;
}

}   // namespace FilesDetail

using namespace FilesDetail;

OSErr FSGetVolumeInfo(FSVolumeRefNum volume, ItemCount volumeIndex, FSVolumeRefNum* actualVolume,
                      FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info, HFSUniStr255* volumeName, FSRef* rootDirectory)
{
    std::string mountPoint;
    if (volume == kFSInvalidVolumeRefNum) {
        // By index: the mounted file systems in mount order, each once.
        if (volumeIndex == 0)
            return paramErr;
        // A device mounted in several places counts once, at its first entry. With mounts of
        // devices A, B, A and C, index 3 is C.
        std::vector<dev_t> seen;
        ItemCount index = 0;
        for (const MountEntry& mount : readMounts()) {
            struct stat found {};
            // A mount point that cannot be examined is skipped and takes up no index.
            if (stat(mount.mountPoint.c_str(), &found) != 0 ||
                std::find(seen.begin(), seen.end(), found.st_dev) != seen.end())
                continue;
            seen.push_back(found.st_dev);
            if (++index == volumeIndex) {
                volume = volumeOf(found.st_dev, mount.mountPoint);
                break;
            }
        }
        if (volume == kFSInvalidVolumeRefNum)
            return nsvErr;
    }
    if (!mountPointOfVolume(volume, mountPoint))
        return nsvErr;
    if (actualVolume)
        *actualVolume = volume;
    if (info) {
        // Fields not asked for in whichInfo read as zero.
        std::memset(info, 0, sizeof *info);
        struct statvfs fs {};
        if (statvfs(mountPoint.c_str(), &fs) != 0)
            return MacErrorFromErrno(errno);
        // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is zero.
        const UInt64 blockSize = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
        if (whichInfo & kFSVolInfoSizes) {
            info->totalBytes = static_cast<UInt64>(fs.f_blocks) * blockSize;
            // f_bavail leaves out the blocks reserved for the superuser, so this is the space an
            // ordinary process can fill.
            info->freeBytes = static_cast<UInt64>(fs.f_bavail) * blockSize;
        }
        if (whichInfo & kFSVolInfoBlocks) {
            info->blockSize = static_cast<UInt32>(blockSize);
            // Block counts too large for 32 bits stop at the maximum instead of wrapping to a
            // small number; the byte totals above stay exact.
            info->totalBlocks = static_cast<UInt32>(std::min<UInt64>(fs.f_blocks, UINT32_MAX));
            info->freeBlocks = static_cast<UInt32>(std::min<UInt64>(fs.f_bavail, UINT32_MAX));
        }
        if (whichInfo & kFSVolInfoFileCount)
            info->fileCount = static_cast<UInt32>(std::min<UInt64>(fs.f_files - fs.f_ffree, UINT32_MAX));
        if (whichInfo & kFSVolInfoFlags) {
            if (fs.f_flag & ST_RDONLY)
                info->flags |= kFSVolFlagHardwareLockedMask;
        }
    }
    if (volumeName)
        fillUnicodeName(lastComponent(mountPoint), volumeName);
    if (rootDirectory) {
        struct stat root {};
        // Cleared first, so a failing lstat leaves an empty reference and not the caller's old
        // contents.
        zero(rootDirectory);
        if (lstat(mountPoint.c_str(), &root) != 0)
            return MacErrorFromErrno(errno);
        encode(rootDirectory, mountPoint, root);
    }
    return noErr;
}

OSStatus FSCopyURLForVolume(FSVolumeRefNum volume, CFURLRef* url)
{
    if (!url)
        return paramErr;
    *url = nullptr;
    std::string mountPoint;
    if (!mountPointOfVolume(volume, mountPoint))
        return nsvErr;
    // The last entry for the mount point is the one on top.
    std::string text;
    for (const MountEntry& mount : readMounts()) {
        // A later local mount on the same point overwrites the text with an empty one, so a
        // network share covered by it is not reported.
        if (mount.mountPoint == mountPoint)
            text = networkURL(mount);
    }
    *url = text.empty() ? NSURL::createWithFileSystemPath(mountPoint, true) : NSURL::createWithString(text);
    // The URL can be nil when the text does not parse.
    return *url ? noErr : paramErr;
}
