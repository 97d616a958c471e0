/*
 * Turns key presses on a table into the two actions set on it. keyDown takes the first character
 * of the event, checks that the matching action and a target exist, and asks textIsBeingEdited
 * before it sends anything. What it does not send goes on to the inherited keyDown.
 */
#include "Units/Cocoa/Controls/UKeyboardDeletableTableView.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/AppKit/NSWindow.h"

NS_DEFINE_CLASS(NSKeyboardDeletableTableView, NSTableView);

NS_NIB_CLASS(NSKeyboardDeletableTableView,
             {"NSKeyboardDeletableTableView",
              [](const NSDictionary* properties) -> id {
                  (void)properties;
                  return new NSKeyboardDeletableTableView;
              },
              {}});

NSKeyboardDeletableTableView::NSKeyboardDeletableTableView() = default;

NSKeyboardDeletableTableView::NSKeyboardDeletableTableView(NSRect frame) : NSTableView(frame) {}

bool NSKeyboardDeletableTableView::textIsBeingEdited() const
{
    // A cell edit in this table is enough by itself; the window is asked only without one, and a
    // table in no window has no responder to test.
    if (currentEditor())
        return true;
    NSWindow* shown = window();
    NSResponder* responder = shown ? shown->firstResponder() : nullptr;
    return responder &&
        (responder->isKindOfClass(NSText::classObject()) || responder->isKindOfClass(NSTextField::classObject()));
}

void NSKeyboardDeletableTableView::keyDown(NSEvent* event)
{
    NSString* characters = event ? event->charactersIgnoringModifiers() : nullptr;
    if (!characters || characters->length() == 0) {
        NSTableView::keyDown(event);
        return;
    }
    const UniChar key = characters->characterAtIndex(0);
    // Backspace, or the Delete key that PC keyboards have beside it.
    if ((key == NSDeleteCharacter || key == NSDeleteFunctionKey) && m_deleteAction && target()) {
        // With no selected row the beep does not end the handling: the event still reaches the
        // inherited keyDown below, as it does while text is being edited.
        if (selectedRow() < 0) {
            NSBeep();
        } else if (!textIsBeingEdited()) {
            NSApplication::sharedApplication()->sendAction(m_deleteAction, target(), this);
            return;
        }
    } else if ((key == NSEnterCharacter || key == NSNewlineCharacter || key == NSCarriageReturnCharacter) &&
               m_addAction && target() && !textIsBeingEdited()) {
        NSApplication::sharedApplication()->sendAction(m_addAction, target(), this);
        return;
    }
    NSTableView::keyDown(event);
}
