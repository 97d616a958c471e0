/*
 * Guards two table view calls against nil, and keeps a negative row from becoming a huge unsigned
 * index.
 */
#include "Units/Cocoa/NSTableViewUtilities.h"

namespace NSTableViewUtilities {

void selectRow(NSTableView* self, NSInteger row)
{
    if (self && row >= 0)
        self->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(row)), NO);
}

void scrollSelectedRowToVisible(NSTableView* self)
{
    if (self)
        self->scrollRowToVisible(self->selectedRow());
}

}   // namespace NSTableViewUtilities
