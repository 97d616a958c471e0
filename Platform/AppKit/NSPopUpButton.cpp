/*
 * Forwards menu and item calls to the button's cell, which keeps the items and the selection, and
 * asks for a redraw where a change may alter the face. A click and performClick both end in the
 * cell's popUpInFrame, which runs the menu and reports whether an item was chosen; only then is
 * the button's action sent. Arrow keys take a shorter path that moves the selection and sends the
 * action with no menu. Selecting from code sends no action.
 */
#include "Platform/AppKit/NSPopUpButton.h"

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSMenu.h"

NS_DEFINE_CLASS(NSPopUpButton, NSButton)

NSPopUpButton::NSPopUpButton() : NSPopUpButton(NSZeroRect, NO) {}

NSPopUpButton::NSPopUpButton(NSRect frame) : NSPopUpButton(frame, NO) {}

// The cell must be in place before item calls are made, since popUpCell() casts whatever cell the
// button holds. adoptCell is handed the reference made by new, so nothing is released here.
NSPopUpButton::NSPopUpButton(NSRect frame, BOOL pullsDown) : NSButton(frame)
{
    auto* cell = new NSPopUpButtonCell(NSString::string(), pullsDown);
    cell->setBordered(YES);
    adoptCell(cell);
}

void NSPopUpButton::setMenu(NSMenu* menu)
{
    cell()->setMenu(menu);
    // The old selection is not carried over: a menu with items starts at 0, an empty one at -1. A
    // pull-down cell ignores this call.
    popUpCell()->selectItemAtIndex(menu && menu->numberOfItems() > 0 ? 0 : -1);
    setNeedsDisplay(YES);
}

void NSPopUpButton::setPullsDown(BOOL flag)
{
    popUpCell()->setPullsDown(flag);
    setNeedsDisplay(YES);
}

void NSPopUpButton::addItemWithTitle(const NSString* title)
{
    popUpCell()->addItemWithTitle(title);
    setNeedsDisplay(YES);
}

void NSPopUpButton::addItemsWithTitles(const NSArray* titles)
{
    popUpCell()->addItemsWithTitles(titles);
    setNeedsDisplay(YES);
}

void NSPopUpButton::insertItemWithTitle(const NSString* title, NSInteger index)
{
    popUpCell()->insertItemWithTitle(title, index);
    setNeedsDisplay(YES);
}

void NSPopUpButton::removeItemWithTitle(const NSString* title)
{
    popUpCell()->removeItemWithTitle(title);
    setNeedsDisplay(YES);
}

void NSPopUpButton::removeItemAtIndex(NSInteger index)
{
    popUpCell()->removeItemAtIndex(index);
    setNeedsDisplay(YES);
}

void NSPopUpButton::removeAllItems()
{
    popUpCell()->removeAllItems();
    setNeedsDisplay(YES);
}

// The select methods request no redraw here because the cell's selectItemAtIndex marks its control
// view itself.
void NSPopUpButton::selectItem(NSMenuItem* item)
{
    popUpCell()->selectItem(item);
}

void NSPopUpButton::selectItemAtIndex(NSInteger index)
{
    popUpCell()->selectItemAtIndex(index);
}

BOOL NSPopUpButton::selectItemWithTag(NSInteger tag)
{
    return popUpCell()->selectItemWithTag(tag);
}

void NSPopUpButton::selectItemWithTitle(const NSString* title)
{
    popUpCell()->selectItemWithTitle(title);
}

NSInteger NSPopUpButton::selectedTag() const
{
    NSMenuItem* item = selectedItem();
    return item ? item->tag() : -1;
}

void NSPopUpButton::performClick(id sender)
{
    (void)sender;
    if (!isEnabled())
        return;
    setNeedsDisplay(YES);
    // The chosen item's own action has already gone out inside popUpInFrame, so the button's
    // action comes second. A menu closed without a choice gives NO and sends nothing.
    if (popUpCell()->popUpInFrame(bounds(), this))
        sendAction(action(), target());
    setNeedsDisplay(YES);
}

void NSPopUpButton::mouseDown(NSEvent* event)
{
    (void)event;
    performClick(this);
}

void NSPopUpButton::keyDown(NSEvent* event)
{
    NSString* typed = event->charactersIgnoringModifiers();
    if (typed && typed->length() == 1) {
        const UniChar key = typed->characterAtIndex(0);
        const NSInteger index = indexOfSelectedItem();
        // Arrows step through the items without opening the menu.
        if ((key == NSUpArrowFunctionKey || key == NSDownArrowFunctionKey) && !pullsDown()) {
            // There is no wrapping: with 3 items and index 2, down gives 3 and is refused. From
            // -1, down gives 0. A refused arrow is still used up by the return below.
            const NSInteger next = index + (key == NSDownArrowFunctionKey ? 1 : -1);
            if (next >= 0 && next < numberOfItems() && next != index) {
                selectItemAtIndex(next);
                sendAction(action(), target());
            }
            return;
        }
    }
    NSButton::keyDown(event);
}
