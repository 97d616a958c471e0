/*
 * Shows a view controller's view in an arrow popup window and reports opening and closing to a
 * delegate and the notification center. Showing a hidden popover makes a new NSPopoverWindow,
 * which turns key loss, deactivation and Escape into requests that the popover checks against its
 * behaviour or its delegate. Closing ends in the window's windowWillClose, which calls
 * popupDidClose, where the shown state, the window and the held controller are let go. The two
 * objects point at each other but the window's pointer is not retained, so it has to be cleared
 * before the popover goes away.
 */
#include "Units/Cocoa/Controls/NSPopover.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSPanel.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Units/Cocoa/Controls/UPopupWindow.h"

NSString* const NSPopoverWillShowNotification = "NSPopoverWillShowNotification"_ns;
NSString* const NSPopoverDidShowNotification = "NSPopoverDidShowNotification"_ns;
NSString* const NSPopoverWillCloseNotification = "NSPopoverWillCloseNotification"_ns;
NSString* const NSPopoverDidCloseNotification = "NSPopoverDidCloseNotification"_ns;

// The popover's arrow popup: it never becomes the popups' shared
// controller, and leaves closing on key loss and deactivation to the
// popover, which asks its delegate first.
class NSPopoverWindow : public NSPopupWindow {
    NS_DECLARE_CLASS(NSPopoverWindow, NSPopupWindow)
public:
    explicit NSPopoverWindow(NSPopover* popover) : NSPopupWindow(Private{}), m_popover(popover)
    {
        setBehavior(1);
        NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
        // Key loss is observed for this window alone. The other two observers take any sender, so
        // popoverPanelWillClose has to pick out panels itself.
        center->addObserver(this, sel_registerName("popoverWindowDidResignKey:"), NSWindowDidResignKeyNotification,
                            window());
        center->addObserver(this, sel_registerName("popoverApplicationWillResignActive:"),
                            NSApplicationWillResignActiveNotification, nullptr);
        center->addObserver(this, sel_registerName("popoverPanelWillClose:"), NSWindowWillCloseNotification, nullptr);
    }
    // Called by the popover's destructor; afterwards the handlers here do nothing and Escape goes
    // to the base class.
    void forgetPopover() { m_popover = nullptr; }

    void popoverWindowDidResignKey(NSNotification*)
    {
        // The isClosing test keeps a key loss during the close from starting a second one.
        if (m_popover && window()->isVisible() && !isClosing())
            m_popover->closeFromOutside(false);
    }
    // A panel opened from the popover (colours, fonts) that closes gives the
    // keyboard back to the popover, so that Escape and a click outside close it.
    void popoverPanelWillClose(NSNotification* notification)
    {
        auto* panel = notification ? dynamic_cast<NSPanel*>(notification->object()) : nullptr;
        // The zero delay puts the key change off to a later turn of the run loop, as the panel is
        // still closing now. The popover may have closed by then, so popoverTakeKey tests the same
        // conditions again.
        if (m_popover && panel && window()->isVisible() && !isClosing())
            performSelector(sel_registerName("popoverTakeKey:"), nullptr, 0.0);
    }
    void popoverTakeKey(id)
    {
        if (m_popover && window()->isVisible() && !isClosing())
            window()->makeKeyWindow();
    }
    void popoverApplicationWillResignActive(NSNotification*)
    {
        if (m_popover && window()->isVisible() && !isClosing())
            m_popover->closeFromOutside(true);
    }
    // Escape closes the popover, as the platform's do (asking the delegate).
    void keyDown(NSEvent* event) override
    {
        if (m_popover && event && event->keyCode() == kEscapeKeyCode) {
            m_popover->performClose(nullptr);
            return;
        }
        NSPopupWindow::keyDown(event);
    }
    void windowWillClose(NSNotification* notification) override
    {
        NSPopupWindow::windowWillClose(notification);
        if (m_didClose)
            return;
        // The flag lets the popover hear of the close once, even if the notification comes again.
        // m_popover is cleared before the call because popupDidClose may drop the last reference
        // to the popover.
        m_didClose = YES;
        if (NSPopover* popover = m_popover) {
            m_popover = nullptr;
            popover->popupDidClose();
        }
    }

protected:
    ~NSPopoverWindow() override = default;

private:
    static constexpr unsigned short kEscapeKeyCode = 0x35;
    NSPopover* m_popover;   // not retained: the popover forgets this window first
    BOOL m_didClose = NO;
};

NS_DEFINE_CLASS(NSPopoverWindow, NSPopupWindow,
                NS_METHOD(NSPopoverWindow, "popoverWindowDidResignKey:", popoverWindowDidResignKey),
                NS_METHOD(NSPopoverWindow, "popoverApplicationWillResignActive:", popoverApplicationWillResignActive),
                NS_METHOD(NSPopoverWindow, "popoverPanelWillClose:", popoverPanelWillClose),
                NS_METHOD(NSPopoverWindow, "popoverTakeKey:", popoverTakeKey))

NS_DEFINE_CLASS(NSPopover, NSResponder)

NSPopover::NSPopover() = default;

NSPopover::~NSPopover()
{
    if (m_popup) {
        // Must come before the close, or windowWillClose would call popupDidClose on a popover
        // that is being destroyed.
        m_popup->forgetPopover();
        if (m_popup->isVisible())
            m_popup->closeWithDuration(0);
        NSRelease(m_popup);
    }
    NSRelease(m_shownController);
}

void NSPopover::setContentSize(NSSize size)
{
    m_contentSize = size;
    if (m_popup && m_shown)
        m_popup->setContentSize(size);
}

