#include "Platform/Foundation/NSTask.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSFileHandle.h"
#include "Platform/Foundation/NSPipe.h"
#include "Platform/Foundation/NSThread.h"
#include "TestEnvironment.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string text(const NSData* data)
{
    return std::string(static_cast<const char*>(data->bytes()), data->length());
}

NSArray* strings(std::initializer_list<const char*> items)
{
    auto* array = NSMutableArray::array();
    for (const char* item : items)
        array->addObject(NSString::stringWithUTF8String(item));
    return array;
}

struct Result {
    std::string output;
    int status = -1;
    NSTaskTerminationReason reason = NSTaskTerminationReasonExit;
};

// Runs a task to its end the way the background runner does: output through
// a pipe read to its end, then the wait.
Result run(const char* path, NSArray* arguments, const std::function<void(NSTask*)>& configure = {})
{
    auto task = CFRef<NSTask*>::adopt(new NSTask);
    task->setLaunchPath(NSString::stringWithUTF8String(path));
    if (arguments)
        task->setArguments(arguments);
    NSPipe* pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    if (configure)
        configure(task.get());
    task->launch();
    Result result;
    result.output = text(pipe->fileHandleForReading()->readDataToEndOfFile());
    task->waitUntilExit();
    result.status = task->terminationStatus();
    result.reason = task->terminationReason();
    return result;
}

// waitid with WNOWAIT looks without collecting: ECHILD means no child of
// ours with that number is left, neither running nor a zombie.
bool reapedWithin(pid_t pid, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        NSThread::sleepForTimeInterval(0.01);
    }
}

// A process that is not our child is gone, or dead and waiting for init.
bool deadWithin(pid_t pid, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        NSThread::sleepForTimeInterval(0.01);
    }
}

std::string readLine(NSFileHandle* handle)
{
    std::string line;
    while (line.find('\n') == std::string::npos) {
        NSData* data = handle->availableData();
        if (data->length() == 0)
            break;
        line += text(data);
    }
    return line;
}

}   // namespace

TEST(NSTaskTest, ArgumentsReachTheChildUnchanged)
{
    // No shell between us and the child: spaces, quotes, globs and variables stay as they are.
    std::vector<const char*> arguments = {"two words",   "it's",      "\"quoted\"", "$HOME", "*",    "",
                                          "back\\slash", "tab\there", "ünïcødé",    "-n",    "a;b|c"};
    auto* list = NSMutableArray::array();
    list->addObject("[%s]\n"_ns);
    std::string expected;
    for (const char* argument : arguments) {
        list->addObject(NSString::stringWithUTF8String(argument));
        expected += std::string("[") + argument + "]\n";
    }
    EXPECT_EQ(run("/usr/bin/printf", list).output, expected);
}

TEST(NSTaskTest, EnvironmentIsExactlyTheGivenOne)
{
    Result given = run("/usr/bin/env", nullptr, [](NSTask* task) {
        task->setEnvironment(
            NSDictionary::dictionary({{"A"_ns, "1"_ns}, {"B"_ns, "two words"_ns}, {"EMPTY"_ns, ""_ns}}));
    });
    EXPECT_EQ(given.output, "A=1\nB=two words\nEMPTY=\n");

    Result empty = run("/usr/bin/env", nullptr, [](NSTask* task) { task->setEnvironment(NSDictionary::dictionary()); });
    EXPECT_EQ(empty.output, "");

    setenv("PF_TASK_PROBE", "inherited value", 1);
    Result inherited = run("/usr/bin/env", nullptr);
    unsetenv("PF_TASK_PROBE");
    EXPECT_NE(inherited.output.find("\nPF_TASK_PROBE=inherited value\n"), std::string::npos) << inherited.output;
}

