// CoreFoundation's string functions over our NSString (CFStringRef is
// `const NSString*`). Ownership follows the CF rule: Create and Copy hand over
// a +1 reference, Get hands over nothing. Lengths, indexes and ranges count
// UTF-16 units. Allocators are accepted and ignored.
//
// Where the platform would crash on a nil string or a range outside the
// string, these functions return 0, false or nil (or clamp the range) instead:
// nothing here throws.
//
// There is no CFSTR macro: the system's own CFUtilities::CFSTR carries that
// name. Literals are "text"_cf; __CFStringMakeConstantString is the maker.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cstdarg>

class NSArray;
class NSMutableArray;
class NSData;
class NSDictionary;
class NSLocale;
using CFArrayRef = const NSArray*;
using CFMutableArrayRef = NSMutableArray*;
using CFDataRef = const NSData*;
using CFDictionaryRef = const NSDictionary*;
using CFLocaleRef = const NSLocale*;

// Classic counted (Pascal) strings: a length byte, then the text.
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using ConstStr255Param = const unsigned char*;
using Str255 = unsigned char[256];

// --- Encodings -------------------------------------------------------------

using CFStringEncoding = UInt32;
constexpr CFStringEncoding kCFStringEncodingMacRoman = 0;
constexpr CFStringEncoding kCFStringEncodingISOLatin1 = 0x0201;
constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
constexpr CFStringEncoding kCFStringEncodingUnicode = 0x0100;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
constexpr CFStringEncoding kCFStringEncodingNonLossyASCII = 0x0BFF;
constexpr CFStringEncoding kCFStringEncodingUTF16 = 0x0100;
constexpr CFStringEncoding kCFStringEncodingUTF16BE = 0x10000100;
constexpr CFStringEncoding kCFStringEncodingUTF16LE = 0x14000100;
constexpr CFStringEncoding kCFStringEncodingInvalidId = 0xFFFFFFFFU;

// Known encodings map both ways; any other CF value v maps to v | 0x80000000
// and back, as the platform does.
NSStringEncoding CFStringConvertEncodingToNSStringEncoding(CFStringEncoding encoding);
CFStringEncoding
CFStringConvertNSStringEncodingToEncoding(NSStringEncoding encoding);   // kCFStringEncodingInvalidId when unknown
Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding);
CFStringEncoding CFStringGetSystemEncoding();   // Mac Roman, as on the platform
// Bytes needed at most for `length` UTF-16 units; kCFNotFound on overflow.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);

// --- Creating --------------------------------------------------------------

CFTypeID CFStringGetTypeID();

// nil when the bytes are not valid in the encoding (invalid UTF-8, a byte
// above 127 in ASCII, an odd number of UTF-16 bytes...).
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr, CFStringEncoding encoding);
// With isExternalRepresentation, UTF-16 bytes without a byte-order mark are
// big-endian; without it, in the processor's order. A leading byte-order mark
// is honoured and dropped either way (and a UTF-8 one too).
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars);
// printf conversions plus %@ (an object's description, "(null)" for nil) and
// positional arguments (%1$@). formatOptions is ignored (pass nullptr).
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...);
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                                 CFStringRef format, va_list arguments);
// An immutable string's copy is the same object, retained.
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range);
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc,
                                         CFIndex maxLength);   // maxLength 0 = no limit; not enforced
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString);
// nil when the string cannot be converted and lossByte is 0. A UTF-16
// representation starts with a byte-order mark.
CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString, CFStringEncoding encoding,
                                               UInt8 lossByte);
// The pieces between separators (the whole string when the separator does
// not occur, empty pieces kept).
CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef theString,
                                                  CFStringRef separatorString);
CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef theArray, CFStringRef separatorString);

// Constant strings: one immortal object per distinct byte text for the life
// of the process, the bytes read as Mac Roman (ASCII below 128). Thread-safe.
CFStringRef __CFStringMakeConstantString(const char* cStr);

// --- Reading ---------------------------------------------------------------

