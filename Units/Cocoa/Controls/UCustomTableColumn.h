// NSCustomTableColumn: a column that asks its table's delegate for the data
// cell of each row, so one column can mix cell kinds (the value column of
// the parameter tables: a text, colour, font or path cell per row).
//
// NSCustomTableColumnDelegate is the delegate's C++ interface, found with
// dynamic_cast since its row is no object. A table whose delegate lacks it
// (or answers nil) gets the column's own data cell. Main thread only.
#pragma once

#include "Platform/AppKit/NSTableColumn.h"

class NSCustomTableColumn;

class NSCustomTableColumnDelegate {
public:
    virtual ~NSCustomTableColumnDelegate() = default;
    // tableColumn:dataCellForRow:, required: the cell the row is drawn and
    // edited with (not retained by the column; the delegate keeps it).
    virtual NSCell* tableColumnDataCellForRow(NSCustomTableColumn* column, SInt32 row) = 0;
};

class NSCustomTableColumn : public NSTableColumn {
    NS_DECLARE_CLASS(NSCustomTableColumn, NSTableColumn)
public:
    explicit NSCustomTableColumn(const NSString* identifier);

    NSCell* dataCellForRow(NSInteger row) override;
};
