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

class X11LevelsTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = X11Test::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        display = std::make_unique<X11Test::Display>();
        wm = std::getenv("PENDRELS_X11_WM");
    }
    void TearDown() override
    {
        for (NSWindow* window : windows) {
            window->orderOut(nullptr);
            window->release();
        }
        windows.clear();
        display.reset();
    }
    NSWindow* desktopWindow(NSRect frame)
    {
        auto* window = new DesktopWindow(frame, NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
        window->setReleasedWhenClosed(NO);
        window->setLevel(CGWindowLevelForKey(kCGDesktopIconWindowLevelKey) - 1);
        window->setOpaque(NO);
        window->setBackgroundColor(NSColor::colorWithCalibratedWhite(0, 0));
        window->setHasShadow(NO);
        windows.push_back(window);
        return window;
    }
    std::unique_ptr<X11Test::Display> display;
    std::string wm;
    std::vector<NSWindow*> windows;
};

}   // namespace

TEST_F(X11LevelsTest, TheDesktopLevelStaysBelowAWindowRaisedOverItAndClicked)
{
    NSWindow* desktop = desktopWindow(fromX(100, 100, 300, 200));
    auto* content = new FillView(NSMakeRect(0, 0, 300, 200), 0, 0.6f, 0, 1, NSMakeRect(0, 0, 300, 200));
    desktop->setContentView(content);
    content->release();
    desktop->orderFront(nullptr);
    const uint32_t ours = xid(desktop);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); })) << wm;

    // Another program's window, over part of ours.
    const xcb_window_t other = display->createWindow(250, 150, 300, 200, 0x3050c0);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(other) && display->isManaged(other); })) << wm;
    display->raise(other);
    X11Test::pause(0.3);
    EXPECT_LT(display->stackIndex(ours), display->stackIndex(other)) << wm;

    // Clicking the other window, then ours where it shows, keeps ours below.
    display->click(400, 250);
    X11Test::pause(0.3);
    EXPECT_LT(display->stackIndex(ours), display->stackIndex(other)) << wm;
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
    display->click(50, 50);   // the user clicks the desktop
    X11Test::pause(0.3);
    display->raise(desktopManager);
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
    const xcb_window_t other = display->createWindow(500, 400, 200, 100, 0xc03030);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours) && display->isViewable(other); })) << wm;

    display->sendToRoot(display->root(), "_NET_SHOWING_DESKTOP", 1);
    EXPECT_TRUE(X11Test::settle([&] { return !display->isViewable(other); })) << wm << " hides normal windows";
    EXPECT_TRUE(display->isViewable(ours)) << wm << ": the desktop level stays";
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
    const std::vector<uint32_t> clients = display->cardinals(display->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    EXPECT_EQ(std::find(clients.begin(), clients.end(), ours), clients.end()) << wm << ": no taskbar or pager lists it";

    const std::vector<uint32_t> count =
        display->cardinals(display->root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL);
    if (count.empty() || count[0] < 2)
        GTEST_SKIP() << wm << " has one workspace";
    const xcb_window_t other = display->createWindow(500, 100, 200, 100, 0x30c030);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(other); }));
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
    windows.push_back(floating);
    floating->orderFront(nullptr);
    const uint32_t ours = xid(floating);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); })) << wm;
    const xcb_window_t other = display->createWindow(250, 250, 300, 200, 0xa0a030);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(other) && display->isManaged(other); }));
    display->raise(other);
    display->click(260, 420);
    X11Test::pause(0.3);
    EXPECT_GT(display->stackIndex(ours), display->stackIndex(other)) << wm;
}

TEST_F(X11LevelsTest, AClearBorderlessWindowShowsWhatLiesBelow)
{
    if (!std::getenv("PENDRELS_X11_COMPOSITOR"))
        GTEST_SKIP() << "transparency needs a compositing manager";
    // Blue below; a clear window above it drawing one red square.
    const xcb_window_t below = display->createWindow(600, 400, 200, 200, 0x0000ff);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(below); }));
    display->raise(below);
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
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(xid(clear)); }));
    // The compositor paints a little later, and on a loaded machine it may
    // still be starting when this window maps: wait for the whole picture.
    const auto pictured = [&] {
        return display->pixelAt(700, 500) == 0xff0000 && display->pixelAt(630, 430) == 0x0000ff &&
            display->pixelAt(770, 570) == 0x0000ff;
    };
    const bool shown = X11Test::settle(pictured, 10) || display->pixelAt(700, 500) == 0xff0000;
    if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_IMAGES")) {
        xcb_get_image_reply_t* shot = xcb_get_image_reply(
            display->connection(),
            xcb_get_image(display->connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, display->root(), 0, 0, 1024, 768, ~0u),
            nullptr);
        if (shot) {
            QImage image(xcb_get_image_data(shot), 1024, 768, QImage::Format_RGB32);
            image.copy().save(QString::fromStdString(std::string(keep) + "/x11-clear-window-" + wm + ".png"));
            std::free(shot);
        }
    }
    EXPECT_TRUE(shown) << wm << ": the red square is drawn";
    EXPECT_EQ(display->pixelAt(630, 430), 0x0000ffu) << wm << ": the clear corner shows the blue window below";
    EXPECT_EQ(display->pixelAt(770, 570), 0x0000ffu) << wm;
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
        if (std::getline(earlier, seen)) {
            EXPECT_EQ(seen, now.str()) << "the ids of an earlier session";
        } else {
            std::ofstream(path) << now.str() << "\n";
        }
    }
}
