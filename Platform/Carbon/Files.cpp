/*
 * Implements the File Manager calls on Linux system calls. A reference is first turned by resolve
 * into an Item, a path with fresh lstat data, and the work is then done by path; encode makes new
 * references from a path and its stat data. Names arrive as UTF-16 and pass nameFromUnicode before
 * they are joined to a folder's path. Finder info and a creation date set by the caller are kept
 * in extended attributes. System failures are mostly passed on as Mac error codes made from errno,
 * so errno must be read before another call changes it.
 */
#include "Platform/Carbon/Files.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace FilesDetail {

// The root already ends in a slash: / and a give /a, while /x and a give /x/a.
std::string join(const std::string& parent, const std::string& name)
{
    return parent == "/" ? "/" + name : parent + "/" + name;
}

// /x/a gives a; the root has no other name and stands for itself.
std::string lastComponent(const std::string& path)
{
    if (path == "/")
        return path;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// /x/a gives /x, while /a and / both give /, so a walk upwards ends at the root.
std::string parentPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Finds the nearest existing ancestor by recursion and creates the folders below it on the way
// back. stat follows links, so a link to a folder will do; an existing item of another kind gives
// false.
bool makeFolders(const std::string& path)
{
    if (path.empty() || path == "/")
        return true;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // EEXIST is accepted because someone else may have made the folder since the stat above.
    return makeFolders(parentPath(path)) && (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
}

OSErr nameFromUnicode(UniCharCount length, const UniChar* name, std::string& out)
{
    // The limit counts UTF-16 units, not the bytes of the UTF-8 result: 255 units pass, 256 give
    // errFSNameTooLong. An empty or null name is bdNamErr.
    if (length == 0 || !name || length > 255)
        return length > 255 ? errFSNameTooLong : bdNamErr;
    const QString text = QString::fromUtf16(name, static_cast<qsizetype>(length));
    const QByteArray bytes = text.toUtf8();
    // The checks that follow keep the name inside its folder: a slash or a dot name would lead
    // elsewhere, and a NUL would cut the path short in system calls.
    out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    // A lone surrogate does not survive the round trip and names nothing.
    if (QString::fromUtf8(bytes) != text || out == "." || out == ".." || out.find('/') != std::string::npos ||
        out.find('\0') != std::string::npos)
        return bdNamErr;
    return noErr;
}

void fillUnicodeName(const std::string& name, HFSUniStr255* out)
{
    if (!out)
        return;
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Longer names are cut to the 255 units the structure holds. The length field alone marks the
    // end, as no terminator is written.
    const auto length = static_cast<UInt16>(std::min<qsizetype>(text.size(), 255));
    out->length = length;
    std::memcpy(out->unicode, text.utf16(), length * sizeof(UniChar));
}

// Turns Unix time into seconds since 1904, split into 16 high and 32 low bits. Unix time 0 becomes
// 2082844800, which fits the low part, so highSeconds is 0.
UTCDateTime utcFromTimespec(const struct timespec& time)
{
    constexpr SInt64 kSeconds1904To1970 = 2082844800;
    const SInt64 seconds = static_cast<SInt64>(time.tv_sec) + kSeconds1904To1970;
    UTCDateTime result{};
    if (seconds < 0)
        return result;   // before 1904: not representable
    result.highSeconds = static_cast<UInt16>((seconds >> 32) & 0xFFFF);
    result.lowSeconds = static_cast<UInt32>(seconds & 0xFFFFFFFF);
    // Scales nanoseconds to 65536ths of a second: 500000000 gives 32768. Shifting before dividing
    // keeps the precision, and 64 bits are ample for it.
    result.fraction = static_cast<UInt16>((static_cast<UInt64>(time.tv_nsec) << 16) / 1000000000u);
    return result;
}

}   // namespace FilesDetail

using namespace FilesDetail;

// --- Dates -----------------------------------------------------------------------------

namespace {

// The distance between the UTCDateTime epoch, 1904, and the CFAbsoluteTime epoch, 2001.
constexpr double kSeconds1904To2001 = 3061152000.0;

// Bytes are combined by shifts, so the result does not depend on the host's byte order: 00 00 01
// 02 gives 258.
UInt32 readBigEndian32(const UInt8* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}
UInt16 readBigEndian16(const UInt8* p)
{
    return static_cast<UInt16>((p[0] << 8) | p[1]);
}
void writeBigEndian32(UInt8* p, UInt32 v)
{
    p[0] = static_cast<UInt8>(v >> 24);
    p[1] = static_cast<UInt8>(v >> 16);
    p[2] = static_cast<UInt8>(v >> 8);
    p[3] = static_cast<UInt8>(v);
}
void writeBigEndian16(UInt8* p, UInt16 v)
{
    p[0] = static_cast<UInt8>(v >> 8);
    p[1] = static_cast<UInt8>(v);
}

}   // namespace

OSStatus UCConvertUTCDateTimeToCFAbsoluteTime(const UTCDateTime* utcDate, CFAbsoluteTime* time)
{
    if (!utcDate || !time)
        return paramErr;
    // Joins the two parts into 48-bit seconds, then moves the epoch. High 0, low 3061152001 and
    // fraction 32768 give 1.5.
    const double seconds = static_cast<double>((static_cast<UInt64>(utcDate->highSeconds) << 32) | utcDate->lowSeconds);
    *time = seconds - kSeconds1904To2001 + utcDate->fraction / 65536.0;
    return noErr;
}

OSStatus UCConvertCFAbsoluteTimeToUTCDateTime(CFAbsoluteTime time, UTCDateTime* utcDate)
{
    if (!utcDate)
        return paramErr;
    const double since1904 = time + kSeconds1904To2001;
    // The negated test also refuses NaN. The upper limit is 2 to the 48th, the first second count
    // that no longer fits 16 plus 32 bits.
    if (!(since1904 >= 0) || since1904 >= 281474976710656.0)
        return paramErr;
    const double whole = std::floor(since1904);
    const auto seconds = static_cast<UInt64>(whole);
    utcDate->highSeconds = static_cast<UInt16>(seconds >> 32);
    utcDate->lowSeconds = static_cast<UInt32>(seconds);
    // A remainder of 0.5 gives 32768; finer detail than a 65536th of a second is dropped.
    utcDate->fraction = static_cast<UInt16>(std::min(65535.0, (since1904 - whole) * 65536.0));
    return noErr;
}

// --- References and paths ---------------------------------------------------------------

namespace FilesDetail {

// An empty string stands for failure, with the reason in error when the caller asks for it.
std::string pathOf(const FSRef* ref, OSErr* error)
{
    Item item;
    const OSErr status = resolve(ref, item);
    if (error)
        *error = status;
    return status == noErr ? item.path : std::string();
}

// Leaves ref zero on failure. With resolveLinks the reference names what the links lead to;
// without it a final link is referenced itself, and path must already be absolute and normalised,
// because it is stored as it is.
OSErr makeRef(const std::string& path, FSRef* ref, bool resolveLinks)
{
    zero(ref);
    std::string real;
    if (resolveLinks) {
        // realpath allocates the result, which has to be given back with free.
        char* resolved = realpath(path.c_str(), nullptr);
        if (!resolved)
            return MacErrorFromErrno(errno) == dirNFErr ? fnfErr : MacErrorFromErrno(errno);
        real = resolved;
        std::free(resolved);
    } else {
        real = path;
    }
    struct stat info {};
    // A missing folder on the way is reported as fnfErr, just like a missing item.
    if (lstat(real.c_str(), &info) != 0)
        return MacErrorFromErrno(errno) == dirNFErr ? fnfErr : MacErrorFromErrno(errno);
    encode(ref, real, info);
    return noErr;
}

}   // namespace FilesDetail

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory)
{
    zero(ref);
    if (!path || !ref)
        return paramErr;
    const OSErr status = FilesDetail::makeRef(reinterpret_cast<const char*>(path), ref, true);
    if (status == noErr && isDirectory) {
        Item item;
        // makeRef returns only a status, so the item is looked up again. Should it have vanished
        // meanwhile, its zeroed mode gives false. Links were already followed, so a link to a
        // folder gives true.
        resolve(ref, item);
        *isDirectory = S_ISDIR(item.info.st_mode);
    }
    return status;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize)
{
    if (!path)
        return paramErr;
    Item item;
    if (OSErr status = resolve(ref, item))
        return status;
    // The terminating NUL needs room too: /tmp/a has 6 bytes and needs a maxPathSize of 7. Nothing
    // is written when it doesn't fit.
    if (item.path.size() + 1 > maxPathSize)
        return errFSBadBuffer;
    std::memcpy(path, item.path.c_str(), item.path.size() + 1);
    return noErr;
}

