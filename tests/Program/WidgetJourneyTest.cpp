// Widgets as a user meets them: one whose script fails says so on the
// widget and runs again once fixed; widgets added one after the other each
// find a free place.
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Program;

namespace {

// Pixels of plainly red text (antialiased over a dark background).
int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += qRed(pixel) > 160 && qGreen(pixel) < 70 && qBlue(pixel) < 110;
        }
    return count;
}

// The red of the failure mark.
constexpr uint32_t kMarkRed = 0xD91A1A;

// What a pendspace entry holds beside the frame, as the program writes it
// (an entry without them would drop the bundle's own refresh and colours).
const std::string kEntryProperties =
    "<key>refreshKind</key><integer>1</integer><key>refresh</key><integer>1</integer>"
    "<key>textColor</key><array><real>1</real><real>1</real><real>1</real><real>1</real></array>"
    "<key>backgroundColor</key><array><real>0</real><real>0</real><real>0.3</real><real>0.7</real></array>"
    "<key>padding</key><integer>6</integer><key>transparency</key><real>1</real>";

std::string frameString(const QRect& frame, int screenHeight)
{
    // Cocoa's frames count from the bottom of the screen.
    const int bottom = screenHeight - frame.y() - frame.height();
    return "{{" + std::to_string(frame.x()) + ", " + std::to_string(bottom) + "}, {" + std::to_string(frame.width()) +
        ", " + std::to_string(frame.height()) + "}}";
}

struct Placed {
    std::string name;
    std::string script;
    QRect frame;   // in X coordinates (y down), as the user sees it
};

class WidgetJourneyTest : public ProgramDesktopTest {
protected:
    // Starts pendrels on the fresh home, then has it open a pendspace that
    // places the widgets (bundles installed beside the built-in ones).
    Pendrels& startWith(const std::vector<Placed>& widgets)
    {
        Pendrels& pendrels = start();
        EXPECT_TRUE(pendrels.waitForWindow("^Pendrels$", 30)) << "the browser opens on a fresh home";
        EXPECT_EQ(pendrels.handOff({pendspaceOf(widgets)}), 0);
        return pendrels;
    }

    // Installs the bundles and writes a pendspace that places them; the path
    // of the pendspace, to be opened with `pendrels PATH`.
    std::string pendspaceOf(const std::vector<Placed>& widgets)
    {
        const std::string bundles = Home::dataFolder() + "/Bundles";
        std::filesystem::create_directories(bundles);
        const int screenHeight = desktop->options().height;
        std::string entries;
        for (const Placed& widget : widgets) {
            const std::string bundle = writeBundle(bundles, widget.name, widget.script, 1);
            entries += "<dict><key>bundle</key><string>" + bundle + "</string><key>properties</key><dict>" +
                kEntryProperties + "<key>windowFrame</key><string>" + frameString(widget.frame, screenHeight) +
                "</string></dict></dict>\n";
        }
        const std::string pendspace = Home::path() + "/Journey.pendspace";
        std::filesystem::create_directories(pendspace);
        TestEnvironment::writeFile(pendspace + "/info.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                   "<key>instances</key><array>\n" +
                                       entries + "</array></dict></plist>\n");
        return pendspace;
    }

    // The program's window at exactly that frame, waited for.
    std::optional<Window> widgetAt(Pendrels& pendrels, const QRect& frame, double seconds = 30)
    {
        std::optional<Window> found;
        waitUntil(
            [&] {
                for (const Window& window : pendrels.windows())
                    if (window.frame == frame) {
                        found = window;
                        return true;
                    }
                return false;
            },
            seconds);
        return found;
    }

    // The top right corner of the widget, where its mark goes.
    int markPixels(const QRect& frame)
    {
        return pixelsNear(screen().grab(QRect(frame.right() - 23, frame.top(), 24, 24)), kMarkRed, 40);
    }

    // As an editor saves: a new file in the old one's place, without the execute bit.
    static void rewriteScript(const std::string& bundle, const std::string& script)
    {
        const std::string path = bundle + "/script.sh";
        TestEnvironment::writeFile(path + ".new", "#!/bin/sh\n" + script + "\n");
        chmod((path + ".new").c_str(), 0644);
        std::filesystem::rename(path + ".new", path);
    }
};

}   // namespace

