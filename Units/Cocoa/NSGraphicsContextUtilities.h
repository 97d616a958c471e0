// NSGraphicsContextUtilities: the current context flipped about a rectangle.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreGraphics/CGContext.h"

namespace NSGraphicsContextUtilities {

// The current graphics context's port, translated by (0, 2y + h) and
// scaled by (1, -1): the rectangle maps onto itself upside down. No state
// is saved, so the flip stays until the caller restores a state saved
// before. nil without a current context.
CGContextRef flippedContext(NSRect rect);

}   // namespace NSGraphicsContextUtilities