namespace {

// The folder a reference names, or why it is none.
OSErr resolveFolder(const FSRef* ref, Item& folder)
{
    // folder keeps the path as referenced, and for a link also the link's own stat data; only the
    // test below looks through the link.
    if (OSErr status = resolve(ref, folder))
        return status;
    // A link to a folder serves as the folder, as a path through it would.
    struct stat target {};
    if (!S_ISDIR(folder.info.st_mode) && !(stat(folder.path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)))
        return errFSNotAFolder;
    return noErr;
}

// The path of the item `name` in the folder `parentRef`, whether or not
// something stands there yet.
OSErr itemPath(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, std::string& path)
{
    Item parent;
    // The folder is checked before the name, so a bad reference wins over a bad name in the error
    // returned.
    if (OSErr status = resolveFolder(parentRef, parent))
        return status;
    std::string leaf;
    if (OSErr status = nameFromUnicode(nameLength, name, leaf))
        return status;
    path = join(parent.path, leaf);
    return noErr;
}

}   // namespace

OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, TextEncoding,
                         FSRef* newRef)
{
    zero(newRef);
    if (!newRef)
        return paramErr;
    std::string path;
    if (OSErr status = itemPath(parentRef, nameLength, name, path))
        return status;
    struct stat info {};
    // A link is referenced itself and not followed, unlike in FSPathMakeRef.
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? fnfErr : MacErrorFromErrno(errno);
    encode(newRef, path, info);
    return noErr;
}

OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2)
{
    if (!ref1 || !ref2)
        return paramErr;
    // Identical bytes are the same reference and need no look at the file system. Otherwise both
    // must resolve, since one item may be reached by different paths.
    if (std::memcmp(ref1, ref2, sizeof(FSRef)) == 0)
        return noErr;
    Item a, b;
    if (OSErr status = resolve(ref1, a))
        return status;
    if (OSErr status = resolve(ref2, b))
        return status;
    // Inode numbers are unique only within one device, so the devices are compared first.
    if (a.info.st_dev != b.info.st_dev)
        return diffVolErr;
    return a.info.st_ino == b.info.st_ino ? noErr : errFSRefsDifferent;
}

// --- Catalog information ---------------------------------------------------------------

namespace {

// Linux lets ordinary users set attributes only in the user. namespace, and there only on files
// and folders, so links carry neither of these.
constexpr const char* kFinderInfoAttribute = "user.com.apple.FinderInfo";
constexpr const char* kCreationDateAttribute = "user.pendrels.creationDate";

void readFinderInfo(const std::string& path, UInt8 out[16])
{
    UInt8 raw[32] = {};
    // A missing, unreadable or too short attribute leaves out untouched; fillCatalogInfo has
    // zeroed it before.
    if (lgetxattr(path.c_str(), kFinderInfoAttribute, raw, sizeof raw) < 16)
        return;
    // The attribute is big-endian while FileInfo is in host order, so each field is converted on
    // its own.
    FileInfo info{};
    info.fileType = readBigEndian32(raw);
    info.fileCreator = readBigEndian32(raw + 4);
    info.finderFlags = readBigEndian16(raw + 8);
    info.location.v = static_cast<SInt16>(readBigEndian16(raw + 10));
    info.location.h = static_cast<SInt16>(readBigEndian16(raw + 12));
    std::memcpy(out, &info, sizeof info);
}

void writeFinderInfo(const std::string& path, const UInt8 in[16])
{
    FileInfo info;
    std::memcpy(&info, in, sizeof info);
    UInt8 raw[32] = {};
    // Fetches what is stored, so that bytes 14 to 31, which are not set below, survive the
    // rewrite. With no attribute yet they stay zero.
    lgetxattr(path.c_str(), kFinderInfoAttribute, raw, sizeof raw);   // keep the extended half
    writeBigEndian32(raw, info.fileType);
    writeBigEndian32(raw + 4, info.fileCreator);
    writeBigEndian16(raw + 8, info.finderFlags);
    writeBigEndian16(raw + 10, static_cast<UInt16>(info.location.v));
    writeBigEndian16(raw + 12, static_cast<UInt16>(info.location.h));
    lsetxattr(path.c_str(), kFinderInfoAttribute, raw, sizeof raw, 0);   // skipped where unsupported
}

bool readCreationOverride(const std::string& path, UTCDateTime& date)
{
    char text[64] = {};
    // One byte is held back so that the zeroed buffer always ends the text for strtod.
    const ssize_t size = lgetxattr(path.c_str(), kCreationDateAttribute, text, sizeof text - 1);
    if (size <= 0)
        return false;
    char* end = nullptr;
    const double time = std::strtod(text, &end);
    // Text that doesn't start with a number, or a date UTCDateTime can't hold, counts as no
    // override.
    return end != text && UCConvertCFAbsoluteTimeToUTCDateTime(time, &date) == noErr;
}

// Counts the direct entries, hidden ones included. A folder that can't be opened counts as 0.
UInt32 countItems(const std::string& path)
{
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return 0;
    UInt32 count = 0;
    while (dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++count;
    }
    closedir(folder);
    return count;
}

void fillSpec(const Item& item, FSSpec* spec)
{
    if (!spec)
        return;
    std::memset(spec, 0, sizeof *spec);
    spec->vRefNum = volumeOf(item.info.st_dev, item.path);
    struct stat parent {};
    // An inode may have 64 bits but parID has 32, so only the low half is kept. For the root,
    // parentPath answers the root itself.
    if (lstat(parentPath(item.path).c_str(), &parent) == 0)
        spec->parID = static_cast<SInt32>(parent.st_ino & 0xFFFFFFFF);
    // Mac Roman, a character it lacks as '?', at most 63 bytes.
    const std::string name = lastComponent(item.path);
    CFRef<CFStringRef> text = CFRef<CFStringRef>::adopt(
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()), static_cast<CFIndex>(name.size()),
                                kCFStringEncodingUTF8, false));
    CFIndex used = 0;
    if (text)
        CFStringGetBytes(text, CFRangeMake(0, CFStringGetLength(text)), kCFStringEncodingMacRoman, '?', false,
                         spec->name + 1, 63, &used);
    // The name is a Pascal string, with its length in byte 0 and the text from byte 1: abc is
    // stored as 3, a, b, c. If the text could not be made, used is still 0 and the name is empty.
    spec->name[0] = static_cast<UInt8>(used);
}

