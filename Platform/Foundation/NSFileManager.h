// NSFileManager on POSIX.
//
// Paths are NSStrings taken as UTF-8 file-system paths. Failures answer NO or
// nil and, where the method takes an `NSError**` (which may be nullptr), a
// Cocoa-domain error whose user info holds the path and the underlying POSIX
// error. Nothing raises.
//
// Differs from the platform:
// - directory listings are sorted by name (byte order of the UTF-8 names); the
//   platform's order is unspecified;
// - NSFileCreationDate is the birth time where the file system records one
//   (statx), else the modification time;
// - NSFileExtensionHidden is always NO: Linux keeps no such flag.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

class NSArray;
class NSData;
class NSDictionary;
class NSError;

// Attribute keys.
extern NSString* const NSFileType;
extern NSString* const NSFileSize;
extern NSString* const NSFileModificationDate;
extern NSString* const NSFileCreationDate;
extern NSString* const NSFilePosixPermissions;
extern NSString* const NSFileOwnerAccountID;
extern NSString* const NSFileGroupOwnerAccountID;
extern NSString* const NSFileOwnerAccountName;
extern NSString* const NSFileGroupOwnerAccountName;
extern NSString* const NSFileReferenceCount;
extern NSString* const NSFileSystemNumber;
extern NSString* const NSFileSystemFileNumber;
extern NSString* const NSFileExtensionHidden;
extern NSString* const NSFileBusy;   // never present: no Linux counterpart

// NSFileType values.
extern NSString* const NSFileTypeDirectory;
extern NSString* const NSFileTypeRegular;
extern NSString* const NSFileTypeSymbolicLink;
extern NSString* const NSFileTypeSocket;
extern NSString* const NSFileTypeCharacterSpecial;
extern NSString* const NSFileTypeBlockSpecial;
extern NSString* const NSFileTypeUnknown;   // also FIFOs, as on the platform

class NSFileManager : public NSObject {
    NS_DECLARE_CLASS(NSFileManager, NSObject)
public:
    NSFileManager() = default;
    static NSFileManager* defaultManager();   // the shared instance, immortal

    // These follow symbolic links: a dangling link does not exist.
    BOOL fileExistsAtPath(const NSString* path) const;
    BOOL fileExistsAtPath(const NSString* path, BOOL* isDirectory) const;
    BOOL isReadableFileAtPath(const NSString* path) const;
    BOOL isWritableFileAtPath(const NSString* path) const;
    BOOL isExecutableFileAtPath(const NSString* path) const;

    // The attributes of the item itself (a link is not followed); autoreleased.
    NSDictionary* attributesOfItemAtPath(const NSString* path, NSError** error) const;
    // The older form: follows a final link when `traverseLink`.
    NSDictionary* fileAttributesAtPath(const NSString* path, BOOL traverseLink) const;

    // The names in the folder, hidden ones included, sorted; autoreleased.
    NSArray* contentsOfDirectoryAtPath(const NSString* path, NSError** error) const;
    // Every item below the folder as a path relative to it, each folder right
    // before its contents, siblings sorted. Links to folders are not entered.
    NSArray* subpathsOfDirectoryAtPath(const NSString* path, NSError** error) const;
    NSArray* subpathsAtPath(const NSString* path) const;   // nil on failure

    // With intermediates, missing parents are made and an existing folder is
    // success; without, the parent must exist and the item must not.
    // NSFilePosixPermissions in `attributes` sets the mode of each folder made.
    BOOL createDirectoryAtPath(const NSString* path, BOOL withIntermediateDirectories, const NSDictionary* attributes,
                               NSError** error) const;
    // Creates or truncates the file and writes `contents` (may be nil).
    BOOL createFileAtPath(const NSString* path, const NSData* contents, const NSDictionary* attributes) const;
    // The destination must not exist. A move across file systems copies, then removes.
    BOOL moveItemAtPath(const NSString* source, const NSString* destination, NSError** error) const;
    // Recursive; keeps modes and modification times; links are copied as
    // links. The destination must not exist.
    BOOL copyItemAtPath(const NSString* source, const NSString* destination, NSError** error) const;
    // Recursive; links are removed, not followed.
    BOOL removeItemAtPath(const NSString* path, NSError** error) const;
    // A hard link; for a folder, a new folder whose files are hard links.
    BOOL linkItemAtPath(const NSString* source, const NSString* destination, NSError** error) const;
    BOOL createSymbolicLinkAtPath(const NSString* path, const NSString* destinationPath, NSError** error) const;
    NSString* destinationOfSymbolicLinkAtPath(const NSString* path, NSError** error) const;   // autoreleased

    NSString* currentDirectoryPath() const;   // autoreleased
    BOOL changeCurrentDirectoryPath(const NSString* path) const;

    NSData* contentsAtPath(const NSString* path) const;   // autoreleased; nil when unreadable
    // The last path component (Linux hides no extensions); autoreleased.
    NSString* displayNameAtPath(const NSString* path) const;
};
