// Window levels, transparency and screens on a real X server, under the
// window manager that scripts/run-x11-tests started.
#include "X11TestSupport.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QScreen>
#include <QWidget>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A borderless window that can take clicks, as the widget runtime's desktop
// windows are.
class DesktopWindow : public NSWindow {
public:
    using NSWindow::NSWindow;
    BOOL canBecomeKeyWindow() const override { return YES; }
};

// Paints one rectangle of the view in a solid colour and leaves the rest untouched, so in a window
// with a clear background the area around m_fill stays transparent. The fills used in clear
// windows here are centred in their views, so the same screen points can be probed whether y
// counts from the top or from the bottom.
class FillView : public NSView {
public:
    FillView(NSRect frame, CGFloat r, CGFloat g, CGFloat b, CGFloat a, NSRect fill)
        : NSView(frame),
          m_r(r),
          m_g(g),
          m_b(b),
          m_a(a),
          m_fill(fill)
    {
    }
    // Ignores the area it is asked to draw and fills the whole of m_fill on each call, so the
    // picture does not depend on which part needed painting.
    void drawRect(NSRect) override
    {
        CGContextRef port = NSGraphicsContext::currentContext()->graphicsPort();
        CGContextSetRGBFillColor(port, m_r, m_g, m_b, m_a);
        CGContextFillRect(port, m_fill);
    }

private:
    CGFloat m_r, m_g, m_b, m_a;
    NSRect m_fill;
};

using X11Test::fromX;
using X11Test::xid;

// The tests have two sides: NSWindows made through AppKit, which are collected in windows, and
// plain X windows made through display, which stand for other programs. Both meet on one server,
// and display reads back mapping, stacking order and pixels as the server has them.
class X11LevelsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An empty reason means the tests can run. Otherwise GTEST_SKIP leaves SetUp here with
        // display still null; the test body is then not run, but TearDown is, and it copes with an
        // empty list and a null pointer.
        const std::string reason = X11Test::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        display = std::make_unique<X11Test::Display>();
        wm = std::getenv("PENDRELS_X11_WM");
    }
    void TearDown() override
    {
        // Takes the windows off the screen before dropping the reference each got from new. A test
        // that stops early at an ASSERT is cleaned up here too, provided it put its window in the
        // list first.
        for (NSWindow* window : windows) {
            window->orderOut(nullptr);
            window->release();
        }
        windows.clear();
        display.reset();
    }
    // Builds a clear, borderless, shadowless window at the desktop level and leaves it off screen
    // until the test orders it front. The fixture keeps the reference, so callers must not release
    // the pointer they get.
    NSWindow* desktopWindow(NSRect frame)
    {
        auto* window = new DesktopWindow(frame, NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
        // The reference from new belongs to the list and is released in TearDown; a window that
        // also released itself on closing would be released twice.
        window->setReleasedWhenClosed(NO);
        // One below the level of the desktop's icons, so icons and ordinary windows are meant to
        // lie above it.
        window->setLevel(CGWindowLevelForKey(kCGDesktopIconWindowLevelKey) - 1);
        // Both this and the background of alpha 0 are needed for a see-through window: the one
        // says that it does not cover what is behind it, the other keeps its own background from
        // being painted.
        window->setOpaque(NO);
        window->setBackgroundColor(NSColor::colorWithCalibratedWhite(0, 0));
        window->setHasShadow(NO);
        windows.push_back(window);
        return window;
    }
    std::unique_ptr<X11Test::Display> display;
    // The window manager's name, put into failure messages and screenshot names because the same
    // tests run under more than one.
    std::string wm;
    // Holds one owned reference per window until TearDown.
    std::vector<NSWindow*> windows;
};

}   // namespace

