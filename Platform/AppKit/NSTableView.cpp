/*
 * Shows rows from a data source in columns, drawn by shared cells or hosted in row views when the
 * delegate gives views. Changes to rows or sizes follow one path: recomputeRows reads counts and
 * heights, dropRowViews discards hosted views, tile sizes the table, and updateRowViews asks for
 * views of the rows in sight. Selection changes meet in selectionChanged, which updates row views
 * and tells the delegate and observers. Mouse, keyboard and the text field used for editing send
 * new values to the data source; the table stores none, and reads them again when it draws.
 */
#include "Platform/AppKit/NSTableView.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSClipView.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSPopUpButtonCell.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSSliderCell.h"
#include "Platform/AppKit/NSTableHeaderView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <algorithm>
#include <cmath>

// These methods are also reached by selector name. The names clipBoundsChanged: and discardEditor:
// must stay the same as the strings given to sel_registerName further down, or scrolling and the
// removal of the edit field stop working.
NS_DEFINE_CLASS(NSTableView, NSControl, NS_METHOD(NSTableView, "controlTextDidEndEditing:", controlTextDidEndEditing),
                NS_METHOD(NSTableView, "clipBoundsChanged:", clipBoundsChanged),
                NS_METHOD(NSTableView, "discardEditor:", discardEditor),
                NS_METHOD(NSTableView, "deselectAll:", deselectAll), NS_METHOD(NSTableView, "selectAll:", selectAll),
                NS_METHOD(NSTableView, "setDataSource:", setDataSource),
                NS_METHOD(NSTableView, "setDelegate:", setDelegate))

NSString* const NSTableViewSelectionDidChangeNotification = "NSTableViewSelectionDidChangeNotification"_ns;

// --- The data source's drag defaults: no drags

BOOL NSTableViewDataSource::tableViewWriteRowsWithIndexesToPasteboard(NSTableView*, NSIndexSet*, NSPasteboard*)
{
    // With this answer a drag over the rows starts no drag session, and mouseDragged goes on to
    // extend the selection instead.
    return NO;
}

NSDragOperation NSTableViewDataSource::tableViewValidateDrop(NSTableView*, NSDraggingInfo*, NSInteger,
                                                             NSTableViewDropOperation)
{
    // performDragOperation asks this question again, so the same answer also refuses the drop
    // itself.
    return NSDragOperationNone;
}

BOOL NSTableViewDataSource::tableViewAcceptDrop(NSTableView*, NSDraggingInfo*, NSInteger, NSTableViewDropOperation)
{
    return NO;
}

// --- The delegate's defaults

NSView* NSTableViewDelegate::tableViewViewForTableColumnRow(NSTableView*, NSTableColumn*, NSInteger)
{
    // No view means that the column's cell draws this place in the row.
    return nullptr;
}

NSTableRowView* NSTableViewDelegate::tableViewRowViewForRow(NSTableView*, NSInteger)
{
    return nullptr;
}

CGFloat NSTableViewDelegate::tableViewHeightOfRow(NSTableView*, NSInteger)
{
    // A negative height means none is given. When row 0 answers so, the whole table uses the
    // uniform row height and the other rows are not asked.
    return -1;
}

NSCell* NSTableViewDelegate::tableViewDataCellForTableColumnRow(NSTableView*, NSTableColumn*, NSInteger)
{
    // The column's own dataCellForRow is used then.
    return nullptr;
}

void NSTableViewDelegate::tableViewWillDisplayCellForTableColumnRow(NSTableView*, NSCell*, NSTableColumn*, NSInteger) {}

BOOL NSTableViewDelegate::tableViewShouldSelectRow(NSTableView*, NSInteger)
{
    return YES;
}

BOOL NSTableViewDelegate::tableViewShouldEditTableColumnRow(NSTableView*, NSTableColumn*, NSInteger)
{
    return YES;
}

BOOL NSTableViewDelegate::tableViewIsGroupRow(NSTableView*, NSInteger)
{
    return NO;
}

NSString* NSTableViewDelegate::tableViewToolTipForCell(NSTableView*, NSCell*, NSTableColumn*, NSInteger)
{
    return nullptr;
}

// --- Construction

NSTableView::NSTableView() : NSTableView(NSZeroRect) {}

NSTableView::NSTableView(NSRect frame)
    : NSControl(frame),
      m_columns(new NSMutableArray),
      m_selectedRows(new NSMutableIndexSet),
      m_gridColor(NSRetain(NSColor::gridColor())),
      m_backgroundColor(NSRetain(NSColor::controlBackgroundColor()))
{
}

void NSTableView::dealloc()
{
    // Observers and delayed calls hold a pointer to this table, so they are withdrawn first, while
    // it is still whole.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    NSObject::cancelPreviousPerformRequestsWithTarget(this);
    if (m_editor) {
        // The field's delegate is this table, and the field can outlive it if someone else holds
        // it.
        m_editor->setDelegate(nullptr);
        m_editor->release();
        m_editor = nullptr;
    }
    // Columns may be held elsewhere too. With the back pointer cleared, a later setWidth on such a
    // column does not call a table that has gone.
    for (NSTableColumn* column : arrayOf<NSTableColumn>(m_columns))
        column->setTableView(nullptr);
    // Needs the view hierarchy to find the scroll view, so it comes before the base class takes
    // the view apart.
    setHeaderView(nullptr);
    NSControl::dealloc();
}

NSTableView::~NSTableView()
{
    m_columns->release();
    m_selectedRows->release();
    NSRelease(m_gridColor);
    NSRelease(m_backgroundColor);
}

void NSTableView::setHeaderView(NSTableHeaderView* headerView)
{
    if (headerView == m_headerView)
        return;
    // The old header is detached while still retained. It leaves its superview only if that is the
    // scroll view around this table; a header placed elsewhere stays there.
    if (m_headerView) {
        m_headerView->setTableView(nullptr);
        // The scroll view shows it; it goes with the table that named it.
        if (m_headerView->superview() && m_headerView->superview() == enclosingScrollView())
            m_headerView->removeFromSuperview();
    }
    assignRetained(m_headerView, headerView);
    if (headerView)
        headerView->setTableView(this);
    // The scroll view lays out again to make or give back the room for the header. With none
    // around the table, the header is only remembered.
    if (NSScrollView* scroll = enclosingScrollView())
        scroll->tile();
}

void NSTableView::setDataSource(id dataSource)
{
    m_dataSource = dataSource;
    // The cast is done once here, and calls later test the interface pointer. An object without
    // the interface gives nil, which recomputeRows takes as no rows. The row count itself changes
    // only at the next reload.
    m_dataSourceInterface = dynamic_cast<NSTableViewDataSource*>(dataSource);
}

void NSTableView::setDelegate(id delegate)
{
    m_delegate = delegate;
    // Both forms are needed: the interface for direct calls, the plain object for
    // tableViewSelectionDidChange:, which is sent by selector.
    m_delegateInterface = dynamic_cast<NSTableViewDelegate*>(delegate);
}

// --- Columns

void NSTableView::addTableColumn(NSTableColumn* column)
{
    if (!column)
        return;
    m_columns->addObject(column);
    column->setTableView(this);
    tile();
    setNeedsDisplay(YES);
}

void NSTableView::removeTableColumn(NSTableColumn* column)
{
    const NSUInteger index = m_columns->indexOfObject(column);
    if (index == NSNotFound)
        return;
    // Done before the removal, since the array may hold the last reference to the column.
    column->setTableView(nullptr);
    m_columns->removeObjectAtIndex(index);
    // Cell views are filed under row and column index. Removing a column moves the later ones down
    // by one, so the old entries would name the wrong columns.
    dropRowViews();
    tile();
    setNeedsDisplay(YES);
}

NSInteger NSTableView::columnWithIdentifier(const NSString* identifier) const
{
    NSInteger index = 0;
    for (NSTableColumn* column : arrayOf<NSTableColumn>(m_columns)) {
        // A nil identifier on either side matches nothing. With duplicates the first column wins,
        // and hidden columns are counted in the index.
        if (column->identifier() && identifier && column->identifier()->isEqualToString(identifier))
            return index;
        ++index;
    }
    return -1;
}

NSTableColumn* NSTableView::tableColumnWithIdentifier(const NSString* identifier) const
{
    const NSInteger index = columnWithIdentifier(identifier);
    return index < 0 ? nullptr : columnAt(index);
}

