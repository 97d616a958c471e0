// The Carbon File Manager on POSIX: file references, catalog information,
// folder iteration, creating, renaming, moving, copying and deleting items.
//
// An FSRef is 80 bytes: the item's device and inode when the reference was
// made, and the id of its path in a process-wide table (one entry per
// distinct path for the life of the process). All zero names nothing. A
// reference names whatever stands at its path: an item put in its place (as
// a safe save does) is the same item to it, and once nothing stands there it
// answers fnfErr. The platform's references follow an item that moves; these
// follow only the moves made through this layer, which hand back the new
// reference.
//
// FSPathMakeRef resolves symbolic links (the reference names the target, at
// its real path); references made from a folder and a name, and those an
// iterator hands out, name the item itself, a link included.
//
// Differs from the platform: there are no resource forks (their size is 0);
// the Finder information (type, creator, flags) lives in the extended
// attribute "user.com.apple.FinderInfo" (32 bytes, as the platform stores
// it), and a creation date set through FSSetCatalogInfo in
// "user.pendrels.creationDate", since Linux cannot set a birth time; where
// the file system keeps no user attributes these read as zero and writing
// them is skipped. The locked flag is the immutable attribute (chattr +i),
// which is what the Finder's lock is on BSD. Status codes: MacErrors.h.
#pragma once

#include "Platform/Carbon/MacErrors.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/MacTypes.h"
#include "Platform/CoreFoundation/ShortString.h"

#include <string>

using OSType = UInt32;
using TextEncoding = UInt32;
using OptionBits = UInt32;
using FSVolumeRefNum = SInt16;
using ByteCount = unsigned long;
using ItemCount = unsigned long;
using UniCharCount = unsigned long;
constexpr TextEncoding kTextEncodingUnknown = 0xFFFF;

struct FSRef {
    UInt8 hidden[80];
};
using FSRefPtr = FSRef*;
static_assert(sizeof(FSRef) == 80);

struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};

// A name in the classic file-spec record: a length byte and 63 bytes.
using StrFileName = unsigned char[64];

#pragma pack(push, 2)
// The older 70-byte file-spec record: volume, parent folder id, name (Mac Roman,
// a character it lacks written as '?', cut at 63 bytes).
struct FSSpec {
    FSVolumeRefNum vRefNum;
    SInt32 parID;
    StrFileName name;
};
#pragma pack(pop)
static_assert(sizeof(FSSpec) == 70);
using FSSpecPtr = FSSpec*;

// Seconds since 1 January 1904, 00:00 UTC, in 48 bits, and 1/65536 seconds.
struct UTCDateTime {
    UInt16 highSeconds;
    UInt32 lowSeconds;
    UInt16 fraction;
};

OSStatus UCConvertUTCDateTimeToCFAbsoluteTime(const UTCDateTime* utcDate, CFAbsoluteTime* time);
OSStatus UCConvertCFAbsoluteTimeToUTCDateTime(CFAbsoluteTime time, UTCDateTime* utcDate);

struct Point {
    SInt16 v;
    SInt16 h;
};

// The first 16 bytes of the Finder information of a file.
struct FileInfo {
    OSType fileType;
    OSType fileCreator;
    UInt16 finderFlags;
    Point location;
    UInt16 reservedField;
};

using FSCatalogInfoBitmap = UInt32;
enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0,
    kFSCatInfoTextEncoding = 0x00000001,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoVolume = 0x00000004,
    kFSCatInfoParentDirID = 0x00000008,
    kFSCatInfoNodeID = 0x00000010,
    kFSCatInfoCreateDate = 0x00000020,
    kFSCatInfoContentMod = 0x00000040,
    kFSCatInfoAttrMod = 0x00000080,
    kFSCatInfoAccessDate = 0x00000100,
    kFSCatInfoBackupDate = 0x00000200,
    kFSCatInfoPermissions = 0x00000400,
    kFSCatInfoFinderInfo = 0x00000800,
    kFSCatInfoFinderXInfo = 0x00001000,
    kFSCatInfoValence = 0x00002000,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoRsrcSizes = 0x00008000,
    kFSCatInfoSharingFlags = 0x00010000,
    kFSCatInfoUserPrivs = 0x00020000,
    kFSCatInfoUserAccess = 0x00080000,
    kFSCatInfoAllDates = 0x000003E0,
    kFSCatInfoGettableInfo = 0x0003FFFF,
};

