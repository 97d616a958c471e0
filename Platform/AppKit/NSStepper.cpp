/*
 * Gives the stepper its cell and its keyboard handling. While enabled, an up or down arrow key
 * steps the cell, then sends the action; every other key press goes on to NSControl.
 */
#include "Platform/AppKit/NSStepper.h"

#include "Platform/AppKit/NSEvent.h"

NS_DEFINE_CLASS(NSStepper, NSControl)

NSStepper::NSStepper() : NSStepper(NSZeroRect) {}

NSStepper::NSStepper(NSRect frame) : NSControl(frame)
{
    adoptCell(new NSStepperCell);
}

void NSStepper::keyDown(NSEvent* event)
{
    NSString* typed = event->charactersIgnoringModifiers();
    // A missing or empty string gives key 0, which matches neither arrow.
    const UniChar key = typed && typed->length() ? typed->characterAtIndex(0) : 0;
    if (isEnabled() && (key == NSUpArrowFunctionKey || key == NSDownArrowFunctionKey)) {
        stepperCell()->step(key == NSUpArrowFunctionKey ? 1 : -1);
        setNeedsDisplay(YES);
        sendAction(action(), target());
        return;
    }
    NSControl::keyDown(event);
}
