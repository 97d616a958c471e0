/*
 * Slides a window in and out at the left (edge 0), right (1) or top (2) of the screen, when told
 * to or when the pointer rests on its background view. The view turns mouse and drag events into
 * timers, whose ticks call slideOut or slideIn on the controller. startSlide runs a repeating
 * timer that calls step until the window reaches its end position, or moves it at once when the
 * duration is zero. The delegate hears of the start and end. While the window is moving, neither
 * the collapsed nor the expanded flag is set.
 */
#include "Units/Cocoa/Controls/USlideWindowController.h"

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSTimer.h"
#include "Units/Cocoa/CGUtilitiesStrings.h"

#include <cmath>
#include <cstdio>
#include <string>

NS_DEFINE_CLASS(NSSlideWindowController, NSWindowController,
                NS_METHOD(NSSlideWindowController, "slideOutAnimation:", slideOutAnimation),
                NS_METHOD(NSSlideWindowController, "slideInAnimation:", slideInAnimation),
                NS_METHOD(NSSlideWindowController, "windowWillClose:", windowWillClose))

NS_DEFINE_CLASS(NSSlideWindowBackgroundView, NSView,
                NS_METHOD(NSSlideWindowBackgroundView, "mouseEnteredAfterDelay:", mouseEnteredAfterDelay),
                NS_METHOD(NSSlideWindowBackgroundView, "mouseExitedAfterDelay:", mouseExitedAfterDelay))

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Flushed so that the line appears at once even when output goes to a file or pipe.
    std::fflush(stdout);
}

}   // namespace

// --- NSSlideWindowController

NSSlideWindowController::NSSlideWindowController(NSWindow* window) : NSWindowController(window)
{
    m_slideRatio = 6.0f;
    // This is the time between two steps, not that of the whole slide.
    setAnimationDuration(1.0f / 60);
    setSlidingEnabled(YES);
    // reposition reads m_collapsed, so the flag is set first and the window starts out parked.
    m_collapsed = YES;
    m_expanded = NO;
    reposition();
    if (window)
        window->setDelegate(this);
}

NSSlideWindowController::~NSSlideWindowController()
{
    invalidateTimer();
    NSRelease(m_delegate);
    // NSWindow does not retain its delegate, so the pointer would be left dangling. A delegate
    // that someone else has set stays.
    if (NSWindow* own = isWindowLoaded() ? window() : nullptr; own && own->delegate() == this)
        own->setDelegate(nullptr);
}

void NSSlideWindowController::setDelegate(id delegate)
{
    // Retained first: if the same object is passed again, releasing first could destroy it.
    NSRetain(delegate);
    NSRelease(m_delegate);
    m_delegate = delegate;
}

void NSSlideWindowController::tellDelegate(const char* selector)
{
    const SEL sel = sel_registerName(selector);
    // Delegate methods are optional, and they receive the window, not this controller.
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, window());
}

NSRect NSSlideWindowController::screenFrame() const
{
    // The first screen is the one with the menu bar, while mainScreen follows the key window;
    // positions therefore do not change with the focus.
    NSArray* screens = NSScreen::screens();
    NSScreen* screen =
        screens && screens->count() ? static_cast<NSScreen*>(screens->objectAtIndex(0)) : NSScreen::mainScreen();
    return screen ? screen->frame() : NSMakeRect(0, 0, 0, 0);
}

CGFloat NSSlideWindowController::minimumSlideAmount()
{
    const NSRect frame = window() ? window()->frame() : NSZeroRect;
    // A floor of a fifteenth of the window's size limits a slide to about 15 steps, a quarter of a
    // second at 60 steps a second.
    return m_slideEdge == 2 ? frame.size.height / 15 : frame.size.width / 15;
}

CGFloat NSSlideWindowController::exposedAmount()
{
    const NSRect frame = window() ? window()->frame() : NSZeroRect;
    const NSRect screen = screenFrame();
    // For the left edge this is the part off screen, for the others the part on screen. Sliding
    // out, a left window therefore starts fast and slows down, while a right or top window speeds
    // up.
    switch (m_slideEdge) {
    case 0:
        return std::fabs(NSMinX(frame));
    case 1:
        return NSMaxX(screen) - NSMinX(frame);
    case 2:
        return NSMaxY(screen) - NSMenu::menuBarHeight() - NSMinY(frame);
    default:
        return 0;
    }
}

