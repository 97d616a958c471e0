// Widgets on the desktops people use (tests/Program/DesktopSessions.h): on a
// fresh home the built-in widgets show over the wallpaper, their clear parts
// the desktop beneath, never black; they stay through desktop clicks, "show
// desktop" and a workspace switch, stay below a normal window and out of the
// taskbar, pager and switcher; they come up right when Pendrels starts before
// the desktop, when the compositor starts after it, and follow a new
// wallpaper; the status item in the desktop's panel hides one. Judged by
// pixels and X properties, as a user would see them.
#include "DesktopSessions.h"
#include "ProgramTest.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace Program;

namespace {

// The parts of a colour, and whether it is black to the eye.
int channel(uint32_t rgb, int shift)
{
    return int((rgb >> shift) & 0xFF);
}
bool nearBlack(uint32_t rgb)
{
    return std::max({channel(rgb, 16), channel(rgb, 8), channel(rgb, 0)}) < 8;
}

class DesktopJourneyTest : public ProgramTest, public testing::WithParamInterface<Session> {
protected:
    DesktopOptions desktopOptions() const override { return GetParam().options(); }

    void SetUp() override
    {
        if (!sessionSelected(GetParam()))
            GTEST_SKIP() << GetParam().label() << " runs with make test-desktops";
        ProgramTest::SetUp();
    }

    // The session, up; why not when it is not.
    std::string startTheSession(bool& missing) { return startSession(*desktop, GetParam(), missing); }

    // The built-in widgets (clock, disk space, uptime: about 260 wide, at the
    // screen's left) once each shows its text; the clock first.
    std::vector<Window> shownWidgets(Pendrels& pendrels, double seconds = 40)
    {
        std::vector<Window> widgets;
        waitUntil(
            [&] {
                widgets.clear();
                for (const Window& window : pendrels.windows())
                    if (window.title != "Pendrels" && window.frame.width() >= 200 && window.frame.width() <= 300 &&
                        window.frame.height() <= 120 &&
                        brightPixels(screen().grab(QRect(window.frame.topLeft(), QSize(180, window.frame.height())))) >
                            40)
                        widgets.push_back(window);
                return widgets.size() == 3;
            },
            seconds, 0.2);
        std::sort(widgets.begin(), widgets.end(),
                  [](const Window& a, const Window& b) { return a.frame.y() < b.frame.y(); });
        return widgets;
    }

    // In the widget's frame, the pixels that are black where the desktop
    // beneath (the picture taken before) is not: a clear part painted black.
    int blackWhereTheDesktopIsNot(const Window& widget, const QImage& desktopShot)
    {
        const QImage now = screen().grab(widget.frame);
        int black = 0;
        for (int y = 0; y < now.height(); y += 2)
            for (int x = 0; x < now.width(); x += 2) {
                const uint32_t beneath = desktopShot.pixel(widget.frame.x() + x, widget.frame.y() + y) & 0xFFFFFF;
                if (std::max({channel(beneath, 16), channel(beneath, 8), channel(beneath, 0)}) > 30 &&
                    nearBlack(now.pixel(x, y) & 0xFFFFFF))
                    ++black;
            }
        return black;
    }

    // Each widget still shows its text.
    bool widgetsShowText(const std::vector<Window>& widgets, double seconds = 5)
    {
        return waitUntil(
            [&] {
                return std::all_of(widgets.begin(), widgets.end(), [&](const Window& w) {
                    return brightPixels(screen().grab(QRect(w.frame.topLeft(), QSize(180, w.frame.height())))) > 40;
                });
            },
            seconds, 0.2);
    }

