/*
 * Reads typed values out of a dictionary by counted-string key. The readers share one lookup that
 * copes with a nil dictionary. Those that convert then test the value's class before casting it,
 * so a value of an unexpected class falls through to the default instead of being misread. Nothing
 * is kept between calls.
 */
#include "Units/Cocoa/NSDictionaryShortStringHelpers.h"

#include "Platform/CoreFoundation/NSNumber.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"

namespace NSDictionaryShortStringHelpers {

namespace {

// The nil test comes before the key is converted, so a nil dictionary reads exactly like one
// without the key.
id valueOf(const NSDictionary* self, const ShortString& key)
{
    return self ? self->objectForKey(NSStringShortStringUtilities::constantString(key)) : nullptr;
}

const NSNumber* asNumber(id value)
{
    // The static_cast is valid only because the class test has passed; subclasses pass it too.
    return value && value->isKindOfClass(NSNumber::classObject()) ? static_cast<const NSNumber*>(value) : nullptr;
}

const NSString* asString(id value)
{
    return value && value->isKindOfClass(NSString::classObject()) ? static_cast<const NSString*>(value) : nullptr;
}

}   // namespace

bool isSet(const NSDictionary* self, const ShortString& key)
{
    return valueOf(self, key) != nullptr;
}

SInt32 NSDictionaryShortStringHelpers_intForKey(const NSDictionary* self, const ShortString& key)
{
    id value = valueOf(self, key);
    // The number is tried first, then the string: a stored 12 and a stored "12" both give 12,
    // while an array gives 0. A stored 0 looks the same as a missing key, so callers that care
    // must ask isSet.
    if (const NSNumber* number = asNumber(value))
        return number->intValue();
    if (const NSString* text = asString(value))
        return text->intValue();
    return 0;
}

Float32 NSDictionaryShortStringHelpers_floatForKey(const NSDictionary* self, const ShortString& key)
{
    id value = valueOf(self, key);
    if (const NSNumber* number = asNumber(value))
        return number->floatValue();
    if (const NSString* text = asString(value))
        return text->floatValue();
    return 0;
}

bool NSDictionaryShortStringHelpers_boolForKey(const NSDictionary* self, const ShortString& key)
{
    id value = valueOf(self, key);
    if (const NSNumber* number = asNumber(value))
        return number->boolValue();
    if (const NSString* text = asString(value))
        return text->boolValue();
    return false;
}

ShortString NSDictionaryShortStringHelpers_stringForKey(const NSDictionary* self, const ShortString& key)
{
    // A missing or non-string value arrives here as nil, and the conversion is relied on to turn
    // that into the empty string.
    return NSStringShortStringUtilities::shortUTF8String(asString(valueOf(self, key)));
}

id NSDictionaryShortStringHelpers_objForKey(const NSDictionary* self, const ShortString& key)
{
    return valueOf(self, key);
}

}   // namespace NSDictionaryShortStringHelpers
