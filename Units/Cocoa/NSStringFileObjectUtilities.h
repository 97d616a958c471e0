// NSStringFileObjectUtilities: a path string as a file object: its type,
// kind, flags, file reference and icon.
//
// The receiver is a POSIX path taken as it is (no tilde expansion), except
// where a method starts from the path's file URL (isHidden). On Linux an
// alias is a symbolic link: isAlias and pathWithResolvedAlias look at the
// item itself (a final link not followed), while fsRef, like FSPathMakeRef,
// names what a link points to. Nothing raises; a missing item answers false,
// nil or the zero reference.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/Carbon/Files.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

class NSImage;

namespace NSStringFileObjectUtilities {

// The preferred type of the path's extension conforms to `type`; false for
// a path without extension.
bool conformsToUTIdentifier(const NSString* self, CFStringRef type);
// With matchAll, every type of the array holds (so an empty array gives
// true); without, at least one does.
bool conformsToUTIdentifiers(const NSString* self, const NSArray* types, bool matchAll);
// Launch Services' invisible flag: a name starting with a full stop, or one
// listed in its folder's ".hidden" file.
bool isHidden(const NSString* self);
// Something exists at the path and is a folder (links followed); a package is one.
bool isDirectory(const NSString* self);
// A folder that is not a package.
bool isFolder(const NSString* self);
// The NSFileBusy attribute; Linux has no such flag, so false.
bool isBusy(const NSString* self);
// The item at the path is a symbolic link.
bool isAlias(const NSString* self);
// The end of the chain of links at the path (stringWithFSRef:), the
// receiver itself when the chain leads nowhere or nothing is at the path.
NSString* pathWithResolvedAlias(const NSString* self);
// The NSFileExtensionHidden attribute (always NO on Linux).
bool isExtensionHidden(const NSString* self);
// fileExistsAtPath: (links followed).
bool isFound(const NSString* self);
// isFilePackageAtPath: of the shared workspace.
bool isPackage(const NSString* self);
// LSSetExtensionHiddenForRef on fsRef (nothing is stored on Linux); a
// failure is not reported.
void setExtensionHidden(const NSString* self, bool hidden);

// The item's name (autoreleased, of the receiving class: an NSMutableString
// when `receiver` is NSMutableString's); nil when the reference names nothing.
NSString* stringWithFSObjectName(Class receiver, const FSRef& ref);
inline NSString* stringWithFSObjectName(const FSRef& ref)
{
    return stringWithFSObjectName(NSString::classObject(), ref);
}
// The item's path, autoreleased; nil when the reference names nothing.
NSString* stringWithFSRef(const FSRef& ref);
// The same, +1.
NSString* initWithFSRef(const FSRef& ref);

// +1 icon of the item (ReleaseIconRef); nil when nothing is at the path.
IconRef copyFileIcon(const NSString* self);
// The item's icon from the desktop's icon theme as an image of the size on
// a clear background (autoreleased); nil for a nil path or when nothing is
// at the path.
NSImage* fileImage(const NSString* self, NSSize size);
// FSPathMakeRef of the path; the zero reference when nothing is there.
FSRef fsRef(const NSString* self);

}   // namespace NSStringFileObjectUtilities
