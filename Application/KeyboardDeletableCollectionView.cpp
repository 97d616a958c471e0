/*
 * Adds target and action sending to a collection view's mouse and key handling. An event method
 * checks that its action and the target are both set, then passes them to send, which keeps the
 * view alive during the call. Events that are not used up here go on to the inherited handling,
 * and mouse events reach it in any case.
 */
#include "Application/KeyboardDeletableCollectionView.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSNibValues.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Units/Cocoa/CocoaDebugPrinting.h"

NS_DEFINE_CLASS(NSKeyboardDeletableCollectionView, NSCollectionView)

// Its setters are the collection view's.
NS_NIB_CLASS(NSKeyboardDeletableCollectionView,
             {"NSKeyboardDeletableCollectionView", NSNibValues::makeView<NSKeyboardDeletableCollectionView>, {}});

NSKeyboardDeletableCollectionView::NSKeyboardDeletableCollectionView() = default;

NSKeyboardDeletableCollectionView::NSKeyboardDeletableCollectionView(NSRect frame) : NSCollectionView(frame) {}

NSKeyboardDeletableCollectionView::~NSKeyboardDeletableCollectionView()
{
    NSRelease(m_target);
}

void NSKeyboardDeletableCollectionView::setTarget(id target)
{
    // The new target is retained before the old one is released, so setting the same object again
    // cannot destroy it in between.
    NSRetain(target);
    NSRelease(m_target);
    m_target = target;
}

NSMenu* NSKeyboardDeletableCollectionView::menuForEvent(NSEvent*)
{
    return nullptr;
}

void NSKeyboardDeletableCollectionView::send(SEL action, id argument)
{
    // The action may rebuild the window that holds the view.
    NSRetain(this);
    NSApplication::sharedApplication()->sendAction(action, m_target, argument);
    NSRelease(this);
}

void NSKeyboardDeletableCollectionView::mouseDown(NSEvent* event)
{
    // The inherited handling comes first so that the clicked tile is already selected when the
    // double-click action asks for the selection.
    NSCollectionView::mouseDown(event);
    if (event && event->clickCount() == 2 && m_doubleAction && m_target)
        send(m_doubleAction, this);
}

void NSKeyboardDeletableCollectionView::rightMouseDown(NSEvent* event)
{
    CocoaUtilities::NSShow(event);
    if (m_rightMouseAction && m_target)
        send(m_rightMouseAction, event);
    NSCollectionView::rightMouseDown(event);
}

bool NSKeyboardDeletableCollectionView::textIsBeingEdited() const
{
    NSWindow* shown = window();
    NSResponder* responder = shown ? shown->firstResponder() : nullptr;
    // While a text field is edited, the first responder is usually the window's field editor, an
    // NSText, and not the field itself. Both classes are therefore checked.
    return responder &&
        (responder->isKindOfClass(NSText::classObject()) || responder->isKindOfClass(NSTextField::classObject()));
}

void NSKeyboardDeletableCollectionView::keyDown(NSEvent* event)
{
    NSString* characters = event ? event->charactersIgnoringModifiers() : nullptr;
    if (!characters || characters->length() == 0) {
        NSCollectionView::keyDown(event);
        return;
    }
    const UniChar key = characters->characterAtIndex(0);
    // Backspace, or the Delete key that PC keyboards have beside it.
    if ((key == NSDeleteCharacter || key == NSDeleteFunctionKey) && m_deleteAction && m_target) {
        // An empty selection beeps and then still falls through to the inherited handling at the
        // end; only a sent action returns early.
        if (selectionIndexes()->count() == 0) {
            NSBeep();
        } else if (!textIsBeingEdited()) {
            send(m_deleteAction, this);
            return;
        }
    } else if ((key == NSEnterCharacter || key == NSNewlineCharacter || key == NSCarriageReturnCharacter) &&
               m_addAction && m_target && !textIsBeingEdited()) {
        // Needs no selection, unlike Delete, because adding does not depend on a chosen tile.
        send(m_addAction, this);
        return;
    }
    NSCollectionView::keyDown(event);
}
