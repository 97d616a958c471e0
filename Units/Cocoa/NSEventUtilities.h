// NSEventUtilities: an event's location in a view, its modifier keys, its
// key as a character, the idle time and mouse events made from the current
// event.
#pragma once

#include "Platform/AppKit/NSEvent.h"

class NSView;

namespace NSEventUtilities {

// The modifier masks the tests look at.
constexpr NSEventModifierFlags kCommandKeyMask = 0x100000;
constexpr NSEventModifierFlags kOptionKeyMask = 0x80000;
constexpr NSEventModifierFlags kShiftKeyMask = 0x20000;
constexpr NSEventModifierFlags kControlKeyMask = 0x40000;

// The event's window location in the view's coordinates.
NSPoint locationInView(const NSEvent* self, const NSView* view);
// The flag is set, whatever else is.
BOOL isCommandKeyDown(const NSEvent* self);
BOOL isOptionKeyDown(const NSEvent* self);
BOOL isShiftKeyDown(const NSEvent* self);
BOOL isControlKeyDown(const NSEvent* self);
// The first UTF-16 unit of charactersIgnoringModifiers; 0 when empty.
UniChar keyUnicode(const NSEvent* self);
// The key's character as one byte: the first character of
// charactersIgnoringModifiers when it is ASCII; 0 when that text is empty or
// its first character is not ASCII (keyUnicode has it then; the first byte
// of its UTF-8 form would be a lead byte shared by many keys).
unsigned char keyChar(const NSEvent* self);
// keyUnicode is Return (13) or keypad Enter (3).
BOOL isReturnKey(const NSEvent* self);
// Seconds since the last input event.
double timeSinceLastEvent();
// Autoreleased: a mouse event of the type at the current event's location
// and window, no modifiers, the up-time clock's timestamp, no clicks.
NSEvent* mouseEventWithType(NSEventType type);

}   // namespace NSEventUtilities