// A widget whose script fails shows a mark; once the script is fixed on
// disk, the widget's timer runs it again and the mark goes.
TEST_P(WidgetJourneyTest, AFailingWidgetIsMarkedAndRecoversOnceFixed)
{
    const QRect frame(800, 300, 240, 80);
    Pendrels& pendrels = startWith({{"Failing", "echo partial output; echo 'the disk is on fire' >&2; exit 1", frame}});
    const std::optional<Window> widget = widgetAt(pendrels, frame);
    ASSERT_TRUE(widget) << "the widget is placed";

    EXPECT_TRUE(waitUntil([&] { return markPixels(frame) > 30; }, 20)) << "the failed run is marked";
    EXPECT_GT(brightPixels(screen().grab(QRect(frame.left(), frame.top(), 160, frame.height()))), 40)
        << "what it printed still shows";
    shot("failing-marked");
    EXPECT_NE(pendrels.output().find("the disk is on fire"), std::string::npos)
        << "its standard error still reaches the terminal";

    rewriteScript(Home::dataFolder() + "/Bundles/Failing.pendrel", "echo all good now");
    EXPECT_TRUE(waitUntil([&] { return markPixels(frame) < 5; }, 20)) << "the next run after the fix clears the mark";
    shot("fixed");
    const QImage fixed = screen().grab(frame);
    EXPECT_GT(brightPixels(fixed), 40) << "and shows its output";
}