enum : UInt16 {
    kFSNodeLockedMask = 0x0001,
    kFSNodeIsDirectoryMask = 0x0010,
};

// Finder flags.
enum : UInt16 {
    kIsInvisible = 0x4000,
    kIsAlias = 0x8000,
    kHasBundle = 0x2000,
};

struct FSPermissionInfo {
    UInt32 userID;
    UInt32 groupID;
    UInt8 reserved1;
    UInt8 userAccess;
    UInt16 mode;
    UInt32 reserved2;
};

struct FSCatalogInfo {
    UInt16 nodeFlags;
    FSVolumeRefNum volume;
    UInt32 parentDirID;   // low 32 bits of the parent's inode
    UInt32 nodeID;   // low 32 bits of the inode
    UInt8 sharingFlags;
    UInt8 userPrivileges;
    UInt8 reserved1;
    UInt8 reserved2;
    UTCDateTime createDate;   // birth time where kept, else the modification time
    UTCDateTime contentModDate;
    UTCDateTime attributeModDate;
    UTCDateTime accessDate;
    UTCDateTime backupDate;   // always zero
    UInt32 permissions[4];   // an FSPermissionInfo
    UInt8 finderInfo[16];   // a FileInfo (big-endian on disk, in host order here)
    UInt8 extFinderInfo[16];
    UInt64 dataLogicalSize;
    UInt64 dataPhysicalSize;
    UInt64 rsrcLogicalSize;   // always zero
    UInt64 rsrcPhysicalSize;
    UInt32 valence;   // the number of items of a folder
    TextEncoding textEncodingHint;
};
using FSCatalogInfoPtr = FSCatalogInfo*;

// --- References and paths ------------------------------------------------------

// `path` is zero-terminated UTF-8. isDirectory may be nil.
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
// Zero-terminated UTF-8; errFSBadBuffer (nothing written) when the path and
// its terminator do not fit.
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
// The item `name` inside the folder, without resolving it. fnfErr when it
// does not exist (newRef is then zeroed), errFSNotAFolder when the parent is
// no folder, bdNamErr for a name that cannot be one ("", ".", "..", one with
// a slash or a zero).
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding textEncodingHint, FSRef* newRef);
// noErr when the two name the same item (byte-identical references always
// do); diffVolErr on different volumes, errFSRefsDifferent on the same one;
// the error of a reference that names nothing otherwise.
OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2);

// outName, fsSpec and parentRef may each be nil; catalogInfo may be nil when
// whichInfo is kFSCatInfoNone. The root is its own parent's child: asking
// the root for its parent gives the zero reference.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpecPtr fsSpec, FSRef* parentRef);
// Writes kFSCatInfoFinderInfo, kFSCatInfoCreateDate, kFSCatInfoContentMod,
// kFSCatInfoAccessDate, kFSCatInfoPermissions (the mode) and the locked node
// flag; other bits are ignored.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo);
// A symbolic link is an alias file (and no folder).
OSErr FSIsAliasFile(const FSRef* fileRef, Boolean* aliasFileFlag, Boolean* folderFlag);

// --- Creating, deleting, renaming, moving, copying -------------------------------

// dupFNErr when an item of that name exists. Files get mode 0666, folders
// 0777, less the umask. whichInfo/catalogInfo are applied as FSSetCatalogInfo.
// newRef and newSpec may be nil.
OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                          FSSpecPtr newSpec);
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                               FSSpecPtr newSpec, UInt32* newDirID);
// A file, or an empty folder (fBsyErr otherwise); fLckdErr for a locked item.
OSErr FSDeleteObject(const FSRef* ref);
// Renames in place; dupFNErr when the new name is taken. newRef may be nil.
OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name, TextEncoding textEncodingHint,
                      FSRef* newRef);
