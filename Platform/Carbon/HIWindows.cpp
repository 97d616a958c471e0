/*
 * Reports a display's usable area in points, or scaled to device pixels.
 */
#include "Platform/Carbon/HIWindows.h"

OSStatus HIWindowGetAvailablePositioningBounds(CGDirectDisplayID inDisplay, HICoordinateSpace inSpace,
                                               HIRect* outAvailableRect)
{
    if (!outAvailableRect || (inSpace != kHICoordSpace72DPIGlobal && inSpace != kHICoordSpaceScreenPixel))
        return paramErr;
    const CGRect bounds = CGDisplayBounds(inDisplay);
    // Empty bounds count as an unknown display, which also rules out dividing by a zero width
    // below.
    if (CGRectIsEmpty(bounds))
        return paramErr;
    CGRect available = CGDisplayAvailableBounds(inDisplay);
    if (inSpace == kHICoordSpaceScreenPixel) {
        // One factor, taken from the width, serves both axes: 3840 pixels over 1920 points gives
        // 2, so y = 30 becomes 60.
        const double scale = double(CGDisplayPixelsWide(inDisplay)) / bounds.size.width;
        available = CGRectMake(CGFloat(available.origin.x * scale), CGFloat(available.origin.y * scale),
                               CGFloat(available.size.width * scale), CGFloat(available.size.height * scale));
    }
    *outAvailableRect = available;
    return noErr;
}
