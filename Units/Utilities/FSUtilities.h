// FSUtilities: file references for the rest of the system: references from
// paths and names and back, kinds of item, files of the application bundle
// and standard folders, volumes and icons (FSUtilities.cpp); and the
// operations that create, copy, move, trash and delete items, read and write
// a file's data, walk folders, read dates, manage login items, set
// permissions and reveal items (FSOperations.cpp).
//
// The all-zero reference names nothing and is what lookups give when they
// fail, unless a routine says the reference is left unchanged. Routines that
// take a path or name take a CFStringRef or a counted string (made a constant
// string with CFUtilities::CFSTR). Counted-string results are Mac Roman; a
// path that does not fit whole (255 characters or more) gives the empty text
// rather than a shortened path that would name another place: callers with
// long paths use the CFStringRef forms. Status codes are the platform's
// (Platform/Carbon/MacErrors.h); the unit's own are -43 (not found), -1 (no
// destination path) and -108 (no memory). Nothing raises.
#pragma once

#include "Platform/Carbon/Drag.h"
#include "Platform/Carbon/Files.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/Carbon/LaunchServices.h"
#include "Platform/Carbon/MacMemory.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/ShortStringUtilities.h"

// FSRef handles: FSRef records one after another, 80 bytes each.
using FSRefHandle = Handle;
// Called for every item of a walk; setting `stop` ends the walk at every depth.
using FSIterateContainerCallback = void (*)(const FSRef& item, Boolean isFolder, Boolean& stop, void* data);
// Called for every subfolder of a size count; true skips it and ends the
// count of the folder it is in.
using FSCountDirectorySizeCallback = Boolean (*)(const FSRef& folder, void* data);

