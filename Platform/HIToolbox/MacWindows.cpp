/*
 * Translates window frames and points between QuickDraw's 16-bit, y-down global coordinates and
 * Cocoa's y-up ones. Both directions flip around the top of the primary screen, which is read
 * afresh on each conversion. GetPort and SetPort share one current port, and since a port is just
 * the window under another type, the point conversions cast it back to find the window's origin.
 */
#include "Platform/HIToolbox/MacWindows.h"

#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSArray.h"

#include <cmath>

namespace {

// A plain pointer that holds no reference, so the window set here has to stay alive while point
// conversions use it.
GrafPtr g_port = nullptr;

// The height of the primary screen, where global y = 0 is its top; 0
// without screens (then global and Cocoa's y only differ in sign).
double primaryHeight()
{
    NSArray* screens = NSScreen::screens();
    if (!screens || screens->count() == 0)
        return 0;
    const NSRect frame = static_cast<NSScreen*>(screens->objectAtIndex(0))->frame();
    return double(frame.origin.y) + frame.size.height;
}

SInt16 clamp16(double value)
{
    // Rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2. The limits are applied while the
    // value is still a double, because converting one that does not fit in SInt16 is undefined.
    const double whole = std::floor(value + 0.5);
    return SInt16(whole < -32768 ? -32768 : whole > 32767 ? 32767 : whole);
}

// The window's content top left in global coordinates.
void originOf(NSWindow* window, double& left, double& top)
{
    const NSRect frame = window->frame();
    left = frame.origin.x;
    top = primaryHeight() - (double(frame.origin.y) + frame.size.height);
}

}   // namespace

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, ::Rect* globalBounds)
{
    if (!window)
        return errInvalidWindowRef;
    if (!globalBounds || (regionCode != kWindowStructureRgn && regionCode != kWindowContentRgn))
        return paramErr;
    NSWindow* cocoa = NSWindowFromWindowRef(window);
    double left, top;
    originOf(cocoa, left, top);
    const NSRect frame = cocoa->frame();
    *globalBounds =
        ::Rect{clamp16(top), clamp16(left), clamp16(top + frame.size.height), clamp16(left + frame.size.width)};
    return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const ::Rect* globalBounds)
{
    if (!window)
        return errInvalidWindowRef;
    if (!globalBounds || (regionCode != kWindowStructureRgn && regionCode != kWindowContentRgn))
        return paramErr;
    // Reversed edges give a zero width or height instead of a negative one.
    const double width = std::max(0, int(globalBounds->right) - globalBounds->left);
    const double height = std::max(0, int(globalBounds->bottom) - globalBounds->top);
    // Cocoa places a frame by its bottom edge. With a primary height of 900, top 100 and bottom
    // 400, the height is 300 and y is 900 - 100 - 300 = 500; originOf gets the top back as 900 -
    // (500 + 300) = 100.
    const NSRect frame{{CGFloat(globalBounds->left), CGFloat(primaryHeight() - globalBounds->top - height)},
                       {CGFloat(width), CGFloat(height)}};
    NSWindowFromWindowRef(window)->setFrame(frame, YES);
    return noErr;
}

CGrafPtr GetWindowPort(WindowRef window)
{
    return reinterpret_cast<CGrafPtr>(window);
}

WindowRef GetWindowFromPort(CGrafPtr port)
{
    return reinterpret_cast<WindowRef>(port);
}

void GetPort(GrafPtr* port)
{
    if (port)
        *port = g_port;
}

void SetPort(GrafPtr port)
{
    g_port = port;
}

void GlobalToLocal(Point* point)
{
    if (!point || !g_port)
        return;
    double left, top;
    originOf(NSWindowFromWindowRef(GetWindowFromPort(g_port)), left, top);
    *point = Point{clamp16(point->v - top), clamp16(point->h - left)};
}

void LocalToGlobal(Point* point)
{
    if (!point || !g_port)
        return;
    double left, top;
    originOf(NSWindowFromWindowRef(GetWindowFromPort(g_port)), left, top);
    *point = Point{clamp16(point->v + top), clamp16(point->h + left)};
}