NSTableColumn* NSTableView::columnAt(NSInteger column) const
{
    // Callers rely on nil for an index out of range, and use this method as their validity test.
    if (column < 0 || column >= numberOfColumns())
        return nullptr;
    return static_cast<NSTableColumn*>(m_columns->objectAtIndex(NSUInteger(column)));
}

void NSTableView::setColumnAutoresizingStyle(NSTableViewColumnAutoresizingStyle style)
{
    m_autoresizingStyle = style;
    tile();
}

void NSTableView::sizeLastColumnToFit()
{
    NSTableColumn* last = nullptr;
    CGFloat used = 0;
    for (NSTableColumn* column : arrayOf<NSTableColumn>(m_columns)) {
        if (column->isHidden())
            continue;
        // The previous candidate is added only once another visible column follows, so the sum
        // leaves out the last one.
        if (last)
            used += last->width() + m_intercellSpacing.width;
        last = column;
    }
    if (!last)
        return;
    const CGFloat available = superview() ? superview()->bounds().size.width : frame().size.width;
    // In a 400 wide clip view with three columns of 100 and a spacing of 3, used is 206 and the
    // last column gets 400 - 206 - 3 = 191.
    const CGFloat wanted = available - used - m_intercellSpacing.width;
    // When the room is no more than the minimum, the column keeps its width and the table becomes
    // wider than its superview.
    if (wanted > last->minWidth() && wanted != last->width())
        last->setWidth(wanted);
}

// --- Rows

void NSTableView::recomputeRows()
{
    // A negative count from the data source is treated as 0; without a data source there are no
    // rows.
    m_numberOfRows =
        m_dataSourceInterface ? std::max<NSInteger>(0, m_dataSourceInterface->numberOfRowsInTableView(this)) : 0;
    // An empty list stands for rows of uniform height. rowTop, rowAtPoint and the stripes all test
    // for it.
    m_rowTops.clear();
    if (m_delegateInterface) {
        // Heights from the delegate: the first row tells whether it gives any.
        const CGFloat first = m_numberOfRows > 0 ? m_delegateInterface->tableViewHeightOfRow(this, 0) : -1;
        if (first >= 0) {
            m_rowTops.reserve(size_t(m_numberOfRows) + 1);
            CGFloat top = 0;
            for (NSInteger row = 0; row < m_numberOfRows; ++row) {
                m_rowTops.push_back(top);
                const CGFloat height = row == 0 ? first : m_delegateInterface->tableViewHeightOfRow(this, row);
                // A later row may still answer with a negative height and then gets the uniform
                // one. Each top includes the spacing: heights 20 and 30 with spacing 2 give 0, 22
                // and 54.
                top += (height >= 0 ? height : m_rowHeight) + m_intercellSpacing.height;
            }
            // One entry more than there are rows, so that the top of the following row, and with
            // it the height, also exists for the last row.
            m_rowTops.push_back(top);
        }
    }
}

void NSTableView::reloadData()
{
    // The edit is dropped without storing, because its row number may stand for something else in
    // the new data.
    if (m_editor)
        endEditing(NO);
    recomputeRows();
    // The selection stays inside the rows there are now.
    if (m_numberOfRows == 0 || m_selectedRows->lastIndex() >= NSUInteger(m_numberOfRows)) {
        const NSUInteger before = m_selectedRows->count();
        // Takes out every index from the row count upwards: with 5 rows, a selection of 2 and 6
        // becomes 2.
        m_selectedRows->removeIndexesInRange(
            NSMakeRange(NSUInteger(m_numberOfRows), NSNotFound - NSUInteger(m_numberOfRows)));
        // Only a real loss is announced. An empty selection may come this way as well and leaves
        // the count as it was.
        if (m_selectedRows->count() != before) {
            if (m_lastSelectedRow >= m_numberOfRows)
                m_lastSelectedRow = -1;
            selectionChanged();
        }
    }
    // This order matters: tile needs the new row count, and updateRowViews needs the frame that
    // tile sets to know which rows are in sight.
    dropRowViews();
    tile();
    updateRowViews();
    setNeedsDisplay(YES);
}

void NSTableView::reloadDataForRowIndexes(const NSIndexSet* rows, const NSIndexSet* columns)
{
    if (!rows || !columns)
        return;
    rows->enumerateIndexesUsingBlock([&](NSUInteger row, BOOL*) {
        // The row count is not read again here, so rows beyond the known ones are ignored.
        if (NSInteger(row) >= m_numberOfRows)
            return;
        auto found = m_rowViews.find(NSInteger(row));
        columns->enumerateIndexesUsingBlock([&](NSUInteger column, BOOL*) {
            if (NSInteger(column) >= numberOfColumns())
                return;
            // Only a row that already has a row view is asked for new cell views. Any other row is
            // just redrawn, and its cells fetch their values then.
            if (found != m_rowViews.end() && m_delegateInterface) {
                // The view for the cell is asked for again.
                NSView* old = viewAtColumn(NSInteger(column), NSInteger(row), NO);
                NSView* fresh = m_delegateInterface->tableViewViewForTableColumnRow(this, columnAt(NSInteger(column)),
                                                                                    NSInteger(row));
                // A delegate that hands back the view already in place has updated it itself; it
                // stays where it is.
                if (fresh != old) {
                    const auto key = std::make_pair(NSInteger(row), NSInteger(column));
                    if (old) {
                        // The entry goes first, so no lookup can find a view that has been taken
                        // out.
                        m_cellViews.erase(key);
                        old->removeFromSuperview();
                    }
                    if (fresh) {
                        NSRect frame = frameOfCellAtColumn(NSInteger(column), NSInteger(row));
                        // The cell frame is in table coordinates while the parent is the row view:
                        // in a row at y 44, a cell at 45 goes to 1.
                        frame.origin.y -= found->second->frame().origin.y;
                        fresh->setFrame(frame);
                        found->second->addSubview(fresh);
                        m_cellViews[key] = fresh;
                    }
                }
                found->second->setNeedsDisplay(YES);
            }
            setNeedsDisplayInRect(frameOfCellAtColumn(NSInteger(column), NSInteger(row)));
        });
    });
}

void NSTableView::noteNumberOfRowsChanged()
{
    recomputeRows();
    // Existing row views and marks stay, unlike in reloadData. Added rows start at 0, so
    // updateRowViews asks for their views when they are in sight.
    m_rowExamined.resize(size_t(m_numberOfRows), 0);
    tile();
    updateRowViews();
    setNeedsDisplay(YES);
}

void NSTableView::noteHeightOfRowsWithIndexesChanged(const NSIndexSet* rows)
{
    (void)rows;
    // The index set is not used: one changed height moves every row below it, so all tops are
    // computed again and the row views are rebuilt at their new places.
    recomputeRows();
    dropRowViews();
    tile();
    updateRowViews();
    setNeedsDisplay(YES);
}

void NSTableView::setRowHeight(CGFloat height)
{
    // At least 1, since rowAtPoint and the stripes divide by this height plus the spacing.
    m_rowHeight = std::max<CGFloat>(1, height);
    recomputeRows();
    dropRowViews();
    tile();
    updateRowViews();
    setNeedsDisplay(YES);
}

void NSTableView::setIntercellSpacing(NSSize spacing)
{
    // The spacing is part of each row's top and each cell's frame, so a change needs the same full
    // pass as a new row height.
    m_intercellSpacing = spacing;
    recomputeRows();
    dropRowViews();
    tile();
    updateRowViews();
    setNeedsDisplay(YES);
}

void NSTableView::setUsesAlternatingRowBackgroundColors(BOOL flag)
{
    m_alternatingRows = flag;
    setNeedsDisplay(YES);
}

void NSTableView::setGridStyleMask(NSTableViewGridLineStyle mask)
{
    m_gridStyle = mask;
    setNeedsDisplay(YES);
}

void NSTableView::setGridColor(NSColor* color)
{
    assignRetained(m_gridColor, color);
    setNeedsDisplay(YES);
}

void NSTableView::setBackgroundColor(NSColor* color)
{
    assignRetained(m_backgroundColor, color);
    setNeedsDisplay(YES);
}

