/*
 * Implements file-system operations on top of Linux and POSIX calls: queries, listings, creation,
 * copying, moving, linking and removal. Public methods turn their NSString paths into byte strings
 * and pass the work to the helpers in the unnamed namespace. Those that walk a tree or read
 * attributes hand back a Failure, which pairs an errno value with the path it happened on, and
 * report() turns that into the BOOL result and the caller's NSError. Since errno lasts only until
 * another call overwrites it, a failure has to be captured before any cleanup such as close()
 * runs. The manager object holds no state of its own here, but changing the current directory
 * affects the whole process and the meaning of relative paths.
 */
#include "Platform/Foundation/NSFileManager.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSError.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

NS_DEFINE_CLASS(NSFileManager, NSObject)

NSString* const NSFileType = "NSFileType"_ns;
NSString* const NSFileSize = "NSFileSize"_ns;
NSString* const NSFileModificationDate = "NSFileModificationDate"_ns;
NSString* const NSFileCreationDate = "NSFileCreationDate"_ns;
NSString* const NSFilePosixPermissions = "NSFilePosixPermissions"_ns;
NSString* const NSFileOwnerAccountID = "NSFileOwnerAccountID"_ns;
NSString* const NSFileGroupOwnerAccountID = "NSFileGroupOwnerAccountID"_ns;
NSString* const NSFileOwnerAccountName = "NSFileOwnerAccountName"_ns;
NSString* const NSFileGroupOwnerAccountName = "NSFileGroupOwnerAccountName"_ns;
NSString* const NSFileReferenceCount = "NSFileReferenceCount"_ns;
NSString* const NSFileSystemNumber = "NSFileSystemNumber"_ns;
NSString* const NSFileSystemFileNumber = "NSFileSystemFileNumber"_ns;
NSString* const NSFileExtensionHidden = "NSFileExtensionHidden"_ns;
NSString* const NSFileBusy = "NSFileBusy"_ns;

NSString* const NSFileTypeDirectory = "NSFileTypeDirectory"_ns;
NSString* const NSFileTypeRegular = "NSFileTypeRegular"_ns;
NSString* const NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink"_ns;
NSString* const NSFileTypeSocket = "NSFileTypeSocket"_ns;
NSString* const NSFileTypeCharacterSpecial = "NSFileTypeCharacterSpecial"_ns;
NSString* const NSFileTypeBlockSpecial = "NSFileTypeBlockSpecial"_ns;
NSString* const NSFileTypeUnknown = "NSFileTypeUnknown"_ns;

namespace {

// A nil path becomes an empty one, which the POSIX path calls used here reject with ENOENT, so
// methods without a nil check of their own still fail in the ordinary way.
std::string fsPath(const NSString* path)
{
    return path ? std::string(path->UTF8String()) : std::string();
}

// Text from the system (entry names, link targets, account names) is decoded as UTF-8 over its
// explicit length, without relying on a terminating zero.
NSString* toString(const std::string& text)
{
    return NSString::stringWithQString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// A failure: the errno value and the item it happened on.
struct Failure {
    // Zero means success, so a default-constructed Failure, or `return {}`, is the "no error"
    // result and tests false.
    int code = 0;
    std::string path;
    explicit operator bool() const { return code != 0; }
};

// Must be called right after the failing call, while errno still belongs to it. An errno of 0 is
// replaced by EIO, because a Failure with code 0 would read as success.
Failure failed(const std::string& path)
{
    return Failure{errno ? errno : EIO, path};
}

// Returns true on success and leaves `error` alone; otherwise fills in the error and returns
// false. Callers can therefore return its result directly as their BOOL. `writing` tells the error
// builder whether the operation was a change or a read.
bool report(const Failure& failure, NSError** error, bool writing)
{
    if (!failure)
        return true;
    NSErrorDetail::setFileError(error, failure.code, toString(failure.path), writing);
    return false;
}

// Adds a slash only where one is needed: "/" and "a" give "/a", "a" and "b" give "a/b", and an
// empty folder gives just the name, so a relative path stays relative.
std::string join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entries of a folder, without . and .., sorted by byte order.
bool listFolder(const std::string& path, std::vector<std::string>& names, Failure& failure)
{
    DIR* folder = opendir(path.c_str());
    if (!folder) {
        failure = failed(path);
        return false;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart, so it has
    // to be zero before the loop starts.
    errno = 0;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    // Saved before closedir, which may overwrite errno.
    int readError = errno;
    // The folder is closed before the names are returned, so the recursive callers hold no
    // descriptor per level however deep the tree is.
    closedir(folder);
    if (readError) {
        failure = Failure{readError, path};
        return false;
    }
    // std::string compares bytes as unsigned values, so "B" (0x42) sorts before "a" (0x61), and
    // names with non-ASCII letters come after ASCII ones.
    std::sort(names.begin(), names.end());
    return true;
}

// Joins seconds and nanoseconds into one double: 10 s and 500000000 ns give 10.5. Times before
// 1970 work too, since the nanoseconds count forward: -1 s and 500000000 ns give -0.5.
NSDate* dateOf(const statx_timestamp& stamp)
{
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(stamp.tv_sec) + stamp.tv_nsec / 1.0e9);
}

// S_IFMT keeps only the type bits of the mode, so permissions do not matter here. FIFOs have no
// case and fall to the default.
NSString* typeOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return NSFileTypeDirectory;
    case S_IFREG:
        return NSFileTypeRegular;
    case S_IFLNK:
        return NSFileTypeSymbolicLink;
    case S_IFSOCK:
        return NSFileTypeSocket;
    case S_IFCHR:
        return NSFileTypeCharacterSpecial;
    case S_IFBLK:
        return NSFileTypeBlockSpecial;
    default:
        return NSFileTypeUnknown;
    }
}

