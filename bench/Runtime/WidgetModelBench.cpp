// How the widget model's work grows with its input: twice the input must
// cost about twice the time ("ratio" is the larger size's time over the
// smaller one's; linear is 2, the goal at most 2.3).
//
// - Expanding a refresh path of 20,000 and of 40,000 parameter markers, with
//   a few parameters whose values hold markers again.
// - The "$1" of a file widget's refresh path of 20,000 and of 40,000 markers,
//   replaced through the platform's string replace.
// - Reloading a widget of 10,000 and of 20,000 parameters from its bundle,
//   keeping every parameter's value.
//
// Each iteration runs the smaller size, then the larger, so both see the
// machine in the same state; the figures are the thread's CPU time summed
// over the iterations.
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Runtime/DesktopScript.h"
#include "Units/TObjectUnit.h"

#include "bench/ThreadCPUClock.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = ThreadCPUClock;

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// Times `run(size)` for both sizes, interleaved, and reports both and their ratio.
void sideBySide(benchmark::State& state, int small, const std::function<void(int)>& run)
{
    std::chrono::duration<double> smallTime{0}, largeTime{0};
    for (auto _ : state) {
        const auto start = Clock::now();
        run(small);
        const auto middle = Clock::now();
        run(2 * small);
        const auto end = Clock::now();
        smallTime += middle - start;
        largeTime += end - middle;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["small_ms"] = smallTime.count() / rounds * 1e3;
    state.counters["large_ms"] = largeTime.count() / rounds * 1e3;
    state.counters["ratio"] = largeTime.count() / smallTime.count();
}

// "$city/$units/$a/..." with `markers` markers in all.
NSString* markedPath(int markers, const char* const* keys, int keyCount)
{
    std::string path;
    path.reserve(size_t(markers) * 8);
    for (int i = 0; i < markers; ++i) {
        path += '$';
        path += keys[i % keyCount];
        path += '/';
    }
    return ns(path);
}

// Expands refresh paths of 20,000 and 40,000 markers, made before the timing.
void expandPaths(benchmark::State& state, TDesktopScript* model, const char* const* keys, int keyCount)
{
    constexpr int kSmall = 20000;
    NSString* paths[] = {markedPath(kSmall, keys, keyCount), markedPath(2 * kSmall, keys, keyCount)};
    sideBySide(state, kSmall, [&](int markers) {
        NSAutoreleaseScope pool;
        model->SetRefreshPath(paths[markers == kSmall ? 0 : 1]);
        benchmark::DoNotOptimize(model->GetRefreshPath(true)->length());
    });
}

void BM_RefreshPathExpansion(benchmark::State& state)
{
    static const char* const keys[] = {"city", "units", "a", "unknown"};
    TDesktopScript* model = TDesktopScript::Create();
    model->AddParameter(TScriptTextParameter::Parameter("City", "city", ns("Paris")));
    model->AddParameter(TScriptTextParameter::Parameter("Units", "units", ns("metric")));
    // Values that name markers again, the one of "a" its own twice.
    for (int i = 0; i < 32; ++i)
        model->AddParameter(TScriptTextParameter::Parameter("A", "a", ns("$a$a")));
    expandPaths(state, model, keys, 4);
    model->Release();
}

void BM_FileRefreshPathReplace(benchmark::State& state)
{
    static const char* const keys[] = {"1"};
    TDesktopScript* model = TDesktopScript::Create();
    model->SetOutput(TDesktopScript::kFileOutput);
    model->AddParameter(TScriptTextParameter::Parameter("File", ns("/data/file.txt")));
    expandPaths(state, model, keys, 1);
    model->Release();
}

// A bundle folder whose "info.plist" holds `count` text parameters.
std::string makeBundle(int count)
{
    char folder[] = "/tmp/pendrels-bench-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    const std::string bundle = std::string(folder) + "/Parameters.pendrel";
    if (mkdir(bundle.c_str(), 0755) != 0)
        std::abort();
    NSAutoreleaseScope pool;
    TDesktopScript* author = TDesktopScript::Create(ns(bundle));
    author->SetProperties(NSDictionary::dictionary());
    for (int i = 0; i < count; ++i)
        author->AddParameter(TScriptTextParameter::Parameter("P", ns("value " + std::to_string(i))));
    NSData* data = author->SerializeData(nullptr);
    if (!data || !data->writeToFile(author->GetResourcePath("info.plist"), YES))
        std::abort();
    author->Release();
    return bundle;
}

void removeBundle(const std::string& bundle)
{
    unlink((bundle + "/info.plist").c_str());
    rmdir(bundle.c_str());
    rmdir(bundle.substr(0, bundle.rfind('/')).c_str());
}

void BM_ReloadKeepingParameterValues(benchmark::State& state)
{
    constexpr int kSmall = 10000;
    const std::string bundles[] = {makeBundle(kSmall), makeBundle(2 * kSmall)};
    TDesktopScript* models[2];
    for (int i = 0; i < 2; ++i) {
        NSAutoreleaseScope pool;
        models[i] = TDesktopScript::Create(ns(bundles[i]));
        // Every value the instance's own, so each one is carried over.
        for (TObject* object : models[i]->GetParameters()->Elements<TObject>())
            static_cast<TScriptParameter*>(object)->SetValue(ns("changed"));
    }
    sideBySide(state, kSmall, [&](int count) {
        NSAutoreleaseScope pool;
        TDesktopScript* model = models[count == kSmall ? 0 : 1];
        model->Reload();
        if (model->GetParameters()->Count() != count)
            std::abort();
        // What the reload left to be freed later is its own cost too.
        TObjectUnit::DumpAutoreleaseTable();
    });
    for (int i = 0; i < 2; ++i) {
        models[i]->Release();
        removeBundle(bundles[i]);
    }
}

}   // namespace

BENCHMARK(BM_RefreshPathExpansion)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_FileRefreshPathReplace)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_ReloadKeepingParameterValues)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
