// NSTableView: rows of a data source in columns, drawn by the columns'
// cells (one cell per column, or per row through dataCellForRow: or the
// delegate), with views where the delegate gives them: a row for which the
// delegate answers a view for some column is hosted in an NSTableRowView,
// the views in it and the other columns still drawn by their cells. So one
// table can mix cell-drawn and view-based columns.
//
// Data source and delegate are not retained. Their methods whose arguments
// are not all objects are the C++ interfaces below, found with
// dynamic_cast; tableViewSelectionDidChange: and the text-editing
// notifications go to the delegate by selector, and the selection change is
// also posted to the default centre.
//
// A click in a cell-drawn column goes to the cell's hitTestForEvent: first;
// a cell that answers a trackable area (a check box) is clicked in place and
// its next state stored through the data source. A pop-up cell shows its
// menu and stores the chosen index; a slider cell stores the value under the
// pointer as it is dragged. Group rows (tableView:isGroupRow:) draw the first
// column's cell across the row on a band, and take no clicks on cells; the
// tool tip over a cell is the delegate's.
//
// Editing: a double click in an editable column whose cell is editable (or
// editColumn:row:withEvent:select:) opens a text field over the cell; Return
// or leaving it stores the text through the data source's set-object-value
// (the value its formatter reads, for a cell with one) and ends the edit,
// Escape drops it. Keys: up and down arrows move (Shift
// extends) the selection, Page Up/Down, Home and End scroll; other keys go
// up the responder chain, so a subclass or the window's controller can
// take Delete and Return.
//
// Drags: a press on a row that moves starts a drag of that row (the
// selection with it when the row is selected) when the data source writes
// the rows to the drag pasteboard. Over the table, a drop lands on a row
// (its middle half) or above one (near its edges, or below the last row:
// above the row count); the data source validates and accepts it. The table
// takes drags once registered for their types (registerForDraggedTypes).
//
// A right click, or a Control-click, sets the clicked row and column before
// the menu opens, so a menu's delegate can read them.
//
// Header: a table has no header view unless given one (setHeaderView:, or
// an NSTableHeaderView child in an interface file); the enclosing scroll
// view then shows it above the rows, with the columns' header titles.
//
// Knowingly different from the platform: a table made in code has no
// header view, columns are not dragged, resized or sorted by the user, and
// the last column takes the width left over.
// The table is its own coordinate space, flipped, as tall as its rows (at
// least as tall as its clip view). Main thread only.
#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSDragging.h"
#include "Platform/AppKit/NSTableColumn.h"
#include "Platform/AppKit/NSTableRowView.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/Foundation/NSIndexSet.h"

#include <map>
#include <utility>
#include <vector>

class NSColor;
class NSNotification;
class NSPasteboard;
class NSTextField;
class NSTableHeaderView;
class NSTableView;

extern NSString* const NSTableViewSelectionDidChangeNotification;

using NSTableViewDropOperation = NSUInteger;
enum : NSTableViewDropOperation { NSTableViewDropOn = 0, NSTableViewDropAbove = 1 };

class NSTableViewDataSource {
public:
    virtual ~NSTableViewDataSource() = default;
    virtual NSInteger numberOfRowsInTableView(NSTableView* tableView) = 0;
    // tableView:objectValueForTableColumn:row:
    virtual id tableViewObjectValueForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row)
    {
        (void)tableView;
        (void)column;
        (void)row;
        return nullptr;
    }
    // tableView:setObjectValue:forTableColumn:row:
    virtual void tableViewSetObjectValueForTableColumnRow(NSTableView* tableView, id value, NSTableColumn* column,
                                                          NSInteger row)
    {
        (void)tableView;
        (void)value;
        (void)column;
        (void)row;
    }
    // tableView:writeRowsWithIndexes:toPasteboard: — YES starts the drag.
    virtual BOOL tableViewWriteRowsWithIndexesToPasteboard(NSTableView* tableView, NSIndexSet* rows,
                                                           NSPasteboard* pasteboard);
    // tableView:validateDrop:proposedRow:proposedDropOperation:
    virtual NSDragOperation tableViewValidateDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                                                  NSTableViewDropOperation operation);
    // tableView:acceptDrop:row:dropOperation:
    virtual BOOL tableViewAcceptDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                                     NSTableViewDropOperation operation);
};

