// Constant strings are looked up, not made, after their first use; cached C
// strings are handed out, not converted again. The "ratio" counters compare
// each with making the same thing fresh, measured alternately in the same run.
#include "Platform/CoreFoundation/CFString.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Gives 64 distinct names, "user.preference.key.0" to "user.preference.key.63", so a pass looks up
// many different strings rather than one over and over.
std::vector<std::string> keys()
{
    std::vector<std::string> out;
    for (int i = 0; i < 64; ++i)
        out.push_back("user.preference.key." + std::to_string(i));
    return out;
}

void BM_ConstantStringLookup(benchmark::State& state)
{
    const std::vector<std::string> texts = keys();
    for (const auto& text : texts)
        __CFStringMakeConstantString(text.c_str());   // first use makes them
    // Sums in seconds as double: the clock's own durations convert to them implicitly and without
    // being cut to whole units.
    std::chrono::duration<double> lookup{0}, fresh{0};
    for (auto _ : state) {
        auto start = Clock::now();
        for (const auto& text : texts)
            benchmark::DoNotOptimize(__CFStringMakeConstantString(text.c_str()));
        auto middle = Clock::now();
        for (const auto& text : texts) {
            CFStringRef made = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingMacRoman);
            benchmark::DoNotOptimize(made);
            // Releasing inside the timed part makes the fresh side pay for the string's whole
            // life, and keeps the loop from piling up strings.
            CFRelease(made);
        }
        auto end = Clock::now();
        lookup += middle - start;
        fresh += end - middle;
    }
    // Below 1 the lookup is the cheaper side: 2 ms of lookups against 8 ms of fresh strings gives
    // 0.25.
    state.counters["ratio"] = lookup.count() / fresh.count();
}
BENCHMARK(BM_ConstantStringLookup);

void BM_CachedUTF8String(benchmark::State& state)
{
    CFRef<CFStringRef> text = CFRef<CFStringRef>::adopt(CFStringCreateWithCString(
        nullptr, "A medium-length text with an accent: café, and more words after it.", kCFStringEncodingUTF8));
    // Called once before timing, so a conversion made on first use stays out of the cached sum.
    text->UTF8String();
    // Must hold the whole UTF-8 text and its terminator, or CFStringGetCString would fail and the
    // loop would time failures.
    std::vector<char> buffer(256);
    std::chrono::duration<double> cached{0}, converted{0};
    for (auto _ : state) {
        auto start = Clock::now();
        // Timing 64 calls between two clock readings spreads the cost of reading the clock.
        for (int i = 0; i < 64; ++i)
            benchmark::DoNotOptimize(text->UTF8String());
        auto middle = Clock::now();
        for (int i = 0; i < 64; ++i)
            benchmark::DoNotOptimize(
                CFStringGetCString(text, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingUTF8));
        auto end = Clock::now();
        cached += middle - start;
        converted += end - middle;
    }
    state.counters["ratio"] = cached.count() / converted.count();
}
BENCHMARK(BM_CachedUTF8String);

}   // namespace
