#include "Platform/CoreGraphics/CGEventSource.h"

#include "Platform/CoreFoundation/SystemClock.h"
#include "Platform/CoreGraphics/X11/CGEventSourceX11.h"

#include <algorithm>
#include <atomic>

namespace {

// On the clocks the timers read, so a test on virtual time sees idle time grow as it moves them.
std::atomic<double>& lastEvent()
{
    static std::atomic<double> last{SystemClock::monotonicSeconds()};
    return last;
}

}   // namespace

CFTimeInterval CGEventSourceSecondsSinceLastEventType(CGEventSourceStateID stateID, CGEventType)
{
    double desktop = 0;
    if (stateID != kCGEventSourceStatePrivate && CGEventSourceX11::secondsSinceLastInput(&desktop))
        return std::max(0.0, desktop);
    return std::max(0.0, SystemClock::monotonicSeconds() - lastEvent().load());
}

void CGEventSourceDetail::noteInputEvent()
{
    lastEvent().store(SystemClock::monotonicSeconds());
}