void NSTableView::setSelectionHighlightStyle(NSTableViewSelectionHighlightStyle style)
{
    m_highlightStyle = style;
    setNeedsDisplay(YES);
}

// --- Geometry

CGFloat NSTableView::rowTop(NSInteger row) const
{
    // The row count itself is a valid argument and gives the bottom of the last row. Anything
    // outside that range is pulled to the nearest end.
    if (!m_rowTops.empty())
        return m_rowTops[size_t(std::clamp<NSInteger>(row, 0, m_numberOfRows))];
    // Multiplied in double and converted last, so that rounding does not grow with the row number
    // in long tables.
    return CGFloat(double(row) * (double(m_rowHeight) + m_intercellSpacing.height));
}

NSRect NSTableView::rectOfRow(NSInteger row) const
{
    if (row < 0 || row >= m_numberOfRows)
        return NSZeroRect;
    const CGFloat top = rowTop(row);
    // The height includes the spacing, so neighbouring rows touch and no point between them
    // belongs to neither.
    return NSMakeRect(0, top, bounds().size.width, rowTop(row + 1) - top);
}

NSRect NSTableView::rectOfColumn(NSInteger column) const
{
    if (column < 0 || column >= numberOfColumns())
        return NSZeroRect;
    CGFloat x = 0;
    for (NSInteger index = 0; index < column; ++index) {
        NSTableColumn* before = columnAt(index);
        if (!before->isHidden())
            x += before->width() + m_intercellSpacing.width;
    }
    NSTableColumn* target = columnAt(column);
    const CGFloat width = target->isHidden() ? 0 : target->width() + m_intercellSpacing.width;
    // The width includes the spacing, and a hidden column gets 0, which callers test to skip it.
    // The height covers the rows or the bounds, whichever reaches further.
    return NSMakeRect(x, 0, width, std::max(bounds().size.height, rowTop(m_numberOfRows)));
}

NSRect NSTableView::frameOfCellAtColumn(NSInteger column, NSInteger row) const
{
    const NSRect rowRect = rectOfRow(row);
    const NSRect columnRect = rectOfColumn(column);
    // Catches bad indexes, hidden columns and rows without height in one test.
    if (rowRect.size.height <= 0 || columnRect.size.width <= 0)
        return NSZeroRect;
    // Half the spacing on each side belongs to the gap between cells.
    return NSMakeRect(columnRect.origin.x + CGFloat(std::floor(m_intercellSpacing.width / 2.0)),
                      rowRect.origin.y + CGFloat(std::floor(m_intercellSpacing.height / 2.0)),
                      columnRect.size.width - m_intercellSpacing.width,
                      rowRect.size.height - m_intercellSpacing.height);
}

NSInteger NSTableView::rowAtPoint(NSPoint point) const
{
    // Points right of the table hit no row. Callers that care only about y therefore pass x as 0.
    if (point.y < 0 || point.x < 0 || point.x >= bounds().size.width || m_numberOfRows == 0)
        return -1;
    if (m_rowTops.empty()) {
        const double pitch = double(m_rowHeight) + m_intercellSpacing.height;
        // With a pitch of 22, y 43 gives row 1 and y 44 gives row 2.
        const NSInteger row = NSInteger(std::floor(double(point.y) / pitch));
        return row < m_numberOfRows ? row : -1;
    }
    // Finds the first top beyond the point; the row before it holds the point. With tops 0, 22 and
    // 54, y 22 gives row 1, and y 60 gives 2, which is the row count and so no row. Among equal
    // tops, rows without height are passed over.
    auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), point.y);
    const NSInteger row = NSInteger(it - m_rowTops.begin()) - 1;
    return row >= 0 && row < m_numberOfRows ? row : -1;
}

NSInteger NSTableView::columnAtPoint(NSPoint point) const
{
    if (point.x < 0)
        return -1;
    CGFloat x = 0;
    for (NSInteger index = 0; index < numberOfColumns(); ++index) {
        NSTableColumn* column = columnAt(index);
        if (column->isHidden())
            continue;
        // The spacing counts as part of its column, so there is no dead strip between columns. The
        // y is not looked at, and the index returned counts hidden columns.
        const CGFloat width = column->width() + m_intercellSpacing.width;
        if (point.x < x + width)
            return index;
        x += width;
    }
    return -1;
}

NSRange NSTableView::rowsInRect(NSRect rect) const
{
    if (m_numberOfRows == 0 || rect.size.height <= 0)
        return NSMakeRange(0, 0);
    NSInteger first = rowAtPoint(NSMakePoint(0, std::max<CGFloat>(0, rect.origin.y)));
    // The rectangle starts below the last row.
    if (first < 0)
        return NSMakeRange(0, 0);
    // The small step back keeps out a row that only touches the lower edge: with a pitch of 22, a
    // rectangle from 0 to 44 covers rows 0 and 1, not 2.
    NSInteger last = rowAtPoint(NSMakePoint(0, std::max<CGFloat>(0, NSMaxY(rect) - CGFloat(0.001))));
    // The rectangle reaches past the last row, so the range ends there.
    if (last < 0)
        last = m_numberOfRows - 1;
    return NSMakeRange(NSUInteger(first), NSUInteger(last - first + 1));
}

void NSTableView::scrollRowToVisible(NSInteger row)
{
    if (row < 0 || row >= m_numberOfRows)
        return;
    NSRect rect = rectOfRow(row);
    const NSRect visible = visibleRect();
    // Taking over the visible x and width keeps the horizontal scroll position while the row is
    // brought into view.
    rect.origin.x = visible.origin.x;
    rect.size.width = std::min(rect.size.width, visible.size.width);
    scrollRectToVisible(rect);
}

void NSTableView::scrollColumnToVisible(NSInteger column)
{
    NSRect rect = rectOfColumn(column);
    const NSRect visible = visibleRect();
    // Likewise, the vertical position stays as it is.
    rect.origin.y = visible.origin.y;
    rect.size.height = std::min(rect.size.height, visible.size.height);
    scrollRectToVisible(rect);
}

void NSTableView::tile()
{
    // Setting the last column's width calls tile again from inside this pass. The nested call
    // returns at once, and the outer one goes on with the new width.
    if (m_tiling)
        return;
    m_tiling = YES;
    // Comes before the widths are added up, since it may change one of them.
    if (m_autoresizingStyle != NSTableViewNoColumnAutoresizing && superview())
        sizeLastColumnToFit();
    CGFloat width = 0;
    for (NSTableColumn* column : arrayOf<NSTableColumn>(m_columns))
        if (!column->isHidden())
            width += column->width() + m_intercellSpacing.width;
    CGFloat height = rowTop(m_numberOfRows);
    // In a clip view the table fills it, so its background reaches down.
    if (superview() && superview()->isKindOfClass(NSClipView::classObject())) {
        // The table is never smaller than its clip view: 300 of columns in a 400 wide clip gives
        // 400, while 500 stays 500 and can be scrolled.
        width = std::max(width, superview()->bounds().size.width);
        height = std::max(height, superview()->bounds().size.height);
    }
    if (width != frame().size.width || height != frame().size.height)
        setFrameSize(NSMakeSize(width, height));
    // Section positions depend on the widths settled above, and the header keeps none of its own.
    if (m_headerView)
        m_headerView->setNeedsDisplay(YES);
    m_tiling = NO;
}

void NSTableView::viewDidMoveToSuperview()
{
    // Also runs when the table leaves its superview, so that the old clip view is no longer
    // observed.
    observeClipView();
    if (!superview())
        return;
    // The scroll view places the header first, because that can change the size of the clip view
    // which tile then fills.
    if (m_headerView)
        if (NSScrollView* scroll = enclosingScrollView())
            scroll->tile();
    tile();
    updateRowViews();
}

void NSTableView::resizeWithOldSuperviewSize(NSSize oldSize)
{
    (void)oldSize;
    tile();
    updateRowViews();
}

void NSTableView::observeClipView()
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    // The observed view is remembered because superview() already names the new one by now.
    // Removing just these two registrations leaves any others of this table alone.
    if (m_observedClip) {
        center->removeObserver(this, NSViewBoundsDidChangeNotification, m_observedClip);
        center->removeObserver(this, NSViewFrameDidChangeNotification, m_observedClip);
        m_observedClip = nullptr;
    }
    if (superview() && superview()->isKindOfClass(NSClipView::classObject())) {
        m_observedClip = superview();
        center->addObserver(this, sel_registerName("clipBoundsChanged:"), NSViewBoundsDidChangeNotification,
                            m_observedClip);
        center->addObserver(this, sel_registerName("clipBoundsChanged:"), NSViewFrameDidChangeNotification,
                            m_observedClip);
    }
}

