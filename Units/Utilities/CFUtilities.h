// CFUtilities: the bridge between counted strings and CFStrings, and small
// CoreFoundation conveniences.
//
// Counted-string bytes are Mac Roman in both directions. Ownership follows the
// CoreFoundation rule: Create/Copy hand over an object or memory block that
// the caller releases (blocks with ToolboxAll::DisposePtr); Get routines and
// constant strings hand over nothing. No routine raises: failures show as
// nil, empty or false results.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFSet.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/ShortString.h"

#include <concepts>
#include <initializer_list>

// A block of the pointer-block allocator (ToolboxAll::NewPtr), as MacTypes names it.
using Ptr = char*;

// The Mac Roman bytes of the string (nil gives the empty string). A string of
// fewer than 255 UTF-16 units converts whole or not at all: one character
// outside Mac Roman gives the empty string. A longer string gives its first
// 254 bytes, or fewer when a character outside Mac Roman comes first: the
// conversion stops there.
ShortString CFStringToShortString(CFStringRef string);

namespace CFUtilities {

// The interned constant string of the text, bytes above 127 read as Mac Roman.
// A zero byte ends the text. Never retained or released by its users.
CFStringRef CFSTR(const ShortString& text);
// CFSTR of the number's decimal text.
CFStringRef CFNSTR(SInt32 number);
// The same routine as the global CFStringToShortString.
inline constexpr auto& PCFSTR = ::CFStringToShortString;

// Location 0 and the whole length (UTF-16 units, or bytes); nil gives {0, 0}.
CFRange CFStringGetRange(CFStringRef string);
CFRange CFDataGetRange(CFDataRef data);

// Literal, case-sensitive equality; false when either is nil.
Boolean CFStringCompare(CFStringRef a, CFStringRef b);

// Releases the variable's object and sets the variable to nil; a nil variable
// is left alone, so a second call does nothing.
template <class T>
requires std::convertible_to<T, CFTypeRef>
void CFReleaseSafe(T& reference)
{
    if (reference) {
        ::CFRelease(reference);
        reference = nullptr;
    }
}

// Stores `replacement` in the variable, retained, and releases what the
// variable held. The new object is retained before the old one is released,
// so passing the object already held keeps it alive (its count unchanged).
template <class T, class U>
requires std::convertible_to<T, CFTypeRef> && std::convertible_to<U, T>
void CFRetainAndRelease(T& reference, U replacement)
{
    T incoming = replacement;
    if (incoming)
        ::CFRetain(incoming);
    if (reference)
        ::CFRelease(reference);
    reference = incoming;
}

// A new memory block holding the data's bytes (the whole data, or the range),
// exactly range.length bytes long; the caller disposes of it. nil when the
// object is nil or not a CFData, when the range does not lie inside the data,
// or when no block can be had.
Ptr CFDataCopyBytes(CFTypeRef data);
Ptr CFDataCopyBytes(CFTypeRef data, CFRange range);

// The path with the component appended (stringByAppendingPathComponent),
// autoreleased; nil for a nil path.
CFStringRef CFStringAppendPathComponent(CFStringRef path, const ShortString& component);

}   // namespace CFUtilities

// ---------------------------------------------------------------------------
// The rest of the unit: localised texts, collection conversions, searches,
// number and string conversions, line endings, ranges and limits, contents
// copies. Same ownership rule as above.

// Two 32-bit values, first and second, in the order CFLimitMake takes them.
struct CFLimit {
    SInt32 first;
    SInt32 second;
};
struct CFLimitFloat {
    Float32 first;
    Float32 second;
};

