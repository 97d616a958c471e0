// NSPopoverViewController: a view controller that is its own popover's
// content. The popover is made with the view (transient, animated, the
// minimal appearance, the view's size); each show retains the controller
// and the popover's close gives that reference back, so a caller can make
// one, show it and forget it. A show after a close makes a new popover.
//
// The delegate (any object, retained) is only stored: subclasses call it.
#pragma once

#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSViewController.h"
#include "Units/Cocoa/Controls/NSPopover.h"

class NSPopoverViewController : public NSViewController, public NSPopoverDelegate {
    NS_DECLARE_CLASS(NSPopoverViewController, NSViewController)
public:
    NSPopoverViewController() = default;
    NSPopoverViewController(const NSString* nibName, NSBundle* bundle) : NSViewController(nibName, bundle) {}

    // The inherited loadView, then the popover.
    void loadView() override;
    // +1: a new popover with this controller as content; the content size
    // only when the view exists.
    NSPopover* loadPopover();
    NSPopover* popover();

    BOOL isShown();
    void performClose(id sender);
    void close();
    void setContentSize(NSSize size);
    void showRelativeToRect(NSRect rect, NSView* view, NSRectEdge preferredEdge);

    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);

    // NSPopoverDelegate: hooks for subclasses (will-close does nothing,
    // should-close answers YES); did-close lets the popover and the
    // controller go.
    BOOL popoverShouldClose(NSPopover* popover) override { return YES; }
    void popoverWillClose(NSNotification* notification) override {}
    void popoverDidClose(NSNotification* notification) override;

protected:
    ~NSPopoverViewController() override;

private:
    NSPopover* m_popover = nullptr;   // owned from its creation until it closes
    id m_delegate = nullptr;   // retained
};

// NSPopoverViewController(NSPopoverTableViewHelpers): shows the popover
// against a table cell's frame, in the table's coordinates, preferring the
// min-y edge.
namespace NSPopoverTableViewHelpers {

void showRelativeToTableView(NSPopoverViewController* self, NSTableView* tableView, NSInteger column, NSInteger row);
void showRelativeToClickedCell(NSPopoverViewController* self, NSTableView* tableView);

}   // namespace NSPopoverTableViewHelpers