void NSTableView::clipBoundsChanged(NSNotification* notification)
{
    // A new clip size needs a layout. A change of bounds is a scroll, which only brings other rows
    // into sight.
    if (notification && notification->name()->isEqualToString(NSViewFrameDidChangeNotification))
        tile();
    updateRowViews();
}

// --- Selection

NSInteger NSTableView::selectedRow() const
{
    if (m_selectedRows->count() == 0)
        return -1;
    // The row chosen last counts while it is still selected, otherwise the highest one: with 2, 5
    // and 7 selected and 5 chosen last this is 5, and after 5 is deselected it is 7.
    if (m_lastSelectedRow >= 0 && m_selectedRows->containsIndex(NSUInteger(m_lastSelectedRow)))
        return m_lastSelectedRow;
    return NSInteger(m_selectedRows->lastIndex());
}

BOOL NSTableView::isRowSelected(NSInteger row) const
{
    return row >= 0 && m_selectedRows->containsIndex(NSUInteger(row));
}

void NSTableView::selectRowIndexes(const NSIndexSet* indexes, BOOL extend)
{
    // The result is built in a set of its own, so it can be compared with the current selection.
    // The delegate is not asked here whether rows may be selected; mouseDown and moveSelection ask
    // before they call.
    auto* wanted = NSAutorelease(new NSMutableIndexSet(extend ? m_selectedRows : nullptr));
    NSUInteger last = NSNotFound;
    if (indexes)
        indexes->enumerateIndexesUsingBlock([&](NSUInteger index, BOOL*) {
            // Indexes past the last row are dropped without notice.
            if (NSInteger(index) < m_numberOfRows) {
                wanted->addIndex(index);
                last = index;
            }
        });
    if (!m_allowsMultipleSelection && wanted->count() > 1) {
        // With single selection a newly given row wins over one already selected: 3 extended by 5
        // leaves 5.
        const NSUInteger keep = last != NSNotFound ? last : wanted->lastIndex();
        wanted->removeAllIndexes();
        wanted->addIndex(keep);
    }
    // Set even when the selection turns out the same, since the row chosen last can change within
    // it.
    if (last != NSNotFound)
        m_lastSelectedRow = NSInteger(last);
    // No change, no notification.
    if (wanted->isEqualToIndexSet(m_selectedRows))
        return;
    m_selectedRows->removeAllIndexes();
    m_selectedRows->addIndexes(wanted);
    selectionChanged();
}

void NSTableView::deselectRow(NSInteger row)
{
    if (!isRowSelected(row))
        return;
    m_selectedRows->removeIndex(NSUInteger(row));
    // Makes selectedRow fall back to the highest row still selected.
    if (m_lastSelectedRow == row)
        m_lastSelectedRow = -1;
    selectionChanged();
}

void NSTableView::deselectAll(id sender)
{
    (void)sender;
    if (m_selectedRows->count() == 0)
        return;
    m_selectedRows->removeAllIndexes();
    m_lastSelectedRow = -1;
    selectionChanged();
}

void NSTableView::selectAll(id sender)
{
    (void)sender;
    if (!m_allowsMultipleSelection || m_numberOfRows == 0)
        return;
    selectRowIndexes(NSIndexSet::indexSetWithIndexesInRange(NSMakeRange(0, NSUInteger(m_numberOfRows))), NO);
}

void NSTableView::selectionChanged()
{
    // Row views are brought up to date before anyone is told. This loop is then over, so a
    // delegate or observer that reloads the table does not disturb it.
    for (auto& [row, rowView] : m_rowViews) {
        rowView->setSelected(isRowSelected(row));
        rowView->setEmphasized(isEmphasizedSelection());
    }
    setNeedsDisplay(YES);
    NSNotification* notification =
        NSNotification::notificationWithName(NSTableViewSelectionDidChangeNotification, this);
    SEL sel = sel_registerName("tableViewSelectionDidChange:");
    // The delegate hears of the change first, by selector and only if it has the method; observers
    // follow through the notification centre.
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}

void NSTableView::moveSelection(NSInteger delta, BOOL extend)
{
    if (m_numberOfRows == 0)
        return;
    const NSInteger current = selectedRow();
    // With nothing selected, down starts at the first row and up at the last.
    NSInteger target = current < 0 ? (delta > 0 ? 0 : m_numberOfRows - 1) : current + delta;
    // Rows the delegate will not select are passed over.
    while (target >= 0 && target < m_numberOfRows && m_delegateInterface &&
           !m_delegateInterface->tableViewShouldSelectRow(this, target))
        target += delta > 0 ? 1 : -1;
    // Every row in that direction was refused, or the end was reached: the selection stays.
    if (target < 0 || target >= m_numberOfRows)
        return;
    if (extend && m_allowsMultipleSelection && current >= 0) {
        // The anchor is the end that stays put: with anchor 3 and current row 5, shift and down
        // select 3 to 6.
        if (m_anchorRow < 0)
            m_anchorRow = current;
        const NSInteger from = std::min(m_anchorRow, target), to = std::max(m_anchorRow, target);
        auto* range = NSMutableIndexSet::indexSet();
        range->addIndexesInRange(NSMakeRange(NSUInteger(from), NSUInteger(to - from + 1)));
        selectRowIndexes(range, NO);
        // selectRowIndexes has noted the highest row of the range. The moving end is put back, so
        // that going up from anchor 6 to 4 continues from 4 next time and not from 6.
        m_lastSelectedRow = target;
    } else {
        m_anchorRow = target;
        selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(target)), NO);
    }
    scrollRowToVisible(target);
}

// --- Cells and views

id NSTableView::objectValueAt(NSInteger column, NSInteger row)
{
    if (!m_dataSourceInterface)
        return nullptr;
    return m_dataSourceInterface->tableViewObjectValueForTableColumnRow(this, columnAt(column), row);
}

NSCell* NSTableView::preparedCellAtColumn(NSInteger column, NSInteger row)
{
    NSTableColumn* tableColumn = columnAt(column);
    if (!tableColumn || row < 0 || row >= m_numberOfRows)
        return nullptr;
    NSCell* cell =
        m_delegateInterface ? m_delegateInterface->tableViewDataCellForTableColumnRow(this, tableColumn, row) : nullptr;
    // The delegate's cell takes precedence over the column's.
    if (!cell)
        cell = tableColumn->dataCellForRow(row);
    if (!cell)
        return nullptr;
    cell->setControlView(this);
    // One cell commonly serves all rows of a column, so what is set here holds only until the next
    // row is prepared. Use the cell at once and do not keep it for a particular row.
    cell->setObjectValue(objectValueAt(column, row));
    const BOOL selected = isRowSelected(row) && m_highlightStyle != NSTableViewSelectionHighlightStyleNone;
    // The dark style fits only the strong selection colour; a selection without keyboard focus is
    // drawn like an unselected row.
    cell->setBackgroundStyle(selected && isEmphasizedSelection() ? NSBackgroundStyleDark : NSBackgroundStyleLight);
    cell->setHighlighted(row == m_trackedRow && column == m_trackedColumn);
    // Called last, so that the delegate's changes override what was set above.
    if (m_delegateInterface)
        m_delegateInterface->tableViewWillDisplayCellForTableColumnRow(this, cell, tableColumn, row);
    return cell;
}

BOOL NSTableView::rowHasViews(NSInteger row) const
{
    return m_rowViews.count(row) > 0;
}

NSTableRowView* NSTableView::rowViewAtRow(NSInteger row, BOOL makeIfNecessary)
{
    auto found = m_rowViews.find(row);
    // An existing row view is returned as it is, without asking the delegate again.
    if (found != m_rowViews.end())
        return found->second;
    if (!makeIfNecessary || row < 0 || row >= m_numberOfRows)
        return nullptr;
    NSTableRowView* rowView = m_delegateInterface ? m_delegateInterface->tableViewRowViewForRow(this, row) : nullptr;
    // The delegate may give cell views without a row view; a plain one then holds them. It is
    // autoreleased, and being a subview keeps it alive.
    if (!rowView)
        rowView = NSAutorelease(new NSTableRowView);
    rowView->setFrame(rectOfRow(row));
    rowView->setTableView(this, row);
    rowView->setSelected(isRowSelected(row));
    rowView->setEmphasized(isEmphasizedSelection());
    rowView->setAutoresizingMask(NSViewWidthSizable);
    addSubview(rowView);
    m_rowViews[row] = rowView;
    return rowView;
}

