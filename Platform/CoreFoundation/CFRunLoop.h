// The main thread's run loop, on the Qt event loop of the process's
// QCoreApplication/QApplication. Timers fire on it (a fire date at or before now
// fires on the next loop pass), file-descriptor sources feed it, and every
// callout runs inside an autorelease pool of its own; the loop also drains one
// pool each time it is about to wait, as AppKit does once per pass.
// CFRunLoop.cpp holds the loop's logic (passes, callouts, timer dates, modal
// sessions); Qt/CFRunLoopQt.cpp the Qt objects it runs on.
//
// Differs from the platform: only the main thread has a loop that runs (worker
// threads in this system never run one), and modes are accepted but not kept
// apart: every source and timer is in all modes.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/NSDate.h"

#include <functional>

class CFRunLoop;
class CFRunLoopTimer;
class CFRunLoopSource;
using CFRunLoopRef = CFRunLoop*;
using CFRunLoopTimerRef = CFRunLoopTimer*;
using CFRunLoopSourceRef = CFRunLoopSource*;
using CFRunLoopMode = CFStringRef;

extern const CFRunLoopMode kCFRunLoopDefaultMode;
extern const CFRunLoopMode kCFRunLoopCommonModes;

enum : SInt32 {
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};

class CFRunLoop : public NSObject {
    NS_DECLARE_CLASS(CFRunLoop, NSObject)
public:
    CFTypeID cfTypeID() const override;

private:
    friend CFRunLoopRef CFRunLoopGetMain();
    CFRunLoop() { makeImmortal(); }
};

CFRunLoopRef CFRunLoopGetMain();
// The main loop on the main thread; nil on other threads.
CFRunLoopRef CFRunLoopGetCurrent();
bool CFRunLoopIsMainThread();
// Not a platform call: whether the process has a main loop (its application object).
bool CFRunLoopHasMainLoop();

// Runs until CFRunLoopStop.
void CFRunLoopRun();
// Runs for at most `seconds` (0: one pass that does not wait).
SInt32 CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
void CFRunLoopStop(CFRunLoopRef loop);
void CFRunLoopWakeUp(CFRunLoopRef loop);
// Runs `work` on the loop's thread at its next pass. Safe from any thread.
void CFRunLoopPerformBlock(CFRunLoopRef loop, CFRunLoopMode mode, std::function<void()> work);

// Not a platform call: runs the main loop until `done` answers true or the
// time-out passes; answers `done()`. For tests and tools.
bool CFRunLoopRunUntil(const std::function<bool()>& done, CFTimeInterval timeout);

// --- Timers ---------------------------------------------------------------

struct CFRunLoopTimerContext {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
};
using CFRunLoopTimerCallBack = void (*)(CFRunLoopTimerRef timer, void* info);

class CFRunLoopTimer : public NSObject {
    NS_DECLARE_CLASS(CFRunLoopTimer, NSObject)
public:
    // interval 0: one-shot. `autoInvalidate`: a one-shot is invalidated after it
    // fires (CF); without it, it stays scheduled with no next fire (Carbon).
    CFRunLoopTimer(CFAbsoluteTime fireDate, CFTimeInterval interval, std::function<void(CFRunLoopTimerRef)> handler,
                   bool autoInvalidate);
    CFTypeID cfTypeID() const override;

    void schedule();
    void invalidate();
    bool isValid() const { return m_valid; }
    bool isScheduled() const { return m_scheduled; }
    CFTimeInterval interval() const { return m_interval; }
    CFAbsoluteTime nextFireDate() const { return m_nextFire; }
    // A date in the past fires on the next pass; kNever stops fires until re-armed.
    void setNextFireDate(CFAbsoluteTime date);
    static constexpr CFAbsoluteTime kNever = 1.0e300;

    void setContextRelease(void (*release)(const void*), const void* info);

protected:
    ~CFRunLoopTimer() override;

private:
    friend struct CFRunLoopTimerQueue;
    void arm();
    void fired();

    struct Impl;
    Impl* m_impl = nullptr;
    std::function<void(CFRunLoopTimerRef)> m_handler;
    CFTimeInterval m_interval;
    CFAbsoluteTime m_nextFire;
    bool m_autoInvalidate;
    bool m_valid = true;
    bool m_scheduled = false;
    UInt64 m_armOrder = 0;   // among timers due at one date, the one armed first fires first
    void (*m_contextRelease)(const void*) = nullptr;
    const void* m_contextInfo = nullptr;
};

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
CFRunLoopTimerRef CFRunLoopTimerCreateWithHandler(CFAllocatorRef allocator, CFAbsoluteTime fireDate,
                                                  CFTimeInterval interval, CFOptionFlags flags, CFIndex order,
                                                  std::function<void(CFRunLoopTimerRef)> handler);
void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);

// --- File-descriptor sources ----------------------------------------------
//
// Not the platform's CFFileDescriptor: a source that calls `onReadable` on the
// main loop each time the descriptor has data. The backends of file-system
// events, network reachability and the session bus feed the loop through it.

class CFRunLoopSource : public NSObject {
    NS_DECLARE_CLASS(CFRunLoopSource, NSObject)
public:
    CFRunLoopSource(int fd, std::function<void()> onReadable);
    void invalidate();
    bool isValid() const { return m_impl != nullptr; }

protected:
    ~CFRunLoopSource() override;

private:
    struct Impl;
    Impl* m_impl = nullptr;
};

// +1; the source is active until invalidated or released.
CFRunLoopSourceRef CFRunLoopSourceCreateForReadableFileDescriptor(int fd, std::function<void()> onReadable);
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);

namespace CFRunLoopDetail {
// Runs one callout of the loop inside its own autorelease pool, catching what
// it throws (nothing crosses the loop), and counts it as a handled source.
void runCallout(const std::function<void()>& callout);

// Not platform calls: bracket a nested Qt loop that waits for the user (an
// alert waiting for its answer), where the platform would block the thread.
// Meanwhile timers that come due wait and fire once the last session ends,
// and the nested loop's passes drain pools of their own, never the one the
// waiting caller's objects sit in. Sessions nest.
void beginModalSession();
void endModalSession();

// Not platform calls: virtual time for tests (SystemClock.h). While it is on,
// a timer fires on the next pass once its date has come, and the date comes
// only when advanceVirtualTime moves the clocks there. Main thread only.
void beginVirtualTime();
void endVirtualTime();   // back to the real clocks; timers are re-armed on them
// Moves the clocks up to `seconds` ahead without sleeping. Each timer that
// comes due on the way fires in the order of its date, with the clocks
// showing that date, and what is waiting in the loop (what the fires posted,
// events of sources) runs after each fire. With `until`, stops after the
// first fire that makes it answer true, the clocks left at that date; answers
// whether it stopped so. Timers that come due in a modal session wait for its end.
bool advanceVirtualTime(CFTimeInterval seconds, const std::function<bool()>& until = {});
}
