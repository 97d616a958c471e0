// Carbon event-loop timers on the main run loop.
//
// Carbon semantics kept: a fire delay of 0 fires on the next loop pass; an
// interval of 0 makes a one-shot that stays installed, idle, after it fires
// (RemoveEventLoopTimer uninstalls it, SetEventLoopTimerNextFireTime re-arms
// it); a next fire time of kEventDurationForever (-1) means never. Re-arming a
// repeating timer moves its next fire; later fires keep the installed interval.
#pragma once

#include "Platform/Carbon/MacErrors.h"
#include "Platform/CoreFoundation/CFRunLoop.h"

using EventTimerInterval = double;
using EventTime = double;

constexpr EventTimerInterval kEventDurationSecond = 1.0;
constexpr EventTimerInterval kEventDurationMillisecond = kEventDurationSecond / 1000;
constexpr EventTimerInterval kEventDurationMicrosecond = kEventDurationSecond / 1000000;
constexpr EventTimerInterval kEventDurationNoWait = 0.0;
constexpr EventTimerInterval kEventDurationForever = -1.0;

struct OpaqueEventLoopRef;
using EventLoopRef = OpaqueEventLoopRef*;
struct OpaqueEventLoopTimerRef;
using EventLoopTimerRef = OpaqueEventLoopTimerRef*;

using EventLoopTimerProcPtr = void (*)(EventLoopTimerRef timer, void* userData);
using EventLoopTimerUPP = EventLoopTimerProcPtr;

inline EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc)
{
    return proc;
}
inline void DisposeEventLoopTimerUPP(EventLoopTimerUPP) {}

EventLoopRef GetMainEventLoop();
// The main loop on the main thread; nil elsewhere (timers run on the main loop only).
EventLoopRef GetCurrentEventLoop();
// Seconds since system start-up.
EventTime GetCurrentEventTime();

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire);
