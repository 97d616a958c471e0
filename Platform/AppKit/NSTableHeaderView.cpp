/*
 * Draws one section per visible column and maps between table and header coordinates. Column
 * positions come from the table each time and are shifted by the clip view's horizontal offset, so
 * nothing is cached here and a scroll or a new width only needs a redraw. Without a table it draws
 * an empty strip and finds no columns.
 */
#include "Platform/AppKit/NSTableHeaderView.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSClipView.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/CoreFoundation/NSDictionary.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSTableHeaderView, NSView)

NSTableHeaderView::NSTableHeaderView() : NSTableHeaderView(NSMakeRect(0, 0, 100, defaultHeight())) {}

NSTableHeaderView::NSTableHeaderView(NSRect frame) : NSView(frame) {}

void NSTableHeaderView::setTableView(NSTableView* tableView)
{
    m_tableView = tableView;
    setNeedsDisplay(YES);
}

CGFloat NSTableHeaderView::scrolledX() const
{
    // Only a table inside a clip view can be scrolled; elsewhere the offset is 0.
    auto* clip = m_tableView ? dynamic_cast<NSClipView*>(m_tableView->superview()) : nullptr;
    return clip ? clip->bounds().origin.x : 0;
}

NSRect NSTableHeaderView::headerRectOfColumn(NSInteger column) const
{
    if (!m_tableView || column < 0 || column >= m_tableView->numberOfColumns())
        return NSZeroRect;
    const NSRect inTable = m_tableView->rectOfColumn(column);
    // A hidden column has no width in the table, and so no section here.
    if (inTable.size.width <= 0)
        return NSZeroRect;
    // A column at 150 in a table scrolled by 40 has its section at 110.
    return NSMakeRect(inTable.origin.x - scrolledX(), 0, inTable.size.width, bounds().size.height);
}

NSInteger NSTableHeaderView::columnAtPoint(NSPoint point) const
{
    if (!m_tableView || point.y < 0 || point.y >= bounds().size.height)
        return -1;
    // The reverse shift: header point 110 asks the table about 150. The y is 0 because the table
    // looks up columns by x alone.
    return m_tableView->columnAtPoint(NSMakePoint(point.x + scrolledX(), 0));
}

void NSTableHeaderView::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    const NSRect area = bounds();
    // The strip's whole width first: past the last column (over the
    // scroller's corner) it is an empty section.
    ControlDrawing::headerSection(area, ControlDrawing::State{});
    if (!m_tableView)
        return;
    auto* attributes = NSMutableDictionary::dictionary();
    attributes->setObject(NSFont::systemFontOfSize(11), NSFontAttributeName);
    attributes->setObject(NSColor::headerTextColor(), NSForegroundColorAttributeName);
    const CGFloat padding = 4;
    for (NSInteger column = 0; column < m_tableView->numberOfColumns(); ++column) {
        NSRect section = headerRectOfColumn(column);
        // Sections scrolled out of the strip are skipped before any text is measured.
        if (section.size.width <= 0 || NSMaxX(section) < area.origin.x || section.origin.x > NSMaxX(area))
            continue;
        // The last column's section reaches the end of the strip.
        if (column == m_tableView->numberOfColumns() - 1)
            section.size.width = std::max(section.size.width, NSMaxX(area) - section.origin.x);
        ControlDrawing::headerSection(section, ControlDrawing::State{});
        auto* tableColumn = static_cast<NSTableColumn*>(m_tableView->tableColumns()->objectAtIndex(NSUInteger(column)));
        NSString* title = tableColumn->title();
        if (!title || title->length() == 0)
            continue;
        const NSSize size = NSStringDrawing::sizeWithAttributes(title, attributes);
        // Centred vertically and rounded down to a whole unit: a 13 high title in a 20 high strip
        // starts at 3. The width loses the padding on both sides and stops at 0 in very narrow
        // columns.
        const NSRect text = NSMakeRect(section.origin.x + padding, std::floor((area.size.height - size.height) / 2),
                                       std::max<CGFloat>(0, section.size.width - 2 * padding), size.height);
        NSStringDrawing::drawInRect(title, text, attributes);
    }
}
