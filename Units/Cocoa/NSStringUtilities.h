// NSStringUtilities: number texts, tests, slices and trimming of strings.
// stringByTrimmingSuffix is in CocoaUtilities.h (the foundation library uses
// it). Texts answered are autoreleased; counts and maximums are UTF-16
// units, and a cut never splits a surrogate pair (it keeps one unit fewer).
// A negative count or maximum raises NSRangeException.
#pragma once

#include "Units/Cocoa/CocoaUtilities.h"

#include "Platform/CoreFoundation/ShortString.h"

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
