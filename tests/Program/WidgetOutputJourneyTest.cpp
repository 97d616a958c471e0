// What a widget shows, as a user who writes bundles by hand meets it: the
// least info.plist shows readable text, an entry that holds only its frame
// shows its bundle's look, a script broken from the editor is marked and
// shows its output again once fixed, large pages show their start, failures
// say in their tool tips what happened, an info.plist that does not read is
// refused in a window, a parameter saved in the editor reaches the placed
// widget, and colour escapes of a terminal script leave only their words.
//
// Words on the screen (tool tips, a widget's text) are read with tesseract
// (scripts/install-deps installs it).
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <QPainter>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Program;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The least info.plist a user writes by hand: no look at all.
std::string leastBundle(const std::string& folder, const std::string& name, const std::string& script, int output = 2,
                        const std::string& extraKeys = "", int refresh = 2)
{
    const std::string bundle = folder + "/" + name + ".pendrel";
    std::filesystem::create_directories(bundle);
    TestEnvironment::writeFile(bundle + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                               "<key>name</key><string>" +
                                   name + "</string>\n<key>uuid</key><string>" + name +
                                   "-0000-4000-8000-000000000057</string>\n"
                                   "<key>script</key><string>script.sh</string>\n"
                                   "<key>output</key><integer>" +
                                   std::to_string(output) + "</integer>\n<key>refresh</key><integer>" +
                                   std::to_string(refresh) + "</integer>\n" + extraKeys + "</dict></plist>\n");
    TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\n" + script + "\n");
    chmod((bundle + "/script.sh").c_str(), 0755);
    return bundle;
}

std::string colorValue(double r, double g, double b, double a = 1)
{
    std::string value = "<array>";
    for (double c : {r, g, b, a})
        value += "<real>" + std::to_string(c) + "</real>";
    return value + "</array>";
}

// Counts of the image's pixels that pass the test.
int pixelsWhere(const QImage& image, const std::function<bool(QRgb)>& test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y));
    return count;
}

int darkerThan(const QImage& image, int level)
{
    return pixelsWhere(image, [&](QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) < level; });
}

// The red of the failure mark.
constexpr uint32_t kMarkRed = 0xD91A1A;

// Lower case, single spaces: what is compared of the words read.
std::string plain(std::string text)
{
    std::string out;
    for (char c : text) {
        const char lower = char(std::tolower(static_cast<unsigned char>(c)));
        if (std::isspace(static_cast<unsigned char>(lower))) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += lower;
        }
    }
    return out;
}

class WidgetOutputJourneyTest : public ProgramTest {
protected:
    // A pendspace that places the bundles at the frames, each entry holding
    // only its frame (and what `extra` adds), as a user writes one by hand;
    // the program started, then told to open it.
    struct Entry {
        std::string bundle;
        QRect frame;   // in X coordinates (y down)
        std::string extra = "";
    };
    // The program on a fresh home, its first start's folders made.
    Pendrels& startFresh()
    {
        Pendrels& pendrels = start();
        EXPECT_TRUE(pendrels.waitForWindow("^Pendrels$", 60)) << "the browser opens on a fresh home";
        return pendrels;
    }
    void place(Pendrels& pendrels, const std::vector<Entry>& entries)
    {
        std::string list;
        for (const Entry& entry : entries) {
            const int bottom = desktop->options().height - entry.frame.y() - entry.frame.height();
            list += "<dict><key>bundle</key><string>" + entry.bundle +
                "</string><key>properties</key><dict><key>windowFrame</key><string>{{" +
                std::to_string(entry.frame.x()) + ", " + std::to_string(bottom) + "}, {" +
                std::to_string(entry.frame.width()) + ", " + std::to_string(entry.frame.height()) + "}}</string>" +
                entry.extra + "</dict></dict>\n";
        }
        const std::string pendspace = Home::path() + "/Hand.pendspace";
        std::filesystem::create_directories(pendspace);
        TestEnvironment::writeFile(pendspace + "/info.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                   "<key>instances</key><array>\n" +
                                       list + "</array></dict></plist>\n");
        EXPECT_EQ(pendrels.handOff({pendspace}), 0);
    }

