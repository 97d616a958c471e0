/*
 * Draws a rounded highlight behind a collection item's content and keeps it in step with the
 * item's selection. The item pushes its state into the highlight view, once when the view is
 * placed and again at each selection change, and drawing reads only that stored flag. Selection
 * may therefore change before or after placement.
 */
#include "Application/SelectableCollectionViewItem.h"

#include "Platform/AppKit/NSGraphicsContext.h"
#include "Units/Cocoa/CGUtilitiesShapes.h"

NS_DEFINE_CLASS(NSCollectionViewSelection, NSView)
NS_DEFINE_CLASS(NSSelectableCollectionViewItem, NSCollectionViewItem)

// --- NSCollectionViewSelection

NSCollectionViewSelection::NSCollectionViewSelection() = default;

NSCollectionViewSelection::NSCollectionViewSelection(NSRect frame) : NSView(frame) {}

void NSCollectionViewSelection::drawRect(NSRect)
{
    if (!m_selected)
        return;
    // Without a current graphics context there is nothing to draw into, so the highlight is
    // skipped.
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    CGContextRef context = current ? current->CGContext() : nullptr;
    if (!context)
        return;
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 1, 1, 1, 0.65F);
    CGUtilities::CGContextFillRoundedRect(context, NSInsetRect(bounds(), 4, 4), 12, 12);
    CGContextSetLineWidth(context, 4);
    CGContextSetRGBStrokeColor(context, 0, 0, 0, 0.65F);
    // The stroke is centred on its path: 4 points wide at an inset of 2, it covers 0 to 4 points
    // from the edge and meets the fill, which starts at 4.
    CGUtilities::CGContextStrokeRoundedRect(context, NSInsetRect(bounds(), 2, 2), 12, 12);
    CGContextRestoreGState(context);
}

// --- NSSelectableCollectionViewItem

void NSSelectableCollectionViewItem::setSelected(BOOL flag)
{
    NSCollectionViewItem::setSelected(flag);
    if (m_selectionView) {
        // Reads the state back from the base class, so the highlight shows what was stored there.
        m_selectionView->setSelected(isSelected());
        m_selectionView->setNeedsDisplay(YES);
    }
}

void NSSelectableCollectionViewItem::placeSelectionView(NSView* above)
{
    // Asks for the view only once it is loaded, so that placing a highlight does not itself
    // trigger loading.
    NSView* itemView = isViewLoaded() ? view() : nullptr;
    if (!itemView)
        return;
    auto* selection = new NSCollectionViewSelection(itemView->bounds());
    selection->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable | NSViewMinXMargin | NSViewMaxXMargin |
                                   NSViewMinYMargin | NSViewMaxYMargin);
    selection->setSelected(isSelected());
    // Ordering relative to a view works only among siblings, so an `above` from elsewhere in the
    // hierarchy falls back to the very bottom.
    if (above && above->superview() == itemView)
        itemView->addSubview(selection, NSWindowBelow, above);
    else
        itemView->addSubview(selection, NSWindowBelow, nullptr);
    m_selectionView = selection;
    // Gives up the reference from new; the superview's keeps the highlight alive, and
    // m_selectionView merely borrows it.
    selection->release();
}