// Fills just the groups asked for in which; everything else is zero after the memset. The size
// fields are for non-folders, the valence for folders.
void fillCatalogInfo(const Item& item, FSCatalogInfoBitmap which, FSCatalogInfo* info)
{
    std::memset(info, 0, sizeof *info);
    struct statx extra {};
    // Supplies the creation time and the immutable flag, which lstat doesn't have. Without it the
    // item counts as unlocked and its modification time serves as creation date.
    const bool haveExtra = statx(AT_FDCWD, item.path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extra) == 0;
    const bool isFolder = S_ISDIR(item.info.st_mode);
    if (which & kFSCatInfoNodeFlags) {
        if (isFolder)
            info->nodeFlags |= kFSNodeIsDirectoryMask;
        // The mask tells whether the file system reports this attribute at all; only then does the
        // bit mean anything.
        if (haveExtra && (extra.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
            (extra.stx_attributes & STATX_ATTR_IMMUTABLE))
            info->nodeFlags |= kFSNodeLockedMask;
    }
    if (which & kFSCatInfoVolume)
        info->volume = volumeOf(item.info.st_dev, item.path);
    if (which & kFSCatInfoParentDirID) {
        struct stat parent {};
        if (lstat(parentPath(item.path).c_str(), &parent) == 0)
            info->parentDirID = static_cast<UInt32>(parent.st_ino);
    }
    if (which & kFSCatInfoNodeID)
        info->nodeID = static_cast<UInt32>(item.info.st_ino);
    if (which & kFSCatInfoCreateDate) {
        // A date stored by FSSetCatalogInfo wins, because Linux offers no call to change the real
        // birth time. Next comes the birth time, then the modification time.
        if (!readCreationOverride(item.path, info->createDate)) {
            if (haveExtra && (extra.stx_mask & STATX_BTIME))
                info->createDate = utcFromTimespec(
                    timespec{static_cast<time_t>(extra.stx_btime.tv_sec), static_cast<long>(extra.stx_btime.tv_nsec)});
            else
                info->createDate = utcFromTimespec(item.info.st_mtim);
        }
    }
    if (which & kFSCatInfoContentMod)
        info->contentModDate = utcFromTimespec(item.info.st_mtim);
    if (which & kFSCatInfoAttrMod)
        info->attributeModDate = utcFromTimespec(item.info.st_ctim);
    if (which & kFSCatInfoAccessDate)
        info->accessDate = utcFromTimespec(item.info.st_atim);
    if (which & kFSCatInfoPermissions) {
        FSPermissionInfo permissions{};
        permissions.userID = item.info.st_uid;
        permissions.groupID = item.info.st_gid;
        permissions.mode = static_cast<UInt16>(item.info.st_mode);
        // Copied as bytes, since the catalogue record holds permissions as a raw field.
        std::memcpy(info->permissions, &permissions, sizeof permissions);
    }
    if (which & kFSCatInfoFinderInfo)
        readFinderInfo(item.path, info->finderInfo);
    if ((which & kFSCatInfoValence) && isFolder)
        info->valence = countItems(item.path);
    if ((which & kFSCatInfoDataSizes) && !isFolder) {
        info->dataLogicalSize = static_cast<UInt64>(item.info.st_size);
        // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are
        // 4096 bytes. A sparse file may thus take less than its logical size.
        info->dataPhysicalSize = static_cast<UInt64>(item.info.st_blocks) * 512;
    }
    if (which & kFSCatInfoTextEncoding)
        info->textEncodingHint = kTextEncodingUnknown;
}

}   // namespace

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpecPtr fsSpec, FSRef* parentRef)
{
    // Each output is optional. With all of them null the call still checks that the reference
    // resolves.
    Item item;
    if (OSErr status = resolve(ref, item))
        return status;
    if (catalogInfo && whichInfo != kFSCatInfoNone)
        fillCatalogInfo(item, whichInfo, catalogInfo);
    if (outName)
        fillUnicodeName(lastComponent(item.path), outName);
    fillSpec(item, fsSpec);
    if (parentRef) {
        zero(parentRef);
        // The root has no parent, so its parentRef stays zero.
        if (item.path != "/") {
            const std::string parent = parentPath(item.path);
            struct stat info {};
            if (lstat(parent.c_str(), &info) == 0)
                encode(parentRef, parent, info);
        }
    }
    return noErr;
}