NSView* NSTableView::viewAtColumn(NSInteger column, NSInteger row, BOOL makeIfNecessary)
{
    if (makeIfNecessary && row >= 0 && row < m_numberOfRows && !rowHasViews(row)) {
        if (size_t(row) >= m_rowExamined.size())
            m_rowExamined.resize(size_t(m_numberOfRows), 0);
        // Clearing the mark makes updateRowViews ask the delegate about this row once more. The
        // resize before it makes sure that the index exists.
        m_rowExamined[size_t(row)] = 0;
        updateRowViews();
    }
    NSTableRowView* rowView = rowViewAtRow(row, NO);
    if (!rowView)
        return nullptr;
    // Nil for a column that its cell draws, even when the row itself has a row view.
    auto found = m_cellViews.find(std::make_pair(row, column));
    return found == m_cellViews.end() ? nullptr : found->second;
}

NSView* NSTableView::makeViewWithIdentifier(const NSString* identifier, id owner)
{
    (void)identifier;
    (void)owner;
    // No views are kept for reuse, so a delegate that calls this has to build its view itself.
    return nullptr;
}

void NSTableView::dropRowViews()
{
    for (auto& [row, rowView] : m_rowViews) {
        // The link to the table is cut first, in case the row view is still held elsewhere after
        // its removal.
        rowView->setTableView(nullptr, -1);
        rowView->removeFromSuperview();
    }
    m_rowViews.clear();
    m_cellViews.clear();
    // With all marks cleared, the next updateRowViews asks for the rows in sight afresh.
    m_rowExamined.assign(size_t(m_numberOfRows), 0);
}

void NSTableView::updateRowViews()
{
    // Views come only from the delegate; without one, every row is drawn by cells.
    if (!m_delegateInterface || m_numberOfRows == 0)
        return;
    if (m_rowExamined.size() != size_t(m_numberOfRows))
        m_rowExamined.resize(size_t(m_numberOfRows), 0);
    // Rows in sight (or the first screenful when not yet in a window) are
    // asked for their views once; rows out of sight keep theirs.
    NSRect area = visibleRect();
    // An empty visible area falls back to the bounds, with a height of at least 1 so that
    // rowsInRect finds a row.
    if (area.size.height <= 0)
        area = NSMakeRect(0, 0, bounds().size.width, std::max<CGFloat>(bounds().size.height, 1));
    const NSRange rows = rowsInRect(area);
    for (NSUInteger index = rows.location; index < rows.location + rows.length; ++index) {
        const NSInteger row = NSInteger(index);
        if (m_rowExamined[index])
            continue;
        // Marked before the delegate is asked and whatever it answers, so a row without views is
        // not asked about again on every scroll.
        m_rowExamined[index] = 1;
        NSTableRowView* given = m_delegateInterface->tableViewRowViewForRow(this, row);
        NSTableRowView* rowView = nullptr;
        if (given) {
            // Held across the calls until addSubview makes the table its owner.
            NSRetain(given);
            given->setFrame(rectOfRow(row));
            given->setTableView(this, row);
            given->setSelected(isRowSelected(row));
            given->setEmphasized(isEmphasizedSelection());
            addSubview(given);
            m_rowViews[row] = given;
            rowView = given;
            given->release();
        }
        for (NSInteger column = 0; column < numberOfColumns(); ++column) {
            NSTableColumn* tableColumn = columnAt(column);
            if (tableColumn->isHidden())
                continue;
            NSView* view = m_delegateInterface->tableViewViewForTableColumnRow(this, tableColumn, row);
            if (!view)
                continue;
            // Made only when the first cell view turns up. A row with neither kind of view gets no
            // entry and stays with the table's own drawing.
            if (!rowView)
                rowView = rowViewAtRow(row, YES);
            NSRect cellFrame = frameOfCellAtColumn(column, row);
            // From table to row view coordinates, as in reloadDataForRowIndexes.
            cellFrame.origin.y -= rowView->frame().origin.y;
            view->setFrame(cellFrame);
            rowView->addSubview(view);
            m_cellViews[std::make_pair(row, column)] = view;
        }
    }
}

BOOL NSTableView::validateProposedFirstResponder(NSResponder* responder, NSEvent* event)
{
    (void)event;
    if (!responder || !responder->isKindOfClass(NSControl::classObject()))
        return NO;
    auto* control = static_cast<NSControl*>(responder);
    if (!control->isEnabled())
        return NO;
    // A label is a text field too. Clicks on one that cannot be edited go to the table and select
    // the row.
    if (control->isKindOfClass(NSTextField::classObject()))
        return static_cast<NSTextField*>(control)->isEditable();
    return YES;
}

NSView* NSTableView::hitTest(NSPoint point)
{
    NSView* hit = NSControl::hitTest(point);
    // The edit field and the views inside it take their clicks without being checked, as does the
    // table itself.
    if (!hit || hit == this || hit == m_editor || (m_editor && hit->isDescendantOf(m_editor)))
        return hit;
    // A click in a row goes to the control under it only when the table
    // agrees; otherwise the table takes it and selects the row.
    NSEvent* event = NSApp ? NSApp->currentEvent() : nullptr;
    // Walks upwards because the hit may be a plain view inside a control. If any control on the
    // way is accepted, the original hit gets the click.
    for (NSView* view = hit; view && view != this; view = view->superview())
        if (validateProposedFirstResponder(view, event))
            return hit;
    return this;
}

NSMenu* NSTableView::menuForEvent(NSEvent* event)
{
    if (event) {
        const NSPoint point = pointOfEvent(event);
        // Noted before the menu is asked for, so that its actions can find out which row and
        // column were clicked.
        m_clickedRow = rowAtPoint(point);
        m_clickedColumn = m_clickedRow < 0 ? -1 : columnAtPoint(point);
    }
    return NSControl::menuForEvent(event);
}

// --- As drop target

void NSTableView::dropPositionAtPoint(NSPoint point, NSInteger* row, NSTableViewDropOperation* operation) const
{
    // Below the last row the drop goes after all the rows; this is the answer unless a case below
    // changes it.
    NSInteger target = m_numberOfRows;
    NSTableViewDropOperation kind = NSTableViewDropAbove;
    const NSInteger under = rowAtPoint(NSMakePoint(0, point.y));
    if (under >= 0) {
        const NSRect rect = rectOfRow(under);
        // The outer quarters mean between rows, the middle half means on the row. For a row of 22
        // at y 44, y 47 drops above that row, y 55 on it, and y 62 above the next one.
        const CGFloat offset = point.y - NSMinY(rect);
        if (offset < rect.size.height / 4) {
            target = under;
        } else if (offset > rect.size.height * 3 / 4) {
            target = under + 1;
        } else {
            target = under;
            kind = NSTableViewDropOn;
        }
    } else if (point.y < 0) {
        target = 0;
    }
    *row = target;
    *operation = kind;
}

NSDragOperation NSTableView::draggingEntered(NSDraggingInfo* sender)
{
    if (!m_dataSourceInterface || !sender)
        return NSDragOperationNone;
    NSInteger row = 0;
    NSTableViewDropOperation operation = NSTableViewDropAbove;
    // The dragging location is in window coordinates; a nil view in convertPoint stands for the
    // window.
    dropPositionAtPoint(convertPoint(sender->draggingLocation(), nullptr), &row, &operation);
    return m_dataSourceInterface->tableViewValidateDrop(this, sender, row, operation);
}

NSDragOperation NSTableView::draggingUpdated(NSDraggingInfo* sender)
{
    return draggingEntered(sender);
}

