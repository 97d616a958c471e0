// NSViewUtilities: drawing contexts, first responder, ancestors, images
// and screen conversions of a view, and NSViewFading, fades of its alpha.
#pragma once

#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGImage.h"

class NSImage;

namespace NSViewUtilities {

// +view: an autoreleased view of the class, made with its plain init.
template <class View>
View* view()
{
    return NSAutorelease(new View);
}

void setNeedsDisplay(NSView* self);
// The current graphics context's port (nil outside drawing).
CGContextRef CGContext(NSView* self);
// The current context flipped about the view's bounds.
CGContextRef flippedContext(NSView* self);
// The view has a window and is its first responder.
BOOL isFirstResponder(const NSView* self);
// Makes the view its window's first responder; without a window, writes
// "Warning: view can't become first responder until a window is set."
// and does nothing else.
void makeFirstResponder(NSView* self);
// The nearest ancestor whose class is exactly the class (subclasses do not
// count), or nil.
NSView* superviewOfClass(const NSView* self, Class cls);
// A new image (+1) of the view's rectangle as it draws, subviews included.
CGImageRef copyCGImage(NSView* self, NSRect rect);
CGImageRef copyCGImage(NSView* self);
// An autoreleased image of the bounds whose pixels carry the opacity.
NSImage* viewImage(NSView* self, float opacity);
NSRect convertRectToScreen(const NSView* self, NSRect rect);
NSRect convertRectFromScreen(const NSView* self, NSRect rect);
NSPoint convertPointToScreen(const NSView* self, NSPoint point);
NSPoint convertPointFromScreen(const NSView* self, NSPoint point);
// The rectangle of the view in another window's coordinates (through the
// screen).
NSRect convertRectToWindow(const NSView* self, NSRect rect, const NSWindow* window);

}   // namespace NSViewUtilities

namespace NSViewFading {

inline constexpr float kDefaultDuration = 0.5f;

// From alpha 0 to 1, layer-backed, with the animation's delegate (or nil).
// Nothing is hidden, removed or restored at the end.
void fadeIn(NSView* self, id delegate, float duration);
// From the current alpha to 0.
void fadeOut(NSView* self, id delegate, float duration);
inline void fadeIn(NSView* self)
{
    fadeIn(self, nullptr, kDefaultDuration);
}
inline void fadeOut(NSView* self)
{
    fadeOut(self, nullptr, kDefaultDuration);
}

}   // namespace NSViewFading
