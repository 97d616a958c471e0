// The perform family that needs the run loop or threads.
#include "Platform/CoreFoundation/NSObject.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds the receiver and argument of a pending perform.
struct PendingPerform {
    // The target must not be null, while arg may be. The selector needs no retain, since interned
    // selectors are never freed.
    PendingPerform(id target, SEL sel, id arg) : target(target), sel(sel), arg(arg)
    {
        target->retain();
        if (arg)
            arg->retain();
    }
    // Runs on whichever thread drops the last shared_ptr, so the target's dealloc may run there
    // too.
    ~PendingPerform()
    {
        if (arg)
            arg->release();
        target->release();
    }
    // A copy would release the target and argument a second time.
    PendingPerform(const PendingPerform&) = delete;
    PendingPerform& operator=(const PendingPerform&) = delete;

    void run()
    {
        // Stops an NSException from unwinding into the run loop or out of a thread's function. It
        // also lets a blocked performSelectorOnMainThread caller be signalled after a failed
        // perform.
        try {
            target->performSelector(sel, arg);
        } catch (const NSException& e) {
            std::fprintf(stderr, "*** uncaught exception performing %s: %s: %s\n", sel_getName(sel), e.name().c_str(),
                         e.reason().c_str());
        }
    }

    id target;
    SEL sel;
    id arg;
};

// Delayed performs still waiting, for the cancel calls (main thread only).
struct Delayed {
    std::shared_ptr<PendingPerform> perform;
    // Not retained here; it serves to identify the entry and to invalidate the timer.
    CFRunLoopTimerRef timer;
};
std::vector<Delayed>& delayed()
{
    static std::vector<Delayed>* list = new std::vector<Delayed>;
    return *list;
}

// Does nothing if the timer is no longer listed.
void forget(CFRunLoopTimerRef timer)
{
    auto& list = delayed();
    list.erase(std::remove_if(list.begin(), list.end(), [timer](const Delayed& d) { return d.timer == timer; }),
               list.end());
}

}   // namespace

void NSObject::performSelectorOnMainThread(SEL sel, id arg, BOOL wait)
{
    // Without a main loop (a tool that never made its application object)
    // nothing would ever run the perform: run it here rather than lose it.
    if ((wait && CFRunLoopIsMainThread()) || !CFRunLoopHasMainLoop()) {
        // Waiting on the main thread for a block that the same thread must run would never end,
        // hence the direct call.
        PendingPerform(this, sel, arg).run();
        return;
    }
    auto perform = std::make_shared<PendingPerform>(this, sel, arg);
    if (!wait) {
        CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [perform] { perform->run(); });
        return;
    }
    struct Done {
        std::mutex lock;
        std::condition_variable signal;
        bool done = false;
    };
    // Shared by the waiter and the block, so the mutex and condition outlive whichever finishes
    // first.
    auto done = std::make_shared<Done>();
    CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [perform, done] {
        perform->run();
        std::lock_guard guard(done->lock);
        done->done = true;
        done->signal.notify_all();
    });
    std::unique_lock guard(done->lock);
    // The predicate covers both a spurious wake-up and a block that finished before the wait
    // began.
    done->signal.wait(guard, [&] { return done->done; });
}

void NSObject::performSelectorInBackground(SEL sel, id arg)
{
    auto perform = std::make_shared<PendingPerform>(this, sel, arg);
    std::thread([perform] {
        // A new thread starts without a pool, so one must be in place before the method
        // autoreleases anything.
        NSAutoreleaseScope pool;
        perform->run();
    }).detach();
}

void NSObject::performSelector(SEL sel, id arg, double afterDelay)
{
    auto perform = std::make_shared<PendingPerform>(this, sel, arg);
    // The zero interval makes the timer fire once. A negative delay counts as zero, so -2 is due
    // at once.
    CFRunLoopTimerRef timer = CFRunLoopTimerCreateWithHandler(
        nullptr, CFAbsoluteTimeGetCurrent() + std::max(afterDelay, 0.0), 0, 0, 0, [perform](CFRunLoopTimerRef t) {
            // Taken off the list before running, so a method that schedules or cancels performs
            // does not meet this one as still waiting.
            forget(t);
            perform->run();
        });
    delayed().push_back({perform, timer});
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
    // Drops the creation reference; the run loop keeps the timer from here.
    CFRelease(timer);
}

void NSObject::cancelPreviousPerformRequestsWithTarget(id target)
{
    auto list = delayed();   // invalidating can free performs that the list names
    for (const auto& d : list)
        if (d.perform->target == target) {
            // Edits the real list while the loop walks its copy, so the iteration stays valid.
            forget(d.timer);
            d.timer->invalidate();
        }
}

void NSObject::cancelPreviousPerformRequestsWithTarget(id target, SEL sel, id arg)
{
    auto list = delayed();
    // An argument matches if it is the same pointer or isEqual says so. Two nil arguments match by
    // pointer; nil against an object does not.
    for (const auto& d : list)
        if (d.perform->target == target && d.perform->sel == sel &&
            (d.perform->arg == arg || (arg && d.perform->arg && arg->isEqual(d.perform->arg)))) {
            forget(d.timer);
            d.timer->invalidate();
        }
}
