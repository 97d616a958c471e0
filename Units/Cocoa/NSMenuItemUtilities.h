// NSMenuItemUtilities: menu items made in one call, and their check mark.
#pragma once

#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/CoreFoundation/NSDictionary.h"

class NSMenu;

namespace NSMenuItemUtilities {

// Autoreleased, with an empty key equivalent. The target is set only when
// it is not nil, so a nil target leaves the action to the responder chain.
NSMenuItem* itemWithTitle(const NSString* title, SEL action, id target);
NSMenuItem* itemWithTitle(const NSString* title, SEL action, id target, NSInteger tag);
NSMenuItem* itemWithTitle(const NSString* title, SEL action, id target, id representedObject);
// No action, an empty key equivalent and the submenu.
NSMenuItem* itemWithTitle(const NSString* title, NSMenu* submenu);
// The attributed title made of the current title and the attributes.
void setTitleAttributes(NSMenuItem* self, const NSDictionary* attributes);
// State 1 for YES, 0 for NO.
void setChecked(NSMenuItem* self, BOOL flag);
// The state is 1.
BOOL checkedState(const NSMenuItem* self);

}   // namespace NSMenuItemUtilities
