/*
 * Reads and moves divider 0 of a split view by way of its first two subviews. The accessors go
 * through pane, which answers nil for a nil view or for fewer than two subviews, so a single check
 * covers both panes. The setters do not hide a subview themselves; they only move the divider, and
 * the top and bottom forms forward to the left and right ones. The two-argument setters work out a
 * restore position and hand it to the three-argument ones.
 */
#include "Units/Cocoa/NSSplitViewUtilities.h"

namespace NSSplitViewUtilities {

namespace {

// Subview `index`, or nil when the split view has fewer than two.
NSView* pane(const NSSplitView* self, NSUInteger index)
{
    if (!self)
        return nullptr;
    NSArray* subviews = self->subviews();
    // A lone subview is refused even for index 0, so a non-nil pane 0 means that pane 1 exists
    // too; hasTwoPanes relies on this.
    if (subviews->count() < 2)
        return nullptr;
    return static_cast<NSView*>(subviews->objectAtIndex(index));
}

bool hasTwoPanes(const NSSplitView* self)
{
    return pane(self, 0) != nullptr;
}

}   // namespace

NSView* leftPane(const NSSplitView* self)
{
    return pane(self, 0);
}

NSView* topPane(const NSSplitView* self)
{
    return pane(self, 0);
}

NSView* rightPane(const NSSplitView* self)
{
    return pane(self, 1);
}

NSView* bottomPane(const NSSplitView* self)
{
    return pane(self, 1);
}

BOOL isCollapsed(const NSSplitView* self)
{
    if (!hasTwoPanes(self))
        return NO;
    return self->isSubviewCollapsed(pane(self, 0)) || self->isSubviewCollapsed(pane(self, 1));
}

float sliderPosition(const NSSplitView* self)
{
    if (!hasTwoPanes(self))
        return 0;
    // The left pane is tested first, so with both collapsed the answer is 0.
    if (self->isSubviewCollapsed(pane(self, 0)))
        return 0;
    if (self->isSubviewCollapsed(pane(self, 1)))
        return float(self->maxPossiblePositionOfDividerAtIndex(0));
    return float(pane(self, 0)->frame().size.width);
}

void setLeftPaneCollapsed(NSSplitView* self, BOOL collapsed, float restorePosition)
{
    if (!hasTwoPanes(self))
        return;
    self->setPosition(collapsed ? self->minPossiblePositionOfDividerAtIndex(0) : CGFloat(restorePosition), 0);
}

void setRightPaneCollapsed(NSSplitView* self, BOOL collapsed, float restorePosition)
{
    if (!hasTwoPanes(self))
        return;
    self->setPosition(collapsed ? self->maxPossiblePositionOfDividerAtIndex(0) : CGFloat(restorePosition), 0);
}

void setTopPaneCollapsed(NSSplitView* self, BOOL collapsed, float restorePosition)
{
    setLeftPaneCollapsed(self, collapsed, restorePosition);
}

void setBottomPaneCollapsed(NSSplitView* self, BOOL collapsed, float restorePosition)
{
    setRightPaneCollapsed(self, collapsed, restorePosition);
}

void setLeftPaneCollapsed(NSSplitView* self, BOOL collapsed)
{
    // The check comes first because the restore position already asks self for its divider limits.
    // With a minimum of 0 it is 0 + 100 = 100; it is worked out for YES as well, but ignored
    // there.
    if (hasTwoPanes(self))
        setLeftPaneCollapsed(self, collapsed, float(self->minPossiblePositionOfDividerAtIndex(0)) + kRestoredPaneSize);
}

void setRightPaneCollapsed(NSSplitView* self, BOOL collapsed)
{
    if (hasTwoPanes(self))
        setRightPaneCollapsed(self, collapsed, float(self->maxPossiblePositionOfDividerAtIndex(0)) - kRestoredPaneSize);
}

void setTopPaneCollapsed(NSSplitView* self, BOOL collapsed)
{
    setLeftPaneCollapsed(self, collapsed);
}

void setBottomPaneCollapsed(NSSplitView* self, BOOL collapsed)
{
    setRightPaneCollapsed(self, collapsed);
}

}   // namespace NSSplitViewUtilities
