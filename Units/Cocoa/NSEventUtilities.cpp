/*
 * Answers small questions about an event and builds mouse events. A nil event reads as the zero
 * point, no modifiers and no key. The key tests build on one another: the byte form and the Return
 * test both start from the first UTF-16 unit.
 */
#include "Units/Cocoa/NSEventUtilities.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/Carbon/CarbonEvents.h"
#include "Platform/CoreGraphics/CGEventSource.h"

namespace NSEventUtilities {

NSPoint locationInView(const NSEvent* self, const NSView* view)
{
    if (!self)
        return NSZeroPoint;
    // A nil source view means the point is converted from window coordinates; with no view given
    // it stays in them.
    return view ? view->convertPoint(self->locationInWindow(), nullptr) : self->locationInWindow();
}

BOOL isCommandKeyDown(const NSEvent* self)
{
    return self && (self->modifierFlags() & kCommandKeyMask) != 0;
}

BOOL isOptionKeyDown(const NSEvent* self)
{
    return self && (self->modifierFlags() & kOptionKeyMask) != 0;
}

BOOL isShiftKeyDown(const NSEvent* self)
{
    return self && (self->modifierFlags() & kShiftKeyMask) != 0;
}

BOOL isControlKeyDown(const NSEvent* self)
{
    return self && (self->modifierFlags() & kControlKeyMask) != 0;
}

UniChar keyUnicode(const NSEvent* self)
{
    NSString* characters = self ? self->charactersIgnoringModifiers() : nullptr;
    // The length is tested first because characterAtIndex raises past the end, and a dead key can
    // give empty text.
    return characters && characters->length() > 0 ? characters->characterAtIndex(0) : 0;
}

unsigned char keyChar(const NSEvent* self)
{
    const UniChar unit = keyUnicode(self);
    // "a" gives 97, while "é" (0xE9) gives 0.
    return unit < 0x80 ? static_cast<unsigned char>(unit) : 0;
}

BOOL isReturnKey(const NSEvent* self)
{
    const UniChar unit = keyUnicode(self);
    return unit == 13 || unit == 3;
}

double timeSinceLastEvent()
{
    return CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateHIDSystemState, kCGAnyInputEventType);
}

NSEvent* mouseEventWithType(NSEventType type)
{
    // Without an application or a current event, the new event gets the zero point, window number
    // 0 and no context.
    NSEvent* current = NSApp ? NSApp->currentEvent() : nullptr;
    return NSEvent::mouseEventWithType(type, current ? current->locationInWindow() : NSZeroPoint, 0,
                                       GetCurrentEventTime(), current ? current->windowNumber() : 0,
                                       current ? current->context() : nullptr, 0, 0, 0);
}

}   // namespace NSEventUtilities
