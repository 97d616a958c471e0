/*
 * Turns the main run loop and checks what it calls, when, and on which thread: timers, a pipe
 * source, and selectors performed later or on another thread. Tests attach the work first, then
 * run the loop with CFRunLoopRunUntil, which waits for a condition up to a limit in seconds, or
 * with CFRunLoopRunInMode for a fixed time. Callouts report through captured locals or through a
 * Probe object. The tests share the main loop, and the handlers point into a test's own stack, so
 * a timer or source has to be finished or invalidated before its test returns.
 */
#include "Platform/CoreFoundation/CFRunLoop.h"

#include "DyingObject.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Receiver for the performed selectors. The count and the thread flag are atomic because ping can
// run on one thread while the test polls from another.
class Probe : public NSObject {
    NS_DECLARE_CLASS(Probe, NSObject)
public:
    void ping(NSObject* arg)
    {
        // What the call saw first: the count is what the test waits for.
        last = arg;
        onMain = CFRunLoopIsMainThread();
        ++calls;
    }
    std::atomic<int> calls{0};
    // A plain pointer, published by the atomic increment that follows it in ping: a thread that
    // has seen the new count may read it.
    NSObject* last = nullptr;
    std::atomic<bool> onMain{false};
};

}   // namespace

NS_DEFINE_CLASS(Probe, NSObject, NS_METHOD(Probe, "ping:", ping))

TEST(CFRunLoopTest, ZeroDelayTimerFiresOnNextPassNotBefore)
{
    int fires = 0;
    // The fire date is now and the interval 0, which makes a one-shot timer that is already due
    // when it is added.
    auto* timer = CFRunLoopTimerCreateWithHandler(nullptr, CFAbsoluteTimeGetCurrent(), 0, 0, 0,
                                                  [&](CFRunLoopTimerRef) { ++fires; });
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
    // Adding a due timer must not call its handler on the spot; that waits for a pass of the loop.
    EXPECT_EQ(fires, 0);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return fires > 0; }, 2.0));
    EXPECT_FALSE(CFRunLoopTimerIsValid(timer)) << "a one-shot CF timer invalidates itself";
    // Another 50 ms of running would show a second fire.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
    EXPECT_EQ(fires, 1);
    CFRelease(timer);
}

TEST(CFRunLoopTest, RepeatingTimerKeepsCadenceUntilInvalidated)
{
    std::vector<CFAbsoluteTime> fires;
    // First due at 0.05 s and then every 0.05 s, so the fourth fire is due at 0.05 + 3 * 0.05 =
    // 0.20 s. The bounds below allow 5 ms less, since start is read slightly after the fire date
    // was computed.
    auto* timer = CFRunLoopTimerCreateWithHandler(nullptr, CFAbsoluteTimeGetCurrent() + 0.05, 0.05, 0, 0,
                                                  [&](CFRunLoopTimerRef t) {
                                                      fires.push_back(CFAbsoluteTimeGetCurrent());
                                                      if (fires.size() == 4)
                                                          CFRunLoopTimerInvalidate(t);
                                                  });
    CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
    CFRelease(timer);   // the loop holds it until invalidation
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return fires.size() == 4; }, 3.0));
    // Three more intervals, long enough for a fifth fire to show if invalidation had not stopped
    // the timer.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.15, false);
    ASSERT_EQ(fires.size(), 4u);
    EXPECT_GE(fires[0] - start, 0.045);
    EXPECT_GE(fires[3] - start, 0.195) << "late passes may delay fires, never bring them forward";
}

TEST(CFRunLoopTest, FreeingATimerInsideItsOwnCalloutIsSafe)
{
    bool freed = false;
    auto* holder = new Dying(&freed);
    // Absolute time 0 is long past, so the timer is due on the first pass.
    auto* timer = CFRunLoopTimerCreateWithHandler(nullptr, 0, 0.01, 0, 0, [&](CFRunLoopTimerRef t) {
        CFRunLoopTimerInvalidate(t);   // drops the loop's (last) reference while firing
        // holder is read from the lambda's captures after the timer has lost its last outside
        // reference, so timer and handler must stay alive until the callout returns.
        holder->release();
    });
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
    CFRelease(timer);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return freed; }, 2.0));
    // Runs the loop again after the timer is gone, in case a pass still reaches for it.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, false);
}

