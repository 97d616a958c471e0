// The small groups of the controls: every segment selected at once, the
// tokens of a token field, pop-up items by tag, a box's controls enabled
// together, and buttons as check boxes.
#pragma once

#include "Platform/AppKit/NSBox.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSTokenField.h"

namespace NSSegmentedControlUtilities {

// setSelected:forSegment: with the flag for every segment.
void selectAllSegments(NSSegmentedControl* self, BOOL selected);

}   // namespace NSSegmentedControlUtilities

namespace NSTokenFieldUtilities {

// The field's object value, its array of tokens.
NSArray* tokens(const NSTokenField* self);

}   // namespace NSTokenFieldUtilities

namespace NSPopupButtonUtilities {

// The tag of the selected item (-1 with none selected).
NSInteger tagOfSelectedItem(const NSPopUpButton* self);
// The item with the tag; nil when no item has it.
NSMenuItem* itemWithTag(const NSPopUpButton* self, NSInteger tag);

}   // namespace NSPopupButtonUtilities

namespace NSBoxUtilities {

// setEnabled: on each control directly in the box's content view (the box's
// last subview); deeper views are not visited.
void setEnabled(NSBox* self, BOOL enabled);

}   // namespace NSBoxUtilities

namespace NSButtonUtilities {

// State 1 for YES, 0 for NO.
void setChecked(NSButton* self, BOOL checked);
// The state is 1.
BOOL checkedState(const NSButton* self);

}   // namespace NSButtonUtilities
