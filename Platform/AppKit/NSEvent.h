// NSEvent: an input event as the views receive it, built from Qt's events
// by the window that received them, or made by the factories.
//
// Modifier mapping on Linux keyboards: Command is the Ctrl key, Option is
// Alt, Control is the Super (Windows) key, Shift is Shift. Timestamps are
// seconds since system start-up. Locations are in the window's base
// coordinates (origin at the bottom left of the window, y up); mouseLocation
// is in screen coordinates (origin at the bottom left of the primary screen).
// Key codes are the Mac virtual key codes (ANSI layout) of the keys that have
// one, 0xFFFF otherwise.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSString.h"

class NSGraphicsContext;
class NSTrackingArea;
class NSWindow;

enum NSEventType : NSUInteger {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeRightMouseDragged = 7,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeFlagsChanged = 12,
    NSEventTypeAppKitDefined = 13,
    NSEventTypeSystemDefined = 14,
    NSEventTypeApplicationDefined = 15,
    NSEventTypePeriodic = 16,
    NSEventTypeCursorUpdate = 17,
    NSEventTypeScrollWheel = 22,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
    NSEventTypeOtherMouseDragged = 27,
};
// The older names.
inline constexpr NSEventType NSLeftMouseDown = NSEventTypeLeftMouseDown;
inline constexpr NSEventType NSLeftMouseUp = NSEventTypeLeftMouseUp;
inline constexpr NSEventType NSRightMouseDown = NSEventTypeRightMouseDown;
inline constexpr NSEventType NSRightMouseUp = NSEventTypeRightMouseUp;
inline constexpr NSEventType NSMouseMoved = NSEventTypeMouseMoved;
inline constexpr NSEventType NSLeftMouseDragged = NSEventTypeLeftMouseDragged;
inline constexpr NSEventType NSRightMouseDragged = NSEventTypeRightMouseDragged;
inline constexpr NSEventType NSMouseEntered = NSEventTypeMouseEntered;
inline constexpr NSEventType NSMouseExited = NSEventTypeMouseExited;
inline constexpr NSEventType NSKeyDown = NSEventTypeKeyDown;
inline constexpr NSEventType NSKeyUp = NSEventTypeKeyUp;
inline constexpr NSEventType NSFlagsChanged = NSEventTypeFlagsChanged;
inline constexpr NSEventType NSScrollWheel = NSEventTypeScrollWheel;

using NSEventModifierFlags = NSUInteger;
enum : NSEventModifierFlags {
    NSEventModifierFlagCapsLock = 1u << 16,
    NSEventModifierFlagShift = 1u << 17,
    NSEventModifierFlagControl = 1u << 18,
    NSEventModifierFlagOption = 1u << 19,
    NSEventModifierFlagCommand = 1u << 20,
    NSEventModifierFlagNumericPad = 1u << 21,
    NSEventModifierFlagHelp = 1u << 22,
    NSEventModifierFlagFunction = 1u << 23,
    NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000u,
    NSAlphaShiftKeyMask = NSEventModifierFlagCapsLock,
    NSShiftKeyMask = NSEventModifierFlagShift,
    NSControlKeyMask = NSEventModifierFlagControl,
    NSAlternateKeyMask = NSEventModifierFlagOption,
    NSCommandKeyMask = NSEventModifierFlagCommand,
    NSNumericPadKeyMask = NSEventModifierFlagNumericPad,
    NSFunctionKeyMask = NSEventModifierFlagFunction,
};

// Characters of the keys that type none (function keys, arrows...).
enum : UniChar {
    NSUpArrowFunctionKey = 0xF700,
    NSDownArrowFunctionKey = 0xF701,
    NSLeftArrowFunctionKey = 0xF702,
    NSRightArrowFunctionKey = 0xF703,
    NSF1FunctionKey = 0xF704,
    NSDeleteFunctionKey = 0xF728,
    NSHomeFunctionKey = 0xF729,
    NSEndFunctionKey = 0xF72B,
    NSPageUpFunctionKey = 0xF72C,
    NSPageDownFunctionKey = 0xF72D,
    NSHelpFunctionKey = 0xF746,
    NSEnterCharacter = 0x0003,
    NSBackspaceCharacter = 0x0008,
    NSTabCharacter = 0x0009,
    NSNewlineCharacter = 0x000A,
    NSCarriageReturnCharacter = 0x000D,
    NSDeleteCharacter = 0x007F,
};

