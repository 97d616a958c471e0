#include "Units/UBackgroundTask.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/Foundation/NSThread.h"
#include "TestEnvironment.h"
#include "Units/RunErrorTail.h"
#include "Units/TObjectUnit.h"
#include "VirtualClock.h"

#include <QElapsedTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

constexpr double kDeadline = 10;   // seconds any single wait may take before the test fails

NSArray* strings(std::initializer_list<const char*> items)
{
    auto* array = NSMutableArray::array();
    for (const char* item : items)
        array->addObject(NSString::stringWithUTF8String(item));
    return array;
}

// Records every report, and checks that its counts are touched on the main thread only.
class RecordingDelegate : public TObject, public IBackgroundTaskDelegate {
    T_CLASS(RecordingDelegate, TObject)
public:
    void HandleTaskTerminated(NSBackgroundTask* task, SInt32 status, NSString* output) override
    {
        ++calls;
        calledOffMainThread = calledOffMainThread || !NSThread::isMainThread();
        reporter = task;
        this->status = status;
        this->output = output ? std::optional<std::string>(output->qString().toStdString()) : std::nullopt;
        runningDuringReport = task->isRunning();
        timedOut = task->timeoutCausedTermination();
        if (onReport)
            onReport(task);
    }

    void Deallocate() override
    {
        if (freed)
            *freed = true;
        inherited::Deallocate();
    }

    void Release() override
    {
        releasedOffMainThread = releasedOffMainThread || !NSThread::isMainThread();
        inherited::Release();
    }

    int calls = 0;
    bool calledOffMainThread = false;
    bool releasedOffMainThread = false;
    NSBackgroundTask* reporter = nullptr;
    SInt32 status = -1;
    std::optional<std::string> output;
    bool runningDuringReport = true;
    bool timedOut = false;
    std::function<void(NSBackgroundTask*)> onReport;
    bool* freed = nullptr;
};

NSBackgroundTask* shellTask(const char* script, TObject* delegate, double timeout = 0)
{
    auto* task = new NSBackgroundTask;
    task->setLaunchPath("/bin/sh"_ns);
    task->setArguments(strings({"-c", script}));
    task->setTimeout(timeout);
    task->setDelegate(delegate);
    return task;
}

// The runner releases its delegate when it is freed; the test holds the one
// reference left.
bool runnerFreedWithin(TObject* delegate, double seconds)
{
    return CFRunLoopRunUntil([&] { return delegate->GetRetainCount() == 1; }, seconds);
}

// Launches and drops the caller's reference, as the widget runtime does,
// then runs the main loop until the end is reported and the runner is gone.
void runToEnd(NSBackgroundTask* task, RecordingDelegate* delegate)
{
    task->launch();
    task->release();
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return delegate->calls > 0; }, kDeadline)) << "no report";
    EXPECT_TRUE(runnerFreedWithin(delegate, kDeadline)) << "the runner outlives its run";
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->reporter, task);
    EXPECT_FALSE(delegate->runningDuringReport);
    EXPECT_FALSE(delegate->calledOffMainThread);
    EXPECT_FALSE(delegate->releasedOffMainThread);
}

// The same for a run whose time-out and grace go by the virtual clock: once
// the script says it is ready (its set-up done, on the real clock), virtual
// time moves on in tenths of a second, with the loop running for real between
// them so that signalled processes can end and the worker can report.
void runToEndOnVirtualTime(NSBackgroundTask* task, RecordingDelegate* delegate, VirtualClock& clock,
                           const std::function<bool()>& ready)
{
    task->launch();
    task->release();
    ASSERT_TRUE(CFRunLoopRunUntil(ready, kDeadline)) << "the script never got ready";
    QElapsedTimer real;
    real.start();
    while (delegate->calls == 0 && real.elapsed() < kDeadline * 1000) {
        clock.advance(0.1);
        CFRunLoopRunUntil([&] { return delegate->calls > 0; }, 0.005);
    }
    ASSERT_GT(delegate->calls, 0) << "no report";
    EXPECT_TRUE(runnerFreedWithin(delegate, kDeadline)) << "the runner outlives its run";
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->reporter, task);
    EXPECT_FALSE(delegate->runningDuringReport);
}

