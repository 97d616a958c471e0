// The portable part of menus: the item list, automatic enabling, key
// equivalents and sending an item's action. Showing one is Qt/NSMenuQt.cpp.
#include "Platform/AppKit/NSMenu.h"

#include "Platform/AppKit/ArrayOf.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"

NS_DEFINE_CLASS(NSMenu, NSObject, NS_METHOD(NSMenu, "setDelegate:", setDelegate))

NSMenu::NSMenu(const NSString* title)
    : m_title(title ? title->copy() : NSString::string()->copy()),
      m_items(new NSMutableArray)
{
}

NSMenu::~NSMenu()
{
    // Items retained elsewhere can outlive the menu, so their pointers back to it are cleared
    // before the list goes.
    for (NSMenuItem* item : arrayOf<NSMenuItem>(m_items))
        item->setMenu(nullptr);
    m_items->release();
    NSRelease(m_title);
    NSRelease(m_font);
}

void NSMenu::setTitle(const NSString* title)
{
    // Copied before the old title is released, so passing the menu's own title works.
    NSString* copy = title ? title->copy() : NSString::string()->copy();
    NSRelease(m_title);
    m_title = copy;
}

void NSMenu::addItem(NSMenuItem* item)
{
    insertItem(item, numberOfItems());
}

void NSMenu::insertItem(NSMenuItem* item, NSInteger index)
{
    // An index equal to the count appends; a nil item or an index outside the list changes
    // nothing.
    if (!item || index < 0 || index > numberOfItems())
        return;
    // The old menu may hold the last reference, so this one keeps the item alive between its
    // removal there and its insertion here.
    NSRetain(item);
    if (NSMenu* owner = item->menu())
        owner->removeItem(item);
    // If the item was already in this menu, removing it shortened the list. Moving the first of
    // three items to index 3 leaves a count of 2, so the index becomes 2. Smaller indexes are not
    // adjusted and count in the shortened list.
    if (index > numberOfItems())
        index = numberOfItems();
    m_items->insertObject(item, NSUInteger(index));
    item->setMenu(this);
    if (item->submenu())
        item->submenu()->setSupermenu(this);
    NSRelease(item);
}

NSMenuItem* NSMenu::addItemWithTitle(const NSString* title, SEL action, const NSString* keyEquivalent)
{
    return insertItemWithTitle(title, action, keyEquivalent, numberOfItems());
}

NSMenuItem* NSMenu::insertItemWithTitle(const NSString* title, SEL action, const NSString* keyEquivalent,
                                        NSInteger index)
{
    auto* item = new NSMenuItem(title, action, keyEquivalent);
    insertItem(item, index);
    item->release();
    return item->menu() == this ? item : nullptr;
}

void NSMenu::removeItem(NSMenuItem* item)
{
    const NSInteger index = indexOfItem(item);
    if (index >= 0)
        removeItemAtIndex(index);
}

void NSMenu::removeItemAtIndex(NSInteger index)
{
    NSMenuItem* item = itemAtIndex(index);
    if (!item)
        return;
    // Must come before the removal, which may free the item.
    item->setMenu(nullptr);
    m_items->removeObjectAtIndex(NSUInteger(index));
}

void NSMenu::removeAllItems()
{
    while (numberOfItems() > 0)
        removeItemAtIndex(numberOfItems() - 1);
}

NSInteger NSMenu::numberOfItems() const
{
    return NSInteger(m_items->count());
}

NSMenuItem* NSMenu::itemAtIndex(NSInteger index) const
{
    // The searches return -1 for no match, and itemWithTitle and itemWithTag pass that straight
    // in; it has to come out as nil.
    if (index < 0 || index >= numberOfItems())
        return nullptr;
    return static_cast<NSMenuItem*>(m_items->objectAtIndex(NSUInteger(index)));
}

NSMenuItem* NSMenu::itemWithTitle(const NSString* title) const
{
    return itemAtIndex(indexOfItemWithTitle(title));
}

