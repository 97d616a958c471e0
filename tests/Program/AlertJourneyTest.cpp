// Questions a user must answer are on the screen, and nothing happens until
// they are answered.
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <sys/stat.h>

using namespace Program;

namespace {

bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class AlertJourneyTest : public ProgramTest {
protected:
    // A downloaded widget file beside the bundle it names, whose script
    // leaves a mark when it runs. Answers the file's path.
    std::string downloadedWidget()
    {
        marker = Home::path() + "/ran";
        bundle = writeBundle(Home::downloads(), "Weather", "touch '" + marker + "'; echo sunny", 1);
        const std::string file = Home::downloads() + "/Weather.pendrelconfig";
        TestEnvironment::writeFile(file,
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<plist version=\"1.0\"><dict><key>bundle</key><string>" +
                                       bundle + "</string></dict></plist>\n");
        return file;
    }

    // The program's dialog, once one is up.
    std::optional<Window> waitForDialog(Pendrels& pendrels, double seconds = 20)
    {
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
        return found;
    }

    std::string marker;
    std::string bundle;
};

}   // namespace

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
    EXPECT_FALSE(exists(bundle)) << "from where it was";
    EXPECT_TRUE(waitUntil([&] { return exists(marker); }, 15)) << "and its widget runs";
}
