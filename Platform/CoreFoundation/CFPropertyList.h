// CFPropertyList: property lists to and from our CF objects.
//
// Reads XML (UTF-8, or UTF-16 with a byte-order mark) and binary property
// lists with readers of our own (CFPropertyListXMLReader.h,
// CFPropertyListBinaryReader.h), and writes XML with a writer of our own.
// The readers never recurse, so no input can exhaust the stack, and every
// malformed input answers nil with an error in the Cocoa domain.
// The output is byte-stable: the standard header and DOCTYPE, tab indentation,
// dictionary entries in the dictionary's own (insertion) order.
//
// Values: dictionaries with string keys, arrays, strings, integers, reals,
// booleans (kCFBooleanTrue/False), dates and data.
//  - Integers come back as CFNumbers of kCFNumberSInt64Type whatever their
//    size, as on the platform. Unsigned 64-bit values above INT64_MAX (binary
//    lists, or XML text past INT64_MAX) keep their 64 bits and so read as
//    negative SInt64 numbers: our CFNumber has no unsigned 64-bit type.
//    XML text beyond 64 bits saturates.
//  - Reals are Float64 and are written in the shortest text that reads back
//    to the same bits ("0.1", "1e+300", "-0", "nan", "+infinity").
//  - Dates are written as ISO 8601 UTC to the second ("2001-01-01T00:00:00Z"),
//    the fraction dropped as the platform does; binary dates keep every bit.
//  - UIDs of keyed archives (binary only) become {"CF$UID" = n}, their XML form.
//  - Keys and strings may hold any character, U+0000 included.
// Nesting deeper than kCFPropertyListMaxDepth levels is refused when reading
// and writing: the walks over a list (equality, copies, release) recurse.
// A binary list may refer to one object from many places. Immutable objects
// are then shared, as on the platform; mutable ones are made once per place.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFError.h"

#include <cstddef>

class NSData;
using CFDataRef = const NSData*;

using CFPropertyListRef = CFTypeRef;

using CFPropertyListMutabilityOptions = CFOptionFlags;
enum : CFOptionFlags {
    kCFPropertyListImmutable = 0,
    // Arrays and dictionaries become NSMutableArray and NSMutableDictionary.
    kCFPropertyListMutableContainers = 1,
    // Strings and data become NSMutableString and NSMutableData too.
    kCFPropertyListMutableContainersAndLeaves = 2,
};

enum CFPropertyListFormat : CFIndex {
    kCFPropertyListOpenStepFormat = 1,   // neither read nor written
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200,   // read only
};

// Error codes in the Cocoa domain, as on the platform.
enum : CFIndex {
    kCFPropertyListReadCorruptError = 3840,
    kCFPropertyListReadUnknownVersionError = 3841,
    kCFPropertyListReadStreamError = 3842,
    kCFPropertyListWriteStreamError = 3851,
    kCFPropertyListWriteInvalidError = 3852,
};

constexpr int kCFPropertyListMaxDepth = 4096;
// A binary list may refer to one array or dictionary from many places, and
// read, each reference is a value of its own: a few hundred bytes could stand
// for billions of values, which a mutable read copies and every walk over the
// list visits. So the values a binary list stands for beyond the references it
// spells out are limited to this many per byte of the list (counting at least
// 1 KB); a list past that is refused.
constexpr CFIndex kCFPropertyListMaxExpansionPerByte = 8;

// XML data of the property list (+1); nullptr when it holds a value that a
// property list cannot (see CFPropertyListIsValid).
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList);

// Parses XML or binary data (+1). On failure nullptr, and *errorString (may
// be nullptr) receives a +1 description that the caller releases.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption, CFStringRef* errorString);

// The newer forms. `options` is the mutability; *format (may be nullptr)
// receives the format read; *error (may be nullptr) a +1 error in the Cocoa
// domain (kCFPropertyListReadCorruptError, ...).
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error);
// Only the XML format is written; options are unused (pass 0).
CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags options, CFErrorRef* error);

// Whether the object graph holds only property-list values (string keys).
// The OpenStep format takes strings, data, arrays and dictionaries only.
Boolean CFPropertyListIsValid(CFPropertyListRef propertyList, CFPropertyListFormat format);

// A new object graph (+1): every array and dictionary is new, with the
// mutability asked; strings and data are copied (immutable ones that stay
// immutable are shared, as their copy is themselves); numbers, booleans and
// dates are shared. nullptr when the graph is not a valid property list.
CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption);

// File round trips for the dictionary and array file methods and the
// preference and bundle code (defined in NSPropertyListSerialization.cpp).
// The property list in the file at `path`, autoreleased; nil when the file is
// missing, unreadable or not a property list.
id NSPropertyListReadFromFile(const NSString* path, CFOptionFlags mutability);
// Writes `plist` as an XML property list. Atomically: into a temporary file in
// the same folder, flushed to disk and renamed over the target, so the target
// is never left half-written. NO when the list is invalid or writing fails.
BOOL NSPropertyListWriteToFile(const NSObject* plist, const NSString* path, BOOL atomically);

namespace CFPropertyListDetail {
// The most a file a user was sent may hold: a pendspace's list carries its
// preview picture.
constexpr size_t kReceivedFileLimit = 32 * 1024 * 1024;
// As NSPropertyListReadFromFile, for a file a user was sent (an exported
// widget, a pendspace's info.plist): read only when it is a regular file of
// at most kReceivedFileLimit bytes, never waiting on a FIFO.
id readReceivedFile(const NSString* path, CFOptionFlags mutability);
}   // namespace CFPropertyListDetail
