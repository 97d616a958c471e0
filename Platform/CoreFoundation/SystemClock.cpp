/*
 * Reads wall and monotonic time from the system clocks, or from a frozen pair of start readings
 * plus one shared elapsed time while virtual time is on. Because both virtual clocks add the same
 * elapsed value, they advance together. The `active` flag is published last, so a reader that sees
 * it set also sees the start readings.
 */
#include "Platform/CoreFoundation/SystemClock.h"

#include <atomic>
#include <ctime>

namespace {

// 11323 days of 86400 seconds: 31 years with 8 leap days.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

struct VirtualTime {
    std::atomic<bool> active{false};
    // Readings of the real clocks when virtual time began, and how far it has
    // moved since. Written before `active` is set, on the main thread.
    std::atomic<CFAbsoluteTime> startAbsolute{0};
    std::atomic<UInt64> startMonotonic{0};
    std::atomic<double> elapsed{0};
};

VirtualTime g_virtual;

CFAbsoluteTime realAbsoluteTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) - kSecondsFrom1970To2001 + static_cast<double>(now.tv_nsec) * 1e-9;
}

UInt64 realMonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<UInt64>(now.tv_sec) * 1'000'000'000u + static_cast<UInt64>(now.tv_nsec);
}

}   // namespace

namespace SystemClock {

CFAbsoluteTime absoluteTime()
{
    // The acquire load pairs with the release store in beginVirtualTime, which is why the start
    // reading can be loaded relaxed.
    if (g_virtual.active.load(std::memory_order_acquire))
        return g_virtual.startAbsolute.load(std::memory_order_relaxed) + g_virtual.elapsed.load();
    return realAbsoluteTime();
}

UInt64 monotonicNanoseconds()
{
    if (g_virtual.active.load(std::memory_order_acquire))
        return g_virtual.startMonotonic.load(std::memory_order_relaxed) +
            static_cast<UInt64>(g_virtual.elapsed.load() * 1e9);
    return realMonotonicNanoseconds();
}

double monotonicSeconds()
{
    // Whole seconds and the rest apart, so a long uptime keeps its nanoseconds.
    const UInt64 ns = monotonicNanoseconds();
    const UInt64 seconds = ns / 1'000'000'000u;
    return static_cast<double>(seconds) + static_cast<double>(ns - seconds * 1'000'000'000u) / 1e9;
}

bool isVirtual()
{
    return g_virtual.active.load(std::memory_order_acquire);
}

void beginVirtualTime()
{
    if (isVirtual())
        return;
    g_virtual.startAbsolute.store(realAbsoluteTime(), std::memory_order_relaxed);
    g_virtual.startMonotonic.store(realMonotonicNanoseconds(), std::memory_order_relaxed);
    g_virtual.elapsed.store(0);
    // Must stay the last store; set earlier, it would let another thread combine the virtual mode
    // with stale start readings.
    g_virtual.active.store(true, std::memory_order_release);
}

void endVirtualTime()
{
    // The start readings and elapsed time stay behind; the next begin overwrites them.
    g_virtual.active.store(false, std::memory_order_release);
}

void setVirtualTime(CFAbsoluteTime absolute)
{
    if (!isVirtual())
        return;
    const double elapsed = absolute - g_virtual.startAbsolute.load(std::memory_order_relaxed);
    // A target at or before the current virtual time is ignored. The check and the store are
    // separate steps, so they rely on one thread moving the time.
    if (elapsed > g_virtual.elapsed.load())
        g_virtual.elapsed.store(elapsed);
}

}   // namespace SystemClock
