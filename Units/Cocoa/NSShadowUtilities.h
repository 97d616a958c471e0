// NSShadowUtilities, the extension group of NSShadow.
#pragma once

#include "Platform/AppKit/NSShadow.h"

namespace NSShadowUtilities {

// A new autoreleased shadow with that blur radius; offset and colour the defaults.
NSShadow* shadowWithBlurRadius(CGFloat radius);

}   // namespace NSShadowUtilities
