// File operations: moving and copying with options, the asynchronous move,
// and the freedesktop.org trash (Trash standard 1.0).
#include "Platform/Carbon/Files.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

using namespace FilesDetail;

namespace {

NSString* toString(const std::string& path)
{
    return NSString::stringWithQString(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
}

// The POSIX error behind a file manager failure.
OSErr statusOf(NSError* error)
{
    // Without an error object or an underlying POSIX error the cause is unknown, and the general
    // ioErr is answered.
    if (!error)
        return ioErr;
    if (auto* underlying = dynamic_cast<NSError*>(error->userInfo()->objectForKey(NSUnderlyingErrorKey)))
        return MacErrorFromErrno(static_cast<int>(underlying->code()));
    return ioErr;
}

OSErr removeTree(const std::string& path)
{
    // The call has its own pool, so its temporary strings go away on return. The error is turned
    // into a status before the drain, since it may belong to the pool.
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    NSError* error = nullptr;
    const bool removed = NSFileManager::defaultManager()->removeItemAtPath(toString(path), &error);
    const OSErr status = removed ? noErr : statusOf(error);
    pool->drain();
    return status;
}

OSErr copyTree(const std::string& from, const std::string& to)
{
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    NSError* error = nullptr;
    const bool copied = NSFileManager::defaultManager()->copyItemAtPath(toString(from), toString(to), &error);
    const OSErr status = copied ? noErr : statusOf(error);
    pool->drain();
    return status;
}

// Where an operation puts the item: the folder's path and the new name.
OSErr operationTarget(const FSRef* source, const FSRef* destDir, CFStringRef destName, Item& item, std::string& target)
{
    if (OSErr status = resolve(source, item))
        return status;
    Item folder;
    if (OSErr status = resolve(destDir, folder))
        return status;
    // resolve uses lstat, so a link to a folder does not count as a folder here.
    if (!S_ISDIR(folder.info.st_mode))
        return errFSNotAFolder;
    std::string name = lastComponent(item.path);
    // Without a new name the item keeps its own: /a/x.txt into /b gives /b/x.txt.
    if (destName) {
        const QString& text = destName->qString();
        // nameFromUnicode refuses slashes and dot names, so the target stays directly inside the
        // folder.
        if (OSErr status = nameFromUnicode(static_cast<UniCharCount>(text.size()),
                                           reinterpret_cast<const UniChar*>(text.utf16()), name))
            return status;
    }
    target = join(folder.path, name);
    return noErr;
}

// An existing item at the target: dupFNErr, or removed with the overwrite option.
OSErr clearTarget(const std::string& target, const std::string& source, OptionBits options)
{
    struct stat existing {};
    // lstat also finds a dangling link, which therefore counts as an existing item.
    if (lstat(target.c_str(), &existing) != 0)
        return noErr;
    // The source itself is never cleared, even with the overwrite option: removing it would
    // destroy what is about to be copied.
    if (!(options & kFSFileOperationOverwrite) || target == source)
        return dupFNErr;
    return removeTree(target);
}

// Reads the item again at its new place, because a copy has another inode, and on another volume
// another device, than its source. A null target means that the caller wants no reference.
OSErr finish(const std::string& path, FSRef* target)
{
    if (!target)
        return noErr;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return MacErrorFromErrno(errno);
    encode(target, path, info);
    return noErr;
}

}   // namespace

OSStatus FSMoveObjectSync(const FSRef* source, const FSRef* destDir, CFStringRef destName, FSRef* target,
                          OptionBits options)
{
    // Zeroed first, so that on failure the caller holds a reference that resolve refuses.
    zero(target);
    Item item;
    std::string path;
    if (OSErr status = operationTarget(source, destDir, destName, item, path))
        return status;
    // Moving an item to where it already is succeeds without a change. This must come before
    // clearTarget, which would answer dupFNErr for it.
    if (path == item.path)
        return finish(path, target);
    if (OSErr status = clearTarget(path, item.path, options))
        return status;
    // Within one volume a rename is enough and copies no data.
    if (rename(item.path.c_str(), path.c_str()) == 0)
        return finish(path, target);
    // Only EXDEV, a target on another volume, leads on to copying; other errors end the move.
    if (errno != EXDEV)
        return MacErrorFromErrno(errno);
    if (options & kFSFileOperationDoNotMoveAcrossVolumes)
        return diffVolErr;
    // Across volumes: copy, then remove the source.
    if (OSErr status = copyTree(item.path, path))
        return status;
    // The source goes only after the whole copy has succeeded. If removing it fails, the copy
    // stays and target remains zero.
    if (OSErr status = removeTree(item.path))
        return status;
    return finish(path, target);
}

OSStatus FSCopyObjectSync(const FSRef* source, const FSRef* destDir, CFStringRef destName, FSRef* target,
                          OptionBits options)
{
    zero(target);
    Item item;
    std::string path;
    if (OSErr status = operationTarget(source, destDir, destName, item, path))
        return status;
    // Copying an item onto itself ends here with dupFNErr, with or without the overwrite option.
    if (OSErr status = clearTarget(path, item.path, options))
        return status;
    if (OSErr status = copyTree(item.path, path))
        return status;
    return finish(path, target);
}

// --- The asynchronous move ----------------------------------------------------------

FSFileOperation::~FSFileOperation()
{
    // Balances the retain that FSMoveObjectAsync made on the client's info.
    if (context.release && context.info)
        context.release(context.info);
}

NS_DEFINE_CLASS(FSFileOperation, NSObject)

FSFileOperationRef FSFileOperationCreate(CFAllocatorRef)
{
    return new FSFileOperation;
}

OSStatus FSFileOperationScheduleWithRunLoop(FSFileOperationRef operation, CFRunLoopRef runLoop, CFStringRef)
{
    // Only the main run loop is accepted. Nothing is queued yet: the flag merely lets
    // FSMoveObjectAsync go ahead.
    if (!operation || runLoop != CFRunLoopGetMain())
        return paramErr;
    operation->scheduled = true;
    return noErr;
}

OSStatus FSMoveObjectAsync(FSFileOperationRef operation, const FSRef* source, const FSRef* destDir,
                           CFStringRef destName, OptionBits flags, FSFileOperationStatusProcPtr callback,
                           CFTimeInterval, FSFileOperationClientContext* clientContext)
{
    // An operation must be scheduled first and serves a single move, since started is not reset.
    if (!operation || !operation->scheduled || operation->started)
        return paramErr;
    Item item;
    std::string path;
    // Checked now so that bad references or names fail in this call and not in the callback.
    // started is set only afterwards, so a refused operation can be tried again.
    if (OSErr status = operationTarget(source, destDir, destName, item, path))
        return status;
    operation->started = true;
    if (clientContext) {
        operation->context = *clientContext;
        if (operation->context.retain && operation->context.info)
            operation->context.retain(operation->context.info);
    }
    // The block runs after this call has returned, when the caller's references may be gone; it
    // captures copies, and the name is retained for it.
    const FSRef from = *source, into = *destDir;
    CFStringRef name = destName ? static_cast<CFStringRef>(CFRetain(destName)) : nullptr;
    operation->retain();   // kept alive until it has run, whoever releases it first
    // The whole move runs inside this block on the main loop. FSMoveObjectSync resolves both
    // references again, so changes made since the call are taken into account.
    CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [operation, from, into, name, flags, callback] {
        operation->status = FSMoveObjectSync(&from, &into, name, &operation->result, flags);
        // Set before the callback, so that FSFileOperationCopyStatus called from there already
        // reports the complete stage.
        operation->done = true;
        if (callback)
            callback(operation, &operation->result, kFSOperationStageComplete, operation->status, nullptr,
                     operation->context.info);
        if (name)
            CFRelease(name);
        // Comes last: it may destroy the operation, and with it the result and client info that
        // the callback was given.
        operation->release();
    });
    return noErr;
}

