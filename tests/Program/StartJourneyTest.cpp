// A new user's first start: the browser and the built-in widgets.
#include "ProgramTest.h"

using namespace Program;

namespace {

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
    ASSERT_TRUE(waitUntil([&] { return pendrels.windows().size() > before; }, 10)) << "the gear menu opens";
    screen().key("Up");
    screen().key("Right");
    ASSERT_TRUE(waitUntil([&] { return pendrels.windows().size() > before + 1; }, 10)) << "its Pendrels submenu opens";
    shot("status-menu-in-browser");
    screen().key("Up");
    screen().key("Return");
    EXPECT_TRUE(pendrels.process().waitFor(30)) << "Quit Pendrels from the browser ends the program";
    EXPECT_EQ(pendrels.process().exitStatus(), 0);
}