// Applies the chosen groups one after the other and stops at the first error it reports; changes
// made before that stay. Attributes that can't be stored are passed over without an error.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo)
{
    if (!catalogInfo)
        return paramErr;
    Item item;
    if (OSErr status = resolve(ref, item))
        return status;
    const char* path = item.path.c_str();
    if (whichInfo & kFSCatInfoFinderInfo)
        writeFinderInfo(item.path, catalogInfo->finderInfo);
    if (whichInfo & kFSCatInfoCreateDate) {
        CFAbsoluteTime time = 0;
        UCConvertUTCDateTimeToCFAbsoluteTime(&catalogInfo->createDate, &time);
        char text[64];
        // Stored as decimal text that readCreationOverride parses again: half a second into 2001
        // becomes 0.500000.
        const int length = std::snprintf(text, sizeof text, "%.6f", time);
        lsetxattr(path, kCreationDateAttribute, text, static_cast<size_t>(length), 0);
    }
    if (whichInfo & (kFSCatInfoContentMod | kFSCatInfoAccessDate)) {
        auto toTimespec = [](const UTCDateTime& date) {
            CFAbsoluteTime time = 0;
            UCConvertUTCDateTimeToCFAbsoluteTime(&date, &time);
            const double unix = time + kCFAbsoluteTimeIntervalSince1970;
            timespec result{};
            // floor keeps the nanoseconds from going negative before 1970: -0.25 becomes second -1
            // plus 750000000 nanoseconds, while plain truncation would give second 0.
            result.tv_sec = static_cast<time_t>(std::floor(unix));
            result.tv_nsec = static_cast<long>((unix - std::floor(unix)) * 1e9);
            return result;
        };
        // UTIME_OMIT leaves a time as it is, so setting one of the two doesn't disturb the other.
        timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        if (whichInfo & kFSCatInfoAccessDate)
            times[0] = toTimespec(catalogInfo->accessDate);
        if (whichInfo & kFSCatInfoContentMod)
            times[1] = toTimespec(catalogInfo->contentModDate);
        if (utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) != 0)
            return MacErrorFromErrno(errno);
    }
    // chmod follows links and would change the target, so links are left out.
    if ((whichInfo & kFSCatInfoPermissions) && !S_ISLNK(item.info.st_mode)) {
        FSPermissionInfo permissions;
        std::memcpy(&permissions, catalogInfo->permissions, sizeof permissions);
        // The mask drops the file type bits that fillCatalogInfo delivers along with the mode:
        // 0100644 becomes 0644.
        if (chmod(path, permissions.mode & 07777) != 0)
            return MacErrorFromErrno(errno);
    }
    // The lock is applied last, since an immutable file would refuse the changes above.
    if ((whichInfo & kFSCatInfoNodeFlags) && !S_ISLNK(item.info.st_mode)) {
        // O_NONBLOCK keeps the open from waiting, for instance on a pipe without a writer.
        const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return MacErrorFromErrno(errno);
        int flags = 0;
        OSErr status = noErr;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Changes just the immutable bit and keeps the file's other flags. When nothing
            // differs, the write below is skipped, so an ordinary file stays unlocked without
            // needing privileges.
            const int wanted =
                (catalogInfo->nodeFlags & kFSNodeLockedMask) ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (wanted != flags && ioctl(fd, FS_IOC_SETFLAGS, &wanted) != 0)
                status = MacErrorFromErrno(errno);
        } else if (catalogInfo->nodeFlags & kFSNodeLockedMask) {
            // A file system without these flags can't lock, which is an error only if a lock was
            // asked for. ENOTTY, its usual answer, is reported as a missing permission.
            status = MacErrorFromErrno(errno == ENOTTY ? EPERM : errno);
        }
        close(fd);
        if (status)
            return status;
    }
    return noErr;
}

