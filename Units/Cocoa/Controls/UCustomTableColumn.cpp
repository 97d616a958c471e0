/*
 * Lets a table's delegate choose the cell for each row of a column, and registers the column for
 * creation from a nib.
 */
#include "Units/Cocoa/Controls/UCustomTableColumn.h"

#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSTableView.h"

NS_DEFINE_CLASS(NSCustomTableColumn, NSTableColumn);

NS_NIB_CLASS(NSCustomTableColumn,
             {"NSCustomTableColumn",
              [](const NSDictionary* properties) -> id {
                  NSString* identifier =
                      properties ? dynamic_cast<NSString*>(properties->objectForKey("identifier"_ns)) : nullptr;
                  return new NSCustomTableColumn(identifier);
              },
              {}});

NSCustomTableColumn::NSCustomTableColumn(const NSString* identifier) : NSTableColumn(identifier) {}

NSCell* NSCustomTableColumn::dataCellForRow(NSInteger row)
{
    // Three cases fall through to the inherited cell: no table, a delegate without the interface,
    // and a delegate that answers null for this row.
    NSTableView* table = tableView();
    if (auto* delegate = dynamic_cast<NSCustomTableColumnDelegate*>(table ? table->delegate() : nullptr))
        if (NSCell* cell = delegate->tableColumnDataCellForRow(this, SInt32(row)))
            return cell;
    return NSTableColumn::dataCellForRow(row);
}
