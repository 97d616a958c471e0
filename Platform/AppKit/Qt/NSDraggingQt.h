// The drag on QDrag, and drops reaching a window's widget: the session's
// source callbacks and the destination protocol (NSDragging.h).
#pragma once

#include "Platform/AppKit/NSDragging.h"

class NSEvent;
class NSImage;
class NSPasteboard;
class NSView;
class NSWindow;
class QDragMoveEvent;
class QDropEvent;

namespace NSDraggingQt {

void runSession(NSView* view, NSImage* image, NSPoint at, NSEvent* event, NSPasteboard* pasteboard, id source,
                BOOL slideBack);

// From the window's widget; locations in the window's base coordinates.
// Entering is a move that finds the first destination.
void dragMove(NSWindow* window, QDragMoveEvent* event, NSPoint location);
void dragLeave(NSWindow* window);
void drop(NSWindow* window, QDropEvent* event, NSPoint location);
// The window goes: its destinations are let go.
void windowClosing(NSWindow* window);

}   // namespace NSDraggingQt
