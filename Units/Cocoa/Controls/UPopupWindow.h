// NSPopupWindow: a view (or a view controller's view) in a borderless
// window that points with an arrow at a rectangle of another view. It is a
// contextual window controller: it fades in and out in 0.15 seconds and
// closes when it loses key status or the application is deactivated. Its
// window's content view is an NSPopupBackgroundView.
//
// Sides of the target the popup opens on (preferred edge): -2 automatic
// (the side with most room), -1 none, 0 above, 1 left, 2 right, 3 below.
// Arrow edges of the popup: 0 none, 1 left, 2 right, 3 top, 4 bottom.
//
// Placement measures on the screen the target lies on (else the popup
// window's screen, else the main screen), inset by 8 points. Trial
// placements have no side effects: only the side taken shortens the
// background, never below an empty content area.
//
// The shared controller is the popup most recently shown (not retained);
// making a popup does not replace it, so that +isOpen keeps telling of the
// popup on screen.
//
// A popup's first popupInView binds it to its target view for life, shows
// it and makes it hold a reference to itself until its window closes.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSViewController.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Units/Cocoa/Controls/NSPopupBackgroundView.h"
#include "Units/Cocoa/Controls/UContextualWindow.h"

class NSArray;

extern NSString* const NSPopupWindowWillShowNotification;
extern NSString* const NSPopupWindowDidShowNotification;
extern NSString* const NSPopupWindowWillHideNotification;
extern NSString* const NSPopupWindowDidHideNotification;
extern NSString* const NSPopupWindowCloseAllNotification;

namespace UPopupWindow {

struct Images {
    HICommonThemes::HITheme9PartImage frame;
    CGImageRef arrows[4] = {};   // arrow edges 1 to 4: left, right, up, down
};

// Loads the frame and arrow images once; they live for the whole run.
void Initialize();
const Images& images();

}   // namespace UPopupWindow

class NSPopupWindow : public NSContextualWindowController {
    NS_DECLARE_CLASS(NSPopupWindow, NSContextualWindowController)
public:
    NSPopupWindow();
    explicit NSPopupWindow(NSView* contentView);   // initWithContentView:
    explicit NSPopupWindow(NSViewController* controller);   // initWithContentViewController:

    void loadBackgroundView();
    void setContentView(NSView* view, NSSize size);
    void setContentViewController(NSViewController* controller);
    void setContentViewController(NSViewController* controller, NSSize contentSize);
    // Both raise when the background view does not exist.
    void setContentSize(NSSize size);
    void setContentInset(NSSize inset);

    NSView* contentView() const { return m_contentView; }
    NSViewController* contentViewController() const { return m_contentViewController; }
    NSPopupBackgroundView* backgroundView();
    SInt32 targetOffset() const { return 10; }
    NSRect availableScreenFrame();
    NSRect targetFrame() const { return m_targetFrame; }
    void setTargetFrame(NSRect frame) { m_targetFrame = frame; }
    SInt32 arrowEdge() const { return m_arrowEdge; }
    void setArrowEdge(SInt32 edge) { m_arrowEdge = edge; }
    SInt32 preferredEdge() const { return m_preferredEdge; }
    void setPreferredEdge(SInt32 edge) { m_preferredEdge = edge; }
    BOOL stickyPreferredEdge() const { return m_stickyPreferredEdge; }
    void setStickyPreferredEdge(BOOL flag) { m_stickyPreferredEdge = flag; }
    // Whether a window above or below its target that would pass the
    // screen's edge is made shorter (content that scrolls: YES, the default)
    // rather than placed on another side (a popover's fixed controls, which
    // a shorter window would cut off).
    BOOL shortensToFitScreen() const { return m_shortensToFitScreen; }
    void setShortensToFitScreen(BOOL flag) { m_shortensToFitScreen = flag; }
    NSView* targetView() const { return m_targetView; }
    BOOL isVisible();
    BOOL isTargetEmpty() const;