    static std::string bundles()
    {
        const std::string folder = Home::dataFolder() + "/Bundles";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // The program's window at exactly that frame, waited for.
    bool placed(Pendrels& pendrels, const QRect& frame, double seconds = 30)
    {
        return waitUntil(
            [&] {
                for (const Window& window : pendrels.windows())
                    if (window.frame == frame)
                        return true;
                return false;
            },
            seconds);
    }

    // The mark in the widget's top right corner.
    int markPixels(const QRect& frame)
    {
        return pixelsNear(screen().grab(QRect(frame.right() - 23, frame.top(), 24, 24)), kMarkRed, 40);
    }

    // A plain picture on the root window, as hsetroot sets it; whether it shows.
    bool setDesktopPicture(uint32_t color)
    {
        char name[8];
        std::snprintf(name, sizeof name, "#%06X", color);
        for (int attempt = 0; attempt < 3; ++attempt) {
            Process& setter = desktop->launch({"hsetroot", "-solid", name}, "hsetroot");
            if (!setter.waitFor(20) || setter.exitStatus() != 0)
                return false;
            if (waitUntil([&] { return pixelsNear(screen().grab(QRect(0, 0, 20, 20)), color, 8) > 300; }, 5))
                return true;
        }
        return false;
    }

    // The words tesseract reads in the image (kept beside the screenshots).
    std::string wordsIn(const QImage& image, const std::string& name)
    {
        QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        // Dark text on a light ground, three times the size: how tesseract reads screen text best.
        long sum = 0;
        for (int y = 0; y < gray.height(); ++y)
            for (int x = 0; x < gray.width(); ++x)
                sum += qGray(gray.pixel(x, y));
        if (gray.width() * gray.height() > 0 && sum / (gray.width() * gray.height()) < 128)
            gray.invertPixels();
        QImage big(gray.size() * 3 + QSize(60, 60), QImage::Format_Grayscale8);
        big.fill(Qt::white);
        QPainter painter(&big);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(30, 30), gray.size() * 3), gray);
        painter.end();
        const std::string file = saveShot(big, name);
        const std::string base = file.substr(0, file.size() - 4) + "-words";
        // One thread: on a loaded machine its threads only wait for each other.
        Process ocr({"/usr/bin/tesseract", file, base, "--psm", "6"}, {"OMP_THREAD_LIMIT=1"}, base + ".log");
        EXPECT_TRUE(ocr.waitFor(120)) << "tesseract reads the picture";
        return plain(readFile(base + ".txt"));
    }

    // Hovers the point (edit mode) until a tool tip comes; the words in it.
    std::string toolTipAt(Pendrels& pendrels, QPoint point, const std::string& name)
    {
        // Onto the widget (its bar comes), then the last step to the point,
        // where the pointer rests.
        screen().move(point.x() - 3, point.y() - 3);
        sleepFor(0.5);
        screen().move(point.x(), point.y());
        // The tip: a small window just below the pointer (Qt keeps one window
        // for every tip, so it is told by its place, not by being new).
        std::optional<Window> tip;
        waitUntil(
            [&] {
                for (const Window& window : pendrels.windows())
                    if (window.frame.height() < 200 && window.frame.width() > 30 && window.frame.top() >= point.y() &&
                        window.frame.top() < point.y() + 60 && window.frame.left() <= point.x() + 40 &&
                        window.frame.right() >= point.x() - 40) {
                        tip = window;
                        return true;
                    }
                return false;
            },
            15);
        if (!tip)
            return {};
        // Its words drawn.
        waitUntil([&] { return darkerThan(screen().grab(tip->frame), 90) > 20; }, 5);
        const std::string words = wordsIn(screen().grab(tip->frame), name);
        screen().move(5, desktop->options().height / 2);
        return words;
    }

    // Start Editing from the status item's menu (the tray at the bottom right).
    bool startEditing(Pendrels& pendrels)
    {
        const std::vector<Window> shown = pendrels.windows();
        screen().click(desktop->options().width - 13, desktop->options().height - 13);
        if (!pendrels.waitForNewWindow(
                shown, [](const Window&) { return true; }, 10))
            return false;
        // About, Check for Update, Widgets, New, File, then the edit row.
        for (int i = 0; i < 6; ++i)
            screen().key("Down");
        screen().key("Return");
        return waitUntil(
            [&] {
                for (const Window& window : pendrels.windows())
                    if (window.frame.width() == desktop->options().width && window.frame.height() > 600)
                        return true;
                return false;
            },
            10);
    }
};