TEST_F(X11LevelsTest, TheDesktopLevelStaysBelowAWindowRaisedOverItAndClicked)
{
    // fromX takes the place in the server's coordinates, so the clicks and pixel probes further
    // down can use the same numbers. Ours spans x 100 to 400 and y 100 to 300; the other window,
    // from 250, 150 to 550, 350, covers its lower right part.
    NSWindow* desktop = desktopWindow(fromX(100, 100, 300, 200));
    auto* content = new FillView(NSMakeRect(0, 0, 300, 200), 0, 0.6f, 0, 1, NSMakeRect(0, 0, 300, 200));
    desktop->setContentView(content);
    content->release();
    desktop->orderFront(nullptr);
    const uint32_t ours = xid(desktop);
    // Stacking can be compared only once the window is mapped, so the test stops here if it does
    // not appear.
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); })) << wm;

    // Another program's window, over part of ours.
    const xcb_window_t other = display->createWindow(250, 150, 300, 200, 0x3050c0);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(other) && display->isManaged(other); })) << wm;
    display->raise(other);
    // A fixed pause and not settle(), because the expected order may hold already: polling would
    // succeed at once, before the window manager had time to react and possibly change it.
    X11Test::pause(0.3);
    EXPECT_LT(display->stackIndex(ours), display->stackIndex(other)) << wm;

    // Clicking the other window, then ours where it shows, keeps ours below.
    display->click(400, 250);
    X11Test::pause(0.3);
    EXPECT_LT(display->stackIndex(ours), display->stackIndex(other)) << wm;
    // This point lies left of x 250, where the other window begins, so the click reaches ours.
    display->click(150, 130);
    X11Test::pause(0.3);
    EXPECT_LT(display->stackIndex(ours), display->stackIndex(other)) << wm << ": clicking it does not raise it";
    EXPECT_TRUE(display->isViewable(ours));
}

TEST_F(X11LevelsTest, ItStaysAboveTheDesktopEnvironmentsDesktopWhenThatIsClicked)
{
    // A desktop manager's window covering the screen, as file managers draw
    // the desktop.
    const xcb_window_t desktopManager = display->createWindow(0, 0, 1024, 768, 0x808080, true);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(desktopManager); })) << wm;
    NSWindow* desktop = desktopWindow(fromX(200, 200, 200, 100));
    desktop->orderFront(nullptr);
    const uint32_t ours = xid(desktop);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); }));
    ASSERT_TRUE(X11Test::settle([&] { return display->stackIndex(ours) > display->stackIndex(desktopManager); }))
        << wm << ": above the desktop window";
    // The point is outside our window, which begins at 200, 200, so the click lands on the desktop
    // manager's window.
    display->click(50, 50);   // the user clicks the desktop
    X11Test::pause(0.3);
    display->raise(desktopManager);
    // Polled this time, since the raise may put the desktop window on top for a moment before ours
    // goes back above it.
    EXPECT_TRUE(X11Test::settle([&] { return display->stackIndex(ours) > display->stackIndex(desktopManager); }, 2))
        << wm << ": back above the desktop window after it was raised";
    EXPECT_TRUE(display->isViewable(ours));
}

TEST_F(X11LevelsTest, ItStaysMappedWhenTheDesktopIsShown)
{
    if (!display->supports("_NET_SHOWING_DESKTOP"))
        GTEST_SKIP() << wm << " does not show the desktop";
    NSWindow* desktop = desktopWindow(fromX(100, 400, 200, 100));
    desktop->orderFront(nullptr);
    const uint32_t ours = xid(desktop);
    // An ordinary window as the control: when it disappears, the window manager has really shown
    // the desktop, and only then does it mean something that ours is still there.
    const xcb_window_t other = display->createWindow(500, 400, 200, 100, 0xc03030);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours) && display->isViewable(other); })) << wm;

    display->sendToRoot(display->root(), "_NET_SHOWING_DESKTOP", 1);
    EXPECT_TRUE(X11Test::settle([&] { return !display->isViewable(other); })) << wm << " hides normal windows";
    EXPECT_TRUE(display->isViewable(ours)) << wm << ": the desktop level stays";
    // Showing the desktop is a state of the whole server, not of this test, so it is switched off
    // again. The checks before it are EXPECTs, which let the test go on to this line when they
    // fail.
    display->sendToRoot(display->root(), "_NET_SHOWING_DESKTOP", 0);
    X11Test::settle([&] { return display->isViewable(other); });
    EXPECT_TRUE(display->isViewable(ours));
}