// Widgets added one after the other (here imported configurations of one
// bundle, whose stored frames are all the same) each go to a free place.
TEST_P(WidgetJourneyTest, WidgetsAddedInARowDoNotOverlap)
{
    const QRect frame(800, 300, 240, 80);
    Pendrels& pendrels = startWith({{"Note", "echo a note", frame}});
    ASSERT_TRUE(widgetAt(pendrels, frame)) << "the first one is placed";

    const std::string configuration = Home::path() + "/Note.pendrelconfig";
    TestEnvironment::writeFile(configuration,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>bundle</key><string>" +
                                   Home::dataFolder() + "/Bundles/Note.pendrel</string><key>properties</key><dict>" +
                                   kEntryProperties + "<key>windowFrame</key><string>" +
                                   frameString(frame, desktop->options().height) + "</string></dict></dict></plist>\n");
    const auto notes = [&] {
        std::vector<QRect> frames;
        for (const Window& window : pendrels.windows())
            if (window.frame.size() == frame.size())
                frames.push_back(window.frame);
        return frames;
    };
    for (int added = 1; added <= 2; ++added) {
        EXPECT_EQ(pendrels.handOff({configuration}), 0);
        EXPECT_TRUE(waitUntil([&] { return int(notes().size()) == 1 + added; }, 20)) << "added " << added;
    }
    shot("added-in-a-row");
    std::vector<Window> widgets;
    for (const Window& window : pendrels.windows())
        if (window.frame.width() < 400)   // the widgets, not the browser
            widgets.push_back(window);
    ASSERT_EQ(notes().size(), 3u);
    for (size_t i = 0; i < widgets.size(); ++i) {
        EXPECT_TRUE(screen().grab().rect().contains(widgets[i].frame)) << "on screen";
        for (size_t j = i + 1; j < widgets.size(); ++j)
            EXPECT_FALSE(widgets[i].frame.intersects(widgets[j].frame))
                << widgets[i].frame.x() << "," << widgets[i].frame.y() << " covers " << widgets[j].frame.x() << ","
                << widgets[j].frame.y();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, WidgetJourneyTest, testing::Values(composited(), plain()), desktopName);

namespace {

// Edit mode, reached as a user reaches it: the status item's menu.
class EditModeJourneyTest : public WidgetJourneyTest {
protected:
    DesktopOptions desktopOptions() const override { return withTray(GetParam()); }

    // Clicks the status item and picks "Start Editing" (or "Stop Editing",
    // the same row) with the keyboard; whether the menu came up.
    bool toggleEditMode(Pendrels& pendrels)
    {
        const std::vector<Window> shown = pendrels.windows();
        const size_t before = shown.size();
        // The tray of the session lies in the bottom right corner, the icon at its right end.
        screen().click(desktop->options().width - 13, desktop->options().height - 13);
        // The menu: a new window (a tool tip may go at the same time).
        if (!pendrels.waitForNewWindow(
                shown, [](const Window&) { return true; }, 10))
            return false;
        // About, Check for Update, Widgets, New, File, then the edit row.
        for (int i = 0; i < 6; ++i)
            screen().key("Down");
        screen().key("Return");
        // The menu goes; the canvas comes or goes with it.
        return waitUntil(
            [&] {
                const size_t now = pendrels.windows().size();
                return now + 1 >= before && now <= before + 1;
            },
            10);
    }

    // The full-screen canvas of edit mode.
    bool editing(Pendrels& pendrels)
    {
        for (const Window& window : pendrels.windows())
            if (window.frame.width() == desktop->options().width && window.frame.height() > 600)
                return true;
        return false;
    }

    // The built-in widgets of the default pendspace (clock, disk space,
    // uptime: 260 wide at the screen's left), once each shows its text;
    // the clock first.
    std::vector<Window> builtInWidgets(Pendrels& pendrels, xcb_window_t browser)
    {
        std::vector<Window> widgets;
        waitUntil(
            [&] {
                widgets.clear();
                for (const Window& window : pendrels.windows())
                    if (window.id != browser && window.frame.width() == 260 && textShown(window.frame))
                        widgets.push_back(window);
                return widgets.size() == 3;
            },
            30, 0.2);
        std::sort(widgets.begin(), widgets.end(),
                  [](const Window& a, const Window& b) { return a.frame.y() < b.frame.y(); });
        return widgets;
    }

    // A picture on the root window, as feh or hsetroot set it: a blue
    // gradient from top to bottom.
    bool setDesktopPicture()
    {
        const auto shown = [&] {
            return pixelsNear(screen().grab(QRect(0, 0, 20, 20)), 0x204080, 24) > 300 &&
                pixelsNear(screen().grab(QRect(0, screen().size().height() / 2 - 10, 20, 20)), 0x6080B0, 24) > 300;
        };
        // xcompmgr, busy starting on a loaded machine, may miss the root's
        // new picture: the setter is run again, as a user would.
        for (int attempt = 0; attempt < 3; ++attempt) {
            Process& setter =
                desktop->launch({"hsetroot", "-add", "#204080", "-add", "#A0C0E0", "-gradient", "0"}, "hsetroot");
            if (!setter.waitFor(20) || setter.exitStatus() != 0)
                return false;
            if (waitUntil(shown, 5))
                return true;
        }
        return false;
    }

    // Near-black pixels in the outer two rows and columns of the frame: its
    // clear parts and background, none of which is black over the picture.
    int blackAtTheEdges(const QRect& frame)
    {
        const QImage image = screen().grab(frame);
        int black = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (x >= 2 && y >= 2 && x < image.width() - 2 && y < image.height() - 2)
                    continue;
                const QRgb pixel = image.pixel(x, y);
                black += std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 12;
            }
        return black;
    }

    // The white text of a widget at its left, where no other window lies.
    bool textShown(const QRect& frame)
    {
        return brightPixels(screen().grab(QRect(frame.topLeft(), QSize(180, frame.height())))) > 40;
    }

    // Pixels of the picture unlike its top left one: its text and lines
    // over a plain background.
    static int inkOf(const QImage& image)
    {
        QImage plain(image.size(), image.format());
        plain.fill(image.pixel(0, 0));
        return differingPixels(image, plain);
    }

    // Over four changes of its seconds, the clock's text (at its left, where
    // no other window lies) keeps about as many bright pixels: each time is
    // a fresh paint over the same background, where ghosts of earlier
    // seconds would pile up.
    bool noGhosts(const QRect& frame)
    {
        int fewest = INT_MAX;
        int most = 0;
        for (int second = 0; second < 4; ++second) {
            sleepFor(1);
            const int bright = brightPixels(screen().grab(QRect(frame.topLeft(), QSize(180, frame.height()))));
            fewest = std::min(fewest, bright);
            most = std::max(most, bright);
        }
        return fewest > 40 && most < fewest * 3 / 2;
    }

    // The bar's strip along the widget's bottom edge is drawn.
    bool barShown(const QRect& frame)
    {
        return brightPixels(screen().grab(QRect(frame.left() + 150, frame.bottom() - 28, 80, 24)), 190) > 400;
    }
};

}   // namespace