TEST(NSTaskTest, RunsInTheGivenWorkingFolder)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("cwd");
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(folder.c_str(), resolved), nullptr);
    Result result = run("/bin/pwd", strings({"-P"}), [&](NSTask* task) {
        task->setCurrentDirectoryPath(NSString::stringWithUTF8String(folder.c_str()));
    });
    EXPECT_EQ(result.output, std::string(resolved) + "\n");

    auto task = CFRef<NSTask*>::adopt(new NSTask);
    task->setLaunchPath("/bin/pwd"_ns);
    task->setCurrentDirectoryPath(NSString::stringWithUTF8String((folder + "/missing").c_str()));
    try {
        task->launch();
        ADD_FAILURE() << "launch in a missing folder did not raise";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSInvalidArgumentException);
        EXPECT_NE(e.reason().find("working directory doesn't exist."), std::string::npos) << e.reason();
    }
    EXPECT_FALSE(task->isRunning());
}

TEST(NSTaskTest, SeveralMegabytesOfOutputArriveWhole)
{
    std::string path = TestEnvironment::makeTemporaryFolder("big") + "/data";
    std::string content;
    content.reserve(6 << 20);
    for (int i = 0; content.size() < (6u << 20); ++i)
        content += "line " + std::to_string(i) + " of the output, and some more text to fill it\n";
    std::ofstream(path, std::ios::binary) << content;

    Result result = run("/bin/cat", strings({path.c_str()}));
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(result.output.size(), content.size());
    EXPECT_TRUE(result.output == content);
}

TEST(NSTaskTest, ReportsExitCodesAndSignalDeaths)
{
    struct Case {
        const char* script;
        int status;
        NSTaskTerminationReason reason;
    };
    const Case cases[] = {
        {"exit 0", 0, NSTaskTerminationReasonExit},
        {"exit 3", 3, NSTaskTerminationReasonExit},
        {"exit 255", 255, NSTaskTerminationReasonExit},
        {"kill -TERM $$", SIGTERM, NSTaskTerminationReasonUncaughtSignal},
        {"kill -KILL $$", SIGKILL, NSTaskTerminationReasonUncaughtSignal},
        {"kill -INT $$", SIGINT, NSTaskTerminationReasonUncaughtSignal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Result result = run("/bin/sh", strings({"-c", c.script}));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
    }
}

TEST(NSTaskTest, ChildStartsWithDefaultSignalHandling)
{
    // What this process ignores or blocks must not carry over: a script
    // expects SIGPIPE and the others to end it.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR1, &ignore, &previous);
    sigset_t blocked, mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &blocked, &mask);

    Result ignored = run("/bin/sh", strings({"-c", "kill -USR1 $$; exit 7"}));
    Result masked = run("/bin/sh", strings({"-c", "kill -USR2 $$; exit 7"}));
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(ignored.status, SIGUSR1);
    EXPECT_EQ(ignored.reason, NSTaskTerminationReasonUncaughtSignal);
    EXPECT_EQ(masked.status, SIGUSR2);
    EXPECT_EQ(masked.reason, NSTaskTerminationReasonUncaughtSignal);
}

// A handler of this process must never run in a child, which shares this
// process's memory until it execs.
std::atomic<int> g_handled{0};

TEST(NSTaskTest, ChildrenStartedAtOnceFromManyThreadsSeeNoneOfOurHandlers)
{
    struct sigaction handler {
    }, previous{};
    handler.sa_handler = [](int) { g_handled.fetch_add(1); };
    sigaction(SIGUSR1, &handler, &previous);
    // Other threads write memory meanwhile, as the main thread draws.
    std::vector<int> written(1 << 20);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (size_t i = 0; !done.load(); i = (i + 1024) % written.size())
            written[i]++;
    });
    constexpr int kThreads = 4, kEach = 15;
    std::atomic<int> wrong{0};
    std::vector<std::thread> launchers;
    for (int t = 0; t < kThreads; ++t)
        launchers.emplace_back([&wrong, t] {
            NSAutoreleaseScope pool;
            for (int i = 0; i < kEach; ++i) {
                const std::string code = std::to_string((t * kEach + i) % 100);
                // The child signals itself: only a reset disposition ends it.
                Result result = run("/bin/sh", strings({"-c", ("echo " + code + "; kill -USR1 $$; exit 3").c_str()}));
                if (result.output != code + "\n" || result.status != SIGUSR1 ||
                    result.reason != NSTaskTerminationReasonUncaughtSignal)
                    wrong.fetch_add(1);
            }
        });
    for (std::thread& launcher : launchers)
        launcher.join();
    done = true;
    writer.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(g_handled.load(), 0);
}

