// ShortStringUtilities: searching, slicing, trimming, splitting and joining
// counted strings.
//
// Positions count from 1 (the length byte is never a character); a range of
// positions first..last includes both ends. Results are at most 255 bytes:
// what would pass that is dropped. Whitespace is tab, LF, CR and space; word
// characters are 0-9, A-Z, a-z and '_'. Arrays of components hold constant
// strings (CFUtilities::CFSTR) and use the type callbacks; a text that gives
// fewer than two components gives nil, not an array of one. Arguments
// outside their stated ranges give empty or zero answers; nothing raises.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFSet.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/ShortString.h"

#include <string_view>

// A counted string of at most 63 bytes (names, types, separators); the
// routines that return one cut it at 63 bytes.
using Str63 = ShortString;

// Bytes addressed by 32-bit positions, position 1 being the first byte.
using ExtendedCountedString = std::string_view;

namespace ShortStringUtilities {

enum ParseOption : UInt32 {
    kIgnoreWhiteSpace = 1,
    kReturnPartialResults = 2,
    kStrictCharacterSet = 4,
    kAlphaCharacterSet = 8,   // accepted; no effect
};
using ParseOptions = UInt32;

// --- Appending and writing ------------------------------------------------------

// Appends the character when the text holds fewer than 255 bytes.
void AppendStringCharacter(ShortString& text, char character);
// With `dropFront`, a text that has no room under the limit first keeps only
// its last limit - 1 characters (a sliding window); then the character is
// appended when the text is shorter than the limit (1 to 255).
void AppendStringCharacterWithLimit(ShortString& text, SInt16 limit, Boolean dropFront, char character);
// destination := destination + separator + text (the separator also when the
// destination is empty).
void JoinStrings(ShortString& destination, const ShortString& text, const Str63& separator);
// One line on standard output with CR, LF, space and tab shown as "#13",
// "#10", "/s" and "/t"; the shown text is cut at 255 bytes.
void WriteLn_ASCII(const ShortString& text);

// --- Tests and values -------------------------------------------------------

Boolean StringStartsWith(const ShortString& text, const ShortString& prefix);
// At least one character that is not whitespace.
Boolean StringContainsCharacters(const ShortString& text);
// First character is `opening` and last is `closing`; false for the empty text.
Boolean StringIsWrapped(const ShortString& text, char opening, char closing);
// Only digits, '-' and '.', in any order and number; true for the empty text.
Boolean StringIsNumber(const ShortString& text);
// The length is greater than the location and the location is not -1.
Boolean IsValidRange(CFRange range);
// Lower-cased, byte by byte up to the shorter length: true when a's byte is
// the smaller at the first difference; false for equal texts and prefixes.
Boolean CompareStringAlphaOrder(const ShortString& a, const ShortString& b);
// The sum of the byte values.
SInt32 CalculateStringValue(const ShortString& text);

// --- Positions and searches -------------------------------------------------------

// The number of whitespace characters before the first other one; 0 when
// the text is empty or all whitespace.
SInt16 GetFirstCharacter(const ShortString& text);
// The position of the last character that is not whitespace; 0 when none.
SInt16 GetLastCharacter(const ShortString& text);
// The first position at or after `start` holding the character; 0 when none.
SInt16 FindStringCharacter(const ShortString& text, char character, SInt16 start);
// location: the first position at or after `start` holding `opening`;
// length: the last position at or after `start` holding `closing`; 0 each
// when absent.
CFRange GetStringDelimiterRange(const ShortString& text, SInt16 start, char opening, char closing);
// The platform's find on the two texts as constant strings: a 0-based
// location, or location -1 and length 0 when absent.
CFRange StringFind(const ShortString& text, const ShortString& find, CFStringCompareFlags flags);
// The word among the valid characters of the text (all, or those whose
// one-character constant string is in `set`). Answers location 1 and the
// length for a text equal to the word; otherwise start and end positions of
// the match as the routine has always reported them (see the .cpp), or
// {0, 0}. A comparison past the word's last character never matches.
CFRange FindStringWord(const ShortString& text, const ShortString& word, CFSetRef set, ParseOptions options);

// --- Slices ------------------------------------------------------------------------

// The characters at first..last (cut to the text).
ShortString GetStringRange(const ShortString& text, SInt16 first, SInt16 last);
// The bytes at first..last (cut to the text), at most 255 of them.
ShortString GetExtendedStringRange(ExtendedCountedString text, SInt32 first, SInt32 last);
// The text without the positions first..last.
ShortString SliceString(const ShortString& text, SInt16 first, SInt16 last);
// Shortens the text by `count` bytes (cut to 0..length).
void ShrinkString(ShortString& text, SInt16 count);
// Removes `count` characters from each end; empty when twice the count
// reaches the length.
void TrimStringBounds(ShortString& text, SInt16 count);
// Mode 1: the first `count` characters; mode 0: the last `count` (the whole
// text when count reaches the length); any other mode: the empty text.
ShortString TruncateString(const ShortString& text, SInt16 count, SInt16 mode);
// Everything after the first occurrence of the character at or after `start`.
ShortString GetRangeAtChar(const ShortString& text, char character, SInt16 start);
// Before the first occurrence / after the last occurrence of the character;
// empty when it is absent or first / last.
ShortString GetStringPrefix(const ShortString& text, char character);
ShortString GetStringSuffix(const ShortString& text, char character);
// Without a non-empty prefix (the delimiter kept: "key=value" gives
// "=value") / without the last delimiter and a non-empty suffix ("file.txt"
// gives "file"); otherwise the text unchanged.
ShortString SliceStringPrefix(const ShortString& text, char character);
ShortString SliceStringSuffix(const ShortString& text, char character);
// After the position: whitespace skipped, then the run of other characters.
ShortString GetLeadingWord(const ShortString& text, SInt16 position);
// From the position towards the start: whitespace skipped, then the run of
// other characters, in text order.
ShortString GetTrailingWord(const ShortString& text, SInt16 position);

// --- Transformations ------------------------------------------------------------------

// Mac Roman case change, accented letters included (a letter whose other
// case Mac Roman lacks stays as it is).
ShortString LowercaseString(const ShortString& text);
ShortString UppercaseString(const ShortString& text);
ShortString ReverseString(const ShortString& text);
// Without whitespace.
ShortString CompactString(const ShortString& text);
// Only the word characters / only the other characters, in order.
ShortString StripWordSymbolCharacters(const ShortString& text);
ShortString StripWordAlphaCharacters(const ShortString& text);
// Only the characters whose one-character constant string is in the set.
ShortString StripWordWithCharacterSet(const ShortString& text, CFSetRef set);
// Every occurrence of the character replaced by the replacement (cut at 255).
ShortString ReplaceStringCharacter(const ShortString& text, char character, const ShortString& replacement);
// Every occurrence replaced with the compare flags, through a CFString of the
// Mac Roman bytes. With a replacement made, the CFString's counted form (so a
// result of 255 or more characters keeps 254); otherwise the text unchanged.
ShortString StringReplace(const ShortString& text, const ShortString& find, const ShortString& replacement,
                          CFStringCompareFlags flags);
// The text's length, its first characters from the overlay. The position is
// not used: the overlay always starts at the first character.
ShortString WriteToString(const ShortString& text, const ShortString& overlay, SInt16 position);
// As many tabs as the text holds anywhere.
ShortString GetTabIndent(const ShortString& text);
// Leading, then trailing runs of the character removed; a text made only of
// it is returned unchanged.
ShortString TrimString(const ShortString& text, char character);
// TrimString with space, tab, CR, LF and LF again, in that order.
ShortString TrimWhiteSpace(const ShortString& text);

// --- Components ----------------------------------------------------------------------

// The non-empty pieces between delimiters; nil for fewer than two. +1.
CFArrayRef ExplodeString(const ShortString& text, char delimiter);
// 0 when the text gives no component list.
SInt16 CountStringComponents(const ShortString& text, char delimiter);
// Element index - 1 as a counted string; empty for an index outside 1..count,
// a nil array or an element that is no string.
ShortString GetStringAtIndex(CFArrayRef array, SInt16 index);
ShortString GetStringComponentAtIndex(const ShortString& text, char delimiter, SInt16 index);
// With first and last above 0: the delimiter and element first, the
// delimiter and the next element, ... to element last; otherwise empty.
ShortString ImplodeString(CFArrayRef array, char delimiter, SInt16 first, SInt16 last);
// With a component list: the text becomes delimiter + component for each
// component first..last (those that exist); a nil list leaves it unchanged.
void GetStringDelimiterPack(ShortString& text, char delimiter, SInt16 first, SInt16 last);
// The text without `fromFront` components at the front and `fromBack` at the
// back, each with a leading delimiter ("/a/b/c" less one at the front gives
// "/b/c"; "/abc" less one gives "/").
ShortString TrimStringComponents(const ShortString& text, SInt16 fromFront, SInt16 fromBack, char delimiter);
// The variable gets a new array of the elements whose 1-based position is
// below `first`, and of those above `last` (an element that is both is added
// twice); the old array is released. A nil array stays nil.
void SliceResultsArray(CFArrayRef& array, SInt16 first, SInt16 last);
// Pieces of `size` characters (the last may be shorter); nil for fewer than
// two pieces. +1.
CFArrayRef ChunkString(const ShortString& text, SInt16 size);
// The contents of each group between `opening` and `closing` from `start`,
// in the order of their opening characters (outer before inner): a(b(c)d)e
// gives b(c)d, then c. Nesting is recorded to 32 levels (deeper groups are
// skipped) and a closing character with no open group is ignored. nil when
// there is no group. +1.
CFArrayRef GetStringNestedDelimiter(const ShortString& text, SInt16 start, char opening, char closing);
// Comparator of two position records: -1 when a's first is smaller, else 1.
CFComparisonResult SortNestedResultsToLinear(const void* a, const void* b, void* context);
// Matches a pattern with '*' wildcards against the text from `start` and
// answers what each star covered (by characters, or by words without
// `characterMatching`); nil when nothing was captured. +1.
CFArrayRef GetStringExpression(const ShortString& pattern, Boolean characterMatching, const ShortString& text,
                               SInt16 start, ParseOptions options);

// --- Pointer arrays -------------------------------------------------------------------

// A position record (an 8-byte memory block in a pointer array).
struct PositionRecord {
    SInt32 first;
    SInt32 last;
};

// Retain hands the block back unchanged; release disposes of a non-nil block.
const void* CFRetainPointerCallback(CFAllocatorRef allocator, const void* pointer);
void CFReleasePointerCallback(CFAllocatorRef allocator, const void* pointer);
// Arrays of memory blocks that own their blocks (no description or equality).
extern const CFArrayCallBacks kPointerArrayCallBacks;

}   // namespace ShortStringUtilities