// In edit mode the bar comes with the pointer and goes with it, also after
// a drag; its buttons and a failing widget tell what they are in tool tips.
TEST_P(EditModeJourneyTest, TheHoverBarFollowsThePointerAndToolTipsTell)
{
    const QRect frame(800, 300, 240, 80);
    Pendrels& pendrels = startWith({{"Failing", "echo partial; echo 'no route to the printer' >&2; exit 2", frame}});
    ASSERT_TRUE(widgetAt(pendrels, frame));
    ASSERT_TRUE(waitUntil([&] { return markPixels(frame) > 30; }, 20)) << "the failed run is marked";
    ASSERT_TRUE(toggleEditMode(pendrels));
    ASSERT_TRUE(waitUntil([&] { return editing(pendrels); }, 10)) << "edit mode is on";

    screen().move(frame.center().x(), frame.top() + 20);
    EXPECT_TRUE(waitUntil([&] { return barShown(frame); }, 5)) << "the bar comes with the pointer";
    const std::vector<Window> before = pendrels.windows();
    screen().move(frame.center().x() + 1, frame.top() + 22);
    const std::optional<Window> tip = pendrels.waitForNewWindow(
        before, [&](const Window& window) { return window.frame.top() > frame.top() && window.frame.height() < 200; });
    shot("failure-tool-tip");
    EXPECT_TRUE(tip) << "hovering a failed widget shows a tool tip";

    screen().move(100, 700);
    EXPECT_TRUE(waitUntil([&] { return !barShown(frame); }, 5)) << "the bar goes when the pointer leaves";

    // A drag moves the widget; the pointer then leaves it at once.
    screen().move(frame.left() + 60, frame.top() + 20);
    ASSERT_TRUE(waitUntil([&] { return barShown(frame); }, 5));
    screen().drag(QPoint(frame.left() + 60, frame.top() + 20), QPoint(frame.left() + 160, frame.top() + 120));
    // Snapped to the grid: near where the pointer took it.
    QRect moved;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const Window& window : pendrels.windows())
                if (window.frame.size() == frame.size() && window.frame.left() > frame.left() + 60)
                    moved = window.frame;
            return !moved.isNull();
        },
        10))
        << "the widget follows the drag";
    screen().move(100, 700);
    EXPECT_TRUE(waitUntil([&] { return !barShown(moved); }, 5)) << "the bar goes after a drag too";
    shot("after-drag");

    // The refresh button's tool tip.
    screen().move(moved.left() + 90, moved.bottom() - 14);
    ASSERT_TRUE(waitUntil([&] { return barShown(moved); }, 5));
    const std::vector<Window> beforeTip = pendrels.windows();
    screen().move(moved.left() + 91, moved.bottom() - 15);
    EXPECT_TRUE(pendrels.waitForNewWindow(beforeTip, [&](const Window& window) {
        return window.frame.height() < 60 && window.frame.top() > moved.top();
    })) << "the bar's buttons have tool tips";
    shot("button-tool-tip");
}

