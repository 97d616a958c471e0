/*
 * Tests how a second start of the program gives its files to the instance already running, over
 * the D-Bus session bus. The argument parser is checked alone with a table; the other tests claim
 * a service name of their own, become the instance and launch the application with a delegate that
 * records the paths. The second start is this same test program, spawned with a filter that runs
 * one disabled test and told its service and file through the environment. Calls are answered only
 * while the run loop turns, which decides how each test waits.
 */
#include "Platform/AppKit/SessionInstance.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this one.
extern char** environ;

namespace {

// The parent sets both variables for the child it spawns; without them the child's test skips
// itself.
const char kServiceVariable[] = "PENDRELS_TEST_HANDOFF_SERVICE";
const char kFileVariable[] = "PENDRELS_TEST_HANDOFF_FILE";

class Opener : public NSObject {
    NS_DECLARE_CLASS(Opener, NSObject)
public:
    std::vector<std::string> paths;
    void openFiles(NSApplication*, NSArray* list)
    {
        for (NSString* path : arrayOf<NSString>(list))
            paths.push_back(path->UTF8String());
    }
};

NS_DEFINE_CLASS(Opener, NSObject, NS_METHOD(Opener, "application:openFiles:", openFiles))

std::string uniqueService(const char* what)
{
    // The process id keeps runs side by side on one bus apart, and the "p" before it is needed
    // because a part of a bus name may not start with a digit. Process 4242 asking for "busy" gets
    // org.pendrels.Test.p4242.busy.
    return "org.pendrels.Test.p" + std::to_string(::getpid()) + "." + what;
}

class SessionInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip returns from here with the pointers below still null, and TearDown runs all the
        // same, hence its check of the application.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        app = NSApplication::sharedApplication();
        previousDelegate = app->delegate();
        // The application is shared by the tests of the process, so TearDown resets it only if it
        // was not launched before this test.
        wasLaunched = app->isLaunched();
        opener = new Opener;
    }
    void TearDown() override
    {
        SessionInstanceDetail::resignInstance();
        SessionInstanceDetail::setServiceNameForTesting("");
        if (app) {
            // The old delegate comes back before the opener is released, so the application does
            // not keep one that is gone.
            app->setDelegate(previousDelegate);
            if (!wasLaunched)
                app->resetForTesting();
        }
        NSRelease(opener);
    }
    void launch()
    {
        // The delegate is in place before launching finishes, so files that arrive have somebody
        // to take them. If an earlier test launched the application, only the delegate changes.
        app->setDelegate(opener);
        if (!app->isLaunched())
            app->finishLaunching();
    }

    NSApplication* app = nullptr;
    id previousDelegate = nullptr;
    bool wasLaunched = false;
    Opener* opener = nullptr;
};

}   // namespace

TEST(SessionInstanceArgumentsTest, FilesAreTheArgumentsThatAreNoOptions)
{
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::string> files;
    };
    // The cases fix these rules: "-platform" and "--display" take the next argument with them,
    // "-reverse" does not, so the "x" after it is a file. After "--" even a name with a leading
    // dash is a file, and an empty argument is dropped. A relative name is put behind the folder
    // as it stands, so "../c.glet" becomes "/home/u/../c.glet" with its dots kept.
    const Case cases[] = {
        {{"pendrels"}, {}},
        {{"pendrels", "/a/b.pendrel"}, {"/a/b.pendrel"}},
        {{"pendrels", "b.pendrel", "../c.glet"}, {"/home/u/b.pendrel", "/home/u/../c.glet"}},
        {{"pendrels", "-platform", "xcb", "x.pendspace"}, {"/home/u/x.pendspace"}},
        {{"pendrels", "--display", ":1", "-reverse", "x"}, {"/home/u/x"}},
        {{"pendrels", "--", "-odd name.pendrel"}, {"/home/u/-odd name.pendrel"}},
        {{"pendrels", "", "y"}, {"/home/u/y"}},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* argument : c.arguments)
            argv.push_back(const_cast<char*>(argument));
        // Ends the list with a null as main's argv does; the count passed on leaves it out, so
        // {"pendrels", "", "y"} makes four pointers and a count of 3.
        argv.push_back(nullptr);
        EXPECT_EQ(SessionInstanceDetail::filesOfArguments(int(c.arguments.size()), argv.data(), "/home/u"), c.files)
            << c.arguments.size() << " arguments, last " << c.arguments.back();
    }
}

TEST_F(SessionInstanceTest, WithoutARunningInstanceNothingIsHandedOff)
{
    SessionInstanceDetail::setServiceNameForTesting(uniqueService("none"));
    EXPECT_FALSE(SessionInstanceDetail::handOffFiles({"/tmp/a.pendrel"}));
}

