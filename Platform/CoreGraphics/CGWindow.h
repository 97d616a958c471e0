// Window capture: an image of the desktop and of this process's windows in
// a rectangle.
//
// Knowingly different: the capture is composed from what this process
// knows, never read off the screen, so no other program's window is ever in
// it: the desktop (its desktop manager's window, or the desktop picture)
// unless the option excludes desktop elements or asks for windows above,
// and over it this process's windows that the option chooses, each from its
// own content. With a reference window the list options choose those below
// it, above it and itself; below no window (kCGNullWindowID) is the
// desktop's own level; on-screen only or all is every shown window of ours.
// A reference window that is not one of our shown ones gives nil. The
// rectangle is in global display coordinates (origin at the top left of the
// main display, y down); CGRectInfinite takes every screen, and CGRectNull
// (the bounds of the chosen windows) is not supported: nil.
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

// +1: the pixels in the rectangle (at the screens' own pixel density), RGBA;
// nil when the rectangle is empty or null, or nothing can be captured (no
// window layer, not a shown window of ours). kCGWindowImageShouldBeOpaque
// makes what nothing covers black rather than clear.
CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption listOption, CGWindowID windowID,
                                   CGWindowImageOption imageOption);
