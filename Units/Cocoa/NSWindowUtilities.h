// NSWindowUtilities: full-screen frames, the window as its own first
// responder, and content sizes that keep the other side of the frame.
#pragma once

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/CGDirectDisplay.h"

namespace NSWindowUtilities {

// The main screen's frame without the menu bar, displayed.
void makeFullScreen(NSWindow* self);
// The same on the screen of that display; the main screen when none has it.
void makeFullScreenInDisplay(NSWindow* self, CGDirectDisplayID display);
void makeWindowFirstResponder(NSWindow* self);
// setContentSize: with the window's current frame height (or width): the
// frame's, not the content rectangle's.
void setContentWidth(NSWindow* self, float width);
void setContentHeight(NSWindow* self, float height);

}   // namespace NSWindowUtilities