// The desktops, and a light or a dark picture on them.
struct Look {
    DesktopOptions desktop;
    uint32_t picture;
    const char* name;
};

class LookJourneyTest : public WidgetOutputJourneyTest, public testing::WithParamInterface<Look> {
protected:
    DesktopOptions desktopOptions() const override { return GetParam().desktop; }
};

std::string lookName(const testing::TestParamInfo<Look>& info)
{
    std::string name = info.param.desktop.label() + "_" + info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

}   // namespace

// A bundle with no look at all shows its text in the model's default look
// (black, the 12-point system font); an entry that holds only its frame shows
// its bundle's look (dark red text on light yellow, in a font of 20 points).
TEST_P(LookJourneyTest, TheLeastBundleAndAnEntryOfOnlyItsFrameShowReadableText)
{
    if (::access("/usr/bin/hsetroot", X_OK) != 0)
        GTEST_SKIP() << "hsetroot is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(setDesktopPicture(GetParam().picture)) << "the desktop shows its picture";
    Pendrels& pendrels = startFresh();
    const QRect least(780, 200, 420, 60);
    const QRect framed(780, 400, 420, 80);
    const std::string leastPath = leastBundle(bundles(), "Least", "echo 'Hello from the least bundle'");
    const std::string framedPath = leastBundle(
        bundles(), "Framed", "echo 'Hello in dark red'", 2,
        "<key>textColor</key>" + colorValue(0.55, 0, 0) + "<key>backgroundColor</key>" + colorValue(1, 1, 0.8) +
            "<key>textFont</key><dict><key>name</key><string>DejaVuSans-Bold</string>"
            "<key>size</key><real>20</real></dict>");
    place(pendrels, {{leastPath, least}, {framedPath, framed}});
    ASSERT_TRUE(placed(pendrels, least) && placed(pendrels, framed)) << "both widgets are placed";

    // Black text: pixels far darker than the picture, light or dark.
    const int picture = std::max(
        {int(GetParam().picture >> 16), int((GetParam().picture >> 8) & 0xFF), int(GetParam().picture & 0xFF)});
    const int black = picture > 128 ? 80 : picture / 2;
    EXPECT_TRUE(waitUntil([&] { return darkerThan(screen().grab(least), black) > 60; }, 20))
        << "the least bundle's text is drawn, black: " << darkerThan(screen().grab(least), black);
    // Its clear background has no edge: the model's black border is 0 wide.
    const QImage shown = screen().grab(least);
    const int edge = darkerThan(shown.copy(0, shown.height() - 1, shown.width(), 1), black) +
        darkerThan(shown.copy(shown.width() - 1, 0, 1, shown.height()), black);
    EXPECT_LT(edge, 5) << "no border line around the least bundle's widget";
    const std::string words = wordsIn(screen().grab(least), "least-words");
    EXPECT_NE(words.find("least bundle"), std::string::npos) << "and reads: " << words;
    const auto darkRed = [](QRgb p) { return qRed(p) > 90 && qRed(p) < 190 && qGreen(p) < 50 && qBlue(p) < 50; };
    EXPECT_TRUE(waitUntil([&] { return pixelsWhere(screen().grab(framed), darkRed) > 80; }, 20))
        << "the entry of only its frame shows its bundle's dark red text";
    EXPECT_GT(pixelsNear(screen().grab(framed), 0xFFFFCC, 12), framed.width() * framed.height() / 2)
        << "on its bundle's light yellow";
    shot("looks");
}