TEST(NSTaskTest, UnlaunchablePathsRaiseInTheLaunchingThread)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("bad");
    std::string plain = folder + "/not-executable";
    std::ofstream(plain) << "#!/bin/sh\necho hi\n";
    chmod(plain.c_str(), 0644);
    std::string noFormat = folder + "/no-format";
    std::ofstream(noFormat) << "\x01\x02 not a program\n";
    chmod(noFormat.c_str(), 0755);

    for (const std::string& path : {folder + "/missing", plain, folder, noFormat}) {
        SCOPED_TRACE(path);
        auto task = CFRef<NSTask*>::adopt(new NSTask);
        task->setLaunchPath(NSString::stringWithUTF8String(path.c_str()));
        try {
            task->launch();
            ADD_FAILURE() << "launch did not raise";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSInvalidArgumentException);
            EXPECT_NE(e.reason().find("launch path not accessible"), std::string::npos) << e.reason();
        }
        EXPECT_FALSE(task->isRunning());
        EXPECT_EQ(task->processIdentifier(), 0);
        EXPECT_THROW(task->terminationStatus(), NSException) << "never launched";
    }
}

TEST(NSTaskTest, ATaskLaunchesOnce)
{
    auto task = CFRef<NSTask*>::adopt(new NSTask);
    task->setLaunchPath("/bin/true"_ns);
    task->launch();
    EXPECT_GT(task->processIdentifier(), 0);
    EXPECT_THROW(task->launch(), NSException);
    EXPECT_THROW(task->setArguments(strings({"x"})), NSException);
    task->waitUntilExit();
    EXPECT_EQ(task->terminationStatus(), 0);
    // After the reap, nothing is signalled any more: the number may belong to someone else by now.
    task->terminate();
    EXPECT_FALSE(task->terminateProcessGroup(SIGKILL));
    EXPECT_EQ(task->terminationStatus(), 0);
}

TEST(NSTaskTest, ChildGetsOnlyTheStandardDescriptors)
{
    // A descriptor this process left inheritable, and pipes of our own: none may reach the child.
    int leaky = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    NSPipe* unrelated = NSPipe::pipe();
    ASSERT_NE(unrelated, nullptr);

    // ls opens the folder it lists itself, on the lowest free number: 3.
    Result listed = run("/bin/ls", strings({"/proc/self/fd"}),
                        [](NSTask* task) { task->setStandardInput(NSFileHandle::fileHandleWithNullDevice()); });
    EXPECT_EQ(listed.output, "0\n1\n2\n3\n");

    Result input = run("/bin/readlink", strings({"/proc/self/fd/0"}),
                       [](NSTask* task) { task->setStandardInput(NSFileHandle::fileHandleWithNullDevice()); });
    EXPECT_EQ(input.output, "/dev/null\n");
    close(leaky);
}

