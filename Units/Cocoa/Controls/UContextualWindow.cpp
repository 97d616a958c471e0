/*
 * Closes a transient window when it loses key status or the application steps back, unless its
 * behaviour forbids it. The constructor hooks the controller up as window delegate and as
 * observer, and the handlers then decide from m_behavior whether to call the inherited close. A
 * sheet suspends closing by swapping that value until it ends.
 */
#include "Units/Cocoa/Controls/UContextualWindow.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Units/Cocoa/Controls/NSTransparentWindow.h"

NS_DEFINE_CLASS(NSContextualWindow, NSWindow)

NS_DEFINE_CLASS(NSContextualWindowController, NSFadeWindowController,
                NS_METHOD(NSContextualWindowController, "windowDidResignKey:", windowDidResignKey),
                NS_METHOD(NSContextualWindowController, "applicationWillResignActive:", applicationWillResignActive),
                NS_METHOD(NSContextualWindowController,
                          "windowWillBeginSheetNotification:", windowWillBeginSheetNotification),
                NS_METHOD(NSContextualWindowController,
                          "windowDidEndSheetNotification:", windowDidEndSheetNotification))

NSContextualWindow::NSContextualWindow(NSRect contentRect)
    : NSWindow(contentRect, NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO)
{
    NSTransparentWindow::setUp(this);
}

NSContextualWindowController::NSContextualWindowController()
    : NSContextualWindowController(NSAutorelease(new NSContextualWindow(NSMakeRect(0, 0, 0, 0))))
{
}

NSContextualWindowController::NSContextualWindowController(NSWindow* window) : NSFadeWindowController(window)
{
    // Without a window nothing is observed and the controller does not release itself on close.
    if (!window)
        return;
    window->setDelegate(this);
    setReleasedWhenClosed(YES);
    m_behavior = 0;
    // Overrides the 0.15 seconds set by the base constructor, so showing and closing skip the
    // animation unless a duration is set later.
    setFadeDuration(0);
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    center->addObserver(this, sel_registerName("windowWillBeginSheetNotification:"), NSWindowWillBeginSheetNotification,
                        window);
    center->addObserver(this, sel_registerName("windowDidEndSheetNotification:"), NSWindowDidEndSheetNotification,
                        window);
    center->addObserver(this, sel_registerName("applicationWillResignActive:"),
                        NSApplicationWillResignActiveNotification, nullptr);
}

NSContextualWindowController::~NSContextualWindowController()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    // The window may outlive its controller in an autorelease pool.
    if (NSWindow* own = isWindowLoaded() ? window() : nullptr; own && own->delegate() == this)
        own->setDelegate(nullptr);
}

void NSContextualWindowController::windowDidResignKey(NSNotification*)
{
    // A window gives up key status as it closes: nothing left to close then.
    if (m_behavior != 0 || !window() || !window()->isVisible())
        return;
    // Key status lost before the first fade-in has finished is remembered for windowDidFadeIn to
    // act on. m_didFadeIn is not reset, so later losses leave this NO.
    m_wantsCloseAfterFadedIn = !m_didFadeIn;
    if (shouldCloseForWindowResignation())
        close();
}

void NSContextualWindowController::applicationWillResignActive(NSNotification*)
{
    // Only a window on screen closes: closing a hidden one would release a
    // controller whose owner has not shown it yet.
    if ((m_behavior == 0 || m_behavior == 2) && window() && window()->isVisible())
        close();
}

void NSContextualWindowController::windowWillBeginSheetNotification(NSNotification*)
{
    // Behaviour 2, for example, becomes 1 during the sheet and 2 again afterwards. A setBehavior
    // call made in between is overwritten when the sheet ends.
    m_savedSheetBehavior = m_behavior;
    m_behavior = 1;
}

void NSContextualWindowController::windowDidEndSheetNotification(NSNotification*)
{
    m_behavior = m_savedSheetBehavior;
}

void NSContextualWindowController::windowDidFadeIn()
{
    // The inherited step comes first: it orders the window front and tells the delegate before a
    // remembered close is carried out.
    NSFadeWindowController::windowDidFadeIn();
    if (m_wantsCloseAfterFadedIn)
        close();
    m_didFadeIn = YES;
}
