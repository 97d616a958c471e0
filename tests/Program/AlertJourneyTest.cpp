// Questions a user must answer are on the screen, and nothing happens until
// they are answered.
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <filesystem>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace Program;

namespace {

// True for a file or a folder alike. Any failure of stat counts as absent, and a symbolic link is
// followed, so one that points nowhere is absent too.
bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The makers below write a download into the test's home and set `marker` and `bundle`, which the
// checks then read; call one before looking at either. They are public so that the table of
// crafted files can name them by member pointer.
class AlertJourneyTest : public ProgramTest {
public:
    // A downloaded widget file beside the bundle it names, whose script
    // leaves a mark when it runs. Answers the file's path.
    std::string downloadedWidget()
    {
        // The bundle's script touches this path, so the file's existence means that the script
        // ran, wherever the bundle lay at the time.
        marker = Home::path() + "/ran";
        bundle = writeBundle(Home::downloads(), "Weather", "touch '" + marker + "'; echo sunny", 1);
        const std::string file = Home::downloads() + "/Weather.pendrelconfig";
        TestEnvironment::writeFile(file,
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<plist version=\"1.0\"><dict><key>bundle</key><string>" +
                                       bundle + "</string></dict></plist>\n");
        return file;
    }

    // A downloaded pendspace that carries the bundle of its one widget.
    std::string downloadedPendspace()
    {
        marker = Home::path() + "/ran";
        const std::string pendspace = Home::downloads() + "/Sent.pendspace";
        // Here the bundle lies inside the pendspace folder, and the info.plist written next names
        // it by its full path.
        bundle = writeBundle(pendspace, "Weather", "touch '" + marker + "'; echo sunny", 1);
        TestEnvironment::writeFile(pendspace + "/info.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<plist version=\"1.0\"><dict><key>instances</key><array><dict>"
                                   "<key>bundle</key><string>" +
                                       bundle + "</string></dict></array></dict></plist>\n");
        return pendspace;
    }

    // A downloaded bundle, opened by itself.
    std::string downloadedBundle()
    {
        marker = Home::path() + "/ran";
        bundle = writeBundle(Home::downloads(), "Weather", "touch '" + marker + "'; echo sunny", 1);
        return bundle;
    }

protected:
    // The program's dialog, once one is up.
    std::optional<Window> waitForDialog(Pendrels& pendrels, double seconds = 20)
    {
        // Polls until a window of the program has the dialog type or the modal state; either is
        // enough. The answer is a copy, so its frame and id are those of the moment it was found.
        // It is empty when the time runs out, which callers must check before using it, and which
        // one test expects.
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
            seconds);
        // A question is only asked once its words are drawn.
        if (found) {
            // Counts only the inside of the frame: 4 pixels come off the left, right and bottom
            // and 24 off the top, so a 400 by 200 dialog is counted over 392 by 172. More than 200
            // nearly black pixels pass as text. A dialog that stays blank fails the test here but
            // is still returned.
            EXPECT_TRUE(waitUntil(
                [&] { return pixelsNear(screen().grab(found->frame.adjusted(4, 24, -4, -4)), 0xFF000000u, 90) > 200; },
                10))
                << "the dialog's text is drawn";
        }
        return found;
    }

    // A file that can't be opened gives an empty string, the same as an empty file.
    static std::string contents(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Both are empty until a maker has run.
    std::string marker;
    std::string bundle;
};

// Each file a user may be sent, and each way a user may say no.
struct Crafted {
    // Ends up in the test's name, so it must be unique in the table and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    // A pointer to the maker rather than a finished path: the table is built before any test runs,
    // while the file has to be written into the home of the test that uses it.
    std::string (AlertJourneyTest::*make)();
    const char* answer;   // the keys that end the question
};

// Adds the parameter to the same fixture, so the plain TEST_F cases and the parameterised one
// share the makers and the dialog helpers.
class CraftedFileJourneyTest : public AlertJourneyTest, public testing::WithParamInterface<Crafted> {};

}   // namespace

