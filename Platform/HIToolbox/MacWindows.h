// Carbon windows over AppKit's: a WindowRef is one of our NSWindows (cast
// with NSWindowFromWindowRef and WindowRefFromNSWindow), and its QuickDraw
// port is the window itself.
//
// Global coordinates are QuickDraw's: origin at the top left of the primary
// screen, y down; a window's local coordinates have their origin at the top
// left of its content. Windows here have no frame of their own (the window
// manager draws title bars), so the structure and content regions are the
// same rectangle. Main thread only.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/Carbon/QuickDraw.h"

class NSWindow;

inline NSWindow* NSWindowFromWindowRef(WindowRef window)
{
    return reinterpret_cast<NSWindow*>(window);
}
inline WindowRef WindowRefFromNSWindow(NSWindow* window)
{
    return reinterpret_cast<WindowRef>(window);
}

using WindowRegionCode = UInt16;
constexpr WindowRegionCode kWindowStructureRgn = 32;
constexpr WindowRegionCode kWindowContentRgn = 33;
constexpr OSStatus errInvalidWindowRef = -5600;

// paramErr for another region code or a nil rectangle.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, ::Rect* globalBounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const ::Rect* globalBounds);

// --- QuickDraw ports: a window's port is the window.
struct OpaqueGrafPtr;
using GrafPtr = OpaqueGrafPtr*;
using CGrafPtr = GrafPtr;
CGrafPtr GetWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);
// The current port; nil until one is set.
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
// Between global coordinates and the current port's local ones; nothing
// without a current port.
void GlobalToLocal(Point* point);
void LocalToGlobal(Point* point);
