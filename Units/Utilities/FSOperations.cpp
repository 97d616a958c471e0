// The half of FSUtilities that changes the file system: creating, copying,
// moving, trashing, reading and writing, walking folders, dates, login items,
// permissions, the file manager and drags.
#include "Units/Utilities/FSUtilities.h"

#include "Platform/Carbon/Folders.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/Foundation/NSTask.h"
#include "Units/Utilities/ToolboxAll.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace FSUtilities {

namespace {

using CFUtilities::CFSTR;

constexpr OSType kUnknownCode = 0x3F3F3F3F;   // '????'

FSRef zeroRef()
{
    FSRef ref;
    std::memset(&ref, 0, sizeof ref);
    return ref;
}

std::vector<UniChar> unitsOf(CFStringRef text)
{
    std::vector<UniChar> units(text ? static_cast<size_t>(CFStringGetLength(text)) : 0);
    if (!units.empty())
        CFStringGetCharacters(text, CFRangeMake(0, static_cast<CFIndex>(units.size())), units.data());
    return units;
}

bool isDirectoryPath(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

enum class Kind { folder, file };

SInt32 createItem(CFStringRef name, const FSRef& parent, Kind kind, OSType fileType, OSType creator, FSRef& newRef)
{
    newRef = zeroRef();
    const std::vector<UniChar> units = unitsOf(name);
    FSRef existing;
    const OSErr lookup = FSMakeFSRefUnicode(&parent, units.size(), units.data(), kTextEncodingUnknown, &existing);
    if (lookup == noErr) {
        // An item of the other kind is not what was asked for.
        const bool isFolder = isDirectoryPath(FilesDetail::pathOf(&existing));
        if (isFolder != (kind == Kind::folder))
            return dupFNErr;
        newRef = existing;
        return noErr;
    }
    if (lookup != fnfErr)
        return lookup;
    if (kind == Kind::folder)
        return FSCreateDirectoryUnicode(&parent, units.size(), units.data(), kFSCatInfoNone, nullptr, &newRef, nullptr,
                                        nullptr);
    const OSErr created =
        FSCreateFileUnicode(&parent, units.size(), units.data(), kFSCatInfoNone, nullptr, &newRef, nullptr);
    if (created != noErr)
        return created;
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&newRef, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) == noErr) {
        FileInfo finder;
        std::memcpy(&finder, info.finderInfo, sizeof finder);
        finder.fileType = fileType;
        finder.fileCreator = creator;
        std::memcpy(info.finderInfo, &finder, sizeof finder);
        FSSetCatalogInfo(&newRef, kFSCatInfoFinderInfo, &info);
    }
    return noErr;
}

// Copies the extended attributes (the Finder information among them) of
// `from` onto the open file `to`.
void copyAttributes(const std::string& from, int to)
{
    const ssize_t size = llistxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t got = llistxattr(from.c_str(), names.data(), names.size());
    for (ssize_t i = 0; i < got;) {
        const char* name = names.data() + i;
        const ssize_t valueSize = lgetxattr(from.c_str(), name, nullptr, 0);
        if (valueSize >= 0) {
            std::vector<char> value(static_cast<size_t>(valueSize));
            if (lgetxattr(from.c_str(), name, value.data(), value.size()) == valueSize)
                fsetxattr(to, name, value.data(), value.size(), 0);
        }
        i += static_cast<ssize_t>(std::strlen(name)) + 1;
    }
}

