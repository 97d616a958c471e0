/*
 * Changes a window's frame, content size or first responder on behalf of callers that may hold no
 * window. Every routine does nothing for a nil window, and the full-screen pair also leaves the
 * frame alone when no screen can be found.
 */
#include "Units/Cocoa/NSWindowUtilities.h"

#include "Platform/AppKit/NSScreen.h"
#include "Units/Cocoa/NSScreenUtilities.h"

namespace NSWindowUtilities {

void makeFullScreen(NSWindow* self)
{
    if (NSScreen* screen = NSScreen::mainScreen(); self && screen)
        self->setFrame(NSScreenUtilities::frameExcludingMenuBar(screen), YES);
}

void makeFullScreenInDisplay(NSWindow* self, CGDirectDisplayID display)
{
    if (!self)
        return;
    NSScreen* screen = NSScreenUtilities::screenForDisplay(display);
    if (!screen)
        screen = NSScreen::mainScreen();
    // The main screen can be nil as well, so the fallback is tested before its frame is used.
    if (screen)
        self->setFrame(NSScreenUtilities::frameExcludingMenuBar(screen), YES);
}

void makeWindowFirstResponder(NSWindow* self)
{
    if (self)
        self->makeFirstResponder(self);
}

void setContentWidth(NSWindow* self, float width)
{
    if (self)
        self->setContentSize(NSMakeSize(CGFloat(width), self->frame().size.height));
}

void setContentHeight(NSWindow* self, float height)
{
    if (self)
        self->setContentSize(NSMakeSize(self->frame().size.width, CGFloat(height)));
}

}   // namespace NSWindowUtilities
