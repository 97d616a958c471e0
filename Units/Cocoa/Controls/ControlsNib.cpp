/*
 * Turns the "frame" entry of an object description into a rectangle, checking its form before it
 * reads a number.
 */
#include "Units/Cocoa/Controls/ControlsNib.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

namespace ControlsNib {

NSRect frameOf(const NSDictionary* properties)
{
    // The cast checks nothing, so isKindOfClass has to pass before count() and the elements are
    // used. A null dictionary ends like a missing key.
    auto* value = properties ? static_cast<NSArray*>(properties->objectForKey("frame"_ns)) : nullptr;
    if (!value || !value->isKindOfClass(NSArray::classObject()) || value->count() != 4)
        return NSRect{};
    CGFloat numbers[4];
    for (NSUInteger i = 0; i < 4; ++i) {
        id element = value->objectAtIndex(i);
        if (!element->isKindOfClass(NSNumber::classObject()))
            return NSRect{};
        numbers[i] = CGFloat(static_cast<NSNumber*>(element)->doubleValue());
    }
    return NSMakeRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

}   // namespace ControlsNib
