// NSSlideWindowController: a window parked at a screen edge (0 left, 1
// right, 2 top) with only a strip showing, which slides out into full view
// and back in timer steps. NSSlideWindowBackgroundView, the window's
// content view, turns hovering and drags into slide requests after delays.
//
// Every position is measured on one screen, the primary one (the one with
// the menu bar the top edge hangs from), so parked and expanded positions
// always agree. The delegate (retained) is sent, with the window, the
// optional messages slideWindowShouldClose: (answer YES or NO),
// slideWindowWillExpand:, slideWindowDidExpand:, slideWindowWillCollapse:
// and slideWindowDidCollapse: when it answers them; with no animation the
// did-messages follow the jump at once. Main thread only.
#pragma once

#include "Platform/AppKit/NSDragging.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindowController.h"

class NSNotification;
class NSScreen;
class NSTimer;
class NSTrackingArea;

class NSSlideWindowController : public NSWindowController {
    NS_DECLARE_CLASS(NSSlideWindowController, NSWindowController)
public:
    // initWithWindow: collapsed, parked (reposition), the window's delegate.
    explicit NSSlideWindowController(NSWindow* window);

    SInt32 slideEdge() const { return m_slideEdge; }
    void setSlideEdge(SInt32 edge) { m_slideEdge = edge; }
    float exposedEdge() const { return m_exposedEdge; }
    void setExposedEdge(float points) { m_exposedEdge = points; }
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);
    BOOL isSlidingEnabled() const { return m_slidingEnabled; }
    void setSlidingEnabled(BOOL flag) { m_slidingEnabled = flag; }
    float animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(float seconds) { m_animationDuration = seconds; }
    float slideRatio() const { return m_slideRatio; }
    void setSlideRatio(float ratio) { m_slideRatio = ratio; }
    void setReleaseWhenCollapsed(BOOL flag) { m_releaseWhenCollapsed = flag; }
    BOOL isExpanded() const { return m_expanded; }
    BOOL isCollapsed() const { return m_collapsed; }
    BOOL isSlidingIn() const { return m_slidingIn; }
    BOOL isSlidingOut() const { return m_slidingOut; }
    BOOL isAnimating() const { return m_slideTimer != nullptr; }

    CGFloat minimumSlideAmount();
    CGFloat exposedAmount();
    CGFloat startLocation();
    CGFloat destinationLocation();
    // The frame of the screen every position is measured on.
    NSRect screenFrame() const;

    void slideOut();
    void slideIn();
    void toggle();
    void invalidateTimer();
    // Parked when collapsed, else expanded.
    virtual void reposition();
    BOOL shouldClose();

    void slideOutAnimation(NSTimer* timer);
    void slideInAnimation(NSTimer* timer);
    void windowWillClose(NSNotification* notification);

protected:
    ~NSSlideWindowController() override;

private:
    void tellDelegate(const char* selector);
    void startSlide(bool out);
    void step(bool out);
    void moveTo(CGFloat position);
    CGFloat movingCoordinate();

    NSTimer* m_slideTimer = nullptr;   // the run loop holds it
    BOOL m_expanded = NO;
    BOOL m_collapsed = YES;
    BOOL m_didSlideFirstTime = NO;
    BOOL m_releaseWhenCollapsed = NO;
    float m_exposedEdge = 0;
    SInt32 m_slideEdge = 0;
    id m_delegate = nullptr;   // retained
    float m_slideRatio = 6.0f;
    BOOL m_slidingIn = NO;
    BOOL m_slidingOut = NO;
    BOOL m_slidingEnabled = YES;
    float m_animationDuration = 1.0f / 60;
};

class NSSlideWindowBackgroundView : public NSView, public NSDraggingDestination {
    NS_DECLARE_CLASS(NSSlideWindowBackgroundView, NSView)
public:
    NSSlideWindowBackgroundView() = default;
    explicit NSSlideWindowBackgroundView(NSRect frame) : NSView(frame) {}

    NSSlideWindowController* slideWindow() const { return m_slideWindow; }
    void setSlideWindow(NSSlideWindowController* controller);   // retained
    SInt32 edge() const;

    // Hooks: how long the pointer must rest (or stay away) before a slide.
    virtual double mouseEnteredDelay() { return 1.0; }
    virtual double mouseExitedDelay() { return 1.0; }

    void updateTrackingAreas() override;
    void mouseEntered(NSEvent* event) override;
    void mouseExited(NSEvent* event) override;
    void mouseEnteredAfterDelay(NSTimer* timer);
    void mouseExitedAfterDelay(NSTimer* timer);
    NSDragOperation draggingEntered(NSDraggingInfo* sender) override;
    void draggingExited(NSDraggingInfo* sender) override;
    void draggingEnded(NSDraggingInfo* sender) override;

    BOOL hasPendingTimer() const { return m_mouseTimer != nullptr; }

protected:
    ~NSSlideWindowBackgroundView() override;

private:
    void stopTimer();
    void startTimer(double seconds, const char* selector);

    NSTrackingArea* m_trackingArea = nullptr;   // owned
    NSSlideWindowController* m_slideWindow = nullptr;   // retained
    NSTimer* m_mouseTimer = nullptr;   // the run loop holds it
    NSPoint m_mouseLocation{};
};