TEST_F(X11LevelsTest, ItIsOnEveryWorkspaceAndInNoTaskbar)
{
    NSWindow* desktop = desktopWindow(fromX(100, 100, 200, 100));
    desktop->orderFront(nullptr);
    const uint32_t ours = xid(desktop);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); }));
    // _NET_CLIENT_LIST holds the windows the window manager manages, and taskbars and pagers build
    // their lists from it.
    const std::vector<uint32_t> clients = display->cardinals(display->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    EXPECT_EQ(std::find(clients.begin(), clients.end(), ours), clients.end()) << wm << ": no taskbar or pager lists it";

    const std::vector<uint32_t> count =
        display->cardinals(display->root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL);
    // The property may be missing altogether, which gives an empty list. The check of the client
    // list has been made by then, so it counts even where the workspace part is skipped.
    if (count.empty() || count[0] < 2)
        GTEST_SKIP() << wm << " has one workspace";
    const xcb_window_t other = display->createWindow(500, 100, 200, 100, 0x30c030);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(other); }));
    // Workspaces are numbered from 0, so 1 is the second. The other window stays on the first and
    // disappears with it, which shows that the switch took place.
    display->sendToRoot(display->root(), "_NET_CURRENT_DESKTOP", 1, XCB_CURRENT_TIME);
    EXPECT_TRUE(X11Test::settle([&] { return !display->isViewable(other); })) << wm << " switched workspaces";
    EXPECT_TRUE(display->isViewable(ours)) << wm << ": still shown on the second workspace";
    display->sendToRoot(display->root(), "_NET_CURRENT_DESKTOP", 0, XCB_CURRENT_TIME);
    X11Test::settle([&] { return display->isViewable(other); });
}

TEST_F(X11LevelsTest, FloatingWindowsStayAboveClickedNormalOnes)
{
    auto* floating = new NSWindow(fromX(300, 300, 200, 120), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
    floating->setReleasedWhenClosed(NO);
    floating->setLevel(NSFloatingWindowLevel);
    // Registered before the first ASSERT, so TearDown finds the window however the test ends.
    windows.push_back(floating);
    floating->orderFront(nullptr);
    const uint32_t ours = xid(floating);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); })) << wm;
    // The normal window, 250 to 550 by 250 to 450, surrounds the floating one, 300 to 500 by 300
    // to 420. If the order were wrong, it would hide the floating window completely.
    const xcb_window_t other = display->createWindow(250, 250, 300, 200, 0xa0a030);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(other) && display->isManaged(other); }));
    display->raise(other);
    // Inside the normal window but left of x 300, where the floating one begins, so the click goes
    // to the normal window and gives the window manager a reason to raise it.
    display->click(260, 420);
    X11Test::pause(0.3);
    EXPECT_GT(display->stackIndex(ours), display->stackIndex(other)) << wm;
}

