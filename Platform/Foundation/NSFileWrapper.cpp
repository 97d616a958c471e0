/*
 * Reads a file tree into reference-counted wrappers and writes such a tree back to disk.
 * initWithURL follows a link at the URL itself, then readItem recurses through folders with lstat
 * and builds the result with the three init factories; writeToURL hands over to the recursive
 * writeItem. Failures travel as errno codes, through `failure` when reading and errno itself when
 * writing, and the public methods turn them into an NSError. A child is written under its key in
 * m_children, whatever its filename says.
 */
#include "Platform/Foundation/NSFileWrapper.h"

#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

NS_DEFINE_CLASS(NSFileWrapper, NSObject)

namespace {

constexpr int kMaxFolderDepth = 16;

void setError(NSError** error, int code)
{
    if (error)
        *error = NSError::errorWithDomain(NSPOSIXErrorDomain, code, nullptr);
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
// becomes 0644.
NSDictionary* permissionsOf(const struct stat& info)
{
    return NSDictionary::dictionaryWithObject(NSNumber::numberWithUnsignedInteger(info.st_mode & 07777),
                                              NSFilePosixPermissions);
}

// False, with *mode untouched, when the entry is absent or not a number; writeItem then does no
// chmod.
bool permissionsFrom(const NSDictionary* attributes, mode_t* mode)
{
    auto* value = attributes ? dynamic_cast<NSNumber*>(attributes->objectForKey(NSFilePosixPermissions)) : nullptr;
    if (!value)
        return false;
    *mode = static_cast<mode_t>(value->unsignedIntegerValue()) & 07777;
    return true;
}

// Success leaves *failure as it was, so callers pass it in as 0 and test it afterwards.
std::string linkDestination(const std::string& path, int* failure)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            *failure = errno;
            return {};
        }
        // readlink cuts a long destination short without an error and adds no terminator. A length
        // equal to the buffer may thus be a cut one: 256 bytes read into 256 are read again into
        // 512.
        if (size_t(length) < target.size()) {
            target.resize(size_t(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// `info` is what lstat or stat said of the path. nil with `failure` set when
// it cannot be read; nil with `failure` 0 for an entry that is left out.
NSFileWrapper* readItem(const std::string& path, const struct stat& info, int depth, bool strict, int* failure)
{
    NSFileWrapper* wrapper = nullptr;
    if (S_ISLNK(info.st_mode)) {
        const std::string destination = linkDestination(path, failure);
        if (*failure)
            return nullptr;
        wrapper = NSFileWrapper::initSymbolicLinkWithDestination(NSString::stringWithUTF8String(destination.c_str()));
    } else if (S_ISDIR(info.st_mode)) {
        // The root is depth 0, so folders at depths 0 to 15 are opened and one at 16 fails with
        // ELOOP. Without `strict` the parent just leaves that folder out.
        if (depth >= kMaxFolderDepth) {
            *failure = ELOOP;
            return nullptr;
        }
        DIR* folder = opendir(path.c_str());
        if (!folder) {
            *failure = errno;
            return nullptr;
        }
        NSMutableDictionary* children = NSMutableDictionary::dictionary();
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string childPath = path + "/" + name;
            struct stat childInfo {};
            int childFailure = 0;
            NSFileWrapper* child = nullptr;
            if (lstat(childPath.c_str(), &childInfo) != 0)
                childFailure = errno;
            else
                child = readItem(childPath, childInfo, depth + 1, strict, &childFailure);
            if (child) {
                children->setObject(child, NSString::stringWithUTF8String(name.c_str()));
                child->release();
            } else if (childFailure && strict) {
                closedir(folder);
                *failure = childFailure;
                return nullptr;
            }
        }
        closedir(folder);
        wrapper = NSFileWrapper::initDirectoryWithFileWrappers(children);
    } else if (S_ISREG(info.st_mode)) {
        // Cleared so that a failed read that sets no errno is reported as EIO rather than as some
        // earlier error.
        errno = 0;
        NSData* contents = NSData::dataWithContentsOfFile(NSString::stringWithUTF8String(path.c_str()));
        if (!contents) {
            *failure = errno ? errno : EIO;
            return nullptr;
        }
        wrapper = NSFileWrapper::initRegularFileWithContents(contents);
    } else {
        return nullptr;
    }
    // A link's own bits are not kept: chmod on the written link would change its destination
    // instead.
    if (!S_ISLNK(info.st_mode))
        wrapper->setFileAttributes(permissionsOf(info));
    return wrapper;
}

// True when nothing is at the path or the entry was unlinked, but also for a folder, which stays:
// symlink then fails with EEXIST instead of a whole tree being deleted.
bool removeEntry(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || unlink(path.c_str()) == 0;
}

// Stops at the first failure and leaves errno for writeToURL to report; items already written stay
// on disk.
bool writeItem(const NSFileWrapper* wrapper, const std::string& path)
{
    mode_t mode = 0;
    const bool hasMode = permissionsFrom(wrapper->fileAttributes(), &mode);
    if (wrapper->isSymbolicLink()) {
        NSString* destination = wrapper->symbolicLinkDestination();
        return destination && removeEntry(path) && symlink(destination->fileSystemRepresentation(), path.c_str()) == 0;
    }
    if (wrapper->isRegularFile()) {
        // An atomic write renames over what is there, a link included,
        // rather than writing through it.
        if (!wrapper->regularFileContents()->writeToFile(NSString::stringWithUTF8String(path.c_str()), YES))
            return false;
        return !hasMode || chmod(path.c_str(), mode) == 0;
    }
    // lstat makes a link to a folder count as a non-folder, so it is unlinked and a real folder
    // takes its place; the children do not land in the link's target.
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && unlink(path.c_str()) != 0)
        return false;
    // EEXIST means a folder is already there; it is kept, along with entries the wrapper does not
    // name.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    for (id key : *wrapper->fileWrappers()) {
        auto* name = dynamic_cast<NSString*>(key);
        auto* child = dynamic_cast<NSFileWrapper*>(wrapper->fileWrappers()->objectForKey(key));
        // A name that is a path of its own would leave the folder.
        if (!name || !child || name->length() == 0 || name->qString().contains(u'/') || name->isEqualToString("."_ns) ||
            name->isEqualToString(".."_ns))
            continue;
        if (!writeItem(child, path + "/" + name->UTF8String()))
            return false;
    }
    // Last, so that a folder read without write permission still gets its children.
    return !hasMode || chmod(path.c_str(), mode) == 0;
}

}   // namespace

