// NSSplitViewUtilities: the two panes of a split view (subview 0 left or
// top, subview 1 right or bottom) and divider 0 between them. With fewer
// than two subviews the missing panes are nil, nothing counts as
// collapsed, the slider position is 0 and the setters do nothing.
#pragma once

#include "Platform/AppKit/NSSplitView.h"

namespace NSSplitViewUtilities {

// The restore position of the one-argument right and bottom forms: the
// divider's maximum position less this, so the restored pane has 100 points.
inline constexpr float kRestoredPaneSize = 100;

NSView* leftPane(const NSSplitView* self);
NSView* topPane(const NSSplitView* self);
NSView* rightPane(const NSSplitView* self);
NSView* bottomPane(const NSSplitView* self);
// Subview 0 or subview 1 is collapsed.
BOOL isCollapsed(const NSSplitView* self);
// 0 with subview 0 collapsed; the divider's maximum position with subview 1
// collapsed; else the width of the left pane's frame.
float sliderPosition(const NSSplitView* self);
// YES: divider 0 to its minimum position (left/top) or maximum
// (right/bottom); NO: to the given position.
void setLeftPaneCollapsed(NSSplitView* self, BOOL collapsed, float restorePosition);
void setRightPaneCollapsed(NSSplitView* self, BOOL collapsed, float restorePosition);
void setTopPaneCollapsed(NSSplitView* self, BOOL collapsed, float restorePosition);
void setBottomPaneCollapsed(NSSplitView* self, BOOL collapsed, float restorePosition);
// The restore position is the minimum + 100 (left/top), or the maximum
// - 100 (right/bottom).
void setLeftPaneCollapsed(NSSplitView* self, BOOL collapsed);
void setRightPaneCollapsed(NSSplitView* self, BOOL collapsed);
void setTopPaneCollapsed(NSSplitView* self, BOOL collapsed);
void setBottomPaneCollapsed(NSSplitView* self, BOOL collapsed);

}   // namespace NSSplitViewUtilities