BOOL NSTableView::performDragOperation(NSDraggingInfo* sender)
{
    if (!m_dataSourceInterface || !sender)
        return NO;
    NSInteger row = 0;
    NSTableViewDropOperation operation = NSTableViewDropAbove;
    dropPositionAtPoint(convertPoint(sender->draggingLocation(), nullptr), &row, &operation);
    // Asked again for the final position, so the data source is told to accept only a drop that it
    // has just allowed.
    if (m_dataSourceInterface->tableViewValidateDrop(this, sender, row, operation) == NSDragOperationNone)
        return NO;
    return m_dataSourceInterface->tableViewAcceptDrop(this, sender, row, operation);
}

// --- Editing

void NSTableView::editColumn(NSInteger column, NSInteger row, NSEvent* event, BOOL select)
{
    (void)event;
    NSTableColumn* tableColumn = columnAt(column);
    if (!tableColumn || row < 0 || row >= m_numberOfRows)
        return;
    // An edit already open is stored first, before the cell is prepared, so the new field shows
    // values read after that store.
    if (m_editor)
        endEditing(YES);
    NSCell* cell = preparedCellAtColumn(column, row);
    if (!cell)
        return;
    // From here on drawCellsOfRow leaves this cell out, since the field covers it.
    m_editedRow = row;
    m_editedColumn = column;
    m_editor = new NSTextField(frameOfCellAtColumn(column, row));
    m_editor->setBezeled(NO);
    m_editor->setBordered(YES);
    m_editor->setDrawsBackground(YES);
    m_editor->setBackgroundColor(NSColor::textBackgroundColor());
    m_editor->setFont(cell->font());
    m_editor->setAlignment(cell->alignment());
    // A cell with a formatter edits its value through it: the data source
    // gets the value the formatter reads, not the text.
    if (cell->formatter()) {
        m_editor->setFormatter(cell->formatter());
        m_editor->setObjectValue(cell->objectValue());
    } else {
        m_editor->setStringValue(cell->stringValue());
    }
    // Lets the field report the end of editing to controlTextDidEndEditing, which stores the text.
    m_editor->setDelegate(this);
    addSubview(m_editor);
    setNeedsDisplayInRect(frameOfCellAtColumn(column, row));
    if (window())
        window()->makeFirstResponder(m_editor);
    if (select)
        m_editor->selectText(nullptr);
}

void NSTableView::endEditing(BOOL store)
{
    NSTextField* editor = m_editor;
    if (!editor)
        return;
    const NSInteger row = m_editedRow, column = m_editedColumn;
    // The state is cleared before anything is called. Moving the focus below can report the end of
    // editing again; that call then finds no editor and returns, so the value is stored once.
    m_editor = nullptr;
    m_editedRow = -1;
    m_editedColumn = -1;
    editor->setDelegate(nullptr);
    // The row or column may have gone while the field was open; then there is nowhere to store the
    // value.
    if (store && m_dataSourceInterface && row < m_numberOfRows && columnAt(column))
        m_dataSourceInterface->tableViewSetObjectValueForTableColumnRow(
            this, editor->formatter() ? editor->objectValue() : editor->stringValue(), columnAt(column), row);
    // Noted before the field is hidden, because that may move the focus. The table takes the
    // keyboard back only if the field had it.
    const BOOL hadKeyboard = window() && window()->firstResponder() == editor;
    editor->setHidden(YES);
    if (hadKeyboard)
        window()->makeFirstResponder(this);
    // The field may be inside its own callbacks (Return, focus leaving):
    // it goes once they have returned.
    performSelector(sel_registerName("discardEditor:"), editor, 0.0);
    // Gives up the table's own reference; the field is still a subview until discardEditor:
    // removes it.
    editor->release();
    setNeedsDisplayInRect(frameOfCellAtColumn(column, row));
}

void NSTableView::discardEditor(id editor)
{
    static_cast<NSView*>(editor)->removeFromSuperview();
}

BOOL NSTableView::abortEditing()
{
    // The answer tells keyDown whether Escape was used up here.
    if (!m_editor)
        return NO;
    endEditing(NO);
    return YES;
}

void NSTableView::controlTextDidEndEditing(NSNotification* notification)
{
    // Ignores other fields that report to this table, such as those in cell views, and an editor
    // that has already been let go.
    if (m_editor && notification && notification->object() == m_editor)
        endEditing(YES);
}

// --- Drawing

BOOL NSTableView::isEmphasizedSelection() const
{
    // While editing, the keyboard belongs to the field and not the table, yet the selection keeps
    // its strong colour.
    return m_isFirstResponder || (m_editor != nullptr);
}

NSColor* NSTableView::selectionColor() const
{
    return isEmphasizedSelection() ? NSColor::alternateSelectedControlColor()
                                   : NSColor::secondarySelectedControlColor();
}

void NSTableView::drawRect(NSRect dirtyRect)
{
    // The order makes the layers: selection over background, grid over both, cells on top.
    drawBackgroundInClipRect(dirtyRect);
    highlightSelectionInClipRect(dirtyRect);
    drawGridInClipRect(dirtyRect);
    const NSRange rows = rowsInRect(dirtyRect);
    for (NSUInteger index = rows.location; index < rows.location + rows.length; ++index)
        drawRow(NSInteger(index), dirtyRect);
}

void NSTableView::drawBackgroundInClipRect(NSRect clipRect)
{
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context)
        return;
    CGContextRef port = context->graphicsPort();
    if (m_backgroundColor) {
        m_backgroundColor->setFill();
        CGContextFillRect(port, clipRect);
    }
    if (!m_alternatingRows)
        return;
    // Every other row, past the last one too, at the table's row height.
    static NSColor* stripe = NSRetain(NSColor::colorWithCalibratedRed(0.93f, 0.95f, 0.98f, 1));
    stripe->setFill();
    const double pitch = double(m_rowHeight) + m_intercellSpacing.height;
    // Rows are found by division and not with rowsInRect, because the stripes go on below the last
    // row.
    const NSInteger first = std::max<NSInteger>(0, NSInteger(std::floor(clipRect.origin.y / pitch)));
    const NSInteger last = NSInteger(std::ceil(NSMaxY(clipRect) / pitch));
    for (NSInteger row = first; row <= last; ++row) {
        if (row % 2 == 0)
            continue;
        NSRect stripeRect = row < m_numberOfRows
            ? rectOfRow(row)
            : NSMakeRect(0, CGFloat(rowTop(m_numberOfRows) + (row - m_numberOfRows) * pitch), bounds().size.width,
                         CGFloat(pitch));
        // With heights from the delegate there is no fixed pitch to continue, so the stripes end
        // with the rows.
        if (row >= m_numberOfRows && !m_rowTops.empty())
            continue;
        stripeRect.origin.x = clipRect.origin.x;
        stripeRect.size.width = clipRect.size.width;
        CGContextFillRect(port, stripeRect);
    }
}

void NSTableView::highlightSelectionInClipRect(NSRect clipRect)
{
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context || m_highlightStyle == NSTableViewSelectionHighlightStyleNone || m_selectedRows->count() == 0)
        return;
    CGContextRef port = context->graphicsPort();
    selectionColor()->setFill();
    const NSRange rows = rowsInRect(clipRect);
    for (NSUInteger index = rows.location; index < rows.location + rows.length; ++index) {
        const NSInteger row = NSInteger(index);
        // Hosted rows draw their own selection, and a group row would cover it with its band.
        if (isRowSelected(row) && !rowHasViews(row) && !isGroupRow(row))
            CGContextFillRect(port, CGRectIntersection(rectOfRow(row), clipRect));
    }
}

void NSTableView::drawGridInClipRect(NSRect clipRect)
{
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context || m_gridStyle == NSTableViewGridNone || !m_gridColor)
        return;
    CGContextRef port = context->graphicsPort();
    m_gridColor->setFill();
    if (m_gridStyle & NSTableViewSolidHorizontalGridLineMask) {
        const NSRange rows = rowsInRect(clipRect);
        for (NSUInteger index = rows.location; index < rows.location + rows.length; ++index) {
            const NSRect rowRect = rectOfRow(NSInteger(index));
            // The line takes the last unit inside the row: a row from 44 to 66 has it from 65 to
            // 66.
            CGContextFillRect(port, NSMakeRect(clipRect.origin.x, NSMaxY(rowRect) - 1, clipRect.size.width, 1));
        }
    }
    if (m_gridStyle & NSTableViewSolidVerticalGridLineMask)
        for (NSInteger column = 0; column < numberOfColumns(); ++column) {
            const NSRect columnRect = rectOfColumn(column);
            if (columnRect.size.width > 0)
                CGContextFillRect(port, NSMakeRect(NSMaxX(columnRect) - 1, clipRect.origin.y, 1, clipRect.size.height));
        }
}

