/*
 * Turns the property values of an interface file, held as strings, numbers, arrays and
 * dictionaries, into geometry, colours, fonts, images and selectors. The plain readers cast
 * without looking at the value's class, so a caller must have checked it. The readers whose names
 * end in In look up a key first, test the class of what they find, and only then hand it to a
 * plain reader or return a fallback. No state is kept beyond a constant table of colour names.
 */
#include "Platform/AppKit/NSNibValues.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <cstring>
#include <iterator>

namespace NSNibValues {

namespace {

// Neither the array, the index nor the element's class is checked, so the caller must know all
// three; frameIn does so through isNumbers.
CGFloat at(id value, NSUInteger index)
{
    return CGFloat(static_cast<NSNumber*>(static_cast<NSArray*>(value)->objectAtIndex(index))->doubleValue());
}

id valueIn(const NSDictionary* properties, const char* key)
{
    // A null dictionary reads like a missing key, so a factory given no properties still gets its
    // fallbacks.
    return properties ? properties->objectForKey(NSString::stringWithUTF8String(key)) : nullptr;
}

// The table holds functions, not colours, so it can be constexpr and a colour is asked for only
// when its name is met.
struct NamedColor {
    const char* name;
    NSColor* (*make)();
};

constexpr NamedColor kNamedColors[] = {
    {"blackColor", NSColor::blackColor},
    {"darkGrayColor", NSColor::darkGrayColor},
    {"grayColor", NSColor::grayColor},
    {"lightGrayColor", NSColor::lightGrayColor},
    {"whiteColor", NSColor::whiteColor},
    {"clearColor", NSColor::clearColor},
    {"redColor", NSColor::redColor},
    {"greenColor", NSColor::greenColor},
    {"blueColor", NSColor::blueColor},
    {"controlColor", NSColor::controlColor},
    {"controlBackgroundColor", NSColor::controlBackgroundColor},
    {"controlTextColor", NSColor::controlTextColor},
    {"disabledControlTextColor", NSColor::disabledControlTextColor},
    {"textColor", NSColor::textColor},
    {"textBackgroundColor", NSColor::textBackgroundColor},
    {"selectedTextBackgroundColor", NSColor::selectedTextBackgroundColor},
    {"windowBackgroundColor", NSColor::windowBackgroundColor},
    {"gridColor", NSColor::gridColor},
    {"headerColor", NSColor::headerColor},
    {"shadowColor", NSColor::shadowColor},
};

}   // namespace

NSString* string(id value)
{
    return static_cast<NSString*>(value);
}

NSNumber* number(id value)
{
    return static_cast<NSNumber*>(value);
}

BOOL boolean(id value)
{
    return number(value)->boolValue();
}

NSInteger integer(id value)
{
    return number(value)->integerValue();
}

double real(id value)
{
    return number(value)->doubleValue();
}

NSRect rect(id value)
{
    // The order is x, y, width, height: [10, 20, 300, 40] is 300 wide and 40 high at (10, 20).
    return NSMakeRect(at(value, 0), at(value, 1), at(value, 2), at(value, 3));
}

NSSize size(id value)
{
    return NSMakeSize(at(value, 0), at(value, 1));
}

NSPoint point(id value)
{
    return NSMakePoint(at(value, 0), at(value, 1));
}

NSColor* color(id value)
{
    if (value->isKindOfClass(NSString::classObject())) {
        const char* name = string(value)->UTF8String();
        for (const NamedColor& named : kNamedColors)
            if (std::strcmp(named.name, name) == 0)
                return named.make();
        return nullptr;
    }
    const auto* array = static_cast<NSArray*>(value);
    // The fourth number is the alpha and may be left out: [1, 0, 0] is opaque red, [1, 0, 0, 0.5]
    // the same at half strength.
    return NSColor::colorWithCalibratedRed(at(value, 0), at(value, 1), at(value, 2),
                                           array->count() > 3 ? at(value, 3) : 1);
}

NSFont* font(id value)
{
    const auto* description = static_cast<NSDictionary*>(value);
    const double size = real(description->objectForKey("size"_ns));
    id name = description->objectForKey("name"_ns);
    id bold = description->objectForKey("bold"_ns);
    // A name wins over "bold", which only picks between the two system fonts.
    if (name && name->isKindOfClass(NSString::classObject()))
        return NSFont::fontWithName(string(name), size);
    return bold && isBoolean(bold) && boolean(bold) ? NSFont::boldSystemFontOfSize(size)
                                                    : NSFont::systemFontOfSize(size);
}

NSImage* image(id value)
{
    return NSImage::imageNamed(string(value));
}

SEL selector(id value)
{
    // An empty string gives a null selector instead of registering an empty name.
    return string(value)->length() ? sel_registerName(string(value)->UTF8String()) : nullptr;
}

NSRect frameIn(const NSDictionary* properties, NSRect fallback)
{
    id value = valueIn(properties, "frame");
    return value && isNumbers(value, 4) ? rect(value) : fallback;
}

NSString* stringIn(const NSDictionary* properties, const char* key)
{
    id value = valueIn(properties, key);
    return value && value->isKindOfClass(NSString::classObject()) ? string(value) : nullptr;
}

BOOL booleanIn(const NSDictionary* properties, const char* key, BOOL fallback)
{
    id value = valueIn(properties, key);
    return value && isBoolean(value) ? boolean(value) : fallback;
}

NSInteger integerIn(const NSDictionary* properties, const char* key, NSInteger fallback)
{
    id value = valueIn(properties, key);
    // A boolean also passes the NSNumber test, so without the second check true would be read as a
    // number.
    return value && value->isKindOfClass(NSNumber::classObject()) && !isBoolean(value) ? integer(value) : fallback;
}

bool isBoolean(const NSObject* value)
{
    return value->isKindOfClass(NSCFBoolean::classObject());
}

bool isNumbers(const NSObject* value, NSUInteger count)
{
    if (!value->isKindOfClass(NSArray::classObject()))
        return false;
    const auto* array = static_cast<const NSArray*>(value);
    if (array->count() != count)
        return false;
    // Booleans are refused here for the same reason: [0, 0, true, 10] is not four numbers.
    for (id element : *array)
        if (!element->isKindOfClass(NSNumber::classObject()) || isBoolean(element))
            return false;
    return true;
}

}   // namespace NSNibValues