// A file the script makes once its set-up is done.
struct ReadyFile {
    std::string path = TestEnvironment::makeTemporaryFolder("ready") + "/ready";
    bool exists() const { return access(path.c_str(), F_OK) == 0; }
};

// Processes of the group that are not yet dead (zombies whose parent is gone
// count as dead: nobody may ever reap them here).
int liveProcessesInGroup(pid_t group)
{
    int live = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0, processGroup = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &parent, &processGroup) == 3 &&
            processGroup == group && state != 'Z' && state != 'X')
            ++live;
    }
    closedir(proc);
    return live;
}

bool groupGoneWithin(pid_t group, double seconds)
{
    return CFRunLoopRunUntil([&] { return liveProcessesInGroup(group) == 0; }, seconds);
}

// Signalling a group whose leader was reaped needs Linux 6.9 (NSTask.h).
bool groupSignalsOutliveTheLeader()
{
    utsname system{};
    int major = 0, minor = 0;
    if (uname(&system) == 0)
        std::sscanf(system.release, "%d.%d", &major, &minor);
    return major > 6 || (major == 6 && minor >= 9);
}

struct DelegateRef {
    DelegateRef() : delegate(RecordingDelegate::Create()) {}
    ~DelegateRef() { delegate->Release(); }
    RecordingDelegate* operator->() const { return delegate; }
    RecordingDelegate* delegate;
};

}   // namespace

TEST(UBackgroundTaskTest, ReportsStatusAndOutputAsText)
{
    struct Case {
        const char* script;
        std::optional<std::string> output;
        SInt32 status;
    };
    const Case cases[] = {
        {"printf abc", "abc", 0},
        {"true", std::nullopt, 0},   // no output at all
        // Bytes that are not UTF-8 read as Latin-1, the UTF-8 around them as UTF-8.
        {"printf '\\377\\376abc'", "ÿþabc", 0},
        {"printf 'caf\\303\\251 \\377'", "café ÿ", 0},
        {"printf 'a\\000b\\n'", std::string("a\0b\n", 4), 0},   // NUL bytes are kept
        {"printf 'd\\303\\251j\\303\\240\\n'", "d\xc3\xa9j\xc3\xa0\n", 0},
        {"echo partial; exit 3", "partial\n", 3},
        {"printf x; kill -KILL $$", "x", SIGKILL},   // a signal's number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        DelegateRef delegate;
        runToEnd(shellTask(c.script, delegate.delegate), delegate.delegate);
        EXPECT_EQ(delegate->output, c.output);
        EXPECT_EQ(delegate->status, c.status);
    }
}

TEST(UBackgroundTaskTest, OutputLargerThanThePipeBufferArrivesWhole)
{
    DelegateRef delegate;
    runToEnd(shellTask("yes 0123456789abcdef | head -c 1500000", delegate.delegate), delegate.delegate);
    ASSERT_TRUE(delegate->output.has_value());
    EXPECT_EQ(delegate->output->size(), 1500000u);
    EXPECT_EQ(delegate->output->substr(0, 34), "0123456789abcdef\n0123456789abcdef\n");
    EXPECT_EQ(delegate->status, 0);
}