namespace FSUtilities {

// --- References from paths and names --------------------------------------------------

// Zeroes the reference; then the item `name` (which may hold slashes) inside
// the parent, links resolved. 0 when it exists, -43 otherwise.
SInt32 FSGetPathRef(const FSRef& parent, CFStringRef name, FSRef& ref);
SInt32 FSGetPathRef(const FSRef& parent, const ShortString& name, FSRef& ref);
FSRef FSGetPathRef(const FSRef& parent, CFStringRef name);
FSRef FSGetPathRef(const FSRef& parent, const ShortString& name);
// Zeroes the reference, then the reference of the POSIX path (relative
// paths against the current folder); true when the item exists.
Boolean FSGetPathRef(CFStringRef path, FSRef& ref);
Boolean FSGetPathRef(const ShortString& path, FSRef& ref);
FSRef FSGetPathRef(CFStringRef path);
FSRef FSGetPathRef(const ShortString& path);
// As FSGetPathRef with a parent, but the reference is left unchanged on
// failure; -43 when the parent or the item does not exist.
SInt32 FSGetSubFolder(const FSRef& parent, const ShortString& name, FSRef& ref);
FSRef FSGetSubFolder(const FSRef& parent, const ShortString& name);
// The item of a file URL text; false for text that is no URL or names nothing.
Boolean FSGetURLRef(const ShortString& url, FSRef& ref);
Boolean FSObjectExistsAtPath(CFStringRef path);
Boolean FSObjectExistsAtPath(const ShortString& path);

// --- Paths, URLs and names --------------------------------------------------------------

// +1 POSIX path (no trailing slash but for the root); nil on failure.
CFStringRef FSCopyPath(const FSRef& ref);
ShortString FSGetPath(const FSRef& ref);
// The path without its last component.
ShortString FSGetParentPath(const FSRef& ref);
// The file URL text ("file:///...", a folder's with a trailing slash).
ShortString FSGetURL(const FSRef& ref);
// The URL's UTF-8 bytes (whitespace percent-escaped) in a new block of
// exactly that size, no terminator; nil on failure. The caller disposes of it.
Ptr FSCreateFURL(const FSRef& ref);
// +1 name as stored (UTF-16); nil on failure.
CFStringRef FSCopyName(const FSRef& ref);
// The name cut at 63 bytes.
Str63 FSGetActualName(const FSRef& ref);
// +1 name as the file manager shows it.
CFStringRef FSCopyDisplayName(const FSRef& ref);
Str63 FSGetDisplayName(const FSRef& ref);
// +1 extension without the dot; nil when there is none ("archive.tar.gz" has "gz").
CFStringRef FSCopyExtension(const FSRef& ref);
ShortString FSGetExtension(const FSRef& ref);
// +1 name without ".extension" ("archive.tar"), or the name; nil without a name.
CFStringRef FSCopyNameWithoutExtension(const FSRef& ref);
// The components of a path: a leading slash stays in the first, empty ones
// between two slashes are kept, a trailing slash adds none ("/Users/me/file"
// gives "/Users", "me", "file"). nil for fewer than two. +1.
CFArrayRef FSExplodePath(const ShortString& path);
// name joined to path, a leading full stop of the path standing for `base`
// unless the base is empty or starts with '#': ("f", "./sub", "/root")
// gives "/root/sub/f"; ("f", "./sub", "#default") gives "/sub/f".
ShortString FSMergeFilePath(const Str63& name, const ShortString& path, const ShortString& base);
// Looks for `name` in the search table's folders (base text -> array of folder
// path texts, merged as FSMergeFilePath does), in the table's order; true and
// the reference of the first that exists. An empty name gives false.
Boolean FSResolveFile(const Str63& name, FSRef& ref, CFDictionaryRef searchTable);
// One line on standard output: the POSIX path (an empty line on failure).
void FSShow(const FSRef& ref);

// --- Kinds of item ----------------------------------------------------------------------

Boolean FSRefExists(const FSRef& ref);
// The reference is not all zero (the comparison with the zero reference fails).
Boolean FSValidFSRef(const FSRef& ref);
// The two name the same item.
Boolean FSCompare(const FSRef& a, const FSRef& b);
// A folder, packages included.
Boolean FSIsDirectory(const FSRef& ref);
// A symbolic link.
Boolean FSIsAlias(const FSRef& ref);
// A folder whose extension is a package type (app, bundle, pendrel, pendspace...).
Boolean FSIsPackage(const FSRef& ref);
// The name starts with a full stop or is listed in the folder's ".hidden".
Boolean FSIsHidden(const FSRef& ref);
// Linux keeps no such flag: false.
Boolean FSExtensionIsHidden(const FSRef& ref);
// A directory that is not a package.
Boolean FSIsFolder(const FSRef& ref);
// The extension is exactly "app".
Boolean FSIsApplication(const FSRef& ref);
// The creation date is 14 February 1946 08:34:56 UTC, the mark of an item
// still being copied by the Finder.
Boolean FSIsBusy(const FSRef& ref);
// The root folder of its volume.
Boolean FSIsVolume(const FSRef& ref);
// The item's volume URL has this scheme ("afp", "smb", "nfs", "file").
Boolean FSIsVolumeMounted(const FSRef& ref, const ShortString& scheme);

// --- Type identifiers -------------------------------------------------------------------

// The preferred identifier of the item's extension conforms to `type`.
Boolean FSConformsToUTIdentifier(const FSRef& ref, CFStringRef type);
Boolean FSConformsToUTIdentifier(const FSRef& ref, const ShortString& type);
// +1 preferred identifier of the extension (conforming to `conformingTo`,
// which may be nil); nil without an extension.
CFStringRef FSGetUTIdentifier(const FSRef& ref, CFStringRef conformingTo);

// --- Files of the application bundle and standard folders -------------------------------------

// The item at the relative path (slashes allowed) in the Resources folder.
FSRef FSGetResourceFileWithPath(const ShortString& path);
FSRef FSGetResourceFile(const Str63& name);
SInt32 FSGetResourceFile(const Str63& name, const Str63& type, FSRef& ref);
SInt32 FSGetResourceFile(const Str63& name, const Str63& type, const Str63& subfolder, FSRef& ref);
FSRef FSGetResourceFile(const Str63& name, const Str63& type, const Str63& subfolder);
// In the bundle's SharedSupport / Frameworks folder; 0 or -43, the
// reference unchanged on failure.
SInt32 FSGetSharedSupportFile(const ShortString& name, FSRef& ref);
SInt32 FSGetFrameworkFile(const ShortString& name, FSRef& ref);
// The item at the path (a leading slash optional) in a standard folder
// (Platform/Carbon/Folders.h), which is not created.
FSRef FSGetFileFromFolder(const ShortString& path, UInt32 folderType);

// --- Volumes, parents, icons --------------------------------------------------------------------

FSRef FSGetParent(const FSRef& ref);
// The parent taken `levels` times; the reference itself for 0 or less.
FSRef FSGetParentAtIndex(const FSRef& ref, SInt16 levels);
// The root folder of the item's volume.
FSRef FSGetVolume(const FSRef& ref);
// Zeroed, then filled for the item's volume with the parts asked for.
FSVolumeInfo FSGetVolumeInfo(const FSRef& ref, UInt32 whichInfo);
// +1 volume URL when its scheme is `scheme`; nil otherwise.
CFURLRef FSCopyURLForVolume(const FSRef& ref, const ShortString& scheme);
// +1 the "afp" volume URL with every escape decoded; nil for other volumes.
CFStringRef FSCopyAFPForVolume(const FSRef& ref);
FSSpec FSGetFSSpec(const FSRef& ref);
// +1 icon (ReleaseIconRef); nil on failure.
IconRef FSGetIcon(const FSRef& ref);
IconRef FSCopyIcon(const FSRef& ref);
// The label reported with the icon: always 0 on Linux.
SInt32 FSGetLabel(const FSRef& ref);

// --- Creating, copying, renaming, moving (FSOperations.cpp) -------------------------------------

// newRef gets the folder (or file) of that name, made when missing. An item
// of that name that already stands there is kept and named by newRef when it
// is of the same kind; one of the other kind gives dupFNErr and the zero
// reference. A new file gets the type and creator in its Finder information
// ("????" each without them); an existing one is left as it is.
SInt32 FSCreateFolder(CFStringRef name, const FSRef& parent, FSRef& newRef);
SInt32 FSCreateFile(CFStringRef name, const FSRef& parent, UInt32 fileType, UInt32 creator, FSRef& newRef);
SInt32 FSCreateFile(CFStringRef name, const FSRef& parent, FSRef& newRef);
SInt32 FSCreateFile(CFStringRef name, const FSRef& parent);
// Copies into the folder at the path under the new name; -1 when the path
// names nothing.
SInt32 FSCopyToPath(const FSRef& source, const Str63& newName, const ShortString& destination, FSRef& newRef);
// The variable gets the reference under the new name.
SInt32 FSRename(FSRef& ref, CFStringRef newName);
// Into the folder under the same name; `moved` (may be nil) gets the item.
SInt32 FSMoveObject(const FSRef& ref, const FSRef& destination, FSRef* moved);
// The same on the main loop's next pass; the status is that of starting it.
SInt32 FSMoveObjectAsync(const FSRef& ref, const FSRef& destination);
// Into the freedesktop.org trash, with its ".trashinfo" entry.
SInt32 FSTrashObject(const FSRef& ref);

// --- Contents of a file ------------------------------------------------------------------------

// A new block of the whole file; nil for a missing item, a folder or a
// failed read. The caller disposes of it.
Ptr FSReadDataFork(const FSRef& ref);
// Replaces the file's contents with the block (its whole size): written to a
// temporary file in the same folder, which then takes the file's place, so a
// failed write (a full disk) leaves the file as it was. The first error is
// the result. The file keeps its mode and extended attributes; hard links to
// it keep the old contents.
SInt32 FSWriteDataFork(const FSRef& ref, Ptr block);
// Empties the file, the same way.
SInt32 FSClearFile(const FSRef& ref);
// The file's size; -1 on failure (and for a folder).
SInt64 FSGetDataForkSize(const FSRef& ref);
// The file's size (there are no resource forks); 0 on failure.
UInt64 FSGetFileSize(const FSRef& ref);
// FSGetDirectorySize for a folder (packages included), else FSGetFileSize.
UInt64 FSGetObjectSize(const FSRef& ref);

// --- Folders --------------------------------------------------------------------------------------

// Calls the callback for every item (folders are directories that are not
// packages), descending into folders first when recursive, until it sets
// stop. 0 at the end of the items or on stop, else the platform's error.
SInt32 FSIterateContainer(const FSRef& folder, FSIterateContainerCallback callback, Boolean recursive, void* data);
Boolean FSDirectoryHasItems(const FSRef& folder);
// A new handle of the folder's item references; count and changed (the
// folder changed during the listing) set. On an error the handle is nil and
// the count 0; -108 when no handle can be had.
SInt32 FSGetDirectoryItems(const FSRef& folder, FSRefHandle& items, UInt32& count, Boolean& changed);
// The sizes of the files in the folder tree; a folder that cannot be opened
// counts 0.
UInt64 FSGetDirectorySize(const FSRef& folder);
UInt64 FSGetDirectorySize(const FSRef& folder, FSCountDirectorySizeCallback callback, void* data);
// Deletes every file of the tree in passes until a pass deletes nothing;
// folders stay, and so does what cannot be deleted.
void FSDeleteContainerItems(const FSRef& folder);

// --- Dates ----------------------------------------------------------------------------------------

// +1; nil on failure.
CFDateRef FSCopyModifiedDate(const FSRef& ref);
CFDateRef FSCopyCreatedDate(const FSRef& ref);
// -1, 0 or 1 as the first modification date is earlier, equal or later; 0
// when either cannot be read.
SInt32 FSCompareModificationDates(const FSRef& a, const FSRef& b);
// The modification date in the current locale with the formatter styles
// (0 none to 4 full), as a counted string; empty when it cannot be read.
ShortString FSGetModifiedDate(const FSRef& ref, SInt32 dateStyle, SInt32 timeStyle);
ShortString FSGetModifiedDate(const FSRef& ref);

// --- Login items (XDG autostart entries) -------------------------------------------------------------

// +1 the first login item that names the item; nil when none.
LSSharedFileListItemRef FSFindLoginItem(const FSRef& ref);
Boolean FSWillOpenAtLogin(const FSRef& ref);
void FSOpenAtLogin(const FSRef& ref);
void FSRemoveFromLoginList(const FSRef& ref);

// --- The file manager and permissions ------------------------------------------------------------------

// Shows the item selected in the desktop's file manager; 0 when asked,
// else the error. The path goes as one argument that no shell reads.
SInt32 FSReveal(const FSRef& ref);
// Runs chmod with the mode (as chmod takes it: "755", "u+x") and the item's
// path, each one argument that no shell reads; waits for it. Nothing when
// the path cannot be read.
void FSSetPermissions(const FSRef& ref, const ShortString& permissions);
// Adds to the drag item, flags 0: 'alia' (the name as a 256-byte counted
// string), 'hfs ' (an HFS flavour, zero but for the name cut at 63 bytes)
// and 'phfs' (a promise of the 'hfs ' flavour).
void FSAddDragFinderAlias(DragRef drag, DragItemRef item, const ShortString& fileName);

}   // namespace FSUtilities
