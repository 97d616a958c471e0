/*
 * Converts fonts to and from a small dictionary and describes them as text. What fontInfo writes,
 * fontWithInfo can read back, so the two keys must stay the same in both.
 */
#include "Units/Cocoa/NSFontUtilities.h"

#include "Platform/CoreFoundation/NSNumber.h"

#include <cmath>

namespace NSFontUtilities {

NSFont* fontWithInfo(const NSDictionary* info)
{
    if (!info)
        return NSFont::systemFontOfSize(12.0);
    // The casts give null for a missing value as well as for one of the wrong class, so one test
    // covers both.
    auto* name = dynamic_cast<const NSString*>(info->objectForKey("name"_ns));
    auto* size = dynamic_cast<const NSNumber*>(info->objectForKey("size"_ns));
    if (!name || !size)
        return nullptr;
    return NSFont::fontWithName(name, size->floatValue());
}

NSMutableDictionary* fontInfo(const NSFont* self)
{
    NSMutableDictionary* info = NSMutableDictionary::dictionary();
    info->setObject(self->fontName(), "name"_ns);
    info->setObject(NSNumber::numberWithFloat(static_cast<float>(self->pointSize())), "size"_ns);
    return info;
}

NSString* nameAndSizeString(const NSFont* self)
{
    // The default rounding mode rounds halves to the even neighbour.
    const int size = static_cast<int>(std::nearbyint(self->pointSize()));
    // 12.5 points reads "12pt" and 13.5 reads "14pt".
    return NSString::stringWithFormat("%@ %dpt", self->displayName(), size);
}

CGFloat lineHeight(const NSFont* self)
{
    return self->defaultLineHeightForFont();
}

}   // namespace NSFontUtilities
