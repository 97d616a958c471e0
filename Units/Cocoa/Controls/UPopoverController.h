// NSPopoverController: wraps any view controller in a popover (transient,
// animated, the minimal appearance, the view's size) and forwards the
// close events to its delegate. Each show retains the controller and the
// popover's close gives that reference back.
//
// The delegate (retained) is sent, with the controller, the optional
// messages popoverControllerWillClose:, popoverControllerDidClose: and
// popoverControllerShouldClose: (answer YES or NO) when it answers them.
#pragma once

#include "Platform/AppKit/NSViewController.h"
#include "Units/Cocoa/Controls/NSPopover.h"

class NSPopoverController : public NSObject, public NSPopoverDelegate {
    NS_DECLARE_CLASS(NSPopoverController, NSObject)
public:
    explicit NSPopoverController(NSViewController* controller);   // initWithContentViewController:

    NSViewController* contentViewController() const { return m_contentViewController; }
    // +1.
    NSPopover* loadPopover();
    NSPopover* popover();

    BOOL isShown() const;
    void performClose(id sender);
    void close();
    void setContentSize(NSSize size);
    void showRelativeToRect(NSRect rect, NSView* view, NSRectEdge preferredEdge);

    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);

    BOOL popoverShouldClose(NSPopover* popover) override;
    void popoverWillClose(NSNotification* notification) override;
    void popoverDidClose(NSNotification* notification) override;

protected:
    ~NSPopoverController() override;

private:
    NSPopover* m_popover = nullptr;   // owned from its creation until it closes
    id m_delegate = nullptr;   // retained
    NSViewController* m_contentViewController = nullptr;   // retained
};

namespace NSPopoverControllerDetail {

// +1: a popover with the settings both owners give theirs: the owner as its
// delegate, animated, the minimal appearance, transient, the content
// controller, and the content size when one is given.
NSPopover* createPopover(id owner, NSViewController* content, const NSSize* contentSize);

}   // namespace NSPopoverControllerDetail

// NSViewController(NSPopoverControllerViewHelpers): a popover controller
// for the receiver, alive only while it is shown; answered unowned.
namespace NSPopoverControllerViewHelpers {

NSPopoverController* showRelativeToRect(NSViewController* self, NSRect rect, NSView* view, NSRectEdge preferredEdge);

}   // namespace NSPopoverControllerViewHelpers