INSTANTIATE_TEST_SUITE_P(Desktops, LookJourneyTest,
                         testing::Values(Look{composited(), 0xD8E0E8, "light"}, Look{composited(), 0x405060, "dark"},
                                         Look{plain(), 0xD8E0E8, "light"}, Look{plain(), 0x405060, "dark"}),
                         lookName);

// Colour escapes, as scripts written for a terminal print them, leave only
// their words: the widget looks like the one that prints the words alone.
TEST_F(WidgetOutputJourneyTest, ColourEscapesShowTheirWordsAlone)
{
    Pendrels& pendrels = startFresh();
    const QRect coloured(780, 200, 360, 50);
    const QRect bare(780, 300, 360, 50);
    const std::string look = "<key>textColor</key>" + colorValue(1, 1, 1) + "<key>backgroundColor</key>" +
        colorValue(0.1, 0.1, 0.3) +
        "<key>textFont</key><dict><key>name</key><string>DejaVuSans</string>"
        "<key>size</key><real>16</real></dict>";
    const std::string escapes = leastBundle(
        bundles(), "Escapes", "printf '\\033[31mALERT\\033[0m disk \\033[1;32mfull\\033[m\\a\\r\\n'", 2, look);
    const std::string words = leastBundle(bundles(), "Words", "printf 'ALERT disk full\\n'", 2, look);
    place(pendrels, {{escapes, coloured}, {words, bare}});
    ASSERT_TRUE(placed(pendrels, coloured) && placed(pendrels, bare));
    ASSERT_TRUE(waitUntil([&] { return brightPixels(screen().grab(bare)) > 60; }, 20)) << "the words show";
    int unlike = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            unlike = differingPixels(screen().grab(coloured), screen().grab(bare), 40);
            return unlike < 10;
        },
        20))
        << "the escaped output looks like the words alone: " << unlike << " pixels differ";
    shot("escapes");
    const std::string read = wordsIn(screen().grab(coloured), "escapes-words");
    EXPECT_NE(read.find("alert disk full"), std::string::npos) << read;
    EXPECT_EQ(read.find("[31m"), std::string::npos) << read;
}

// HTML pages of 1.5 MB (past what the engine takes from a string) and of
// 10 MB (cut at the 2 MB output limit) show their start; the cut one's mark
// says the rest was dropped.
TEST_F(WidgetOutputJourneyTest, LargePagesShowTheirStart)
{
    Pendrels& shown = startFresh();
    const auto page = [](int bytes) {
        return "printf '<html><body style=\"margin:0\"><div style=\"background:#00C000;height:60px\"></div><p>'\n"
               "/usr/bin/head -c " +
            std::to_string(bytes) + " /dev/zero | /usr/bin/tr '\\000' 'x'\nprintf '</p></body></html>'";
    };
    const QRect medium(760, 200, 240, 100);
    const QRect huge(1020, 200, 240, 100);
    const std::string mediumPath = leastBundle(bundles(), "Medium", page(1500 * 1000), 1, "", 3600);
    const std::string hugePath = leastBundle(bundles(), "Huge", page(10 * 1000 * 1000), 1, "", 3600);
    place(shown, {{mediumPath, medium}, {hugePath, huge}});
    ASSERT_TRUE(placed(shown, medium) && placed(shown, huge));
    const auto green = [&](const QRect& frame) {
        return pixelsNear(screen().grab(frame.adjusted(0, 0, 0, -40)), 0x00C000, 30);
    };
    EXPECT_TRUE(waitUntil([&] { return green(medium) > 2000; }, 40)) << "the 1.5 MB page shows its start";
    EXPECT_TRUE(waitUntil([&] { return green(huge) > 2000; }, 40)) << "the 10 MB page shows its first 2 MB";
    EXPECT_TRUE(waitUntil([&] { return markPixels(huge) > 30; }, 20)) << "and a mark that the rest was dropped";
    EXPECT_LT(markPixels(medium), 5) << "the page that was kept whole has no mark";
    shot("large-pages");
}