namespace CFUtilities {

// --- Localised texts of the main bundle's default table ---------------------

// The key is its own default, so a missing entry gives the key's text. +1.
CFStringRef CFCopyLocalizedString(const ShortString& key);
// The localised text with its markers replaced by the arguments
// (CFStringCreateByReplacingMarkers; a nil argument leaves its marker). +1;
// nil when the lookup gives nil.
CFMutableStringRef CFCopyLocalizedString(const ShortString& key, std::initializer_list<CFStringRef> arguments);

// The text with each marker ^N (N from 1 up to the number of arguments, in
// decimal) replaced by argument N, in one pass from the left: an inserted
// text is never searched again (an argument holding "^2" stays as it is),
// and a marker takes all the digits after the caret, so ^10 is argument 10,
// not argument 1 and a "0". Markers without an argument (^0, ^01, ^N past the
// list) stay as they are; so does the marker of a nil argument, unless
// `nilText` is given to stand for it. Shared by the localised texts and the
// alerts. +1; a nil text gives the empty string.
CFMutableStringRef CFStringCreateByReplacingMarkers(CFStringRef text, std::initializer_list<CFStringRef> arguments,
                                                    CFStringRef nilText = nullptr);
// The same, handed to TObjectUnit::CFAutorelease: released on the next drain
// of its table, not by the caller.
CFStringRef CFLocalizedString(const ShortString& key);
CFStringRef CFLocalizedString(const ShortString& key, std::initializer_list<CFStringRef> arguments);

// --- Collections -----------------------------------------------------------

// Two new arrays (type callbacks) of the keys and of their values, index for
// index, in the dictionary's order. A nil dictionary gives two empty arrays.
// The caller releases both.
void CFDictionaryCreateIndexedCopy(CFDictionaryRef dictionary, CFMutableArrayRef& keys, CFMutableArrayRef& values);
// A new array (type callbacks) of the set's members in the set's order; nil
// set gives an empty array. +1.
CFMutableArrayRef CFArrayCreateCopyFromSet(CFSetRef set);
// A new set (type callbacks) of the array's elements. +1.
CFMutableSetRef CFSetCreateCopyFromArray(CFArrayRef array);
// Adds every element of the array to the set, in array order.
void CFSetAddArray(CFMutableSetRef set, CFArrayRef array);
// Array comparator: literal comparison when both values are strings,
// otherwise kCFCompareLessThan.
CFComparisonResult CFArrayCompareAlphaOrder(const void* a, const void* b, void* context);
// Copies the bytes of the data stored under the key into the buffer when the
// value is a CFData of at most `capacity` bytes; answers whether it copied.
// Otherwise the buffer is untouched.
Boolean CFDictionaryGetPointerValue(CFDictionaryRef dictionary, CFTypeRef key, void* buffer, CFIndex capacity);

// --- Strings -----------------------------------------------------------------

// Literal, case-sensitive search: true when the part occurs (an empty part
// never does).
Boolean CFStringFind(CFStringRef text, CFStringRef part);
Boolean CFStringFind(CFStringRef text, const ShortString& part);
// True as soon as one of the parts is found, in list order.
Boolean CFStringFind(CFStringRef text, std::initializer_list<CFStringRef> parts);
// Replaces every occurrence over the whole string; the number replaced.
SInt32 CFStringFindAndReplace(CFMutableStringRef text, CFStringRef find, CFStringRef replacement);
// Literal equality of the two URLs' texts; false when either is nil.
Boolean CFURLCompareCFURLRefs(CFURLRef a, CFURLRef b);
// Appends the string and a line feed.
void CFStringAppendLine(CFMutableStringRef text, CFStringRef line);
// Appends the counted string and a line feed as one constant string; a
// 255-byte counted string has no room for the line feed and goes without it.
void CFStringWriteLn(CFMutableStringRef text, const ShortString& line);
// +1 strings: the counted string's bytes read as Mac Roman; the decimal text
// of a number; a CFNumber's "%@" description.
CFStringRef CFStringCreateWithShortString(const ShortString& text);
CFStringRef CFStringCreateWithInteger(SInt32 number);
CFStringRef CFStringCreateFromNumber(CFNumberRef number);
// The number as a 32-bit integer, also when the conversion loses (3.7 gives
// 3); 0 for nil.
SInt32 CFNumberGetValue(CFNumberRef number);
// The Mac Roman bytes at the positions range.location .. range.length of the
// string's counted form, position 0 being its length byte. Empty when the
// string is nil, longer than range.length units, not Mac Roman, or when the
// positions are not inside the converted text.
ShortString CFStringToShortStringRange(CFStringRef text, CFRange range);
// An index at or past the end becomes length - 1, then a negative one 0; the
// variable gets it and it is returned. The empty string gives 0.
SInt32 CFStringConstrainIndex(CFStringRef text, SInt32& index);

// --- Line endings: the UTF-16 units 13 (CR) and 10 (LF) --------------------

// True for an empty (or nil) string and one whose first unit is CR or LF.
Boolean CFStringIsLineEnding(CFStringRef text);
// The first CR or LF of the string; 0 when there is none.
UniChar CFStringGetLineEnding(CFStringRef text);
// True when the unit at the index is CR or LF; false outside the string.
Boolean CFStringLineBreakOffset(CFStringRef text, UInt32 index);

// --- Resource paths of the main bundle ---------------------------------------

// The resource folder's path with the name appended; autoreleased.
CFStringRef CFBundleGetResourcePath(const ShortString& name);
// The same path, built inside a pool of its own, so no pool need be open. +1.
CFStringRef CFBundleCopyResourcePath(const ShortString& name);

// --- Ranges and limits -------------------------------------------------------

// One line on standard output: "<location>, <length>".
void CFRangeShow(CFRange range);
// Despite its name: true when the location or the length is above 0 and the
// length is at least the location.
Boolean CFRangeEmpty(CFRange range);
// False when the location is negative, or location + length is below the
// location or above the bound.
Boolean CFRangeValidBounds(CFRange range, UInt32 bound);
// Cuts the length to end at the bound, then a negative length to 0, then a
// negative location to 0 (the length is not adjusted for that).
CFRange CFRangeConstrain(CFRange range, UInt32 bound);
CFLimit CFLimitMake(SInt32 first, SInt32 second);
CFLimitFloat CFLimitFloatMake(Float32 first, Float32 second);
Boolean CFLimitEmpty(CFLimit limit);
Boolean CFLimitFloatEmpty(CFLimitFloat limit);

// --- Contents copies ---------------------------------------------------------

// A new block of exactly 2 x length bytes: the UTF-16 units in the processor's
// byte order, no terminator (a valid empty block for the empty string); nil
// for nil or when no block can be had. The caller disposes of it.
Ptr CFStringCopyUnicodeString(CFStringRef text);
// A new data object of those bytes; nil when no block could be made. +1.
CFDataRef CFStringCopyData(CFStringRef text);
// A new block of length + 1 bytes holding the zero-terminated text in the
// encoding (Mac Roman by default); nil for a nil or empty string, or when the
// text cannot be represented in that many bytes (a character the encoding
// lacks, or multi-byte UTF-8). The caller disposes of it.
Ptr CFStringCopyCString(CFStringRef text, CFStringEncoding encoding = kCFStringEncodingMacRoman);
// Appends all bytes of `data`; nothing when it is not a data object.
void CFDataAppendData(CFMutableDataRef target, CFTypeRef data);
// A new data object of the range's bytes; nil when `data` is no data object
// or the range is not inside it. +1.
CFDataRef CFDataCreateWithDataRange(CFAllocatorRef allocator, CFTypeRef data, CFRange range);
// Copies all the data's bytes into the buffer when they fit in `capacity`;
// false (buffer untouched) when they do not or the object is no data.
Boolean CFDataGetBytes(CFTypeRef data, void* buffer, CFIndex capacity);

// --- Typed readers of stored values (shared by the typed getters) ----------------

// Whether `value` is not nil and of the CF type `type`.
inline bool CFIsType(CFTypeRef value, CFTypeID type)
{
    return value && CFGetTypeID(value) == type;
}

// A stored Boolean: false for nil and the false constant, true for every other value.
inline bool CFBooleanOf(CFTypeRef value)
{
    return value && value != kCFBooleanFalse;
}

// A stored string as a counted string (CFStringToShortString); empty for anything else.
inline ShortString CFShortStringOf(CFTypeRef value)
{
    return CFIsType(value, CFStringGetTypeID()) ? CFStringToShortString(static_cast<CFStringRef>(value))
                                                : ShortString();
}

// A stored number that reads exactly as a 32-bit integer: true, with the
// number in `out`; false with 0 for anything else (nil, another kind, a
// fraction, a value out of range). Each caller keeps its own rule for an
// absent value.
bool CFExactIntegerOf(CFTypeRef value, SInt32& out);
inline SInt32 CFIntegerOf(CFTypeRef value)
{
    SInt32 number;
    CFExactIntegerOf(value, number);
    return number;
}

// A stored number as a single-precision float: its value when it reads
// exactly as one, else its 64-bit value narrowed when that reads exactly (a
// double written by another tool reads as the nearest float); 0 for anything else.
Float32 CFFloatOf(CFTypeRef value);

// New stored values of the typed setters, owned by the returned reference
// (released at the end of the statement that stores them).
inline CFRef<CFNumberRef> CFNumberOf(SInt32 value)
{
    return CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
}

inline CFRef<CFNumberRef> CFNumberOf(Float32 value)
{
    return CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat32Type, &value));
}

// The bytes copied; no bytes when `bytes` is nil.
inline CFRef<CFDataRef> CFDataOf(UInt32 size, const void* bytes)
{
    return CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), bytes ? size : 0));
}

}   // namespace CFUtilities
