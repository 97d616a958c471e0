// The pendrels program itself, started as a user would on a fresh home, on
// the desktop that scripts/run-x11-tests started.
#include "TestEnvironment.h"
#include "X11TestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct WidgetWindow {
    int x, y, width, height;
};

// The program's widget windows of a size, as the window system lists them.
std::vector<WidgetWindow> widgetWindows(int width, int height)
{
    std::vector<WidgetWindow> found;
    FILE* list = popen("xwininfo -root -tree 2>/dev/null", "r");
    if (!list)
        return found;
    static const std::regex line(
        R"rx("pendrels": \("pendrels" "pendrels"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))rx");
    char buffer[512];
    while (fgets(buffer, sizeof buffer, list)) {
        std::cmatch match;
        if (std::regex_search(buffer, match, line) && std::stoi(match[1]) == width && std::stoi(match[2]) == height)
            found.push_back({std::stoi(match[3]), std::stoi(match[4]), width, height});
    }
    pclose(list);
    return found;
}

// What the left part of a widget shows (the browser window may cover its right).
QImage shown(const WidgetWindow& window)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, window.x, window.y, 180, window.height)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int brightPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
        }
    return count;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PendrelsProgramX11Test : public X11Test::DisplayTest {
protected:
    std::unique_ptr<TestEnvironment::ChildProcess> start(const std::string& log)
    {
        return std::make_unique<TestEnvironment::ChildProcess>(
            std::vector<std::string>{PENDRELS_BINARY_DIR "/bin/pendrels"}, std::vector<std::string>{}, log);
    }

    // The clock of the built-in pendspace, once it shows its text.
    bool clockShows(WidgetWindow* clock, int atX = -1, int atY = -1)
    {
        return X11Test::settle(
            [&] {
                for (const WidgetWindow& window : widgetWindows(260, 100))
                    if ((atX < 0 || (window.x == atX && window.y == atY)) && brightPixels(shown(window)) > 100) {
                        *clock = window;
                        return true;
                    }
                return false;
            },
            30);
    }

    static void quit(TestEnvironment::ChildProcess& program)
    {
        ::kill(program.pid(), SIGTERM);
        EXPECT_TRUE(program.waitFor(20)) << "SIGTERM quits";
        EXPECT_EQ(program.exitStatus(), 0) << program.output();
    }
};

}   // namespace

TEST_F(PendrelsProgramX11Test, AFreshHomeShowsTheBuiltInWidgetsAndASecondStartPutsThemBack)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("program");
    auto program = start(folder + "/first.log");
    ASSERT_TRUE(program->started());

    WidgetWindow clock{};
    ASSERT_TRUE(clockShows(&clock)) << "the clock shows its text; output:\n" << program->output();
    EXPECT_TRUE(X11Test::settle([] { return widgetWindows(260, 50).size() == 2; }, 10))
        << "disk space and uptime are placed too";
    const QImage before = shown(clock);
    // Without a compositor (fluxbox here) a clear window's new text is not always on the
    // screen when it is grabbed; the other managers show each refresh.
    if (wm != "fluxbox") {
        EXPECT_TRUE(X11Test::settle([&] { return shown(clock) != before; }, 10)) << "the clock refreshes";
    }

    const int firstX = clock.x;
    const int firstY = clock.y;
    quit(*program);
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const std::string info = std::string(data) + "/Pendrels/Workspaces/Default.pendspace/info.plist";
    std::string saved = readFile(info);
    ASSERT_FALSE(saved.empty()) << info;
    // Quitting saved each widget's frame and its place on the screen layout it
    // was placed on; the clock is moved 400 points down as an edit would.
    std::smatch frame;
    ASSERT_TRUE(std::regex_search(saved, frame, std::regex(R"(\{\{40, (-?\d+)\}, \{260, 100\}\})"))) << saved;
    const std::string y = frame[1].str();
    const std::string lower = std::to_string(std::stoi(y) - 400);
    const size_t at = size_t(frame.position(0));
    saved.replace(at, size_t(frame.length(0)), "{{40, " + lower + "}, {260, 100}}");
    const size_t place = saved.find("<key>position.y</key>", at);
    ASSERT_NE(place, std::string::npos) << saved;
    const std::string was = "<real>" + y + "</real>";
    const size_t value = saved.find(was, place);
    ASSERT_NE(value, std::string::npos) << saved;
    saved.replace(value, was.size(), "<real>" + lower + "</real>");
    TestEnvironment::writeFile(info, saved);

    auto again = start(folder + "/second.log");
    ASSERT_TRUE(again->started());
    const bool moved = clockShows(&clock, firstX, firstY + 400);
    std::string windows;
    for (const WidgetWindow& window : widgetWindows(260, 100))
        windows += " " + std::to_string(window.x) + "," + std::to_string(window.y) + ":" +
            std::to_string(brightPixels(shown(window)));
    EXPECT_TRUE(moved) << "clock windows:" << windows << "\n"
                       << "a second start puts the clock where the pendspace has it; output:\n"
                       << again->output();
    quit(*again);
}