// Builds the attribute dictionary, or sets `failure` and returns null. With `follow` false a
// symbolic link is described itself; with it true, the item it leads to is.
NSDictionary* attributes(const std::string& path, bool follow, Failure& failure)
{
    struct statx info {};
    int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    // statx rather than stat, because stat has no birth time. STATX_BTIME is only a request:
    // stx_mask in the reply tells whether the file system supplied it.
    if (statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        failure = failed(path);
        return nullptr;
    }
    NSMutableDictionary* result = NSMutableDictionary::dictionary();
    result->setObject(typeOf(info.stx_mode), NSFileType);
    result->setObject(NSNumber::numberWithUnsignedLongLong(info.stx_size), NSFileSize);
    result->setObject(dateOf(info.stx_mtime), NSFileModificationDate);
    // Not every file system records a birth time.
    result->setObject(dateOf(info.stx_mask & STATX_BTIME ? info.stx_btime : info.stx_mtime), NSFileCreationDate);
    // The mask drops the type bits and keeps the permissions with setuid, setgid and sticky:
    // 0100644 becomes 0644.
    result->setObject(NSNumber::numberWithUnsignedInteger(info.stx_mode & 07777), NSFilePosixPermissions);
    result->setObject(NSNumber::numberWithUnsignedInteger(info.stx_uid), NSFileOwnerAccountID);
    result->setObject(NSNumber::numberWithUnsignedInteger(info.stx_gid), NSFileGroupOwnerAccountID);
    // An id without an account entry, as can happen with files from another system, simply leaves
    // the name key out; the numeric id is still present. The group below is handled the same way.
    if (const passwd* owner = getpwuid(info.stx_uid); owner && owner->pw_name)
        result->setObject(toString(owner->pw_name), NSFileOwnerAccountName);
    if (const group* owner = getgrgid(info.stx_gid); owner && owner->gr_name)
        result->setObject(toString(owner->gr_name), NSFileGroupOwnerAccountName);
    result->setObject(NSNumber::numberWithUnsignedInteger(info.stx_nlink), NSFileReferenceCount);
    // statx gives the device as separate major and minor numbers; makedev packs them into the
    // single number that stat reports as st_dev.
    result->setObject(NSNumber::numberWithUnsignedLongLong(makedev(info.stx_dev_major, info.stx_dev_minor)),
                      NSFileSystemNumber);
    result->setObject(NSNumber::numberWithUnsignedLongLong(info.stx_ino), NSFileSystemFileNumber);
    result->setObject(NSNumber::numberWithBool(NO), NSFileExtensionHidden);
    return result;
}

// Sets the mode and the access and modification times of `path` to those of `source`.
void copyMetadata(const std::string& path, const struct stat& source, bool isLink)
{
    // chmod follows symbolic links, so calling it for a link would change the mode of the target
    // instead.
    if (!isLink)
        chmod(path.c_str(), source.st_mode & 07777);
    // utimensat expects the access time first and the modification time second. For a link,
    // AT_SYMLINK_NOFOLLOW sets the link's own times and leaves the target untouched.
    timespec times[2] = {source.st_atim, source.st_mtim};
    utimensat(AT_FDCWD, path.c_str(), times, isLink ? AT_SYMLINK_NOFOLLOW : 0);
}

