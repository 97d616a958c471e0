/*
 * Keeps a menu of items and an index into it, and draws the face from the two. Edits to the items
 * go through the menu and then clampSelection, which brings the index back into range, while
 * deliberate selection goes through selectItemAtIndex, which also sets the check marks.
 * popUpInFrame lends the items to the cell while the menu runs: itemChosen notes the choice, the
 * items get their own targets and actions back, and only then is the choice selected and its
 * action sent.
 */
#include "Platform/AppKit/NSPopUpButtonCell.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The selector name must match the one popUpInFrame gives the items, or a choice would not reach
// itemChosen.
NS_DEFINE_CLASS(NSPopUpButtonCell, NSButtonCell, NS_METHOD(NSPopUpButtonCell, "itemChosen:", itemChosen))

NSPopUpButtonCell::NSPopUpButtonCell() : NSPopUpButtonCell(NSString::string(), NO) {}

NSPopUpButtonCell::NSPopUpButtonCell(const NSString* title, BOOL pullsDown)
    : NSButtonCell(title),
      m_pullsDown(pullsDown)
{
    // The menu has to be set before a title is added, because the item methods use itemMenu()
    // without a check. The release gives up only the reference made by new; the cell goes on using
    // the menu it was given.
    auto* menu = new NSMenu;
    setMenu(menu);
    menu->release();
    if (title && title->length() > 0)
        addItemWithTitle(title);
}

// The caller owns the returned cell. It is built as a full NSPopUpButtonCell first, which the cast
// in copySettingsTo relies on.
NSCell* NSPopUpButtonCell::copy() const
{
    auto* cell = new NSPopUpButtonCell;
    copySettingsTo(cell);
    return cell;
}

void NSPopUpButtonCell::copySettingsTo(NSCell* other) const
{
    NSButtonCell::copySettingsTo(other);
    auto* cell = static_cast<NSPopUpButtonCell*>(other);
    // m_chosenItem is left out because it means something only while popUpInFrame is running.
    cell->m_selectedIndex = m_selectedIndex;
    cell->m_pullsDown = m_pullsDown;
    cell->m_autoenablesItems = m_autoenablesItems;
}

NSMenu* NSPopUpButtonCell::itemMenu() const
{
    return menu();
}

// Called after the items change. An index past the end moves to the last item, or to -1 when the
// menu is empty (count 0 gives 0 - 1). A missing selection becomes the first item as soon as there
// is one, so adding to an empty pop-up selects what was added. A pull-down is held at -1.
void NSPopUpButtonCell::clampSelection()
{
    const NSInteger count = numberOfItems();
    if (m_pullsDown)
        m_selectedIndex = -1;
    else if (m_selectedIndex >= count)
        m_selectedIndex = count - 1;
    else if (m_selectedIndex < 0 && count > 0)
        m_selectedIndex = 0;
}

void NSPopUpButtonCell::addItemWithTitle(const NSString* title)
{
    // An existing item of that title is removed first, as on the platform.
    removeItemWithTitle(title);
    itemMenu()->addItemWithTitle(title ? title : NSString::string(), nullptr, NSString::string());
    clampSelection();
}

void NSPopUpButtonCell::addItemsWithTitles(const NSArray* titles)
{
    if (!titles)
        return;
    for (NSString* title : arrayOf<NSString>(titles))
        addItemWithTitle(title);
}

void NSPopUpButtonCell::insertItemWithTitle(const NSString* title, NSInteger index)
{
    removeItemWithTitle(title);
    auto* item = new NSMenuItem(title, nullptr, NSString::string());
    // The count is read after the removal above, so the limit fits the shortened menu: inserting A
    // at 2 into A, B first leaves only B, and A then goes in at 1.
    itemMenu()->insertItem(item, std::clamp<NSInteger>(index, 0, numberOfItems()));
    item->release();
    // An item inserted at or before the selected one pushes it down, so the index follows. With A,
    // B and index 1, inserting X at 1 gives index 2, which is still B.
    if (m_selectedIndex >= index)
        ++m_selectedIndex;
    clampSelection();
}

