/*
 * Makes an autoreleased shadow and sets its blur radius, touching no other property.
 */
#include "Units/Cocoa/NSShadowUtilities.h"

namespace NSShadowUtilities {

NSShadow* shadowWithBlurRadius(CGFloat radius)
{
    auto* shadow = NSAutorelease(new NSShadow);
    shadow->setShadowBlurRadius(radius);
    return shadow;
}

}   // namespace NSShadowUtilities
