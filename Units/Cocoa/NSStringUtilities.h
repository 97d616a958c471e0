// NSStringUtilities: number texts, tests, slices and trimming of strings.
// stringByTrimmingSuffix is in CocoaUtilities.h (the foundation library uses
// it). Texts answered are autoreleased; counts and maximums are UTF-16
// units, and a cut never splits a surrogate pair (it keeps one unit fewer).
// A negative count or maximum raises NSRangeException.
#pragma once

#include "Units/Cocoa/CocoaUtilities.h"

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/ShortString.h"

class NSFont;

namespace NSStringUtilities {

// Decimal text, with a minus sign for negatives.
NSString* stringWithInteger(SInt32 value);
// The shortest decimal text that reads back as the same float, in plain or
// exponent form, whichever is shorter ("0.1", "100", "1e+20", "-2.5");
// "nan", "inf" and "-inf" for those.
NSString* stringWithFloat(Float32 value);
// intValue is not 0, or the receiver is exactly "0" ("12abc" is, "00" is not).
bool isInteger(const NSString* self);
// Case-insensitive search.
bool containsString(const NSString* self, const NSString* other);
// The receiver when it has at most `maximum` units, else its first `maximum`.
NSString* stringWithMaximumLength(const NSString* self, SInt32 maximum);
// The receiver when it has at most `count` units, else its first `count`
// followed by "..." (three full stops).
NSString* stringByTruncatingCharacters(const NSString* self, SInt32 count);
// The receiver is exactly one line feed.
bool isReturnKey(const NSString* self);
// The text after the separator when it occurs exactly once, "" when it ends
// the receiver; nil when it occurs no time or more than once.
NSString* component(const NSString* self, const ShortString& separator);
// The receiver without one leading occurrence of the prefix, else the receiver.
NSString* stringByTrimmingPrefix(const NSString* self, const NSString* prefix);

// sizeWithAttributes: with the font as the only attribute (nil: the system
// font of 12 points).
NSSize sizeWithFont(const NSString* self, NSFont* font);

// Where width truncation puts the ellipsis.
constexpr SInt32 kTruncateTail = 0;
constexpr SInt32 kTruncateMiddle = 1;
constexpr SInt32 kTruncateHead = 2;

// The receiver (an immutable copy) when it fits the width drawn with the
// attributes on one line; otherwise the longest shortening of it that fits,
// with "..." (three full stops) at the position: at the end (tail), where
// the middle was taken out (middle) or at the start (head). Texts shorten
// by whole user-perceived characters, so no surrogate pair, combining
// sequence or emoji is ever cut. When nothing fits, "..." alone, whatever
// its width. Any other position answers the receiver unchanged. Widths are
// single-precision and compared with <=. nil for a nil receiver.
//
// The answer is the one that removing one character at a time until the
// text fits would give, wherever widths grow with the text; the search
// guesses the cut from one layout of the receiver and confirms it by
// measuring the candidate and the next longer one.
NSString* stringByTruncating(const NSString* self, const NSDictionary* attributes, Float32 maximumWidth,
                             SInt32 position);
// The same with the font as the only attribute.
NSString* stringByTruncatingWithFont(const NSString* self, NSFont* font, Float32 maximumWidth, SInt32 position);
// The receiver itself when, wrapped at the box's width, it is no higher than
// the box; otherwise (a new mutable string) the longest text with its middle
// taken out and "..." in its place that fits, or "..." alone. Shortens by
// user-perceived characters, like the width truncation.
NSString* stringByTruncatingWithBounds(const NSString* self, const NSDictionary* attributes, NSSize bounds);

// The receiver itself as its toll-free CoreFoundation type; not retained.
inline CFStringRef cfType(const NSString* self)
{
    return self;
}

}   // namespace NSStringUtilities

namespace NSMutableStringUtilities {

// Empties the string.
void deleteAllCharacters(NSMutableString* self);

}   // namespace NSMutableStringUtilities