// Every method is optional; the defaults do what the platform does when the
// delegate lacks it.
class NSTableViewDelegate {
public:
    virtual ~NSTableViewDelegate() = default;
    // tableView:viewForTableColumn:row: — nil: the column's cell draws.
    virtual NSView* tableViewViewForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row);
    // tableView:rowViewForRow: — nil: a plain NSTableRowView.
    virtual NSTableRowView* tableViewRowViewForRow(NSTableView* tableView, NSInteger row);
    // tableView:heightOfRow: — a negative answer keeps the table's row height.
    virtual CGFloat tableViewHeightOfRow(NSTableView* tableView, NSInteger row);
    // tableView:dataCellForTableColumn:row: — nil: the column's dataCellForRow:.
    virtual NSCell* tableViewDataCellForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row);
    virtual void tableViewWillDisplayCellForTableColumnRow(NSTableView* tableView, NSCell* cell, NSTableColumn* column,
                                                           NSInteger row);
    virtual BOOL tableViewShouldSelectRow(NSTableView* tableView, NSInteger row);
    virtual BOOL tableViewShouldEditTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row);
    // tableView:isGroupRow: — a group row is drawn as a heading across the
    // whole row: the first column's cell over every column, on a band.
    virtual BOOL tableViewIsGroupRow(NSTableView* tableView, NSInteger row);
    // tableView:toolTipForCell:rect:tableColumn:row:mouseLocation: — the
    // tip shown over the cell; nil: the table's own tool tip.
    virtual NSString* tableViewToolTipForCell(NSTableView* tableView, NSCell* cell, NSTableColumn* column,
                                              NSInteger row);
};

using NSTableViewGridLineStyle = NSUInteger;
enum : NSTableViewGridLineStyle {
    NSTableViewGridNone = 0,
    NSTableViewSolidVerticalGridLineMask = 1,
    NSTableViewSolidHorizontalGridLineMask = 2,
};

enum NSTableViewSelectionHighlightStyle : NSInteger {
    NSTableViewSelectionHighlightStyleNone = -1,
    NSTableViewSelectionHighlightStyleRegular = 0,
    NSTableViewSelectionHighlightStyleSourceList = 1,
};

enum NSTableViewColumnAutoresizingStyle : NSUInteger {
    NSTableViewNoColumnAutoresizing = 0,
    NSTableViewUniformColumnAutoresizingStyle = 1,
    NSTableViewLastColumnOnlyAutoresizingStyle = 4,
};

class NSTableView : public NSControl, public NSDraggingSource, public NSDraggingDestination {
    NS_DECLARE_CLASS(NSTableView, NSControl)
public:
    NSTableView();
    explicit NSTableView(NSRect frame);

