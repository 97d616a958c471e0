// NSTableViewUtilities: one row as the whole selection, and the selected
// row brought into sight.
#pragma once

#include "Platform/AppKit/NSTableView.h"

namespace NSTableViewUtilities {

// selectRowIndexes:byExtendingSelection: with that row alone and NO.
void selectRow(NSTableView* self, NSInteger row);
// scrollRowToVisible: of selectedRow (nothing with no selection).
void scrollSelectedRowToVisible(NSTableView* self);

}   // namespace NSTableViewUtilities
