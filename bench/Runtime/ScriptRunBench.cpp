// The cost of the widget model around a run.
//
// 1,000 refreshes, one after the other, of a widget whose script is
// /bin/true: the model resolves its script, builds its arguments and hands a
// snapshot of its environment to the runner, which launches the process and
// reports to the model, which tells its owner, whose report starts the next
// refresh. Against the same 1,000 runs of /bin/true made through
// NSBackgroundTask alone, with the same arguments and environment. "ratio"
// is the model's wall time over the runner's.
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Runtime/DesktopScript.h"
#include "Units/TObjectUnit.h"
#include "Units/UBackgroundTask.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 1000;

NSString* ns(const char* text)
{
    return NSString::stringWithUTF8String(text);
}

NSArray* fixedArguments()
{
    return NSArray::arrayWithObjects({ns("-city=Paris"), ns("-units=metric"), ns("12")});
}

// A bundle folder in the temporary folder whose script is /bin/true.
std::string makeWidget()
{
    char folder[] = "/tmp/pendrels-bench-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    std::string bundle = std::string(folder) + "/True.pendrel";
    if (mkdir(bundle.c_str(), 0755) != 0)
        std::abort();
    return bundle;
}

// --- Through the widget model.

class RefreshOwner : public TObject, public IScriptDelegate {
    T_CLASS(RefreshOwner, TObject)
public:
    void HandleScriptTerminated(TScript*, NSString*, SInt32 status) override
    {
        if (status != 0)
            std::abort();
        ++finished;
        if (finished < kRuns)
            refresh();
        else
            CFRunLoopStop(CFRunLoopGetMain());
    }

    void refresh()
    {
        // What a refresh hands the model: the style variables of the run.
        model->SetEnvironmentVariable("QV_FONT_SIZE", ns("12pt"));
        // Called from the report, where the model still counts as running:
        // the next run starts on the next pass.
        CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [this] {
            if (!model->Run())
                std::abort();
        });
        CFRunLoopWakeUp(CFRunLoopGetMain());
    }

    TDesktopScript* model = nullptr;
    int finished = 0;
};

void modelRefreshes(const std::string& bundle)
{
    NSAutoreleaseScope pool;
    TDesktopScript* model = TDesktopScript::Create(ns(bundle.c_str()));
    model->SetProperties(NSDictionary::dictionary());
    model->SetScriptPath(ns("/bin/true"));
    model->SetTimeoutDelay(60);
    // The model's arguments come from its parameters: the same three.
    model->AddParameter(TScriptTextParameter::Parameter("City", "city", ns("Paris")));
    model->AddParameter(TScriptTextParameter::Parameter("Units", "units", ns("metric")));
    model->AddParameter(TScriptTextParameter::Parameter("Days", ns("12")));
    RefreshOwner* owner = RefreshOwner::Create();
    owner->model = model;
    model->SetDelegate(owner, false);
    owner->refresh();
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 120, false);
    if (owner->finished != kRuns)
        std::abort();
    CFRunLoopRunUntil([&] { return model->GetRetainCount() == 1; }, 10);
    model->RemoveDelegate();
    model->Release();
    owner->Release();
}

// --- Through the runner alone.

class RunnerOwner : public TObject, public IBackgroundTaskDelegate {
    T_CLASS(RunnerOwner, TObject)
public:
    void HandleTaskTerminated(NSBackgroundTask*, SInt32 status, NSString*) override
    {
        if (status != 0)
            std::abort();
        ++finished;
        if (finished < kRuns)
            CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [this] { launchOne(); });
        else
            CFRunLoopStop(CFRunLoopGetMain());
    }

    void launchOne()
    {
        auto* task = new NSBackgroundTask;
        task->setLaunchPath(ns("/bin/true"));
        task->setArguments(fixedArguments());
        task->setEnvironment(environment);
        task->setCurrentDirectoryPath(folder);
        task->setTimeout(60);
        task->setDelegate(this);
        task->launch();
        task->release();
    }

    NSDictionary* environment = nullptr;
    NSString* folder = nullptr;
    int finished = 0;
};

void runnerRuns(const std::string& bundle)
{
    NSAutoreleaseScope pool;
    // The same environment a model hands its runs.
    TDesktopScript* model = TDesktopScript::Create();
    model->SetEnvironmentVariable("QV_FONT_SIZE", ns("12pt"));
    RunnerOwner* owner = RunnerOwner::Create();
    owner->environment = model->GetEnvironmentVariables();
    owner->folder = ns(bundle.c_str());
    owner->launchOne();
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 120, false);
    if (owner->finished != kRuns)
        std::abort();
    CFRunLoopRunUntil([&] { return owner->GetRetainCount() == 1; }, 10);
    owner->Release();
    model->Release();
}

// Both in turn within one loop, so both see the machine in the same state.
void BM_WidgetRefreshesOverRunnerRuns(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string bundle = makeWidget();
    std::chrono::duration<double> runner{0}, widget{0};
    for (auto _ : state) {
        auto start = Clock::now();
        runnerRuns(bundle);
        auto middle = Clock::now();
        modelRefreshes(bundle);
        auto end = Clock::now();
        runner += middle - start;
        widget += end - middle;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["runner_ms"] = runner.count() / rounds * 1e3;
    state.counters["widget_ms"] = widget.count() / rounds * 1e3;
    state.counters["ratio"] = widget.count() / runner.count();
    rmdir(bundle.c_str());
    rmdir(bundle.substr(0, bundle.rfind('/')).c_str());
}

}   // namespace

BENCHMARK(BM_WidgetRefreshesOverRunnerRuns)->Unit(benchmark::kMillisecond)->Iterations(3);
