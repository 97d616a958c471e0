/*
 * Builds events and answers the few questions that need more than a stored field. Each public
 * factory starts from make, which fills in what all events share, then sets its own fields and
 * returns the event autoreleased. Fields a factory does not touch keep the defaults of the class,
 * so a scroll event has nil characters and no tracking area. The destructor releases both strings
 * and the tracking area, so whatever fills these fields must hand over a reference of its own.
 */
#include "Platform/AppKit/NSEvent.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSTrackingArea.h"

#include <ctime>

NS_DEFINE_CLASS(NSEvent, NSObject)

NSTimeInterval NSEventCurrentTimestamp()
{
    // The monotonic clock does not jump when the wall clock is set, so differences between
    // timestamps stay meaningful.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

NSEvent::~NSEvent()
{
    NSRelease(m_characters);
    NSRelease(m_charactersIgnoringModifiers);
    NSRelease(m_trackingArea);
}

NSEvent* NSEvent::make(NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval timestamp,
                       NSInteger windowNumber)
{
    // The caller owns the result and must either autorelease it, as the factories do, or pass the
    // ownership on, as copyWithType does.
    auto* event = new NSEvent;
    event->m_type = type;
    event->m_location = location;
    event->m_flags = flags;
    event->m_timestamp = timestamp;
    event->m_windowNumber = windowNumber;
    return event;
}

NSEvent* NSEvent::mouseEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                     NSTimeInterval timestamp, NSInteger windowNumber, NSGraphicsContext*,
                                     NSInteger eventNumber, NSInteger clickCount, float pressure)
{
    NSEvent* event = make(type, location, flags, timestamp, windowNumber);
    event->m_eventNumber = eventNumber;
    event->m_clickCount = clickCount;
    event->m_pressure = pressure;
    // The button follows from the type: right events get 1, other events 2, and the rest keep 0. A
    // button beyond the middle one has to be set afterwards with setButtonNumber.
    switch (type) {
    case NSEventTypeRightMouseDown:
    case NSEventTypeRightMouseUp:
    case NSEventTypeRightMouseDragged:
        event->m_buttonNumber = 1;
        break;
    case NSEventTypeOtherMouseDown:
    case NSEventTypeOtherMouseUp:
    case NSEventTypeOtherMouseDragged:
        event->m_buttonNumber = 2;
        break;
    default:
        break;
    }
    return NSAutorelease(event);
}

NSEvent* NSEvent::keyEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                   NSTimeInterval timestamp, NSInteger windowNumber, NSGraphicsContext*,
                                   const NSString* characters, const NSString* charactersIgnoringModifiers,
                                   BOOL isARepeat, unsigned short keyCode)
{
    NSEvent* event = make(type, location, flags, timestamp, windowNumber);
    // Nil text becomes an empty string, so events made here never return nil characters, unlike
    // mouse or scroll events.
    event->m_characters = characters ? characters->copy() : NSString::string()->copy();
    event->m_charactersIgnoringModifiers =
        charactersIgnoringModifiers ? charactersIgnoringModifiers->copy() : NSString::string()->copy();
    event->m_repeat = isARepeat;
    event->m_keyCode = keyCode;
    return NSAutorelease(event);
}

NSEvent* NSEvent::enterExitEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                         NSTimeInterval timestamp, NSInteger windowNumber, NSGraphicsContext*,
                                         NSInteger eventNumber, NSTrackingArea* trackingArea)
{
    NSEvent* event = make(type, location, flags, timestamp, windowNumber);
    event->m_eventNumber = eventNumber;
    event->m_trackingArea = NSRetain(trackingArea);
    return NSAutorelease(event);
}

NSEvent* NSEvent::scrollEventWithDeltas(NSPoint location, NSEventModifierFlags flags, NSTimeInterval timestamp,
                                        NSInteger windowNumber, CGFloat deltaX, CGFloat deltaY)
{
    NSEvent* event = make(NSEventTypeScrollWheel, location, flags, timestamp, windowNumber);
    event->m_deltaX = deltaX;
    event->m_deltaY = deltaY;
    return NSAutorelease(event);
}

NSWindow* NSEvent::window() const
{
    // The window is looked up by number at each call and not held by the event. Number 0, or no
    // application object yet, gives nil.
    return NSApp && m_windowNumber ? NSApp->windowWithWindowNumber(m_windowNumber) : nullptr;
}

id NSEvent::userData() const
{
    return m_trackingArea ? m_trackingArea->userInfo() : nullptr;
}

NSEvent* NSEvent::copyWithType(NSEventType type) const
{
    // Fields are carried over one by one, so a member added to the class must be added here too.
    // The button number is the original's, not worked out again from the new type: a left
    // mouse-down copied as a right one still reports 0.
    NSEvent* event = make(type, m_location, m_flags, m_timestamp, m_windowNumber);
    event->m_eventNumber = m_eventNumber;
    event->m_clickCount = m_clickCount;
    event->m_buttonNumber = m_buttonNumber;
    event->m_pressure = m_pressure;
    // The copy shares the strings, and needs its own references because both destructors release
    // them.
    event->m_characters = NSRetain(m_characters);
    event->m_charactersIgnoringModifiers = NSRetain(m_charactersIgnoringModifiers);
    event->m_repeat = m_repeat;
    event->m_keyCode = m_keyCode;
    event->m_deltaX = m_deltaX;
    event->m_deltaY = m_deltaY;
    event->m_trackingArea = NSRetain(m_trackingArea);
    return event;
}

NSString* NSEvent::copyDescription() const
{
    // The formatted string is autoreleased; the retain gives the caller the +1 that a copy method
    // owes.
    return NSRetain(NSString::stringWithFormat("NSEvent: type=%lu loc=(%g,%g) flags=0x%lx win=%ld clicks=%ld",
                                               static_cast<unsigned long>(m_type), m_location.x, m_location.y,
                                               static_cast<unsigned long>(m_flags), static_cast<long>(m_windowNumber),
                                               static_cast<long>(m_clickCount)));
}
