// The two clocks of the process, and the virtual time tests put in their place.
//
// Wall time (CFAbsoluteTimeGetCurrent, NSDate) and the monotonic clock
// (GetCurrentEventTime, systemUptime, the tick counts) are read through here.
// While virtual time is on, both stand still at their readings from the moment
// it began and move only when the run loop advances them
// (CFRunLoopDetail::advanceVirtualTime), so a test walks through timers
// without sleeping. Safe to read from any thread; begun, moved and ended on
// the main thread.
#pragma once

#include "Platform/CoreFoundation/MacTypes.h"

namespace SystemClock {

// Seconds since the reference date (2001-01-01 00:00:00 UTC).
CFAbsoluteTime absoluteTime();
// Since a fixed start (boot, as CLOCK_MONOTONIC counts).
UInt64 monotonicNanoseconds();
double monotonicSeconds();

bool isVirtual();
void beginVirtualTime();   // a second begin changes nothing
void endVirtualTime();
// Moves virtual time to `absolute`; never back. Nothing while time is real.
void setVirtualTime(CFAbsoluteTime absolute);

}   // namespace SystemClock
