/*
 * Lays out one item view per content object in a grid of equal cells, filled row by row, and
 * handles selection and drag and drop on it. setContent rebuilds the items from the prototype,
 * reapplies the selection and calls tile, which places the views and sets this view's height. Grid
 * positions come from columns and itemSize, used alike for layout, hit testing and drop positions,
 * so a change there moves all three. A press is remembered in m_pressedIndex until the first drag
 * event, and drops go through validate to the delegate.
 */
#include "Platform/AppKit/NSCollectionView.h"

#include "Platform/AppKit/NSBezierPath.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/Foundation/NSIndexSet.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSCollectionViewItem, NSViewController)
NS_DEFINE_CLASS(NSCollectionView, NSView, NS_METHOD(NSCollectionView, "setDelegate:", setDelegate),
                NS_METHOD(NSCollectionView, "setItemPrototype:", setItemPrototype))

// --- NSCollectionViewItem

NSCollectionViewItem::NSCollectionViewItem() = default;

NSCollectionViewItem::NSCollectionViewItem(const NSString* nibName, NSBundle* bundle)
    : NSViewController(nibName, bundle)
{
}

// Returns an owned (+1) item with the same nib but without the represented object or the view. A
// subclass is created through the nib class registry under its own name, so the copy has that
// class; when it is not registered, or makes something else, a plain item takes its place.
NSCollectionViewItem* NSCollectionViewItem::copyItem() const
{
    NSCollectionViewItem* copy = nullptr;
    if (getClass() != NSCollectionViewItem::classObject())
        if (const NSNibClassDescription* registered = NSNibClassRegistry::lookup(getClass()->name()))
            if (registered->create) {
                id made = registered->create(NSDictionary::dictionary());
                if (made && made->isKindOfClass(NSCollectionViewItem::classObject()))
                    copy = static_cast<NSCollectionViewItem*>(made);
                else
                    NSRelease(made);
            }
    if (!copy)
        copy = new NSCollectionViewItem;
    copy->setNibName(nibName(), nibBundle());
    return copy;
}

// --- NSCollectionView

NSCollectionView::NSCollectionView() : NSCollectionView(NSZeroRect) {}

NSCollectionView::NSCollectionView(NSRect frame)
    : NSView(frame),
      m_content(new NSArray),
      m_items(new NSMutableArray),
      m_selection(new NSIndexSet),
      m_backgroundColors(NSArray::arrayWithObject(NSColor::controlBackgroundColor())->copy())
{
}

NSCollectionView::~NSCollectionView()
{
    // Done while m_items still exists; it also clears the back pointer of items that someone else
    // retains and that outlive this view.
    removeItems();
    NSRelease(m_items);
    NSRelease(m_content);
    NSRelease(m_prototype);
    NSRelease(m_selection);
    NSRelease(m_backgroundColors);
}

void NSCollectionView::removeItems()
{
    for (id object : *m_items) {
        auto* item = static_cast<NSCollectionViewItem*>(object);
        if (item->isViewLoaded())
            item->view()->removeFromSuperview();
        item->setCollectionView(nullptr);
    }
    m_items->removeAllObjects();
}

void NSCollectionView::setContent(const NSArray* content)
{
    // Copied before the old array is released, since the caller may pass m_content itself.
    NSArray* copy = content ? content->copy() : new NSArray;
    NSRelease(m_content);
    m_content = copy;
    removeItems();
    for (id object : *m_content) {
        NSCollectionViewItem* item = newItemForRepresentedObject(object);
        if (!item)
            continue;
        m_items->addObject(item);
        item->setCollectionView(this);
        if (NSView* view = item->view())
            addSubview(view);
        item->release();
    }
    // The selection is kept by index, not by object: with {2} selected, whatever item is now third
    // becomes selected. Indexes past the end stay in the set.
    setSelectionIndexes(m_selection);
    tile();
}

void NSCollectionView::setItemPrototype(NSCollectionViewItem* prototype)
{
    // Retained first, in case the same prototype is set again. Existing items stay; the new
    // prototype counts from the next setContent.
    NSRetain(prototype);
    NSRelease(m_prototype);
    m_prototype = prototype;
}

