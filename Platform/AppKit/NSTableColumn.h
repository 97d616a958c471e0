// NSTableColumn: one column of a table: identifier, width and its limits,
// header cell (the title) and the data cell the table draws each row with.
// dataCellForRow: answers the data cell; a subclass answers a cell per row.
#pragma once

#include "Platform/AppKit/NSCell.h"

class NSTableView;

using NSTableColumnResizingOptions = NSUInteger;
enum : NSTableColumnResizingOptions {
    NSTableColumnNoResizing = 0,
    NSTableColumnAutoresizingMask = 1,
    NSTableColumnUserResizingMask = 2,
};

class NSTableColumn : public NSObject {
    NS_DECLARE_CLASS(NSTableColumn, NSObject)
public:
    explicit NSTableColumn(const NSString* identifier);   // initWithIdentifier:

    NSString* identifier() const { return m_identifier; }
    void setIdentifier(const NSString* identifier);
    // Not retained: the table that holds the column.
    NSTableView* tableView() const { return m_tableView; }
    void setTableView(NSTableView* tableView) { m_tableView = tableView; }

    CGFloat width() const { return m_width; }
    // Kept within the minimum and maximum; the table lays out again.
    void setWidth(CGFloat width);
    CGFloat minWidth() const { return m_minWidth; }
    void setMinWidth(CGFloat width);
    CGFloat maxWidth() const { return m_maxWidth; }
    void setMaxWidth(CGFloat width);
    NSTableColumnResizingOptions resizingMask() const { return m_resizingMask; }
    void setResizingMask(NSTableColumnResizingOptions mask) { m_resizingMask = mask; }
    BOOL isEditable() const { return m_editable; }
    void setEditable(BOOL flag) { m_editable = flag; }
    BOOL isHidden() const { return m_hidden; }
    void setHidden(BOOL flag);

    NSCell* headerCell() const { return m_headerCell; }
    void setHeaderCell(NSCell* cell);   // retained
    NSString* title() const;
    void setTitle(const NSString* title);
    NSCell* dataCell() const { return m_dataCell; }
    void setDataCell(NSCell* cell);   // retained
    // The cell the table draws the row with (the data cell here).
    virtual NSCell* dataCellForRow(NSInteger row);

protected:
    ~NSTableColumn() override;

private:
    NSString* m_identifier = nullptr;
    NSTableView* m_tableView = nullptr;
    NSCell* m_headerCell;
    NSCell* m_dataCell;
    CGFloat m_width = 100;
    CGFloat m_minWidth = 10;
    CGFloat m_maxWidth = 1e6f;
    NSTableColumnResizingOptions m_resizingMask = NSTableColumnAutoresizingMask | NSTableColumnUserResizingMask;
    BOOL m_editable = YES;
    BOOL m_hidden = NO;
};
