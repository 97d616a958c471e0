// The background runner under load.
//
// A burst of widget refreshes: 200 short runs of `printf` with 8 in flight,
// through NSBackgroundTask (a worker thread per run, the report on the main
// loop) against the same runs made directly in one thread with posix_spawn,
// a pipe, poll and waitpid. "ratio" is the runner's wall time over the raw one's.
//
// A script that prints without end: the peak resident size of this process
// during a run of `yes` with a 2 s time-out against an idle run (a script
// that writes nothing until the time-out ends it), "rss_ratio"; and how long
// after a 2 s time-out the report comes, for a script that has written close
// to the output limit ("timeout_to_report_ms") and for one that also ignores
// SIGTERM, so the kill after the grace ends it ("stubborn_timeout_to_report_ms").
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Units/TObjectUnit.h"
#include "Units/UBackgroundTask.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 200;
constexpr int kInFlight = 8;
constexpr const char* kProgram = "/usr/bin/printf";
constexpr const char* kLine = "a line of widget output\n";

// --- Raw: one thread, poll over the pipes of the runs in flight.

struct RawRun {
    pid_t pid;
    int fd;
};

RawRun rawStart()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    char* argv[] = {const_cast<char*>(kProgram), const_cast<char*>(kLine), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, kProgram, &actions, nullptr, argv, environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    return {pid, fds[0]};
}

void rawBurst()
{
    std::vector<RawRun> running;
    std::vector<pollfd> waits;
    int started = 0, finished = 0;
    size_t bytes = 0;
    char buffer[4096];
    while (finished < kRuns) {
        while (started < kRuns && running.size() < kInFlight) {
            running.push_back(rawStart());
            ++started;
        }
        waits.clear();
        for (const RawRun& run : running)
            waits.push_back({run.fd, POLLIN, 0});
        if (poll(waits.data(), waits.size(), -1) < 0)
            continue;
        for (size_t i = waits.size(); i-- > 0;) {
            if (!waits[i].revents)
                continue;
            ssize_t n = read(running[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                bytes += static_cast<size_t>(n);
                continue;
            }
            close(running[i].fd);
            int status;
            waitpid(running[i].pid, &status, 0);
            running.erase(running.begin() + static_cast<long>(i));
            ++finished;
        }
    }
    benchmark::DoNotOptimize(bytes);
}

// --- Through the runner: each report launches the next run.

class BurstDelegate : public TObject, public IBackgroundTaskDelegate {
    T_CLASS(BurstDelegate, TObject)
public:
    void HandleTaskTerminated(NSBackgroundTask*, SInt32 status, NSString* output) override
    {
        if (status != 0 || !output)
            std::abort();
        ++finished;
        if (started < kRuns)
            launchOne();
        else if (finished == kRuns)
            CFRunLoopStop(CFRunLoopGetMain());
    }

    void launchOne()
    {
        auto* task = new NSBackgroundTask;
        task->setLaunchPath(NSString::stringWithUTF8String(kProgram));
        task->setArguments(NSArray::arrayWithObject(NSString::stringWithUTF8String(kLine)));
        task->setDelegate(this);
        task->launch();
        task->release();
        ++started;
    }

    int started = 0;
    int finished = 0;
};

void runnerBurst()
{
    NSAutoreleaseScope pool;
    BurstDelegate* delegate = BurstDelegate::Create();
    for (int i = 0; i < kInFlight; ++i)
        delegate->launchOne();
    // Stopped by the last report; the limit only guards against a hang.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, false);
    if (delegate->finished != kRuns)
        std::abort();
    // The runners are freed on the main loop right after their reports; a
    // pass that handles a source returns at once, so no time slice is added.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (delegate->GetRetainCount() != 1 && std::chrono::steady_clock::now() < limit)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, true);
    delegate->Release();
}

void BM_RawSpawnBurst(benchmark::State& state)
{
    for (auto _ : state)
        rawBurst();
}

void BM_BackgroundTaskBurst(benchmark::State& state)
{
    for (auto _ : state)
        runnerBurst();
}

// Both in turn within one loop, so both see the machine in the same state.
void BM_BackgroundTaskOverRawSpawn(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> raw{0}, runner{0};
    for (auto _ : state) {
        auto start = Clock::now();
        rawBurst();
        auto middle = Clock::now();
        runnerBurst();
        auto end = Clock::now();
        raw += middle - start;
        runner += end - middle;
    }
    double bursts = static_cast<double>(state.iterations());
    state.counters["raw_ms"] = raw.count() / bursts * 1e3;
    state.counters["runner_ms"] = runner.count() / bursts * 1e3;
    state.counters["ratio"] = runner.count() / raw.count();
}

// --- A script that prints without end.

constexpr double kTimeout = 2;

class TimingDelegate : public TObject, public IBackgroundTaskDelegate {
    T_CLASS(TimingDelegate, TObject)
public:
    void HandleTaskTerminated(NSBackgroundTask* task, SInt32, NSString* output) override
    {
        reported = std::chrono::steady_clock::now();
        timedOut = task->timeoutCausedTermination();
        length = output ? static_cast<size_t>(output->length()) : 0;
        done = true;
    }

    std::chrono::steady_clock::time_point reported;
    bool timedOut = false;
    size_t length = 0;
    bool done = false;
};

// kB; the peak since the last reset.
long peakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    std::abort();
}

