// The clock seam of tests: virtual time stands still until advanced, and the
// run loop's timers fire in date order as it moves, without sleeping.
#include "Platform/CoreFoundation/CFRunLoop.h"

#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/SystemClock.h"
#include "VirtualClock.h"

#include <QVariantAnimation>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Fire {
    std::string name;
    CFAbsoluteTime at;
};

// A scheduled timer that records its fires; released by the loop once it ends.
void addTimer(std::vector<Fire>& log, const char* name, CFAbsoluteTime date, CFTimeInterval interval = 0,
              size_t fires = 1)
{
    auto* timer =
        CFRunLoopTimerCreateWithHandler(nullptr, date, interval, 0, 0, [&log, name, fires](CFRunLoopTimerRef t) {
            log.push_back({name, CFAbsoluteTimeGetCurrent()});
            size_t mine = 0;
            for (const Fire& fire : log)
                mine += fire.name == name;
            if (mine >= fires)
                CFRunLoopTimerInvalidate(t);
        });
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
    CFRelease(timer);
}

double realSecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}   // namespace

TEST(VirtualTimeTest, ClocksStandStillAndMoveTogether)
{
    VirtualClock clock;
    const CFAbsoluteTime wall = CFAbsoluteTimeGetCurrent();
    const double uptime = SystemClock::monotonicSeconds();
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, false);
    EXPECT_EQ(CFAbsoluteTimeGetCurrent(), wall) << "real waiting does not move virtual time";
    clock.advance(90.0);
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - wall, 90.0, 1e-6);
    EXPECT_NEAR(SystemClock::monotonicSeconds() - uptime, 90.0, 1e-6);
    EXPECT_NEAR(NSDate::date()->timeIntervalSinceReferenceDate(), wall + 90.0, 1e-6);
    clock.advance(-5.0);
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - wall, 90.0, 1e-6) << "never back";
}

TEST(VirtualTimeTest, TimersFireInDateOrderAtTheirDates)
{
    VirtualClock clock;
    std::vector<Fire> log;
    const CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
    addTimer(log, "late", start + 30.0);
    addTimer(log, "early", start + 10.0);
    addTimer(log, "tie-first", start + 20.0);
    addTimer(log, "tie-second", start + 20.0);
    addTimer(log, "repeating", start + 5.0, 5.0, 3);
    addTimer(log, "beyond", start + 3600.0);

    const double real = realSecondsOf([&] { clock.advance(60.0); });
    EXPECT_LT(real, 2.0) << "nothing sleeps";
    const std::vector<std::pair<std::string, double>> expected = {
        {"repeating", 5},  {"early", 10},      {"repeating", 10}, {"repeating", 15},
        {"tie-first", 20}, {"tie-second", 20}, {"late", 30}};
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].name, expected[i].first);
        EXPECT_NEAR(log[i].at - start, expected[i].second, 1e-6) << "the clock shows the fire's own date";
    }
    clock.advance(3600.0);
    EXPECT_EQ(log.back().name, "beyond");
}

TEST(VirtualTimeTest, WorkAFirePostsRunsBeforeTheNextFire)
{
    VirtualClock clock;
    std::vector<Fire> log;
    const CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
    auto* timer = CFRunLoopTimerCreateWithHandler(nullptr, start + 1.0, 0, 0, 0, [&](CFRunLoopTimerRef) {
        CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [&] {
            log.push_back({"posted", CFAbsoluteTimeGetCurrent()});
        });
        // A timer armed from a fire for a date already passed fires before later ones.
        addTimer(log, "armed-late", start + 0.5);
    });
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
    CFRelease(timer);
    addTimer(log, "next", start + 2.0);
    clock.advance(3.0);
    ASSERT_EQ(log.size(), 3u);
    // The posted block and the overdue timer both run at the fire's date, before the next fire.
    EXPECT_EQ(log[0].name == "posted" ? log[1].name : log[0].name, "armed-late");
    EXPECT_NEAR(log[0].at - start, 1.0, 1e-6);
    EXPECT_NEAR(log[1].at - start, 1.0, 1e-6);
    EXPECT_EQ(log[2].name, "next");
}

TEST(VirtualTimeTest, AdvanceUntilStopsAtTheFireThatAnswers)
{
    VirtualClock clock;
    std::vector<Fire> log;
    const CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
    addTimer(log, "tick", start + 0.25, 0.25, 100);
    EXPECT_TRUE(clock.advanceUntil([&] { return log.size() == 3; }, 10.0));
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - start, 0.75, 1e-6);
    EXPECT_FALSE(clock.advanceUntil([&] { return log.size() > 100; }, 1.0)) << "gives up after the limit";
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - start, 1.75, 1e-6);
    EXPECT_EQ(log.size(), 7u);
    clock.advance(30.0);   // the remaining ticks, so the timer ends inside the test
}

TEST(VirtualTimeTest, RealTimeComesBackAndRearmsTimers)
{
    std::vector<Fire> log;
    {
        VirtualClock clock;
        // Due a little after the moment virtual time began: on the real
        // clock, which has moved on meanwhile, it is due at once or soon.
        addTimer(log, "pending", CFAbsoluteTimeGetCurrent() + 0.05);
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
        EXPECT_TRUE(log.empty()) << "virtual time has not reached its date";
    }
    EXPECT_FALSE(SystemClock::isVirtual());
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return !log.empty(); }, 2.0)) << "fires on the real clock";
}

// Qt's animations go by the virtual clock too: frame by frame as it moves,
// ending when their duration has passed on it, and a timer that starts one
// midway is honoured.
TEST(VirtualTimeTest, AnimationsRunFrameByFrameOnVirtualTime)
{
    VirtualClock clock;
    const double start = SystemClock::monotonicSeconds();
    std::vector<double> values;
    double endedAt = -1;
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(200);
    QObject::connect(&animation, &QVariantAnimation::valueChanged,
                     [&](const QVariant& value) { values.push_back(value.toDouble()); });
    QObject::connect(&animation, &QVariantAnimation::finished,
                     [&] { endedAt = SystemClock::monotonicSeconds() - start; });
    // Started by a timer one second in, as a fade started by a delay is.
    CFRunLoopTimerRef later = CFRunLoopTimerCreateWithHandler(nullptr, CFAbsoluteTimeGetCurrent() + 1, 0, 0, 0,
                                                              [&](CFRunLoopTimerRef) { animation.start(); });
    CFRunLoopAddTimer(CFRunLoopGetMain(), later, kCFRunLoopCommonModes);

    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_TRUE(values.empty()) << "nothing runs while the clock stands still";
    clock.advance(1.1);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Running);
    EXPECT_GT(values.size(), 3u) << "a frame every 1/60 s";
    EXPECT_LT(values.back(), 1.0);
    EXPECT_TRUE(clock.advanceUntil([&] { return endedAt >= 0; }, 5));
    EXPECT_NEAR(endedAt, 1.2, 1.0 / 60 + 0.005);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_GE(values.size(), 10u);
    CFRelease(later);
}