NSFileWrapper::~NSFileWrapper()
{
    NSRelease(m_children);
    NSRelease(m_contents);
    NSRelease(m_linkDestination);
    NSRelease(m_attributes);
    NSRelease(m_filename);
    NSRelease(m_preferredFilename);
}

NSFileWrapper* NSFileWrapper::initWithURL(const NSURL* url, NSFileWrapperReadingOptions options, NSError** error)
{
    if (!url || !url->isFileURL()) {
        setError(error, EINVAL);
        return nullptr;
    }
    NSString* path = url->path();
    struct stat info {};
    int failure = 0;
    NSFileWrapper* wrapper = nullptr;
    if (stat(path->fileSystemRepresentation(), &info) != 0)
        failure = errno;
    else
        wrapper =
            readItem(path->fileSystemRepresentation(), info, 0, options & NSFileWrapperReadingImmediate, &failure);
    if (!wrapper) {
        // `failure` is still 0 for a socket, pipe or device, which is reported as EINVAL.
        setError(error, failure ? failure : EINVAL);
        return nullptr;
    }
    wrapper->setFilename(path->lastPathComponent());
    wrapper->setPreferredFilename(path->lastPathComponent());
    return wrapper;
}

NSFileWrapper* NSFileWrapper::initDirectoryWithFileWrappers(const NSDictionary* childrenByPreferredName)
{
    auto* wrapper = new NSFileWrapper;
    wrapper->m_kind = Kind::Directory;
    wrapper->m_children = new NSMutableDictionary;
    if (childrenByPreferredName) {
        for (id key : *childrenByPreferredName) {
            auto* name = dynamic_cast<NSString*>(key);
            auto* child = dynamic_cast<NSFileWrapper*>(childrenByPreferredName->objectForKey(key));
            if (!name || !child)
                continue;
            // Names the child already has are kept, but the key still decides its place in the
            // folder.
            if (!child->preferredFilename())
                child->setPreferredFilename(name);
            if (!child->filename())
                child->setFilename(name);
            wrapper->m_children->setObject(child, name);
        }
    }
    return wrapper;
}