void NSPopUpButtonCell::removeItemWithTitle(const NSString* title)
{
    const NSInteger index = indexOfItemWithTitle(title);
    if (index >= 0)
        removeItemAtIndex(index);
}

void NSPopUpButtonCell::removeItemAtIndex(NSInteger index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    itemMenu()->removeItemAtIndex(index);
    // Keeps the same item selected when an earlier one goes: index 2 becomes 1 after item 0 is
    // removed. If the selected item itself goes, the index stays and names the item that moved up,
    // or clampSelection moves it to the new last item.
    if (m_selectedIndex > index)
        --m_selectedIndex;
    clampSelection();
}

void NSPopUpButtonCell::removeAllItems()
{
    itemMenu()->removeAllItems();
    m_selectedIndex = -1;
}

NSArray* NSPopUpButtonCell::itemArray() const
{
    return itemMenu()->itemArray();
}

NSInteger NSPopUpButtonCell::numberOfItems() const
{
    return itemMenu()->numberOfItems();
}

NSMenuItem* NSPopUpButtonCell::itemAtIndex(NSInteger index) const
{
    // The range check lets callers pass -1 for "not found": itemWithTitle with an unknown title,
    // lastItem on an empty menu and selectedItem with no selection all get null this way.
    return index >= 0 && index < numberOfItems() ? itemMenu()->itemAtIndex(index) : nullptr;
}

NSMenuItem* NSPopUpButtonCell::itemWithTitle(const NSString* title) const
{
    return itemAtIndex(indexOfItemWithTitle(title));
}

NSMenuItem* NSPopUpButtonCell::lastItem() const
{
    return itemAtIndex(numberOfItems() - 1);
}

NSInteger NSPopUpButtonCell::indexOfItem(const NSMenuItem* item) const
{
    return itemMenu()->indexOfItem(item);
}

NSInteger NSPopUpButtonCell::indexOfItemWithTitle(const NSString* title) const
{
    return title ? itemMenu()->indexOfItemWithTitle(title) : -1;
}

NSInteger NSPopUpButtonCell::indexOfItemWithTag(NSInteger tag) const
{
    return itemMenu()->indexOfItemWithTag(tag);
}

NSInteger NSPopUpButtonCell::indexOfItemWithRepresentedObject(const NSObject* object) const
{
    return itemMenu()->indexOfItemWithRepresentedObject(object);
}

NSArray* NSPopUpButtonCell::itemTitles() const
{
    auto* titles = NSMutableArray::array();
    for (NSMenuItem* item : arrayOf<NSMenuItem>(itemArray()))
        titles->addObject(item->title());
    return titles;
}

NSMenuItem* NSPopUpButtonCell::selectedItem() const
{
    return itemAtIndex(m_selectedIndex);
}

void NSPopUpButtonCell::selectItem(NSMenuItem* item)
{
    selectItemAtIndex(item ? indexOfItem(item) : -1);
}

void NSPopUpButtonCell::selectItemAtIndex(NSInteger index)
{
    if (m_pullsDown)
        return;
    // An index out of range clears the selection instead of keeping the old one.
    m_selectedIndex = index >= 0 && index < numberOfItems() ? index : -1;
    // The selected item is the menu's checked one.
    NSInteger position = 0;
    // Walks all the items, not just the old and new ones, so exactly one is checked, or none when
    // the index is -1.
    for (NSMenuItem* item : arrayOf<NSMenuItem>(itemArray()))
        item->setState(position++ == m_selectedIndex ? NSControlStateValueOn : NSControlStateValueOff);
    if (controlView())
        controlView()->setNeedsDisplay(YES);
}