OSErr FSIsAliasFile(const FSRef* fileRef, Boolean* aliasFileFlag, Boolean* folderFlag)
{
    Item item;
    if (OSErr status = resolve(fileRef, item))
        return status;
    // Symbolic links play the part of alias files. folderFlag is false for a link to a folder, as
    // resolve doesn't follow it.
    if (aliasFileFlag)
        *aliasFileFlag = S_ISLNK(item.info.st_mode);
    if (folderFlag)
        *folderFlag = S_ISDIR(item.info.st_mode);
    return noErr;
}

// --- Creating, deleting, renaming --------------------------------------------------------

namespace {

// Common end of both create calls, run once the item exists. It builds the reference, applies the
// caller's catalogue information and fills the outputs that were asked for.
OSErr finishCreate(const std::string& path, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                   FSRef* newRef, FSSpecPtr newSpec, UInt32* newDirID)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return MacErrorFromErrno(errno);
    FSRef made;
    encode(&made, path, info);
    // The result is not passed on: the item exists by now, so the create call succeeds even if
    // some of its information could not be set.
    if (catalogInfo && whichInfo != kFSCatInfoNone)
        FSSetCatalogInfo(&made, whichInfo, catalogInfo);
    if (newRef)
        *newRef = made;
    if (newSpec)
        fillSpec(Item{path, info}, newSpec);
    if (newDirID)
        *newDirID = static_cast<UInt32>(info.st_ino);
    return noErr;
}

