/*
 * Holds a tab's identifier, label, tool tip and view, and releases all four when the item goes.
 * The tab view pointer is not owned: while it is set, a label change redraws the tab view, and a
 * view change swaps the subview if this tab is the selected one.
 */
#include "Platform/AppKit/NSTabViewItem.h"

#include "Platform/AppKit/NSTabView.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/RetainedSlot.h"

NS_DEFINE_CLASS(NSTabViewItem, NSObject)

NSTabViewItem::NSTabViewItem(id identifier) : m_label(NSRetain(NSString::string()))
{
    setIdentifier(identifier);
}

NSTabViewItem::~NSTabViewItem()
{
    NSRelease(m_identifier);
    NSRelease(m_label);
    NSRelease(m_toolTip);
    NSRelease(m_view);
}

void NSTabViewItem::setIdentifier(id identifier)
{
    assignRetained(m_identifier, identifier);
}

void NSTabViewItem::setLabel(const NSString* label)
{
    assignCopied(m_label, label, true);
    if (m_tabView)
        m_tabView->setNeedsDisplay(YES);
}

void NSTabViewItem::setToolTip(const NSString* toolTip)
{
    assignCopied(m_toolTip, toolTip);
}

void NSTabViewItem::setView(NSView* view)
{
    // Setting the same view again must not take it out and put it back.
    if (view == m_view)
        return;
    const bool shown = m_tabView && m_tabView->selectedTabViewItem() == this;
    // Removed while the item still holds it, before the next assignment can release it.
    if (shown && m_view)
        m_view->removeFromSuperview();
    assignRetained(m_view, view);
    if (shown && view) {
        view->setFrame(m_tabView->contentRect());
        m_tabView->addSubview(view);
    }
}

NSTabState NSTabViewItem::tabState() const
{
    return m_tabView && m_tabView->selectedTabViewItem() == this ? NSSelectedTab : NSBackgroundTab;
}