NSFileWrapper* NSFileWrapper::initRegularFileWithContents(const NSData* contents)
{
    auto* wrapper = new NSFileWrapper;
    // The kind stays at its default, RegularFile. Null becomes empty data because writeItem uses
    // the contents without a null check.
    wrapper->m_contents = contents ? contents->copy() : new NSData;
    return wrapper;
}

NSFileWrapper* NSFileWrapper::initSymbolicLinkWithDestination(const NSString* destination)
{
    auto* wrapper = new NSFileWrapper;
    wrapper->m_kind = Kind::SymbolicLink;
    wrapper->m_linkDestination = destination ? destination->copy() : nullptr;
    return wrapper;
}

void NSFileWrapper::setFileAttributes(const NSDictionary* attributes)
{
    // Copied before the old value is released, as the argument may be the very object held here.
    // The two name setters keep the same order.
    NSDictionary* copy = attributes ? attributes->copy() : nullptr;
    NSRelease(m_attributes);
    m_attributes = copy;
}

void NSFileWrapper::setFilename(const NSString* name)
{
    NSString* copy = name ? name->copy() : nullptr;
    NSRelease(m_filename);
    m_filename = copy;
}

void NSFileWrapper::setPreferredFilename(const NSString* name)
{
    NSString* copy = name ? name->copy() : nullptr;
    NSRelease(m_preferredFilename);
    m_preferredFilename = copy;
}

NSString* NSFileWrapper::addFileWrapper(NSFileWrapper* child)
{
    if (!isDirectory() || !child || !child->preferredFilename() || child->preferredFilename()->length() == 0)
        return nullptr;
    NSString* base = child->preferredFilename();
    NSString* name = base;
    // Each try starts again from the preferred name, so numbers do not pile up: with "a.png" and
    // "a 2.png" taken the result is "a 3.png". Without an extension, "README" gives "README 2".
    for (int n = 2; m_children->objectForKey(name); ++n) {
        NSString* extension = base->pathExtension();
        NSString* stem = base->stringByDeletingPathExtension();
        name = extension->length() ? NSString::stringWithFormat("%@ %d.%@", stem, n, extension)
                                   : NSString::stringWithFormat("%@ %d", stem, n);
    }
    child->setFilename(name);
    m_children->setObject(child, name);
    return name;
}

NSString* NSFileWrapper::addRegularFileWithContents(const NSData* contents, const NSString* preferredFilename)
{
    NSFileWrapper* child = initRegularFileWithContents(contents);
    child->setPreferredFilename(preferredFilename);
    NSString* name = addFileWrapper(child);
    // Drops the factory's reference. The folder keeps the child alive if it was added; if not, the
    // child goes away here.
    child->release();
    return name;
}

void NSFileWrapper::removeFileWrapper(NSFileWrapper* child)
{
    if (!isDirectory() || !child)
        return;
    for (id key : *m_children) {
        if (m_children->objectForKey(key) == child) {
            // Returns at once because the removal changes the dictionary being iterated. A child
            // stored under two names loses one of them per call.
            m_children->removeObjectForKey(key);
            return;
        }
    }
}

// The options are ignored: regular files are written atomically in either case, while a folder is
// filled in place, so a failure can leave it half written.
BOOL NSFileWrapper::writeToURL(const NSURL* url, NSFileWrapperWritingOptions, const NSURL*, NSError** error) const
{
    if (!url || !url->isFileURL()) {
        setError(error, EINVAL);
        return NO;
    }
    errno = 0;
    if (!writeItem(this, url->path()->UTF8String())) {
        setError(error, errno ? errno : EIO);
        return NO;
    }
    return YES;
}
