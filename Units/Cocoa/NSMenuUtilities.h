// NSMenuUtilities: checking an item by its index.
#pragma once

#include "Platform/AppKit/NSMenu.h"

namespace NSMenuUtilities {

// setChecked: on the item at the index; nothing when there is none.
void setMenuItemChecked(NSMenu* self, BOOL flag, NSInteger index);

}   // namespace NSMenuUtilities
