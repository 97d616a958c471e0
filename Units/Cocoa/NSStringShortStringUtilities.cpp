/*
 * Converts in both directions without keeping state: the factories and the comparison first pass
 * through constantString and work on the string it interns, while shortUTF8String does its own
 * measuring and cutting.
 */
#include "Units/Cocoa/NSStringShortStringUtilities.h"

#include <cstring>

namespace NSStringShortStringUtilities {

NSString* constantString(const ShortString& text)
{
    // The search is bounded by the counted length, so it needs no terminator; the five bytes "ab",
    // zero, "cd" give length 2.
    const void* zero = std::memchr(text.data(), 0, text.length());
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text.data()) : text.length();
    return NSConstantUTF8String(text.data(), length);
}

ShortString shortUTF8String(const NSString* self)
{
    if (!self)
        return ShortString();
    const char* bytes = self->UTF8String();
    size_t length = std::strlen(bytes);
    if (length > ShortString::kMaxLength) {
        // A three-byte character at offsets 254 to 256 makes bytes[255] a continuation byte, so
        // the length steps back to 254.
        length = ShortString::kMaxLength;
        // Back to the start of the character that byte 256 continues.
        while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    return ShortString(bytes, length);
}

NSString* stringWithShortString(Class receiver, const ShortString& text)
{
    NSString* constant = constantString(text);
    if (receiver && receiver->isSubclassOfClass(NSMutableString::classObject()))
        return NSMutableString::stringWithString(constant);
    return NSString::stringWithString(constant);
}

NSString* initWithShortString(const ShortString& text)
{
    return new NSString(constantString(text)->qString());
}

UInt8 charAtIndex(const NSString* self, UInt32 index)
{
    // Units above 0xFF lose their high byte: U+0141 answers 0x41, the same as "A".
    return static_cast<UInt8>(self->characterAtIndex(index) & 0xFF);
}

bool compareWithShortString(const NSString* self, const ShortString& text)
{
    // nil equals no text, not even the empty one.
    return self && self->compare(constantString(text)) == NSOrderedSame;
}

bool isEmpty(const NSString* self)
{
    return !self || self->length() == 0;
}

}   // namespace NSStringShortStringUtilities