NSMenuItem* NSMenu::itemWithTag(NSInteger tag) const
{
    return itemAtIndex(indexOfItemWithTag(tag));
}

NSInteger NSMenu::indexOfItem(const NSMenuItem* item) const
{
    // Compares by identity, so an equal but different item is not found.
    const NSUInteger index = m_items->indexOfObjectIdenticalTo(item);
    return index == NSNotFound ? -1 : NSInteger(index);
}

NSInteger NSMenu::indexOfItemWithTitle(const NSString* title) const
{
    // The first match wins, and a nil title matches nothing.
    for (NSInteger i = 0; i < numberOfItems(); ++i)
        if (title && itemAtIndex(i)->title()->isEqual(title))
            return i;
    return -1;
}

NSInteger NSMenu::indexOfItemWithTag(NSInteger tag) const
{
    for (NSInteger i = 0; i < numberOfItems(); ++i)
        if (itemAtIndex(i)->tag() == tag)
            return i;
    return -1;
}

NSInteger NSMenu::indexOfItemWithRepresentedObject(const NSObject* object) const
{
    for (NSInteger i = 0; i < numberOfItems(); ++i) {
        id represented = itemAtIndex(i)->representedObject();
        // A nil object finds the first item that has no represented object; otherwise identity or
        // isEqual is enough.
        if (represented == object || (represented && object && represented->isEqual(object)))
            return i;
    }
    return -1;
}

NSInteger NSMenu::indexOfItemWithSubmenu(const NSMenu* submenu) const
{
    for (NSInteger i = 0; i < numberOfItems(); ++i)
        if (itemAtIndex(i)->submenu() == submenu)
            return i;
    return -1;
}

void NSMenu::setFont(NSFont* font)
{
    // Retaining first keeps the font alive when the same one is set again.
    NSRetain(font);
    NSRelease(m_font);
    m_font = font;
}

namespace {

// Who receives the item's action, for a menu opened from `view` (nil: the
// key window's chain).
id receiverOf(NSMenuItem* item, NSView* view)
{
    if (!item->action())
        return nullptr;
    // An explicit target that does not respond ends the search: the action does not fall back to
    // the responder chain.
    if (item->target())
        return item->target()->respondsToSelector(item->action()) ? item->target() : nullptr;
    // Only a nil target needs the application's responder chain.
    if (!NSApp)
        return nullptr;
    if (view && view->window()) {
        NSResponder* first = view->window()->firstResponder();
        // The first responder when it is the view or inside it, else the view.
        NSResponder* start = view;
        if (auto* firstView = dynamic_cast<NSView*>(first); firstView && firstView->isDescendantOf(view))
            start = firstView;
        return NSApp->targetForAction(item->action(), start);
    }
    // A view outside a window has no first responder to consult, so the search starts at the view
    // itself.
    if (view)
        return NSApp->targetForAction(item->action(), view);
    return NSApp->targetForAction(item->action());
}

}   // namespace

void NSMenu::update()
{
    if (!m_autoenables)
        return;
    static const SEL kValidate = sel_registerName("validateMenuItem:");
    for (NSMenuItem* item : arrayOf<NSMenuItem>(m_items)) {
        if (item->isSeparatorItem())
            continue;
        if (!item->action()) {
            // Without an action, an item is useful only for opening a submenu.
            item->setEnabled(item->hasSubmenu());
            continue;
        }
        id receiver = receiverOf(item, nullptr);
        // Finding a receiver is enough to enable the item, unless that receiver implements
        // validateMenuItem: and answers no.
        BOOL enabled = receiver != nullptr;
        if (receiver && receiver->respondsToSelector(kValidate))
            enabled = reinterpret_cast<intptr_t>(receiver->performSelector(kValidate, item)) != 0;
        item->setEnabled(enabled);
    }
}

