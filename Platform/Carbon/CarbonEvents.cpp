/*
 * Serves Carbon's timer calls with run-loop objects by casting the opaque handles to and from
 * run-loop types. InstallEventLoopTimer hands out a timer with one reference held;
 * RemoveEventLoopTimer invalidates the timer and gives that reference up, so the handle must not
 * be used afterwards. Relative delays become absolute fire dates.
 */
#include "Platform/Carbon/CarbonEvents.h"

#include "Platform/CoreFoundation/SystemClock.h"

namespace {

// The opaque Carbon handles are our run-loop objects.
CFRunLoopTimerRef timerOf(EventLoopTimerRef timer)
{
    return reinterpret_cast<CFRunLoopTimerRef>(timer);
}

}   // namespace

EventLoopRef GetMainEventLoop()
{
    return reinterpret_cast<EventLoopRef>(CFRunLoopGetMain());
}

EventLoopRef GetCurrentEventLoop()
{
    return reinterpret_cast<EventLoopRef>(CFRunLoopGetCurrent());
}

EventTime GetCurrentEventTime()
{
    return SystemClock::monotonicSeconds();
}

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer)
{
    // Cleared before the checks, so a refused call leaves a null handle and not a stale one.
    if (outTimer)
        *outTimer = nullptr;
    if (!loop || !proc || !outTimer)
        return paramErr;
    // A negative delay means never: 0.5 gives now plus half a second, -1 gives kNever.
    CFAbsoluteTime first = fireDelay < 0 ? CFRunLoopTimer::kNever : CFAbsoluteTimeGetCurrent() + fireDelay;
    auto* timer = new CFRunLoopTimer(
        first, interval > 0 ? interval : 0,
        [proc, userData](CFRunLoopTimerRef t) { proc(reinterpret_cast<EventLoopTimerRef>(t), userData); }, false);
    timer->schedule();   // the creation reference is given back by RemoveEventLoopTimer
    *outTimer = reinterpret_cast<EventLoopTimerRef>(timer);
    return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer)
{
    if (!timer)
        return paramErr;
    CFRunLoopTimerRef t = timerOf(timer);
    if (!t->isValid())
        return paramErr;
    t->invalidate();
    t->release();
    return noErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire)
{
    if (!timer)
        return paramErr;
    timerOf(timer)->setNextFireDate(nextFire < 0 ? CFRunLoopTimer::kNever : CFAbsoluteTimeGetCurrent() + nextFire);
    return noErr;
}
