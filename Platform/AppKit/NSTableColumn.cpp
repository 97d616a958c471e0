/*
 * Keeps a column's width between its limits and owns the header and data cells. Changes that
 * affect layout or drawing are passed on to the table, if the column is in one; a column outside a
 * table just stores them.
 */
#include "Platform/AppKit/NSTableColumn.h"

#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/CoreFoundation/RetainedSlot.h"

#include <algorithm>

NS_DEFINE_CLASS(NSTableColumn, NSObject)

NSTableColumn::NSTableColumn(const NSString* identifier)
    : m_headerCell(new NSTextFieldCell),
      m_dataCell(new NSTextFieldCell)
{
    setIdentifier(identifier);
    // Text columns edit in place unless told otherwise, as on the platform.
    m_dataCell->setEditable(YES);
}

NSTableColumn::~NSTableColumn()
{
    NSRelease(m_identifier);
    NSRelease(m_headerCell);
    NSRelease(m_dataCell);
}

void NSTableColumn::setIdentifier(const NSString* identifier)
{
    assignCopied(m_identifier, identifier);
}

void NSTableColumn::setWidth(CGFloat width)
{
    // std::clamp needs its lower bound to be no greater than the upper, so the minimum wins when
    // the limits cross: with minimum 10 and maximum 5, every width becomes 10.
    width = std::clamp(width, m_minWidth, std::max(m_minWidth, m_maxWidth));
    if (width == m_width)
        return;
    m_width = width;
    // The table's tile may call setWidth on its last column in turn; the table's own guard ends
    // that loop.
    if (m_tableView)
        m_tableView->tile();
}

void NSTableColumn::setMinWidth(CGFloat width)
{
    m_minWidth = std::max<CGFloat>(0, width);
    if (m_width < m_minWidth)
        setWidth(m_minWidth);
}

void NSTableColumn::setMaxWidth(CGFloat width)
{
    m_maxWidth = width;
    if (m_width > m_maxWidth)
        setWidth(m_maxWidth);
}

void NSTableColumn::setHidden(BOOL flag)
{
    m_hidden = flag;
    if (m_tableView)
        m_tableView->tile();
}

void NSTableColumn::setHeaderCell(NSCell* cell)
{
    // The cell is never nil, which lets title and setTitle use it unchecked.
    if (!cell || cell == m_headerCell)
        return;
    assignRetained(m_headerCell, cell);
}

NSString* NSTableColumn::title() const
{
    return m_headerCell->stringValue();
}

void NSTableColumn::setTitle(const NSString* title)
{
    m_headerCell->setStringValue(title);
}

void NSTableColumn::setDataCell(NSCell* cell)
{
    if (!cell || cell == m_dataCell)
        return;
    assignRetained(m_dataCell, cell);
    if (m_tableView)
        m_tableView->setNeedsDisplay(YES);
}

NSCell* NSTableColumn::dataCellForRow(NSInteger row)
{
    (void)row;
    return m_dataCell;
}