CGFloat NSSlideWindowController::startLocation()
{
    const NSRect frame = window() ? window()->frame() : NSZeroRect;
    const NSRect screen = screenFrame();
    // Leaves m_exposedEdge points on screen for the pointer to reach: a left window 300 wide with
    // 10 exposed parks at x = -290.
    switch (m_slideEdge) {
    case 0:
        return -(frame.size.width - m_exposedEdge);
    case 1:
        return NSMaxX(screen) - m_exposedEdge;
    case 2:
        return NSMaxY(screen) - NSMenu::menuBarHeight() - m_exposedEdge;
    default:
        return 0;
    }
}

CGFloat NSSlideWindowController::destinationLocation()
{
    const NSRect frame = window() ? window()->frame() : NSZeroRect;
    const NSRect screen = screenFrame();
    switch (m_slideEdge) {
    case 0:
        return 0;
    case 1:
        return NSMaxX(screen) - (frame.size.width - m_exposedEdge);
    case 2:
        return NSMaxY(screen) - NSMenu::menuBarHeight() - frame.size.height;
    default:
        return 0;
    }
}

CGFloat NSSlideWindowController::movingCoordinate()
{
    const NSRect frame = window()->frame();
    return m_slideEdge == 2 ? frame.origin.y : frame.origin.x;
}

void NSSlideWindowController::moveTo(CGFloat position)
{
    NSWindow* own = window();
    NSPoint origin = own->frame().origin;
    // Only the sliding axis changes, so the window keeps its place along the edge; reposition sets
    // the other coordinate to 0.
    if (m_slideEdge == 2)
        origin.y = position;
    else if (m_slideEdge == 0 || m_slideEdge == 1)
        origin.x = position;
    own->setFrameOrigin(origin);
}

void NSSlideWindowController::reposition()
{
    NSWindow* own = window();
    if (!own || m_slideEdge < 0 || m_slideEdge > 2)
        return;
    const CGFloat position = m_collapsed ? startLocation() : destinationLocation();
    own->setFrameOrigin(m_slideEdge == 2 ? NSMakePoint(0, position) : NSMakePoint(position, 0));
}

BOOL NSSlideWindowController::shouldClose()
{
    if (!m_slidingEnabled)
        return NO;
    const SEL sel = sel_registerName("slideWindowShouldClose:");
    // The answer comes back as an object pointer, and non-null means yes. A delegate without the
    // method leaves closing allowed.
    if (m_delegate && m_delegate->respondsToSelector(sel))
        return m_delegate->performSelector(sel, window()) != nullptr;
    return YES;
}

void NSSlideWindowController::slideOut()
{
    startSlide(true);
}

void NSSlideWindowController::slideIn()
{
    startSlide(false);
}

// The two directions mirror each other: out ends expanded at the
// destination, in ends collapsed at the parked position.
void NSSlideWindowController::startSlide(bool out)
{
    BOOL& running = out ? m_slidingOut : m_slidingIn;
    BOOL& other = out ? m_slidingIn : m_slidingOut;
    // A slide already going this way is left to finish, so a timer found further down belongs to
    // the opposite direction.
    if (running || !m_slidingEnabled || !window())
        return;
    say(out ? "NSSlideWindowController.slideOut" : "NSSlideWindowController.slideIn");
    // Set before the delegate is told, so that the same slide started again from the delegate
    // returns at the test above. An immediate slide leaves it off, as no step follows to clear it.
    if (m_animationDuration > 0)
        running = YES;
    tellDelegate(out ? "slideWindowWillExpand:" : "slideWindowWillCollapse:");
    // A reversal goes on from where the window is, and reposition would make it jump. That is kept
    // for the first slide, when the window may have been moved or resized since construction.
    if (m_slideTimer) {
        invalidateTimer();
        other = NO;
    } else if (!m_didSlideFirstTime) {
        reposition();
    }
    if (m_animationDuration > 0) {
        m_slideTimer = NSTimer::scheduledTimerWithTimeInterval(
            m_animationDuration, this, sel_registerName(out ? "slideOutAnimation:" : "slideInAnimation:"), nullptr,
            YES);
    } else {
        // Set before moving, because reposition picks the parked position by m_collapsed.
        m_expanded = out;
        m_collapsed = !out;
        if (out)
            moveTo(destinationLocation());
        else
            reposition();
        tellDelegate(out ? "slideWindowDidExpand:" : "slideWindowDidCollapse:");
        if (!out && m_releaseWhenCollapsed)
            window()->close();
    }
    m_didSlideFirstTime = YES;
}