TEST(UBackgroundTaskTest, ConfigurationReachesTheChild)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("cwd");
    {
        DelegateRef delegate;
        auto* task = new NSBackgroundTask;
        task->setLaunchPath("/bin/sh"_ns);
        task->setArguments(strings({"-c", "pwd; printf '[%s]' \"$@\"", "sh", "two words", ""}));
        task->setDelegate(delegate.delegate);
        task->setCurrentDirectoryPath(NSString::stringWithUTF8String(folder.c_str()));
        runToEnd(task, delegate.delegate);
        EXPECT_EQ(delegate->output, folder + "\n[two words][]");
    }
    {
        // The given dictionary is the whole environment.
        DelegateRef delegate;
        auto* task = new NSBackgroundTask;
        task->setLaunchPath("/usr/bin/env"_ns);
        task->setEnvironment(NSDictionary::dictionary({{"QV_NAME"_ns, "a b"_ns}}));
        task->setDelegate(delegate.delegate);
        runToEnd(task, delegate.delegate);
        EXPECT_EQ(delegate->output, "QV_NAME=a b\n");
    }
}

TEST(UBackgroundTaskTest, ChildGetsNullInputAndNoOtherDescriptor)
{
    // An inheritable descriptor of ours must not reach the child either.
    int leaked = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(leaked, 0);
    DelegateRef delegate;
    runToEnd(shellTask("readlink /proc/$$/fd/0; ls /proc/$$/fd", delegate.delegate), delegate.delegate);
    ::close(leaked);
    EXPECT_EQ(delegate->output, "/dev/null\n0\n1\n2\n");
}

TEST(UBackgroundTaskTest, RunsOnceHoweverOftenLaunched)
{
    std::string marks = TestEnvironment::makeTemporaryFolder("launch") + "/marks";
    std::string script = "echo run >> '" + marks + "'; sleep 0.2";
    DelegateRef delegate;
    NSBackgroundTask* task = shellTask(script.c_str(), delegate.delegate);
    task->launch();
    EXPECT_TRUE(task->isRunning()) << "running from launch on, before the process exists";
    task->launch();   // while it runs, maybe before the process is spawned
    EXPECT_THROW(task->setLaunchPath("/bin/true"_ns), NSException);
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return delegate->calls > 0; }, kDeadline));
    EXPECT_FALSE(task->isRunning());
    task->launch();   // after the run
    CFRunLoopRunUntil([] { return false; }, 0.4);
    task->release();
    EXPECT_TRUE(runnerFreedWithin(delegate.delegate, kDeadline));

    EXPECT_EQ(delegate->calls, 1);
    std::ifstream file(marks);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "run\n");
}

TEST(UBackgroundTaskTest, TerminateBeforeTheProcessStartedEndsTheRun)
{
    DelegateRef delegate;
    NSBackgroundTask* task = shellTask("exec sleep 30", delegate.delegate);
    task->terminate();   // not launched: nothing to end
    EXPECT_FALSE(task->isRunning());
    task->launch();
    task->terminate();   // the worker has most likely not spawned yet; either way the run must end
    QElapsedTimer clock;
    clock.start();
    runToEnd(task, delegate.delegate);
    EXPECT_LT(clock.elapsed(), 8000) << "ended well before the script would end";
    EXPECT_FALSE(delegate->timedOut);
    EXPECT_EQ(delegate->status, SIGTERM);
    EXPECT_EQ(delegate->output, std::nullopt);
}

