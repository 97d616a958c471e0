// Displays. A display's id is a 32-bit number taken from the monitor's
// identity (manufacturer, model and serial number as the monitor reports
// them; the connector name when it reports none), so the same monitor has
// the same id in every session and on every connector. Two monitors that
// report the same identity (twins without serial numbers) add their
// connector names to it. The ids are never 0.
//
// Display bounds are in the global display space: points, origin at the top
// left of the main display, y growing downwards. The main display is the
// desktop's primary screen. Without a GUI application there are no displays.
// Main thread only.
#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <cstdint>

using CGDirectDisplayID = uint32_t;
using CGError = int32_t;

inline constexpr CGDirectDisplayID kCGNullDirectDisplay = 0;
inline constexpr CGError kCGErrorSuccess = 0;
inline constexpr CGError kCGErrorFailure = 1000;
inline constexpr CGError kCGErrorIllegalArgument = 1001;

// kCGNullDirectDisplay when there is no display.
CGDirectDisplayID CGMainDisplayID();
// Up to maxDisplays ids, the main display first; *displayCount gets the
// number written (or, with a nil list, the number there is).
CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* activeDisplays, uint32_t* displayCount);
// CGRectZero for an unknown id.
CGRect CGDisplayBounds(CGDirectDisplayID display);
// In device pixels; 0 for an unknown id.
size_t CGDisplayPixelsWide(CGDirectDisplayID display);
size_t CGDisplayPixelsHigh(CGDirectDisplayID display);
// The part of the display that windows may take (without panels and
// docks), in the global display space; CGRectZero for an unknown id. Not a
// platform call: the window layers' way to ask.
CGRect CGDisplayAvailableBounds(CGDirectDisplayID display);

namespace CGDirectDisplayDetail {
// Not a platform call: the id of a monitor identity, as the displays get
// theirs (FNV-1a of the parts, never 0).
CGDirectDisplayID displayIDForIdentity(const char* manufacturer, const char* model, const char* serial,
                                       const char* connector, bool ambiguous);
}   // namespace CGDirectDisplayDetail
