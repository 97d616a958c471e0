// NSStringShortStringUtilities: the bridge between counted strings and
// NSString. Toward Cocoa a counted string's bytes are UTF-8 (up to its first
// zero byte), made into an interned constant string once per distinct text;
// back, a string is its UTF-8 bytes cut to 255.
#pragma once

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/ShortString.h"

namespace NSStringShortStringUtilities {

// The interned constant string of the counted string's bytes up to the first
// zero byte, read as UTF-8 (a byte sequence that is not UTF-8 becomes U+FFFD).
// Never retained or released by its users.
NSString* constantString(const ShortString& text);

// The receiver's UTF-8 bytes, at most 255 of them, cut before a character
// that would not fit whole, so the text stays valid UTF-8. nil gives the
// empty counted string.
ShortString shortUTF8String(const NSString* self);
// An autoreleased copy of the constant string, of the receiving class: an
// NSMutableString when `receiver` is NSMutableString's class (or a subclass).
NSString* stringWithShortString(Class receiver, const ShortString& text);
inline NSString* stringWithShortString(const ShortString& text)
{
    return stringWithShortString(NSString::classObject(), text);
}
// alloc + initWithShortString: a new immutable string (+1).
NSString* initWithShortString(const ShortString& text);
// The low 8 bits of the UTF-16 unit at the index; raises NSRangeException past the end.
UInt8 charAtIndex(const NSString* self, UInt32 index);
// compare: with the constant string answers the same order (case-sensitive).
bool compareWithShortString(const NSString* self, const ShortString& text);
// The receiver has no characters.
bool isEmpty(const NSString* self);

}   // namespace NSStringShortStringUtilities
