// NSScreenUtilities: the base screen, frames without the menu bar, frames in
// flipped coordinates, display ids and positioning bounds.
//
// The menu bar is a fixed 22 points, as the system was written for. This
// desktop has no such bar; keeping the strip a constant keeps every frame
// derived from it the same on every desktop and in every session, whatever
// panels a desktop shows (frames and window positions themselves never
// include it: screen frames are the displays' whole areas).
#pragma once

#include "Platform/AppKit/NSScreen.h"

namespace NSScreenUtilities {

constexpr CGFloat kMenuBarHeight = 22.0f;

// The first screen whose frame origin is (0, 0); else the main screen.
NSScreen* baseScreen();
// The frame; for the base screen, origin y 0 and the height less the menu bar.
NSRect frameExcludingMenuBar(const NSScreen* self);
// The frame flipped about the base screen (origin at its top left, y down);
// for the base screen without the menu bar strip.
NSRect localFrame(const NSScreen* self);
// The union of every screen's frame, from (0, 0, 0, 0).
NSRect boundingFrameForDevices();
// The "NSScreenNumber" of the device description.
CGDirectDisplayID displayID(const NSScreen* self);
// The first screen with the id; nil when none.
NSScreen* screenForDisplay(CGDirectDisplayID display);
// In screen pixels; (0, 0, 0, 0) when the display gives none.
NSRect availablePositioningBounds(const NSScreen* self);

}   // namespace NSScreenUtilities
