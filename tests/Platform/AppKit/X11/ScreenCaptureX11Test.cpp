// Screen capture and the desktop's idle time on a real X server: another
// client's window is in the capture, and input from any client counts.
#include "Platform/CoreGraphics/CGEventSource.h"
#include "Platform/CoreGraphics/CGWindow.h"

#include "PixelTestSupport.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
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

TEST_F(X11CaptureTest, AnotherClientsWindowIsInTheCapture)
{
    const xcb_window_t other = display->createWindow(300, 200, 120, 80, 0x00ff00);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(other); }));
    display->raise(other);
    ASSERT_TRUE(X11Test::settle([&] { return display->pixelAt(360, 240) == 0x00ff00; }, 10)) << wm;
    const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
    auto image = CFRef<CGImageRef>::adopt(
        CGWindowListCreateImage(CGRectMake(CGFloat(320 - origin.x()), CGFloat(220 - origin.y()), 40, 30),
                                kCGWindowListOptionOnScreenBelowWindow, kCGNullWindowID, kCGWindowImageDefault));
    ASSERT_TRUE(image) << wm;
    CGContextRef context = PixelTest::makeContext(40, 30);
    CGContextDrawImage(context, CGRectMake(0, 0, 40, 30), image);
    EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, 20, 15), {0, 255, 0, 255}, 2))
        << wm << ": " << PixelTest::pixel(context, 20, 15);
    CGContextRelease(context);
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