TEST(NSTaskTest, StandardStreamsThroughPipes)
{
    auto task = CFRef<NSTask*>::adopt(new NSTask);
    task->setLaunchPath("/bin/sh"_ns);
    task->setArguments(strings({"-c", "read line; echo \"out:$line\"; echo \"err:$line\" >&2"}));
    NSPipe* input = NSPipe::pipe();
    NSPipe* output = NSPipe::pipe();
    NSPipe* error = NSPipe::pipe();
    task->setStandardInput(input);
    task->setStandardOutput(output);
    task->setStandardError(error);
    task->launch();
    input->fileHandleForWriting()->writeData(NSData::dataWithBytes("hello\n", 6));
    input->fileHandleForWriting()->closeFile();
    EXPECT_EQ(text(output->fileHandleForReading()->readDataToEndOfFile()), "out:hello\n");
    EXPECT_EQ(text(error->fileHandleForReading()->readDataToEndOfFile()), "err:hello\n");
    task->waitUntilExit();
    EXPECT_EQ(task->terminationStatus(), 0);

    // One pipe for both streams.
    Result merged = run("/bin/sh", strings({"-c", "echo a; echo b >&2"}),
                        [](NSTask* t) { t->setStandardError(t->standardOutput()); });
    EXPECT_EQ(merged.output, "a\nb\n");
}

TEST(NSTaskTest, IsRunningFromAnotherThreadWhileOneWaits)
{
    // The child ends by itself: no one waits, and isRunning still sees the end.
    auto quick = CFRef<NSTask*>::adopt(new NSTask);
    quick->setLaunchPath("/bin/sleep"_ns);
    quick->setArguments(strings({"0.1"}));
    quick->launch();
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        quick->waitUntilExit();
        waited = true;
    });
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return !quick->isRunning(); }, 10.0));
    waiter.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(quick->terminationStatus(), 0);

    // Terminated from this thread while another blocks in waitUntilExit.
    auto slow = CFRef<NSTask*>::adopt(new NSTask);
    slow->setLaunchPath("/bin/sleep"_ns);
    slow->setArguments(strings({"30"}));
    slow->launch();
    std::thread blocked([&] { slow->waitUntilExit(); });
    EXPECT_TRUE(slow->isRunning());
    slow->terminate();
    blocked.join();
    EXPECT_FALSE(slow->isRunning());
    EXPECT_EQ(slow->terminationStatus(), SIGTERM);
    EXPECT_EQ(slow->terminationReason(), NSTaskTerminationReasonUncaughtSignal);
    EXPECT_TRUE(reapedWithin(slow->processIdentifier(), std::chrono::milliseconds(0)));
}

TEST(NSTaskTest, IgnoredTerminateThenGroupKillLeavesNoZombie)
{
    auto* task = new NSTask;
    task->setLaunchPath("/bin/sh"_ns);
    task->setArguments(strings({"-c", "trap '' TERM; /bin/sleep 30 & echo $!; wait"}));
    NSPipe* pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    task->launch();
    pid_t leader = task->processIdentifier();
    pid_t grandchild = std::atoi(readLine(pipe->fileHandleForReading()).c_str());
    ASSERT_GT(grandchild, 0);

    task->terminate();
    NSThread::sleepForTimeInterval(0.2);
    EXPECT_TRUE(task->isRunning()) << "the shell ignores SIGTERM";

    EXPECT_TRUE(task->terminateProcessGroup(SIGKILL));
    task->release();   // nobody waits: the reaper must collect it
    EXPECT_TRUE(reapedWithin(leader, std::chrono::seconds(10)));
    EXPECT_TRUE(deadWithin(grandchild, std::chrono::seconds(10))) << "the group kill reaches the grandchild";
}

TEST(NSTaskTest, GroupSignalReachesWhatOutlivesTheLeader)
{
    utsname system{};
    int major = 0, minor = 0;
    if (uname(&system) == 0)
        std::sscanf(system.release, "%d.%d", &major, &minor);
    if (major < 6 || (major == 6 && minor < 9))
        GTEST_SKIP() << "signalling a group whose leader is gone needs Linux 6.9 (this is " << system.release << ")";
    // The time-out case: the script has ended, a background child keeps the pipe open.
    auto task = CFRef<NSTask*>::adopt(new NSTask);
    task->setLaunchPath("/bin/sh"_ns);
    task->setArguments(strings({"-c", "/bin/sleep 30 & echo $!"}));
    NSPipe* pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    task->launch();
    pid_t grandchild = std::atoi(readLine(pipe->fileHandleForReading()).c_str());
    ASSERT_GT(grandchild, 0);
    task->waitUntilExit();
    EXPECT_EQ(task->terminationStatus(), 0);
    EXPECT_FALSE(deadWithin(grandchild, std::chrono::milliseconds(0)));

    EXPECT_TRUE(task->terminateProcessGroup(SIGKILL));
    EXPECT_EQ(text(pipe->fileHandleForReading()->readDataToEndOfFile()), "") << "the pipe's last writer is gone";
    EXPECT_TRUE(deadWithin(grandchild, std::chrono::seconds(10)));
}