OSStatus FSFileOperationCopyStatus(FSFileOperationRef operation, FSRef* currentItem, UInt32* stage, OSStatus* error,
                                   CFDictionaryRef* statusDictionary, void** info)
{
    if (!operation)
        return paramErr;
    if (currentItem)
        *currentItem = operation->result;
    // A move that is accepted but still queued already counts as running.
    if (stage)
        *stage = operation->done ? kFSOperationStageComplete
            : operation->started ? kFSOperationStageRunning
                                 : kFSOperationStageUndefined;
    if (error)
        *error = operation->status;
    if (statusDictionary)
        *statusDictionary = nullptr;
    if (info)
        *info = operation->context.info;
    return noErr;
}

// --- The trash ----------------------------------------------------------------------------

namespace {

std::string homeDataFolder()
{
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules demand, and the default
    // below HOME is used.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

bool makeFolder(const std::string& path, mode_t mode)
{
    if (mkdir(path.c_str(), mode) == 0)
        return true;
    struct stat info {};
    // A folder already there is as good as a new one, but a link or a file of that name is
    // refused. errno is tested before lstat can change it.
    return errno == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeFolders(const std::string& path, mode_t mode)
{
    if (path.empty() || path == "/")
        return true;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Climbs to the nearest existing ancestor and creates on the way back. With only /h there,
    // /h/a/b makes /h/a, then /h/a/b.
    return makeFolders(parentPath(path), mode) && makeFolder(path, mode);
}

// A trash folder with its files/ and info/ folders, made when missing.
bool prepareTrash(const std::string& trash)
{
    return makeFolders(trash, 0700) && makeFolder(trash + "/files", 0700) && makeFolder(trash + "/info", 0700);
}

// The trash for an item on another volume than the home trash, and the top
// folder its Path keys are relative to.
bool volumeTrash(const std::string& itemPath, std::string& trash, std::string& top)
{
    top = mountPointOf(parentPath(itemPath));
    const std::string uid = std::to_string(getuid());
    const std::string shared = join(top, ".Trash");
    struct stat info {};
    // The administrator's shared trash: a real folder with the sticky bit.
    if (lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
        // Each user has a folder named by user id inside the shared trash. If it can't be
        // prepared, the user's own trash below is tried.
        trash = shared + "/" + uid;
        if (prepareTrash(trash))
            return true;
    }
    // For user id 1000 on /media/usb this is /media/usb/.Trash-1000.
    trash = join(top, ".Trash-" + uid);
    if (!makeFolder(trash, 0700))
        return false;
    if (lstat(trash.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return false;   // someone else's, or a link: not ours to use
    return prepareTrash(trash);
}

std::string deletionDate()
{
    const time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// name, name.2, name.3 ... as GLib numbers them.
std::string candidateName(const std::string& name, int attempt)
{
    // For a.txt the attempts give a.txt, a.txt.2, a.txt.3.
    return attempt == 1 ? name : name + "." + std::to_string(attempt);
}

}   // namespace

namespace FilesDetail {

std::string homeTrashPath()
{
    return homeDataFolder() + "/Trash";
}

}   // namespace FilesDetail

// Picks a trash on the item's own volume, reserves a free name with an info file, then renames the
// item into files/. No data is copied, so the trash must lie on the same device.
OSStatus FSMoveObjectToTrashSync(const FSRef* source, FSRef* target, OptionBits)
{
    zero(target);
    Item item;
    if (OSErr status = resolve(source, item))
        return status;
    if (item.path == "/")
        return paramErr;
    std::string trash = FilesDetail::homeTrashPath();
    std::string top;   // empty: Path keys are absolute
    if (!prepareTrash(trash))
        return permErr;
    struct stat trashInfo {};
    if (stat(trash.c_str(), &trashInfo) != 0)
        return MacErrorFromErrno(errno);
    // A rename can't cross devices, so an item elsewhere needs a trash on its own volume. top is
    // then set and makes the Path key relative.
    if (trashInfo.st_dev != item.info.st_dev) {
        if (!volumeTrash(item.path, trash, top))
            return permErr;
    }
    std::string keyPath = item.path;
    // For /media/usb/docs/a.txt with top /media/usb, the cut at 11 leaves docs/a.txt. A top of /
    // has no further slash to skip, hence the other branch.
    if (!top.empty() && top != "/")
        keyPath = item.path.substr(top.size() + 1);
    else if (top == "/")
        keyPath = item.path.substr(1);
    const std::string contents =
        "[Trash Info]\nPath=" + NSURLEscaping::escapePath(keyPath) + "\nDeletionDate=" + deletionDate() + "\n";

    const std::string name = lastComponent(item.path);
    // Only a taken name leads to another attempt; any other failure ends the call, and after 9999
    // names it gives up with dupFNErr.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string candidate = candidateName(name, attempt);
        const std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
        // The info file is made first and exclusively: it reserves the name.
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return MacErrorFromErrno(errno);
        }
        const std::string filesPath = trash + "/files/" + candidate;
        struct stat existing {};
        if (lstat(filesPath.c_str(), &existing) == 0) {
            close(fd);
            unlink(infoPath.c_str());
            continue;   // an orphan in files/: leave it alone
        }
        // A short write counts as failure, and close may report a delayed one. The item has not
        // moved yet, so removing the info file undoes everything.
        const bool written = write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
        const bool closed = close(fd) == 0;
        if (!written || !closed) {
            unlink(infoPath.c_str());
            return dskFulErr;
        }
        // Done after the info file is complete, so a trashed item has its original path on record.
        // If the rename fails, the reserved name is freed again.
        if (rename(item.path.c_str(), filesPath.c_str()) != 0) {
            const OSErr status = MacErrorFromErrno(errno);
            unlink(infoPath.c_str());
            return status;
        }
        return finish(filesPath, target);
    }
    return dupFNErr;
}