// Failures that say why, in the tool tip of the widget's mark: a page of
// 20 MB, a script that runs a command Linux does not have (status 127),
// one that prints nothing. Once their runs have ended, no "Loading"
// placeholder is left.
class FailureJourneyTest : public WidgetOutputJourneyTest {
protected:
    DesktopOptions desktopOptions() const override { return withTray(composited()); }
};

TEST_F(FailureJourneyTest, TheToolTipsSayWhatHappened)
{
    Pendrels& pendrels = startFresh();
    const std::string look =
        "<key>textColor</key>" + colorValue(1, 1, 1) + "<key>backgroundColor</key>" + colorValue(0.1, 0.1, 0.3);
    const QRect flood(800, 150, 300, 80), missing(800, 300, 300, 80), silent(800, 450, 300, 80);
    const std::string floodPath = leastBundle(
        bundles(), "Flood", "/usr/bin/yes '<p>a flood of words</p>' | /usr/bin/head -c 20000000", 1, look, 3600);
    const std::string missingPath = leastBundle(bundles(), "Missing", "no-such-command --now", 2, look, 3600);
    const std::string silentPath = leastBundle(bundles(), "Silent", "exit 0", 2, look, 3600);
    place(pendrels, {{floodPath, flood}, {missingPath, missing}, {silentPath, silent}});
    ASSERT_TRUE(placed(pendrels, flood) && placed(pendrels, missing) && placed(pendrels, silent));
    for (const QRect& frame : {flood, missing, silent})
        EXPECT_TRUE(waitUntil([&] { return markPixels(frame) > 30; }, 40)) << "marked: the widget at " << frame.y();
    // "Loading NAME..." is white on the placeholder: gone once the run ended.
    for (const QRect& frame : {missing, silent})
        EXPECT_TRUE(waitUntil([&] { return brightPixels(screen().grab(frame.adjusted(0, 24, 0, 0))) < 10; }, 10))
            << "no placeholder left on the widget at " << frame.y();
    shot("failures");

    ASSERT_TRUE(startEditing(pendrels)) << "edit mode is on";
    const std::string floodTip = toolTipAt(pendrels, QPoint(flood.center().x(), flood.top() + 20), "flood-tip");
    EXPECT_NE(floodTip.find("2 mb"), std::string::npos) << floodTip;
    EXPECT_NE(floodTip.find("dropped"), std::string::npos) << floodTip;
    EXPECT_EQ(floodTip.find("signal"), std::string::npos) << floodTip;
    const std::string missingTip = toolTipAt(pendrels, QPoint(missing.center().x(), missing.top() + 20), "missing-tip");
    EXPECT_NE(missingTip.find("127"), std::string::npos) << missingTip;
    EXPECT_NE(missingTip.find("not found"), std::string::npos) << "its standard error: " << missingTip;
    const std::string silentTip = toolTipAt(pendrels, QPoint(silent.center().x(), silent.top() + 20), "silent-tip");
    EXPECT_NE(silentTip.find("printed nothing"), std::string::npos) << silentTip;
}

