/*
 * Shows the tabs of a tab view as a strip of items and switches tabs on a click. A click runs from
 * the item's mouseDown to the bar's selectItem, which hands the item's identifier to the tab view
 * and then notifies and redraws the items concerned. Neither side stores the selection: an item
 * asks its bar, and the bar matches the tab view's current identifier against its items, so the
 * identifiers on both sides have to be equal strings.
 */
#include "Units/Cocoa/Controls/UTabBar.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Units/Cocoa/Controls/ControlsNib.h"

NS_DEFINE_CLASS(NSTabBar, NSItemBar)
NS_DEFINE_CLASS(NSTabBarItem, NSImageAndTextBarItem)

NSTabBar::NSTabBar() : NSTabBar(NSRect{}) {}

NSTabBar::NSTabBar(NSRect frame) : NSItemBar(frame)
{
    setItemMargin(8);
    setAnimationDuration(0);
}

NSTabBar::NSTabBar(NSRect frame, bool fromInterfaceFile) : NSItemBar(frame, fromInterfaceFile) {}

NSTabBar::~NSTabBar()
{
    NSRelease(m_tabView);
}

void NSTabBar::setTabView(NSTabView* tabView)
{
    // Retained before the old one is released, so setting the same tab view again can't free it.
    NSRetain(tabView);
    NSRelease(m_tabView);
    m_tabView = tabView;
}

NSTabBarItem* NSTabBar::itemWithIdentifier(const NSString* identifier) const
{
    if (!identifier)
        return nullptr;
    for (id object : *items())
        if (object->isKindOfClass(NSTabBarItem::classObject())) {
            auto* item = static_cast<NSTabBarItem*>(object);
            if (item->tabIdentifier() && item->tabIdentifier()->isEqual(identifier))
                return item;
        }
    return nullptr;
}

NSTabBarItem* NSTabBar::selectedItem() const
{
    NSTabViewItem* selected = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
    id identifier = selected ? selected->identifier() : nullptr;
    // A tab view item's identifier may be any object, but items are matched by string, so other
    // kinds count as no selection.
    if (!identifier || !identifier->isKindOfClass(NSString::classObject()))
        return nullptr;
    return itemWithIdentifier(static_cast<NSString*>(identifier));
}

void NSTabBar::selectItem(NSTabBarItem* item)
{
    if (!item)
        return;
    // Looked up before the tab view switches, because selectedItem follows the tab view and would
    // then give the new item. The retain keeps the item alive until its hook has run.
    NSTabBarItem* previous = NSRetain(selectedItem());
    if (m_tabView)
        m_tabView->selectTabViewItemWithIdentifier(item->tabIdentifier());
    if (previous) {
        previous->selectionChanged();
        previous->setNeedsDisplay(YES);
    }
    // Clicking the tab that is already selected sends this item selectionChanged twice, as
    // previous is the same item.
    item->selectionChanged();
    item->setNeedsDisplay(YES);
    NSRelease(previous);
}

void NSTabBar::selectItemWithIdentifier(const NSString* identifier)
{
    if (NSTabBarItem* item = itemWithIdentifier(identifier))
        selectItem(item);
}

void NSTabBar::drawRect(NSRect dirtyRect)
{
    NSItemBar::drawRect(dirtyRect);
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!current)
        return;
    CGContextRef context = current->CGContext();
    CGContextSetRGBFillColor(context, 0, 0, 0, 0.25);
    // Lays 25 percent black over the whole bounds, on top of what the item bar has drawn.
    CGContextFillRect(context, bounds());
}

NS_NIB_CLASS(NSTabBar,
             {"NSTabBar",
              [](const NSDictionary* properties) -> id { return new NSTabBar(ControlsNib::frameOf(properties), true); },
              {}});

// --- NSTabBarItem

NSTabBarItem::NSTabBarItem(const NSString* title, const NSString* identifier)
    : NSImageAndTextBarItem(title, nullptr, 0),
      m_tabIdentifier(identifier ? identifier->copy() : nullptr)
{
    setDisplayMode(kBarItemTextOnly);
    setMaximumTextWidth(128);
}

NSTabBarItem* NSTabBarItem::itemWithTitle(const NSString* title, const NSString* identifier)
{
    return NSAutorelease(new NSTabBarItem(title, identifier));
}

NSTabBarItem::~NSTabBarItem()
{
    NSRelease(m_tabIdentifier);
}

NSTabBar* NSTabBarItem::tabBar() const
{
    NSItemBar* bar = itemBar();
    return bar && bar->isKindOfClass(NSTabBar::classObject()) ? static_cast<NSTabBar*>(bar) : nullptr;
}

BOOL NSTabBarItem::isSelected() const
{
    NSTabBar* bar = tabBar();
    return bar && bar->selectedItem() == this;
}

NSRect NSTabBarItem::contentFrame()
{
    return NSInsetRect(NSImageAndTextBarItem::contentFrame(), 8, 0);
}

void NSTabBarItem::adjustWidth()
{
    NSImageAndTextBarItem::adjustWidth();
    // The 16 is twice the inset of 8 in contentFrame, and the two must change together: a base
    // width of 60 becomes 76, which leaves the text its 60.
    setWidth(frame().size.width + 16);
}

NSFont* NSTabBarItem::textFont()
{
    return NSFont::boldSystemFontOfSize(10);
}

NSColor* NSTabBarItem::textColor()
{
    return isSelected() ? NSColor::whiteColor() : NSColor::blackColor();
}

void NSTabBarItem::mouseDown(NSEvent* event)
{
    // Selects first, so the base class handles the click with the new selection in place.
    if (NSTabBar* bar = tabBar())
        bar->selectItem(this);
    NSImageAndTextBarItem::mouseDown(event);
}
