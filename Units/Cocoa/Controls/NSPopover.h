// NSPopover: a view controller's view shown next to a rectangle of another
// view, in an arrow popup window of the kit (framed background, arrow at
// the target), fading in and out when it animates.
//
// Behaviours: application-defined (0) closes only when told; transient (1)
// closes when its window loses key status (the user works elsewhere) or the
// application is deactivated; semi-transient (2) closes on key loss only.
// Before such a close the delegate is asked popoverShouldClose:, and so is
// it before performClose:; close never asks. The delegate is not retained
// and is found as an NSPopoverDelegate; it hears willShow, didShow,
// willClose and didClose with a notification whose object is the popover
// (the same notifications are posted). Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSResponder.h"
#include "Platform/CoreFoundation/NSString.h"

class NSNotification;
class NSPopover;
class NSPopoverWindow;
class NSView;
class NSViewController;
class NSWindow;

extern NSString* const NSPopoverWillShowNotification;
extern NSString* const NSPopoverDidShowNotification;
extern NSString* const NSPopoverWillCloseNotification;
extern NSString* const NSPopoverDidCloseNotification;

using NSPopoverBehavior = NSInteger;
enum : NSPopoverBehavior {
    NSPopoverBehaviorApplicationDefined = 0,
    NSPopoverBehaviorTransient = 1,
    NSPopoverBehaviorSemitransient = 2,
};

using NSPopoverAppearance = NSInteger;
enum : NSPopoverAppearance { NSPopoverAppearanceMinimal = 0, NSPopoverAppearanceHUD = 1 };

// Every method is optional.
class NSPopoverDelegate {
public:
    virtual ~NSPopoverDelegate() = default;
    virtual BOOL popoverShouldClose(NSPopover* popover) { return YES; }
    virtual void popoverWillShow(NSNotification* notification) {}
    virtual void popoverDidShow(NSNotification* notification) {}
    virtual void popoverWillClose(NSNotification* notification) {}
    virtual void popoverDidClose(NSNotification* notification) {}
};

class NSPopover : public NSResponder {
    NS_DECLARE_CLASS(NSPopover, NSResponder)
public:
    NSPopover();

    NSViewController* contentViewController() const { return m_contentViewController; }
    // Held, as on the platform, while the popover is shown: kept unretained
    // otherwise, so that a controller that owns its own popover makes no cycle.
    void setContentViewController(NSViewController* controller) { m_contentViewController = controller; }
    NSSize contentSize() const { return m_contentSize; }
    // Resizes a shown popover at once.
    void setContentSize(NSSize size);
    NSPopoverBehavior behavior() const { return m_behavior; }
    void setBehavior(NSPopoverBehavior behavior) { m_behavior = behavior; }
    NSPopoverAppearance appearance() const { return m_appearance; }
    void setAppearance(NSPopoverAppearance appearance) { m_appearance = appearance; }
    BOOL animates() const { return m_animates; }
    void setAnimates(BOOL flag) { m_animates = flag; }
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }
    BOOL isShown() const { return m_shown; }
    NSRect positioningRect() const { return m_positioningRect; }
    // The arrow edge of the shown popup (0 none, 1 left, 2 right, 3 top,
    // 4 bottom); not a platform call.
    SInt32 arrowEdge() const;
    // The popover's window while shown; not a platform call.
    NSWindow* window() const;

    // Shows the popover next to the rectangle of the view (in its
    // coordinates), on the preferred edge when there is room; a shown
    // popover moves.
    void showRelativeToRect(NSRect positioningRect, NSView* positioningView, NSRectEdge preferredEdge);
    // Asks the delegate, then closes.
    void performClose(id sender);
    void close();

    // Not a platform call: the popup window lost key status or the
    // application is going inactive.
    void closeFromOutside(bool applicationResigned);
    // Not a platform call: the popup window has closed.
    void popupDidClose();

protected:
    ~NSPopover() override;

private:
    NSPopoverDelegate* popoverDelegate() const;
    void notify(NSString* name, void (NSPopoverDelegate::*message)(NSNotification*));

    NSViewController* m_contentViewController = nullptr;   // retained while shown
    NSViewController* m_shownController = nullptr;   // the reference held while shown
    NSPopoverWindow* m_popup = nullptr;   // retained while shown
    id m_delegate = nullptr;
    NSSize m_contentSize{0, 0};
    NSRect m_positioningRect{};
    NSPopoverBehavior m_behavior = NSPopoverBehaviorApplicationDefined;
    NSPopoverAppearance m_appearance = NSPopoverAppearanceMinimal;
    BOOL m_animates = YES;
    BOOL m_shown = NO;
    BOOL m_closing = NO;
};