bool isLocked(const std::string& path)
{
    struct statx extra {};
    // If statx fails or the file system doesn't report the flag, the item counts as unlocked.
    return statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, 0, &extra) == 0 &&
        (extra.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (extra.stx_attributes & STATX_ATTR_IMMUTABLE);
}

// rename(2) that never replaces what stands at `to`.
int renameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two errors mean that the flag or the call is not supported. Others, EEXIST among them,
    // are real answers and go to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without RENAME_NOREPLACE: check first (not atomic).
    struct stat existing {};
    if (lstat(to.c_str(), &existing) == 0) {
        // Gives the same errno as renameat2 would, so moveTo need not know which way was taken.
        errno = EEXIST;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
}

// Renames or moves the item to `target`, a no-op when it is there already; a
// locked item stays, and nothing takes the place of an existing one.
OSErr moveTo(const Item& item, const std::string& target, FSRef* newRef)
{
    if (target != item.path) {
        if (isLocked(item.path))
            return fLckdErr;
        // No copy is tried here, so a target on another volume fails with the error made from
        // EXDEV.
        if (renameNoReplace(item.path, target) != 0)
            return MacErrorFromErrno(errno);
    }
    if (newRef)
        encode(newRef, target, item.info);
    return noErr;
}

}   // namespace

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                          FSSpecPtr newSpec)
{
    zero(newRef);
    std::string path;
    if (OSErr status = itemPath(parentRef, nameLength, name, path))
        return status;
    // O_EXCL makes the creation fail when something already has the name, a link included, so
    // nothing is overwritten. The descriptor serves no other purpose and is closed at once.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return MacErrorFromErrno(errno);
    close(fd);
    return finishCreate(path, whichInfo, catalogInfo, newRef, newSpec, nullptr);
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                               FSSpecPtr newSpec, UInt32* newDirID)
{
    zero(newRef);
    std::string path;
    if (OSErr status = itemPath(parentRef, nameLength, name, path))
        return status;
    // mkdir fails by itself on an existing name, so no check is needed before it.
    if (mkdir(path.c_str(), 0777) != 0)
        return MacErrorFromErrno(errno);
    return finishCreate(path, whichInfo, catalogInfo, newRef, newSpec, newDirID);
}

OSErr FSDeleteObject(const FSRef* ref)
{
    Item item;
    if (OSErr status = resolve(ref, item))
        return status;
    if (isLocked(item.path))
        return fLckdErr;
    // rmdir takes only empty folders, so contents are never deleted along with one. A link to a
    // folder is not a folder for lstat, so unlink removes just the link.
    const int result = S_ISDIR(item.info.st_mode) ? rmdir(item.path.c_str()) : unlink(item.path.c_str());
    // POSIX lets rmdir report a folder with contents as EEXIST, which is answered as fBsyErr.
    if (result != 0)
        return errno == EEXIST ? fBsyErr : MacErrorFromErrno(errno);
    return noErr;
}

OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name, TextEncoding, FSRef* newRef)
{
    Item item;
    if (OSErr status = resolve(ref, item))
        return status;
    if (item.path == "/")
        return paramErr;
    std::string leaf;
    if (OSErr status = nameFromUnicode(nameLength, name, leaf))
        return status;
    // The item stays in its folder and only the last part changes: /x/a renamed to b gives /x/b.
    const std::string target = join(parentPath(item.path), leaf);
    return moveTo(item, target, newRef);
}

OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef)
{
    Item item, folder;
    if (OSErr status = resolve(ref, item))
        return status;
    if (OSErr status = resolveFolder(destDirectory, folder))
        return status;
    // The name is kept: /a/x moved into /b becomes /b/x. An item already in that folder is left
    // alone by moveTo.
    const std::string target = join(folder.path, lastComponent(item.path));
    return moveTo(item, target, newRef);
}

// --- Iterating ------------------------------------------------------------------------------

