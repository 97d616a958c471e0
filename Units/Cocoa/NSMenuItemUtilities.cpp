/*
 * Builds menu items in one call and maps a yes/no flag to an item's check state. The overloads
 * with a tag or a represented object build on the three-argument one, so target handling and
 * autorelease are decided there; the submenu overload makes its own item with no action.
 */
#include "Units/Cocoa/NSMenuItemUtilities.h"

#include "Platform/AppKit/NSMenu.h"

namespace NSMenuItemUtilities {

NSMenuItem* itemWithTitle(const NSString* title, SEL action, id target)
{
    auto* item = new NSMenuItem(title, action, NSString::string());
    if (target)
        item->setTarget(target);
    return NSAutorelease(item);
}

NSMenuItem* itemWithTitle(const NSString* title, SEL action, id target, NSInteger tag)
{
    NSMenuItem* item = itemWithTitle(title, action, target);
    item->setTag(tag);
    return item;
}

NSMenuItem* itemWithTitle(const NSString* title, SEL action, id target, id representedObject)
{
    NSMenuItem* item = itemWithTitle(title, action, target);
    item->setRepresentedObject(representedObject);
    return item;
}

NSMenuItem* itemWithTitle(const NSString* title, NSMenu* submenu)
{
    auto* item = new NSMenuItem(title, nullptr, NSString::string());
    item->setSubmenu(submenu);
    return NSAutorelease(item);
}

void setChecked(NSMenuItem* self, BOOL flag)
{
    if (self)
        self->setState(flag ? NSControlStateValueOn : NSControlStateValueOff);
}

BOOL checkedState(const NSMenuItem* self)
{
    // Only the on state counts, so a mixed state reads as unchecked, and so does a nil item.
    return self && self->state() == NSControlStateValueOn;
}

}   // namespace NSMenuItemUtilities