// The style popover: a colour picked in the colour panel reaches the
// widget, Escape closes the popover, and so does the end of edit mode.
TEST_P(EditModeJourneyTest, AColourFromThePanelReachesTheWidgetAndEscapeClosesThePopover)
{
    const QRect frame(800, 300, 240, 80);
    Pendrels& pendrels = startWith({{"Note", "echo a note", frame}});
    ASSERT_TRUE(widgetAt(pendrels, frame));
    ASSERT_TRUE(toggleEditMode(pendrels));
    ASSERT_TRUE(waitUntil([&] { return editing(pendrels); }, 10));

    screen().move(frame.center().x(), frame.top() + 20);
    ASSERT_TRUE(waitUntil([&] { return barShown(frame); }, 5));
    // The style button: second on the bar, after the actions pull-down.
    std::vector<Window> before = pendrels.windows();
    screen().click(frame.left() + 58, frame.bottom() - 15);
    const std::optional<Window> popover =
        pendrels.waitForNewWindow(before, [](const Window& window) { return window.frame.height() > 300; });
    ASSERT_TRUE(popover) << "the style popover opens";
    shot("style-popover");
    EXPECT_TRUE(screen().grab().rect().contains(popover->frame)) << "fully on screen";

    screen().key("Escape");
    EXPECT_TRUE(waitUntil(
        [&] {
            return !pendrels.windowAt(popover->frame.center()) ||
                pendrels.windowAt(popover->frame.center())->id != popover->id;
        },
        5))
        << "Escape closes the popover";

    screen().move(frame.center().x(), frame.top() + 20);
    ASSERT_TRUE(waitUntil([&] { return barShown(frame); }, 5));
    before = pendrels.windows();
    screen().click(frame.left() + 58, frame.bottom() - 15);
    const std::optional<Window> again =
        pendrels.waitForNewWindow(before, [](const Window& window) { return window.frame.height() > 300; });
    ASSERT_TRUE(again);
    // The text colour's swatch opens the colour panel.
    before = pendrels.windows();
    screen().click(again->frame.left() + 151, again->frame.top() + 86);
    const std::optional<Window> panel =
        pendrels.waitForNewWindow(before, [](const Window& window) { return window.title == "Colors"; });
    ASSERT_TRUE(panel) << "the colour panel opens";
    shot("colour-panel");
    EXPECT_TRUE(screen().grab().rect().contains(panel->frame)) << "fully on screen";
    // The panel's red basic colour, then OK.
    screen().click(panel->frame.left() + 50, panel->frame.top() + 112);
    screen().key("Return");
    EXPECT_TRUE(pendrels.waitUntilGone("^Colors$", 5)) << "OK closes the panel";
    EXPECT_TRUE(waitUntil([&] { return redPixels(screen().grab(frame)) > 8; }, 5))
        << "the colour reaches the widget's text";
    screen().key("Escape");
    EXPECT_TRUE(waitUntil(
        [&] {
            return !pendrels.windowAt(again->frame.center()) ||
                pendrels.windowAt(again->frame.center())->id != again->id;
        },
        5))
        << "the keyboard is back with the popover, whose Escape closes it";
    shot("red-text");
    EXPECT_GT(redPixels(screen().grab(frame)), 8) << "the widget keeps the colour";
}

