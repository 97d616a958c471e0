// HIToolbox window placement: the part of a display that windows may take.
#pragma once

#include "Platform/Carbon/MacErrors.h"
#include "Platform/CoreGraphics/CGDirectDisplay.h"

using HIRect = CGRect;
using HICoordinateSpace = UInt32;
constexpr HICoordinateSpace kHICoordSpace72DPIGlobal = 1;
constexpr HICoordinateSpace kHICoordSpaceScreenPixel = 2;

// The display's area without the desktop's panels and docks, in global
// display coordinates (origin at the top left of the main display, y down):
// points in the 72-dpi space, device pixels in the screen-pixel space.
// paramErr for an unknown display, another space or a nil result.
OSStatus HIWindowGetAvailablePositioningBounds(CGDirectDisplayID inDisplay, HICoordinateSpace inSpace,
                                               HIRect* outAvailableRect);
