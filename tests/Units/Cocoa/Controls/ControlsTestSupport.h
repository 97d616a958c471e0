// Helpers of the kit's tests: running the loop under a deadline, a
// responder that records the messages it is sent by name, and a main-loop
// wait that fails rather than hangs.
#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <functional>
#include <string>
#include <vector>

class NSWindow;

namespace ControlsTest {

// Runs the main loop until `done` or the deadline; answers done().
inline bool runUntil(const std::function<bool()>& done, double seconds = 5)
{
    return CFRunLoopRunUntil(done, seconds);
}

// Runs the main loop until Qt has made the window its active one: Qt
// delivers activations later, and a late one would take key status from a
// window shown after this one.
bool settleActivation(NSWindow* window);

// Runs the main loop for about that long.
inline void runFor(double seconds)
{
    CFRunLoopRunUntil([] { return false; }, seconds);
}

// A responder that answers the fade, slide and popover-controller messages
// by name and logs them; `answer` is what the should-close questions get.
class RecordingDelegate : public NSResponder {
    NS_DECLARE_CLASS(RecordingDelegate, NSResponder)
public:
    void windowWillFadeIn(id) { log.push_back("willFadeIn"); }
    void windowWillFadeOut(id) { log.push_back("willFadeOut"); }
    void windowDidFadeIn(id window) { note("didFadeIn", window); }
    void windowDidFadeOut(id window) { note("didFadeOut", window); }
    BOOL slideWindowShouldClose(id) { return answer; }
    void slideWindowWillExpand(id) { log.push_back("willExpand"); }
    void slideWindowDidExpand(id) { log.push_back("didExpand"); }
    void slideWindowWillCollapse(id) { log.push_back("willCollapse"); }
    void slideWindowDidCollapse(id) { log.push_back("didCollapse"); }
    void popoverControllerWillClose(id) { log.push_back("willClose"); }
    void popoverControllerDidClose(id) { log.push_back("didClose"); }
    BOOL popoverControllerShouldClose(id) { return answer; }

    std::vector<std::string> log;
    BOOL answer = YES;
    // Set by note: whether the window was visible when the message came.
    std::vector<bool> visibleAtMessage;

private:
    void note(const char* what, id window);
};

}   // namespace ControlsTest