NSCollectionViewItem* NSCollectionView::newItemForRepresentedObject(id object)
{
    NSCollectionViewItem* item = m_prototype ? m_prototype->copyItem() : new NSCollectionViewItem;
    // Before the view loads, so the item's awakeFromNib sees what it shows.
    item->setRepresentedObject(object);
    // Called for its effect: it loads the view, which itemSize and tile look at only once it is
    // loaded.
    item->view();
    return item;
}

NSCollectionViewItem* NSCollectionView::itemAtIndex(NSUInteger index) const
{
    return index < m_items->count() ? static_cast<NSCollectionViewItem*>(m_items->objectAtIndex(index)) : nullptr;
}

void NSCollectionView::setSelectable(BOOL flag)
{
    m_selectable = flag;
    if (!flag)
        setSelectionIndexes(NSIndexSet::indexSet());
}

void NSCollectionView::setSelectionIndexes(const NSIndexSet* indexes)
{
    // Copied before the release because setContent passes m_selection itself.
    auto* copy = new NSIndexSet(indexes ? indexes : NSIndexSet::indexSet());
    NSRelease(m_selection);
    m_selection = copy;
    for (NSUInteger i = 0; i < m_items->count(); ++i) {
        NSCollectionViewItem* item = itemAtIndex(i);
        const BOOL selected = m_selection->containsIndex(i);
        if (item->isSelected() != selected)
            item->setSelected(selected);
    }
    setNeedsDisplay(YES);
}

void NSCollectionView::setMinItemSize(NSSize size)
{
    m_minItemSize = size;
    tile();
}

void NSCollectionView::setMaxItemSize(NSSize size)
{
    m_maxItemSize = size;
    tile();
}

void NSCollectionView::setMaxNumberOfColumns(NSUInteger count)
{
    m_maxColumns = count;
    tile();
}

void NSCollectionView::setMaxNumberOfRows(NSUInteger count)
{
    m_maxRows = count;
    tile();
}

void NSCollectionView::setBackgroundColors(const NSArray* colors)
{
    NSArray* copy = colors ? colors->copy() : new NSArray;
    NSRelease(m_backgroundColors);
    m_backgroundColors = copy;
    setNeedsDisplay(YES);
}

NSSize NSCollectionView::itemSize() const
{
    NSSize natural = m_minItemSize;
    if (natural.width <= 0 || natural.height <= 0) {
        NSCollectionViewItem* first = itemAtIndex(0);
        const NSSize viewSize = first && first->isViewLoaded() ? first->view()->frame().size : NSMakeSize(100, 100);
        if (natural.width <= 0)
            natural.width = viewSize.width;
        if (natural.height <= 0)
            natural.height = viewSize.height;
    }
    NSSize size = natural;
    // Rows share out the spare width, up to the maximum size.
    const CGFloat width = frame().size.width;
    // With a minimum width of 100, a view 350 wide has 3 columns, and each gets floor(350 / 3) =
    // 116; a maximum of 110 would hold it at 110. The natural width wins over both, so a view 80
    // wide still gets an item 100 wide.
    const NSUInteger count = columns();
    if (count > 0 && width > 0) {
        CGFloat share = CGFloat(std::floor(double(width) / double(count)));
        if (m_maxItemSize.width > 0)
            share = std::min(share, m_maxItemSize.width);
        size.width = std::max(natural.width, share);
    }
    return size;
}

NSUInteger NSCollectionView::columns() const
{
    CGFloat minimum = m_minItemSize.width;
    if (minimum <= 0) {
        NSCollectionViewItem* first = itemAtIndex(0);
        minimum = first && first->isViewLoaded() ? first->view()->frame().size.width : 100;
    }
    NSUInteger count = minimum > 0 ? NSUInteger(std::floor(double(frame().size.width) / double(minimum))) : 1;
    // At least one column even when the view is narrower than an item, because frameForItemAtIndex
    // and tile divide by the result. An m_maxColumns of 0 means no limit.
    count = std::max<NSUInteger>(count, 1);
    if (m_maxColumns > 0)
        count = std::min(count, m_maxColumns);
    return count;
}

