/*
 * Makes borderless windows and hands each to setUp, a static function that also accepts other
 * kinds of NSWindow; both factories return autoreleased windows, so a caller that keeps one must
 * retain it.
 */
#include "Units/Cocoa/Controls/NSTransparentWindow.h"

#include "Platform/AppKit/NSColor.h"

NS_DEFINE_CLASS(NSTransparentWindow, NSWindow)

NSTransparentWindow::NSTransparentWindow(NSRect contentRect)
    : NSWindow(contentRect, NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO)
{
    setUp(this);
}

NSTransparentWindow* NSTransparentWindow::fullScreenWindow()
{
    return NSAutorelease(new NSTransparentWindow(NSMakeRect(0, 0, 0, 0)));
}

NSTransparentWindow* NSTransparentWindow::windowOfSize(NSSize size)
{
    return NSAutorelease(new NSTransparentWindow(NSMakeRect(0, 0, size.width, size.height)));
}

void NSTransparentWindow::setUp(NSWindow* window)
{
    window->setMovableByWindowBackground(NO);
    window->setBackgroundColor(NSColor::clearColor());
    // Needed beside the clear color: a window marked opaque is composited as if nothing behind it
    // could show.
    window->setOpaque(NO);
    window->setHasShadow(NO);
    window->setExcludedFromWindowsMenu(YES);
}