void NSTableView::drawRow(NSInteger row, NSRect clipRect)
{
    // A row hosted in a row view is drawn by that view.
    if (rowHasViews(row))
        return;
    // No shift, since the table draws in its own coordinates.
    drawCellsOfRow(row, clipRect, NSZeroPoint);
}

void NSTableView::drawCellsOfRow(NSInteger row, NSRect clipRect, NSPoint origin)
{
    if (isGroupRow(row)) {
        drawGroupRow(row, clipRect, origin);
        return;
    }
    // Reached from both the table and a row view. The origin moves table coordinates into the
    // caller's, and the clip rectangle is already in those, so frames are shifted before they are
    // compared.
    auto found = m_rowViews.find(row);
    NSTableRowView* rowView = found == m_rowViews.end() ? nullptr : found->second;
    for (NSInteger column = 0; column < numberOfColumns(); ++column) {
        if (row == m_editedRow && column == m_editedColumn)
            continue;
        NSRect cellFrame = frameOfCellAtColumn(column, row);
        if (cellFrame.size.width <= 0)
            continue;
        cellFrame.origin.x += origin.x;
        cellFrame.origin.y += origin.y;
        if (!NSIntersectsRect(cellFrame, clipRect))
            continue;
        // Columns with a view of their own need no cell here.
        if (rowView && viewAtColumn(column, row, NO))
            continue;
        // Prepared right before drawing, because the next row may use the same cell object.
        NSCell* cell = preparedCellAtColumn(column, row);
        if (cell)
            cell->drawWithFrame(cellFrame, this);
    }
}

BOOL NSTableView::isGroupRow(NSInteger row) const
{
    // The row is checked first, so callers may pass -1 from rowAtPoint. The cast is needed as the
    // delegate takes a table that is not const.
    return m_delegateInterface && row >= 0 && row < m_numberOfRows &&
        m_delegateInterface->tableViewIsGroupRow(const_cast<NSTableView*>(this), row);
}

NSRect NSTableView::frameOfGroupRow(NSInteger row) const
{
    // The first column's cell across every column.
    const NSRect first = frameOfCellAtColumn(0, row);
    const NSRect rowRect = rectOfRow(row);
    if (first.size.height <= 0)
        return NSZeroRect;
    // In a table 300 wide with a spacing of 3, the first cell starts at 1 and the group cell is
    // 300 - 1 - 3 = 296 wide.
    return NSMakeRect(first.origin.x, first.origin.y,
                      std::max<CGFloat>(0, NSMaxX(rowRect) - first.origin.x - m_intercellSpacing.width),
                      first.size.height);
}

void NSTableView::drawGroupRow(NSInteger row, NSRect clipRect, NSPoint origin)
{
    NSRect band = rectOfRow(row);
    band.origin.x += origin.x;
    band.origin.y += origin.y;
    if (!NSIntersectsRect(band, clipRect))
        return;
    if (NSGraphicsContext* context = NSGraphicsContext::currentContext()) {
        // A light band with a hairline below, as headings of grouped lists have.
        CGContextRef port = context->graphicsPort();
        static NSColor* fill = NSRetain(NSColor::colorWithCalibratedRed(0.90f, 0.91f, 0.93f, 1));
        static NSColor* line = NSRetain(NSColor::colorWithCalibratedRed(0.78f, 0.79f, 0.82f, 1));
        fill->setFill();
        CGContextFillRect(port, band);
        line->setFill();
        CGContextFillRect(port, NSMakeRect(band.origin.x, NSMaxY(band) - 1, band.size.width, 1));
    }
    NSRect cellFrame = frameOfGroupRow(row);
    cellFrame.origin.x += origin.x;
    cellFrame.origin.y += origin.y;
    // The band above is drawn even when there is no first cell to put on it.
    if (cellFrame.size.width <= 0)
        return;
    if (NSCell* cell = preparedCellAtColumn(0, row))
        cell->drawWithFrame(cellFrame, this);
}

NSString* NSTableView::toolTipAtPoint(NSPoint point)
{
    const NSInteger row = rowAtPoint(point);
    // A group row shows only its first column's cell, so the tip for any point in it comes from
    // there.
    const NSInteger column = isGroupRow(row) ? 0 : columnAtPoint(point);
    if (m_delegateInterface && row >= 0 && column >= 0)
        if (NSCell* cell = preparedCellAtColumn(column, row))
            if (NSString* tip = m_delegateInterface->tableViewToolTipForCell(this, cell, columnAt(column), row))
                return tip;
    return NSControl::toolTipAtPoint(point);
}

void NSTableView::storeValue(id value, NSInteger column, NSInteger row)
{
    if (m_dataSourceInterface && row < m_numberOfRows && columnAt(column))
        m_dataSourceInterface->tableViewSetObjectValueForTableColumnRow(this, value, columnAt(column), row);
    // The redraw reads the value back from the data source, so a value that it refused or altered
    // shows as it really is.
    setNeedsDisplayInRect(frameOfCellAtColumn(column, row));
}

BOOL NSTableView::trackSlider(NSInteger column, NSInteger row, NSPoint point, BOOL first)
{
    auto* slider = dynamic_cast<NSSliderCell*>(preparedCellAtColumn(column, row));
    // The answer says whether the cell is a slider, not whether a value was stored. mouseUp uses
    // it to tell sliders from cells that change on release.
    if (!slider)
        return NO;
    // Preparing the cell has just loaded the data source's value, so this is what is stored now.
    const double before = slider->doubleValue();
    const double value = slider->valueAtPoint(point, frameOfCellAtColumn(column, row), isFlipped());
    // The first press always stores; after that only a changed value does, so holding still sends
    // nothing.
    if (first || value != before)
        storeValue(NSNumber::numberWithDouble(value), column, row);
    return YES;
}

// --- Events

BOOL NSTableView::becomeFirstResponder()
{
    m_isFirstResponder = YES;
    // Gives the row views their strong colour back. The delegate and observers are called too,
    // though the selected rows are the same.
    selectionChanged();
    return YES;
}

BOOL NSTableView::resignFirstResponder()
{
    m_isFirstResponder = NO;
    for (auto& [row, rowView] : m_rowViews)
        rowView->setEmphasized(NO);
    setNeedsDisplay(YES);
    return YES;
}

