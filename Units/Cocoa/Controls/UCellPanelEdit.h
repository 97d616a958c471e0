// NSCellPanelEdit: where an edit through a shared panel (colour, font, open
// panel) began: the table, the column and row clicked, and the kind of cell
// clicked. Panels outlive tables (a popover frees its table while the colour
// panel stays open) and the user may select another row while a panel is
// open, so a panel's result goes only where the edit began, and only while
// that table still exists and still shows a cell of that kind there.
//
// The table and the cell are held weakly: through process-local handles
// (NSObjectHandles.h) that name nothing once the object is freed.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSTableView.h"
#include "Platform/CoreFoundation/NSObjectHandles.h"

class NSEvent;

// A reference that reads nil once its object is freed.
template <class T>
class NSWeakReference {
public:
    NSWeakReference() = default;
    explicit NSWeakReference(const T* object) : m_handle(NSObjectDetail::handleForObject(object)) {}
    T* get() const { return static_cast<T*>(NSObjectDetail::objectForHandle(m_handle)); }
    void reset() { m_handle = 0; }

private:
    uint64_t m_handle = 0;
};

class NSCellPanelEdit {
public:
    NSCellPanelEdit() = default;
    // The edit of `cell` in `table` at the column and row.
    NSCellPanelEdit(NSCell* cell, NSTableView* table, NSInteger column, NSInteger row);

    // The edit of a click on the cell in the table: at the row and column
    // under the event's location, the row selected alone unless it is the
    // selected row already.
    static NSCellPanelEdit beginAtEvent(NSCell* cell, NSTableView* table, NSEvent* event);
    // The cell's control view when that is a table, else nil.
    static NSTableView* tableOf(const NSCell* cell);
    // The row and column under the event's location in the table (-1 outside).
    static NSInteger rowOfEvent(NSTableView* table, NSEvent* event);
    static NSInteger columnOfEvent(NSTableView* table, NSEvent* event);
    // The data cell the table uses at the column and row: the delegate's,
    // else the column's (nil out of range).
    static NSCell* dataCellAt(NSTableView* table, NSInteger column, NSInteger row);

    NSInteger column() const { return m_column; }
    NSInteger row() const { return m_row; }
    NSCell* cell() const { return m_cell.get(); }
    // The table, nil once freed.
    NSTableView* table() const { return m_table.get(); }
    // The table while the edit stands: it exists, the row and column are in
    // range and the cell there is of the edited cell's class; else nil.
    NSTableView* liveTable() const;
    // Selects the edited row alone unless it is the selected row.
    void selectRow() const;
    void clear();

private:
    NSWeakReference<NSTableView> m_table;
    NSWeakReference<NSCell> m_cell;
    Class m_kind = nullptr;
    NSInteger m_column = -1;
    NSInteger m_row = -1;
};