    // In no taskbar, pager or switcher: unmanaged, or managed and saying so,
    // on every workspace.
    void expectOutOfTheTaskbar(const std::vector<Window>& widgets)
    {
        const std::vector<xcb_window_t> clients = screen().clientList();
        for (const Window& widget : widgets) {
            SCOPED_TRACE(widget.frame.y());
            if (std::find(clients.begin(), clients.end(), widget.id) == clients.end()) {
                EXPECT_TRUE(widget.overrideRedirect) << "neither managed nor override redirect";
                continue;
            }
            const std::optional<Window> now = screen().window(widget.id);
            ASSERT_TRUE(now);
            EXPECT_TRUE(now->hasState("_NET_WM_STATE_SKIP_TASKBAR"));
            EXPECT_TRUE(now->hasState("_NET_WM_STATE_SKIP_PAGER"));
            EXPECT_TRUE(now->hasState("_NET_WM_STATE_BELOW"));
            const std::vector<uint32_t> workspace = screen().cardinals(widget.id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
            EXPECT_TRUE(now->hasState("_NET_WM_STATE_STICKY") || (!workspace.empty() && workspace[0] == 0xFFFFFFFF));
        }
    }
};

#define START_THE_SESSION()                                                                                            \
    do {                                                                                                               \
        bool missing = false;                                                                                          \
        const std::string why = startTheSession(missing);                                                              \
        if (missing)                                                                                                   \
            GTEST_SKIP() << why;                                                                                       \
        ASSERT_EQ(why, "") << "the session did not start";                                                             \
    } while (false)

}   // namespace

TEST_P(DesktopJourneyTest, WidgetsLiveOnTheDesktopThroughClicksShowDesktopAndWorkspaces)
{
    START_THE_SESSION();
    const QImage desktopShot = screen().grab();
    Pendrels& pendrels = start();
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 40)) << "the browser opens";
    const std::vector<Window> widgets = shownWidgets(pendrels);
    shot("widgets");
    ASSERT_EQ(widgets.size(), 3u) << "the built-in widgets show their text";
    const Window& clock = widgets.front();
    EXPECT_LT(blackWhereTheDesktopIsNot(clock, desktopShot), 20) << "clear parts show the desktop, not black";
    expectOutOfTheTaskbar(widgets);
    if (const std::optional<Window> desk = desktopWindow(screen(), pendrels.pid())) {
        for (const Window& widget : widgets)
            EXPECT_GT(screen().stackIndex(widget.id), screen().stackIndex(desk->id)) << "above the desktop window";
    }

    // Clicks and a double click on the desktop, away from its icons.
    const QPoint empty(screen().size().width() - 260, screen().size().height() / 2);
    screen().click(empty.x(), empty.y());
    sleepFor(0.3);
    screen().doubleClick(empty.x(), empty.y());
    sleepFor(1);
    screen().key("Escape");   // a menu the desktop may have opened
    EXPECT_TRUE(widgetsShowText(widgets)) << "after desktop clicks";
    shot("after-desktop-clicks");

    // Show the desktop, as its panel's button does, and back.
    sendToRoot(screen(), "_NET_SHOWING_DESKTOP", 1);
    sleepFor(1);
    EXPECT_TRUE(widgetsShowText(widgets)) << "while the desktop is shown";
    shot("show-desktop");
    sendToRoot(screen(), "_NET_SHOWING_DESKTOP", 0);
    sleepFor(0.5);

    // Another workspace, as a pager switches it, and back.
    const std::vector<uint32_t> workspaces =
        screen().cardinals(screen().root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL);
    if (!workspaces.empty() && workspaces[0] > 1) {
        sendToRoot(screen(), "_NET_CURRENT_DESKTOP", 1, XCB_CURRENT_TIME);
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto current = screen().cardinals(screen().root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
                return !current.empty() && current[0] == 1;
            },
            5))
            << "the workspace switched";
        sleepFor(0.5);
        EXPECT_TRUE(widgetsShowText(widgets)) << "on the second workspace";
        shot("second-workspace");
        sendToRoot(screen(), "_NET_CURRENT_DESKTOP", 0, XCB_CURRENT_TIME);
        sleepFor(0.5);
    }

    // A normal window over the clock is what the screen shows there.
    {
        OtherWindow other(screen(), clock.frame.adjusted(-20, -20, 40, 40), 0xd020c0, "over the clock");
        const QPoint middle = clock.frame.center();
        other.raise();
        EXPECT_TRUE(waitUntil([&] { return screen().pixel(middle.x(), middle.y()) == 0xd020c0; }, 10))
            << "the window covers the widget; the screen shows " << std::hex << screen().pixel(middle.x(), middle.y());
        shot("window-over-widget");
    }
    EXPECT_TRUE(widgetsShowText(widgets, 10)) << "back once the window is gone";
}

TEST_P(DesktopJourneyTest, PendrelsStartedBeforeTheDesktop)
{
    // No window manager yet: the widgets are up (the browser, unmanaged, is
    // no window a test can tell from others).
    Pendrels& pendrels = start();
    ASSERT_EQ(shownWidgets(pendrels).size(), 3u);
    START_THE_SESSION();
    const std::vector<Window> widgets = shownWidgets(pendrels);
    shot("started-before-the-desktop");
    ASSERT_EQ(widgets.size(), 3u) << "over the desktop that came later";
    expectOutOfTheTaskbar(widgets);
    // GNOME's desktop icons are a program the shell restarts as the screen
    // settles: their window may be gone a moment.
    std::optional<Window> desk;
    waitUntil([&] { return (desk = desktopWindow(screen(), pendrels.pid())).has_value(); }, 30, 0.2);
    ASSERT_TRUE(desk);
    for (const Window& widget : widgets)
        EXPECT_GT(screen().stackIndex(widget.id), screen().stackIndex(desk->id)) << "above the desktop window";
    // The clock's clear parts are the desktop's, as the desktop beside it,
    // once the desktop that came later has drawn itself (late on a busy machine).
    const Window& clock = widgets.front();
    int black = 0;
    waitUntil(
        [&] {
            const QImage beside = screen().grab(clock.frame.translated(clock.frame.width() + 700, 0));
            const QImage shown = screen().grab(clock.frame);
            black = 0;
            for (int y = 0; y < shown.height(); y += 2)
                for (int x = 0; x < shown.width(); x += 2)
                    black += nearBlack(shown.pixel(x, y) & 0xFFFFFF) && !nearBlack(beside.pixel(x, y) & 0xFFFFFF);
            return black < 20;
        },
        10, 0.25);
    EXPECT_LT(black, 20) << "no black box where the desktop came later";
}

