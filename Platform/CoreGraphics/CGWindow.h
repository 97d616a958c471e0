// Window capture: an image of what the screen shows in a rectangle.
//
// Knowingly different: the capture is of the screen as it is composed, in
// the rectangle asked for, so windows above the reference window are in it
// too and the list options do not choose windows (an X11 server has no
// image of each window apart). The rectangle is in global display
// coordinates (origin at the top left of the main display, y down);
// CGRectInfinite takes every screen, and CGRectNull (the bounds of the
// chosen windows) is not supported: nil. With Qt's offscreen platform only a
// rectangle that lies within one shown window can be captured.
#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <cstdint>

using CGWindowID = uint32_t;
using CGWindowListOption = uint32_t;
using CGWindowImageOption = uint32_t;

inline constexpr CGWindowID kCGNullWindowID = 0;

inline constexpr CGWindowListOption kCGWindowListOptionAll = 0;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenOnly = 1 << 0;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenAboveWindow = 1 << 1;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenBelowWindow = 1 << 2;
inline constexpr CGWindowListOption kCGWindowListOptionIncludingWindow = 1 << 3;
inline constexpr CGWindowListOption kCGWindowListExcludeDesktopElements = 1 << 4;

inline constexpr CGWindowImageOption kCGWindowImageDefault = 0;
inline constexpr CGWindowImageOption kCGWindowImageBoundsIgnoreFraming = 1 << 0;
inline constexpr CGWindowImageOption kCGWindowImageShouldBeOpaque = 1 << 1;
inline constexpr CGWindowImageOption kCGWindowImageOnlyShadows = 1 << 2;
inline constexpr CGWindowImageOption kCGWindowImageBestResolution = 1 << 3;
inline constexpr CGWindowImageOption kCGWindowImageNominalResolution = 1 << 4;

// +1: the screen's pixels in the rectangle (at the screens' own pixel
// density), RGBA; nil when the rectangle is empty or null, no screen shows
// any of it, or the platform cannot capture it. kCGWindowImageShouldBeOpaque
// makes what no screen shows black rather than clear.
CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption listOption, CGWindowID windowID,
                                   CGWindowImageOption imageOption);