// On a fresh home, as a user first meets edit mode: the browser is open over
// the default pendspace's widgets when editing starts from the status menu.
// The browser keeps its content and each widget its text; the clock dragged
// by its body leaves nothing at its old place, and its changing seconds
// leave no ghost glyphs.
TEST_P(EditModeJourneyTest, OnAFreshHomeTheBrowserAndTheBuiltInWidgetsShowAndADragLeavesNoCopy)
{
    // A desktop picture, against which stale or black pixels stand out.
    if (::access("/usr/bin/hsetroot", X_OK) != 0)
        GTEST_SKIP() << "hsetroot is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(setDesktopPicture()) << "the desktop shows its picture";
    const QImage bare = screen().grab();
    Pendrels& pendrels = start();
    const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser) << "the browser opens on a fresh home";
    const std::vector<Window> widgets = builtInWidgets(pendrels, browser->id);
    ASSERT_EQ(widgets.size(), 3u) << "the built-in widgets show their text";
    const Window clock = widgets.front();
    // The browser's rows and buttons right of the widgets, below its first
    // row (whose selection greys as the browser loses the keyboard).
    int right = 0;
    for (const Window& widget : widgets)
        right = std::max(right, widget.frame.right());
    const QRect rows = QRect(QPoint(right + 10, browser->frame.top() + 70), browser->frame.bottomRight()) &
        QRect(QPoint(0, 0), screen().size());
    ASSERT_FALSE(rows.isEmpty());
    const QImage browserBefore = screen().grab(rows);
    // The browser over the clock's right part, as seen before editing.
    const QImage before = screen().grab();
    shot("before-editing");

    ASSERT_TRUE(toggleEditMode(pendrels));
    ASSERT_TRUE(waitUntil([&] { return editing(pendrels); }, 10)) << "edit mode is on";
    EXPECT_TRUE(
        waitUntil([&] { return differingPixels(screen().grab(rows), browserBefore) < inkOf(browserBefore) / 5; }, 10))
        << "while editing, the browser shows its content";
    for (const Window& widget : widgets)
        EXPECT_TRUE(waitUntil([&] { return textShown(widget.frame); }, 10))
            << "while editing, the widget at " << widget.frame.y() << " shows its text";
    shot("editing");

    // The clock, by its body, down below the other widgets.
    const QPoint grip(clock.frame.left() + 60, clock.frame.top() + 30);
    screen().move(grip.x(), grip.y());
    ASSERT_TRUE(waitUntil([&] { return barShown(clock.frame); }, 10));
    screen().drag(grip, grip + QPoint(0, 300));
    // Snapped to the grid: near where the pointer took it, its size too.
    QRect moved;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const Window& window : pendrels.windows())
                if (window.id != browser->id && std::abs(window.frame.width() - clock.frame.width()) <= 16 &&
                    std::abs(window.frame.height() - clock.frame.height()) <= 16 &&
                    window.frame.top() > clock.frame.top() + 200)
                    moved = window.frame;
            return !moved.isNull();
        },
        10))
        << "the clock follows the drag";
    ASSERT_FALSE(moved.intersects(clock.frame));
    screen().move(1000, 700);
    // Its old place shows what it covered: the desktop left of the browser
    // (short of its frame), the browser over the rest.
    const QRect old = clock.frame;
    const QRect bareLeft = old & QRect(QPoint(0, 0), QPoint(browser->frame.left() - 4, screen().size().height()));
    const QRect underBrowser = old & browser->frame;
    int unlikeTheDesktop = 0, unlikeTheBrowser = 0;
    const auto oldPlaceShowsBeneath = [&] {
        unlikeTheDesktop = differingPixels(screen().grab(bareLeft), bare.copy(bareLeft));
        unlikeTheBrowser =
            underBrowser.isEmpty() ? 0 : differingPixels(screen().grab(underBrowser), before.copy(underBrowser));
        return unlikeTheDesktop < 10 && unlikeTheBrowser < underBrowser.width() * 2;
    };
    EXPECT_TRUE(waitUntil(oldPlaceShowsBeneath, 10))
        << "while editing, the clock's old place shows what lies beneath: " << unlikeTheDesktop
        << " pixels unlike the desktop, " << unlikeTheBrowser << " unlike the browser";
    EXPECT_TRUE(waitUntil([&] { return textShown(moved); }, 10)) << "the moved clock shows its text";
    EXPECT_LT(blackAtTheEdges(moved), 4) << "the moved clock's edges show no black";
    EXPECT_TRUE(noGhosts(moved)) << "while editing, no ghost glyphs of earlier seconds";
    shot("dragged-while-editing");

    ASSERT_TRUE(toggleEditMode(pendrels));
    ASSERT_TRUE(waitUntil([&] { return !editing(pendrels); }, 10)) << "edit mode is off";
    EXPECT_TRUE(waitUntil(oldPlaceShowsBeneath, 10))
        << "after editing, the clock's old place shows what lies beneath: " << unlikeTheDesktop
        << " pixels unlike the desktop, " << unlikeTheBrowser << " unlike the browser";
    EXPECT_TRUE(waitUntil([&] { return textShown(moved); }, 10)) << "after editing, the moved clock shows its text";
    EXPECT_TRUE(noGhosts(moved)) << "after editing, no ghost glyphs of earlier seconds";
    shot("after-editing");
}

INSTANTIATE_TEST_SUITE_P(Desktops, EditModeJourneyTest, testing::Values(composited(), plain()), desktopName);
