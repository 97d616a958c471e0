/*
 * Holds the tab items, keeps at most one selected and shows that item's view inside the panel.
 * Clicks, the select methods and the changes made on insertion or removal all end in
 * selectTabViewItem, which asks the delegate, switches m_selected and has showSelected swap the
 * views. Drawing and hit testing both take tab positions from rectOfTabAtIndex, so a click meets
 * the tab that is seen. contentRect depends on the type and the bounds, so a change of either
 * refits the selected view.
 */
#include "Platform/AppKit/NSTabView.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/CoreFoundation/RetainedSlot.h"

#include <algorithm>
#include <cmath>
#include <vector>

NS_DEFINE_CLASS(NSTabView, NSView, NS_METHOD(NSTabView, "selectFirstTabViewItem:", selectFirstTabViewItem),
                NS_METHOD(NSTabView, "selectLastTabViewItem:", selectLastTabViewItem),
                NS_METHOD(NSTabView, "selectNextTabViewItem:", selectNextTabViewItem),
                NS_METHOD(NSTabView, "selectPreviousTabViewItem:", selectPreviousTabViewItem),
                NS_METHOD(NSTabView, "setDelegate:", setDelegate))

namespace {

constexpr CGFloat kTabHeight = 24;
// Total for both sides: a centred label has about 12 points left and right.
constexpr CGFloat kTabPadding = 24;

}   // namespace

NSTabView::NSTabView() : NSTabView(NSZeroRect) {}

NSTabView::NSTabView(NSRect frame) : NSView(frame), m_items(new NSMutableArray) {}

NSTabView::~NSTabView()
{
    // An item retained elsewhere can outlive the view, so its back pointer is cleared before the
    // array lets go of it.
    for (NSTabViewItem* item : arrayOf<NSTabViewItem>(m_items))
        item->setTabView(nullptr);
    m_items->release();
    NSRelease(m_font);
}

NSFont* NSTabView::font() const
{
    // Made once and retained for good; it serves each tab view that has no font of its own.
    static NSFont* standard = NSRetain(NSFont::systemFontOfSize(NSFont::systemFontSize()));
    return m_font ? m_font : standard;
}

void NSTabView::setFont(NSFont* font)
{
    assignRetained(m_font, font);
    setNeedsDisplay(YES);
}

void NSTabView::setDelegate(id delegate)
{
    m_delegate = delegate;
    // Null when the delegate lacks the interface, and selection then needs no permission. Neither
    // pointer is retained, so the owner must clear the delegate before it goes away.
    m_delegateInterface = dynamic_cast<NSTabViewDelegate*>(delegate);
}

void NSTabView::tellDelegate(const char* selector, id argument)
{
    // The delegate may implement just some of the messages; the others are skipped.
    SEL sel = sel_registerName(selector);
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, this, argument);
}

void NSTabView::addTabViewItem(NSTabViewItem* item)
{
    insertTabViewItem(item, numberOfTabViewItems());
}

void NSTabView::insertTabViewItem(NSTabViewItem* item, NSInteger index)
{
    // Null and items already present are ignored, so an item has one place in the array.
    if (!item || m_items->indexOfObject(item) != NSNotFound)
        return;
    // An index out of range goes to the nearer end: 10 among 3 items appends at 3. The item is in
    // the array before it is selected, because selectTabViewItem refuses items it can't find
    // there. If the delegate refuses this first selection, the next insertion tries again with its
    // own item.
    m_items->insertObject(item, NSUInteger(std::clamp<NSInteger>(index, 0, numberOfTabViewItems())));
    item->setTabView(this);
    // The first item added is selected, as on the platform.
    if (!m_selected)
        selectTabViewItem(item);
    SEL sel = sel_registerName("tabViewDidChangeNumberOfTabViewItems:");
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, this);
    setNeedsDisplay(YES);
}

void NSTabView::removeTabViewItem(NSTabViewItem* item)
{
    const NSUInteger index = m_items->indexOfObject(item);
    if (index == NSNotFound)
        return;
    // Holds the item through its removal from the array and the delegate calls that a new
    // selection makes.
    NSRetain(item);
    // The view is detached here because showSelected will get no previous item once m_selected is
    // null.
    if (item == m_selected) {
        if (item->view())
            item->view()->removeFromSuperview();
        m_selected = nullptr;
    }
    item->setTabView(nullptr);
    m_items->removeObjectAtIndex(index);
    // The item that moved into the gap is selected, or the new last one: from A, B, C, removing B
    // selects C, and removing a selected C gives min(2, 1) = 1, which is B. The delegate can
    // refuse, which leaves nothing selected.
    if (!m_selected && numberOfTabViewItems() > 0)
        selectTabViewItemAtIndex(std::min<NSInteger>(NSInteger(index), numberOfTabViewItems() - 1));
    NSRelease(item);
    SEL sel = sel_registerName("tabViewDidChangeNumberOfTabViewItems:");
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, this);
    setNeedsDisplay(YES);
}