TEST_P(DesktopJourneyTest, TheCompositorStartsAfterPendrelsAndTheWallpaperChanges)
{
    const Session& session = GetParam();
    START_THE_SESSION();
    Pendrels& pendrels = start();
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 40));
    ASSERT_EQ(shownWidgets(pendrels).size(), 3u);
    if (!session.compositing) {
        if (!setCompositing(*desktop, session, true))
            GTEST_SKIP() << session.label() << " cannot switch its compositor on here";
        sleepFor(1.5);
        const std::vector<Window> widgets = shownWidgets(pendrels, 10);
        shot("compositor-started");
        EXPECT_EQ(widgets.size(), 3u) << "the widgets show once the compositor runs";
        setCompositing(*desktop, session, false);
        sleepFor(1);
    }

    // Two wallpapers of one colour each: the clock's clear parts follow.
    const std::vector<Window> widgets = shownWidgets(pendrels, 10);
    ASSERT_EQ(widgets.size(), 3u);
    const Window& clock = widgets.front();
    // Low on its left, where it has no text and the browser does not reach.
    const QPoint corner(clock.frame.x() + 10, clock.frame.bottom() - 6);
    for (const uint32_t color : {0xc83020u, 0x30a040u}) {
        SCOPED_TRACE(color);
        // A file of its own for each: a desktop reads a picture it shows once.
        const std::string name = color == 0xc83020u ? "red" : "green";
        if (!setWallpaper(*desktop, session, solidPicture(name, color, screen().size())))
            GTEST_SKIP() << session.label() << " has no wallpaper tool here";
        const bool red = color == 0xc83020u;
        const bool followed = waitUntil(
            [&] {
                const uint32_t seen = screen().pixel(corner.x(), corner.y());
                return red ? channel(seen, 16) > channel(seen, 8) + 20 : channel(seen, 8) > channel(seen, 16) + 20;
            },
            15, 0.2);
        EXPECT_TRUE(followed) << "the clear parts show the new wallpaper: " << std::hex
                              << screen().pixel(corner.x(), corner.y());
        shot(red ? "red-wallpaper" : "green-wallpaper");
    }
    EXPECT_TRUE(widgetsShowText(widgets));
}