struct OpaqueFSIterator {
    // The folder's path and its names as they stood at opening. next is the first name not yet
    // delivered and only moves forward, so there is no going back without a new iterator.
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
    // The folder's times at opening, against which FSGetCatalogInfoBulk tells whether it has
    // changed.
    struct timespec modified {};
    struct timespec changed {};
};

OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator)
{
    if (!iterator)
        return paramErr;
    *iterator = nullptr;
    // Only direct entries can be listed, so a walk through the whole subtree is refused up front.
    if (iteratorFlags & kFSIterateSubtree)
        return errFSIteratorNotSupported;
    Item folder;
    if (OSErr status = resolveFolder(container, folder))
        return status;
    DIR* listing = opendir(folder.path.c_str());
    if (!listing)
        return MacErrorFromErrno(errno);
    auto* state = new OpaqueFSIterator;
    state->folder = folder.path;
    while (dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            state->names.emplace_back(entry->d_name);
    }
    closedir(listing);
    // readdir gives no particular order; sorting by bytes makes the sequence repeatable.
    std::sort(state->names.begin(), state->names.end());
    struct stat info {};
    if (stat(folder.path.c_str(), &info) == 0) {
        state->modified = info.st_mtim;
        state->changed = info.st_ctim;
    }
    *iterator = state;
    return noErr;
}

OSErr FSCloseIterator(FSIterator iterator)
{
    if (!iterator)
        return paramErr;
    // Callers own the iterator from FSOpenIterator on and must close it once, also after the end
    // was reached.
    delete iterator;
    return noErr;
}

OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                           FSRef* refs, FSSpecPtr specs, HFSUniStr255* names)
{
    if (!iterator || !actualObjects)
        return paramErr;
    *actualObjects = 0;
    if (containerChanged) {
        // Compares with the state at opening, not at the previous call, so a change keeps being
        // reported. A folder that can't be read any more also counts as changed.
        struct stat info {};
        *containerChanged = stat(iterator->folder.c_str(), &info) != 0 ||
            info.st_mtim.tv_sec != iterator->modified.tv_sec || info.st_mtim.tv_nsec != iterator->modified.tv_nsec ||
            info.st_ctim.tv_sec != iterator->changed.tv_sec || info.st_ctim.tv_nsec != iterator->changed.tv_nsec;
    }
    ItemCount count = 0;
    while (count < maximumObjects && iterator->next < iterator->names.size()) {
        // next moves on even when the entry turns out to be gone, so a vanished name is not tried
        // again.
        const std::string& name = iterator->names[iterator->next++];
        Item item{join(iterator->folder, name), {}};
        if (lstat(item.path.c_str(), &item.info) != 0)
            continue;   // gone since the iterator opened
        // The arrays are indexed by count and have no gaps: with a, b and c listed, b deleted and
        // two wanted, a lands at 0 and c at 1.
        if (refs)
            encode(&refs[count], item.path, item.info);
        if (catalogInfos)
            fillCatalogInfo(item, whichInfo, &catalogInfos[count]);
        if (specs)
            fillSpec(item, &specs[count]);
        if (names)
            fillUnicodeName(name, &names[count]);
        ++count;
    }
    *actualObjects = count;
    // The last items come with noErr; only a request past them answers the end.
    return count == 0 && maximumObjects > 0 ? errFSNoMoreItems : noErr;
}

// --- URLs ---------------------------------------------------------------------------------------

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef* ref)
{
    Item item;
    // A reference that no longer resolves gives a null URL, without the reason.
    if (resolve(ref, item) != noErr)
        return nullptr;
    // The folder flag comes from lstat, so a link to a folder is not marked as a folder.
    return NSURL::createWithFileSystemPath(item.path, S_ISDIR(item.info.st_mode));
}

Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref)
{
    zero(ref);
    // Only file URLs can name an item. ref is already zero here, so each false answer leaves an
    // unusable reference.
    if (!url || !ref || !url->isFileURL())
        return false;
    std::string path;
    if (!url->fileSystemPath(path) || path.empty())
        return false;
    // Links are followed, so the URL of a link gives a reference to its target. The item must
    // exist.
    return FilesDetail::makeRef(path, ref, true) == noErr;
}
