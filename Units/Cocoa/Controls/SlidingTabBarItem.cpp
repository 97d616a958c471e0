/*
 * Moves a bar item in and out of view with one repeating timer shared by both directions. Pointer
 * entry and exit call show and hide, which start the timer only while sliding is enabled and name
 * the step it is to run. Each tick shifts the origin, and the tick that reaches the limit stops
 * the timer. The step selectors must stand in the class's method table, because the timer calls
 * them by name.
 */
#include "Units/Cocoa/Controls/SlidingTabBarItem.h"

#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Foundation/NSTimer.h"

NS_DEFINE_CLASS(NSSlidingTabBarItem, NSImageAndTextBarItem,
                NS_METHOD(NSSlidingTabBarItem, "showAnimation:", showAnimation),
                NS_METHOD(NSSlidingTabBarItem, "hideAnimation:", hideAnimation))

namespace {
constexpr double kSlideInterval = 1.0 / 60;
constexpr CGFloat kSlideStep = 3;
}   // namespace

NSSlidingTabBarItem::~NSSlidingTabBarItem()
{
    NSRelease(m_slideTimer);
}

NSPoint NSSlidingTabBarItem::startLocation() const
{
    const CGFloat barMinY = itemBar() ? NSMinY(itemBar()->frame()) : 0;
    return NSMakePoint(NSMinX(frame()), barMinY - frame().size.height + exposedAmount());
}

void NSSlidingTabBarItem::invalidateTimer()
{
    if (!m_slideTimer)
        return;
    // The member is emptied before the timer is touched, because invalidating makes the timer let
    // go of the item it retains.
    NSTimer* timer = m_slideTimer;
    m_slideTimer = nullptr;
    timer->invalidate();
    timer->release();
}

void NSSlidingTabBarItem::startTimer(const char* selector)
{
    // A slide already running is stopped first; otherwise two timers would pull the item in
    // opposite directions.
    invalidateTimer();
    m_slideTimer = NSRetain(
        NSTimer::scheduledTimerWithTimeInterval(kSlideInterval, this, sel_registerName(selector), nullptr, YES));
}

void NSSlidingTabBarItem::show()
{
    if (m_slidingEnabled)
        startTimer("showAnimation:");
}

void NSSlidingTabBarItem::hide()
{
    if (m_slidingEnabled)
        startTimer("hideAnimation:");
}

void NSSlidingTabBarItem::showAnimation(NSTimer*)
{
    const CGFloat bottom = itemBar() ? NSMinY(itemBar()->bounds()) : 0;
    NSPoint origin = frame().origin;
    origin.y -= kSlideStep;
    // The last step is cut to land exactly on the limit: from y 26 with bottom 0, eight ticks
    // reach 2 and the ninth, at -1, is set to 0.
    if (origin.y <= bottom) {
        origin.y = bottom;
        invalidateTimer();
    }
    setFrameOrigin(origin);
}

void NSSlidingTabBarItem::hideAnimation(NSTimer*)
{
    const CGFloat top = frame().size.height - exposedAmount();
    NSPoint origin = frame().origin;
    origin.y += kSlideStep;
    if (origin.y >= top) {
        origin.y = top;
        invalidateTimer();
    }
    setFrameOrigin(origin);
}

void NSSlidingTabBarItem::mouseEntered(NSEvent*)
{
    show();
}

void NSSlidingTabBarItem::mouseExited(NSEvent*)
{
    hide();
}

void NSSlidingTabBarItem::drawBackground()
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!current)
        return;
    CGContextRef context = current->CGContext();
    CGContextSetRGBFillColor(context, 0, 0, 0, 0.5);
    CGContextFillRect(context, bounds());
}

void NSSlidingTabBarItem::drawRect(NSRect dirtyRect)
{
    // Drawn before the superclass so that the image and text lie over the half-transparent black.
    drawBackground();
    NSImageAndTextBarItem::drawRect(dirtyRect);
}