// Copies the contents in blocks of up to 64 KiB, then the mode and times. `info` is the source's
// stat data, which the caller already has.
Failure copyFile(const std::string& source, const std::string& destination, const struct stat& info)
{
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failed(source);
    // O_EXCL makes the open fail if something already has this name, so nothing is overwritten
    // even if it appeared after the caller's check. Mode 0600 keeps the copy private to its owner
    // until the final mode is set.
    int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // Captured before close(in), which could change errno.
        Failure failure = failed(destination);
        close(in);
        return failure;
    }
    Failure failure;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure = failed(source);
            break;
        }
        if (got == 0)
            break;
        // write may accept less than it was given. If 65536 bytes were read and the first write
        // takes 40000, the next pass writes the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                failure = failed(destination);
                break;
            }
            done += put;
        }
        // The break after a failed write leaves only the inner loop; this one ends the copy.
        if (failure)
            break;
    }
    close(in);
    // Some file systems report a delayed write error only at close, so its result counts. An
    // earlier failure is kept, as it is the first cause.
    if (close(out) != 0 && !failure)
        failure = failed(destination);
    // Done last, because writing would move the modification time forward again.
    if (!failure)
        copyMetadata(destination, info, false);
    return failure;
}

// `hardLinks`: files become hard links of the source's (linkItemAtPath).
Failure copyTree(const std::string& source, const std::string& destination, bool hardLinks)
{
    // lstat, so that a symbolic link is seen as a link and recreated, not replaced by a copy of
    // what it points to.
    struct stat info {};
    if (lstat(source.c_str(), &info) != 0)
        return failed(source);
    if (S_ISDIR(info.st_mode)) {
        std::vector<std::string> names;
        Failure failure;
        // The source is listed before the destination is made. An unreadable folder therefore
        // leaves no empty copy behind, and a destination directly inside the source is not among
        // the names to copy.
        if (!listFolder(source, names, failure))
            return failure;
        // Starts as 0700 so the owner can fill the folder even when the source is read-only, such
        // as 0555; the real mode is applied once the contents are in place.
        if (mkdir(destination.c_str(), 0700) != 0)
            return failed(destination);
        for (const std::string& name : names) {
            if (Failure inner = copyTree(join(source, name), join(destination, name), hardLinks))
                return inner;
        }
        copyMetadata(destination, info, false);   // after the contents, which change the folder's time
        return {};
    }
    // Comes before the type checks below, so links, FIFOs and other non-folders are hard-linked
    // too. On Linux link() does not follow a symbolic link, so the new name refers to the link
    // itself. Mode and times need no copying, since both names share one inode.
    if (hardLinks) {
        if (link(source.c_str(), destination.c_str()) != 0)
            return failed(destination);
        return {};
    }
    if (S_ISLNK(info.st_mode)) {
        // For a link st_size is the length of its target, but some file systems, such as /proc,
        // report 0; 4096 is used then. A target of 5 bytes gets a 6-byte buffer, and the resize
        // below trims it to what readlink returned, which adds no terminator.
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        ssize_t length = readlink(source.c_str(), target.data(), target.size());
        if (length < 0)
            return failed(source);
        target.resize(static_cast<size_t>(length));
        if (symlink(target.c_str(), destination.c_str()) != 0)
            return failed(destination);
        copyMetadata(destination, info, true);
        return {};
    }
    if (S_ISFIFO(info.st_mode)) {
        if (mkfifo(destination.c_str(), info.st_mode & 07777) != 0)
            return failed(destination);
        return {};
    }
    if (S_ISREG(info.st_mode))
        return copyFile(source, destination, info);
    return Failure{ENOTSUP, source};   // sockets and devices are not copied
}

// Removes depth first, because rmdir accepts only an empty folder. The first failure stops the
// walk and is returned with the path of the item that caused it; whatever was removed before it
// stays removed.
Failure removeTree(const std::string& path)
{
    struct stat info {};
    // lstat makes a link to a folder count as a link, so it is unlinked and the folder it leads to
    // keeps its contents.
    if (lstat(path.c_str(), &info) != 0)
        return failed(path);
    if (S_ISDIR(info.st_mode)) {
        std::vector<std::string> names;
        Failure failure;
        if (!listFolder(path, names, failure))
            return failure;
        for (const std::string& name : names) {
            if (Failure inner = removeTree(join(path, name)))
                return inner;
        }
        if (rmdir(path.c_str()) != 0)
            return failed(path);
        return {};
    }
    if (unlink(path.c_str()) != 0)
        return failed(path);
    return {};
}