SInt32 NSPopover::arrowEdge() const
{
    return m_popup ? m_popup->arrowEdge() : 0;
}

NSWindow* NSPopover::window() const
{
    return m_popup ? m_popup->window() : nullptr;
}

NSPopoverDelegate* NSPopover::popoverDelegate() const
{
    // Gives null for no delegate and for one of another class, and the callers then go on without
    // asking or telling it.
    return dynamic_cast<NSPopoverDelegate*>(m_delegate);
}

void NSPopover::notify(NSString* name, void (NSPopoverDelegate::*message)(NSNotification*))
{
    // The delegate hears the message before the observers do, and both get the same notification
    // object.
    NSNotification* notification = NSNotification::notificationWithName(name, this);
    if (NSPopoverDelegate* delegate = popoverDelegate())
        (delegate->*message)(notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}

void NSPopover::showRelativeToRect(NSRect positioningRect, NSView* positioningView, NSRectEdge preferredEdge)
{
    if (!positioningView || !m_contentViewController)
        return;
    // The edge names a side of the rectangle in the view's own coordinates:
    // min y is the visual top of a flipped view.
    const bool flipped = positioningView->isFlipped();
    // Sides are numbered 0 visual top, 1 left, 2 right and 3 visual bottom, unlike the arrow
    // edges, where 0 means none. NSMaxYEdge gives 3 in a flipped view and 0 in an unflipped one;
    // an unknown edge keeps 3.
    SInt32 side = 3;
    switch (preferredEdge) {
    case NSMinXEdge:
        side = 1;
        break;
    case NSMaxXEdge:
        side = 2;
        break;
    case NSMinYEdge:
        side = flipped ? 0 : 3;
        break;
    case NSMaxYEdge:
        side = flipped ? 3 : 0;
        break;
    default:
        break;
    }
    m_positioningRect = positioningRect;
    // A shown popover keeps its window and its content, and no show notifications are sent for the
    // move.
    if (m_shown && m_popup) {
        m_popup->popupInView(positioningView, positioningRect, side);
        return;
    }
    // The delegate may release the popover in either callback, so it holds itself until the end of
    // the method.
    NSRetain(this);
    notify(NSPopoverWillShowNotification, &NSPopoverDelegate::popoverWillShow);
    m_popup = new NSPopoverWindow(this);
    m_popup->setFadeDuration(m_animates ? 0.15f : 0);
    m_popup->setStickyPreferredEdge(NO);
    // Every control of the popover stays reachable: another side, never a
    // shorter window, when the preferred one passes the screen's edge.
    m_popup->setShortensToFitScreen(NO);
    m_popup->setContentView(m_contentViewController->view(), m_contentSize);
    // Set before the popup opens, since close and closeFromOutside return early while m_shown is
    // NO.
    m_shown = YES;
    m_closing = NO;
    // Kept apart from m_contentViewController, which may be replaced while the popover is shown;
    // the later release then still matches this retain.
    m_shownController = NSRetain(m_contentViewController);
    m_popup->popupInView(positioningView, positioningRect, side);
    notify(NSPopoverDidShowNotification, &NSPopoverDelegate::popoverDidShow);
    NSRelease(this);
}

void NSPopover::performClose(id)
{
    if (!m_shown)
        return;
    if (NSPopoverDelegate* delegate = popoverDelegate(); delegate && !delegate->popoverShouldClose(this))
        return;
    close();
}

void NSPopover::closeFromOutside(bool applicationResigned)
{
    // The m_closing test spares the delegate a second question while a close is under way.
    if (!m_shown || m_closing)
        return;
    if (m_behavior == NSPopoverBehaviorApplicationDefined)
        return;
    // Semi-transient stops here on deactivation but goes on to performClose on key loss; transient
    // goes on in both cases.
    if (applicationResigned && m_behavior != NSPopoverBehaviorTransient)
        return;
    performClose(nullptr);
}

void NSPopover::close()
{
    if (!m_shown || m_closing || !m_popup)
        return;
    // Set before the notification, so that a close() called from popoverWillClose returns at once
    // and popupDidClose does not announce the close again. m_shown stays YES until popupDidClose.
    m_closing = YES;
    NSRetain(this);
    notify(NSPopoverWillCloseNotification, &NSPopoverDelegate::popoverWillClose);
    // popupDidClose gives up the popover's reference to the popup, so this one keeps the window
    // alive through its own close.
    NSPopoverWindow* popup = NSRetain(m_popup);
    popup->close();
    NSRelease(popup);
    NSRelease(this);
}

void NSPopover::popupDidClose()
{
    NSRetain(this);
    // m_closing is still NO when the window closed without going through close(), so
    // popoverWillClose has not been sent yet.
    if (!m_closing)
        notify(NSPopoverWillCloseNotification, &NSPopoverDelegate::popoverWillClose);
    m_shown = NO;
    m_closing = NO;
    // The content goes back to its controller, free to show again.
    if (m_popup) {
        m_popup->setContentView(nullptr, NSMakeSize(0, 0));
        // Autoreleased and not released, because the popup's windowWillClose is still running and
        // is the caller of this method.
        NSAutorelease(m_popup);
        m_popup = nullptr;
    }
    notify(NSPopoverDidCloseNotification, &NSPopoverDelegate::popoverDidClose);
    // Given up after popoverDidClose, so the controller that was shown is still held while the
    // delegate hears of it.
    NSAutorelease(m_shownController);
    m_shownController = nullptr;
    NSRelease(this);
}
