// NSComboBox: a text field with a list of values to choose from, on an
// editable QComboBox whose line editor is the field's own, so typing,
// delegates, formatters and actions work as in any text field. Choosing an
// item from the list makes its text the field's value, selects the item and
// sends the action. The list's values are retained; a value that is not a
// string shows its description. Knowingly different: there is no data
// source, and the list is Qt's own popup. Main thread only.
#pragma once

#include "Platform/AppKit/NSTextField.h"

#include <memory>

class NSArray;
class NSMutableArray;

class NSComboBox : public NSTextField {
    NS_DECLARE_CLASS(NSComboBox, NSTextField)
public:
    NSComboBox();
    explicit NSComboBox(NSRect frame);

    void addItemWithObjectValue(id object);
    void addItemsWithObjectValues(const NSArray* objects);
    // Raises NSRangeException past the end.
    void insertItemWithObjectValueAtIndex(id object, NSInteger index);
    void removeItemAtIndex(NSInteger index);   // raises NSRangeException out of range
    void removeItemWithObjectValue(id object);
    void removeAllItems();
    NSInteger numberOfItems() const;
    id itemObjectValueAtIndex(NSInteger index) const;   // raises NSRangeException out of range
    NSArray* objectValues() const;   // NOLINT(bugprone-virtual-near-miss): the list, autoreleased copy
    NSInteger indexOfItemWithObjectValue(id object) const;   // NSNotFound when absent

    // -1 when none; typing in the field leaves it as it was.
    NSInteger indexOfSelectedItem() const { return m_selected; }
    id objectValueOfSelectedItem() const;
    // Also makes the item's text the field's value; -1 deselects.
    void selectItemAtIndex(NSInteger index);
    void deselectItemAtIndex(NSInteger index);

    NSInteger numberOfVisibleItems() const { return m_visibleItems; }
    void setNumberOfVisibleItems(NSInteger count);

    struct List;   // Qt/NSComboBoxQt.cpp

protected:
    ~NSComboBox() override;

private:
    friend struct List;
    void listChanged();
    void itemChosen(NSInteger index);

    NSMutableArray* m_items;
    NSInteger m_selected = -1;
    NSInteger m_visibleItems = 5;
    std::unique_ptr<List> m_list;
};