void NSSlideWindowController::toggle()
{
    // Once a slide in has taken a step, m_expanded is off and toggling turns the window back out.
    // During a slide out it changes nothing.
    if (m_expanded)
        slideIn();
    else
        slideOut();
}

void NSSlideWindowController::invalidateTimer()
{
    if (!m_slideTimer)
        return;
    say("invalidateTimer");
    NSTimer* timer = m_slideTimer;
    m_slideTimer = nullptr;
    timer->invalidate();
}

void NSSlideWindowController::slideOutAnimation(NSTimer*)
{
    step(true);
}

void NSSlideWindowController::slideInAnimation(NSTimer*)
{
    step(false);
}

void NSSlideWindowController::step(bool out)
{
    NSWindow* own = window();
    // An unknown edge has no destination, so the repeating timer would otherwise go on firing.
    if (!own || m_slideEdge < 0 || m_slideEdge > 2) {
        invalidateTimer();
        return;
    }
    // Invalidating the timer, the delegate's methods or closing the window may each drop a
    // reference to this controller, which is still needed below.
    NSRetain(this);
    // Left window, 300 wide, sliding out from -290: 290 / 6 = 48.3 leads to -241.7, then 40.3 to
    // -201.4. From -120 on the minimum of 300 / 15 = 20 applies. Sliding in from 0 would not start
    // without that minimum.
    CGFloat amount = exposedAmount() / m_slideRatio;
    if (amount < minimumSlideAmount())
        amount = minimumSlideAmount();
    if (out) {
        m_collapsed = NO;
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", double(amount));
        say("slide out: " + std::string(CGUtilities::CGStr(own->frame()).view()) + " = " + text);
    } else {
        m_expanded = NO;
    }
    const CGFloat target = out ? destinationLocation() : startLocation();
    const CGFloat now = movingCoordinate();
    // Left windows come out toward larger x; right windows toward smaller
    // x; top windows down toward smaller y.
    const CGFloat direction = (m_slideEdge == 0) == out ? 1 : -1;
    const CGFloat next = now + direction * amount;
    // A step that would reach or pass the target is replaced by the target itself: from -15
    // towards 0 a step of 20 gives 5, so the window is put at 0.
    const bool before = direction > 0 ? next < target : next > target;
    if (before) {
        moveTo(next);
    } else {
        moveTo(target);
        if (out) {
            m_expanded = YES;
            m_slidingOut = NO;
            tellDelegate("slideWindowDidExpand:");
            invalidateTimer();
        } else {
            m_collapsed = YES;
            m_slidingIn = NO;
            tellDelegate("slideWindowDidCollapse:");
            invalidateTimer();
            if (m_releaseWhenCollapsed)
                own->close();
        }
    }
    NSRelease(this);
}

void NSSlideWindowController::windowWillClose(NSNotification*)
{
    // autorelease and not release, since step or startSlide may still be running on this object
    // when close leads here.
    if (m_releaseWhenCollapsed)
        autorelease();
}

// --- NSSlideWindowBackgroundView

NSSlideWindowBackgroundView::~NSSlideWindowBackgroundView()
{
    stopTimer();
    NSRelease(m_trackingArea);
    NSRelease(m_slideWindow);
}

void NSSlideWindowBackgroundView::setSlideWindow(NSSlideWindowController* controller)
{
    NSRetain(controller);
    NSRelease(m_slideWindow);
    m_slideWindow = controller;
}

