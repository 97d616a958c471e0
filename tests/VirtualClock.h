// Virtual time for one test: the clocks stand still until the test moves them,
// and timers fire as it does, in the order of their dates, without sleeping.
// The real clocks come back when it goes out of scope.
#pragma once

#include "Platform/CoreFoundation/CFRunLoop.h"

#include <functional>

class VirtualClock {
public:
    VirtualClock() { CFRunLoopDetail::beginVirtualTime(); }
    ~VirtualClock() { CFRunLoopDetail::endVirtualTime(); }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // Moves time on by `seconds`, firing what comes due on the way.
    void advance(CFTimeInterval seconds) { CFRunLoopDetail::advanceVirtualTime(seconds); }
    // Moves time on until `done` answers true after a fire, for at most
    // `limit` seconds; answers `done()`.
    bool advanceUntil(const std::function<bool()>& done, CFTimeInterval limit)
    {
        return CFRunLoopDetail::advanceVirtualTime(limit, done) || done();
    }
};
