// Virtual time for one test: the clocks stand still until the test moves them,
// and timers fire as it does, in the order of their dates, without sleeping.
// Qt's animations go by the same clock: while a VirtualClock lives, they run
// on an animation driver of its own that ticks once a frame of virtual time
// (1/60 s) while an animation plays, never on Qt's own animation timer.
// The real clocks come back when it goes out of scope.
#pragma once

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/SystemClock.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <functional>

class VirtualClock {
public:
    VirtualClock()
    {
        CFRunLoopDetail::beginVirtualTime();
        if (QCoreApplication::instance())
            m_driver.install();
    }
    ~VirtualClock() { CFRunLoopDetail::endVirtualTime(); }   // the driver uninstalls itself as it goes
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // Moves time on by `seconds`, firing what comes due on the way.
    void advance(CFTimeInterval seconds) { run(seconds, {}); }
    // Moves time on until `done` answers true after a fire or a frame, for at
    // most `limit` seconds; answers `done()`.
    bool advanceUntil(const std::function<bool()>& done, CFTimeInterval limit) { return run(limit, done) || done(); }

private:
    // Frames of virtual time while an animation plays; between animations
    // one step to the next timer that starts one (or to the end).
    class Driver : public QAnimationDriver {
    public:
        Driver()
        {
            QObject::connect(this, &QAnimationDriver::started, [this] { m_start = SystemClock::monotonicSeconds(); });
        }
        qint64 elapsed() const override
        {
            return isRunning() ? qint64(std::llround((SystemClock::monotonicSeconds() - m_start) * 1000)) : 0;
        }

    private:
        double m_start = 0;
    };

    static constexpr CFTimeInterval kFrame = 1.0 / 60;

    bool playing()
    {
        if (!QCoreApplication::instance())
            return false;
        // Qt starts its animation timers from posted calls: let them run first.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        return m_driver.isRunning();
    }

    bool run(CFTimeInterval seconds, const std::function<bool()>& done)
    {
        const double end = SystemClock::monotonicSeconds() + std::max(seconds, 0.0);
        auto finished = [&] { return done && done(); };
        for (;;) {
            const double left = end - SystemClock::monotonicSeconds();
            if (playing()) {
                if (CFRunLoopDetail::advanceVirtualTime(std::min(kFrame, std::max(left, 0.0)), done))
                    return true;
                m_driver.advance();
                if (CFRunLoopDetail::advanceVirtualTime(0, done))
                    return true;
            } else if (CFRunLoopDetail::advanceVirtualTime(std::max(left, 0.0),
                                                           [&] { return finished() || playing(); })) {
                if (finished())
                    return true;
            }
            // Less than a microsecond left is the end (the clocks count in doubles).
            if (end - SystemClock::monotonicSeconds() < 1e-6)
                return finished();
        }
    }

    Driver m_driver;
};