namespace {

void keepScreenshot(X11Test::Display& display, const std::string& name)
{
    const char* keep = std::getenv("PENDRELS_KEEP_TEST_IMAGES");
    if (!keep)
        return;
    // Asks for a fixed area of 1024 by 768 pixels. If the server refuses, for instance because the
    // screen is smaller, the reply is null and no picture is saved; the test's result does not
    // depend on it.
    xcb_get_image_reply_t* shot = xcb_get_image_reply(
        display.connection(),
        xcb_get_image(display.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, display.root(), 0, 0, 1024, 768, ~0u), nullptr);
    if (shot) {
        // QImage borrows the reply's memory here and does not copy it, so the image must be saved
        // before the reply is freed. The reply comes from malloc, hence std::free.
        QImage image(xcb_get_image_data(shot), 1024, 768, QImage::Format_RGB32);
        image.copy().save(QString::fromStdString(std::string(keep) + "/" + name));
        std::free(shot);
    }
}

// Fills a client window with another colour, as its program repaints it.
void repaint(X11Test::Display& display, xcb_window_t window, uint32_t color)
{
    // A new background colour does not change what is on screen by itself. Clearing the window
    // does, and a width and height of 0 reach to its far edges. The flush sends the requests,
    // which xcb would otherwise hold back.
    xcb_change_window_attributes(display.connection(), window, XCB_CW_BACK_PIXEL, &color);
    xcb_clear_area(display.connection(), 0, window, 0, 0, 0, 0);
    xcb_flush(display.connection());
}

// A clear window over another client's blue one, drawing a red square.
NSWindow* clearWindowOver(X11Test::Display& display, std::vector<NSWindow*>& windows, xcb_window_t& below)
{
    // The blue window spans 600 to 800 by 400 to 600 and the clear one 620 to 780 by 420 to 580.
    // The red square of 80 pixels starts 40 in, at 660, 460. So 700, 500 is red, while 630, 430
    // and 770, 570 are clear corners over blue.
    below = display.createWindow(600, 400, 200, 200, 0x0000ff);
    if (!X11Test::settle([&] { return display.isViewable(below); }))
        return nullptr;
    // fluxbox places a new window by its own rule whatever its hints say;
    // asked again, it moves it there.
    const uint32_t place[] = {600, 400};
    xcb_configure_window(display.connection(), below, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    // The blue window must be in place and on top before the clear one comes up: without a
    // compositor, the clear window shows what lay below it at that moment.
    display.raise(below);
    X11Test::pause(0.2);
    auto* clear = new DesktopWindow(fromX(620, 420, 160, 160), NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
    clear->setReleasedWhenClosed(NO);
    clear->setLevel(NSFloatingWindowLevel);
    clear->setOpaque(NO);
    clear->setBackgroundColor(NSColor::colorWithCalibratedWhite(0, 0));
    windows.push_back(clear);
    auto* content = new FillView(NSMakeRect(0, 0, 160, 160), 1, 0, 0, 1, NSMakeRect(40, 40, 80, 80));
    clear->setContentView(content);
    content->release();
    clear->orderFront(nullptr);
    return clear;
}

}   // namespace

TEST_F(X11LevelsTest, AClearBorderlessWindowShowsWhatLiesBelow)
{
    const bool composited = std::getenv("PENDRELS_X11_COMPOSITOR") != nullptr;
    xcb_window_t below = XCB_WINDOW_NONE;
    NSWindow* clear = clearWindowOver(*display, windows, below);
    ASSERT_TRUE(clear);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(xid(clear)); }));
    // The compositor paints a little later, and on a loaded machine it may
    // still be starting when this window maps: wait for the whole picture.
    const auto pictured = [&](uint32_t around) {
        return display->pixelAt(700, 500) == 0xff0000 && display->pixelAt(630, 430) == around &&
            display->pixelAt(770, 570) == around;
    };
    // The result is kept and checked later, so that the screenshot is also saved when the picture
    // is wrong. The single probes after it then tell which point differs.
    const bool shown = X11Test::settle([&] { return pictured(0x0000ff); }, 10);
    keepScreenshot(*display, "x11-clear-window-" + wm + (composited ? "" : "-no-compositor") + ".png");
    EXPECT_TRUE(shown) << wm;
    EXPECT_EQ(display->pixelAt(700, 500), 0xff0000u) << wm << ": the red square is drawn";
    EXPECT_EQ(display->pixelAt(630, 430), 0x0000ffu) << wm << ": the clear corner shows the blue window below";
    EXPECT_EQ(display->pixelAt(770, 570), 0x0000ffu) << wm;
    if (!composited)
        return;   // without one, what lay below was painted in as the window came up
    // Really transparent: what changes below shows through at once.
    repaint(*display, below, 0x00ff00);
    EXPECT_TRUE(X11Test::settle([&] { return pictured(0x00ff00); }, 10))
        << wm << ": " << std::hex << display->pixelAt(630, 430);
}

