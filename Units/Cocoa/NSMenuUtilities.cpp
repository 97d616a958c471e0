/*
 * Sets the check mark of a menu item found by its index, leaving the state value to
 * NSMenuItemUtilities.
 */
#include "Units/Cocoa/NSMenuUtilities.h"

#include "Units/Cocoa/NSMenuItemUtilities.h"

namespace NSMenuUtilities {

void setMenuItemChecked(NSMenu* self, BOOL flag, NSInteger index)
{
    if (NSMenuItem* item = self ? self->itemAtIndex(index) : nullptr)
        NSMenuItemUtilities::setChecked(item, flag);
}

}   // namespace NSMenuUtilities