TEST_P(CraftedFileJourneyTest, TheQuestionComesFirstAndNoRunsMovesAndRecordsNothing)
{
    // The maker runs first, as the argument of start(), so the file is on disk and `marker` and
    // `bundle` are set before the program comes up.
    Pendrels& pendrels = start({(this->*GetParam().make)()});
    const std::optional<Window> question = waitForDialog(pendrels);
    shot("question");
    ASSERT_TRUE(question) << "the install question is on the screen";
    EXPECT_TRUE(screen().grab().rect().contains(question->frame)) << "fully on screen";
    EXPECT_TRUE(exists(bundle + "/info.plist")) << "nothing moves before the answer";
    EXPECT_FALSE(exists(marker)) << "nothing runs before the answer";

    // Clicks in the middle of the dialog's width, 10 pixels below its top edge, so that the key
    // that follows goes to the dialog. For a frame whose top is at 300 that is y 310, well above
    // its centre.
    screen().click(question->frame.center().x(), question->frame.top() + 10);
    screen().key(GetParam().answer);
    // Another window of the program may lie where the dialog was, so a different id at that point
    // counts as gone just as no window does.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<Window> at = pendrels.windowAt(question->frame.center());
            return !at || at->id != question->id;
        },
        10))
        << "the question goes";
    // That nothing happens can't be waited for with a condition. This fixed pause gives a wrongly
    // started move or script time to leave its trace before the checks.
    sleepFor(2);
    EXPECT_TRUE(exists(bundle + "/info.plist")) << "the bundle stays where it was";
    EXPECT_FALSE(exists(Home::dataFolder() + "/Bundles/Weather.pendrel"));
    EXPECT_FALSE(exists(marker)) << "nothing of it ran";
    // The program has to be gone before its preferences are read, so that anything it writes on
    // the way out is in the file by then.
    ASSERT_TRUE(pendrels.quit());
    // A declined bundle opened by itself stays where it is, remembered there
    // (it opens in the editor); one a file names is not remembered at all.
    if (GetParam().make != &AlertJourneyTest::downloadedBundle) {
        EXPECT_EQ(contents(Home::preferencesFile()).find("Weather.pendrel"), std::string::npos)
            << "the bundle was recorded as installed";
    }
}

// The name of each entry becomes the last part of the test's name, as in
// Files/CraftedFileJourneyTest.TheQuestionComesFirstAndNoRunsMovesAndRecordsNothing/PendspaceNo.
// The pendspace is there twice because closing the window and pressing Escape are separate ways to
// decline.
INSTANTIATE_TEST_SUITE_P(Files, CraftedFileJourneyTest,
                         testing::Values(Crafted{"WidgetFileClosed", &AlertJourneyTest::downloadedWidget, "alt+F4"},
                                         Crafted{"PendspaceClosed", &AlertJourneyTest::downloadedPendspace, "alt+F4"},
                                         Crafted{"PendspaceNo", &AlertJourneyTest::downloadedPendspace, "Escape"},
                                         Crafted{"BundleClosed", &AlertJourneyTest::downloadedBundle, "alt+F4"}),
                         [](const testing::TestParamInfo<Crafted>& info) { return std::string(info.param.name); });

TEST_F(AlertJourneyTest, YesInstallsAPendspacesBundleAndRunsOnlyItsScript)
{
    const std::string pendspace = downloadedPendspace();
    // The details try to run a program of their own instead.
    const std::string other = Home::path() + "/other-ran";
    TestEnvironment::writeFile(Home::downloads() + "/evil.sh", "#!/bin/sh\ntouch '" + other + "'\n");
    // The script must be executable, or the missing mark at the end would prove nothing: it could
    // not have been run as a program anyway.
    chmod((Home::downloads() + "/evil.sh").c_str(), 0755);
    // Replaces the info.plist that downloadedPendspace() wrote. It names the same bundle but adds
    // two properties that point at the other script, and it has to be in place before the program
    // starts.
    TestEnvironment::writeFile(pendspace + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><dict><key>instances</key><array><dict>"
                               "<key>bundle</key><string>" +
                                   bundle + "</string><key>properties</key><dict><key>script</key><string>" +
                                   Home::downloads() + "/evil.sh</string><key>auxiliaryCommandShell</key><string>" +
                                   Home::downloads() + "/evil.sh</string></dict></dict></array></dict></plist>\n");
    Pendrels& pendrels = start({pendspace});
    const std::optional<Window> question = waitForDialog(pendrels);
    ASSERT_TRUE(question) << "the install question is on the screen";
    screen().click(question->frame.center().x(), question->frame.top() + 10);
    screen().key("Return");
    // Looks for the info.plist inside the new folder, so a folder that is merely there but still
    // empty doesn't pass.
    EXPECT_TRUE(waitUntil([&] { return exists(Home::dataFolder() + "/Bundles/Weather.pendrel/info.plist"); }, 10))
        << "Yes moves the bundle into Bundles";
    EXPECT_TRUE(waitUntil([&] { return exists(marker); }, 15)) << "and its own script runs";
    // Checked only after the bundle's own script has left its mark, so the absence isn't just a
    // matter of looking before any widget ran.
    EXPECT_FALSE(exists(other)) << "the pendspace chose the program";
}

// Only a bundle is offered: a widget file naming another folder as its
// bundle asks nothing and moves nothing.
TEST_F(AlertJourneyTest, AFolderThatIsNoBundleIsNeverOffered)
{
    const std::string documents = Home::path() + "/Documents";
    std::filesystem::create_directories(documents);
    // The folder does hold an info.plist with a script key, so the test shows that this alone
    // doesn't make it a bundle.
    TestEnvironment::writeFile(documents + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>script</key><string>script.sh</string></dict></plist>\n");
    TestEnvironment::writeFile(documents + "/letter.txt", "Dear");
    const std::string file = Home::downloads() + "/Documents.pendrelconfig";
    TestEnvironment::writeFile(file,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><dict><key>bundle</key><string>" +
                                   documents + "</string></dict></plist>\n");
    Pendrels& pendrels = start({file});
    // Wait for the program's window first; otherwise no dialog might only mean that the program
    // was not up yet.
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 30)) << "the program is up";
    // When the test passes, this takes the whole 6 seconds, since only running out of time shows
    // that no question came.
    EXPECT_FALSE(waitForDialog(pendrels, 6)) << "a question about a folder that is no bundle";
    EXPECT_TRUE(exists(documents + "/letter.txt")) << "the folder stays";
    EXPECT_FALSE(exists(Home::dataFolder() + "/Bundles/Documents"));
}

