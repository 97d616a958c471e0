// CFURL functions over NSURL (NSURL.h); CFURLRef is `const NSURL*`.
//
// Create and Copy hand over +1, Get hands over nothing; allocators are
// ignored. Only POSIX path style is known, there are no base URLs, and
// resources are files: reading and writing work on file URLs only, and no
// resource properties are read or written.
#pragma once

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSURL.h"

using CFURLRef = const NSURL*;

enum CFURLPathStyle : CFIndex {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,   // not supported: nullptr
    kCFURLWindowsPathStyle = 2,   // not supported: nullptr
};

// Error codes of the resource functions, as on the platform.
enum : SInt32 {
    kCFURLUnknownError = -10,
    kCFURLUnknownSchemeError = -11,
    kCFURLResourceNotFoundError = -12,
    kCFURLResourceAccessViolationError = -13,
    kCFURLRemoteHostUnavailableError = -14,
    kCFURLImproperArgumentsError = -15,
    kCFURLUnknownPropertyKeyError = -16,
    kCFURLPropertyKeyUnavailableError = -17,
    kCFURLTimeoutError = -18,
};

CFTypeID CFURLGetTypeID();

// nullptr for text that is no valid URL (see NSURL::URLWithString) and for a
// relative text with a base URL (bases are not supported).
CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
// A relative path is taken against the current folder. isDirectory adds a
// trailing slash; one that the path already has is kept.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory);
// `buffer` holds the path's bytes (UTF-8; any byte is escaped as needed).
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory);
// The unescaped path bytes, zero-terminated; false when they and the zero do
// not fit in maxBufLen or the URL has a bad escape.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer, CFIndex maxBufLen);
// Unescaped, without a trailing slash ("/" stays).
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle);

CFStringRef CFURLGetString(CFURLRef url);
CFStringRef CFURLCopyScheme(CFURLRef url);   // nullptr without a scheme
CFStringRef CFURLCopyHostName(CFURLRef url);   // nullptr without a host
CFStringRef CFURLCopyPath(CFURLRef url);   // still escaped, trailing slash kept
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);   // unescaped
CFStringRef CFURLCopyPathExtension(CFURLRef url);   // unescaped; nullptr when none
Boolean CFURLHasDirectoryPath(CFURLRef url);

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory);
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);
CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef allocator, CFURLRef url, CFStringRef extension);
CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef allocator, CFURLRef url);

// Escapes as %XX (of the character's bytes in `encoding`, upper-case hex)
// every character that may not stand in a URL (space, "%", quotes, angle
// brackets, braces, non-ASCII, ...) and those of legalURLCharactersToBeEscaped,
// except those of charactersToLeaveUnescaped. "#", "?", "/" and the other
// delimiters are legal and stay unless asked. nullptr when a character cannot
// be written in the encoding.
CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding);
// Replaces the escapes (UTF-8), except those that stand for a character of
// charactersToLeaveEscaped. A nil set replaces nothing, the empty set
// everything. nullptr for a bad escape or bytes that do not decode.
CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped);
CFStringRef CFURLCreateStringByReplacingPercentEscapesUsingEncoding(CFAllocatorRef allocator,
                                                                    CFStringRef originalString,
                                                                    CFStringRef charactersToLeaveEscaped,
                                                                    CFStringEncoding encoding);

// Reads the whole file of a file URL into *resourceData (+1). properties and
// desiredProperties are not supported: *properties, when given, is set to
// nullptr. On failure *errorCode (may be nullptr) gets kCFURLUnknownSchemeError
// for a URL that is no file URL, kCFURLResourceNotFoundError for a missing
// file, kCFURLResourceAccessViolationError when it may not be read, else
// kCFURLUnknownError; 0 on success.
Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef allocator, CFURLRef url, CFDataRef* resourceData,
                                                 CFDictionaryRef* properties, CFArrayRef desiredProperties,
                                                 SInt32* errorCode);
// Writes the bytes over the file (created when missing, not atomically). nil
// data on a folder URL makes the folder; nil data on a file URL writes
// nothing. Error codes as above.
Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef propertiesToWrite,
                                              SInt32* errorCode);