void NSMenu::sendActionOfItem(NSMenuItem* item, NSView* view)
{
    if (!item || !item->isEnabled() || !item->action())
        return;
    // The action may remove the item from its menu, so it is kept alive until the call returns.
    NSRetain(item);
    if (id receiver = receiverOf(item, view))
        receiver->performSelector(item->action(), item);
    NSRelease(item);
}

void NSMenu::performActionForItemAtIndex(NSInteger index)
{
    if (NSMenuItem* item = itemAtIndex(index))
        sendActionOfItem(item, nullptr);
}

BOOL NSMenu::performKeyEquivalent(NSEvent* event)
{
    if (!event || event->type() != NSEventTypeKeyDown)
        return NO;
    NSString* typed = event->charactersIgnoringModifiers();
    if (!typed || typed->length() == 0)
        return NO;
    const NSEventModifierFlags relevant =
        NSEventModifierFlagCommand | NSEventModifierFlagOption | NSEventModifierFlagControl | NSEventModifierFlagShift;
    // Other flags, such as Caps Lock, are masked out so they cannot spoil the exact comparison
    // below.
    const NSEventModifierFlags held = event->modifierFlags() & relevant;
    // Refreshes the enabled states first, because disabled items are passed over. Each submenu
    // does the same for itself when the search descends into it.
    update();
    // Walks a copy of the list, so that code run by a submenu's validation can change this menu
    // during the loop.
    for (NSMenuItem* item : arrayOf<NSMenuItem>(NSArray::arrayWithArray(m_items))) {
        // Hiding an item also takes everything in its submenu out of the search.
        if (item->isHidden())
            continue;
        if (NSMenu* submenu = item->submenu()) {
            // Depth first: a match inside the submenu ends the whole search. The item that opens
            // the submenu is never matched by its own key equivalent.
            if (submenu->performKeyEquivalent(event))
                return YES;
            continue;
        }
        NSString* key = item->keyEquivalent();
        // A disabled item does not use up the key; a later item with the same equivalent can still
        // take it.
        if (!item->isEnabled() || !key || key->length() == 0)
            continue;
        // An upper-case key equivalent asks for Shift as well.
        const UniChar first = key->characterAtIndex(0);
        NSEventModifierFlags wanted = item->keyEquivalentModifierMask() & relevant;
        // "S" with a Command mask therefore needs Command and Shift together, while "s" with the
        // same mask needs Command alone.
        if (first >= 'A' && first <= 'Z')
            wanted |= NSEventModifierFlagShift;
        // The modifiers must match exactly, neither fewer nor more. Letter case is ignored in the
        // text because Shift has already been compared as a flag, and typing with Shift held
        // yields "S" rather than "s".
        if (wanted != held || key->lowercaseString()->compare(typed->lowercaseString()) != 0)
            continue;
        sendActionOfItem(item, nullptr);
        return YES;
    }
    return NO;
}

void NSMenu::popUpContextMenu(NSMenu* menu, NSEvent* event, NSView* view)
{
    popUpContextMenu(menu, event, view, nullptr);
}

void NSMenu::popUpContextMenu(NSMenu* menu, NSEvent* event, NSView* view, NSFont* font)
{
    if (!menu)
        return;
    // The mouse position is used when there is no event, or no window to convert the event's
    // location with. The event's own window is preferred to the view's.
    NSPoint screenPoint = NSEvent::mouseLocation();
    if (event && event->window())
        screenPoint = event->window()->convertPointToScreen(event->locationInWindow());
    else if (event && view && view->window())
        screenPoint = view->window()->convertPointToScreen(event->locationInWindow());
    menu->popUp(screenPoint, view, font);
}

BOOL NSMenu::popUpMenuPositioningItem(NSMenuItem*, NSPoint location, NSView* view)
{
    NSPoint screenPoint = location;
    // The point goes from view to window coordinates, then to the screen. Without a view in a
    // window, the location is taken as a screen point already.
    if (view && view->window())
        screenPoint = view->window()->convertPointToScreen(view->convertPointToView(location, nullptr));
    return popUp(screenPoint, view, nullptr);
}