CFIndex CFStringGetLength(CFStringRef theString);
UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx);   // 0 outside the string
void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer);
// The string's own storage: valid until the string changes or goes.
const UniChar* CFStringGetCharactersPtr(CFStringRef theString);
// Zero-terminated. false (and an empty buffer) when the text does not fit in
// bufferSize bytes with its terminator or cannot be represented.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// Length byte first; false when the text needs more than 255 bytes or
// bufferSize - 1, or cannot be represented.
Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding);
// A pointer cached in the string for immutable strings that convert; nil for
// mutable strings and UTF-16 (callers then use CFStringGetCString).
const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);
// Converts the units of `range` as far as they go and returns how many were
// converted. A character the encoding lacks becomes lossByte, or ends the
// conversion there when lossByte is 0. A character whose bytes do not fit in
// maxBufLen ends it too (a surrogate pair is never split). A nil buffer
// measures only. With isExternalRepresentation, UTF-16 output starts with a
// byte-order mark. usedBufLen (may be nil) receives the bytes written.
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen);
// The leading decimal integer after white space (0 when none; clamped to the
// 32-bit range on overflow).
SInt32 CFStringGetIntValue(CFStringRef str);
double CFStringGetDoubleValue(CFStringRef str);   // 0.0 when the text does not start with a number
// Line terminators: LF, CR, CR LF, NEL, U+2028, U+2029.
void CFStringGetLineBounds(CFStringRef theString, CFRange range, CFIndex* lineBeginIndex, CFIndex* lineEndIndex,
                           CFIndex* contentsEndIndex);

// --- Comparing and finding ---------------------------------------------------

using CFStringCompareFlags = CFOptionFlags;
enum : CFStringCompareFlags {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64,
    kCFCompareDiacriticInsensitive = 128,
    kCFCompareWidthInsensitive = 256,
    kCFCompareForcedOrdering = 512,
};

// Literal (UTF-16 unit order) unless kCFCompareNonliteral asks for canonical
// equivalence; kCFCompareLocalized uses the process locale's collation.
CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2, CFStringCompareFlags compareOptions);
CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2, CFRange rangeToCompare,
                                              CFStringCompareFlags compareOptions);
// {kCFNotFound, 0} when absent or when stringToFind is empty.
CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions);
Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange* result);
Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix);   // false for an empty prefix
Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix);

// --- Changing a mutable string ---------------------------------------------

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
// Appends nothing when the bytes are not valid in the encoding.
void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding);
void CFStringAppendPascalString(CFMutableStringRef theString, ConstStr255Param pStr, CFStringEncoding encoding);
void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars);
void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format, ...);
void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format,
                                      va_list arguments);
void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr);
void CFStringDelete(CFMutableStringRef theString, CFRange range);
void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement);
void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement);
// Replaces the non-overlapping occurrences within the range; returns how many.
CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind, CFStringRef replacementString,
                               CFRange rangeToSearch, CFStringCompareFlags compareOptions);
// The locale is ignored: case mapping is the Unicode default.
void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef locale);
void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef locale);
void CFStringCapitalize(CFMutableStringRef theString, CFLocaleRef locale);
// Removes every repetition of trimString at both ends.
void CFStringTrim(CFMutableStringRef theString, CFStringRef trimString);
void CFStringTrimWhitespace(CFMutableStringRef theString);   // spaces, tabs and line breaks

// --- Surrogates --------------------------------------------------------------

inline Boolean CFStringIsSurrogateHighCharacter(UniChar character)
{
    return character >= 0xD800 && character <= 0xDBFF;
}
inline Boolean CFStringIsSurrogateLowCharacter(UniChar character)
{
    return character >= 0xDC00 && character <= 0xDFFF;
}
inline UInt32 CFStringGetLongCharacterForSurrogatePair(UniChar surrogateHigh, UniChar surrogateLow)
{
    return ((UInt32(surrogateHigh) - 0xD800) << 10) + (UInt32(surrogateLow) - 0xDC00) + 0x10000;
}
