/*
 * Finds screens and converts their frames around a base screen, the one whose frame starts at (0,
 * 0). Only the base screen gives up kMenuBarHeight, and its height is what localFrame measures the
 * others against. displayID connects a screen to the calls that know it by display number.
 */
#include "Units/Cocoa/NSScreenUtilities.h"

#include "Platform/Carbon/HIWindows.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Units/Utilities/CFUtilities.h"

namespace NSScreenUtilities {

NSScreen* baseScreen()
{
    for (id object : *NSScreen::screens()) {
        auto* screen = static_cast<NSScreen*>(object);
        const NSRect frame = screen->frame();
        if (frame.origin.x == 0 && frame.origin.y == 0)
            return screen;
    }
    // Reached when no screen starts at the origin.
    return NSScreen::mainScreen();
}

namespace {

bool isBase(const NSScreen* screen)
{
    NSScreen* base = baseScreen();
    return base && screen && base->isEqual(screen);
}

}   // namespace

NSRect frameExcludingMenuBar(const NSScreen* self)
{
    if (!self)
        return NSZeroRect;
    NSRect frame = self->frame();
    if (isBase(self)) {
        frame.origin.y = 0;
        // AppKit's y grows upwards, so shortening the height takes the strip off the top and
        // leaves the bottom edge in place.
        frame.size.height -= kMenuBarHeight;
    }
    return frame;
}

NSRect localFrame(const NSScreen* self)
{
    if (!self)
        return NSZeroRect;
    NSRect frame = self->frame();
    if (isBase(self)) {
        frame.origin.y += kMenuBarHeight;
        frame.size.height -= kMenuBarHeight;
        return frame;
    }
    NSScreen* base = baseScreen();
    const CGFloat baseHeight = base ? base->frame().size.height : 0;
    // Flips y to count down from the base screen's top. With a base 900 high, a screen 600 high at
    // y = 100 gives 900 - 600 - 100 = 200.
    frame.origin.y = CGFloat(double(baseHeight) - frame.size.height - frame.origin.y);
    return frame;
}

NSRect boundingFrameForDevices()
{
    NSRect bounds = NSZeroRect;
    for (id object : *NSScreen::screens())
        bounds = CGRectUnion(bounds, static_cast<NSScreen*>(object)->frame());
    return bounds;
}

CGDirectDisplayID displayID(const NSScreen* self)
{
    if (!self)
        return 0;
    auto* number = dynamic_cast<NSNumber*>(
        self->deviceDescription()->objectForKey(CFUtilities::CFSTR(ShortString("NSScreenNumber"))));
    // A missing entry, or one that is not a number, gives 0, as a nil screen does.
    return number ? number->unsignedIntValue() : 0;
}

NSScreen* screenForDisplay(CGDirectDisplayID display)
{
    for (id object : *NSScreen::screens()) {
        auto* screen = static_cast<NSScreen*>(object);
        if (displayID(screen) == display)
            return screen;
    }
    return nullptr;
}

NSRect availablePositioningBounds(const NSScreen* self)
{
    HIRect bounds = NSZeroRect;
    if (!self || HIWindowGetAvailablePositioningBounds(displayID(self), kHICoordSpaceScreenPixel, &bounds) != noErr)
        return NSZeroRect;
    return bounds;
}

}   // namespace NSScreenUtilities
