// NSContextualWindowController: a fading controller for transient windows
// (popups). It builds its own borderless, clear, shadowless window
// (NSContextualWindow) unless given one, is that window's delegate, and
// closes it when it loses key status or the application is deactivated, as
// its behaviour says:
//   0  closes on key loss (when shouldCloseForWindowResignation says YES)
//      and on deactivation
//   1  closes on neither
//   2  closes on deactivation only
// While a sheet is attached to its window the behaviour is 1. It starts with
// no fade and releases itself when its window closes. Main thread only.
#pragma once

#include "Platform/AppKit/NSWindow.h"
#include "Units/Cocoa/Controls/UFadeWindowController.h"

class NSContextualWindow : public NSWindow {
    NS_DECLARE_CLASS(NSContextualWindow, NSWindow)
public:
    explicit NSContextualWindow(NSRect contentRect);
    BOOL canBecomeKeyWindow() const override { return YES; }

protected:
    ~NSContextualWindow() override = default;
};

class NSContextualWindowController : public NSFadeWindowController {
    NS_DECLARE_CLASS(NSContextualWindowController, NSFadeWindowController)
public:
    // init: with a new contextual window of the empty rectangle.
    NSContextualWindowController();
    explicit NSContextualWindowController(NSWindow* window);

    SInt32 behavior() const { return m_behavior; }
    void setBehavior(SInt32 behavior) { m_behavior = behavior; }
    // Hook: YES.
    virtual BOOL shouldCloseForWindowResignation() { return YES; }

    // Window delegate messages and observed notifications.
    void windowDidResignKey(NSNotification* notification);
    void applicationWillResignActive(NSNotification* notification);
    void windowWillBeginSheetNotification(NSNotification* notification);
    void windowDidEndSheetNotification(NSNotification* notification);

    void windowDidFadeIn() override;

protected:
    ~NSContextualWindowController() override;

private:
    SInt32 m_behavior = 0;
    BOOL m_wantsCloseAfterFadedIn = NO;
    BOOL m_didFadeIn = NO;
    SInt32 m_savedSheetBehavior = 0;
};