void NSTableView::mouseDown(NSEvent* event)
{
    const NSPoint point = pointOfEvent(event);
    const NSInteger row = rowAtPoint(point);
    const NSInteger column = columnAtPoint(point);
    // A click elsewhere stores the open edit before the selection moves.
    if (m_editor && (row != m_editedRow || column != m_editedColumn))
        endEditing(YES);
    m_clickedRow = row;
    m_clickedColumn = row < 0 ? -1 : column;
    // Kept for the first mouseDragged, which may start a drag of this row.
    m_pressedRow = row;
    if (row < 0) {
        if (m_allowsEmptySelection)
            deselectAll(nullptr);
        return;
    }
    const NSEventModifierFlags flags = event->modifierFlags();
    const BOOL selectable = !m_delegateInterface || m_delegateInterface->tableViewShouldSelectRow(this, row);
    if (selectable) {
        if (m_allowsMultipleSelection && (flags & NSEventModifierFlagCommand)) {
            // A command click toggles the row. If it is the only one selected and an empty
            // selection is not allowed, the other branch runs and it stays selected.
            if (isRowSelected(row) && (m_allowsEmptySelection || numberOfSelectedRows() > 1))
                deselectRow(row);
            else
                selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(row)), YES);
            m_anchorRow = row;
        } else if (m_allowsMultipleSelection && (flags & NSEventModifierFlagShift) && m_anchorRow >= 0) {
            // With the anchor at 4, a shift click on 2 selects 2 to 4. The anchor does not move,
            // so the next shift click measures from 4 again.
            const NSInteger from = std::min(m_anchorRow, row), to = std::max(m_anchorRow, row);
            selectRowIndexes(
                NSIndexSet::indexSetWithIndexesInRange(NSMakeRange(NSUInteger(from), NSUInteger(to - from + 1))), NO);
            // Puts the clicked end back in place of the highest row, as moveSelection does.
            m_lastSelectedRow = row;
        } else {
            m_anchorRow = row;
            selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(row)), NO);
        }
    }
    // A group row spans the table: a double click on it is one on its row,
    // in the first column (a section header's details open from there).
    if (isGroupRow(row) && event->clickCount() == 2 && m_doubleAction) {
        m_clickedColumn = 0;
        sendAction(m_doubleAction, target());
        return;
    }
    // Group rows and places with a view of their own have no cell that could take the click.
    if (column < 0 || isGroupRow(row) || (rowHasViews(row) && viewAtColumn(column, row, NO)))
        return;
    NSCell* cell = preparedCellAtColumn(column, row);
    // The cell sees the click first (cells that open a panel do so here);
    // one that tracks the mouse (a check box) is then clicked in place.
    const NSCellHitResult hit =
        cell ? cell->hitTestForEvent(event, frameOfCellAtColumn(column, row), this) : NSCellHitNone;
    // A pop-up cell shows its menu; the chosen index is the new value.
    if (auto* popUp = dynamic_cast<NSPopUpButtonCell*>(cell); popUp && event->clickCount() == 1) {
        // Held while the menu is open, so its index can still be read if the column lets go of the
        // cell meanwhile.
        NSRetain(popUp);
        if (popUp->popUpInFrame(frameOfCellAtColumn(column, row), this))
            storeValue(NSNumber::numberWithInteger(popUp->indexOfSelectedItem()), column, row);
        popUp->release();
        return;
    }
    if ((hit & NSCellHitTrackableArea) && event->clickCount() == 1) {
        // A slider takes the value under the pointer, and follows it.
        trackSlider(column, row, point, YES);
        // A tracked row of 0 or more tells mouseDragged and mouseUp that a cell is being pressed,
        // and makes preparedCellAtColumn highlight it.
        m_trackedRow = row;
        m_trackedColumn = column;
        setNeedsDisplayInRect(frameOfCellAtColumn(column, row));
        return;
    }
    if (event->clickCount() == 2) {
        // A double action takes the place of editing: with one set, a double click does not open
        // the field.
        if (m_doubleAction) {
            sendAction(m_doubleAction, target());
            return;
        }
        NSTableColumn* tableColumn = columnAt(column);
        // Column, cell and delegate must all agree before an edit begins.
        if (cell && tableColumn->isEditable() && cell->isEditable() &&
            (!m_delegateInterface || m_delegateInterface->tableViewShouldEditTableColumnRow(this, tableColumn, row)))
            editColumn(column, row, event, YES);
    }
}

void NSTableView::mouseDragged(NSEvent* event)
{
    const NSInteger pressed = m_pressedRow;
    // Cleared at the first move, so the data source is asked once per press whether a drag may
    // start.
    m_pressedRow = -1;
    if (m_trackedRow < 0 && pressed >= 0 && pressed < m_numberOfRows && m_dataSourceInterface) {
        // Dragging a selected row takes the whole selection along; any other row goes alone.
        NSIndexSet* rows = isRowSelected(pressed) ? m_selectedRows : NSIndexSet::indexSetWithIndex(NSUInteger(pressed));
        NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(NSPasteboardNameDrag);
        pasteboard->clearContents();
        // If nothing is written, the movement goes on below as a selection.
        if (m_dataSourceInterface->tableViewWriteRowsWithIndexesToPasteboard(this, rows, pasteboard)) {
            const NSRect rowFrame = rectOfRow(pressed);
            NSImage* image = nullptr;
            if (const CGImage* pixels = copyImageOfRect(rowFrame)) {
                image = NSAutorelease(new NSImage(const_cast<CGImageRef>(pixels), rowFrame.size));
                CGImageRelease(const_cast<CGImageRef>(pixels));
            }
            if (!image)
                image = NSAutorelease(new NSImage(rowFrame.size));
            // The image's origin is its bottom left: in this flipped view, the row's bottom edge.
            dragImage(image, NSMakePoint(rowFrame.origin.x, NSMaxY(rowFrame)), NSZeroSize, event, pasteboard, this,
                      YES);
            return;
        }
    }
    if (m_trackedRow < 0) {
        // Dragging over rows extends a multiple selection.
        const NSInteger row = rowAtPoint(pointOfEvent(event));
        // Acts only when the pointer reaches another row, not on each small move within one.
        if (row >= 0 && m_allowsMultipleSelection && m_anchorRow >= 0 && row != m_lastSelectedRow) {
            const NSInteger from = std::min(m_anchorRow, row), to = std::max(m_anchorRow, row);
            selectRowIndexes(
                NSIndexSet::indexSetWithIndexesInRange(NSMakeRange(NSUInteger(from), NSUInteger(to - from + 1))), NO);
            m_lastSelectedRow = row;
        }
        return;
    }
    // A slider follows the pointer. Other tracked cells are only redrawn and wait for mouseUp.
    trackSlider(m_trackedColumn, m_trackedRow, pointOfEvent(event), NO);
    setNeedsDisplayInRect(frameOfCellAtColumn(m_trackedColumn, m_trackedRow));
}

void NSTableView::mouseUp(NSEvent* event)
{
    m_pressedRow = -1;
    const NSPoint point = pointOfEvent(event);
    if (m_trackedRow >= 0) {
        const NSInteger row = m_trackedRow, column = m_trackedColumn;
        // Cleared first, so the cell is prepared and redrawn without its highlight.
        m_trackedRow = m_trackedColumn = -1;
        const NSRect cellFrame = frameOfCellAtColumn(column, row);
        setNeedsDisplayInRect(cellFrame);
        // A slider stored its values as it went.
        if (trackSlider(column, row, point, NO))
            return;
        // Letting go outside the cell cancels the click.
        if (!NSPointInRect(point, cellFrame))
            return;
        // Loads the current value, from which setNextState then moves on: a check box at 0 sends
        // 1.
        NSCell* cell = preparedCellAtColumn(column, row);
        if (!cell)
            return;
        // The next state goes to the data source as the cell's new value.
        cell->setNextState();
        if (m_dataSourceInterface)
            m_dataSourceInterface->tableViewSetObjectValueForTableColumnRow(
                this, NSNumber::numberWithInteger(cell->state()), columnAt(column), row);
        // Sent after the value is stored, so that the action's target finds the new one in the
        // data source.
        if (cell->action())
            NSApplication::sharedApplication()->sendAction(cell->action(), cell->target(), this);
        return;
    }
    // Only when no cell was being tracked; a tracked cell has returned above.
    if (event->clickCount() == 1 && action())
        sendAction(action(), target());
}

void NSTableView::keyDown(NSEvent* event)
{
    NSString* characters = event->charactersIgnoringModifiers();
    // Without characters the key is 0, which matches no case and goes to the base class.
    const UniChar key = characters && characters->length() ? characters->characterAtIndex(0) : 0;
    const BOOL shift = (event->modifierFlags() & NSEventModifierFlagShift) != 0;
    const NSRect visible = visibleRect();
    switch (key) {
    case 0x1B:
        // Escape is used up only when it ends an edit; otherwise it is passed on like any other
        // key.
        if (abortEditing())
            return;
        break;
    case NSUpArrowFunctionKey:
        moveSelection(-1, shift);
        return;
    case NSDownArrowFunctionKey:
        moveSelection(1, shift);
        return;
    case NSHomeFunctionKey:
        // Home, End and the page keys only scroll; the selection stays as it is.
        scrollRowToVisible(0);
        return;
    case NSEndFunctionKey:
        // In an empty table this is -1, which scrollRowToVisible ignores.
        scrollRowToVisible(m_numberOfRows - 1);
        return;
    case NSPageUpFunctionKey:
        // Asks for the area one full height above the visible one: from y 200 with height 100,
        // that is 100 to 200.
        scrollRectToVisible(NSMakeRect(visible.origin.x, visible.origin.y - visible.size.height, visible.size.width,
                                       visible.size.height));
        return;
    case NSPageDownFunctionKey:
        scrollRectToVisible(NSMakeRect(visible.origin.x, NSMaxY(visible), visible.size.width, visible.size.height));
        return;
    default:
        break;
    }
    NSControl::keyDown(event);
}