TEST(NSTaskTest, OutputReadCanBeAbandonedWhenADetachedProcessHoldsThePipe)
{
    // A process that left the group is out of the group signal's reach and
    // keeps the pipe open: the reader is told to stop instead. It reports
    // its pid on standard error once it is in a session of its own.
    auto task = CFRef<NSTask*>::adopt(new NSTask);
    task->setLaunchPath("/bin/sh"_ns);
    task->setArguments(strings({"-c", "/usr/bin/setsid /bin/sh -c 'echo $$ >&2; exec /bin/sleep 30' & echo tail"}));
    NSPipe* output = NSPipe::pipe();
    NSPipe* announce = NSPipe::pipe();
    task->setStandardOutput(output);
    task->setStandardError(announce);
    task->launch();
    NSFileHandle* reading = output->fileHandleForReading();
    std::string collected;
    std::thread worker([&] {
        NSAutoreleaseScope pool;
        collected = text(reading->readDataToEndOfFile());
        task->waitUntilExit();
    });
    pid_t detached = std::atoi(readLine(announce->fileHandleForReading()).c_str());
    task->waitUntilExit();
    task->terminateProcessGroup(SIGKILL);
    reading->cancelReads();
    worker.join();
    ASSERT_GT(detached, 0);
    EXPECT_EQ(collected, "tail\n") << "the output up to the cancel is kept";
    EXPECT_FALSE(deadWithin(detached, std::chrono::milliseconds(0))) << "still holds the pipe";
    kill(detached, SIGKILL);
}

TEST(NSTaskTest, ReleasedTaskIsStillReaped)
{
    auto* task = new NSTask;
    task->setLaunchPath("/bin/true"_ns);
    task->launch();
    pid_t pid = task->processIdentifier();
    task->release();
    EXPECT_TRUE(reapedWithin(pid, std::chrono::seconds(10)));
}