    // The rectangle is in the view's coordinates; a nil view takes it in
    // screen coordinates and moves a shown popup.
    void popupInView(NSView* view, NSRect rect, SInt32 preferredEdge);
    void reposition();
    // The close-all notification's observer: closes a visible popup.
    void closeAllNotification(NSNotification* notification);
    // Posts the close-all notification: every visible popup closes.
    static void closeAll();
    void closeAfterDelay(float seconds);
    static NSPopupWindow* sharedController();
    static BOOL isOpen();

    // Placement.
    SInt32 mostAvailableEdgeForRect(NSRect target);
    NSRect frameForEdge(SInt32 side, BOOL adjustEdge);
    NSRect frameForEdge(SInt32 side) { return frameForEdge(side, YES); }
    static NSRect constrainFrame(NSRect frame, NSRect screenFrame);
    NSRect availableFrame(NSRect frame, NSRect screenFrame);
    NSRect frameWithLeastOverlap(NSRect screenFrame);
    BOOL isEdgeAvailable(SInt32 side, NSRect screenFrame);
    NSArray* availableEdgesInScreenFrame(NSRect screenFrame);   // autoreleased numbers

    // Fade hooks.
    void windowWillFadeIn() override;
    void windowWillFadeOut() override;
    void windowDidFadeOut() override;
    void windowDidFadeIn() override;

    // Hooks for subclasses.
    virtual BOOL drawBackground(NSRect backgroundFrame, NSRect contentFrame, NSRect arrowFrame, SInt32 arrowEdge);
    virtual void adjustBackgrondFrame(NSRect* frame, CGFloat backgroundOffset, SInt32 arrowEdge) {}
    virtual void adjustContentFrame(NSRect* frame, SInt32 arrowEdge) {}
    virtual NSSize shouldResize(NSSize size) { return size; }
    virtual void contentViewFrameChanged(NSNotification* notification) {}

protected:
    ~NSPopupWindow() override;
    // A popup that never becomes the shared controller (the popovers' own).
    struct Private {};
    explicit NSPopupWindow(Private);

private:
    // One candidate placement: the window frame, its arrow edge and the
    // background height it needs (shortened to fit the screen).
    struct Placement {
        NSRect frame{};
        SInt32 arrowEdge = 0;
        CGFloat backgroundHeight = 0;
    };
    void setUp();
    Placement placementForEdge(SInt32 side);
    Placement availablePlacement(const Placement& first, NSRect screenFrame);
    Placement leastOverlapPlacement(NSRect screenFrame);
    NSRect screenFrameForTarget(NSRect target);

    NSRect m_targetFrame{};
    SInt32 m_arrowEdge = 0;
    BOOL m_didLoadBackgroundView = NO;
    NSView* m_contentView = nullptr;   // retained
    NSViewController* m_contentViewController = nullptr;   // retained
    BOOL m_stickyPreferredEdge = YES;
    BOOL m_shortensToFitScreen = YES;
    SInt32 m_preferredEdge = 0;
    NSView* m_targetView = nullptr;   // retained from the first show
    BOOL m_adjustArrowInset = YES;
    BOOL m_shareable = YES;
};

// NSViewController(NSPopupViewControllerUtilities): a popup for a view
// controller. The opening routines return the popup, which the caller does
// not own; it lives while it is shown.
namespace NSPopupViewControllerUtilities {

template <class Popup = NSPopupWindow>
Popup* popupInView(NSViewController* self, NSView* view, NSRect rect, SInt32 edge, const NSSize* contentSize = nullptr)
{
    auto* popup = new Popup(self);
    popup->setDelegate(self);
    if (contentSize)
        popup->setContentSize(*contentSize);
    popup->popupInView(view, rect, edge);
    NSRelease(popup);
    return popup;
}

// The shared controller exists and shows the receiver's view.
BOOL isPopupOpen(NSViewController* self);
void setPopupWindowContentSize(NSViewController* self, NSSize size);
void repositionPopupWindow(NSViewController* self);
void closePopupWindow(NSViewController* self);

}   // namespace NSPopupViewControllerUtilities