TEST_F(SessionInstanceTest, ASecondStartHandsItsFileToTheFirstAndExitsZero)
{
    SessionInstanceDetail::setServiceNameForTesting(uniqueService("first"));
    // The name must be taken before the child starts, or the child would find no instance to hand
    // its file to.
    ASSERT_TRUE(SessionInstanceDetail::becomeInstance());
    launch();

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("handoff-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The child gets a copy of this environment with two entries more. The pointers in envp lead
    // into these strings, so they are collected only after the last string is added: a later
    // push_back could move them.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.push_back(std::string(kServiceVariable) + "=" + SessionInstanceDetail::serviceName());
    environment.push_back(std::string(kFileVariable) + "=widget one.pendrel");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Still names this test program when the child resolves it, and being absolute it does not
    // depend on the change of folder.
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=SessionInstanceChildTest.DISABLED_SecondStart";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts in the new folder with a relative file name, so the full path expected
    // below proves that the name was resolved against the child's folder. The blank in it must
    // survive too.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    int status = -1;
    bool ended = false;
    // The child waits for an answer that this process gives from its run loop, so the loop has to
    // turn while the child is polled without blocking. Once reaped, the child must not be waited
    // for again, hence the flag. Both conditions are needed, as the child's end and the delivery
    // of the file may come in either order.
    CFRunLoopRunUntil(
        [&] {
            if (!ended && ::waitpid(child, &status, WNOHANG) == child)
                ended = true;
            return ended && !opener->paths.empty();
        },
        30);
    // When the loop gave up after its 30 seconds, the child is still collected here, so the status
    // below is a real one.
    if (!ended)
        ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second start exits 0 once the first took its file";
    EXPECT_EQ(opener->paths, (std::vector<std::string>{(folder / "widget one.pendrel").string()}));
    std::filesystem::remove_all(folder);
}

TEST_F(SessionInstanceTest, ASecondStartBesideABusyInstanceStartsNoOther)
{
    SessionInstanceDetail::setServiceNameForTesting(uniqueService("busy"));
    ASSERT_TRUE(SessionInstanceDetail::becomeInstance());
    launch();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.push_back(std::string(kServiceVariable) + "=" + SessionInstanceDetail::serviceName());
    environment.push_back(std::string(kFileVariable) + "=/tmp/busy.pendspace");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=SessionInstanceChildTest.DISABLED_SecondStart";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    // The instance's loop does not run while it waits, as one stuck in a
    // read would not: the call goes unanswered.
    int status = -1;
    // Blocks on purpose: with the loop at rest nobody answers the child, which must give up
    // waiting by itself for this to return.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits 3 when the hand-off says no, so 0 here means that an unanswered call to an
    // existing instance still counts as handed off.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second start went on as an instance of its own";
}

// Run only by the test above, as the second start in the child's folder.
TEST(SessionInstanceChildTest, DISABLED_SecondStart)
{
    const char* service = std::getenv(kServiceVariable);
    const char* file = std::getenv(kFileVariable);
    if (!service || !file)
        GTEST_SKIP() << "run by ASecondStartHandsItsFileToTheFirstAndExitsZero";
    SessionInstanceDetail::setServiceNameForTesting(service);
    char program[] = "pendrels";
    char* argv[] = {program, const_cast<char*>(file), nullptr};
    // Leaves at once, past the test framework's own ending, so the exit status is the hand-off's
    // answer alone: 0 for yes, 3 for no.
    std::_Exit(NSApplicationHandOffFiles(2, argv) ? 0 : 3);
}

TEST_F(SessionInstanceTest, TheInstanceTakesOnlyAnArrayOfAbsolutePaths)
{
    SessionInstanceDetail::setServiceNameForTesting(uniqueService("strict"));
    ASSERT_TRUE(SessionInstanceDetail::becomeInstance());
    launch();
    // Another connection, as another process would call.
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "session-instance-caller");
    ASSERT_TRUE(caller.isConnected());
    const QString name = QString::fromStdString(SessionInstanceDetail::serviceName());
    // The caller and the instance share this thread, so a blocking call would keep the instance
    // from answering. The call is sent without waiting and the loop turns until it is finished.
    // Its own limit of 10 seconds lies below the loop's 15, so a lost answer ends as an error
    // message.
    auto call = [&](const QList<QVariant>& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(name, QStringLiteral("/org/pendrels/Pendrels"),
                                           QStringLiteral("org.pendrels.Pendrels"), QStringLiteral("OpenFiles"));
        message.setArguments(arguments);
        QDBusPendingCall pending = caller.asyncCall(message, 10000);
        CFRunLoopRunUntil([&] { return pending.isFinished(); }, 15);
        return pending.reply();
    };
    EXPECT_EQ(call({QStringLiteral("/tmp/a.pendrel")}).type(), QDBusMessage::ErrorMessage) << "a string, no array";
    EXPECT_EQ(call({QStringList{"/tmp/a.pendrel"}, 3}).type(), QDBusMessage::ErrorMessage) << "one argument only";
    // One relative path refuses the whole call, the absolute path beside it included.
    EXPECT_EQ(call({QStringList{"/tmp/a.pendrel", "relative.pendrel"}}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(call({QStringList{"/tmp/b.pendrel"}}).type(), QDBusMessage::ReplyMessage);
    // The reply may come before the delegate has the file, so the loop turns on until it does.
    CFRunLoopRunUntil([&] { return !opener->paths.empty(); }, 5);
    EXPECT_EQ(opener->paths, (std::vector<std::string>{"/tmp/b.pendrel"})) << "nothing of the refused calls came";
    QDBusConnection::disconnectFromBus("session-instance-caller");
}
