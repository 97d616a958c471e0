// The bar and the drawer as a user meets them: shown from the status menu,
// a bundle row of the browser dropped on each runs there, and both come back,
// with what they hold, after a restart.
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Program;

namespace {

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BarDrawerJourneyTest : public ProgramDesktopTest {
protected:
    DesktopOptions desktopOptions() const override { return withTray(GetParam()); }

    // A home that has seen one start, whose browser lists first a bundle
    // of ours that notes each of its runs.
    void seedHome()
    {
        {
            Pendrels& first = start();
            ASSERT_TRUE(first.waitForWindow("^Pendrels$", 30)) << "the browser opens on a fresh home";
            ASSERT_TRUE(first.quit());
            program.reset();
        }
        m_bundle = writeBundle(Home::dataFolder() + "/Bundles", "Beacon",
                               "echo run >> \"" + runsFile() + "\"; echo BEACON BEACON BEACON", 2,
                               "<key>defaultFont</key><true/>");
        std::string preferences = contentsOf(Home::preferencesFile());
        const size_t list = preferences.find("<array>", preferences.find("<key>browserScripts</key>"));
        ASSERT_NE(list, std::string::npos) << preferences;
        preferences.insert(list + 7, "<string>" + m_bundle + "</string>");
        TestEnvironment::writeFile(Home::preferencesFile(), preferences);
    }

    std::string runsFile() const { return Home::path() + "/runs"; }

    // Picks a row of the status menu with the keyboard: `down` rows from the
    // top, then, when `sub` is given, that row of its submenu.
    bool statusMenu(Pendrels& pendrels, int down, int sub = 0)
    {
        const size_t before = pendrels.windows().size();
        screen().click(desktop->options().width - 13, desktop->options().height - 13);
        if (!waitUntil([&] { return pendrels.windows().size() > before; }, 10))
            return false;
        for (int i = 0; i < down; ++i)
            screen().key("Down");
        if (sub > 0) {
            screen().key("Right");
            sleepFor(0.3);
            for (int i = 1; i < sub; ++i)
                screen().key("Down");
        }
        screen().key("Return");
        return true;
    }
    // About, Check for Update, Widgets, New, File, Start Editing, Snap to
    // Grid, Refresh All, then the bar's and the drawer's submenus.
    bool toggleBar(Pendrels& pendrels) { return statusMenu(pendrels, 9, 1); }
    bool toggleDrawer(Pendrels& pendrels) { return statusMenu(pendrels, 10, 1); }

    // The bar: a window of ours along the top edge, as wide as the screen.
    std::optional<Window> bar(Pendrels& pendrels)
    {
        for (const Window& window : pendrels.windows())
            if (window.frame.top() <= 0 && window.frame.bottom() >= 0 &&
                window.frame.width() == desktop->options().width && window.frame.height() < 200)
                return window;
        return std::nullopt;
    }
    // The drawer: a tall window of ours at the left edge.
    std::optional<Window> drawer(Pendrels& pendrels)
    {
        for (const Window& window : pendrels.windows())
            if (window.frame.left() <= 0 && window.frame.right() >= 0 &&
                window.frame.height() > desktop->options().height - 40)
                return window;
        return std::nullopt;
    }

    // The browser's first bundle row (below the tabs), where a drag starts.
    QPoint firstRow(const Window& browser) const { return browser.frame.topLeft() + QPoint(120, 53); }

    // A drag as a hand makes it: press, a few moves on the way, a rest at the
    // target (where the edge window slides out), release.
    void dragTo(QPoint from, QPoint edge, QPoint to)
    {
        screen().move(from.x(), from.y());
        sleepFor(0.2);
        screen().press();
        for (int i = 1; i <= 8; ++i) {
            screen().move(from.x() + (edge.x() - from.x()) * i / 8, from.y() + (edge.y() - from.y()) * i / 8);
            sleepFor(0.05);
        }
        sleepFor(1.5);
        for (int i = 1; i <= 6; ++i) {
            screen().move(edge.x() + (to.x() - edge.x()) * i / 6, edge.y() + (to.y() - edge.y()) * i / 6);
            sleepFor(0.1);
        }
        sleepFor(0.5);
        screen().release();
    }

    std::string m_bundle;
};

}   // namespace

