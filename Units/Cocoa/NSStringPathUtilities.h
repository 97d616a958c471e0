// NSStringPathUtilities: a path string's URL, extension, names, type, kind
// and metadata. fileAttributes and fileAttribute are in CocoaUtilities.h (the
// foundation library uses them). The receiver is taken as it is, except by
// fileURL, which expands a leading tilde, and what starts from it. Answers
// are autoreleased; a missing item answers nil or false.
#pragma once

#include "Units/Cocoa/CocoaUtilities.h"

#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreFoundation/ShortString.h"

namespace NSStringPathUtilities {

// fileURLWithPath: of stringByExpandingTildeInPath.
NSURL* fileURL(const NSString* self);
// fileExistsAtPath: of the default file manager (links followed).
bool doesFileExist(const NSString* self);
// Both paths name one existing file (their file reference URLs are equal).
bool comparePaths(const NSString* self, const NSString* other);
// The path names the mount point of one of the mounted removable media.
bool isMountedRemovableMedia(const NSString* self);
// pathExtension.
NSString* extension(const NSString* self);
bool hasExtension(const NSString* self);
// The extension as a counted string; empty when there is none.
ShortString shortExtension(const NSString* self);
// The path with its extension replaced (appended when it has none); nil
// where stringByAppendingPathExtension: gives nil (an extension with a slash).
NSString* stringByReplacingExtension(const NSString* self, const NSString* newExtension);
// stringByReplacingExtension: of the last path component.
NSString* lastPathComponentWitExtension(const NSString* self, const NSString* newExtension);
// The last component without its extension; the whole last component when
// that would be empty.
NSString* lastPathComponentWithoutExtension(const NSString* self);
// displayNameAtPath: of the default file manager.
NSString* displayName(const NSString* self);
// typeOfFile:error: of the shared workspace; "public.item" when the type
// cannot be found.
NSString* fileUTI(const NSString* self);
// The preferred type of the extension, found without touching the file;
// nil when the path has no extension.
NSString* preferredIdentifier(const NSString* self);
// UTTypeCopyDescription of fileUTI; nil when the type has no description.
NSString* humanReadableFileType(const NSString* self);
// LSCopyKindStringForURL of fileURL; "Unknown File" when that fails.
NSString* fileKind(const NSString* self);
// The item's metadata under the names (MDItemCopyAttributes); nil when
// nothing is at the path.
NSDictionary* metaDataWithAttributes(const NSString* self, const NSArray* names);
id metaData(const NSString* self, const NSString* name);
// A name for a new file made from the receiver: without the characters
// / \ ? % * | " < > : and without control characters (NUL included) or
// leading full stops, at most 128 UTF-16 units (a surrogate pair is not
// split). A name left empty, or one that would name a folder itself ("",
// ".", ".."), becomes "Untitled", so the answer always names a new item in
// the folder it is joined to.
NSString* fileSystemSafeName(const NSString* self);

}   // namespace NSStringPathUtilities
