// Helpers of the control and table tests: a target that records the
// actions it gets, and clicks and keys delivered through a window.
#pragma once

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSControl.h"

#include <string>
#include <vector>

// Answers "act:" and "other:", noting each sender and the sender's value
// then (its class is defined in NSControlTest.cpp).
class ControlActionTarget : public NSObject {
    NS_DECLARE_CLASS(ControlActionTarget, NSObject)
public:
    void act(id sender)
    {
        senders.push_back(sender);
        if (sender && sender->isKindOfClass(NSControl::classObject()))
            values.push_back(static_cast<NSControl*>(sender)->stringValue()->UTF8String());
    }
    void other(id sender) { others.push_back(sender); }
    std::vector<id> senders;
    std::vector<std::string> values;
    std::vector<id> others;
};

namespace ControlTest {

inline SEL act()
{
    return sel_registerName("act:");
}

// A click (down and up) at a point of the view, through its window.
inline void click(NSView* view, NSPoint point, NSEventModifierFlags flags = 0, NSInteger clicks = 1)
{
    NSWindow* window = view->window();
    const NSPoint base = view->convertPointToView(point, nullptr);
    window->sendEvent(AppKitTest::mouse(NSEventTypeLeftMouseDown, window, base, flags, clicks));
    window->sendEvent(AppKitTest::mouse(NSEventTypeLeftMouseUp, window, base, flags, clicks));
}

inline void drag(NSView* view, NSPoint from, NSPoint to)
{
    NSWindow* window = view->window();
    window->sendEvent(AppKitTest::mouse(NSEventTypeLeftMouseDown, window, view->convertPointToView(from, nullptr)));
    window->sendEvent(AppKitTest::mouse(NSEventTypeLeftMouseDragged, window, view->convertPointToView(to, nullptr)));
    window->sendEvent(AppKitTest::mouse(NSEventTypeLeftMouseUp, window, view->convertPointToView(to, nullptr)));
}

// A key typed into the window: `characters` as typed and unmodified.
inline void key(NSWindow* window, const NSString* characters, NSEventModifierFlags flags = 0)
{
    window->sendEvent(NSEvent::keyEventWithType(NSEventTypeKeyDown, NSZeroPoint, flags, NSEventCurrentTimestamp(),
                                                window->windowNumber(), nullptr, characters, characters, NO, 0));
}

inline NSString* character(UniChar c)
{
    return NSString::stringWithCharacters(&c, 1);
}

}   // namespace ControlTest