// Uses lstat, so a dangling link counts as existing, unlike in fileExistsAtPath. Move, copy and
// link rely on this to refuse a destination name that is taken by such a link.
bool exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Reads the permissions from an attribute dictionary. `*mode` is written only when the key holds a
// number; otherwise the caller's default stays and false tells it that no exact mode was asked
// for.
bool permissionFrom(const NSDictionary* attributes, mode_t* mode)
{
    auto* value = attributes ? dynamic_cast<NSNumber*>(attributes->objectForKey(NSFilePosixPermissions)) : nullptr;
    if (!value)
        return false;
    *mode = static_cast<mode_t>(value->unsignedIntegerValue()) & 07777;
    return true;
}

// Appends everything below `root`, starting with an empty `relative`. The recursion carries paths
// relative to the root, which go into the result, and joins them with `root` only for system
// calls: with root "/r", the item "a/b" is examined as "/r/a/b".
void collectSubpaths(const std::string& root, const std::string& relative, NSMutableArray* into, Failure& failure)
{
    std::vector<std::string> names;
    if (!listFolder(relative.empty() ? root : join(root, relative), names, failure))
        return;
    for (const std::string& name : names) {
        std::string item = relative.empty() ? name : join(relative, name);
        into->addObject(toString(item));
        struct stat info {};
        // lstat keeps links to folders from being entered, which also rules out endless loops
        // through them. An item that vanished since the listing stays in the result but is not
        // entered.
        if (lstat(join(root, item).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            collectSubpaths(root, item, into, failure);
            if (failure)
                return;
        }
    }
}

}   // namespace

NSFileManager* NSFileManager::defaultManager()
{
    // A function-local static: the lambda runs once, on first use, even if several threads arrive
    // together.
    static NSFileManager* shared = [] {
        auto* manager = new NSFileManager;
        manager->makeImmortal();
        return manager;
    }();
    return shared;
}

BOOL NSFileManager::fileExistsAtPath(const NSString* path) const
{
    return fileExistsAtPath(path, nullptr);
}

BOOL NSFileManager::fileExistsAtPath(const NSString* path, BOOL* isDirectory) const
{
    struct stat info {};
    if (!path || stat(fsPath(path).c_str(), &info) != 0)
        return NO;
    // Written only when the item exists; on a NO result the caller's variable is unchanged.
    if (isDirectory)
        *isDirectory = S_ISDIR(info.st_mode);
    return YES;
}

BOOL NSFileManager::isReadableFileAtPath(const NSString* path) const
{
    // AT_EACCESS checks with the effective user and group ids, the ones open() would use, where
    // plain access() takes the real ids.
    return path && faccessat(AT_FDCWD, fsPath(path).c_str(), R_OK, AT_EACCESS) == 0;
}

BOOL NSFileManager::isWritableFileAtPath(const NSString* path) const
{
    return path && faccessat(AT_FDCWD, fsPath(path).c_str(), W_OK, AT_EACCESS) == 0;
}

BOOL NSFileManager::isExecutableFileAtPath(const NSString* path) const
{
    return path && faccessat(AT_FDCWD, fsPath(path).c_str(), X_OK, AT_EACCESS) == 0;
}

NSDictionary* NSFileManager::attributesOfItemAtPath(const NSString* path, NSError** error) const
{
    Failure failure;
    NSDictionary* result = attributes(fsPath(path), false, failure);
    report(failure, error, false);
    return result;
}

NSDictionary* NSFileManager::fileAttributesAtPath(const NSString* path, BOOL traverseLink) const
{
    Failure failure;
    return attributes(fsPath(path), traverseLink, failure);
}

NSArray* NSFileManager::contentsOfDirectoryAtPath(const NSString* path, NSError** error) const
{
    std::vector<std::string> names;
    Failure failure;
    if (!listFolder(fsPath(path), names, failure)) {
        report(failure, error, false);
        return nullptr;
    }
    NSMutableArray* result = NSMutableArray::arrayWithCapacity(names.size());
    for (const std::string& name : names)
        result->addObject(toString(name));
    return result;
}