// Into the folder under the same name, on the same volume (diffVolErr
// otherwise); dupFNErr when the name is taken. newRef may be nil.
OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef);

enum : OptionBits {
    kFSFileOperationDefaultOptions = 0,
    kFSFileOperationOverwrite = 0x01,
    kFSFileOperationSkipSourcePermissionErrors = 0x02,
    kFSFileOperationDoNotMoveAcrossVolumes = 0x04,
    kFSFileOperationSkipPreflight = 0x08,
};

// The file operations: destName nil keeps the source's name; target may be
// nil. Without kFSFileOperationOverwrite an existing item of the name gives
// dupFNErr. A move across volumes copies, then deletes the source. A copy
// takes folders whole, links as links, and keeps modes and times; what a
// failed copy already wrote stays.
OSStatus FSMoveObjectSync(const FSRef* source, const FSRef* destDir, CFStringRef destName, FSRef* target,
                          OptionBits options);
OSStatus FSCopyObjectSync(const FSRef* source, const FSRef* destDir, CFStringRef destName, FSRef* target,
                          OptionBits options);

// An asynchronous file operation. Here it runs on the main loop's next pass
// (not on a thread of its own); the callback, when given, is called there
// once with the final status. Scheduling and releasing are as on the platform.
struct FSFileOperationClientContext {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
};
// A CF object (CFRetain/CFRelease); its fields are the layer's own.
class FSFileOperation : public NSObject {
    NS_DECLARE_CLASS(FSFileOperation, NSObject)
public:
    bool scheduled = false;
    bool started = false;
    bool done = false;
    OSStatus status = noErr;
    FSRef result{};
    FSFileOperationClientContext context{};

protected:
    ~FSFileOperation() override;
};
using FSFileOperationRef = FSFileOperation*;
using FSFileOperationStatusProcPtr = void (*)(FSFileOperationRef operation, const FSRef* currentItem, UInt32 stage,
                                              OSStatus error, CFDictionaryRef statusDictionary, void* info);
// +1; release with CFRelease (the pending operation keeps itself alive).
FSFileOperationRef FSFileOperationCreate(CFAllocatorRef allocator);
// Only the main run loop is known; other loops give paramErr.
OSStatus FSFileOperationScheduleWithRunLoop(FSFileOperationRef operation, CFRunLoopRef runLoop, CFStringRef mode);
OSStatus FSMoveObjectAsync(FSFileOperationRef operation, const FSRef* source, const FSRef* destDir,
                           CFStringRef destName, OptionBits flags, FSFileOperationStatusProcPtr callback,
                           CFTimeInterval statusChangeInterval, FSFileOperationClientContext* clientContext);
// noErr once the operation has run; its status then in *error (may be nil).
OSStatus FSFileOperationCopyStatus(FSFileOperationRef operation, FSRef* currentItem, UInt32* stage, OSStatus* error,
                                   CFDictionaryRef* statusDictionary, void** info);
enum : UInt32 {
    kFSOperationStageUndefined = 0,
    kFSOperationStagePreflighting = 1,
    kFSOperationStageRunning = 2,
    kFSOperationStageComplete = 3,
};

// The freedesktop.org trash: moves the item into the trash of its volume
// ($XDG_DATA_HOME/Trash for the home's volume, else $topdir/.Trash/$uid when
// that is a sticky folder that is no link, else $topdir/.Trash-$uid) under a
// name unique there, with its ".trashinfo" file (Path and DeletionDate)
// written first. target (may be nil) receives the trashed item.
OSStatus FSMoveObjectToTrashSync(const FSRef* source, FSRef* target, OptionBits options);

// --- Iterating a folder ------------------------------------------------------------