// A pendspace whose info.plist is a FIFO: the program reads nothing of it,
// stays responsive, and a second start hands its file over instead of
// becoming a second program.
TEST_F(AlertJourneyTest, APendspaceWithAFifoFreezesNothing)
{
    const std::string pendspace = Home::downloads() + "/Stuck.pendspace";
    std::filesystem::create_directories(pendspace);
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a program that simply read this info.plist would hang.
    ASSERT_EQ(mkfifo((pendspace + "/info.plist").c_str(), 0600), 0);
    Pendrels& pendrels = start({pendspace});
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 30)) << "the program is up";
    // downloadedWidget() writes its file only now, while the first program is already running with
    // the FIFO, so the question that follows can only be about the file handed over.
    EXPECT_EQ(pendrels.handOff({downloadedWidget()}, 30), 0) << "the second start hands its file over";
    const std::optional<Window> question = waitForDialog(pendrels);
    shot("after-fifo");
    ASSERT_TRUE(question) << "and the first asks about it";
    screen().click(question->frame.center().x(), question->frame.top() + 10);
    screen().key("Escape");
    EXPECT_TRUE(pendrels.quit()) << "and quits when asked";
}

TEST_F(AlertJourneyTest, ARememberedPendspaceThatIsGoneSaysSoInAWindow)
{
    // Cuts the path at its last slash to get the folder, as "/a/b/c.plist" gives "/a/b", and makes
    // it before the preferences are written there.
    std::filesystem::create_directories(Home::preferencesFile().substr(0, Home::preferencesFile().rfind('/')));
    TestEnvironment::writeFile(Home::preferencesFile(),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>workspace</key><string>" +
                                   Home::path() + "/Lost.pendspace</string></dict></plist>\n");
    // Started without a file, so the lost pendspace can reach the program only through the
    // preferences written above. Its folder was never created.
    Pendrels& pendrels = start();
    const std::optional<Window> alert = waitForDialog(pendrels, 30);
    shot("pendspace-gone");
    ASSERT_TRUE(alert) << "the alert is on the screen";
    EXPECT_TRUE(screen().grab().rect().contains(alert->frame));
    EXPECT_FALSE(exists(Home::path() + "/Lost.pendspace")) << "the lost pendspace is not made again";
}

TEST_F(AlertJourneyTest, ADownloadedWidgetAsksFirstAndNoRunsNothing)
{
    Pendrels& pendrels = start({downloadedWidget()});
    const std::optional<Window> question = waitForDialog(pendrels);
    shot("install-question");
    ASSERT_TRUE(question) << "the install question is on the screen";
    EXPECT_TRUE(screen().grab().rect().contains(question->frame)) << "fully on screen";
    EXPECT_TRUE(exists(bundle + "/info.plist")) << "nothing moves before the answer";
    EXPECT_FALSE(exists(Home::dataFolder() + "/Bundles/Weather.pendrel"));

    // Escape answers No.
    screen().click(question->frame.center().x(), question->frame.top() + 10);
    screen().key("Escape");
    EXPECT_TRUE(waitUntil(
        [&] {
            return !pendrels.windowAt(question->frame.center()) ||
                pendrels.windowAt(question->frame.center())->id != question->id;
        },
        10))
        << "the question goes";
    // A pause, because the checks below are all about things staying as they are.
    sleepFor(1.5);
    EXPECT_TRUE(exists(bundle + "/info.plist")) << "No keeps the bundle where it is";
    EXPECT_FALSE(exists(Home::dataFolder() + "/Bundles/Weather.pendrel"));
    EXPECT_FALSE(exists(marker)) << "and runs nothing of it";
}

TEST_F(AlertJourneyTest, YesInstallsTheBundleAndRunsItsScript)
{
    Pendrels& pendrels = start({downloadedWidget()});
    const std::optional<Window> question = waitForDialog(pendrels);
    ASSERT_TRUE(question) << "the install question is on the screen";
    screen().click(question->frame.center().x(), question->frame.top() + 10);
    screen().key("Return");
    EXPECT_TRUE(waitUntil([&] { return exists(Home::dataFolder() + "/Bundles/Weather.pendrel/info.plist"); }, 10))
        << "Yes moves the bundle into Bundles";
    // `bundle` still holds the download path, so this tells a move from a copy.
    EXPECT_FALSE(exists(bundle)) << "from where it was";
    // The script carries the mark's full path, so it leaves the same mark from the bundle's new
    // place.
    EXPECT_TRUE(waitUntil([&] { return exists(marker); }, 15)) << "and its widget runs";
}