NSArray* NSFileManager::subpathsOfDirectoryAtPath(const NSString* path, NSError** error) const
{
    NSMutableArray* result = NSMutableArray::array();
    Failure failure;
    collectSubpaths(fsPath(path), std::string(), result, failure);
    // One unreadable subfolder fails the whole listing: the partly filled array is dropped and nil
    // returned, instead of a list that silently lacks items.
    if (!report(failure, error, false))
        return nullptr;
    return result;
}

NSArray* NSFileManager::subpathsAtPath(const NSString* path) const
{
    return subpathsOfDirectoryAtPath(path, nullptr);
}

BOOL NSFileManager::createDirectoryAtPath(const NSString* path, BOOL withIntermediateDirectories,
                                          const NSDictionary* attributes, NSError** error) const
{
    std::string target = fsPath(path);
    mode_t mode = 0777;
    bool explicitMode = permissionFrom(attributes, &mode);
    // Makes one folder. mkdir's mode is reduced by the umask: the default 0777 under umask 022
    // gives 0755. A mode the caller asked for is therefore set again with chmod.
    auto make = [&](const std::string& folder) -> Failure {
        if (mkdir(folder.c_str(), mode) != 0)
            return failed(folder);
        if (explicitMode)
            chmod(folder.c_str(), mode);   // exactly, whatever the umask
        return {};
    };
    if (target.empty())
        return report(Failure{ENOENT, target}, error, true);
    if (!withIntermediateDirectories)
        return report(make(target), error, true);

    // Each prefix in turn; an existing folder (or a link to one) is passed through.
    std::vector<std::string> components;
    // Splits at slashes and skips empty parts, so repeated and trailing slashes do no harm:
    // "/a//b/" gives "a" and "b". The leading slash is lost here and restored by the initial
    // prefix below, so the folders tried are "/a" and "/a/b".
    for (size_t start = 0; start <= target.size();) {
        size_t slash = target.find('/', start);
        if (slash == std::string::npos)
            slash = target.size();
        if (slash > start)
            components.push_back(target.substr(start, slash - start));
        start = slash + 1;
    }
    std::string prefix = target[0] == '/' ? "/" : "";
    for (size_t i = 0; i < components.size(); ++i) {
        prefix = prefix.empty() ? components[i] : join(prefix, components[i]);
        bool last = i + 1 == components.size();
        struct stat info {};
        if (stat(prefix.c_str(), &info) == 0) {
            // Something other than a folder is in the way. For "/a/b/c", a file at "/a/b" gives
            // ENOTDIR, as it cannot be a parent, while a file at "/a/b/c" gives EEXIST.
            if (!S_ISDIR(info.st_mode))
                return report(Failure{last ? EEXIST : ENOTDIR, prefix}, error, true);
            continue;
        }
        Failure failure = make(prefix);
        // Another process may create the folder between the stat and the mkdir. EEXIST is accepted
        // when a second stat finds a folder there; other failures end the call, and the folders
        // made so far remain.
        if (failure && !(failure.code == EEXIST && stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
            return report(failure, error, true);
    }
    return YES;
}

BOOL NSFileManager::createFileAtPath(const NSString* path, const NSData* contents, const NSDictionary* attributes) const
{
    mode_t mode = 0666;
    bool explicitMode = permissionFrom(attributes, &mode);
    std::string target = fsPath(path);
    // The mode given to open applies only when the file is created, and the umask reduces it. An
    // existing file is emptied and keeps its mode unless one was requested, which fchmod sets
    // after the writing.
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return NO;
    bool ok = true;
    const char* bytes = contents ? static_cast<const char*>(contents->bytes()) : nullptr;
    size_t length = contents ? contents->length() : 0;
    for (size_t done = 0; ok && done < length;) {
        ssize_t put = write(fd, bytes + done, length - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put >= 0;
        if (ok)
            done += static_cast<size_t>(put);
    }
    if (ok && explicitMode)
        fchmod(fd, mode);
    // close comes first in the expression so that it runs even when a write has failed; its own
    // error also makes the result NO.
    return close(fd) == 0 && ok;
}

BOOL NSFileManager::moveItemAtPath(const NSString* source, const NSString* destination, NSError** error) const
{
    std::string from = fsPath(source), to = fsPath(destination);
    if (!exists(from))
        return report(Failure{ENOENT, from}, error, true);
    // rename would silently replace an existing file, so the destination is checked beforehand.
    if (exists(to))
        return report(Failure{EEXIST, to}, error, true);
    if (rename(from.c_str(), to.c_str()) == 0)
        return YES;
    // EXDEV means the two paths are on different file systems, where rename cannot work. Only this
    // case falls back to copying; other errors are reported as they are.
    if (errno != EXDEV)
        return report(failed(from), error, true);
    if (Failure failure = copyTree(from, to, false)) {
        // Clears the partial copy; the source is still whole. `failure` already holds its own code
        // and path, so errno changes made by the removal do not affect the report.
        removeTree(to);
        return report(failure, error, true);
    }
    // The source goes only after the copy is complete. If removing it fails, the result is NO
    // although the full copy is at the destination.
    return report(removeTree(from), error, true);
}

BOOL NSFileManager::copyItemAtPath(const NSString* source, const NSString* destination, NSError** error) const
{
    std::string from = fsPath(source), to = fsPath(destination);
    if (!exists(from))
        return report(Failure{ENOENT, from}, error, true);
    if (exists(to))
        return report(Failure{EEXIST, to}, error, true);
    return report(copyTree(from, to, false), error, true);
}

BOOL NSFileManager::removeItemAtPath(const NSString* path, NSError** error) const
{
    return report(removeTree(fsPath(path)), error, true);
}

BOOL NSFileManager::linkItemAtPath(const NSString* source, const NSString* destination, NSError** error) const
{
    std::string from = fsPath(source), to = fsPath(destination);
    if (!exists(from))
        return report(Failure{ENOENT, from}, error, true);
    if (exists(to))
        return report(Failure{EEXIST, to}, error, true);
    // Folders cannot be hard-linked, so copyTree makes new ones and links the items inside them.
    return report(copyTree(from, to, true), error, true);
}

// `path` is where the link is made and `destinationPath` the text stored in it. The target is not
// looked up, so it need not exist, and a relative one is resolved from the link's folder.
BOOL NSFileManager::createSymbolicLinkAtPath(const NSString* path, const NSString* destinationPath,
                                             NSError** error) const
{
    std::string link = fsPath(path);
    if (symlink(fsPath(destinationPath).c_str(), link.c_str()) != 0)
        return report(failed(link), error, true);
    return YES;
}

NSString* NSFileManager::destinationOfSymbolicLinkAtPath(const NSString* path, NSError** error) const
{
    std::string link = fsPath(path);
    std::string target(256, '\0');
    for (;;) {
        ssize_t length = readlink(link.c_str(), target.data(), target.size());
        if (length < 0) {
            report(failed(link), error, false);
            return nullptr;
        }
        // readlink cuts a long target without an error, so a completely filled buffer may mean
        // there is more. A 300-byte target first fills all 256 bytes; the buffer doubles to 512
        // and the second try returns 300, which is known to be complete.
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            return toString(target);
        }
        target.resize(target.size() * 2);
    }
}

NSString* NSFileManager::currentDirectoryPath() const
{
    std::string folder(4096, '\0');
    while (!getcwd(folder.data(), folder.size())) {
        // ERANGE means the buffer is too small, so it is doubled and tried again. Other failures,
        // such as a current directory that has been deleted, give an empty string.
        if (errno != ERANGE)
            return NSString::string();
        folder.resize(folder.size() * 2);
    }
    // getcwd ends the path with a zero byte; the text is cut there to drop the unused rest of the
    // buffer.
    folder.resize(folder.find('\0'));
    return toString(folder);
}

BOOL NSFileManager::changeCurrentDirectoryPath(const NSString* path) const
{
    return path && chdir(fsPath(path).c_str()) == 0;
}

// Reads until read() returns 0 and does not ask for the size first, so files that report size 0,
// as many in /proc do, are read in full. An empty file gives empty data, not nil; a folder opens
// but fails at the first read and gives nil.
NSData* NSFileManager::contentsAtPath(const NSString* path) const
{
    int fd = open(fsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    NSMutableData* data = NSMutableData::data();
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(fd);
            return nullptr;
        }
        if (got == 0)
            break;
        data->appendBytes(buffer.data(), static_cast<NSUInteger>(got));
    }
    close(fd);
    return data;
}

NSString* NSFileManager::displayNameAtPath(const NSString* path) const
{
    return path ? path->lastPathComponent() : NSString::string();
}
