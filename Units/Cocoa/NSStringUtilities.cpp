/*
 * Makes strings from numbers, and tests, cuts and splits strings, keeping no state. Both length
 * limits take the same steps: requireCount refuses a negative count before it is cast to unsigned,
 * then cutLength moves the cut off a surrogate pair. Functions that find nothing to cut or trim
 * answer the receiver itself, not a copy.
 */
#include "Units/Cocoa/NSStringUtilities.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"

#include <charconv>

namespace NSStringUtilities {

namespace {

void requireCount(SInt32 count, const char* method)
{
    if (count < 0)
        NSException::raise(NSRangeException, "%s: negative count %d", method, count);
}

// `length` units, or one fewer when the cut would split a surrogate pair.
NSUInteger cutLength(const NSString* self, NSUInteger length)
{
    // For "a" followed by one emoji (three units), a cut at 2 falls between the surrogates and
    // becomes 1. The test against the receiver's length keeps the read at `length` in range.
    if (length > 0 && length < self->length() && QChar::isHighSurrogate(self->characterAtIndex(length - 1)) &&
        QChar::isLowSurrogate(self->characterAtIndex(length)))
        return length - 1;
    return length;
}

}   // namespace

NSString* stringWithInteger(SInt32 value)
{
    return NSStringShortStringUtilities::stringWithShortString(std::to_string(value));
}

NSString* stringWithFloat(Float32 value)
{
    // The shortest text that reads back as the same float, in plain or
    // exponent form, whichever is shorter.
    char text[32];
    // One byte is held back from to_chars so that the terminating zero written at result.ptr stays
    // inside the buffer.
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = 0;
    return NSStringShortStringUtilities::stringWithShortString(text);
}

bool isInteger(const NSString* self)
{
    // intValue is also 0 for text without a leading number, so zero is accepted by its exact text
    // alone.
    return self && (self->intValue() != 0 || self->isEqualToString("0"_ns));
}

bool containsString(const NSString* self, const NSString* other)
{
    if (!self || !other || other->length() == 0)
        return false;
    return self->rangeOfString(other, NSCaseInsensitiveSearch).location != NSNotFound;
}

NSString* stringWithMaximumLength(const NSString* self, SInt32 maximum)
{
    requireCount(maximum, "stringWithMaximumLength:");
    if (self->length() <= static_cast<NSUInteger>(maximum))
        return const_cast<NSString*>(self);
    return self->substringToIndex(cutLength(self, static_cast<NSUInteger>(maximum)));
}

NSString* stringByTruncatingCharacters(const NSString* self, SInt32 count)
{
    requireCount(count, "stringByTruncatingCharacters:");
    if (self->length() <= static_cast<NSUInteger>(count))
        return const_cast<NSString*>(self);
    // The dots come on top of the count: "abcd" with count 3 gives "abc...", longer than the
    // receiver.
    return self->substringToIndex(cutLength(self, static_cast<NSUInteger>(count)))->stringByAppendingString("..."_ns);
}

bool isReturnKey(const NSString* self)
{
    return NSStringShortStringUtilities::shortUTF8String(self) == ShortString("\n");
}

NSString* component(const NSString* self, const ShortString& separator)
{
    NSString* text = NSStringShortStringUtilities::constantString(separator);
    if (!self || text->length() == 0)
        return nullptr;
    NSArray* parts = self->componentsSeparatedByString(text);
    // With "=" as separator, "a=b" splits into two parts and gives "b"; "a=b=c" splits into three
    // and gives nil.
    return parts->count() == 2 ? static_cast<NSString*>(parts->objectAtIndex(1)) : nullptr;
}

NSString* stringByTrimmingPrefix(const NSString* self, const NSString* prefix)
{
    if (!self)
        return nullptr;
    if (prefix && self->hasPrefix(prefix))
        return self->substringFromIndex(prefix->length());
    return const_cast<NSString*>(self);
}

}   // namespace NSStringUtilities

namespace NSMutableStringUtilities {

void deleteAllCharacters(NSMutableString* self)
{
    self->deleteCharactersInRange(NSMakeRange(0, self->length()));
}

}   // namespace NSMutableStringUtilities