TEST(NSTaskTest, ReaperSetUpThatFailedIsTriedAgain)
{
    // The reaper is made by the first launch of a process, so this runs in a fresh one.
    if (!std::getenv("PF_REAPER_PROBE")) {
        const std::string log = TestEnvironment::makeTemporaryFolder("reaper") + "/log";
        const int status =
            TestEnvironment::runSelfAsChild("NSTaskTest.ReaperSetUpThatFailedIsTriedAgain", "PF_REAPER_PROBE=1", log);
        EXPECT_EQ(status, 0) << TestEnvironment::readFile(log);
        return;
    }
    // Out of descriptors: a soft limit at the lowest free number leaves none
    // (no reaper can be made), one more leaves one (the reaper, but no
    // pidfd for the child). Neither may start a child that nothing reaps.
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct Case {
        int free;
        const char* reason;
    };
    const Case cases[] = {{0, "cannot start the child reaper"}, {1, "cannot watch the process"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(lowest + c.free);
        auto refused = CFRef<NSTask*>::adopt(new NSTask);
        refused->setLaunchPath("/bin/true"_ns);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        std::string reason;
        try {
            refused->launch();
        } catch (const NSException& e) {
            // The limit goes first: the sanitizers' own checks need descriptors.
            setrlimit(RLIMIT_NOFILE, &saved);
            reason = e.reason();
        }
        setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(refused->processIdentifier(), 0);
    }

    // With descriptors again, the next launch makes the reaper, which collects what nobody waits for.
    auto* task = new NSTask;
    task->setLaunchPath("/bin/true"_ns);
    task->launch();
    const pid_t pid = task->processIdentifier();
    task->release();
    EXPECT_TRUE(reapedWithin(pid, std::chrono::seconds(10)));
}

TEST(NSTaskTest, ReadsCanStopWhenTheChildEnds)
{
    // The child has ended; its background job keeps the pipe open for 30 s.
    auto task = CFRef<NSTask*>::adopt(new NSTask);
    task->setLaunchPath("/bin/sh"_ns);
    task->setArguments(strings({"-c", "/bin/sleep 30 & echo $!"}));
    NSPipe* pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    task->cancelReadsOnExit(pipe->fileHandleForReading());
    task->launch();
    const auto start = std::chrono::steady_clock::now();
    const std::string output = text(pipe->fileHandleForReading()->readDataToEndOfFile());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const pid_t job = std::atoi(output.c_str());
    ASSERT_GT(job, 0) << output;
    EXPECT_EQ(output, std::to_string(job) + "\n") << "what the child wrote is all there";
    kill(job, SIGKILL);

    // Given after the end, it takes effect at once.
    auto ended = CFRef<NSTask*>::adopt(new NSTask);
    ended->setLaunchPath("/bin/true"_ns);
    ended->launch();
    ended->waitUntilExit();
    NSPipe* other = NSPipe::pipe();
    ended->cancelReadsOnExit(other->fileHandleForReading());
    EXPECT_TRUE(other->fileHandleForReading()->readsCancelled());
}

TEST(NSTaskTest, DataArgumentsReachTheChildAsTheirBytes)
{
    // A command line need not be UTF-8.
    auto* arguments = NSMutableArray::array();
    arguments->addObject("%s"_ns);
    arguments->addObject(NSData::dataWithBytes("caf\xE9", 4));
    EXPECT_EQ(run("/usr/bin/printf", arguments).output, "caf\xE9");
}

// A child dies with the application, even one that ignores SIGTERM: the
// application here is a second run of this binary that starts the child and
// then ends at once, as a crash or a kill would end it.
TEST(NSTaskTest, ChildrenDieWithTheApplication)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("orphan");
    const std::string pidFile = folder + "/child.pid";
    TestEnvironment::ChildProcess application(
        {"/proc/self/exe", "--gtest_filter=NSTaskTest.DISABLED_StartsAChildAndEnds", "--gtest_also_run_disabled_tests"},
        {"PENDRELS_TEST_ORPHAN_PID_FILE=" + pidFile}, folder + "/application.log");
    ASSERT_TRUE(application.started());
    ASSERT_TRUE(application.waitFor(30));
    const std::string written = TestEnvironment::readFile(pidFile);
    ASSERT_FALSE(written.empty()) << TestEnvironment::readFile(folder + "/application.log");
    const pid_t child = pid_t(std::stol(written));
    EXPECT_TRUE(deadWithin(child, std::chrono::seconds(5))) << "the child outlived the application";
    if (::kill(child, 0) == 0)
        ::kill(child, SIGKILL);
}

// Run only by the test above.
TEST(NSTaskTest, DISABLED_StartsAChildAndEnds)
{
    const char* pidFile = std::getenv("PENDRELS_TEST_ORPHAN_PID_FILE");
    if (!pidFile)
        GTEST_SKIP() << "run by ChildrenDieWithTheApplication";
    auto* task = new NSTask;
    task->setLaunchPath("/bin/sh"_ns);
    task->setArguments(strings({"-c", "trap '' TERM; exec sleep 60"}));
    task->launch();
    TestEnvironment::writeFile(pidFile, std::to_string(task->processIdentifier()));
    // Gone without a word, as a crash ends the application: no quit, no terminate.
    std::_Exit(0);
}
