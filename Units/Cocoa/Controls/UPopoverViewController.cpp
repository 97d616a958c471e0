/*
 * Lets a view controller present itself in a popover. loadView builds the popover once the view is
 * there to give its size; popover() returns it or makes it, and popoverDidClose drops it while the
 * view stays loaded. A show takes a reference on the controller that popoverDidClose returns, so
 * an override of that method must call this one.
 */
#include "Units/Cocoa/Controls/UPopoverViewController.h"

#include "Platform/AppKit/NSView.h"
#include "Units/Cocoa/Controls/UPopoverController.h"

NS_DEFINE_CLASS(NSPopoverViewController, NSViewController)

NSPopoverViewController::~NSPopoverViewController()
{
    NSRelease(m_popover);
    NSRelease(m_delegate);
}

void NSPopoverViewController::loadView()
{
    NSViewController::loadView();
    NSRelease(m_popover);
    m_popover = loadPopover();
}

NSPopover* NSPopoverViewController::loadPopover()
{
    NSSize size{};
    // Asking for the view before it is loaded would run loadView, which calls back into this
    // method.
    if (isViewLoaded())
        size = NSViewController::view()->frame().size;
    return NSPopoverControllerDetail::createPopover(this, this, isViewLoaded() ? &size : nullptr);
}

NSPopover* NSPopoverViewController::popover()
{
    if (!m_popover) {
        // A loaded view stays as it is: only the popover is made anew.
        if (isViewLoaded())
            m_popover = loadPopover();
        else
            loadView();
    }
    return m_popover;
}

BOOL NSPopoverViewController::isShown()
{
    return m_popover && m_popover->isShown();
}

void NSPopoverViewController::performClose(id sender)
{
    if (m_popover)
        m_popover->performClose(sender);
}

void NSPopoverViewController::close()
{
    if (m_popover)
        m_popover->close();
}

void NSPopoverViewController::setContentSize(NSSize size)
{
    popover()->setContentSize(size);
}

void NSPopoverViewController::showRelativeToRect(NSRect rect, NSView* view, NSRectEdge preferredEdge)
{
    // Null when a subclass overrides loadView without calling this class's version, which is what
    // sets m_popover.
    NSPopover* shown = popover();
    if (!shown)
        return;
    shown->showRelativeToRect(rect, view, preferredEdge);
    if (shown->isShown())
        retain();
}

void NSPopoverViewController::setDelegate(id delegate)
{
    NSRetain(delegate);
    NSRelease(m_delegate);
    m_delegate = delegate;
}

void NSPopoverViewController::popoverDidClose(NSNotification*)
{
    // Autoreleased, as the popover may still be inside the close that calls this.
    NSPopover* closed = m_popover;
    m_popover = nullptr;
    NSAutorelease(closed);
    autorelease();
}

namespace NSPopoverTableViewHelpers {

void showRelativeToTableView(NSPopoverViewController* self, NSTableView* tableView, NSInteger column, NSInteger row)
{
    if (!self || !tableView)
        return;
    self->showRelativeToRect(tableView->frameOfCellAtColumn(column, row), tableView, NSMinYEdge);
}

void showRelativeToClickedCell(NSPopoverViewController* self, NSTableView* tableView)
{
    // Column and row are read now, so call this while the click is being handled.
    if (tableView)
        showRelativeToTableView(self, tableView, tableView->clickedColumn(), tableView->clickedRow());
}

}   // namespace NSPopoverTableViewHelpers
