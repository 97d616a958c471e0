// What a pendspace keeps of the screen: its preview, saved into the
// pendspace's info.plist (a file users export and share), shows the desktop
// and the widgets, never another program's window; and its desktop picture,
// set with the desktop's own tool, shows again when the pendspace does.
#include "DesktopSessions.h"
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace Program;

namespace {

constexpr uint32_t kMail = 0xff00ff;   // another program's window

class PendspaceJourneyTest : public ProgramDesktopTest {};

// The preview picture of the pendspace's info.plist; null when none.
QImage previewOf(const std::string& infoPlist)
{
    std::ifstream file(infoPlist);
    std::stringstream read;
    read << file.rdbuf();
    const std::string text = read.str();
    const size_t key = text.find("<key>preview</key>");
    const size_t start = key == std::string::npos ? key : text.find("<data>", key);
    const size_t end = start == std::string::npos ? start : text.find("</data>", start);
    if (end == std::string::npos)
        return {};
    QByteArray base64 = QByteArray::fromStdString(text.substr(start + 6, end - start - 6)).simplified();
    return QImage::fromData(QByteArray::fromBase64(base64.replace(' ', "")));
}

}   // namespace

TEST_P(PendspaceJourneyTest, ThePreviewShowsNoOtherProgramsWindow)
{
    Pendrels& pendrels = start();
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 30)) << "the program is up";
    // A mail window over most of the screen, the widgets' corner included.
    const QSize size = screen().size();
    OtherWindow mail(screen(), QRect(0, 0, size.width(), size.height() * 3 / 4), kMail, "Mail");
    ASSERT_TRUE(waitUntil([&] { return pixelsNear(screen().grab(), kMail) > 100000; }, 10)) << "the mail shows";
    shot("mail-over-widgets");
    ASSERT_TRUE(pendrels.quit()) << "quitting saves the pendspace";

    const QImage preview = previewOf(Home::dataFolder() + "/Workspaces/Default.pendspace/info.plist");
    ASSERT_FALSE(preview.isNull()) << "the pendspace has a preview";
    saveShot(preview, "preview");
    EXPECT_EQ(pixelsNear(preview, kMail, 8), 0) << "the mail window is in the pendspace's preview";
}

INSTANTIATE_TEST_SUITE_P(Desktops, PendspaceJourneyTest, testing::Values(composited(), plain()), desktopName);

namespace {

constexpr uint32_t kFirst = 0xc83020;   // the picture the desktop has at the start
constexpr uint32_t kSecond = 0x3060c0;   // the one the user sets for a new pendspace

// A pendspace's desktop picture, on a desktop whose own tool sets it.
class PendspacePictureJourney : public ProgramTest {
protected:
    // The desktop up, ready for its tool; empty when it is, else why not
    // (`missing` when a program is not installed).
    virtual std::string prepare(bool& missing) = 0;
    // The desktop's own tool shows the picture.
    virtual bool setPicture(const std::string& picture) = 0;

    // Most of the screen shows the colour: the desktop's picture around the
    // browser and the widgets.
    bool shows(uint32_t color, double seconds = 20)
    {
        const QSize size = screen().size();
        return waitUntil([&] { return pixelsNear(screen().grab(), color, 30) > size.width() * size.height() / 3; },
                         seconds, 0.2);
    }

    static bool isDialog(const Window& window)
    {
        return window.hasType("_NET_WM_WINDOW_TYPE_DIALOG") || window.hasState("_NET_WM_STATE_MODAL");
    }

    // The picture file the pendspace's info.plist names, as the program
    // finds it: a bare name inside the pendspace's folder, else a path.
    static std::string storedPicture(const std::string& pendspace)
    {
        const std::string info = TestEnvironment::readFile(pendspace + "/info.plist");
        size_t at = info.find("<key>desktopPicture</key>");
        at = at == std::string::npos ? at : info.find("<string>", at);
        const size_t end = at == std::string::npos ? at : info.find("</string>", at);
        if (end == std::string::npos)
            return "";
        const std::string named = info.substr(at + 8, end - at - 8);
        return named.front() == '/' ? named : pendspace + "/" + named;
    }
    // The colour in the middle of a picture file; 1 (no colour of ours) when
    // it cannot be read.
    static uint32_t colorOf(const std::string& picture)
    {
        const QImage image(QString::fromStdString(picture));
        return image.isNull() ? 1U : image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
    }
    static bool near(uint32_t a, uint32_t b)
    {
        for (const int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 30)
                return false;
        return true;
    }

    // Its tile in the browser's Pendspaces tab, opened with a double click.
    void openPendspace(const Window& browser, int tile)
    {
        screen().click(browser.frame.left() + 135, browser.frame.top() + 12);
        sleepFor(1);
        const QPoint at = browser.frame.topLeft() + QPoint(kTileLeft + tile * kTileStep, kTileTop);
        screen().click(at.x(), at.y());
        sleepFor(0.5);
        screen().doubleClick(at.x(), at.y());
    }

    void journey();

    // The tiles of the Pendspaces tab, from the browser's top left.
    static constexpr int kTileLeft = 80;
    static constexpr int kTileStep = 160;
    static constexpr int kTileTop = 104;
    // The question's default button, from the dialog's bottom right.
    static constexpr int kYesFromRight = 50;
    static constexpr int kYesFromBottom = 25;
};

void PendspacePictureJourney::journey()
{
    bool missing = false;
    const std::string why = prepare(missing);
    if (missing)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "") << "the desktop did not start";
    const QSize size = screen().size();
    const std::string first = solidPicture("first", kFirst, size);
    const std::string second = solidPicture("second", kSecond, size);
    ASSERT_TRUE(setPicture(first)) << "the desktop's tool sets the picture";
    ASSERT_TRUE(shows(kFirst)) << "the desktop shows its picture";

