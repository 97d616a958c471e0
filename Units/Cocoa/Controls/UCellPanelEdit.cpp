/*
 * Remembers where a panel edit began and checks, when the result comes, that the place still
 * holds. beginAtEvent turns a click into a column and row and selects that row; liveTable later
 * looks up the cell there afresh and answers nil if the table is gone or the cell no longer fits.
 */
#include "Units/Cocoa/Controls/UCellPanelEdit.h"

#include "Platform/AppKit/NSEvent.h"
#include "Platform/Foundation/NSIndexSet.h"

// The class is stored beside the weak cell so that the kind can still be compared after the cell
// is freed. A null cell leaves no class, and liveTable then answers nil.
NSCellPanelEdit::NSCellPanelEdit(NSCell* cell, NSTableView* table, NSInteger column, NSInteger row)
    : m_table(table),
      m_cell(cell),
      m_kind(cell ? cell->getClass() : nullptr),
      m_column(column),
      m_row(row)
{
}

NSCellPanelEdit NSCellPanelEdit::beginAtEvent(NSCell* cell, NSTableView* table, NSEvent* event)
{
    NSCellPanelEdit edit(cell, table, columnOfEvent(table, event), rowOfEvent(table, event));
    edit.selectRow();
    return edit;
}

NSTableView* NSCellPanelEdit::tableOf(const NSCell* cell)
{
    NSView* view = cell ? cell->controlView() : nullptr;
    return view && view->isKindOfClass(NSTableView::classObject()) ? static_cast<NSTableView*>(view) : nullptr;
}

NSInteger NSCellPanelEdit::rowOfEvent(NSTableView* table, NSEvent* event)
{
    if (!table || !event)
        return -1;
    return table->rowAtPoint(table->convertPoint(event->locationInWindow(), nullptr));
}

NSInteger NSCellPanelEdit::columnOfEvent(NSTableView* table, NSEvent* event)
{
    if (!table || !event)
        return -1;
    return table->columnAtPoint(table->convertPoint(event->locationInWindow(), nullptr));
}

NSCell* NSCellPanelEdit::dataCellAt(NSTableView* table, NSInteger column, NSInteger row)
{
    // Checked against the table's present size, before objectAtIndex, as rows and columns may have
    // gone since the click.
    if (!table || column < 0 || column >= table->numberOfColumns() || row < 0 || row >= table->numberOfRows())
        return nullptr;
    auto* tableColumn = static_cast<NSTableColumn*>(table->tableColumns()->objectAtIndex(NSUInteger(column)));
    if (auto* delegate = dynamic_cast<NSTableViewDelegate*>(table->delegate()))
        if (NSCell* cell = delegate->tableViewDataCellForTableColumnRow(table, tableColumn, row))
            return cell;
    return tableColumn->dataCellForRow(row);
}

NSTableView* NSCellPanelEdit::liveTable() const
{
    NSTableView* table = m_table.get();
    if (!table || !m_kind)
        return nullptr;
    // An edit begun at row 5 of a table that now has 3 rows finds no cell here and ends as nil. A
    // subclass of the original cell's class is accepted.
    NSCell* there = dataCellAt(table, m_column, m_row);
    return there && there->isKindOfClass(m_kind) ? table : nullptr;
}

void NSCellPanelEdit::selectRow() const
{
    NSTableView* table = m_table.get();
    // When the row is already the selected row nothing is sent, so a selection of several rows
    // stays as it is.
    if (table && m_row >= 0 && table->selectedRow() != m_row)
        table->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(m_row)), NO);
}

void NSCellPanelEdit::clear()
{
    *this = NSCellPanelEdit();
}
