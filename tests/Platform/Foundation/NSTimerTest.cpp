/*
 * Runs timers on the current run loop against a target that counts its ticks, and checks how often
 * they fire and when they let go of the target.
 */
#include "Platform/Foundation/NSTimer.h"

#include <gtest/gtest.h>

namespace {

class Target : public NSObject {
    NS_DECLARE_CLASS(Target, NSObject)
public:
    void tick(NSTimer* timer)
    {
        ++ticks;
        last = timer;
        if (ticks == stopAfter)
            timer->invalidate();
    }
    int ticks = 0;
    // Tick at which the action invalidates its own timer; -1 never matches, since ticks counts up
    // from zero.
    int stopAfter = -1;
    NSTimer* last = nullptr;
};

}   // namespace

NS_DEFINE_CLASS(Target, NSObject, NS_METHOD(Target, "tick:", tick))

TEST(NSTimerTest, OneShotFiresOnceAndLetsGoOfItsTarget)
{
    auto* target = new Target;
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(0.02, target, sel_registerName("tick:"), nullptr, NO);
    EXPECT_EQ(target->retainCount(), 2u) << "a valid timer retains its target";
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.15, false);
    EXPECT_EQ(target->ticks, 1);
    EXPECT_EQ(target->last, timer);
    EXPECT_EQ(target->retainCount(), 1u);
    target->release();
}

TEST(NSTimerTest, RepeatingTimerStopsWhenInvalidatedFromItsAction)
{
    auto* target = new Target;
    target->stopAfter = 3;
    NSTimer::scheduledTimerWithTimeInterval(0.01, target, sel_registerName("tick:"), nullptr, YES);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return target->ticks == 3; }, 2.0));
    // Keeps the loop going for about five more intervals, so that a fourth tick would show.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
    EXPECT_EQ(target->ticks, 3);
    EXPECT_EQ(target->retainCount(), 1u);
    target->release();
}
