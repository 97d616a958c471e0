// Helpers of the AppKit tests: recording views and responders, pixels of
// images, and running the main loop under a deadline.
#pragma once

#include "MainLoopTestSupport.h"
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "WindowTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace AppKitTest {

using MainLoopTest::runUntil;
using WindowTest::makeWindow;

// +1: the image drawn into an RGBA context of its size.
inline CGContextRef contextOf(CGImageRef image)
{
    // A null image yields a null context, so a test has to check the result before handing it to
    // PixelTest::pixel(), which reads the bitmap without a check.
    if (!image)
        return nullptr;
    CGContextRef context = PixelTest::makeContext(CGImageGetWidth(image), CGImageGetHeight(image));
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))),
                       image);
    return context;
}

// Only builds the event; the caller delivers it, for example with window->sendEvent(). The
// location is in the window's own coordinates, so a point of a view has to be converted first, and
// the window must not be null because its number goes into the event.
inline NSEvent* mouse(NSEventType type, NSWindow* window, NSPoint location, NSEventModifierFlags flags = 0,
                      NSInteger clicks = 1)
{
    return NSEvent::mouseEventWithType(type, location, flags, NSEventCurrentTimestamp(), window->windowNumber(),
                                       nullptr, 0, clicks, 1);
}

// A view that records what reaches it, in one shared log.
class RecordingView : public NSView {
public:
    // The log is borrowed and must outlive the view. Views given the same log write to it in order
    // of arrival, so a test can check the sequence across several views. A null log turns the
    // recording of names off.
    RecordingView(NSRect frame, std::vector<std::string>* log, std::string name, bool flipped = false)
        : NSView(frame),
          m_log(log),
          m_name(std::move(name)),
          m_flipped(flipped)
    {
    }
    BOOL isFlipped() const override { return m_flipped; }
    BOOL acceptsFirstResponder() const override { return m_acceptsFirstResponder; }
    BOOL acceptsFirstMouse(NSEvent*) override { return YES; }
    void mouseDown(NSEvent* event) override { note("down", event); }
    void mouseDragged(NSEvent* event) override { note("dragged", event); }
    void mouseUp(NSEvent* event) override { note("up", event); }
    // Unlike the other handlers here, this one goes on to NSView, and it notes first so that its
    // entry precedes whatever the inherited handling causes.
    void rightMouseDown(NSEvent* event) override
    {
        note("right", event);
        NSView::rightMouseDown(event);
    }
    void mouseEntered(NSEvent* event) override { note("entered", event); }
    void mouseExited(NSEvent* event) override { note("exited", event); }
    void mouseMoved(NSEvent* event) override { note("moved", event); }
    void keyDown(NSEvent* event) override { note("key", event); }
    void scrollWheel(NSEvent* event) override { note("scroll", event); }

    void drawRect(NSRect dirty) override
    {
        // Count and rectangle are updated before the callback runs, so `drawing` already sees the
        // current values.
        ++draws;
        lastDirty = dirty;
        if (drawing)
            drawing(this, dirty);
    }

    std::function<void(NSView*, NSRect)> drawing;
    int draws = 0;
    NSRect lastDirty{};
    NSEvent* lastEvent = nullptr;   // not retained; valid while the event is
    bool m_acceptsFirstResponder = false;

private:
    // Appends name and kind joined by a colon: a view named "a" logs "a:down". lastEvent is set
    // even without a log.
    void note(const char* what, NSEvent* event)
    {
        lastEvent = event;
        if (m_log)
            m_log->push_back(m_name + ":" + what);
    }
    std::vector<std::string>* m_log;
    std::string m_name;
    bool m_flipped;
};

}   // namespace AppKitTest
