/*
 * Lists folders as full paths, creates and moves items, and finds temporary names and volumes. The
 * listing calls all end in the one that takes an error. Creation and moving answer false on
 * failure and fill in the caller's error, whereas the volume lookup signals failure only by nil.
 */
#include "Units/Cocoa/NSFileManagerUtilities.h"

#include "Platform/Carbon/Files.h"
#include "Platform/CoreFoundation/CFUUID.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NSFileManagerUtilities {

NSMutableArray* directoryContents(const NSFileManager* self, const NSString* path)
{
    return directoryContents(self, path, nullptr);
}

NSMutableArray* directoryContents(const NSFileManager* self, const NSString* path, NSError** error)
{
    NSMutableArray* result = NSMutableArray::arrayWithCapacity(0);
    // A nil path gives the empty array without touching the error. An unreadable folder gives the
    // same array, so only the error tells it from an empty one.
    NSArray* names = path ? self->contentsOfDirectoryAtPath(path, error) : nullptr;
    if (!names)
        return result;
    for (id name : *names)
        result->addObject(path->stringByAppendingPathComponent(static_cast<NSString*>(name)));
    return result;
}

NSMutableArray* resourceDirectoryContents(const NSFileManager* self, const NSString* name)
{
    NSString* folder = NSBundle::mainBundle()->resourcePath();
    if (name)
        folder = folder->stringByAppendingPathComponent(name);
    return directoryContents(self, folder);
}

bool directoryExistsAtPath(const NSFileManager* self, const NSString* path)
{
    BOOL directory = NO;
    // The flag means something only once the item is known to exist, hence the order of the tests.
    return path && self->fileExistsAtPath(path, &directory) && directory;
}

bool createDirectoryAtPath(const NSFileManager* self, const NSString* path, NSError** error)
{
    return self->createDirectoryAtPath(path, NO, nullptr, error);
}

bool createFileAtPath(const NSFileManager*, const NSString* path, NSError** error)
{
    if (!path || path->length() == 0) {
        NSErrorDetail::setFileError(error, ENOENT, path, true);
        return false;
    }
    // No O_TRUNC: a file already there keeps its data.
    const int fd = ::open(path->fileSystemRepresentation(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    // Opening for writing is also what turns a folder at the path into an error, since the system
    // refuses it. An existing file that may not be written fails too.
    if (fd < 0) {
        // errno is read straight after the failed open, before another call can change it.
        NSErrorDetail::setFileError(error, errno, path, true);
        return false;
    }
    ::close(fd);
    return true;
}

bool moveItemAtPath(const NSFileManager*, const NSString* path, const NSString* toDirectory, NSError** error)
{
    if (!path || !toDirectory) {
        NSErrorDetail::setFileError(error, ENOENT, path, true);
        return false;
    }
    // Moving "/a/b.txt" to "/c" gives "/c/b.txt".
    NSString* destination = toDirectory->stringByAppendingPathComponent(path->lastPathComponent());
    return NSFileManager::defaultManager()->moveItemAtPath(path, destination, error);
}

NSString* pathForTemporaryFile(const NSFileManager*)
{
    // Both Create functions return owned objects; adopting them releases each at the end of the
    // scope, after the joined path has been made.
    auto uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(nullptr));
    auto text = CFRef<CFStringRef>::adopt(CFUUIDCreateString(nullptr, uuid));
    return NSTemporaryDirectory()->stringByAppendingPathComponent(text);
}

NSString* volumeForPath(const NSFileManager*, const NSString* path)
{
    // Goes from path to file reference, to volume number, to the volume's root reference and back
    // to a path. Either File Manager call failing ends it with nil.
    const FSRef ref = NSStringFileObjectUtilities::fsRef(path);
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr) != noErr)
        return nullptr;
    // Index 0 makes the call look up the volume by the number given rather than by position in the
    // volume list.
    FSRef root{};
    if (FSGetVolumeInfo(info.volume, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root) != noErr)
        return nullptr;
    return NSStringFileObjectUtilities::stringWithFSRef(root);
}

}   // namespace NSFileManagerUtilities