class NSEvent : public NSObject {
    NS_DECLARE_CLASS(NSEvent, NSObject)
public:
    // All autoreleased. The window number names the window the location is
    // in (0: screen coordinates); the context is ignored, as on the platform.
    static NSEvent* mouseEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                       NSTimeInterval timestamp, NSInteger windowNumber, NSGraphicsContext* context,
                                       NSInteger eventNumber, NSInteger clickCount, float pressure);
    static NSEvent* keyEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                     NSTimeInterval timestamp, NSInteger windowNumber, NSGraphicsContext* context,
                                     const NSString* characters, const NSString* charactersIgnoringModifiers,
                                     BOOL isARepeat, unsigned short keyCode);
    // The tracking area is retained; userData is the area's user information.
    static NSEvent* enterExitEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                           NSTimeInterval timestamp, NSInteger windowNumber, NSGraphicsContext* context,
                                           NSInteger eventNumber, NSTrackingArea* trackingArea);
    // A scroll event; deltas in lines (positive: up or left, as on the platform).
    static NSEvent* scrollEventWithDeltas(NSPoint location, NSEventModifierFlags flags, NSTimeInterval timestamp,
                                          NSInteger windowNumber, CGFloat deltaX, CGFloat deltaY);

    // The pointer now, in screen coordinates.
    static NSPoint mouseLocation();
    // The class form +modifierFlags (C++ cannot overload it with the
    // instance method): the modifier keys held now, as the last input event
    // reported them.
    static NSEventModifierFlags currentModifierFlags();
    // Bit 0 the left button, 1 the right, 2 the middle.
    static NSUInteger pressedMouseButtons();
    static NSTimeInterval doubleClickInterval();

    NSEventType type() const { return m_type; }
    NSPoint locationInWindow() const { return m_location; }
    NSEventModifierFlags modifierFlags() const { return m_flags; }
    NSTimeInterval timestamp() const { return m_timestamp; }
    // The window of windowNumber while it exists; nil for screen locations.
    NSWindow* window() const;
    NSInteger windowNumber() const { return m_windowNumber; }
    NSGraphicsContext* context() const { return nullptr; }
    NSInteger eventNumber() const { return m_eventNumber; }
    NSInteger clickCount() const { return m_clickCount; }
    // 0 left, 1 right, 2 middle, ...
    NSInteger buttonNumber() const { return m_buttonNumber; }
    float pressure() const { return m_pressure; }
    // Key events only; nil otherwise.
    NSString* characters() const { return m_characters; }
    NSString* charactersIgnoringModifiers() const { return m_charactersIgnoringModifiers; }
    BOOL isARepeat() const { return m_repeat; }
    unsigned short keyCode() const { return m_keyCode; }
    CGFloat deltaX() const { return m_deltaX; }
    CGFloat deltaY() const { return m_deltaY; }
    CGFloat scrollingDeltaX() const { return m_deltaX; }
    CGFloat scrollingDeltaY() const { return m_deltaY; }
    // Enter and exit events only.
    NSTrackingArea* trackingArea() const { return m_trackingArea; }
    id userData() const;

    // Not platform calls: for the window layer that builds events.
    void setButtonNumber(NSInteger button) { m_buttonNumber = button; }
    void setDeltas(CGFloat dx, CGFloat dy)
    {
        m_deltaX = dx;
        m_deltaY = dy;
    }
    NSEvent* copyWithType(NSEventType type) const;   // +1, the same event as another type
    NSString* copyDescription() const override;

protected:
    ~NSEvent() override;

private:
    NSEvent() = default;
    // +1, with what every event has.
    static NSEvent* make(NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval timestamp,
                         NSInteger windowNumber);

    NSEventType m_type = NSEventTypeApplicationDefined;
    NSPoint m_location;
    NSEventModifierFlags m_flags = 0;
    NSTimeInterval m_timestamp = 0;
    NSInteger m_windowNumber = 0;
    NSInteger m_eventNumber = 0;
    NSInteger m_clickCount = 0;
    NSInteger m_buttonNumber = 0;
    float m_pressure = 0;
    NSString* m_characters = nullptr;   // retained
    NSString* m_charactersIgnoringModifiers = nullptr;   // retained
    BOOL m_repeat = NO;
    unsigned short m_keyCode = 0;
    CGFloat m_deltaX = 0;
    CGFloat m_deltaY = 0;
    NSTrackingArea* m_trackingArea = nullptr;   // retained
};

// Seconds since system start-up, the clock of event timestamps.
NSTimeInterval NSEventCurrentTimestamp();