TEST(UBackgroundTaskTest, TimeoutEndsEveryKindOfStubbornScript)
{
    struct Case {
        const char* what;
        const char* script;
        SInt32 status;
        bool leaderGoneFirst = false;
    };
    const Case cases[] = {
        // SIGTERM is ignored by the shell and the sleep it starts: the kill after the grace ends it.
        {"ignores SIGTERM", "echo $$; trap '' TERM; : > \"$READY\"; sleep 30; echo unreachable", SIGKILL},
        // The script itself has ended; its background job keeps the output open.
        {"background job holds the output", "echo $$; sleep 30 & : > \"$READY\"", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualClock clock;
        ReadyFile ready;
        DelegateRef delegate;
        const std::string script = "READY='" + ready.path + "'; " + c.script;
        const double start = CFAbsoluteTimeGetCurrent();
        runToEndOnVirtualTime(shellTask(script.c_str(), delegate.delegate, 0.5), delegate.delegate, clock,
                              [&] { return ready.exists(); });
        const double took = CFAbsoluteTimeGetCurrent() - start;
        EXPECT_GE(took, c.status == SIGKILL ? 0.5 + NSBackgroundTask::kTerminationGrace : 0.5)
            << "not before the time-out (and the kill after the grace)";
        EXPECT_TRUE(delegate->timedOut);
        EXPECT_EQ(delegate->status, c.status);
        ASSERT_TRUE(delegate->output.has_value());
        pid_t group = std::atoi(delegate->output->c_str());
        ASSERT_GT(group, 0);
        EXPECT_EQ(*delegate->output, std::to_string(group) + "\n");
        if (c.leaderGoneFirst && !groupSignalsOutliveTheLeader()) {
            killpg(group, SIGKILL);   // the run still ended (reads cancelled); the job is out of reach here
            continue;
        }
        EXPECT_TRUE(groupGoneWithin(group, kDeadline)) << "a process of the script is left behind";
    }
}

TEST(UBackgroundTaskTest, TimeoutStopsWaitingForAProcessThatLeftTheGroup)
{
    // setsid puts the holder of the output out of the group signals' reach.
    std::string pidFile = TestEnvironment::makeTemporaryFolder("detached") + "/pid";
    std::string script = "setsid sh -c 'echo $$ > " + pidFile + ".new; mv " + pidFile + ".new " + pidFile +
        "; exec sleep 30' & echo tail";
    VirtualClock clock;
    DelegateRef delegate;
    runToEndOnVirtualTime(shellTask(script.c_str(), delegate.delegate, 0.3), delegate.delegate, clock,
                          [&] { return access(pidFile.c_str(), F_OK) == 0; });
    EXPECT_EQ(delegate->output, "tail\n") << "what was written before the end is kept";
    EXPECT_EQ(delegate->status, 0);
    std::ifstream file(pidFile);
    pid_t detached = 0;
    file >> detached;
    if (detached > 0)
        kill(detached, SIGKILL);
}

TEST(UBackgroundTaskTest, TimeoutLongerThanTheRunChangesNothing)
{
    DelegateRef delegate;
    // Freed at the end of the run, not when the timer would have fired.
    runToEnd(shellTask("echo quick", delegate.delegate, 30), delegate.delegate);
    EXPECT_EQ(delegate->output, "quick\n");
    EXPECT_FALSE(delegate->timedOut);
}

TEST(UBackgroundTaskTest, ProcessThatCannotStartIsReported)
{
    std::string plain = TestEnvironment::makeTemporaryFolder("noexec") + "/script.sh";
    std::ofstream(plain) << "#!/bin/sh\necho never\n";
    ::chmod(plain.c_str(), 0600);
    const std::string paths[] = {"/nonexistent/program", plain, "/tmp"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        DelegateRef delegate;
        auto* task = new NSBackgroundTask;
        task->setLaunchPath(NSString::stringWithUTF8String(path.c_str()));
        task->setDelegate(delegate.delegate);
        testing::internal::CaptureStdout();
        runToEnd(task, delegate.delegate);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(delegate->status, NSBackgroundTask::kLaunchFailedStatus);
        EXPECT_EQ(delegate->output, std::nullopt);
        EXPECT_NE(printed.find("Warning: cannot launch " + path), std::string::npos) << printed;
    }
}

TEST(UBackgroundTaskTest, RunWithoutAPipeIsReported)
{
    // One plain run first: UndefinedBehaviorSanitizer opens a pipe the first
    // time it checks an object of a new type, which fails once descriptors run out.
    {
        DelegateRef warmUp;
        runToEnd(shellTask("true", warmUp.delegate), warmUp.delegate);
    }
    // Out of descriptors: the soft limit at the lowest free number leaves none.
    int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest);

    DelegateRef delegate;
    NSBackgroundTask* task = shellTask("echo never", delegate.delegate);
    testing::internal::CaptureStdout();   // its file is opened before the limit
    bool tightened = setrlimit(RLIMIT_NOFILE, &tight) == 0;
    bool reported = false;
    if (tightened) {
        task->launch();
        reported = CFRunLoopRunUntil([&] { return delegate->calls > 0; }, kDeadline);
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    task->release();
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(tightened);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(runnerFreedWithin(delegate.delegate, kDeadline));
    EXPECT_EQ(delegate->status, NSBackgroundTask::kLaunchFailedStatus);
    EXPECT_EQ(delegate->output, std::nullopt);
    EXPECT_EQ(printed, "NSPipe returned nil, probably out of file descriptors.\n");
}

TEST(UBackgroundTaskTest, DelegateWithoutTheInterfaceIsHeldButNotCalled)
{
    TObject* plain = TObject::Create();
    auto* task = shellTask("echo ignored", plain);
    EXPECT_EQ(plain->GetRetainCount(), 2);
    NSBackgroundTask* observed = NSRetain(task);
    task->launch();
    task->release();
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return !observed->isRunning(); }, kDeadline));
    observed->release();
    EXPECT_TRUE(runnerFreedWithin(plain, kDeadline));
    plain->Release();
}