    // --- Data source and delegate (not retained)
    id dataSource() const { return m_dataSource; }
    void setDataSource(id dataSource);
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);

    // --- Columns
    NSArray* tableColumns() const { return m_columns; }
    NSInteger numberOfColumns() const { return NSInteger(m_columns->count()); }
    void addTableColumn(NSTableColumn* column);   // retained
    void removeTableColumn(NSTableColumn* column);
    NSInteger columnWithIdentifier(const NSString* identifier) const;
    NSTableColumn* tableColumnWithIdentifier(const NSString* identifier) const;
    NSTableViewColumnAutoresizingStyle columnAutoresizingStyle() const { return m_autoresizingStyle; }
    void setColumnAutoresizingStyle(NSTableViewColumnAutoresizingStyle style);
    void sizeLastColumnToFit();
    // Retained; the enclosing scroll view lays it out (nil: none).
    NSTableHeaderView* headerView() const { return m_headerView; }
    void setHeaderView(NSTableHeaderView* headerView);

    // --- Rows
    NSInteger numberOfRows() const { return m_numberOfRows; }
    // Asks the data source again for everything; keeps the selection
    // inside the new row count.
    virtual void reloadData();
    // Asks again for the given cells only (views are made afresh).
    void reloadDataForRowIndexes(const NSIndexSet* rows, const NSIndexSet* columns);
    void noteNumberOfRowsChanged();
    void noteHeightOfRowsWithIndexesChanged(const NSIndexSet* rows);
    CGFloat rowHeight() const { return m_rowHeight; }
    void setRowHeight(CGFloat height);
    NSSize intercellSpacing() const { return m_intercellSpacing; }
    void setIntercellSpacing(NSSize spacing);
    BOOL usesAlternatingRowBackgroundColors() const { return m_alternatingRows; }
    void setUsesAlternatingRowBackgroundColors(BOOL flag);
    NSTableViewGridLineStyle gridStyleMask() const { return m_gridStyle; }
    void setGridStyleMask(NSTableViewGridLineStyle mask);
    NSColor* gridColor() const { return m_gridColor; }
    void setGridColor(NSColor* color);
    NSColor* backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColor* color);
    NSTableViewSelectionHighlightStyle selectionHighlightStyle() const { return m_highlightStyle; }
    void setSelectionHighlightStyle(NSTableViewSelectionHighlightStyle style);

    // --- Geometry (the table's own coordinates, y down)
    NSRect rectOfRow(NSInteger row) const;
    NSRect rectOfColumn(NSInteger column) const;
    NSRect frameOfCellAtColumn(NSInteger column, NSInteger row) const;
    // -1 outside every row or column.
    NSInteger rowAtPoint(NSPoint point) const;
    NSInteger columnAtPoint(NSPoint point) const;
    NSRange rowsInRect(NSRect rect) const;
    void scrollRowToVisible(NSInteger row);
    void scrollColumnToVisible(NSInteger column);
    // Sizes the table to its rows and columns.
    virtual void tile();

    // --- Selection
    NSIndexSet* selectedRowIndexes() const { return m_selectedRows; }
    // The last row selected; -1 with no selection.
    NSInteger selectedRow() const;
    NSInteger numberOfSelectedRows() const { return NSInteger(m_selectedRows->count()); }
    NSInteger selectedColumn() const { return -1; }
    BOOL isRowSelected(NSInteger row) const;
    void selectRowIndexes(const NSIndexSet* indexes, BOOL extend);
    void deselectRow(NSInteger row);
    void deselectAll(id sender);
    void selectAll(id sender);
    BOOL allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(BOOL flag) { m_allowsMultipleSelection = flag; }
    BOOL allowsEmptySelection() const { return m_allowsEmptySelection; }
    void setAllowsEmptySelection(BOOL flag) { m_allowsEmptySelection = flag; }
    BOOL allowsColumnSelection() const { return NO; }
    void setAllowsColumnSelection(BOOL) {}

    // --- Clicks and actions: the row and column of the last click (-1 none).
    NSInteger clickedRow() const { return m_clickedRow; }
    NSInteger clickedColumn() const { return m_clickedColumn; }
    SEL doubleAction() const { return m_doubleAction; }
    void setDoubleAction(SEL action) { m_doubleAction = action; }

    // --- Cells and views
    // The cell for the column and row, given its value and state, ready to draw.
    NSCell* preparedCellAtColumn(NSInteger column, NSInteger row);
    NSView* viewAtColumn(NSInteger column, NSInteger row, BOOL makeIfNecessary);
    NSTableRowView* rowViewAtRow(NSInteger row, BOOL makeIfNecessary);
    // No reuse queue: answers nil, so the delegate makes its views.
    NSView* makeViewWithIdentifier(const NSString* identifier, id owner);
    // Whether a click on the view (a subview of a row) goes to it rather
    // than selecting the row: YES for enabled controls other than labels.
    virtual BOOL validateProposedFirstResponder(NSResponder* responder, NSEvent* event);

    // --- Editing
    void editColumn(NSInteger column, NSInteger row, NSEvent* event, BOOL select);
    NSInteger editedRow() const { return m_editedRow; }
    NSInteger editedColumn() const { return m_editedColumn; }
    // The text field of the edit in progress, or nil.
    NSTextField* currentEditor() const { return m_editor; }
    // Ends the edit, storing the text (NO: drops it).
    void endEditing(BOOL store);
    BOOL abortEditing();

    // --- Drawing
    void drawRect(NSRect dirtyRect) override;
    virtual void drawBackgroundInClipRect(NSRect clipRect);
    virtual void highlightSelectionInClipRect(NSRect clipRect);
    virtual void drawRow(NSInteger row, NSRect clipRect);
    virtual void drawGridInClipRect(NSRect clipRect);
    // Not a platform call: draws the cell-drawn columns of a row whose
    // frames are offset by `origin` (a row view draws its row this way).
    void drawCellsOfRow(NSInteger row, NSRect clipRect, NSPoint origin);
    // Whether the delegate makes the row a group row.
    BOOL isGroupRow(NSInteger row) const;
    // Where a group row's cell is drawn: from the first column to the end.
    NSRect frameOfGroupRow(NSInteger row) const;
    // The colour of selected rows: strong while the table has the keyboard.
    NSColor* selectionColor() const;
    BOOL isEmphasizedSelection() const;

    // --- Events
    BOOL isFlipped() const override { return YES; }
    BOOL isOpaque() const override { return YES; }
    BOOL acceptsFirstResponder() const override { return YES; }
    BOOL becomeFirstResponder() override;
    BOOL resignFirstResponder() override;
    NSView* hitTest(NSPoint point) override;
    // The delegate's tip for the cell under the point, else the table's.
    NSString* toolTipAtPoint(NSPoint point) override;
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;
    void keyDown(NSEvent* event) override;
    NSMenu* menuForEvent(NSEvent* event) override;
    void viewDidMoveToSuperview() override;
    void resizeWithOldSuperviewSize(NSSize oldSize) override;

    // --- As drop target
    // Not a platform call: where a drop at the point (in the table's
    // coordinates) lands.
    void dropPositionAtPoint(NSPoint point, NSInteger* row, NSTableViewDropOperation* operation) const;
    NSDragOperation draggingEntered(NSDraggingInfo* sender) override;
    NSDragOperation draggingUpdated(NSDraggingInfo* sender) override;
    BOOL performDragOperation(NSDraggingInfo* sender) override;

    // The edit field's notifications (the table is the field's delegate).
    void controlTextDidEndEditing(NSNotification* notification);
    // The clip view scrolled: rows coming into sight get their views.
    void clipBoundsChanged(NSNotification* notification);
    // Removes an edit field once its own callbacks have returned.
    void discardEditor(id editor);

