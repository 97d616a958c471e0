/*
 * Makes a view out of a button cell: title, images, type and state live in the cell, and the
 * setters here forward to it and then mark the view for redisplay, which the cell's own setters
 * leave to their caller. Space and the key equivalent both end in performClick(), which updates
 * the state, settles the radio group and then sends the action.
 */
#include "Platform/AppKit/NSButton.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/NSEvent.h"

NS_DEFINE_CLASS(NSButton, NSControl)

NSButton::NSButton() : NSButton(NSZeroRect) {}

NSButton::NSButton(NSRect frame) : NSControl(frame)
{
    // buttonCell() casts cell() without a check, so the cell installed here has to be an
    // NSButtonCell.
    adoptCell(new NSButtonCell);
}

namespace {

// Title and type are set before sizeToFit(), because both change the measured size. The result is
// autoreleased, so a caller that keeps it must retain it.
NSButton* makeButton(const NSString* title, id target, SEL action, NSButtonType type)
{
    auto* button = NSAutorelease(new NSButton);
    button->setTitle(title);
    button->setButtonType(type);
    button->setTarget(target);
    button->setAction(action);
    button->sizeToFit();
    return button;
}

}   // namespace

NSButton* NSButton::buttonWithTitle(const NSString* title, id target, SEL action)
{
    return makeButton(title, target, action, NSMomentaryPushInButton);
}

NSButton* NSButton::checkboxWithTitle(const NSString* title, id target, SEL action)
{
    return makeButton(title, target, action, NSSwitchButton);
}

NSButton* NSButton::radioButtonWithTitle(const NSString* title, id target, SEL action)
{
    return makeButton(title, target, action, NSRadioButton);
}

NSString* NSButton::title() const
{
    return buttonCell()->title();
}

void NSButton::setTitle(const NSString* title)
{
    buttonCell()->setTitle(title);
    setNeedsDisplay(YES);
}

void NSButton::setAlternateTitle(const NSString* title)
{
    buttonCell()->setAlternateTitle(title);
    setNeedsDisplay(YES);
}

void NSButton::setImage(NSImage* image)
{
    cell()->setImage(image);
    setNeedsDisplay(YES);
}

void NSButton::setAlternateImage(NSImage* image)
{
    buttonCell()->setAlternateImage(image);
    setNeedsDisplay(YES);
}

void NSButton::setImagePosition(NSCellImagePosition position)
{
    buttonCell()->setImagePosition(position);
    setNeedsDisplay(YES);
}

void NSButton::setButtonType(NSButtonType type)
{
    buttonCell()->setButtonType(type);
    setNeedsDisplay(YES);
}

void NSButton::setBezelStyle(NSBezelStyle style)
{
    buttonCell()->setBezelStyle(style);
    setNeedsDisplay(YES);
}

void NSButton::setBordered(BOOL flag)
{
    cell()->setBordered(flag);
    setNeedsDisplay(YES);
}

// Sets this button alone. Turning a radio button on from code leaves its siblings as they are;
// only performClick() settles the group.
void NSButton::setState(NSControlStateValue state)
{
    cell()->setState(state);
    setNeedsDisplay(YES);
}

void NSButton::setNextState()
{
    cell()->setNextState();
    setNeedsDisplay(YES);
}

// Targets are not compared, so two radio groups in one superview need different actions. Radio
// buttons without an action compare equal and form one group too.
void NSButton::turnOffSiblingRadios()
{
    if (buttonCell()->buttonType() != NSRadioButton || state() != NSControlStateValueOn || !superview())
        return;
    for (NSView* sibling : arrayOf<NSView>(superview()->subviews())) {
        if (sibling == this || !sibling->isKindOfClass(NSButton::classObject()))
            continue;
        auto* other = static_cast<NSButton*>(sibling);
        if (other->buttonCell()->buttonType() == NSRadioButton && other->action() == action())
            other->setState(NSControlStateValueOff);
    }
}

void NSButton::performClick(id sender)
{
    if (!isEnabled())
        return;
    // The state changes before the action is sent, so the target reads the
    // new one; the radio group is settled first as well.
    NSButtonCell* buttonCell = this->buttonCell();
    // A click on a radio button that is already on keeps it on, where nextState() would move it
    // away from on.
    if (buttonCell->togglesState())
        buttonCell->setState(buttonCell->buttonType() == NSRadioButton ? NSControlStateValueOn
                                                                       : buttonCell->nextState());
    turnOffSiblingRadios();
    setNeedsDisplay(YES);
    (void)sender;
    if (action())
        sendAction(action(), target());
}

BOOL NSButton::performKeyEquivalent(NSEvent* event)
{
    NSString* key = keyEquivalent();
    // An empty key equivalent means none; without the length test it would match an event that
    // carries no characters.
    if (!isEnabled() || !key || key->length() == 0 || isHiddenOrHasHiddenAncestor())
        return NO;
    NSString* typed = event->charactersIgnoringModifiers();
    if (!typed || !typed->isEqualToString(key))
        return NO;
    performClick(this);
    return YES;
}

void NSButton::keyDown(NSEvent* event)
{
    NSString* typed = event->charactersIgnoringModifiers();
    if (isEnabled() && typed && typed->isEqualToString(" "_ns)) {
        performClick(this);
        return;
    }
    // A disabled button gets NO here as well, so its keys go on to the superclass.
    if (performKeyEquivalent(event))
        return;
    NSControl::keyDown(event);
}