// The status item in the desktop's own panel: the icon shows there, and a
// click on it opens the status menu at it.
// The status item shows in the desktop's own panel and opens its menu at
// itself; the Widgets list there hides a widget, and the desktop shows where
// it was, also without a compositor; the same segment shows it again.
TEST_P(DesktopJourneyTest, TheStatusItemInTheDesktopsPanelOpensItsMenuAndHidesAWidget)
{
    START_THE_SESSION();
    if (panels(screen()).empty())
        GTEST_SKIP() << GetParam().label() << " has no panel with a tray";
    // The desktop as it stays, once its icons and picture have come.
    QImage desktopShot = screen().grab();
    waitUntil(
        [&] {
            sleepFor(1.5);
            const QImage now = screen().grab();
            const bool settled = now == desktopShot;
            desktopShot = now;
            return settled;
        },
        30, 0);
    Pendrels& pendrels = start();
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 40));
    const std::vector<Window> widgets = shownWidgets(pendrels);
    ASSERT_EQ(widgets.size(), 3u);
    const std::string icon = std::string(PENDRELS_SOURCE_DIR) + "/Resources/status.png";
    // A click on the glyph that is the status item opens the menu at it; a
    // glyph of a like shape (a taskbar button's) opens none, and the icon
    // may come into the tray later.
    std::vector<QPoint> tried;
    std::optional<QPoint> opened;
    std::optional<Window> menu;
    auto newWindowOfPendrels = [&](const std::vector<xcb_window_t>& before,
                                   const std::function<bool(const Window&)>& is, double seconds) {
        std::optional<Window> found;
        waitUntil(
            [&] {
                for (const Window& window : pendrels.windows())
                    if (std::find(before.begin(), before.end(), window.id) == before.end() && is(window)) {
                        found = window;
                        return true;
                    }
                return false;
            },
            seconds, 0.2);
        return found;
    };
    auto idsNow = [&] {
        std::vector<xcb_window_t> ids;
        for (const Window& window : pendrels.windows())
            ids.push_back(window.id);
        return ids;
    };
    auto opensTheMenu = [&](const QPoint& place) {
        const std::vector<xcb_window_t> before = idsNow();
        screen().click(place.x(), place.y());
        menu = newWindowOfPendrels(
            before,
            [&](const Window& w) {
                return w.frame.height() > 150 && w.frame.adjusted(-60, -60, 60, 60).contains(place);
            },
            8);
        if (!menu)
            screen().key("Escape");
        return menu.has_value();
    };
    waitUntil(
        [&] {
            for (const QPoint& place : findStatusIcons(screen(), icon)) {
                if (tried.size() >= 5)
                    return true;
                if (std::any_of(tried.begin(), tried.end(),
                                [&](const QPoint& p) { return (p - place).manhattanLength() < 16; }))
                    continue;
                tried.push_back(place);
                if (tried.size() == 1)
                    shot("panel-with-the-icon");
                if (opensTheMenu(place)) {
                    opened = place;
                    return true;
                }
            }
            return false;
        },
        40, 0.5);
    shot("status-menu");
    ASSERT_FALSE(tried.empty()) << "the status icon shows in the panel";
    ASSERT_TRUE(opened) << "the status menu opens at the icon (first tried at " << tried.front().x() << ", "
                        << tried.front().y() << ")";

    // Its third row, below About and Check for Update, lists the widgets; the
    // first segment of a row (24 high, its segments 82 to 4 from its right)
    // shows or hides that widget. The clock is the first.
    auto toggleTheClock = [&]() {
        const std::vector<xcb_window_t> before = idsNow();
        screen().move(menu->frame.left() + 40, menu->frame.top() + 55);
        const std::optional<Window> list = newWindowOfPendrels(
            before, [](const Window& w) { return w.frame.height() >= 72; }, 10);
        if (!list)
            return false;
        const int margin = std::max(0, (list->frame.height() - 3 * 24) / 2);
        const QPoint hide(list->frame.left() + list->frame.width() - margin - 69, list->frame.top() + margin + 12);
        // Along the row to its segment, as a pointer goes, so the list stays.
        screen().move(list->frame.left() + list->frame.width() / 2, hide.y());
        sleepFor(0.3);
        screen().click(hide.x(), hide.y());
        sleepFor(0.5);
        shot("widgets-list");
        // A click on the desktop, away from everything, closes the menus.
        screen().click(desktop->options().width / 2, desktop->options().height - 150);
        return waitUntil(
            [&] {
                const std::vector<Window> now = pendrels.windows();
                return std::none_of(now.begin(), now.end(),
                                    [&](const Window& w) { return w.id == menu->id || w.id == list->id; });
            },
            10);
    };
    const Window& clock = widgets.front();
    // The pixels of the clock's left part (the browser may cover its right
    // end) that differ from the desktop beneath.
    const QRect text(clock.frame.topLeft(), QSize(180, clock.frame.height()));
    auto unlikeTheDesktop = [&] {
        const QImage now = screen().grab(text);
        int unlike = 0;
        for (int y = 0; y < now.height(); y += 2)
            for (int x = 0; x < now.width(); x += 2) {
                const uint32_t a = now.pixel(x, y), b = desktopShot.pixel(text.x() + x, text.y() + y);
                if (std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
                        std::abs(channel(a, 0) - channel(b, 0)) >
                    60)
                    ++unlike;
            }
        return unlike;
    };
    const int samples = (text.width() / 2) * (text.height() / 2);
    ASSERT_GT(unlikeTheDesktop(), samples / 20) << "the clock shows over the desktop";
    ASSERT_TRUE(toggleTheClock()) << "the Widgets row opens the list of widgets";
    EXPECT_TRUE(waitUntil([&] { return unlikeTheDesktop() < samples / 50; }, 10))
        << "hidden: the desktop shows where the clock was (" << unlikeTheDesktop() << " of " << samples
        << " pixels unlike it)";
    shot("clock-hidden");

    ASSERT_TRUE(opensTheMenu(*opened)) << "the menu opens again";
    ASSERT_TRUE(toggleTheClock());
    EXPECT_TRUE(widgetsShowText({clock}, 10)) << "shown again";
    shot("clock-shown");
}

INSTANTIATE_TEST_SUITE_P(Sessions, DesktopJourneyTest, testing::ValuesIn(sessionsToTest()), sessionName);
