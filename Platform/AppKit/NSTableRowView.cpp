/*
 * Paints in layers: background, then selection, then the cells of columns without a view, which
 * the table draws on request. The table sets the row number and the selected and emphasized flags;
 * each flag redraws only when it changes. Only the background colour is owned.
 */
#include "Platform/AppKit/NSTableRowView.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/CoreFoundation/RetainedSlot.h"

NS_DEFINE_CLASS(NSTableRowView, NSView)

NSTableRowView::NSTableRowView() : NSTableRowView(NSZeroRect) {}

NSTableRowView::NSTableRowView(NSRect frame) : NSView(frame) {}

NSTableRowView::~NSTableRowView()
{
    NSRelease(m_backgroundColor);
}

void NSTableRowView::setSelected(BOOL flag)
{
    if (flag == m_selected)
        return;
    m_selected = flag;
    setNeedsDisplay(YES);
}

void NSTableRowView::setEmphasized(BOOL flag)
{
    if (flag == m_emphasized)
        return;
    m_emphasized = flag;
    setNeedsDisplay(YES);
}

void NSTableRowView::setBackgroundColor(NSColor* color)
{
    assignRetained(m_backgroundColor, color);
    setNeedsDisplay(YES);
}

void NSTableRowView::setTableView(NSTableView* tableView, NSInteger row)
{
    // The table passes nil and -1 when it drops the view, so a view that outlives the drop no
    // longer asks it for cells.
    m_tableView = tableView;
    m_row = row;
}

void NSTableRowView::drawRect(NSRect dirtyRect)
{
    drawBackgroundInRect(dirtyRect);
    if (m_selected)
        drawSelectionInRect(dirtyRect);
    // The columns without a view are drawn by their cells, over the
    // background and the selection, as the table draws its other rows.
    if (m_tableView && m_row >= 0)
        m_tableView->drawCellsOfRow(m_row, dirtyRect, NSMakePoint(-frame().origin.x, -frame().origin.y));
}

void NSTableRowView::drawBackgroundInRect(NSRect dirtyRect)
{
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!m_backgroundColor || !context)
        return;
    m_backgroundColor->setFill();
    CGContextFillRect(context->graphicsPort(), dirtyRect);
}

void NSTableRowView::drawSelectionInRect(NSRect dirtyRect)
{
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context)
        return;
    NSColor* colour =
        m_emphasized ? NSColor::alternateSelectedControlColor() : NSColor::secondarySelectedControlColor();
    // In a table, the table's colour takes the place of the one chosen from this view's own flag,
    // so all rows match.
    if (m_tableView)
        colour = m_tableView->selectionColor();
    colour->setFill();
    CGContextFillRect(context->graphicsPort(), CGRectIntersection(bounds(), dirtyRect));
}