// Shown from the status menu, the bar hangs from the top of a screen with no
// menu bar and the drawer parks at the left edge; each says it is empty.
// A bundle dragged from the browser onto each runs there; after a restart
// both show again, with their bundles running.
TEST_P(BarDrawerJourneyTest, ABundleDroppedOnTheBarAndTheDrawerRunsThereAndBothComeBack)
{
    ASSERT_NO_FATAL_FAILURE(seedHome());
    {
        Pendrels& pendrels = start();
        const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
        ASSERT_TRUE(browser) << "the browser opens on a fresh home";
        shot("browser");

        ASSERT_TRUE(toggleBar(pendrels));
        ASSERT_TRUE(waitUntil([&] { return bar(pendrels).has_value(); }, 10)) << "Show Bar shows the bar";
        sleepFor(1);
        const Window shown = *bar(pendrels);
        EXPECT_EQ(shown.frame.top(), 0) << "at the very top of a screen with no menu bar";
        shot("bar-empty");
        EXPECT_GT(brightPixels(screen().grab(shown.frame), 150), 30) << "the empty bar says what to do";

        ASSERT_TRUE(toggleDrawer(pendrels));
        ASSERT_TRUE(waitUntil([&] { return drawer(pendrels).has_value(); }, 10)) << "Show Drawer shows the drawer";
        const Window parked = *drawer(pendrels);
        EXPECT_GE(parked.frame.top(), shown.frame.top()) << "from the top of the screen";
        EXPECT_LE(parked.frame.top(), 0) << "not 22 pixels down";
        // Resting on its edge slides it out; empty, it says what to do.
        screen().move(4, 400);
        EXPECT_TRUE(waitUntil([&] { return drawer(pendrels) && drawer(pendrels)->frame.left() >= 0; }, 10))
            << "the drawer slides out";
        sleepFor(0.5);
        shot("drawer-empty");
        if (const std::optional<Window> out = drawer(pendrels)) {
            EXPECT_GT(brightPixels(screen().grab(out->frame), 150), 30) << "the empty drawer says what to do";
        }
        screen().move(900, 400);
        EXPECT_TRUE(waitUntil([&] { return drawer(pendrels) && drawer(pendrels)->frame.left() < 0; }, 10))
            << "and goes back when the pointer leaves";

        EXPECT_EQ(linesOf(runsFile()), 0) << "nothing of the bundle runs before it is placed";
        const QPoint row = firstRow(*browser);
        dragTo(row, QPoint(640, 4), QPoint(200, 30));
        EXPECT_TRUE(waitUntil([&] { return linesOf(runsFile()) > 0; }, 20)) << "the bundle dropped on the bar runs";
        sleepFor(1);
        shot("bar-with-bundle");
        const std::optional<Window> filled = bar(pendrels);
        ASSERT_TRUE(filled);
        EXPECT_GT(brightPixels(screen().grab(filled->frame), 150), 60) << "and shows its output on the bar";

        const int barRuns = linesOf(runsFile());
        dragTo(row, QPoint(2, 400), QPoint(120, 400));
        EXPECT_TRUE(waitUntil([&] { return linesOf(runsFile()) > barRuns + 1; }, 20))
            << "the bundle dropped on the drawer runs too";
        sleepFor(1);
        shot("drawer-with-bundle");
        ASSERT_TRUE(program->quit());
        const std::string preferences = contentsOf(Home::preferencesFile());
        EXPECT_NE(preferences.find("barScripts"), std::string::npos);
        EXPECT_NE(preferences.find("sideBarScripts"), std::string::npos);
    }

    std::filesystem::remove(runsFile());
    Pendrels& again = start();
    EXPECT_TRUE(waitUntil([&] { return bar(again).has_value() && drawer(again).has_value(); }, 30))
        << "the bar and the drawer come back after a restart";
    EXPECT_TRUE(waitUntil([&] { return linesOf(runsFile()) >= 2; }, 30)) << "with their bundles running";
    sleepFor(1);
    shot("after-restart");
}

// The clock has a font of its own, so the bar shows a picture of its output
// measured within the bar's unbounded width: its first line, not a column
// of single characters.
TEST_P(BarDrawerJourneyTest, AWidgetWithAFontOfItsOwnShowsItsFirstLineOnTheBar)
{
    Pendrels& pendrels = start();
    const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser) << "the browser opens on a fresh home, the clock first";
    ASSERT_TRUE(toggleBar(pendrels));
    ASSERT_TRUE(waitUntil([&] { return bar(pendrels).has_value(); }, 10)) << "Show Bar shows the bar";
    sleepFor(1);
    dragTo(firstRow(*browser), QPoint(640, 4), QPoint(200, 30));
    // Columns of the bar's left part that hold bright text.
    auto textColumns = [&] {
        const std::optional<Window> shown = bar(pendrels);
        if (!shown)
            return 0;
        const QImage image = screen().grab(QRect(shown->frame.topLeft(), QSize(400, shown->frame.height())));
        int columns = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) > 200) {
                    ++columns;
                    break;
                }
        return columns;
    };
    // "12:34:56" in the clock's bold 20 points lights about 70 columns; a
    // single digit about 12.
    EXPECT_TRUE(waitUntil([&] { return textColumns() > 40; }, 20)) << "the clock's time shows on the bar";
    shot("clock-on-bar");
}

INSTANTIATE_TEST_SUITE_P(Desktops, BarDrawerJourneyTest, testing::Values(composited(), plain()), desktopName);
