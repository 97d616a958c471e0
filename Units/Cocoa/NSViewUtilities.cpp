/*
 * Wraps drawing, focus, snapshots, coordinates and fades of a view, mostly with a quiet answer for
 * nil. Snapshots run from viewImage through both forms of copyCGImage, each handing its caller a
 * reference to release. Point conversions go through the rectangle ones, which pass through the
 * window's coordinates. Both fades end in one shared function that installs an animation and then
 * sets the alpha through the animator.
 */
#include "Units/Cocoa/NSViewUtilities.h"

#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Units/Cocoa/NSGraphicsContextUtilities.h"
#include "Units/Cocoa/NSImageUtilities.h"

#include <cstdio>

namespace NSViewUtilities {

void setNeedsDisplay(NSView* self)
{
    if (self)
        self->setNeedsDisplay(YES);
}

CGContextRef CGContext(NSView* self)
{
    (void)self;
    // The view plays no part in the answer; it depends only on which context is current at the
    // call.
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    return current ? current->graphicsPort() : nullptr;
}

CGContextRef flippedContext(NSView* self)
{
    return self ? NSGraphicsContextUtilities::flippedContext(self->bounds()) : nullptr;
}

BOOL isFirstResponder(const NSView* self)
{
    return self && self->window() && self->window()->firstResponder() == self;
}

void makeFirstResponder(NSView* self)
{
    if (!self)
        return;
    if (!self->window()) {
        std::printf("Warning: view can't become first responder until a window is set.\n");
        std::fflush(stdout);
        return;
    }
    self->window()->makeFirstResponder(self);
}

NSView* superviewOfClass(const NSView* self, Class cls)
{
    // The search starts at the superview, so the view itself is never the answer.
    for (NSView* above = self ? self->superview() : nullptr; above; above = above->superview())
        if (above->isMemberOfClass(cls))
            return above;
    return nullptr;
}

CGImageRef copyCGImage(NSView* self, NSRect rect)
{
    if (!self)
        return nullptr;
    // The view's display cached into pixels, then a copy the caller owns.
    CGImageRef cached = const_cast<CGImageRef>(self->copyImageOfRect(rect));
    if (!cached)
        return nullptr;
    CGImageRef copy = CGImageCreateCopy(cached);
    CGImageRelease(cached);
    return copy;
}

CGImageRef copyCGImage(NSView* self)
{
    return self ? copyCGImage(self, self->bounds()) : nullptr;
}

NSImage* viewImage(NSView* self, float opacity)
{
    CGImageRef cached = copyCGImage(self);
    if (!cached)
        return nullptr;
    NSImage* source = NSImageUtilities::imageWithCGImage(cached);
    // Released before the test on `source`, so the reference from copyCGImage is given up on both
    // paths.
    CGImageRelease(cached);
    if (!source)
        return nullptr;
    // The cached display drawn at the opacity onto a clear image of its
    // size: what copying the image onto itself at that fraction gives, its
    // pixels now carrying the opacity. (Drawing an image into itself would
    // blend the copy with the pixels already there.)
    auto* image = NSAutorelease(new NSImage(source->size()));
    image->lockFocus();
    // An empty source rectangle stands for the whole image. The drawing lands in `image` only
    // between lockFocus and unlockFocus.
    source->drawAtPoint(NSZeroPoint, NSZeroRect, NSCompositeSourceOver, CGFloat(opacity));
    image->unlockFocus();
    return image;
}

NSRect convertRectToScreen(const NSView* self, NSRect rect)
{
    if (!self || !self->window())
        return rect;
    // A nil view stands for the window's own coordinates, so the rectangle goes from view to
    // window and then from window to screen. Without a window it comes back unchanged.
    return self->window()->convertRectToScreen(self->convertRectToView(rect, nullptr));
}

NSRect convertRectFromScreen(const NSView* self, NSRect rect)
{
    if (!self || !self->window())
        return rect;
    // The same two steps in reverse order: screen to window, then window to view.
    return self->convertRect(self->window()->convertRectFromScreen(rect), nullptr);
}

NSPoint convertPointToScreen(const NSView* self, NSPoint point)
{
    // The point travels as the origin of a 1 by 1 rectangle, whose size is then dropped.
    return convertRectToScreen(self, NSMakeRect(point.x, point.y, 1, 1)).origin;
}

NSPoint convertPointFromScreen(const NSView* self, NSPoint point)
{
    return convertRectFromScreen(self, NSMakeRect(point.x, point.y, 1, 1)).origin;
}

NSRect convertRectToWindow(const NSView* self, NSRect rect, const NSWindow* window)
{
    if (!window)
        return rect;
    // The screen is the common ground, so the view may belong to a different window than the
    // target.
    return window->convertRectFromScreen(convertRectToScreen(self, rect));
}

}   // namespace NSViewUtilities

namespace NSViewFading {

namespace {

void fade(NSView* self, id delegate, float duration, CGFloat to)
{
    self->setWantsLayer(YES);
    self->display();
    CABasicAnimation* animation = CABasicAnimation::animation();
    animation->setDuration(double(duration));
    if (delegate)
        animation->setDelegate(delegate);
    // The animator looks up its animation by the key "alphaValue", so this must come before the
    // alpha is set; otherwise the duration and delegate would not apply. It replaces the view's
    // whole animations dictionary.
    self->setAnimations(NSDictionary::dictionary({{"alphaValue"_ns, animation}}));
    self->animator()->setAlphaValue(to);
}

}   // namespace

void fadeIn(NSView* self, id delegate, float duration)
{
    if (!self)
        return;
    // Set directly, not through the animator, so the view jumps to 0 at once. Without this, a view
    // already at alpha 1 would fade from 1 to 1.
    self->setAlphaValue(0);
    fade(self, delegate, duration, 1);
}

void fadeOut(NSView* self, id delegate, float duration)
{
    if (self)
        fade(self, delegate, duration, 0);
}

}   // namespace NSViewFading
