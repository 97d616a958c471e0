// NSCollectionView and NSCollectionViewItem: a grid of item views, one per
// object of the content, each made from a copy of the item prototype (a view
// controller whose view usually comes from an interface file), with a
// selection of indexes, and drags in and out through the delegate.
//
// Items fill rows from the top left; the item size lies between the minimum
// and maximum sizes (zero sizes: the first item view's size), and a row
// holds as many as fit, at most maxNumberOfColumns (0: no limit). The view
// grows to the height of its rows. A click selects the item under it (Shift
// and Command extend or toggle when several may be selected; empty space
// clears the selection); keys go up the responder chain. The selection keeps
// indexes past the end of the content: they select no item.
//
// Knowingly different: no animation of the layout and no drop-target
// highlight. Main thread only.
#pragma once

#include "Platform/AppKit/NSDragging.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSViewController.h"

class NSArray;
class NSCollectionView;
class NSIndexSet;
class NSPasteboard;

class NSCollectionViewItem : public NSViewController {
    NS_DECLARE_CLASS(NSCollectionViewItem, NSViewController)
public:
    NSCollectionViewItem();
    NSCollectionViewItem(const NSString* nibName, NSBundle* bundle);

    NSCollectionView* collectionView() const { return m_collectionView; }
    BOOL isSelected() const { return m_selected; }
    virtual void setSelected(BOOL flag) { m_selected = flag; }

    // A new item (+1) for the collection's content: of the receiver's class,
    // with its interface file. A subclass registered for interface files is
    // made through the registry (NSNib.h); another one overrides this.
    virtual NSCollectionViewItem* copyItem() const;

    // Not a platform call: set by the collection view that holds the item.
    void setCollectionView(NSCollectionView* view) { m_collectionView = view; }

protected:
    ~NSCollectionViewItem() override = default;

private:
    NSCollectionView* m_collectionView = nullptr;
    BOOL m_selected = NO;
};

inline constexpr NSInteger NSCollectionViewDropOn = 0;
inline constexpr NSInteger NSCollectionViewDropBefore = 1;
using NSCollectionViewDropOperation = NSInteger;

// The delegate's drag methods (found with dynamic_cast).
class NSCollectionViewDelegate {
public:
    virtual ~NSCollectionViewDelegate() = default;
    // collectionView:writeItemsAtIndexes:toPasteboard: — YES starts the drag.
    virtual BOOL collectionViewWriteItemsAtIndexes(NSCollectionView* view, NSIndexSet* indexes,
                                                   NSPasteboard* pasteboard)
    {
        return NO;
    }
    // collectionView:validateDrop:proposedIndex:dropOperation:
    virtual NSDragOperation collectionViewValidateDrop(NSCollectionView* view, NSDraggingInfo* info,
                                                       NSInteger* proposedIndex,
                                                       NSCollectionViewDropOperation* operation)
    {
        return NSDragOperationNone;
    }
    // collectionView:acceptDrop:index:dropOperation:
    virtual BOOL collectionViewAcceptDrop(NSCollectionView* view, NSDraggingInfo* info, NSInteger index,
                                          NSCollectionViewDropOperation operation)
    {
        return NO;
    }
};

class NSCollectionView : public NSView, public NSDraggingDestination, public NSDraggingSource {
    NS_DECLARE_CLASS(NSCollectionView, NSView)
public:
    NSCollectionView();
    explicit NSCollectionView(NSRect frame);

    NSArray* content() const { return m_content; }
    // Copied; makes the items anew.
    void setContent(const NSArray* content);
    NSCollectionViewItem* itemPrototype() const { return m_prototype; }
    void setItemPrototype(NSCollectionViewItem* prototype);   // retained
    // +1: a copy of the prototype representing the object, its view loaded.
    NSCollectionViewItem* newItemForRepresentedObject(id object);
    // nil past the end.
    NSCollectionViewItem* itemAtIndex(NSUInteger index) const;
    NSRect frameForItemAtIndex(NSUInteger index) const;

    BOOL isSelectable() const { return m_selectable; }
    void setSelectable(BOOL flag);
    BOOL allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(BOOL flag) { m_allowsMultipleSelection = flag; }
    NSIndexSet* selectionIndexes() const { return m_selection; }
    // Copied; each item is told whether it is selected.
    void setSelectionIndexes(const NSIndexSet* indexes);

    NSSize minItemSize() const { return m_minItemSize; }
    void setMinItemSize(NSSize size);
    NSSize maxItemSize() const { return m_maxItemSize; }
    void setMaxItemSize(NSSize size);
    NSUInteger maxNumberOfColumns() const { return m_maxColumns; }
    void setMaxNumberOfColumns(NSUInteger count);
    NSUInteger maxNumberOfRows() const { return m_maxRows; }
    void setMaxNumberOfRows(NSUInteger count);
    // The first colour fills the background; an empty array draws none.
    NSArray* backgroundColors() const { return m_backgroundColors; }
    void setBackgroundColors(const NSArray* colors);

    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }   // not retained

    // The index of the item under the point (in this view), or -1.
    NSInteger indexOfItemAtPoint(NSPoint point) const;
    // The index a drop at the point goes before (0 ... count).
    NSInteger dropIndexAtPoint(NSPoint point) const;

    BOOL isFlipped() const override { return YES; }
    BOOL acceptsFirstResponder() const override { return YES; }
    void setFrame(NSRect frame) override;
    void drawRect(NSRect dirtyRect) override;
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;

    NSDragOperation draggingEntered(NSDraggingInfo* sender) override;
    NSDragOperation draggingUpdated(NSDraggingInfo* sender) override;
    BOOL performDragOperation(NSDraggingInfo* sender) override;

protected:
    ~NSCollectionView() override;

private:
    void removeItems();
    void tile();
    NSSize itemSize() const;
    NSUInteger columns() const;
    NSDragOperation validate(NSDraggingInfo* sender, NSInteger* index, NSCollectionViewDropOperation* operation);

    NSArray* m_content;   // retained
    NSMutableArray* m_items;   // the items, retained
    NSCollectionViewItem* m_prototype = nullptr;
    NSIndexSet* m_selection;   // retained
    NSArray* m_backgroundColors;   // retained
    id m_delegate = nullptr;
    NSSize m_minItemSize{};
    NSSize m_maxItemSize{};
    NSUInteger m_maxColumns = 0;
    NSUInteger m_maxRows = 0;
    BOOL m_selectable = NO;
    BOOL m_allowsMultipleSelection = NO;
    bool m_tiling = false;
    NSInteger m_pressedIndex = -1;   // the item a press landed on, for a drag
};
