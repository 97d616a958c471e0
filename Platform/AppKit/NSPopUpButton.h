// NSPopUpButton: a button that shows the selected item of its menu and
// pops the menu up when clicked (NSPopUpButtonCell); choosing an item
// selects it and sends the button's action.
#pragma once

#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSPopUpButtonCell.h"

// Holds no item or selection state of its own: the inline calls read the cell directly, while
// those defined out of line add a redraw, an action or a fallback value. Code that works on the
// cell and code that works on the button therefore see the same items and the same index.
class NSPopUpButton : public NSButton {
    NS_DECLARE_CLASS(NSPopUpButton, NSButton)
public:
    NSPopUpButton();
    explicit NSPopUpButton(NSRect frame);
    NSPopUpButton(NSRect frame, BOOL pullsDown);   // initWithFrame:pullsDown:

    // The cast is unchecked, so a cell put in place of the constructor's must also be an
    // NSPopUpButtonCell.
    NSPopUpButtonCell* popUpCell() const { return static_cast<NSPopUpButtonCell*>(cell()); }
    // Replaces the menu kept by NSResponder: both the getter and setMenu go to the cell, so the
    // menu that pops up is the one returned here.
    NSMenu* menu() const override { return cell()->menu(); }
    void setMenu(NSMenu* menu) override;
    BOOL pullsDown() const { return popUpCell()->pullsDown(); }
    void setPullsDown(BOOL flag);
    BOOL autoenablesItems() const { return popUpCell()->autoenablesItems(); }
    void setAutoenablesItems(BOOL flag) { popUpCell()->setAutoenablesItems(flag); }

    // Titles stay unique through the add and insert calls, because the cell removes an item of the
    // same title first. Adding an existing title thus moves it to the end as a new item, without
    // its old tag or action.
    void addItemWithTitle(const NSString* title);
    void addItemsWithTitles(const NSArray* titles);
    void insertItemWithTitle(const NSString* title, NSInteger index);
    void removeItemWithTitle(const NSString* title);
    void removeItemAtIndex(NSInteger index);
    void removeAllItems();
    NSArray* itemArray() const { return popUpCell()->itemArray(); }
    NSInteger numberOfItems() const { return popUpCell()->numberOfItems(); }
    NSMenuItem* itemAtIndex(NSInteger index) const { return popUpCell()->itemAtIndex(index); }
    NSMenuItem* itemWithTitle(const NSString* title) const { return popUpCell()->itemWithTitle(title); }
    NSMenuItem* lastItem() const { return popUpCell()->lastItem(); }
    NSArray* itemTitles() const { return popUpCell()->itemTitles(); }
    NSInteger indexOfItem(const NSMenuItem* item) const { return popUpCell()->indexOfItem(item); }
    NSInteger indexOfItemWithTitle(const NSString* title) const { return popUpCell()->indexOfItemWithTitle(title); }
    NSInteger indexOfItemWithTag(NSInteger tag) const { return popUpCell()->indexOfItemWithTag(tag); }
    NSInteger indexOfItemWithRepresentedObject(const NSObject* object) const
    {
        return popUpCell()->indexOfItemWithRepresentedObject(object);
    }
    NSMenuItem* selectedItem() const { return popUpCell()->selectedItem(); }
    NSInteger indexOfSelectedItem() const { return popUpCell()->indexOfSelectedItem(); }
    NSString* titleOfSelectedItem() const { return popUpCell()->titleOfSelectedItem(); }
    void selectItem(NSMenuItem* item);
    void selectItemAtIndex(NSInteger index);
    BOOL selectItemWithTag(NSInteger tag);
    void selectItemWithTitle(const NSString* title);
    // Gives -1 when nothing is selected.
    NSInteger selectedTag() const;

    // The value is the selected index.
    NSInteger integerValue() const override { return indexOfSelectedItem(); }
    void mouseDown(NSEvent* event) override;
    // Left empty to end the event here: mouseDown has already run the menu and sent the action,
    // and the inherited handler must not act on the same click again.
    void mouseUp(NSEvent* event) override {}
    void keyDown(NSEvent* event) override;
    // Pops the menu up as a click does.
    void performClick(id sender) override;
};
