/*
 * Shows a view controller's view in a popover built on demand. popover() makes it through
 * loadPopover and keeps it until popoverDidClose clears it, so a later show builds a new one. The
 * controller is the popover's delegate: the close callbacks reach it first, and it passes them on
 * to m_delegate by selector name.
 */
#include "Units/Cocoa/Controls/UPopoverController.h"

#include "Platform/AppKit/NSView.h"

NS_DEFINE_CLASS(NSPopoverController, NSObject)

NSPopoverController::NSPopoverController(NSViewController* controller) : m_contentViewController(NSRetain(controller))
{
}

NSPopoverController::~NSPopoverController()
{
    NSRelease(m_popover);
    NSRelease(m_delegate);
    NSRelease(m_contentViewController);
}

NSPopover* NSPopoverController::loadPopover()
{
    NSSize size{};
    if (m_contentViewController)
        size = m_contentViewController->view()->frame().size;
    return NSPopoverControllerDetail::createPopover(this, m_contentViewController,
                                                    m_contentViewController ? &size : nullptr);
}

NSPopover* NSPopoverController::popover()
{
    if (!m_popover)
        m_popover = loadPopover();
    return m_popover;
}

BOOL NSPopoverController::isShown() const
{
    return m_popover && m_popover->isShown();
}

void NSPopoverController::performClose(id sender)
{
    if (m_popover)
        m_popover->performClose(sender);
}

void NSPopoverController::close()
{
    if (m_popover)
        m_popover->close();
}

void NSPopoverController::setContentSize(NSSize size)
{
    popover()->setContentSize(size);
}

void NSPopoverController::showRelativeToRect(NSRect rect, NSView* view, NSRectEdge preferredEdge)
{
    NSPopover* shown = popover();
    shown->showRelativeToRect(rect, view, preferredEdge);
    // A show that failed brings no close to give the reference back, so none is taken then.
    if (shown->isShown())
        retain();
}

void NSPopoverController::setDelegate(id delegate)
{
    // The new delegate is retained first: setting the same object again could otherwise free it
    // between the two calls.
    NSRetain(delegate);
    NSRelease(m_delegate);
    m_delegate = delegate;
}

BOOL NSPopoverController::popoverShouldClose(NSPopover*)
{
    const SEL sel = sel_registerName("popoverControllerShouldClose:");
    // The BOOL answer travels as the returned pointer, so NO arrives as null.
    if (m_delegate && m_delegate->respondsToSelector(sel))
        return m_delegate->performSelector(sel, this) != nullptr;
    return YES;
}

void NSPopoverController::popoverWillClose(NSNotification*)
{
    const SEL sel = sel_registerName("popoverControllerWillClose:");
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, this);
}

void NSPopoverController::popoverDidClose(NSNotification*)
{
    const SEL sel = sel_registerName("popoverControllerDidClose:");
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, this);
    // Cleared only after the delegate was told, so that it still finds this popover. Autoreleased,
    // since the close that led here may still be using both objects.
    NSPopover* closed = m_popover;
    m_popover = nullptr;
    NSAutorelease(closed);
    autorelease();
}

namespace NSPopoverControllerDetail {

NSPopover* createPopover(id owner, NSViewController* content, const NSSize* contentSize)
{
    auto* made = new NSPopover;
    made->setDelegate(owner);
    made->setAnimates(YES);
    made->setAppearance(NSPopoverAppearanceMinimal);
    made->setBehavior(NSPopoverBehaviorTransient);
    made->setContentViewController(content);
    if (contentSize)
        made->setContentSize(*contentSize);
    return made;
}

}   // namespace NSPopoverControllerDetail

namespace NSPopoverControllerViewHelpers {

NSPopoverController* showRelativeToRect(NSViewController* self, NSRect rect, NSView* view, NSRectEdge preferredEdge)
{
    auto* controller = new NSPopoverController(self);
    controller->showRelativeToRect(rect, view, preferredEdge);
    // Drops the reference from new: a successful show raised the count from 1 to 2, this leaves 1,
    // and the close takes the last.
    NSRelease(controller);
    return controller;
}

}   // namespace NSPopoverControllerViewHelpers
