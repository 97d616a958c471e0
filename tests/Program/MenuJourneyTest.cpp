// The status menu as a user meets it: the keys it shows work from a focused
// window of the program, About Pendrels says what the program is, and a
// logout while the menu is open still quits.
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Program;

namespace {

class MenuJourneyTest : public ProgramDesktopTest {
protected:
    DesktopOptions desktopOptions() const override { return withTray(GetParam()); }

    // The browser, clicked on its empty lower part so that it has the keyboard.
    std::optional<Window> focusedBrowser(Pendrels& pendrels)
    {
        std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
        if (!browser)
            return browser;
        screen().click(browser->frame.left() - 4 + browser->frame.width() / 2, browser->frame.top() - 8);
        sleepFor(0.5);
        return browser;
    }

    // The full-screen canvas of edit mode.
    bool editing(Pendrels& pendrels)
    {
        for (const Window& window : pendrels.windows())
            if (window.frame.width() == desktop->options().width && window.frame.height() > 600)
                return true;
        return false;
    }
};

}   // namespace

// Ctrl+E, Ctrl+R, Ctrl+, and Ctrl+Q, typed in the browser, do what their
// rows of the status menu do.
TEST_P(MenuJourneyTest, TheShortcutsOfTheStatusMenuWorkFromAFocusedWindow)
{
    Pendrels& pendrels = start();
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 30));
    const std::string bundle = writeBundle(Home::dataFolder() + "/Bundles", "Counter",
                                           "echo run >> \"" + Home::path() + "/runs\"; echo counted", 3600);
    const std::string pendspace = Home::path() + "/Keys.pendspace";
    std::filesystem::create_directories(pendspace);
    TestEnvironment::writeFile(pendspace + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>instances</key><array><dict><key>bundle</key><string>" +
                                   bundle +
                                   "</string><key>properties</key><dict>"
                                   "<key>refreshKind</key><integer>1</integer><key>refresh</key><integer>3600</integer>"
                                   "<key>padding</key><integer>6</integer><key>transparency</key><real>1</real>"
                                   "<key>windowFrame</key>"
                                   "<string>{{800, 400}, {240, 80}}</string></dict></dict></array></dict></plist>\n");
    ASSERT_EQ(pendrels.handOff({pendspace}), 0);
    const std::string runs = Home::path() + "/runs";
    ASSERT_TRUE(waitUntil([&] { return linesOf(runs) == 1; }, 30)) << "the widget runs once";

    ASSERT_TRUE(focusedBrowser(pendrels));
    screen().key("ctrl+r");
    EXPECT_TRUE(waitUntil([&] { return linesOf(runs) == 2; }, 10))
        << "Ctrl+R refreshes all: " << linesOf(runs) << " runs";

    screen().key("ctrl+e");
    EXPECT_TRUE(waitUntil([&] { return editing(pendrels); }, 10)) << "Ctrl+E starts editing";
    shot("editing");
    ASSERT_TRUE(focusedBrowser(pendrels));
    screen().key("ctrl+e");
    EXPECT_TRUE(waitUntil([&] { return !editing(pendrels); }, 10)) << "and stops it";

    ASSERT_TRUE(focusedBrowser(pendrels));
    screen().key("ctrl+,");
    const std::optional<Window> preferences = pendrels.waitForWindow("^Preferences$", 10);
    EXPECT_TRUE(preferences) << "Ctrl+, opens the preferences";
    shot("preferences");
    if (preferences) {
        EXPECT_TRUE(screen().grab().rect().contains(preferences->frame)) << "fully on screen";
        EXPECT_LE(std::abs(preferences->frame.center().x() - desktop->options().width / 2), 40) << "centred";
    }

    ASSERT_TRUE(focusedBrowser(pendrels));
    screen().key("ctrl+q");
    EXPECT_TRUE(pendrels.process().waitFor(20)) << "Ctrl+Q quits";
    EXPECT_EQ(pendrels.process().exitStatus(), 0);
}

// About Pendrels opens a window with the name, the version and what the
// program does, fully on screen.
TEST_P(MenuJourneyTest, AboutPendrelsShowsTheAboutWindow)
{
    Pendrels& pendrels = start();
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 30));
    const size_t before = pendrels.windows().size();
    screen().click(desktop->options().width - 13, desktop->options().height - 13);
    ASSERT_TRUE(waitUntil([&] { return pendrels.windows().size() > before; }, 10)) << "the status menu opens";
    screen().key("Down");
    screen().key("Return");
    const std::optional<Window> about = pendrels.waitForWindow("^About Pendrels$", 10);
    ASSERT_TRUE(about) << "an about window opens";
    sleepFor(1);
    shot("about");
    EXPECT_TRUE(screen().grab().rect().contains(about->frame)) << "fully on screen";
    const QImage content = screen().grab(about->frame);
    // Dark text on the window's light background: the name, the version and the description.
    int dark = 0;
    for (int y = 0; y < content.height(); ++y)
        for (int x = 0; x < content.width(); ++x)
            dark += qGray(content.pixel(x, y)) < 90;
    EXPECT_GT(dark, 400) << "it says something";
}

// A logout's SIGTERM while the status menu and its Widgets list are open
// quits as at any other time: the menus close, the pendspace is saved, the
// status is 0 and the scripts end.
TEST_P(MenuJourneyTest, ALogoutWhileTheStatusMenuIsOpenQuits)
{
    Pendrels& pendrels = start();
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 30));
    const std::vector<Window> shown = pendrels.windows();
    // The tray lies in the bottom right corner, the icon at its right end.
    screen().click(desktop->options().width - 13, desktop->options().height - 13);
    const std::optional<Window> menu = pendrels.waitForNewWindow(
        shown, [](const Window& w) { return w.frame.height() > 150; }, 10);
    ASSERT_TRUE(menu) << "the status menu opens";
    // Its third row opens the list of widgets.
    screen().move(menu->frame.left() + 40, menu->frame.top() + 55);
    sleepFor(1);
    shot("menus-open");
    EXPECT_TRUE(pendrels.quit(15)) << "SIGTERM with the menus open quits with status 0";
    EXPECT_TRUE(pendrels.fault().empty()) << pendrels.fault();
}

INSTANTIATE_TEST_SUITE_P(Desktops, MenuJourneyTest, testing::Values(composited(), plain()), desktopName);
