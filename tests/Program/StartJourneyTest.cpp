// A new user's first start: the browser and the built-in widgets.
#include "ProgramTest.h"

#include <fstream>
#include <sstream>

using namespace Program;

namespace {

// Drives a running pendrels with pointer and keys through first and later starts, and judges it by
// its X windows, the pixels on screen and the preferences it leaves on disk. Two fixtures run
// their tests on both a composited and a plain desktop; the one between them keeps the base
// fixture's single desktop. A test that sends input waits for the browser first, because its
// clicks are computed from the browser's frame.
class StartJourneyTest : public ProgramDesktopTest {};

}   // namespace

TEST_P(StartJourneyTest, AFreshHomeShowsTheBrowserAndTheBuiltInWidgets)
{
    Pendrels& pendrels = start();
    const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser) << "the browser opens on a fresh home";
    EXPECT_TRUE(screen().grab().rect().contains(browser->frame)) << "fully on screen";

    // The clock (260 x 100) and two smaller widgets show their text.
    std::vector<Window> widgets;
    // The list is rebuilt on every poll, so a widget is not counted twice, and a fourth match
    // would fail as surely as a missing one. Only the left 180 of the 260 columns are searched for
    // text, as the grab is of the screen and the browser may cover the rest.
    const bool shown = waitUntil(
        [&] {
            widgets.clear();
            for (const Window& window : pendrels.windows())
                if (window.id != browser->id && window.frame.width() == 260 &&
                    brightPixels(screen().grab(QRect(window.frame.topLeft(), QSize(180, window.frame.height())))) > 40)
                    widgets.push_back(window);
            return widgets.size() == 3;
        },
        30);
    shot("fresh-home");
    EXPECT_TRUE(shown) << widgets.size() << " widgets show text";
}

INSTANTIATE_TEST_SUITE_P(Desktops, StartJourneyTest, testing::Values(composited(), plain()), desktopName);

namespace {

// A desktop with no tray, as stock GNOME is: the browser is the way in.
class NoTrayJourneyTest : public ProgramTest {};

}   // namespace

TEST_F(NoTrayJourneyTest, ASecondStartBringsTheBrowserBackAndItsMenuOffersTheStatusMenu)
{
    Pendrels& pendrels = start();
    std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser);
    // The click gives the browser the keyboard, so that alt+F4 goes to it.
    screen().click(browser->frame.center().x(), browser->frame.top() + 12);
    screen().key("alt+F4");
    ASSERT_TRUE(pendrels.waitUntilGone("^Pendrels$")) << "the window manager closes the browser";

    EXPECT_EQ(pendrels.handOff({}), 0);
    browser = pendrels.waitForWindow("^Pendrels$", 20);
    ASSERT_TRUE(browser) << "a second start with no files shows the browser again";
    shot("browser-again");

    // The gear menu's last row holds the status menu; its last row quits.
    const size_t before = pendrels.windows().size();
    screen().click(browser->frame.left() + 30, browser->frame.bottom() - 18);
    // Both waits compare with the count taken before the click: the menu makes it before + 1, the
    // submenu before + 2.
    ASSERT_TRUE(waitUntil([&] { return pendrels.windows().size() > before; }, 10)) << "the gear menu opens";
    screen().key("Up");
    screen().key("Right");
    ASSERT_TRUE(waitUntil([&] { return pendrels.windows().size() > before + 1; }, 10)) << "its Pendrels submenu opens";
    shot("status-menu-in-browser");
    screen().key("Up");
    screen().key("Return");
    // The program ends by itself here, so TearDown finds it no longer running and sends no
    // SIGTERM; the exit status has to be checked in the test.
    EXPECT_TRUE(pendrels.process().waitFor(30)) << "Quit Pendrels from the browser ends the program";
    EXPECT_EQ(pendrels.process().exitStatus(), 0);
}

namespace {

class LaterStartJourneyTest : public ProgramDesktopTest {};

}   // namespace