TEST(UBackgroundTaskTest, DelegateRemovedDuringTheRunIsNotTold)
{
    // How a caller abandons a run: terminate, then drop the delegate.
    DelegateRef delegate;
    NSBackgroundTask* task = shellTask("exec sleep 30", delegate.delegate);
    NSBackgroundTask* observed = NSRetain(task);
    task->launch();
    task->release();
    task->terminate();
    task->setDelegate(nullptr);
    EXPECT_EQ(delegate->GetRetainCount(), 1);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return !observed->isRunning(); }, kDeadline));
    observed->release();
    EXPECT_EQ(delegate->calls, 0);
}

TEST(UBackgroundTaskTest, SetDelegateRetainsBeforeReleasing)
{
    bool freed = false;
    RecordingDelegate* delegate = RecordingDelegate::Create();
    delegate->freed = &freed;
    auto* task = new NSBackgroundTask;
    task->setDelegate(delegate);
    delegate->Release();   // the runner's reference is the only one
    task->setDelegate(delegate);
    ASSERT_FALSE(freed) << "setting the delegate it holds again must keep it";
    EXPECT_EQ(delegate->GetRetainCount(), 1);
    EXPECT_EQ(task->delegate(), delegate);
    task->setDelegate(nullptr);
    EXPECT_TRUE(freed);
    EXPECT_EQ(task->delegate(), nullptr);
    task->release();
}

TEST(UBackgroundTaskTest, DelegateMayLetGoOfTheRunnerWhileTold)
{
    // The widget runtime clears its delegate from inside the report.
    DelegateRef delegate;
    delegate->onReport = [](NSBackgroundTask* task) { task->setDelegate(nullptr); };
    NSBackgroundTask* task = shellTask("echo done", delegate.delegate);
    runToEnd(task, delegate.delegate);
    EXPECT_EQ(delegate->output, "done\n");
}

namespace {

// Forks a helper that makes a process group of its own, then moves itself
// into that group, so that nothing is left in the group it was started in.
// Prints "PID HELPER"; with the argument 1 it also ignores SIGTERM.
constexpr const char* kGroupLeaver = R"(
$| = 1;
my $helper = fork();
if ($helper == 0) { setpgrp(0, 0); open(STDOUT, '>', '/dev/null'); sleep 30; exit 0; }
setpgrp($helper, $helper);
setpgrp(0, $helper) or die "setpgrp: $!";
print "$$ $helper\n";
$SIG{TERM} = 'IGNORE' if $ARGV[0];
open(my $ready, '>', $ARGV[1]) and close($ready);
sleep 1000;
)";