NSRect NSCollectionView::frameForItemAtIndex(NSUInteger index) const
{
    const NSSize size = itemSize();
    const NSUInteger count = columns();
    const NSUInteger row = index / count;
    return NSMakeRect(CGFloat(index % count) * size.width, CGFloat(row) * size.height, size.width, size.height);
}

void NSCollectionView::tile()
{
    // setFrame calls tile, so without the flag a size change made below could start a second
    // layout inside this one.
    if (m_tiling)
        return;
    m_tiling = true;
    for (NSUInteger i = 0; i < m_items->count(); ++i) {
        NSCollectionViewItem* item = itemAtIndex(i);
        if (item->isViewLoaded())
            item->view()->setFrame(frameForItemAtIndex(i));
    }
    // Tall enough for every row (a document view grows in its scroll view).
    const NSUInteger count = columns();
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    NSUInteger rows = (m_items->count() + count - 1) / count;
    if (m_maxRows > 0)
        rows = std::min(rows, m_maxRows);
    const CGFloat height = CGFloat(rows) * itemSize().height;
    CGFloat visible = 0;
    if (NSView* parent = superview())
        visible = parent->bounds().size.height;
    // At least as tall as the parent, so the empty area under a few items still belongs to this
    // view for clicks, drops and background.
    const CGFloat wanted = std::max(height, visible);
    if (std::fabs(double(frame().size.height - wanted)) > 0.01 && wanted > 0)
        setFrameSize(NSMakeSize(frame().size.width, wanted));
    m_tiling = false;
    setNeedsDisplay(YES);
}

void NSCollectionView::setFrame(NSRect frame)
{
    NSView::setFrame(frame);
    tile();
}

void NSCollectionView::drawRect(NSRect dirtyRect)
{
    if (m_backgroundColors->count() == 0)
        return;
    static_cast<NSColor*>(m_backgroundColors->objectAtIndex(0))->setFill();
    NSBezierPath::fillRect(dirtyRect);
}

NSInteger NSCollectionView::indexOfItemAtPoint(NSPoint point) const
{
    for (NSUInteger i = 0; i < m_items->count(); ++i)
        if (NSPointInRect(point, frameForItemAtIndex(i)))
            return NSInteger(i);
    return -1;
}

NSInteger NSCollectionView::dropIndexAtPoint(NSPoint point) const
{
    const NSInteger count = NSInteger(m_items->count());
    if (count == 0)
        return 0;
    const NSSize size = itemSize();
    const NSInteger perRow = NSInteger(columns());
    const NSInteger row = std::max<NSInteger>(0, NSInteger(std::floor(double(point.y) / double(size.height))));
    // Rounds to the nearest gap between items, not to the item under the point: with items 116 by
    // 100 in 3 columns, (180, 120) gives row 1, column 2, so index 5. Column 3 is allowed and
    // means the gap after the row's last item, the same index as the start of the next row. The
    // final clamp turns 5 into 4 when there are only 4 items.
    const NSInteger column =
        std::clamp<NSInteger>(NSInteger(std::lround(double(point.x) / double(size.width))), 0, perRow);
    return std::clamp<NSInteger>(row * perRow + column, 0, count);
}

void NSCollectionView::mouseDown(NSEvent* event)
{
    if (NSWindow* window = this->window())
        window->makeFirstResponder(this);
    const NSPoint point = convertPoint(event->locationInWindow(), nullptr);
    const NSInteger index = indexOfItemAtPoint(point);
    // Set before the selectable check, so items can be dragged even when the view does not allow
    // selection.
    m_pressedIndex = index;
    if (!m_selectable)
        return;
    if (index < 0) {
        setSelectionIndexes(NSIndexSet::indexSet());
        return;
    }
    const NSEventModifierFlags flags = event->modifierFlags();
    if (m_allowsMultipleSelection && (flags & (NSEventModifierFlagShift | NSEventModifierFlagCommand))) {
        auto* selection = new NSMutableIndexSet;
        selection->addIndexes(m_selection);
        // Command toggles the item; Shift alone only adds it.
        if ((flags & NSEventModifierFlagCommand) && selection->containsIndex(NSUInteger(index)))
            selection->removeIndex(NSUInteger(index));
        else
            selection->addIndex(NSUInteger(index));
        setSelectionIndexes(selection);
        selection->release();
        return;
    }
    setSelectionIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(index)));
}

