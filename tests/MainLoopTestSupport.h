// Running the main loop in a test on the real clock, always under a deadline,
// so a test that waits for the loop fails instead of hanging. Tests on
// virtual time move the clock with VirtualClock.h instead.
#pragma once

#include "Platform/CoreFoundation/CFRunLoop.h"

#include <functional>

namespace MainLoopTest {

// Runs the main loop until `done` or the deadline; answers done().
inline bool runUntil(const std::function<bool()>& done, double seconds = 5)
{
    return CFRunLoopRunUntil(done, seconds);
}

// Runs the main loop for about that long.
inline void runFor(double seconds)
{
    CFRunLoopRunUntil([] { return false; }, seconds);
}

}   // namespace MainLoopTest