// A parameter added and saved in the editor reaches the placed widget: its
// bar gets the arguments button, and the value reaches the script.
TEST_F(FailureJourneyTest, AParameterSavedInTheEditorReachesThePlacedWidget)
{
    Pendrels& pendrels = startFresh();
    const std::string look = "<key>textColor</key>" + colorValue(1, 1, 1) + "<key>backgroundColor</key>" +
        colorValue(0.1, 0.1, 0.3) +
        "<key>textFont</key><dict><key>name</key><string>DejaVuSans</string>"
        "<key>size</key><real>16</real></dict>";
    const QRect frame(800, 620, 320, 80);
    const std::string bundle = leastBundle(bundles(), "Greeter", "echo \"args: $*\"", 2, look);
    place(pendrels, {{bundle, frame}});
    ASSERT_TRUE(placed(pendrels, frame));
    ASSERT_TRUE(waitUntil([&] { return brightPixels(screen().grab(frame)) > 40; }, 20)) << "the widget shows its text";

    // The editor, as `pendrels BUNDLE` opens an installed bundle.
    EXPECT_EQ(pendrels.handOff({bundle}), 0);
    std::optional<Window> editor = pendrels.waitForWindow("^Greeter\\*?$", 20);
    ASSERT_TRUE(editor) << "the bundle editor opens";
    sleepFor(1);
    const QPoint origin = editor->frame.topLeft();
    // The Parameters tab, +, a text parameter.
    screen().click(origin.x() + 261, origin.y() + 12);
    sleepFor(0.8);
    const std::vector<Window> before = pendrels.windows();
    screen().click(origin.x() + 26, origin.y() + 394);
    const std::optional<Window> sheet =
        pendrels.waitForNewWindow(before, [&](const Window& window) { return window.id != editor->id; });
    ASSERT_TRUE(sheet) << "+ asks for the kind";
    screen().click(sheet->frame.left() + 40, sheet->frame.top() + 49);
    screen().click(sheet->frame.left() + 301, sheet->frame.top() + 254);
    sleepFor(1.5);
    shot("parameter-added");
    // Its default value, typed into the table's cell.
    screen().doubleClick(origin.x() + 400, origin.y() + 66);
    sleepFor(0.5);
    screen().key("ctrl+a");
    screen().type("Paris");
    screen().key("Return");
    sleepFor(0.5);
    shot("value-typed");
    screen().key("ctrl+s");
    ASSERT_TRUE(waitUntil([&] { return readFile(bundle + "/info.plist").find("Paris") != std::string::npos; }, 10))
        << "Ctrl+S saves the parameter:\n"
        << readFile(bundle + "/info.plist");
    screen().key("ctrl+w");
    pendrels.waitUntilGone("^Greeter\\*?$", 10);

    std::string read;
    EXPECT_TRUE(waitUntil(
        [&] {
            read = wordsIn(screen().grab(frame), "widget-words");
            return read.find("paris") != std::string::npos;
        },
        20, 2))
        << "the value reaches the script without a restart: " << read;
    ASSERT_TRUE(startEditing(pendrels)) << "edit mode is on";
    screen().move(frame.center().x(), frame.top() + 20);
    sleepFor(1);
    shot("bar");
    // The bar's first button, left of the actions pull-down.
    const std::string tip = toolTipAt(pendrels, QPoint(frame.left() + 4 + 17, frame.bottom() - 15), "first-button-tip");
    EXPECT_NE(tip.find("arguments"), std::string::npos) << "the bar has the arguments button: " << tip;
}

// An info.plist that does not read is refused in a window before anything
// is installed; the editor does not open it either; the file is unchanged.
TEST_F(WidgetOutputJourneyTest, AnUnreadableInfoPlistIsRefusedInAWindow)
{
    const std::string broken = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                               "<key>name</key><string>Broken</strin>\n</dict></plist>\n";
    const std::string downloaded = leastBundle(Home::downloads(), "Broken", "echo never");
    TestEnvironment::writeFile(downloaded + "/info.plist", broken);
    Pendrels& pendrels = start({downloaded});
    const auto dialog = [&]() -> std::optional<Window> {
        std::optional<Window> found;
        waitUntil(
            [&] {
                for (const Window& window : pendrels.windows())
                    if (window.hasType("_NET_WM_WINDOW_TYPE_DIALOG") || window.hasState("_NET_WM_STATE_MODAL")) {
                        found = window;
                        return true;
                    }
                return false;
            },
            30);
        if (found)
            waitUntil([&] { return darkerThan(screen().grab(found->frame.adjusted(4, 24, -4, -4)), 90) > 200; }, 10);
        return found;
    };
    std::optional<Window> refusal = dialog();
    ASSERT_TRUE(refusal) << "a window says the bundle cannot be installed";
    std::string words = wordsIn(screen().grab(refusal->frame), "refusal");
    EXPECT_NE(words.find("cannot be read"), std::string::npos) << words;
    screen().click(refusal->frame.center().x(), refusal->frame.top() + 10);
    screen().key("Return");
    EXPECT_TRUE(waitUntil(
        [&] {
            return !pendrels.windowAt(refusal->frame.center()) ||
                pendrels.windowAt(refusal->frame.center())->id != refusal->id;
        },
        10));
    EXPECT_FALSE(std::filesystem::exists(bundles() + "/Broken.pendrel")) << "nothing is installed";
    EXPECT_EQ(readFile(downloaded + "/info.plist"), broken) << "the file is unchanged";
    EXPECT_FALSE(pendrels.waitForWindow("^Broken\\*?$", 3)) << "no editor opens it";

    // One already among the installed bundles: the editor refuses it too.
    const std::string installed = leastBundle(bundles(), "Installed", "echo never");
    TestEnvironment::writeFile(installed + "/info.plist", broken);
    pendrels.handOff({installed});
    refusal = dialog();
    ASSERT_TRUE(refusal) << "a window says the editor cannot open it";
    words = wordsIn(screen().grab(refusal->frame), "editor-refusal");
    EXPECT_NE(words.find("cannot be read"), std::string::npos) << words;
    screen().click(refusal->frame.center().x(), refusal->frame.top() + 10);
    screen().key("Return");
    EXPECT_FALSE(pendrels.waitForWindow("^Installed\\*?$", 3)) << "no editor opens it";
    EXPECT_EQ(readFile(installed + "/info.plist"), broken) << "the file is unchanged";
}