    Pendrels& pendrels = start();
    const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 40);
    ASSERT_TRUE(browser) << "the browser opens";
    EXPECT_TRUE(shows(kFirst, 5)) << "starting changes no picture";

    // A new pendspace from the browser's action menu, which becomes the active one.
    std::vector<Window> before = pendrels.windows();
    screen().click(browser->frame.x() + 30, browser->frame.bottom() - 18);
    ASSERT_TRUE(pendrels.waitForNewWindow(before, [](const Window& w) { return w.overrideRedirect; }))
        << "the action menu opens";
    screen().key("Down");
    screen().key("Return");
    const std::optional<Window> dialog = pendrels.waitForNewWindow(before, isDialog, 20);
    ASSERT_TRUE(dialog) << "Pendspace... asks for its name";
    sleepFor(1);
    screen().key("ctrl+a");
    screen().type("Evening");
    screen().key("Return");
    const std::string evening = Home::dataFolder() + "/Workspaces/Evening.pendspace";
    ASSERT_TRUE(waitUntil(
        [&] {
            return ::access((evening + "/info.plist").c_str(), F_OK) == 0 &&
                pendrels.output().find("Activate workspace: Evening.pendspace") != std::string::npos;
        },
        20))
        << "the new pendspace is made and active";

    // Its own picture, set with the desktop's tool while it is active.
    ASSERT_TRUE(setPicture(second));
    ASSERT_TRUE(shows(kSecond)) << "the desktop shows the new picture";
    shot("evening-with-its-picture");

    // Back to the default pendspace: it asks, and on yes shows its picture.
    before = pendrels.windows();
    openPendspace(*browser, 0);
    const std::optional<Window> question = pendrels.waitForNewWindow(before, isDialog, 20);
    shot("change-picture-question");
    ASSERT_TRUE(question) << "switching asks whether to change the desktop picture";
    EXPECT_TRUE(screen().grab().rect().contains(question->frame)) << "fully on screen";
    // The default button, at the dialog's bottom right.
    screen().click(question->frame.right() - kYesFromRight, question->frame.bottom() - kYesFromBottom);
    EXPECT_TRUE(shows(kFirst)) << "the default pendspace shows its picture";
    shot("default-with-its-picture");
    const std::string stored = storedPicture(evening);
    EXPECT_TRUE(near(colorOf(stored), kSecond))
        << "the new pendspace keeps the picture set while it was active: \"" << stored << "\"";

    // And back: no second question, its own picture.
    before = pendrels.windows();
    openPendspace(*browser, 1);
    EXPECT_TRUE(shows(kSecond)) << "the new pendspace shows its picture again";
    shot("evening-again");
    EXPECT_FALSE(pendrels.waitForNewWindow(before, isDialog, 2)) << "a yes is not asked again";

    ASSERT_TRUE(pendrels.quit());
    EXPECT_TRUE(shows(kFirst)) << "quitting puts back the picture of the start";
    shot("after-quit");
}

// A plain window manager, the picture set as the root window's pixmap by a
// setter of its own (hsetroot, as feh and Esetroot do).
class RootPicturePendspaceTest : public PendspacePictureJourney, public testing::WithParamInterface<DesktopOptions> {
protected:
    DesktopOptions desktopOptions() const override { return GetParam(); }
    std::string prepare(bool& missing) override
    {
        missing = ::access("/usr/bin/hsetroot", X_OK) != 0;
        return missing ? "hsetroot is not installed (scripts/install-deps installs it)" : "";
    }
    bool setPicture(const std::string& picture) override
    {
        // xcompmgr, busy starting on a loaded machine, may miss the root's
        // new picture: the setter is run again, as a user would.
        for (int attempt = 0; attempt < 3; ++attempt) {
            Process& setter = desktop->launch({"hsetroot", "-fill", picture}, "hsetroot");
            if (!setter.waitFor(20) || setter.exitStatus() != 0)
                return false;
            if (shows(colorOf(picture), 5))
                return true;
        }
        return true;
    }
};

// A desktop whose desktop manager draws the picture it keeps in its settings.
class SessionPicturePendspaceTest : public PendspacePictureJourney, public testing::WithParamInterface<Session> {
protected:
    DesktopOptions desktopOptions() const override { return GetParam().options(); }
    void SetUp() override
    {
        if (!sessionSelected(GetParam()))
            GTEST_SKIP() << GetParam().label() << " runs with make test-desktops";
        PendspacePictureJourney::SetUp();
    }
    std::string prepare(bool& missing) override { return startSession(*desktop, GetParam(), missing); }
    bool setPicture(const std::string& picture) override { return setWallpaper(*desktop, GetParam(), picture); }
};

}   // namespace

TEST_P(RootPicturePendspaceTest, APendspaceShowsItsPictureAndQuittingPutsBackTheFirst)
{
    journey();
}

INSTANTIATE_TEST_SUITE_P(Desktops, RootPicturePendspaceTest, testing::Values(composited(), plain()), desktopName);

TEST_P(SessionPicturePendspaceTest, APendspaceShowsItsPictureAndQuittingPutsBackTheFirst)
{
    journey();
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionPicturePendspaceTest, testing::ValuesIn(sessionsToTest()), sessionName);