SInt32 NSSlideWindowBackgroundView::edge() const
{
    return m_slideWindow ? m_slideWindow->slideEdge() : 0;
}

void NSSlideWindowBackgroundView::updateTrackingAreas()
{
    // A tracking area has a fixed rectangle, so it is replaced when the view's geometry changes.
    if (m_trackingArea) {
        removeTrackingArea(m_trackingArea);
        NSRelease(m_trackingArea);
    }
    // NSTrackingActiveAlways lets hovering work while another application is active.
    m_trackingArea = new NSTrackingArea(
        bounds(), NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveAlways, this, nullptr);
    addTrackingArea(m_trackingArea);
}

void NSSlideWindowBackgroundView::stopTimer()
{
    if (!m_mouseTimer)
        return;
    NSTimer* timer = m_mouseTimer;
    m_mouseTimer = nullptr;
    timer->invalidate();
}

void NSSlideWindowBackgroundView::startTimer(double seconds, const char* selector)
{
    // One timer serves both entering and leaving, so starting one cancels the other. It repeats
    // until a tick method acts and stops it.
    stopTimer();
    m_mouseTimer = NSTimer::scheduledTimerWithTimeInterval(seconds, this, sel_registerName(selector), nullptr, YES);
}

void NSSlideWindowBackgroundView::mouseEntered(NSEvent*)
{
    say("NSSlideWindowBackgroundView.mouseEntered");
    // Where the pointer came in: a pointer resting there slides the window
    // out at the first tick.
    m_mouseLocation = NSEvent::mouseLocation();
    startTimer(mouseEnteredDelay(), "mouseEnteredAfterDelay:");
}

void NSSlideWindowBackgroundView::mouseEnteredAfterDelay(NSTimer*)
{
    const NSPoint location = NSEvent::mouseLocation();
    // The pointer has to rest for a whole interval: a new position is only noted, and the next
    // tick compares again.
    if (location.x == m_mouseLocation.x && location.y == m_mouseLocation.y) {
        NSRetain(this);
        stopTimer();
        if (m_slideWindow)
            m_slideWindow->slideOut();
        NSRelease(this);
    } else {
        m_mouseLocation = location;
    }
}

void NSSlideWindowBackgroundView::mouseExited(NSEvent*)
{
    say("NSSlideWindowBackgroundView.mouseExited");
    // A hover that has not slid the window out yet ends here, whether or
    // not the window may slide in.
    stopTimer();
    if (m_slideWindow && m_slideWindow->shouldClose())
        startTimer(mouseExitedDelay(), "mouseExitedAfterDelay:");
}

void NSSlideWindowBackgroundView::mouseExitedAfterDelay(NSTimer*)
{
    NSWindow* own = window();
    // With the pointer back inside, the timer keeps running, and a later tick slides the window in
    // once the pointer is outside.
    if (own && NSPointInRect(NSEvent::mouseLocation(), own->frame()))
        return;
    // Stopping the timer or sliding in, which can close the window, may drop the last other
    // reference to this view.
    NSRetain(this);
    stopTimer();
    if (m_slideWindow)
        m_slideWindow->slideIn();
    NSRelease(this);
}

NSDragOperation NSSlideWindowBackgroundView::draggingEntered(NSDraggingInfo*)
{
    m_mouseLocation = NSEvent::mouseLocation();
    // A drag waits a fixed second in place of mouseEnteredDelay and then takes the same path as a
    // hover.
    startTimer(1.0, "mouseEnteredAfterDelay:");
    return NSDragOperationGeneric;
}

void NSSlideWindowBackgroundView::draggingExited(NSDraggingInfo*)
{
    stopTimer();
    if (m_slideWindow && m_slideWindow->shouldClose())
        startTimer(1.0, "mouseExitedAfterDelay:");
}

void NSSlideWindowBackgroundView::draggingEnded(NSDraggingInfo*)
{
    // The end of a drag slides the window in without a delay and without asking shouldClose.
    if (m_slideWindow)
        m_slideWindow->slideIn();
    stopTimer();
}