// A script broken from the editor (its #! line) shows the mark and why; once
// fixed on disk, its next refresh shows its output in its own look, white.
TEST_F(FailureJourneyTest, AScriptBrokenFromTheEditorIsMarkedAndRecoversOnceFixed)
{
    Pendrels& pendrels = startFresh();
    const std::string look =
        "<key>textColor</key>" + colorValue(1, 1, 1) + "<key>backgroundColor</key>" + colorValue(0.1, 0.1, 0.3);
    const QRect frame(800, 620, 320, 80);
    const std::string bundle = leastBundle(bundles(), "Breakable", "echo all is well", 2, look);
    place(pendrels, {{bundle, frame}});
    ASSERT_TRUE(placed(pendrels, frame));
    ASSERT_TRUE(waitUntil([&] { return brightPixels(screen().grab(frame)) > 40; }, 20)) << "the widget shows its text";

    EXPECT_EQ(pendrels.handOff({bundle}), 0);
    std::optional<Window> editor = pendrels.waitForWindow("^Breakable\\*?$", 20);
    ASSERT_TRUE(editor) << "the bundle editor opens";
    sleepFor(1);
    // The Script tab, then the end of the #! line, above the script's second line.
    screen().click(editor->frame.left() + 46, editor->frame.top() + 12);
    sleepFor(0.8);
    screen().click(editor->frame.left() + 300, editor->frame.top() + 88 - 15);
    sleepFor(0.3);
    screen().key("End");
    screen().type("-gone");
    screen().key("ctrl+s");
    ASSERT_TRUE(waitUntil([&] { return readFile(bundle + "/script.sh").rfind("#!/bin/sh-gone\n", 0) == 0; }, 10))
        << readFile(bundle + "/script.sh");
    screen().key("ctrl+w");
    pendrels.waitUntilGone("^Breakable\\*?$", 10);
    EXPECT_TRUE(waitUntil([&] { return markPixels(frame) > 30; }, 20)) << "the broken script is marked";
    shot("broken");
    ASSERT_TRUE(startEditing(pendrels));
    const std::string tip = toolTipAt(pendrels, QPoint(frame.center().x(), frame.top() + 20), "broken-tip");
    EXPECT_NE(tip.find("/bin/sh-gone"), std::string::npos) << "the tip names the #! line's program: " << tip;

    // Fixed on disk, as another editor saves it.
    const std::string path = bundle + "/script.sh";
    TestEnvironment::writeFile(path + ".new", "#!/bin/sh\necho fixed and well\n");
    std::filesystem::rename(path + ".new", path);
    EXPECT_TRUE(waitUntil([&] { return markPixels(frame) < 5; }, 20)) << "its next refresh clears the mark";
    EXPECT_TRUE(waitUntil([&] { return brightPixels(screen().grab(frame)) > 40; }, 10))
        << "and shows its output, white";
    shot("fixed");
}
