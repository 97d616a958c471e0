// NSFileManagerUtilities: folder listings as full paths, creating and moving
// items, temporary names and volumes. Errors reach the caller only where an
// NSError** is taken (it may be nullptr); nothing raises.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"

namespace NSFileManagerUtilities {

// The full paths of the folder's entries, hidden ones included, in listing
// order (sorted by name here); an empty array, never nil, when the folder
// cannot be read. Autoreleased.
NSMutableArray* directoryContents(const NSFileManager* self, const NSString* path);
NSMutableArray* directoryContents(const NSFileManager* self, const NSString* path, NSError** error);
// directoryContents of the main bundle's resource folder, or of its
// sub-folder `name` when that is not nil.
NSMutableArray* resourceDirectoryContents(const NSFileManager* self, const NSString* name);
// Something exists at the path (links followed) and it is a folder.
bool directoryExistsAtPath(const NSFileManager* self, const NSString* path);
// One folder, without intermediates or attributes: the parent must exist.
bool createDirectoryAtPath(const NSFileManager* self, const NSString* path, NSError** error);
// Makes sure a file stands at the path: creates an empty one when nothing is
// there and leaves an existing file as it is (its data is never lost). A
// folder at the path, or a file that cannot be made, is an error.
bool createFileAtPath(const NSFileManager* self, const NSString* path, NSError** error);
// Moves the item into the folder under its own name (the default manager's
// moveItemAtPath:toPath:error:; the destination must not exist).
bool moveItemAtPath(const NSFileManager* self, const NSString* path, const NSString* toDirectory, NSError** error);
// NSTemporaryDirectory() joined with a new UUID's text; nothing is made on disk.
NSString* pathForTemporaryFile(const NSFileManager* self);
// The root folder of the volume holding the path; nil when nothing is at
// the path.
NSString* volumeForPath(const NSFileManager* self, const NSString* path);

}   // namespace NSFileManagerUtilities