void NSCollectionView::mouseDragged(NSEvent* event)
{
    // A drag of the pressed item (with the rest of the selection) when the
    // delegate writes it to the drag pasteboard.
    auto* writer = dynamic_cast<NSCollectionViewDelegate*>(m_delegate);
    const NSInteger index = m_pressedIndex;
    // Cleared at once, so a press starts at most one drag however many drag events follow.
    m_pressedIndex = -1;
    if (!writer || index < 0 || NSUInteger(index) >= m_items->count())
        return;
    // A pressed item outside the selection, for example one just removed with Command, is dragged
    // alone and the selection stays as it is.
    NSIndexSet* indexes =
        m_selection->containsIndex(NSUInteger(index)) ? m_selection : NSIndexSet::indexSetWithIndex(NSUInteger(index));
    NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(NSPasteboardNameDrag);
    pasteboard->clearContents();
    if (!writer->collectionViewWriteItemsAtIndexes(this, indexes, pasteboard))
        return;
    const NSRect frame = frameForItemAtIndex(NSUInteger(index));
    NSImage* image = nullptr;
    NSView* view = itemAtIndex(NSUInteger(index))->view();
    // The copied pixels are owned here and released once the NSImage is made; without a picture,
    // an empty image of the item's size is dragged.
    if (const CGImage* pixels = view ? view->copyImageOfRect(view->bounds()) : nullptr) {
        image = NSAutorelease(new NSImage(const_cast<CGImageRef>(pixels), frame.size));
        CGImageRelease(const_cast<CGImageRef>(pixels));
    }
    if (!image)
        image = NSAutorelease(new NSImage(frame.size));
    // The image's origin is its bottom left: in this flipped view, the item's bottom edge.
    dragImage(image, NSMakePoint(frame.origin.x, NSMaxY(frame)), NSZeroSize, event, pasteboard, this, YES);
}

// Proposes the gap nearest the pointer; the delegate gets both pointers and can change the
// proposal, so callers must read them after the call.
NSDragOperation NSCollectionView::validate(NSDraggingInfo* sender, NSInteger* index,
                                           NSCollectionViewDropOperation* operation)
{
    auto* delegate = dynamic_cast<NSCollectionViewDelegate*>(m_delegate);
    if (!delegate)
        return NSDragOperationNone;
    const NSPoint point = convertPoint(sender->draggingLocation(), nullptr);
    *index = dropIndexAtPoint(point);
    *operation = NSCollectionViewDropBefore;
    return delegate->collectionViewValidateDrop(this, sender, index, operation);
}

NSDragOperation NSCollectionView::draggingEntered(NSDraggingInfo* sender)
{
    NSInteger index = 0;
    NSCollectionViewDropOperation operation = NSCollectionViewDropBefore;
    return validate(sender, &index, &operation);
}

NSDragOperation NSCollectionView::draggingUpdated(NSDraggingInfo* sender)
{
    return draggingEntered(sender);
}

BOOL NSCollectionView::performDragOperation(NSDraggingInfo* sender)
{
    NSInteger index = 0;
    NSCollectionViewDropOperation operation = NSCollectionViewDropBefore;
    // Asked again because the hover calls discard the index. A result other than none means
    // validate found a delegate, which is why the cast below has no check.
    if (validate(sender, &index, &operation) == NSDragOperationNone)
        return NO;
    return dynamic_cast<NSCollectionViewDelegate*>(m_delegate)
        ->collectionViewAcceptDrop(this, sender, index, operation);
}
