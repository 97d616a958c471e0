// Helpers of the kit's tests: a flipped bitmap canvas that cells draw into,
// images kept for looking at, clicks and keys through a window, running the
// loop under a deadline, and a responder that records the messages it is
// sent by name.
#pragma once

#include "MainLoopTestSupport.h"
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "WindowTestSupport.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ControlsTest {

// Saves the image under PENDRELS_KEEP_TEST_IMAGES, when set.
inline void keep(CGImageRef image, const std::string& name)
{
    const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES");
    if (folder && image)
        PixelTest::savePNG(image, std::string(folder) + "/" + name);
}

inline void keepView(NSView* view, const std::string& name)
{
    auto image = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(view->copyRenderedImage()));
    keep(image, name);
}

// +1: the image drawn into an RGBA context of its size.
inline CGContextRef contextOf(CGImageRef image)
{
    CGContextRef context = PixelTest::makeContext(CGImageGetWidth(image), CGImageGetHeight(image));
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))),
                       image);
    return context;
}

// A bitmap context current as a flipped view's: y down from the top, one
// pixel per point, white unless `clear`.
class FlippedCanvas {
public:
    FlippedCanvas(size_t width, size_t height, bool clear = false)
        : m_height(height),
          m_context(PixelTest::makeContext(width, height))
    {
        if (!clear) {
            CGContextSetRGBFillColor(m_context, 1, 1, 1, 1);
            CGContextFillRect(m_context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)));
        }
        CGContextConcatCTM(m_context, CGAffineTransformMake(1, 0, 0, -1, 0, CGFloat(height)));
        NSGraphicsContext::saveCurrentGraphicsState();
        NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(m_context, YES));
    }
    ~FlippedCanvas()
    {
        NSGraphicsContext::restoreCurrentGraphicsState();
        CGContextRelease(m_context);
    }
    FlippedCanvas(const FlippedCanvas&) = delete;
    FlippedCanvas& operator=(const FlippedCanvas&) = delete;

    PixelTest::RGBA at(size_t x, size_t y) const { return PixelTest::pixel(m_context, x, m_height - 1 - y); }
    CGContextRef context() const { return m_context; }
    void keep(const std::string& name) const
    {
        auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(m_context));
        ControlsTest::keep(image, name);
    }
    // Whether a pixel of the rectangle (flipped space) passes the test.
    bool any(NSRect rect, const std::function<bool(const PixelTest::RGBA&)>& test) const
    {
        for (size_t y = size_t(rect.origin.y); y < size_t(NSMaxY(rect)); ++y)
            for (size_t x = size_t(rect.origin.x); x < size_t(NSMaxX(rect)); ++x)
                if (test(at(x, y)))
                    return true;
        return false;
    }

private:
    size_t m_height;
    CGContextRef m_context;
};

inline bool isDark(const PixelTest::RGBA& p)
{
    return p.a > 128 && p.r < 110 && p.g < 110 && p.b < 110;
}

inline bool isWhite(const PixelTest::RGBA& p)
{
    return p.r > 245 && p.g > 245 && p.b > 245;
}

inline NSEvent* mouse(NSEventType type, NSWindow* window, NSPoint location, NSTimeInterval timestamp = -1)
{
    return NSEvent::mouseEventWithType(type, location, 0, timestamp < 0 ? NSEventCurrentTimestamp() : timestamp,
                                       window->windowNumber(), nullptr, 0, 1, 1);
}

// A click at a point of the view, through its window.
inline void click(NSView* view, NSPoint point)
{
    NSWindow* window = view->window();
    const NSPoint base = view->convertPointToView(point, nullptr);
    window->sendEvent(mouse(NSEventTypeLeftMouseDown, window, base));
    window->sendEvent(mouse(NSEventTypeLeftMouseUp, window, base));
}

using MainLoopTest::runFor;
using MainLoopTest::runUntil;
using WindowTest::makeWindow;

// Runs the main loop until Qt has made the window its active one: Qt
// delivers activations later, and a late one would take key status from a
// window shown after this one.
bool settleActivation(NSWindow* window);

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
