// NSPopUpButtonCell: the cell of a pop-up button (and of pop-up columns in
// tables): a menu of items, one of them selected, whose title the cell
// shows with an arrow. A pull-down cell always shows its first item's
// title and selects nothing. The object value is the selected index.
#pragma once

#include "Platform/AppKit/NSButtonCell.h"

class NSMenu;
class NSMenuItem;

class NSPopUpButtonCell : public NSButtonCell {
    NS_DECLARE_CLASS(NSPopUpButtonCell, NSButtonCell)
public:
    NSPopUpButtonCell();
    NSPopUpButtonCell(const NSString* title, BOOL pullsDown);   // initTextCell:pullsDown:
    NSCell* copy() const override;

    // The cell's menu is the one set with setMenu (an empty one at first).
    BOOL pullsDown() const { return m_pullsDown; }
    void setPullsDown(BOOL flag) { m_pullsDown = flag; }
    BOOL autoenablesItems() const { return m_autoenablesItems; }
    void setAutoenablesItems(BOOL flag) { m_autoenablesItems = flag; }

    void addItemWithTitle(const NSString* title);
    void addItemsWithTitles(const NSArray* titles);
    void insertItemWithTitle(const NSString* title, NSInteger index);
    void removeItemWithTitle(const NSString* title);
    void removeItemAtIndex(NSInteger index);
    void removeAllItems();
    NSArray* itemArray() const;
    NSInteger numberOfItems() const;
    NSMenuItem* itemAtIndex(NSInteger index) const;
    NSMenuItem* itemWithTitle(const NSString* title) const;
    NSMenuItem* lastItem() const;
    NSInteger indexOfItem(const NSMenuItem* item) const;
    NSInteger indexOfItemWithTitle(const NSString* title) const;
    NSInteger indexOfItemWithTag(NSInteger tag) const;
    NSInteger indexOfItemWithRepresentedObject(const NSObject* object) const;
    NSArray* itemTitles() const;

    NSMenuItem* selectedItem() const;
    // -1 when nothing is selected.
    NSInteger indexOfSelectedItem() const { return m_selectedIndex; }
    void selectItem(NSMenuItem* item);
    void selectItemAtIndex(NSInteger index);
    BOOL selectItemWithTag(NSInteger tag);
    void selectItemWithTitle(const NSString* title);
    NSString* titleOfSelectedItem() const;
    // The title shown: the selected item's, or the first item's when
    // pulling down.
    NSString* title() const override;
    void setTitle(const NSString* title) override;

    void setObjectValue(id value) override;
    NSString* stringValue() const override;
    NSSize cellSizeForBounds(NSRect bounds) const override;
    NSRect titleRectForBounds(NSRect bounds) const override;
    void drawWithFrame(NSRect cellFrame, NSView* controlView) override;
    void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView) override;
    // Not tracked as a button: a click pops the menu up.
    BOOL tracksMouse() const override { return NO; }

    // Shows the menu over the frame in the view and runs it; YES when the
    // user chose an item (now selected when not pulling down).
    BOOL popUpInFrame(NSRect cellFrame, NSView* controlView);
    // The chosen item while the menu runs (its action).
    void itemChosen(id item);

protected:
    void copySettingsTo(NSCell* other) const override;

private:
    NSMenu* itemMenu() const;
    void clampSelection();
    NSInteger m_selectedIndex = -1;
    NSMenuItem* m_chosenItem = nullptr;
    BOOL m_pullsDown = NO;
    BOOL m_autoenablesItems = YES;
};