NSTabViewItem* NSTabView::tabViewItemAtIndex(NSInteger index) const
{
    if (index < 0 || index >= numberOfTabViewItems())
        return nullptr;
    return static_cast<NSTabViewItem*>(m_items->objectAtIndex(NSUInteger(index)));
}

NSInteger NSTabView::indexOfTabViewItem(const NSTabViewItem* item) const
{
    const NSUInteger index = m_items->indexOfObject(item);
    return index == NSNotFound ? NSInteger(NSNotFound) : NSInteger(index);
}

NSInteger NSTabView::indexOfTabViewItemWithIdentifier(const NSObject* identifier) const
{
    NSInteger index = 0;
    for (NSTabViewItem* item : arrayOf<NSTabViewItem>(m_items)) {
        // Items without an identifier never match, not even a null argument.
        if (item->identifier() && identifier && item->identifier()->isEqual(identifier))
            return index;
        ++index;
    }
    return NSInteger(NSNotFound);
}

void NSTabView::selectTabViewItem(NSTabViewItem* item)
{
    // Selecting the current item again sends the delegate nothing.
    if (!item || item == m_selected || m_items->indexOfObject(item) == NSNotFound)
        return;
    // Asked before anything changes, so a refusal leaves selection and views as they were. During
    // the "will" message m_selected is still the old item; by the "did" message the views have
    // been swapped.
    if (m_delegateInterface && !m_delegateInterface->tabViewShouldSelectTabViewItem(this, item))
        return;
    tellDelegate("tabView:willSelectTabViewItem:", item);
    NSTabViewItem* previous = m_selected;
    m_selected = item;
    showSelected(previous);
    tellDelegate("tabView:didSelectTabViewItem:", item);
}

void NSTabView::selectTabViewItemAtIndex(NSInteger index)
{
    // An index out of range gives null, which selectTabViewItem ignores. Next on the last tab,
    // previous on the first and last in an empty view therefore do nothing, and selection doesn't
    // wrap round.
    selectTabViewItem(tabViewItemAtIndex(index));
}

void NSTabView::selectTabViewItemWithIdentifier(const NSObject* identifier)
{
    const NSInteger index = indexOfTabViewItemWithIdentifier(identifier);
    if (index != NSInteger(NSNotFound))
        selectTabViewItemAtIndex(index);
}

void NSTabView::selectFirstTabViewItem(id sender)
{
    (void)sender;
    selectTabViewItemAtIndex(0);
}

void NSTabView::selectLastTabViewItem(id sender)
{
    (void)sender;
    selectTabViewItemAtIndex(numberOfTabViewItems() - 1);
}

void NSTabView::selectNextTabViewItem(id sender)
{
    (void)sender;
    if (m_selected)
        selectTabViewItemAtIndex(indexOfTabViewItem(m_selected) + 1);
}

void NSTabView::selectPreviousTabViewItem(id sender)
{
    (void)sender;
    if (m_selected)
        selectTabViewItemAtIndex(indexOfTabViewItem(m_selected) - 1);
}

void NSTabView::showSelected(NSTabViewItem* previous)
{
    if (previous && previous->view())
        previous->view()->removeFromSuperview();
    if (m_selected && m_selected->view()) {
        // The frame is set first, so the view joins the hierarchy at its final size.
        m_selected->view()->setFrame(contentRect());
        addSubview(m_selected->view());
    }
    setNeedsDisplay(YES);
}

void NSTabView::setTabViewType(NSTabViewType type)
{
    m_type = type;
    // The type decides the insets, so the view on show must be refitted.
    if (m_selected && m_selected->view())
        m_selected->view()->setFrame(contentRect());
    setNeedsDisplay(YES);
}

void NSTabView::setDrawsBackground(BOOL flag)
{
    m_drawsBackground = flag;
    setNeedsDisplay(YES);
}