protected:
    ~NSTableView() override;
    void dealloc() override;
    NSTableViewDataSource* dataSourceInterface() const { return m_dataSourceInterface; }
    NSTableViewDelegate* delegateInterface() const { return m_delegateInterface; }

private:
    void recomputeRows();
    void drawGroupRow(NSInteger row, NSRect clipRect, NSPoint origin);
    // The value through the data source, and the cell redrawn.
    void storeValue(id value, NSInteger column, NSInteger row);
    // For a slider cell there: the value under the point is stored (the
    // first time, or when it changed); NO for any other cell.
    BOOL trackSlider(NSInteger column, NSInteger row, NSPoint point, BOOL first);
    CGFloat rowTop(NSInteger row) const;
    void selectionChanged();
    void moveSelection(NSInteger delta, BOOL extend);
    void updateRowViews();
    void dropRowViews();
    void observeClipView();
    id objectValueAt(NSInteger column, NSInteger row);
    NSTableColumn* columnAt(NSInteger column) const;
    BOOL rowHasViews(NSInteger row) const;

    NSMutableArray* m_columns;   // retained NSTableColumns
    id m_dataSource = nullptr;
    id m_delegate = nullptr;
    NSTableViewDataSource* m_dataSourceInterface = nullptr;
    NSTableViewDelegate* m_delegateInterface = nullptr;
    NSMutableIndexSet* m_selectedRows;
    NSColor* m_gridColor;
    NSColor* m_backgroundColor;
    NSInteger m_numberOfRows = 0;
    // Tops of the rows when the delegate gives heights (rows + 1 entries).
    std::vector<CGFloat> m_rowTops;
    // Row views by row, for the rows that host views.
    std::map<NSInteger, NSTableRowView*> m_rowViews;   // subviews
    // The views of cells by (row, column); subviews of their row views.
    std::map<std::pair<NSInteger, NSInteger>, NSView*> m_cellViews;
    std::vector<char> m_rowExamined;   // whether a row was asked for views
    NSView* m_observedClip = nullptr;
    NSTableHeaderView* m_headerView = nullptr;   // retained
    NSTextField* m_editor = nullptr;   // a subview while editing
    NSInteger m_editedRow = -1;
    NSInteger m_editedColumn = -1;
    NSInteger m_clickedRow = -1;
    NSInteger m_clickedColumn = -1;
    NSInteger m_lastSelectedRow = -1;
    NSInteger m_anchorRow = -1;
    NSInteger m_trackedRow = -1;   // a button cell being clicked
    NSInteger m_trackedColumn = -1;
    NSInteger m_pressedRow = -1;   // a press that may start a drag of its row
    SEL m_doubleAction = nullptr;
    CGFloat m_rowHeight = 17;
    NSSize m_intercellSpacing{3, 2};
    NSTableViewGridLineStyle m_gridStyle = NSTableViewGridNone;
    NSTableViewSelectionHighlightStyle m_highlightStyle = NSTableViewSelectionHighlightStyleRegular;
    NSTableViewColumnAutoresizingStyle m_autoresizingStyle = NSTableViewLastColumnOnlyAutoresizingStyle;
    BOOL m_alternatingRows = NO;
    BOOL m_allowsMultipleSelection = NO;
    BOOL m_allowsEmptySelection = YES;
    BOOL m_isFirstResponder = NO;
    BOOL m_tiling = NO;
};