// An unknown tag leaves the selection alone and gives NO, whereas selectItemWithTitle clears it
// for an unknown title. YES means the tag was found.
BOOL NSPopUpButtonCell::selectItemWithTag(NSInteger tag)
{
    const NSInteger index = indexOfItemWithTag(tag);
    if (index < 0)
        return NO;
    selectItemAtIndex(index);
    return YES;
}

void NSPopUpButtonCell::selectItemWithTitle(const NSString* title)
{
    selectItemAtIndex(indexOfItemWithTitle(title));
}

NSString* NSPopUpButtonCell::titleOfSelectedItem() const
{
    NSMenuItem* item = selectedItem();
    return item ? item->title() : NSString::string();
}

NSString* NSPopUpButtonCell::title() const
{
    if (m_pullsDown) {
        NSMenuItem* first = itemAtIndex(0);
        return first ? first->title() : NSString::string();
    }
    return titleOfSelectedItem();
}

void NSPopUpButtonCell::setTitle(const NSString* title)
{
    // Selects the item of that title, adding one when there is none.
    if (!title)
        return;
    // An item that already exists is not added again, as addItemWithTitle would replace it with a
    // new one at the end of the menu.
    if (indexOfItemWithTitle(title) < 0)
        addItemWithTitle(title);
    selectItemWithTitle(title);
}

// Values that are not numbers, null included, leave the selection as it is.
void NSPopUpButtonCell::setObjectValue(id value)
{
    if (value && value->isKindOfClass(NSNumber::classObject()))
        selectItemAtIndex(static_cast<NSNumber*>(value)->integerValue());
}

NSString* NSPopUpButtonCell::stringValue() const
{
    return titleOfSelectedItem();
}

NSSize NSPopUpButtonCell::cellSizeForBounds(NSRect bounds) const
{
    (void)bounds;
    CGFloat widest = 0;
    // Measures every item, not just the selected one, so the width still fits after another is
    // chosen. A widest title of 50.3 with an arrow width of 20 gives 86.3, rounded up to 87.
    for (NSMenuItem* item : arrayOf<NSMenuItem>(itemArray()))
        widest = std::max(widest, NSStringDrawing::sizeWithAttributes(item->title(), textAttributes()).width);
    return NSMakeSize(CGFloat(std::ceil(widest + 16 + ControlDrawing::popUpArrowWidth())),
                      isBordered() ? CGFloat(26) : CGFloat(std::ceil(font()->defaultLineHeightForFont() + 4)));
}

NSRect NSPopUpButtonCell::titleRectForBounds(NSRect bounds) const
{
    const CGFloat left = isBordered() ? 8 : 2;
    // The width stops at 0 when the frame is narrower than the margin and the arrow together.
    return NSMakeRect(bounds.origin.x + left, bounds.origin.y,
                      std::max<CGFloat>(0, bounds.size.width - left - ControlDrawing::popUpArrowWidth()),
                      bounds.size.height);
}

void NSPopUpButtonCell::drawWithFrame(NSRect cellFrame, NSView* controlView)
{
    ControlDrawing::State look;
    look.enabled = isEnabled();
    look.pressed = isHighlighted();
    ControlDrawing::popUpButton(cellFrame, look, isBordered());
    drawInteriorWithFrame(cellFrame, controlView);
}

void NSPopUpButtonCell::drawInteriorWithFrame(NSRect cellFrame, NSView* controlView)
{
    setAlignment(NSLeftTextAlignment);
    NSRect titleRect = titleRectForBounds(cellFrame);
    // The face shows its item's image before the title, as a pull-down's
    // gear or a popup item's icon.
    NSMenuItem* face = m_pullsDown ? itemAtIndex(0) : selectedItem();
    if (NSImage* image = face ? face->image() : nullptr) {
        const NSSize size = image->size();
        // Centres the image on whole units: height 16 in a title rectangle of 26 starts 5 in. A
        // width of 16 then moves the title 20 to the right and narrows it by as much.
        const CGFloat top = titleRect.origin.y + CGFloat(std::floor((titleRect.size.height - size.height) / 2));
        drawImage(image, NSMakeRect(titleRect.origin.x, top, size.width, size.height), controlView);
        titleRect.origin.x += size.width + 4;
        titleRect.size.width = std::max<CGFloat>(0, titleRect.size.width - size.width - 4);
    }
    drawText(title(), titleRect);
}

