/*
 * Thin helpers that apply one setting across a control's parts or read one value back. Each
 * accepts a null receiver, doing nothing or answering nil, -1 or NO.
 */
#include "Units/Cocoa/NSControlUtilities.h"

#include "Platform/AppKit/NSMenuItem.h"

namespace NSSegmentedControlUtilities {

void selectAllSegments(NSSegmentedControl* self, BOOL selected)
{
    if (!self)
        return;
    for (NSInteger segment = 0; segment < self->segmentCount(); ++segment)
        self->setSelected(selected, segment);
}

}   // namespace NSSegmentedControlUtilities

namespace NSTokenFieldUtilities {

NSArray* tokens(const NSTokenField* self)
{
    return self ? static_cast<NSArray*>(self->objectValue()) : nullptr;
}

}   // namespace NSTokenFieldUtilities

namespace NSPopupButtonUtilities {

NSInteger tagOfSelectedItem(const NSPopUpButton* self)
{
    NSMenuItem* item = self ? self->selectedItem() : nullptr;
    // An item whose own tag is -1 looks the same as no selection.
    return item ? item->tag() : -1;
}

NSMenuItem* itemWithTag(const NSPopUpButton* self, NSInteger tag)
{
    // Without a match the index is -1, and the nil result then relies on itemAtIndex answering nil
    // for it.
    return self ? self->itemAtIndex(self->indexOfItemWithTag(tag)) : nullptr;
}

}   // namespace NSPopupButtonUtilities

namespace NSBoxUtilities {

void setEnabled(NSBox* self, BOOL enabled)
{
    NSView* content = self ? self->contentView() : nullptr;
    if (!content)
        return;
    NSArray* views = content->subviews();
    for (NSUInteger index = 0; index < views->count(); ++index) {
        auto* view = static_cast<NSView*>(views->objectAtIndex(index));
        // The class check makes the cast below valid; plain views, including containers that hold
        // controls, are passed over.
        if (view->isKindOfClass(NSControl::classObject()))
            static_cast<NSControl*>(view)->setEnabled(enabled);
    }
}

}   // namespace NSBoxUtilities

namespace NSButtonUtilities {

void setChecked(NSButton* self, BOOL checked)
{
    if (self)
        self->setState(checked ? NSControlStateValueOn : NSControlStateValueOff);
}

BOOL checkedState(const NSButton* self)
{
    // A mixed state counts as not checked.
    return self && self->state() == NSControlStateValueOn;
}

}   // namespace NSButtonUtilities
