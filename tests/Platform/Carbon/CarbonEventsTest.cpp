/*
 * Runs event loop timers in real time and checks how often and when they fire. A test hands a
 * Record to InstallEventLoopTimer as user data, recordFire notes the time and the timer in it, and
 * the test then spins the run loop and reads the record. The waits leave slack around the timer
 * delays, since fires come only while the loop runs.
 */
#include "Platform/Carbon/CarbonEvents.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Must outlive the timer it is handed to, because the timer gets only its address.
struct Record {
    std::vector<CFAbsoluteTime> fires;
    EventLoopTimerRef timer = nullptr;
    std::function<void(Record&)> onFire;
};

void recordFire(EventLoopTimerRef timer, void* userData)
{
    auto* record = static_cast<Record*>(userData);
    record->timer = timer;
    record->fires.push_back(CFAbsoluteTimeGetCurrent());
    // Runs after the timer is stored, so the hook can remove it through `record.timer`.
    if (record->onFire)
        record->onFire(*record);
}

}   // namespace

TEST(CarbonEventsTest, ZeroDelayOneShotFiresOnceAndStaysInstalled)
{
    Record record;
    EventLoopTimerRef timer = nullptr;
    ASSERT_EQ(InstallEventLoopTimer(GetCurrentEventLoop(), 0, 0, NewEventLoopTimerUPP(recordFire), &record, &timer),
              noErr);
    EXPECT_TRUE(record.fires.empty()) << "fires on the next pass, not during installation";
    // `false` keeps the loop going for the full 0.1 s after a source is handled, so a second fire
    // would be counted.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
    EXPECT_EQ(record.fires.size(), 1u);
    EXPECT_EQ(record.timer, timer);

    // An idle one-shot can be re-armed, and "forever" never fires.
    EXPECT_EQ(SetEventLoopTimerNextFireTime(timer, 0.02), noErr);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.15, false);
    EXPECT_EQ(record.fires.size(), 2u);
    EXPECT_EQ(SetEventLoopTimerNextFireTime(timer, kEventDurationForever), noErr);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
    EXPECT_EQ(record.fires.size(), 2u);
    EXPECT_EQ(RemoveEventLoopTimer(timer), noErr);
}

TEST(CarbonEventsTest, RearmingARepeatingTimerKeepsItsInterval)
{
    Record record;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetCurrentEventLoop(), 0.05, 0.05, recordFire, &record, &timer);
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return record.fires.size() == 1; }, 2.0));
    CFAbsoluteTime rearmed = CFAbsoluteTimeGetCurrent();
    SetEventLoopTimerNextFireTime(timer, 0.3);
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return record.fires.size() == 3; }, 3.0));
    EXPECT_GE(record.fires[1] - rearmed, 0.28);
    // Had re-arming changed the interval to 0.3 s, this gap would be about 0.3 and miss the 0.25
    // limit.
    EXPECT_LT(record.fires[2] - record.fires[1], 0.25) << "fires after the re-armed one keep the 0.05 s interval";
    RemoveEventLoopTimer(timer);
    size_t count = record.fires.size();
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.15, false);
    EXPECT_EQ(record.fires.size(), count);
}

TEST(CarbonEventsTest, RemovingInsideTheCallbackStopsIt)
{
    Record record;
    record.onFire = [](Record& r) { RemoveEventLoopTimer(r.timer); };
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetCurrentEventLoop(), 0, 0.01, recordFire, &record, &timer);
    // At 0.01 s apart, several more fires would fit into this 0.1 s without the removal.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
    EXPECT_EQ(record.fires.size(), 1u) << "removed during its first fire, it fires no more";
    EXPECT_EQ(record.timer, timer);
}
