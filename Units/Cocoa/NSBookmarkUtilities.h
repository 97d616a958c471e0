// NSURLBookmarkUtilities, NSStringBookmarkUtilities, NSDataBookmarkUtilities:
// bookmark data of a file, and access to the file a bookmark names.
//
// The bookmarks are our own (NSURL.h: the file's path, device and inode in a
// property list); there is no sandbox, so starting and stopping access are
// balanced calls that change nothing.
#pragma once

#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

namespace NSURLBookmarkUtilities {

// Bookmark data of the file URL (autoreleased); nil when nothing is there.
NSData* bookmarkData(const NSURL* self);

}   // namespace NSURLBookmarkUtilities

namespace NSStringBookmarkUtilities {

// bookmarkData of the path's fileURL.
NSData* bookmarkData(const NSString* self);

}   // namespace NSStringBookmarkUtilities

namespace NSDataBookmarkUtilities {

// The URL the bookmark resolves to (autoreleased), its access started. When
// it does not resolve (not a bookmark, or nothing at the path), the line
// "Warning: failed to resolve bookmark data." on standard output and nil.
NSURL* startAccessingBookmarkURL(const NSData* self);
// The same resolution with access stopped; nil, and no line, when it fails.
NSURL* stopAccessingBookmarkURL(const NSData* self);

}   // namespace NSDataBookmarkUtilities
