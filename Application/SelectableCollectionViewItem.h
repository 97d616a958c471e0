// NSCollectionViewSelection and NSSelectableCollectionViewItem: a collection
// item that shows its selection as a rounded highlight drawn behind its
// content. The subclass places the highlight view (the item's view keeps it
// as a subview; the item does not retain it). Main thread only.
#pragma once

#include "Platform/AppKit/NSCollectionView.h"
#include "Platform/AppKit/NSView.h"

// The highlight: while selected, a translucent white rounded fill inset by
// 4 points with a translucent black rounded frame 4 points wide inset by 2.
class NSCollectionViewSelection : public NSView {
    NS_DECLARE_CLASS(NSCollectionViewSelection, NSView)
public:
    NSCollectionViewSelection();
    explicit NSCollectionViewSelection(NSRect frame);

    BOOL isSelected() const { return m_selected; }
    void setSelected(BOOL flag) { m_selected = flag; }
    void drawRect(NSRect dirtyRect) override;

private:
    BOOL m_selected = NO;
};

class NSSelectableCollectionViewItem : public NSCollectionViewItem {
    NS_DECLARE_CLASS(NSSelectableCollectionViewItem, NSCollectionViewItem)
public:
    NSSelectableCollectionViewItem() = default;
    NSSelectableCollectionViewItem(const NSString* nibName, NSBundle* bundle) : NSCollectionViewItem(nibName, bundle) {}

    NSCollectionViewSelection* selectionView() const { return m_selectionView; }
    void setSelectionView(NSCollectionViewSelection* view) { m_selectionView = view; }
    // The inherited handling, then the highlight takes the state and redraws.
    void setSelected(BOOL flag) override;

    // A new highlight the size of the item view's bounds, resizing with it,
    // added to the item view below `above` (nil: below everything), and kept
    // as selectionView. Nothing without an item view.
    void placeSelectionView(NSView* above);

protected:
    ~NSSelectableCollectionViewItem() override = default;

private:
    NSCollectionViewSelection* m_selectionView = nullptr;   // a subview of the item's view
};
