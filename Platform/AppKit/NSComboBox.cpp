/*
 * Keeps a list of values and a selected index in step, and reports each change of either through
 * listChanged. A choice made in the popup enters at itemChosen, which lets selectItemAtIndex set
 * the index and the field's text and then sends the action; selecting from code takes the same
 * path without the action. An index of -1 stands for no selection.
 */
#include "Platform/AppKit/NSComboBox.h"

#include "Platform/CoreFoundation/NSArray.h"

NS_DEFINE_CLASS(NSComboBox, NSTextField)

namespace {

void requireIndex(NSInteger index, NSInteger count, const char* method)
{
    // An empty list refuses every index. With three items, index 3 raises and the message gives
    // the bounds as [0 .. 2].
    if (index < 0 || index >= count)
        NSException::raise(NSRangeException, "-[NSComboBox %s]: index %ld beyond bounds [0 .. %ld]", method,
                           long(index), long(count) - 1);
}

}   // namespace

void NSComboBox::addItemWithObjectValue(id object)
{
    if (!object)
        return;
    m_items->addObject(object);
    listChanged();
}

void NSComboBox::addItemsWithObjectValues(const NSArray* objects)
{
    if (!objects)
        return;
    m_items->addObjectsFromArray(objects);
    listChanged();
}

void NSComboBox::insertItemWithObjectValueAtIndex(id object, NSInteger index)
{
    // An index equal to the count appends, so it skips the check. A bad index raises even when the
    // object is null, because the null test comes later.
    if (index != numberOfItems())
        requireIndex(index, numberOfItems(), "insertItemWithObjectValue:atIndex:");
    if (!object)
        return;
    m_items->insertObject(object, NSUInteger(index));
    // Keeps the selection on the same item: with item 2 selected, inserting at 1 or 2 makes it 3.
    // No selection (-1) is below any valid index and stays.
    if (m_selected >= index)
        ++m_selected;
    listChanged();
}

void NSComboBox::removeItemAtIndex(NSInteger index)
{
    requireIndex(index, numberOfItems(), "removeItemAtIndex:");
    m_items->removeObjectAtIndex(NSUInteger(index));
    // With item 3 selected, removing item 1 makes it 2; removing item 3 itself leaves no
    // selection, and the field's text is not set here.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    listChanged();
}

void NSComboBox::removeItemWithObjectValue(id object)
{
    const NSInteger index = indexOfItemWithObjectValue(object);
    if (index != NSInteger(NSNotFound))
        removeItemAtIndex(index);
}

void NSComboBox::removeAllItems()
{
    m_items->removeAllObjects();
    m_selected = -1;
    listChanged();
}

NSInteger NSComboBox::numberOfItems() const
{
    return NSInteger(m_items->count());
}

id NSComboBox::itemObjectValueAtIndex(NSInteger index) const
{
    requireIndex(index, numberOfItems(), "itemObjectValueAtIndex:");
    return m_items->objectAtIndex(NSUInteger(index));
}

NSArray* NSComboBox::objectValues() const   // NOLINT(bugprone-virtual-near-miss)
{
    return NSArray::arrayWithArray(m_items);
}

NSInteger NSComboBox::indexOfItemWithObjectValue(id object) const
{
    const NSUInteger index = object ? m_items->indexOfObject(object) : NSUInteger(NSNotFound);
    return index == NSUInteger(NSNotFound) ? NSInteger(NSNotFound) : NSInteger(index);
}

id NSComboBox::objectValueOfSelectedItem() const
{
    return m_selected >= 0 ? m_items->objectAtIndex(NSUInteger(m_selected)) : nullptr;
}

void NSComboBox::selectItemAtIndex(NSInteger index)
{
    if (index < 0) {
        m_selected = -1;
        listChanged();
        return;
    }
    requireIndex(index, numberOfItems(), "selectItemAtIndex:");
    m_selected = index;
    id value = m_items->objectAtIndex(NSUInteger(index));
    setStringValue(value->isKindOfClass(NSString::classObject()) ? static_cast<NSString*>(value)
                                                                 : value->description());
    listChanged();
}

void NSComboBox::deselectItemAtIndex(NSInteger index)
{
    if (index == m_selected)
        selectItemAtIndex(-1);
}

void NSComboBox::setNumberOfVisibleItems(NSInteger count)
{
    m_visibleItems = count > 0 ? count : 1;
    listChanged();
}

void NSComboBox::itemChosen(NSInteger index)
{
    // An index outside the list is dropped: selectItemAtIndex would raise past the end, and a
    // negative one would deselect and still send the action.
    if (index < 0 || index >= numberOfItems())
        return;
    selectItemAtIndex(index);
    sendAction(action(), target());
}