// Only notes the item. Selecting and sending wait until the menu has closed and popUpInFrame has
// restored the items.
void NSPopUpButtonCell::itemChosen(id item)
{
    m_chosenItem = static_cast<NSMenuItem*>(item);
}

BOOL NSPopUpButtonCell::popUpInFrame(NSRect cellFrame, NSView* controlView)
{
    NSMenu* menu = itemMenu();
    if (!isEnabled() || menu->numberOfItems() == 0)
        return NO;
    // Each item reports to the cell while the menu runs; its own target and
    // action are put back afterwards and sent as well.
    struct Saved {
        NSMenuItem* item;
        id target;
        SEL action;
    };
    std::vector<Saved> saved;
    // A pull-down carries commands: they are validated by their own targets
    // and actions (titles and enabled states, validateMenuItem:) before the
    // cell stands in for them, and its first item is the face, not a choice.
    // Items without an action keep their state.
    const BOOL autoenables = menu->autoenablesItems();
    NSMenuItem* face = m_pullsDown ? itemAtIndex(0) : nullptr;
    const BOOL faceHidden = face && face->isHidden();
    if (m_pullsDown && autoenables) {
        std::vector<std::pair<NSMenuItem*, BOOL>> plain;
        for (NSMenuItem* item : arrayOf<NSMenuItem>(menu->itemArray()))
            if (!item->action())
                plain.emplace_back(item, item->isEnabled());
        menu->update();
        for (auto& [item, enabled] : plain)
            item->setEnabled(enabled);
        menu->setAutoenablesItems(NO);
    }
    if (face)
        face->setHidden(YES);
    for (NSMenuItem* item : arrayOf<NSMenuItem>(menu->itemArray())) {
        // Every item is saved so that the restoring loop needs no cases, but separators and items
        // with a submenu are not redirected. Items inside a submenu are not touched either.
        saved.push_back({item, item->target(), item->action()});
        if (!item->isSeparatorItem() && !item->hasSubmenu()) {
            item->setTarget(this);
            item->setAction(sel_registerName("itemChosen:"));
        }
    }
    m_chosenItem = nullptr;
    // An action sent below may drop the last other reference to the cell. This one keeps it alive
    // until the release at the end, after which only a local is read.
    NSRetain(this);
    NSMenuItem* positioned = m_pullsDown ? nullptr : selectedItem();
    // Both cases give the lower edge of the frame: for y 10 and height 26, that is 36 in a flipped
    // view and 10 otherwise.
    const NSPoint location = NSMakePoint(
        cellFrame.origin.x, controlView && controlView->isFlipped() ? NSMaxY(cellFrame) : cellFrame.origin.y);
    menu->popUpMenuPositioningItem(positioned, location, controlView);
    // The menu has closed by now. Restoring must come before the send below, which reads the
    // item's action and would otherwise find itemChosen: there.
    for (const Saved& entry : saved) {
        entry.item->setTarget(entry.target);
        entry.item->setAction(entry.action);
    }
    if (face)
        face->setHidden(faceHidden);
    menu->setAutoenablesItems(autoenables);
    // Retained because the item's action may rebuild the menu and free the item.
    NSMenuItem* chosen = NSRetain(m_chosenItem);
    m_chosenItem = nullptr;
    if (chosen) {
        // Selected before the action is sent, so the action's receiver already sees the new
        // selection.
        if (!m_pullsDown)
            selectItem(chosen);
        if (chosen->action())
            NSApplication::sharedApplication()->sendAction(chosen->action(), chosen->target(), chosen);
    }
    const BOOL answered = chosen != nullptr;
    NSRelease(chosen);
    release();
    return answered;
}