// The peak starts again at the present size, after freed memory went back.
void resetPeakResident()
{
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    if (!clear.flush())
        std::abort();
}

struct RunFigures {
    long peakKilobytes;
    double reportSeconds;   // from launch
    bool timedOut;
    size_t length;
};

RunFigures timedRun(const char* script)
{
    NSAutoreleaseScope pool;
    TimingDelegate* delegate = TimingDelegate::Create();
    resetPeakResident();
    auto* task = new NSBackgroundTask;
    task->setLaunchPath(NSString::stringWithUTF8String("/bin/sh"));
    task->setArguments(
        NSArray::arrayWithObjects({NSString::stringWithUTF8String("-c"), NSString::stringWithUTF8String(script)}));
    task->setTimeout(kTimeout);
    task->setDelegate(delegate);
    const auto launched = std::chrono::steady_clock::now();
    task->launch();
    task->release();
    if (!CFRunLoopRunUntil([&] { return delegate->done; }, 30))
        std::abort();
    RunFigures figures{peakResident(), std::chrono::duration<double>(delegate->reported - launched).count(),
                       delegate->timedOut, delegate->length};
    CFRunLoopRunUntil([&] { return delegate->GetRetainCount() == 1; }, 10);
    delegate->Release();
    return figures;
}

void BM_EndlessOutputAgainstIdleRun(benchmark::State& state)
{
    double ratio = 0, idleMB = 0, yesMB = 0, yesReport = 0, timeoutToReport = 0, stubborn = 0;
    for (auto _ : state) {
        const RunFigures idle = timedRun("exec sleep 10");
        const RunFigures yes = timedRun("exec yes");
        // Close to the limit, then silent until the time-out.
        const RunFigures full = timedRun("head -c 2000000 /dev/zero | tr '\\0' y; exec sleep 10");
        const RunFigures ignoring = timedRun("trap '' TERM; head -c 2000000 /dev/zero | tr '\\0' y; sleep 10");
        if (!idle.timedOut || !full.timedOut || !ignoring.timedOut || full.length != 2000000 ||
            yes.length != NSBackgroundTask::kOutputLimit)
            std::abort();
        // The worst of the iterations.
        ratio = std::max(ratio, double(yes.peakKilobytes) / double(idle.peakKilobytes));
        idleMB = std::max(idleMB, idle.peakKilobytes / 1024.0);
        yesMB = std::max(yesMB, yes.peakKilobytes / 1024.0);
        yesReport = std::max(yesReport, yes.reportSeconds);
        timeoutToReport = std::max(timeoutToReport, full.reportSeconds - kTimeout);
        stubborn = std::max(stubborn, ignoring.reportSeconds - kTimeout);
    }
    state.counters["idle_rss_MB"] = idleMB;
    state.counters["yes_rss_MB"] = yesMB;
    state.counters["rss_ratio"] = ratio;
    state.counters["yes_report_ms"] = yesReport * 1e3;   // ended by the output limit, before the time-out
    state.counters["timeout_to_report_ms"] = timeoutToReport * 1e3;
    state.counters["stubborn_timeout_to_report_ms"] = stubborn * 1e3;
}

}   // namespace

BENCHMARK(BM_RawSpawnBurst)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundTaskBurst)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundTaskOverRawSpawn)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EndlessOutputAgainstIdleRun)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
