#include "Units/Cocoa/CocoaDebugPrinting.h"

#include "Platform/Foundation/NSLog.h"

#include <cstdio>
#include <string>

namespace CocoaUtilities {

void NSLog(const ShortString& text)
{
    ::NSLog("%s", text.str().c_str());
}

void NSShow(id object)
{
    CFShow(object);
}

void NSShow(NSRange range)
{
    std::printf("location: %lu, length: %lu\n", range.location, range.length);
    std::fflush(stdout);
}

NSRange NSRangeConstrain(NSRange range, UInt32 length)
{
    const NSUInteger limit = length;
    if (range.location > limit)
        range.location = limit;
    // Compared as a distance from the end, so no sum can overflow.
    if (range.length > limit - range.location)
        range.length = limit - range.location;
    return range;
}

}   // namespace CocoaUtilities