namespace {

// A desktop picture as a desktop setter leaves it: the root window's
// background and _XROOTPMAP_ID, a left and a right half of two colours.
class DesktopPicture {
public:
    DesktopPicture(X11Test::Display& display, uint32_t left, uint32_t right) : m_display(display)
    {
        xcb_connection_t* c = display.connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // fill() draws into m_pixmap with m_height, so the sizes and the pixmap must be set before
        // its first call.
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
        m_pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, m_pixmap, display.root(), m_width, m_height);
        fill(left, 0, m_width / 2);
        // Takes what the left half leaves over, so an odd width is covered too: of 1025 pixels,
        // 512 go left and 513 right.
        fill(right, m_width / 2, m_width - m_width / 2);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, display.root(), display.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP,
                            32, 1, &m_pixmap);
        xcb_change_window_attributes(c, display.root(), XCB_CW_BACK_PIXMAP, &m_pixmap);
        xcb_clear_area(c, 0, display.root(), 0, 0, 0, 0);
        xcb_flush(c);
    }
    ~DesktopPicture()
    {
        xcb_connection_t* c = m_display.connection();
        // The property goes first, so that it no longer names the pixmap when that is freed.
        xcb_delete_property(c, m_display.root(), m_display.atom("_XROOTPMAP_ID"));
        const uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(c, m_display.root(), XCB_CW_BACK_PIXMAP, &none);
        xcb_free_pixmap(c, m_pixmap);
        xcb_flush(c);
    }
    // The destructor frees the pixmap, so a copy would free the same one a second time.
    DesktopPicture(const DesktopPicture&) = delete;
    DesktopPicture& operator=(const DesktopPicture&) = delete;

private:
    void fill(uint32_t color, uint16_t x, uint16_t width)
    {
        xcb_connection_t* c = m_display.connection();
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, m_pixmap, XCB_GC_FOREGROUND, &color);
        // X rectangles have signed 16-bit positions, and brace initialisation refuses the
        // narrowing from uint16_t without the cast.
        const xcb_rectangle_t rect{int16_t(x), 0, width, m_height};
        xcb_poly_fill_rectangle(c, m_pixmap, gc, 1, &rect);
        xcb_free_gc(c, gc);
    }

    // Must outlive the picture, whose destructor still sends requests through it. In the test the
    // picture is a local, gone before TearDown resets the display.
    X11Test::Display& m_display;
    xcb_pixmap_t m_pixmap = XCB_PIXMAP_NONE;
    uint16_t m_width = 0, m_height = 0;
};

}   // namespace

TEST_F(X11LevelsTest, AClearDesktopWindowShowsTheDesktopPictureAroundWhatItDraws)
{
    // Over the middle of the screen, where the picture's two halves meet;
    // a black bar stands in for its text.
    constexpr uint32_t kLeft = 0xd08020, kRight = 0x2080b0;
    DesktopPicture picture(*display, kLeft, kRight);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(display->connection())).data;
    // On a screen 1024 wide this is 512: the window spans 412 to 612 and its bar 472 to 552. The
    // probes at 422 and 602 lie beside the bar, one on each half of the picture.
    const int middle = screen->width_in_pixels / 2;
    NSWindow* window = desktopWindow(fromX(middle - 100, 300, 200, 80));
    auto* content = new FillView(NSMakeRect(0, 0, 200, 80), 0, 0, 0, 1, NSMakeRect(60, 30, 80, 20));
    window->setContentView(content);
    content->release();
    window->orderFront(nullptr);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(xid(window)); }));
    const auto pictured = [&] {
        return display->pixelAt(middle, 340) == 0 && display->pixelAt(middle - 90, 310) == kLeft &&
            display->pixelAt(middle + 90, 370) == kRight;
    };
    const bool shown = X11Test::settle(pictured, 10);
    keepScreenshot(*display,
                   "x11-desktop-window-" + wm + (std::getenv("PENDRELS_X11_COMPOSITOR") ? "" : "-no-compositor") +
                       ".png");
    EXPECT_TRUE(shown) << wm;
    EXPECT_EQ(display->pixelAt(middle, 340), 0u) << wm << ": what it draws";
    EXPECT_EQ(display->pixelAt(middle - 90, 310), kLeft) << wm << ": the picture's left half around it, not black";
    EXPECT_EQ(display->pixelAt(middle + 90, 370), kRight) << wm << ": and its right half";
}