// Replaces the file's contents through a temporary file in its folder that
// is renamed over it: a failed or short write leaves the file untouched.
SInt32 replaceContents(const FSRef& ref, const char* bytes, size_t count)
{
    OSErr status = noErr;
    const std::string named = FilesDetail::pathOf(&ref, &status);
    if (named.empty())
        return status;
    char* real = realpath(named.c_str(), nullptr);   // write through a link, not over it
    if (!real)
        return MacErrorFromErrno(errno);
    const std::string path = real;
    std::free(real);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return MacErrorFromErrno(errno);
    if (S_ISDIR(info.st_mode))
        return notAFileErr;
    const size_t slash = path.rfind('/');
    std::string temporary = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return MacErrorFromErrno(errno);
    auto fail = [&](int error) {
        close(fd);
        unlink(temporary.c_str());
        return static_cast<SInt32>(MacErrorFromErrno(error ? error : EIO));
    };
    for (size_t done = 0; done < count;) {
        const ssize_t put = write(fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return fail(put < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(put);
    }
    if (fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    fchmod(fd, info.st_mode & 07777);
    if (fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Only the owner's own files keep their group; not an error.
    }
    copyAttributes(path, fd);
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return MacErrorFromErrno(error);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return MacErrorFromErrno(error);
    }
    return noErr;
}

bool catalogInfo(const FSRef& ref, FSCatalogInfoBitmap which, FSCatalogInfo& info)
{
    return FSGetCatalogInfo(&ref, which, &info, nullptr, nullptr, nullptr) == noErr;
}

CFDateRef copyDate(const FSRef& ref, FSCatalogInfoBitmap which)
{
    FSCatalogInfo info{};
    if (!catalogInfo(ref, which, info))
        return nullptr;
    CFAbsoluteTime time = 0;
    if (UCConvertUTCDateTimeToCFAbsoluteTime(which == kFSCatInfoCreateDate ? &info.createDate : &info.contentModDate,
                                             &time) != noErr)
        return nullptr;
    return CFDateCreate(nullptr, time);
}

struct IterationState {
    FSIterateContainerCallback callback;
    Boolean recursive;
    void* data;
    Boolean stop = false;
};

SInt32 iterate(const FSRef& folder, IterationState& state)
{
    FSIterator iterator = nullptr;
    if (OSErr status = FSOpenIterator(&folder, kFSIterateFlat, &iterator))
        return status;
    SInt32 status = noErr;
    while (!state.stop) {
        ItemCount count = 0;
        FSRef item;
        const OSErr fetched =
            FSGetCatalogInfoBulk(iterator, 1, &count, nullptr, kFSCatInfoNone, nullptr, &item, nullptr, nullptr);
        if (fetched == errFSNoMoreItems)
            break;
        if (fetched != noErr) {
            status = fetched;
            break;
        }
        if (count == 0)
            continue;
        const Boolean isFolder = FSIsFolder(item);
        state.callback(item, isFolder, state.stop, state.data);
        if (isFolder && state.recursive && !state.stop) {
            const SInt32 inner = iterate(item, state);
            if (inner != noErr) {
                status = inner;
                break;
            }
        }
    }
    FSCloseIterator(iterator);
    return status;
}

struct DeletionPass {
    UInt32 deleted = 0;
};

void deleteFile(const FSRef& item, Boolean isFolder, Boolean&, void* data)
{
    if (isFolder)
        return;
    // Packages go too, which the platform deletes only when empty.
    if (FSDeleteObject(&item) == noErr)
        ++static_cast<DeletionPass*>(data)->deleted;
}

std::string chmodProgram()
{
    for (const char* candidate : {"/usr/bin/chmod", "/bin/chmod"}) {
        if (access(candidate, X_OK) == 0)
            return candidate;
    }
    return {};
}

}   // namespace

// --- Creating, copying, renaming, moving -------------------------------------------------------

SInt32 FSCreateFolder(CFStringRef name, const FSRef& parent, FSRef& newRef)
{
    return createItem(name, parent, Kind::folder, 0, 0, newRef);
}

SInt32 FSCreateFile(CFStringRef name, const FSRef& parent, UInt32 fileType, UInt32 creator, FSRef& newRef)
{
    return createItem(name, parent, Kind::file, fileType, creator, newRef);
}

SInt32 FSCreateFile(CFStringRef name, const FSRef& parent, FSRef& newRef)
{
    return FSCreateFile(name, parent, kUnknownCode, kUnknownCode, newRef);
}

SInt32 FSCreateFile(CFStringRef name, const FSRef& parent)
{
    FSRef discarded;
    return FSCreateFile(name, parent, discarded);
}

SInt32 FSCopyToPath(const FSRef& source, const Str63& newName, const ShortString& destination, FSRef& newRef)
{
    FSRef folder;
    if (!FSGetPathRef(destination, folder))
        return -1;
    return FSCopyObjectSync(&source, &folder, CFSTR(newName), &newRef, kFSFileOperationDefaultOptions);
}

SInt32 FSRename(FSRef& ref, CFStringRef newName)
{
    const std::vector<UniChar> units = unitsOf(newName);
    FSRef renamed;
    const OSErr status = FSRenameUnicode(&ref, units.size(), units.data(), kTextEncodingUnknown, &renamed);
    if (status == noErr)
        ref = renamed;
    return status;
}

SInt32 FSMoveObject(const FSRef& ref, const FSRef& destination, FSRef* moved)
{
    CFStringRef name = FSCopyName(ref);
    if (!name)
        return fnfErr;
    FSRef result;
    const OSStatus status = FSMoveObjectSync(&ref, &destination, name, &result, kFSFileOperationDefaultOptions);
    CFUtilities::CFReleaseSafe(name);
    if (moved)
        *moved = status == noErr ? result : zeroRef();
    return status;
}

SInt32 FSMoveObjectAsync(const FSRef& ref, const FSRef& destination)
{
    FSFileOperationRef operation = FSFileOperationCreate(nullptr);
    OSStatus status = FSFileOperationScheduleWithRunLoop(operation, CFRunLoopGetMain(), kCFRunLoopDefaultMode);
    if (status == noErr) {
        FSFileOperationClientContext context{};
        status = ::FSMoveObjectAsync(operation, &ref, &destination, nullptr, kFSFileOperationDefaultOptions, nullptr, 0,
                                     &context);
    }
    CFRelease(operation);   // a started move keeps its operation until it has run
    return status;
}

SInt32 FSTrashObject(const FSRef& ref)
{
    FSRef trash;
    if (OSErr status = FSFindFolder(kOnSystemDisk, kTrashFolderType, kDontCreateFolder, &trash))
        return status;
    // The trash is no plain folder: the item goes in with its info file.
    return FSMoveObjectToTrashSync(&ref, nullptr, 0);
}

// --- Contents of a file ------------------------------------------------------------------------

Ptr FSReadDataFork(const FSRef& ref)
{
    const std::string path = FilesDetail::pathOf(&ref);
    if (path.empty())
        return nullptr;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    Ptr block = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= INT32_MAX)
        block = ToolboxAll::NewPtr(static_cast<UInt32>(info.st_size));
    for (size_t done = 0; block && done < static_cast<size_t>(info.st_size);) {
        const ssize_t got = read(fd, block + done, static_cast<size_t>(info.st_size) - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ToolboxAll::ReleasePtr(block);   // a read error, or the file shrank under us
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    return block;
}

SInt32 FSWriteDataFork(const FSRef& ref, Ptr block)
{
    if (!block)
        return paramErr;
    return replaceContents(ref, block, static_cast<size_t>(ToolboxAll::GetPtrSize(block)));
}

SInt32 FSClearFile(const FSRef& ref)
{
    return replaceContents(ref, nullptr, 0);
}

SInt64 FSGetDataForkSize(const FSRef& ref)
{
    FSCatalogInfo info{};
    if (!catalogInfo(ref, kFSCatInfoNodeFlags | kFSCatInfoDataSizes, info) || (info.nodeFlags & kFSNodeIsDirectoryMask))
        return -1;
    return static_cast<SInt64>(info.dataLogicalSize);
}

UInt64 FSGetFileSize(const FSRef& ref)
{
    FSCatalogInfo info{};
    if (!catalogInfo(ref, kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, info))
        return 0;
    return info.dataLogicalSize + info.rsrcLogicalSize;
}

UInt64 FSGetObjectSize(const FSRef& ref)
{
    return FSIsDirectory(ref) ? FSGetDirectorySize(ref) : FSGetFileSize(ref);
}

// --- Folders --------------------------------------------------------------------------------------

SInt32 FSIterateContainer(const FSRef& folder, FSIterateContainerCallback callback, Boolean recursive, void* data)
{
    if (!callback)
        return paramErr;
    IterationState state{callback, recursive, data};
    return iterate(folder, state);
}

Boolean FSDirectoryHasItems(const FSRef& folder)
{
    FSIterator iterator = nullptr;
    if (FSOpenIterator(&folder, kFSIterateFlat, &iterator) != noErr)
        return false;
    ItemCount count = 0;
    const OSErr status =
        FSGetCatalogInfoBulk(iterator, 1, &count, nullptr, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr);
    FSCloseIterator(iterator);
    return status == noErr && count == 1;
}

SInt32 FSGetDirectoryItems(const FSRef& folder, FSRefHandle& items, UInt32& count, Boolean& changed)
{
    count = 0;
    changed = false;
    items = NewHandle(0);
    if (!items)
        return memFullErr;
    FSIterator iterator = nullptr;
    OSErr status = FSOpenIterator(&folder, kFSIterateFlat, &iterator);
    while (status == noErr) {
        FSRef batch[10];
        ItemCount fetched = 0;
        Boolean batchChanged = false;
        status = FSGetCatalogInfoBulk(iterator, 10, &fetched, &batchChanged, kFSCatInfoNone, nullptr, batch, nullptr,
                                      nullptr);
        if (batchChanged)
            changed = true;
        if (status == noErr && fetched > 0) {
            status = PtrAndHand(batch, items, static_cast<Size>(fetched * sizeof(FSRef)));
            if (status == noErr)
                count += static_cast<UInt32>(fetched);
        }
    }
    if (iterator)
        FSCloseIterator(iterator);
    if (status == errFSNoMoreItems)
        return noErr;
    DisposeHandle(items);
    items = nullptr;
    count = 0;
    return status;
}

UInt64 FSGetDirectorySize(const FSRef& folder)
{
    return FSGetDirectorySize(folder, nullptr, nullptr);
}

UInt64 FSGetDirectorySize(const FSRef& folder, FSCountDirectorySizeCallback callback, void* data)
{
    FSIterator iterator = nullptr;
    if (FSOpenIterator(&folder, kFSIterateFlat, &iterator) != noErr)
        return 0;
    UInt64 total = 0;
    bool stop = false;
    while (!stop) {
        constexpr ItemCount kBatch = 40;
        FSRef refs[kBatch];
        FSCatalogInfo infos[kBatch];
        ItemCount fetched = 0;
        if (FSGetCatalogInfoBulk(iterator, kBatch, &fetched, nullptr,
                                 kFSCatInfoNodeFlags | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, infos, refs, nullptr,
                                 nullptr) != noErr)
            break;
        for (ItemCount i = 0; i < fetched; ++i) {
            if (infos[i].nodeFlags & kFSNodeIsDirectoryMask) {
                if (callback && callback(refs[i], data)) {
                    stop = true;   // the current item is still counted (a folder adds 0)
                } else {
                    total += FSGetDirectorySize(refs[i], callback, data);
                }
            }
            total += infos[i].dataLogicalSize + infos[i].rsrcLogicalSize;
            if (stop)
                break;
        }
    }
    FSCloseIterator(iterator);
    return total;
}

void FSDeleteContainerItems(const FSRef& folder)
{
    for (;;) {
        DeletionPass pass;
        const SInt32 status = FSIterateContainer(folder, deleteFile, true, &pass);
        if (status != noErr || pass.deleted == 0)
            break;
    }
}

// --- Dates ----------------------------------------------------------------------------------------

CFDateRef FSCopyModifiedDate(const FSRef& ref)
{
    return copyDate(ref, kFSCatInfoContentMod);
}

CFDateRef FSCopyCreatedDate(const FSRef& ref)
{
    return copyDate(ref, kFSCatInfoCreateDate);
}

SInt32 FSCompareModificationDates(const FSRef& a, const FSRef& b)
{
    CFRef<CFDateRef> first = CFRef<CFDateRef>::adopt(FSCopyModifiedDate(a));
    CFRef<CFDateRef> second = CFRef<CFDateRef>::adopt(FSCopyModifiedDate(b));
    if (!first || !second)
        return 0;
    return static_cast<SInt32>(CFDateCompare(first, second, nullptr));
}

ShortString FSGetModifiedDate(const FSRef& ref, SInt32 dateStyle, SInt32 timeStyle)
{
    CFRef<CFDateRef> date = CFRef<CFDateRef>::adopt(FSCopyModifiedDate(ref));
    if (!date)
        return ShortString();
    auto clampStyle = [](SInt32 style) {
        return static_cast<NSDateFormatterStyle>(style < 0 ? 0 : style > 4 ? 4 : style);
    };
    auto* pool = new NSAutoreleasePool;
    auto* formatter = new NSDateFormatter;
    formatter->setDateStyle(clampStyle(dateStyle));
    formatter->setTimeStyle(clampStyle(timeStyle));
    // ICU writes a narrow or thin space in some time formats; Mac Roman has
    // neither, and one would empty the whole text.
    NSString* formatted = formatter->stringFromDate(date);
    formatted = formatted->stringByReplacingOccurrencesOfString("\u202F"_ns, " "_ns)
                    ->stringByReplacingOccurrencesOfString("\u2009"_ns, " "_ns);
    const ShortString text = CFStringToShortString(formatted);
    formatter->release();
    pool->drain();
    return text;
}

ShortString FSGetModifiedDate(const FSRef& ref)
{
    return FSGetModifiedDate(ref, NSDateFormatterLongStyle, NSDateFormatterLongStyle);
}

// --- Login items ----------------------------------------------------------------------------------

LSSharedFileListItemRef FSFindLoginItem(const FSRef& ref)
{
    LSSharedFileListRef list = LSSharedFileListCreate(nullptr, kLSSharedFileListSessionLoginItems, nullptr);
    if (!list)
        return nullptr;
    LSSharedFileListItemRef found = nullptr;
    if (CFArrayRef snapshot = LSSharedFileListCopySnapshot(list, nullptr)) {
        for (CFIndex i = 0; i < CFArrayGetCount(snapshot) && !found; ++i) {
            auto* item = static_cast<LSSharedFileListItemRef>(const_cast<void*>(CFArrayGetValueAtIndex(snapshot, i)));
            FSRef target;
            if (LSSharedFileListItemResolve(item, 0, nullptr, &target) == noErr && FSCompare(target, ref)) {
                CFRetain(item);
                found = item;
            }
        }
        CFRelease(snapshot);
    }
    CFRelease(list);
    return found;
}

Boolean FSWillOpenAtLogin(const FSRef& ref)
{
    LSSharedFileListItemRef item = FSFindLoginItem(ref);
    if (!item)
        return false;
    CFRelease(item);
    return true;
}

void FSOpenAtLogin(const FSRef& ref)
{
    LSSharedFileListRef list = LSSharedFileListCreate(nullptr, kLSSharedFileListSessionLoginItems, nullptr);
    if (!list)
        return;
    CFStringRef name = FSCopyDisplayName(ref);
    LSSharedFileListItemRef item =
        LSSharedFileListInsertItemFSRef(list, kLSSharedFileListItemBeforeFirst, name, nullptr, &ref, nullptr, nullptr);
    if (item)
        CFRelease(item);
    if (name)
        CFRelease(name);
    CFRelease(list);
}

void FSRemoveFromLoginList(const FSRef& ref)
{
    LSSharedFileListItemRef item = FSFindLoginItem(ref);
    if (!item)
        return;
    if (LSSharedFileListRef list = LSSharedFileListCreate(nullptr, kLSSharedFileListSessionLoginItems, nullptr)) {
        LSSharedFileListItemRemove(list, item);
        CFRelease(list);
    }
    CFRelease(item);
}

// --- The file manager and permissions -------------------------------------------------------------

SInt32 FSReveal(const FSRef& ref)
{
    CFRef<CFURLRef> url = CFRef<CFURLRef>::adopt(CFURLCreateFromFSRef(nullptr, &ref));
    if (!url)
        return fnfErr;
    const void* values[] = {url.get()};
    CFRef<CFArrayRef> items = CFRef<CFArrayRef>::adopt(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
    return LSRevealItemsInFileViewer(items);
}

void FSSetPermissions(const FSRef& ref, const ShortString& permissions)
{
    const std::string path = FilesDetail::pathOf(&ref);
    const std::string program = chmodProgram();
    if (path.empty() || program.empty())
        return;
    auto* pool = new NSAutoreleasePool;
    auto* task = new NSTask;
    try {
        task->setLaunchPath(NSString::stringWithUTF8String(program.c_str()));
        // Each its own argument: nothing here is read by a shell. A path is
        // absolute, so it never passes for an option.
        task->setArguments(NSArray::arrayWithObjects(
            {NSString::stringWithCString(permissions.str().c_str(), NSMacOSRomanStringEncoding),
             NSString::stringWithUTF8String(path.c_str())}));
        task->launch();
        task->waitUntilExit();
    } catch (const NSException&) {
        // chmod could not be started: nothing changes, as when the path is unreadable.
    }
    task->release();
    pool->drain();
}

void FSAddDragFinderAlias(DragRef drag, DragItemRef item, const ShortString& fileName)
{
    Str255 alias = {};
    std::memcpy(alias, fileName.pascal(), fileName.length() + 1);
    AddDragItemFlavor(drag, item, FOUR_CHAR_CODE("alia"), alias, sizeof alias, 0);

    HFSFlavor hfs;
    std::memset(&hfs, 0, sizeof hfs);
    const size_t length = fileName.length() > 63 ? 63 : fileName.length();
    hfs.fileSpec.name[0] = static_cast<UInt8>(length);
    std::memcpy(hfs.fileSpec.name + 1, fileName.data(), length);
    AddDragItemFlavor(drag, item, FOUR_CHAR_CODE("hfs "), &hfs, sizeof hfs, 0);

    PromiseHFSFlavor promise;
    std::memset(&promise, 0, sizeof promise);
    promise.promisedFlavor = FOUR_CHAR_CODE("hfs ");
    AddDragItemFlavor(drag, item, FOUR_CHAR_CODE("phfs"), &promise, sizeof promise, 0);
}

}   // namespace FSUtilities
