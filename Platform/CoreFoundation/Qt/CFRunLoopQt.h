// The Qt side of the main run loop: the QCoreApplication's event loop runs
// it, each timer is a single-shot QTimer, each file-descriptor source a
// QSocketNotifier. No Qt header here: the concept (CFRunLoop.cpp) sees only
// these calls. Private to the framework.
#pragma once

#include "Platform/CoreFoundation/CFRunLoop.h"

#include <functional>

class QTimer;
class QSocketNotifier;

namespace CFRunLoopQt {

// Whether the process has its application object, and whether the calling
// thread is the one it lives on.
bool hasMainLoop();
bool isMainThread();

// Calls `awake` each time the main thread's loop wakes and `aboutToBlock`
// before it waits again. Once; false while there is no loop to hook yet.
bool hookPasses(void (*awake)(), void (*aboutToBlock)());

// A nested run of the main thread's event loop.
class NestedLoop;
// Runs one: a single pass that does not wait when `seconds` is 0 or less,
// else until quit() or the time is up. `running` points at it meanwhile.
void runNested(CFTimeInterval seconds, NestedLoop*& running);
void quit(NestedLoop* loop);

// The main thread's waker: after wakeMainThread(), from any thread, the
// main thread calls `drain` at its next pass. Our own descriptor, not a Qt
// event: work handed over through it goes by our own lock, which thread
// checkers see (Qt's internal locking they cannot). Set up on the main
// thread, once; wakes from before that wait for it.
void setUpWaker(void (*drain)());
void wakeMainThread();
// Interrupts the main thread's wait without work (CFRunLoopWakeUp).
void wakeUpMainThread();

}   // namespace CFRunLoopQt

struct CFRunLoopTimer::Impl {
    explicit Impl(CFRunLoopTimer* owner);   // a timeout calls owner->fired()
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    void start(int milliseconds);
    void stop();

    QTimer* timer;
    bool firing = false;   // inside its own timeout: the QTimer is freed later
};

struct CFRunLoopSource::Impl {
    Impl(int fd, std::function<void()> onActivated);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    QSocketNotifier* notifier;
    bool delivering = false;   // inside its own signal: the notifier is freed later
};