TEST_F(X11LevelsTest, AClearWindowFollowsACompositorThatStartsAndStops)
{
    if (std::getenv("PENDRELS_X11_COMPOSITOR"))
        GTEST_SKIP() << "a compositing manager runs already";
    if (TestEnvironment::runCommand({"sh", "-c", "command -v xcompmgr"}) != 0)
        GTEST_SKIP() << "xcompmgr is not installed";
    xcb_window_t below = XCB_WINDOW_NONE;
    NSWindow* clear = clearWindowOver(*display, windows, below);
    ASSERT_TRUE(clear);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(xid(clear)); }));
    ASSERT_TRUE(X11Test::settle([&] { return display->pixelAt(630, 430) == 0x0000ff; }, 10))
        << wm << ": what lay below, painted in";
    {
        TestEnvironment::ChildProcess compositor({"xcompmgr"}, {}, "/dev/null");
        ASSERT_TRUE(compositor.started());
        // Once it runs, the window is really clear: a change below shows.
        const bool through = X11Test::settle(
            [&] {
                // Repainted on each attempt, because nobody knows when the compositor takes over;
                // a single repaint could come before it runs.
                repaint(*display, below, 0x00ff00);
                return display->pixelAt(630, 430) == 0x00ff00 && display->pixelAt(700, 500) == 0xff0000;
            },
            10);
        EXPECT_TRUE(through) << wm << ": " << std::hex << display->pixelAt(630, 430);
    }
    // It has stopped: the window paints what lies below again, not black.
    const bool painted = X11Test::settle(
        [&] { return display->pixelAt(630, 430) == 0x00ff00 && display->pixelAt(700, 500) == 0xff0000; }, 10);
    keepScreenshot(*display, "x11-compositor-stopped-" + wm + ".png");
    EXPECT_TRUE(painted) << wm << ": " << std::hex << display->pixelAt(630, 430);
}

TEST_F(X11LevelsTest, TwoScreensHaveDistinctStableIdsAndCocoaFrames)
{
    NSArray* screens = NSScreen::screens();
    if (screens->count() < 2)
        GTEST_SKIP() << "one monitor only: the X server has no second RandR output";
    ASSERT_EQ(screens->count(), 2u);
    auto* first = static_cast<NSScreen*>(screens->objectAtIndex(0));
    auto* second = static_cast<NSScreen*>(screens->objectAtIndex(1));
    // 1024 x 768 at the left, 800 x 600 right of it, tops aligned.
    EXPECT_TRUE(CGRectEqualToRect(first->frame(), NSMakeRect(0, 0, 1024, 768)));
    // Cocoa counts y upwards from the bottom of the first screen. With the tops aligned at 768, a
    // screen 600 high begins at 768 - 600 = 168.
    EXPECT_TRUE(CGRectEqualToRect(second->frame(), NSMakeRect(1024, 168, 800, 600)))
        << second->frame().origin.x << ", " << second->frame().origin.y;
    const auto idOf = [](NSScreen* screen) {
        return dynamic_cast<NSNumber*>(screen->deviceDescription()->objectForKey("NSScreenNumber"_ns))
            ->unsignedIntValue();
    };
    const uint32_t a = idOf(first), b = idOf(second);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(idOf(first), a) << "asked again";
    // The same ids in every session: the first run writes them, the next
    // (under the other window manager, a new X server) compares.
    if (const char* path = std::getenv("PENDRELS_X11_IDS_FILE")) {
        std::ostringstream now;
        now << a << " " << b;
        std::ifstream earlier(path);
        std::string seen;
        // No line to read means the file is missing or empty, so this is the first session and it
        // leaves its ids for the next one.
        if (std::getline(earlier, seen)) {
            EXPECT_EQ(seen, now.str()) << "the ids of an earlier session";
        } else {
            std::ofstream(path) << now.str() << "\n";
        }
    }
}
