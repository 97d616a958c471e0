// The round trip of one child process: spawn /bin/true with its standard
// output on a pipe, read the pipe to its end, reap. NSTask against the same
// steps written directly on posix_spawn and waitpid.
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSPipe.h"
#include "Platform/Foundation/NSTask.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

void rawRoundTrip()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    char path[] = "/bin/true";
    char* argv[] = {path, nullptr};
    pid_t pid;
    if (posix_spawn(&pid, path, &actions, nullptr, argv, environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    while (read(fds[0], buffer, sizeof buffer) > 0) {}
    close(fds[0]);
    int status;
    waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(status);
}

void bareRoundTrip()
{
    char path[] = "/bin/true";
    char* argv[] = {path, nullptr};
    pid_t pid;
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0)
        std::abort();
    int status;
    waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(status);
}

void taskRoundTrip()
{
    NSAutoreleaseScope pool;   // as the background runner's worker has
    auto* task = new NSTask;
    task->setLaunchPath("/bin/true"_ns);
    NSPipe* pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    task->launch();
    benchmark::DoNotOptimize(pipe->fileHandleForReading()->readDataToEndOfFile());
    pipe->fileHandleForReading()->closeFile();
    task->waitUntilExit();
    benchmark::DoNotOptimize(task->terminationStatus());
    task->release();
}

void BM_RawSpawnNoPipe(benchmark::State& state)
{
    for (auto _ : state)
        bareRoundTrip();
}

void BM_RawSpawnWithPipe(benchmark::State& state)
{
    for (auto _ : state)
        rawRoundTrip();
}

void BM_NSTask(benchmark::State& state)
{
    for (auto _ : state)
        taskRoundTrip();
}

// CPU seconds of this process (every thread, the reaper's too) and of its reaped children.
double cpuSeconds()
{
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    rusage self, children;
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

// Both in turn within one loop, so both see the same machine at the same
// moment. "ratio" is NSTask's wall time over the raw one's; "cpu_ratio" the
// same for the CPU time both sides spend, parent and child, which a loaded
// machine disturbs less.
void BM_NSTaskOverRawSpawn(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> raw{0}, task{0};
    double rawCpu = 0, taskCpu = 0;
    for (auto _ : state) {
        double cpuStart = cpuSeconds();
        auto start = Clock::now();
        rawRoundTrip();
        auto middle = Clock::now();
        double cpuMiddle = cpuSeconds();
        taskRoundTrip();
        auto end = Clock::now();
        double cpuEnd = cpuSeconds();
        raw += middle - start;
        task += end - middle;
        rawCpu += cpuMiddle - cpuStart;
        taskCpu += cpuEnd - cpuMiddle;
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["raw_us"] = raw.count() / runs * 1e6;
    state.counters["nstask_us"] = task.count() / runs * 1e6;
    state.counters["ratio"] = task.count() / raw.count();
    state.counters["raw_cpu_us"] = rawCpu / runs * 1e6;
    state.counters["nstask_cpu_us"] = taskCpu / runs * 1e6;
    state.counters["cpu_ratio"] = rawCpu > 0 ? taskCpu / rawCpu : 0;
}

// The same with the process made as large as the application is: the
// argument's MiB of heap, touched, and another thread writing to it all the
// while (the application's main thread draws while a run spawns). A spawn
// that copies the address space pays for both; one that shares it does not.
void BM_NSTaskOverRawSpawnLargeProcess(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0)) << 20;
    std::vector<char> heap(bytes, 1);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (size_t i = 0; !done.load(std::memory_order_relaxed); i = (i + 4096) % bytes)
            heap[i]++;
    });
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> raw{0}, task{0};
    for (auto _ : state) {
        auto start = Clock::now();
        rawRoundTrip();
        auto middle = Clock::now();
        taskRoundTrip();
        auto end = Clock::now();
        raw += middle - start;
        task += end - middle;
    }
    done = true;
    writer.join();
    double runs = static_cast<double>(state.iterations());
    state.counters["raw_us"] = raw.count() / runs * 1e6;
    state.counters["nstask_us"] = task.count() / runs * 1e6;
    state.counters["ratio"] = task.count() / raw.count();
}

}   // namespace

BENCHMARK(BM_NSTaskOverRawSpawnLargeProcess)->Arg(1024)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSpawnNoPipe)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSpawnWithPipe)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NSTask)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NSTaskOverRawSpawn)->UseRealTime()->Unit(benchmark::kMicrosecond);