// The highest resident size since the last reset, in kB; -1 when unknown.
long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Starts a new peak at the present size (Linux 4.0); false when it cannot.
bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

std::string limitWarning()
{
    return "Warning: the output of /bin/sh passed " + std::to_string(NSBackgroundTask::kOutputLimit) +
        " bytes; the run was ended and the rest dropped.\n";
}

}   // namespace

TEST(UBackgroundTaskTest, ScriptThatLeavesItsGroupEndsAndIsReportedOnce)
{
    struct Case {
        const char* what;
        const char* ignoresTerm;
        bool byTimeout;
        SInt32 status;
    };
    const Case cases[] = {
        {"time-out", "0", true, SIGTERM},
        {"time-out, SIGTERM ignored", "1", true, SIGKILL},
        {"terminate", "0", false, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualClock clock;
        ReadyFile ready;
        DelegateRef delegate;
        auto* task = new NSBackgroundTask;
        task->setLaunchPath("/usr/bin/perl"_ns);
        task->setArguments(strings({"-e", kGroupLeaver, c.ignoresTerm, ready.path.c_str()}));
        task->setDelegate(delegate.delegate);
        task->setTimeout(c.byTimeout ? 1.5 : 0);
        if (!c.byTimeout) {
            // Ended once it has printed and set itself up (the run holds the runner till then).
            runToEndOnVirtualTime(task, delegate.delegate, clock, [&] {
                if (!ready.exists())
                    return false;
                task->terminate();
                return true;
            });
        } else {
            runToEndOnVirtualTime(task, delegate.delegate, clock, [&] { return ready.exists(); });
        }
        EXPECT_EQ(delegate->timedOut, c.byTimeout);
        EXPECT_EQ(delegate->status, c.status);
        ASSERT_TRUE(delegate->output.has_value());
        pid_t script = 0, helper = 0;
        EXPECT_EQ(std::sscanf(delegate->output->c_str(), "%d %d", &script, &helper), 2) << *delegate->output;
        if (helper > 0)
            ::kill(helper, SIGKILL);   // it left the group for good: not the runner's to end
    }
}

TEST(UBackgroundTaskTest, EndlessOutputIsCappedAndTheRunEnded)
{
    const double timeouts[] = {0, 30};
    for (double timeout : timeouts) {
        SCOPED_TRACE(timeout);
        const bool measured = resetPeakResident();
        const long before = peakResidentKilobytes();
        DelegateRef delegate;
        testing::internal::CaptureStdout();
        runToEnd(shellTask("yes", delegate.delegate, timeout), delegate.delegate);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(delegate->timedOut) << "ended by the limit, not by the time-out";
        ASSERT_TRUE(delegate->output.has_value());
        EXPECT_EQ(delegate->output->size(), NSBackgroundTask::kOutputLimit);
        EXPECT_EQ(delegate->output->substr(0, 4), "y\ny\n");
        EXPECT_EQ(printed, limitWarning());
        if (measured && before > 0) {
            // Generous for sanitizer builds; without the limit `yes` fills hundreds of MB a second.
            EXPECT_LT(peakResidentKilobytes() - before, 128 * 1024) << "memory grows with the output";
        }
    }
}

TEST(UBackgroundTaskTest, OutputAtTheLimit)
{
    const std::string limit = std::to_string(NSBackgroundTask::kOutputLimit);
    std::string twoByteRun;   // what is left of 'a' and the é's once cut at the limit
    twoByteRun += 'a';
    for (size_t i = 0; i < NSBackgroundTask::kOutputLimit / 2 - 1; ++i)
        twoByteRun += "é";
    struct Case {
        const char* what;
        std::string script;
        std::string output;
        bool cut;
    };
    const Case cases[] = {
        {"exactly the limit", "head -c " + limit + " /dev/zero | tr '\\0' y",
         std::string(NSBackgroundTask::kOutputLimit, 'y'), false},
        // One byte more, and the limit falls inside a character: it is dropped whole.
        {"one byte more", "printf a; yes é | tr -d '\\n' | head -c " + limit, twoByteRun, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DelegateRef delegate;
        testing::internal::CaptureStdout();
        runToEnd(shellTask(c.script.c_str(), delegate.delegate), delegate.delegate);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(delegate->output.has_value());
        EXPECT_EQ(delegate->output->size(), c.output.size());
        EXPECT_TRUE(*delegate->output == c.output);
        EXPECT_EQ(printed, c.cut ? limitWarning() : "");
        if (!c.cut) {
            EXPECT_EQ(delegate->status, 0);
        }
    }
}

// Standard error goes on to ours as it comes (a terminal still sees every
// line) and its last lines stay with the report, also when a run writes far
// more to it than a pipe holds while writing nothing else; what ended the
// run is told apart.
TEST(UBackgroundTaskTest, StandardErrorIsPassedOnAndItsTailKept)
{
    struct Case {
        const char* script;
        const char* tail;   // the kept text ends with this; nullptr: none kept
        bool bySignal;
    };
    const Case cases[] = {
        {"echo out; echo 'first problem' >&2; echo 'last problem' >&2; exit 1", "first problem\nlast problem\n", false},
        {"echo quiet", nullptr, false},
        {"yes 'a line of complaint' | head -c 1000000 >&2; echo done >&2", "a line of complaint\ndone\n", false},
        {"echo dying >&2; kill -KILL $$", "dying\n", true},
    };
    const std::string passedOn = TestEnvironment::makeTemporaryFolder("stderr") + "/stderr";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const int saved = ::dup(STDERR_FILENO);
        const int file = ::open(passedOn.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
        DelegateRef delegate;
        std::optional<std::string> tail;
        bool bySignal = false;
        delegate->onReport = [&](NSBackgroundTask* task) {
            if (NSString* text = task->standardErrorTail())
                tail = text->UTF8String();
            bySignal = task->endedBySignal();
        };
        runToEnd(shellTask(c.script, delegate.delegate), delegate.delegate);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        if (!c.tail) {
            EXPECT_EQ(tail, std::nullopt);
        } else {
            ASSERT_TRUE(tail.has_value());
            EXPECT_LE(tail->size(), RunErrorTail::kKeptBytes);
            EXPECT_EQ(tail->substr(tail->size() - std::min(tail->size(), std::strlen(c.tail))), c.tail);
            EXPECT_EQ(tail->find("out\n"), std::string::npos) << "standard output is not standard error";
            std::ifstream in(passedOn);
            const std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_GE(seen.size(), tail->size());
            EXPECT_EQ(seen.substr(seen.size() - std::strlen(c.tail)), c.tail) << "passed on to our standard error";
        }
        EXPECT_EQ(bySignal, c.bySignal);
    }
}

TEST(UBackgroundTaskTest, ReasonOfAFailedLaunchIsKept)
{
    DelegateRef delegate;
    NSString* reason = nullptr;
    delegate->onReport = [&](NSBackgroundTask* task) { reason = NSRetain(task->launchFailureReason()); };
    auto* task = new NSBackgroundTask;
    task->setLaunchPath("/nonexistent/program"_ns);
    task->setDelegate(delegate.delegate);
    testing::internal::CaptureStdout();
    runToEnd(task, delegate.delegate);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason->UTF8String()).find("not accessible"), std::string::npos) << reason->UTF8String();
    NSRelease(reason);

    DelegateRef ran;
    NSString* none = "unset"_ns;
    ran->onReport = [&](NSBackgroundTask* finished) { none = finished->launchFailureReason(); };
    runToEnd(shellTask("exit 127", ran.delegate), ran.delegate);
    EXPECT_EQ(none, nullptr) << "a script's own status 127 is no failed launch";
}