TEST(CFRunLoopTest, CalloutsRunInsideTheirOwnPool)
{
    bool freed = false;
    // The test opens no pool of its own here, so freed can turn true while the loop is running
    // only if the loop drains a pool around the callout.
    auto* timer = CFRunLoopTimerCreateWithHandler(nullptr, 0, 0, 0, 0,
                                                  [&](CFRunLoopTimerRef) { (new Dying(&freed))->autorelease(); });
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
    CFRelease(timer);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return freed; }, 2.0));
}

TEST(CFRunLoopTest, RunInModeReturnsAfterASourceWhenAsked)
{
    int fired = 0;
    auto* timer = CFRunLoopTimerCreateWithHandler(nullptr, 0, 0, 0, 0, [&](CFRunLoopTimerRef) { ++fired; });
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
    CFRelease(timer);
    // With true as the last argument the call returns after the first callout, long before its 5
    // seconds are up, and a timer counts as such a source. The second run finds nothing due and
    // times out.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 5.0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false), kCFRunLoopRunTimedOut);
}

TEST(CFRunLoopTest, FileDescriptorSourceReportsReadableData)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    CFRunLoopSourceRef source = CFRunLoopSourceCreateForReadableFileDescriptor(fds[0], [&] {
        char buffer[16];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
    });
    ASSERT_EQ(write(fds[1], "hello", 5), 5);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return got == "hello"; }, 2.0));
    CFRunLoopSourceInvalidate(source);
    // These bytes stay unread in the pipe, so the descriptor is readable throughout the run that
    // follows.
    ASSERT_EQ(write(fds[1], "more", 4), 4);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
    EXPECT_EQ(got, "hello") << "an invalidated source reports nothing";
    CFRelease(source);
    // The descriptors are closed after the source is invalidated, so the loop is not left watching
    // a closed one.
    close(fds[0]);
    close(fds[1]);
}

TEST(CFRunLoopTest, PerformOnMainThreadFromAWorkerWaitsUntilDone)
{
    auto* probe = new Probe;
    auto* arg = new NSObject;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // A new thread starts without an autorelease pool, so the worker brings its own.
        NSAutoreleaseScope pool;
        probe->performSelectorOnMainThread(sel_registerName("ping:"), arg, YES);
        EXPECT_EQ(probe->calls.load(), 1) << "the call has run when the worker goes on";
        returned = true;
    });
    // The worker blocks until the main thread has run the call, so the loop must turn before the
    // join. Joining first would leave both threads waiting for each other.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return returned.load(); }, 5.0));
    worker.join();
    EXPECT_TRUE(probe->onMain.load());
    EXPECT_EQ(probe->last, arg);
    EXPECT_EQ(arg->retainCount(), 1u) << "the argument's hold is given back";
    arg->release();
    probe->release();
}

TEST(CFRunLoopTest, PerformInBackgroundRunsOffTheMainThread)
{
    auto* probe = new Probe;
    // Set to true beforehand, so that false afterwards proves ping ran and wrote it.
    probe->onMain = true;
    probe->performSelectorInBackground(sel_registerName("ping:"), nullptr);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return probe->calls.load() == 1; }, 5.0));
    EXPECT_FALSE(probe->onMain.load());
    // The background thread may still hold the receiver for a moment after ping has counted, so
    // the test waits for that hold to go before it checks out.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return probe->retainCount() == 1; }, 5.0));
    probe->release();
}

TEST(CFRunLoopTest, DelayedPerformCanBeCancelled)
{
    auto* probe = new Probe;
    probe->performSelector(sel_registerName("ping:"), nullptr, 0.05);
    probe->performSelector(sel_registerName("ping:"), probe, 0.05);
    // One reference from new, one for the receiver in each of the two performs, and one because
    // probe is also the argument of the second: 1 + 2 + 1 = 4.
    EXPECT_EQ(probe->retainCount(), 4u) << "each pending perform holds the receiver (and its argument)";
    // The null argument is matched like any other: it cancels the perform that was given null and
    // leaves the one that was given probe.
    NSObject::cancelPreviousPerformRequestsWithTarget(probe, sel_registerName("ping:"), nullptr);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.2, false);
    EXPECT_EQ(probe->calls.load(), 1);
    EXPECT_EQ(probe->last, probe);
    EXPECT_EQ(probe->retainCount(), 1u);
    probe->release();
}
