#include "Platform/CoreGraphics/CGEventSource.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace {

double monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::atomic<double>& lastEvent()
{
    static std::atomic<double> last{monotonicNow()};
    return last;
}

}   // namespace

CFTimeInterval CGEventSourceSecondsSinceLastEventType(CGEventSourceStateID, CGEventType)
{
    const double last = lastEvent().load();
    return std::max(0.0, monotonicNow() - last);
}

void CGEventSourceDetail::noteInputEvent()
{
    lastEvent().store(monotonicNow());
}