// The browser, dragged by its title bar elsewhere, is there at the next start.
TEST_P(LaterStartJourneyTest, TheBrowserOpensWhereItWasLeft)
{
    // Outlives the block, while the reference to the first program must not be used once it is
    // reset.
    QRect moved;
    {
        Pendrels& pendrels = start();
        const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
        ASSERT_TRUE(browser);
        // Eight pixels above the frame, since the frame leaves out the window manager's title bar.
        const QPoint title(browser->frame.center().x(), browser->frame.top() - 8);
        screen().drag(title, title + QPoint(300, 120), 20);
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::optional<Window> now = pendrels.waitForWindow("^Pendrels$", 1);
                // With the browser first at x 100, the wait ends once its left edge passes 300;
                // the drag aims at 400. A poll that finds no window yields a null rectangle, whose
                // left edge is 0.
                moved = now ? now->frame : QRect();
                return moved.left() > browser->frame.left() + 200;
            },
            10))
            << "the browser follows its title bar";
        sleepFor(1);
        ASSERT_TRUE(program->quit());
        // start() builds the new program before it lets go of the old one, so the old one is
        // dropped first.
        program.reset();
    }
    Pendrels& again = start();
    const std::optional<Window> browser = again.waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser);
    sleepFor(2);
    shot("browser-where-left");
    // The distance is x and y added: 2 and 2 off passes, 3 and 2 fails.
    EXPECT_LE((browser->frame.topLeft() - moved.topLeft()).manhattanLength(), 4)
        << browser->frame.left() << "," << browser->frame.top() << " instead of " << moved.left() << "," << moved.top();
    EXPECT_TRUE(screen().grab().rect().contains(browser->frame)) << "fully on screen";
}

// The pendspaces of a fresh home list the default one once.
TEST_P(LaterStartJourneyTest, TheDefaultPendspaceIsListedOnce)
{
    Pendrels& pendrels = start();
    const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser);
    // The Pendspaces tab.
    screen().click(browser->frame.left() + 135, browser->frame.top() + 12);
    sleepFor(1.5);
    shot("pendspaces");
    // Quits before the file is read, so that it holds what the program saves on its way out.
    ASSERT_TRUE(program->quit());
    std::ifstream in(Home::preferencesFile());
    std::stringstream text;
    text << in.rdbuf();
    const std::string preferences = text.str();
    const size_t list = preferences.find("<key>workspaces</key>");
    ASSERT_NE(list, std::string::npos);
    // Cut at the first closing array tag, so that mentions of the pendspace elsewhere in the
    // preferences do not count.
    const std::string known = preferences.substr(list, preferences.find("</array>", list) - list);
    int defaults = 0;
    // The "<" ties a match to the end of a value; a longer path going on after the name is passed
    // over.
    for (size_t at = known.find("Default.pendspace<"); at != std::string::npos;
         at = known.find("Default.pendspace<", at + 1))
        ++defaults;
    EXPECT_EQ(defaults, 1) << known;
}

// A click on a bundle row, then Delete: the first press asks whether to
// remove it.
TEST_P(LaterStartJourneyTest, TheFirstDeleteAfterAClickOnABundleRowAsks)
{
    Pendrels& pendrels = start();
    const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser);
    sleepFor(1);
    // The third row (Uptime), on its name.
    screen().click(browser->frame.left() + 120, browser->frame.top() + 170);
    sleepFor(0.5);
    screen().key("Delete");
    const bool asked = waitUntil(
        [&] {
            for (const Window& window : pendrels.windows())
                if (window.hasType("_NET_WM_WINDOW_TYPE_DIALOG") || window.hasState("_NET_WM_STATE_MODAL"))
                    return true;
            return false;
        },
        10);
    shot("delete-asks");
    EXPECT_TRUE(asked) << "the first Delete asks";
    // Escape is sent only to a question that is there; otherwise it would go to whatever holds the
    // keyboard.
    if (asked)
        screen().key("Escape");
}

INSTANTIATE_TEST_SUITE_P(Desktops, LaterStartJourneyTest, testing::Values(composited(), plain()), desktopName);