NSRect NSTabView::contentRect() const
{
    // With tabs, bounds of 200 by 150 give x 4, y 28, width 192 and height 118. A view too small
    // for the insets gets a size of 0 instead of a negative one.
    const NSRect b = bounds();
    switch (m_type) {
    case NSNoTabsNoBorder:
        return b;
    case NSNoTabsLineBorder:
        return NSInsetRect(b, 1, 1);
    case NSNoTabsBezelBorder:
        return NSInsetRect(b, 3, 3);
    default: {
        // Tabs are drawn on top whichever side the type names.
        NSRect inner =
            NSMakeRect(b.origin.x + 4, b.origin.y + kTabHeight + 4, b.size.width - 8, b.size.height - kTabHeight - 8);
        inner.size.width = std::max<CGFloat>(0, inner.size.width);
        inner.size.height = std::max<CGFloat>(0, inner.size.height);
        return inner;
    }
    }
}

NSRect NSTabView::rectOfTabAtIndex(NSInteger index) const
{
    if (!hasTabs() || index < 0 || index >= numberOfTabViewItems())
        return NSZeroRect;
    NSDictionary* attributes = NSDictionary::dictionary({{NSFontAttributeName, font()}});
    // Every label is measured, even those after `index`, since centring needs the total. Labels 40
    // and 50 wide make tabs of 64 and 74; in a view 200 wide the row starts at (200 - 138) / 2 =
    // 31 and the second tab at 95.
    CGFloat total = 0;
    std::vector<CGFloat> widths;
    for (NSTabViewItem* item : arrayOf<NSTabViewItem>(m_items)) {
        widths.push_back(CGFloat(std::ceil(NSStringDrawing::sizeWithAttributes(item->label(), attributes).width)) +
                         kTabPadding);
        total += widths.back();
    }
    // The tabs are centred over the panel.
    CGFloat x = CGFloat(std::round((bounds().size.width - total) / 2.0));
    for (NSInteger each = 0; each < index; ++each)
        x += widths[size_t(each)];
    return NSMakeRect(x, 2, widths[size_t(index)], kTabHeight);
}

NSTabViewItem* NSTabView::tabViewItemAtPoint(NSPoint point) const
{
    // Types without tabs give empty rectangles, which contain no point, so the answer is null.
    for (NSInteger index = 0; index < numberOfTabViewItems(); ++index)
        if (NSPointInRect(point, rectOfTabAtIndex(index)))
            return tabViewItemAtIndex(index);
    return nullptr;
}

void NSTabView::setFrame(NSRect frame)
{
    // The base call comes first because contentRect reads the new bounds.
    NSView::setFrame(frame);
    if (m_selected && m_selected->view())
        m_selected->view()->setFrame(contentRect());
}

void NSTabView::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    if (m_type == NSNoTabsNoBorder)
        return;
    if (m_type == NSNoTabsLineBorder) {
        ControlDrawing::frame(bounds(), false);
        return;
    }
    // The tabs reach from y 2 to 26 and the panel starts at 25. They overlap by one point, and
    // drawing the tabs later puts them over the panel's edge.
    const NSRect panel = hasTabs()
        ? NSMakeRect(0, kTabHeight + 1, bounds().size.width, bounds().size.height - kTabHeight - 1)
        : bounds();
    if (m_drawsBackground)
        ControlDrawing::tabPanel(panel);
    else
        ControlDrawing::frame(panel, true);
    if (!hasTabs())
        return;
    NSDictionary* attributes = NSDictionary::dictionary(
        {{NSFontAttributeName, font()}, {NSForegroundColorAttributeName, NSColor::controlTextColor()}});
    const CGFloat lineHeight = font()->defaultLineHeightForFont();
    for (NSInteger index = 0; index < numberOfTabViewItems(); ++index) {
        NSTabViewItem* item = tabViewItemAtIndex(index);
        const NSRect tab = rectOfTabAtIndex(index);
        ControlDrawing::State look;
        look.on = item == m_selected;
        ControlDrawing::tab(tab, look);
        // The width is rounded up with one point to spare, because drawInRect wraps at the
        // rectangle's width and a tight fit could break the label. Rounding x and y keeps the text
        // on whole points.
        const NSSize size = NSStringDrawing::sizeWithAttributes(item->label(), attributes);
        NSStringDrawing::drawInRect(item->label(),
                                    NSMakeRect(CGFloat(std::round(NSMidX(tab) - size.width / 2.0)),
                                               CGFloat(std::floor(NSMidY(tab) - lineHeight / 2.0)),
                                               CGFloat(std::ceil(size.width)) + 1, lineHeight),
                                    attributes);
    }
}

void NSTabView::mouseDown(NSEvent* event)
{
    // The null view means window coordinates. A click beside the tabs selects nothing.
    NSTabViewItem* item = tabViewItemAtPoint(convertPoint(event->locationInWindow(), nullptr));
    if (item)
        selectTabViewItem(item);
}