using FSIteratorFlags = OptionBits;
enum : FSIteratorFlags {
    kFSIterateFlat = 0,
    kFSIterateSubtree = 1,   // not supported: errFSIteratorNotSupported
};
struct OpaqueFSIterator;
using FSIterator = OpaqueFSIterator*;

// The folder's items in byte order of their names, as they are when it opens.
OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator);
OSErr FSCloseIterator(FSIterator iterator);
// Up to maximumObjects items; errFSNoMoreItems (with actualObjects 0) once
// all were handed out. containerChanged (may be nil) is set when the folder
// changed since the iterator opened. Items gone since then are skipped.
// catalogInfos, refs, specs and names may each be nil.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                           FSRef* refs, FSSpecPtr specs, HFSUniStr255* names);

// --- Volumes ------------------------------------------------------------------------

using FSVolumeInfoBitmap = UInt32;
enum : FSVolumeInfoBitmap {
    kFSVolInfoNone = 0,
    kFSVolInfoCreateDate = 0x0001,
    kFSVolInfoModDate = 0x0002,
    kFSVolInfoBackupDate = 0x0004,
    kFSVolInfoCheckedDate = 0x0008,
    kFSVolInfoFileCount = 0x0010,
    kFSVolInfoDirCount = 0x0020,
    kFSVolInfoSizes = 0x0040,
    kFSVolInfoBlocks = 0x0080,
    kFSVolInfoFlags = 0x2000,
    kFSVolInfoGettableInfo = 0x3FFF,
};
enum : UInt16 {
    kFSVolFlagHardwareLockedMask = 0x0080,
    kFSVolFlagSoftwareLockedMask = 0x8000,
};

struct FSVolumeInfo {
    UTCDateTime createDate;
    UTCDateTime modifyDate;
    UTCDateTime backupDate;
    UTCDateTime checkedDate;
    UInt32 fileCount;   // files and folders in use (inodes)
    UInt32 folderCount;
    UInt64 totalBytes;
    UInt64 freeBytes;
    UInt32 blockSize;
    UInt32 totalBlocks;
    UInt32 freeBlocks;
    UInt32 nextAllocation;
    UInt32 rsrcClumpSize;
    UInt32 dataClumpSize;
    UInt32 nextCatalogID;
    UInt8 finderInfo[32];
    UInt16 flags;
    UInt16 filesystemID;
    UInt16 signature;
    UInt16 driveNumber;
    SInt16 driverRefNum;
};

constexpr FSVolumeRefNum kFSInvalidVolumeRefNum = 0;
// A volume is a mounted file system; its number stays the same for the
// process. With volume = kFSInvalidVolumeRefNum, volumeIndex counts the
// mounted volumes from 1 (nsvErr past the last). info, volumeName and
// rootDirectory may each be nil; the volume name is the mount point's last
// component ("/" for the root file system).
OSErr FSGetVolumeInfo(FSVolumeRefNum volume, ItemCount volumeIndex, FSVolumeRefNum* actualVolume,
                      FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info, HFSUniStr255* volumeName, FSRef* rootDirectory);
// +1. The mounted source as a URL: nfs://server/export for NFS,
// smb://server/share for SMB, afp://... for an AFP mount, sftp://host/path
// for sshfs; file:///mount/point/ for a local file system.
OSStatus FSCopyURLForVolume(FSVolumeRefNum volume, CFURLRef* url);

// --- URLs ----------------------------------------------------------------------------

// +1; a folder's URL ends with a slash. nil for a reference that names nothing.
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* ref);
// The reference of a file URL's item (links resolved); false when there is none.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref);

namespace FilesDetail {
// Not platform calls: the path a reference names (empty, with the error, when
// it names nothing) and a reference of a path that exists (links resolved).
std::string pathOf(const FSRef* ref, OSErr* error = nullptr);
OSErr makeRef(const std::string& path, FSRef* ref, bool resolve);
// $XDG_DATA_HOME/Trash (~/.local/share/Trash by default).
std::string homeTrashPath();
}   // namespace FilesDetail
