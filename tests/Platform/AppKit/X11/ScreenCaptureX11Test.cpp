// Screen capture and the desktop's idle time on a real X server: another
// client's window is never in the capture, and input from any client counts.
#include "Platform/CoreGraphics/CGEventSource.h"
#include "Platform/CoreGraphics/CGWindow.h"

#include "PixelTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/CGWindowLevel.h"
#include "WindowTestSupport.h"
#include "X11TestSupport.h"

#include <QScreen>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using X11CaptureTest = X11Test::DisplayTest;

bool hasScreenSaverExtension(xcb_connection_t* connection)
{
    const char* name = "MIT-SCREEN-SAVER";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, uint16_t(std::strlen(name)), name), nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

}   // namespace

// A capture (a pendspace's preview, the bar's background) shows the desktop
// and our own windows, each from its own content, and never another
// program's window, whatever covers ours.
TEST_F(X11CaptureTest, AnotherProgramsWindowIsNeverInTheCapture)
{
    // The desktop: a desktop manager's window, blue.
    const xcb_window_t desktop = display->createWindow(0, 0, 1024, 700, 0x2040c0, true);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(desktop); })) << wm;
    // Ours: an opaque red window at the desktop's level, and a normal one
    // (yellow) beside it.
    NSWindow* widget = WindowTest::makeWindow(X11Test::fromX(100, 100, 200, 150), NSWindowStyleMaskBorderless);
    widget->setBackgroundColor(NSColor::colorWithCalibratedRed(1, 0, 0, 1));
    widget->setLevel(CGWindowLevelForKey(kCGDesktopIconWindowLevelKey) - 1);
    widget->orderFront(nullptr);
    NSWindow* normal = WindowTest::makeWindow(X11Test::fromX(600, 100, 150, 100), NSWindowStyleMaskBorderless);
    normal->setBackgroundColor(NSColor::colorWithCalibratedRed(1, 1, 0, 1));
    normal->orderFront(nullptr);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(X11Test::xid(widget)); })) << wm;
    // Another program's window, green, over half of ours.
    const xcb_window_t other = display->createWindow(200, 120, 300, 200, 0x00ff00);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(other); })) << wm;
    display->raise(other);
    ASSERT_TRUE(X11Test::settle([&] { return display->pixelAt(250, 180) == 0x00ff00; }, 10)) << wm;

    const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
    const CGRect area = CGRectMake(CGFloat(0 - origin.x()), CGFloat(0 - origin.y()), 800, 400);
    auto pixelAt = [](CGImageRef image, int x, int y) {
        CGContextRef context = PixelTest::makeContext(CGImageGetWidth(image), CGImageGetHeight(image));
        CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))),
                           image);
        const PixelTest::RGBA p = PixelTest::pixel(context, size_t(x), CGImageGetHeight(image) - 1 - size_t(y));
        CGContextRelease(context);
        return p;
    };
    struct Case {
        const char* what;
        CGWindowListOption option;
        CGWindowID window;
        bool normalShown;
    };
    const CGWindowID widgetNumber = CGWindowID(widget->windowNumber());
    const Case cases[] = {
        {"at and below the widget", kCGWindowListOptionOnScreenBelowWindow | kCGWindowListOptionIncludingWindow,
         widgetNumber, false},
        {"below no window: the desktop's level", kCGWindowListOptionOnScreenBelowWindow, kCGNullWindowID, false},
        {"every window on screen", kCGWindowListOptionOnScreenOnly, kCGNullWindowID, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = CFRef<CGImageRef>::adopt(CGWindowListCreateImage(area, c.option, c.window, kCGWindowImageDefault));
        ASSERT_TRUE(image) << wm;
        EXPECT_EQ(CGImageGetWidth(image), 800u);
        // Where the other program's window covers ours: ours.
        EXPECT_TRUE(PixelTest::near(pixelAt(image, 250, 180), {255, 0, 0, 255}, 2)) << wm;
        // Where it covers the desktop: the desktop.
        EXPECT_TRUE(PixelTest::near(pixelAt(image, 400, 250), {0x20, 0x40, 0xc0, 255}, 2))
            << wm << ": " << pixelAt(image, 400, 250);
        EXPECT_EQ(PixelTest::near(pixelAt(image, 650, 150), {255, 255, 0, 255}, 2), c.normalShown) << wm;
    }
    // Below a window of ours leaves that window out.
    auto below = CFRef<CGImageRef>::adopt(
        CGWindowListCreateImage(area, kCGWindowListOptionOnScreenBelowWindow, widgetNumber, kCGWindowImageDefault));
    ASSERT_TRUE(below);
    EXPECT_TRUE(PixelTest::near(pixelAt(below, 150, 150), {0x20, 0x40, 0xc0, 255}, 2)) << wm;
    // Not one of our windows: nothing.
    EXPECT_EQ(CGWindowListCreateImage(area, kCGWindowListOptionOnScreenBelowWindow, other, kCGWindowImageDefault),
              nullptr);
    widget->close();
    widget->release();
    normal->close();
    normal->release();
}

TEST_F(X11CaptureTest, IdleTimeIsTheDesktopsAndInputFromAnyClientEndsIt)
{
    if (!hasScreenSaverExtension(display->connection()))
        GTEST_SKIP() << "the X server has no screen-saver extension";
    display->click(5, 5);   // XTEST input, as a user's from another client
    std::free(xcb_get_input_focus_reply(display->connection(), xcb_get_input_focus(display->connection()), nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double fresh =
        CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateHIDSystemState, kCGAnyInputEventType);
    EXPECT_LT(fresh, 1.0) << wm;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const double later =
        CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateHIDSystemState, kCGAnyInputEventType);
    EXPECT_GE(later, fresh + 0.3) << wm << ": it grows while nobody types or moves";
}
