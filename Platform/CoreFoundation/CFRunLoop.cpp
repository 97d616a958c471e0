#include "Platform/CoreFoundation/CFRunLoop.h"

#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/Qt/CFRunLoopQt.h"
#include "Platform/CoreFoundation/SystemClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

const CFRunLoopMode kCFRunLoopDefaultMode = "kCFRunLoopDefaultMode"_cf;
const CFRunLoopMode kCFRunLoopCommonModes = "kCFRunLoopCommonModes"_cf;

NS_DEFINE_CLASS(CFRunLoop, NSObject)
NS_DEFINE_CLASS(CFRunLoopTimer, NSObject)
NS_DEFINE_CLASS(CFRunLoopSource, NSObject)

namespace {

// Loop state of the main thread: the pass pool and the run-in-mode frames.
struct LoopFrame {
    CFRunLoopQt::NestedLoop* loop = nullptr;
    bool returnAfterSource;
    bool handledSource = false;
    bool stopped = false;
};

class PassPool;

struct MainLoopState {
    PassPool* passPool = nullptr;
    std::vector<LoopFrame*> frames;
    bool hooked = false;
};

MainLoopState& state()
{
    static MainLoopState s;
    return s;
}

// The pool of one loop pass. An outer pool drained under it (a nested loop's
// caller ending its own pool) frees it too, so it forgets itself when freed.
class PassPool : public NSAutoreleasePool {
protected:
    ~PassPool() override
    {
        if (state().passPool == this)
            state().passPool = nullptr;
    }
};

void endPass()
{
    if (PassPool* pool = state().passPool) {
        state().passPool = nullptr;
        pool->drain();
    }
}

// Work handed to the main thread from any thread, in order.
struct HandedWork {
    std::mutex lock;
    std::deque<std::function<void()>> items;
};

HandedWork& handed()
{
    static auto* work = new HandedWork;   // workers may hand work over during exit
    return *work;
}

void handToMainThread(std::function<void()> work)
{
    {
        std::lock_guard guard(handed().lock);
        handed().items.push_back(std::move(work));
    }
    CFRunLoopQt::wakeMainThread();
}

void runHandedWork()
{
    std::deque<std::function<void()>> items;
    {
        std::lock_guard guard(handed().lock);
        items.swap(handed().items);
    }
    for (auto& item : items)
        item();
}

void beginPass()
{
    if (!state().passPool)
        state().passPool = new PassPool;
}

// One pool per pass: opened when the loop wakes, drained before it waits again
// and when a run of the loop returns, so none is left open under the caller.
void hookPassPool()
{
    auto& s = state();
    if (!s.hooked) {
        s.hooked = CFRunLoopQt::hookPasses(beginPass, endPass);
        if (s.hooked) {
            CFRunLoopQt::setUpWaker(runHandedWork);
            NSAutoreleasePool::setOpenerWhenNone([] {
                if (CFRunLoopIsMainThread())
                    beginPass();
            });
        }
    }
}

}   // namespace

bool CFRunLoopIsMainThread()
{
    return CFRunLoopQt::isMainThread();
}

bool CFRunLoopHasMainLoop()
{
    return CFRunLoopQt::hasMainLoop();
}

CFTypeID CFRunLoop::cfTypeID() const
{
    return 43;
}

CFRunLoopRef CFRunLoopGetMain()
{
    static CFRunLoop* loop = new CFRunLoop;
    if (CFRunLoopIsMainThread())
        hookPassPool();
    return loop;
}

CFRunLoopRef CFRunLoopGetCurrent()
{
    return CFRunLoopIsMainThread() ? CFRunLoopGetMain() : nullptr;
}

void CFRunLoopDetail::runCallout(const std::function<void()>& callout)
{
    {
        NSAutoreleaseScope pool;
        try {
            callout();
        } catch (const NSException& e) {
            std::fprintf(stderr, "*** uncaught exception in a run-loop callout: %s: %s\n", e.name().c_str(),
                         e.reason().c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "*** uncaught exception in a run-loop callout: %s\n", e.what());
        }
    }
    auto& s = state();
    if (!s.frames.empty()) {
        LoopFrame* frame = s.frames.back();
        frame->handledSource = true;
        if (frame->returnAfterSource)
            CFRunLoopQt::quit(frame->loop);
    }
}

SInt32 CFRunLoopRunInMode(CFRunLoopMode, CFTimeInterval seconds, Boolean returnAfterSourceHandled)
{
    if (!CFRunLoopIsMainThread())
        return kCFRunLoopRunFinished;
    hookPassPool();
    LoopFrame frame{nullptr, returnAfterSourceHandled != 0};
    auto& s = state();
    PassPool* outerPass = std::exchange(s.passPool, nullptr);
    s.frames.push_back(&frame);
    CFRunLoopQt::runNested(seconds, frame.loop);
    s.frames.pop_back();
    endPass();
    s.passPool = outerPass;
    if (frame.stopped)
        return kCFRunLoopRunStopped;
    if (frame.handledSource && returnAfterSourceHandled)
        return kCFRunLoopRunHandledSource;
    return kCFRunLoopRunTimedOut;
}

void CFRunLoopRun()
{
    while (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e10, false) != kCFRunLoopRunStopped) {
        if (!CFRunLoopIsMainThread())
            return;
    }
}

void CFRunLoopStop(CFRunLoopRef)
{
    auto stop = [] {
        auto& s = state();
        if (s.frames.empty())
            return;
        s.frames.back()->stopped = true;
        CFRunLoopQt::quit(s.frames.back()->loop);
    };
    if (CFRunLoopIsMainThread())
        stop();
    else
        handToMainThread(stop);
}

void CFRunLoopWakeUp(CFRunLoopRef)
{
    CFRunLoopQt::wakeUpMainThread();
}

void CFRunLoopPerformBlock(CFRunLoopRef, CFRunLoopMode, std::function<void()> work)
{
    handToMainThread([work = std::move(work)] { CFRunLoopDetail::runCallout(work); });
}

bool CFRunLoopRunUntil(const std::function<bool()>& done, CFTimeInterval timeout)
{
    // Real time, whatever clock the timers go by: the wait is for the caller.
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        double left = timeout - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (left <= 0)
            return done();
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, std::min(left, 0.01), false);
    }
    return true;
}

// --- Modal sessions ---------------------------------------------------------

namespace {

struct ModalState {
    int depth = 0;
    std::vector<PassPool*> outerPasses;
    std::vector<CFRunLoopTimer*> deferred;   // retained
};

ModalState& modal()
{
    static ModalState m;
    return m;
}

// A timer that comes due in a modal session waits for its end.
bool deferWhileModal(CFRunLoopTimer* timer)
{
    auto& m = modal();
    if (m.depth == 0)
        return false;
    if (std::find(m.deferred.begin(), m.deferred.end(), timer) == m.deferred.end()) {
        timer->retain();
        m.deferred.push_back(timer);
    }
    return true;
}

}   // namespace

void CFRunLoopDetail::beginModalSession()
{
    auto& m = modal();
    ++m.depth;
    // As a nested run of the loop does: the caller's pass pool is set aside.
    m.outerPasses.push_back(std::exchange(state().passPool, nullptr));
}

void CFRunLoopDetail::endModalSession()
{
    auto& m = modal();
    if (m.depth == 0)
        return;
    endPass();
    state().passPool = m.outerPasses.back();
    m.outerPasses.pop_back();
    if (--m.depth > 0)
        return;
    std::vector<CFRunLoopTimer*> due = std::move(m.deferred);
    m.deferred.clear();
    std::stable_sort(due.begin(), due.end(),
                     [](CFRunLoopTimer* a, CFRunLoopTimer* b) { return a->nextFireDate() < b->nextFireDate(); });
    for (CFRunLoopTimer* timer : due) {
        if (timer->isValid() && timer->isScheduled())
            timer->setNextFireDate(timer->nextFireDate());   // re-arms: a past date fires on the next pass
        timer->release();
    }
}

// --- Timers ---------------------------------------------------------------

// The scheduled timers, for virtual time to step through in date order (the
// loop's own reference to each is the one schedule() takes).
struct CFRunLoopTimerQueue {
    static std::vector<CFRunLoopTimer*>& timers()
    {
        static auto* list = new std::vector<CFRunLoopTimer*>;
        return *list;
    }
    static void add(CFRunLoopTimer* timer) { timers().push_back(timer); }
    static void remove(CFRunLoopTimer* timer) { std::erase(timers(), timer); }
    static void rearmAll()
    {
        for (CFRunLoopTimer* timer : timers())
            timer->arm();
    }
    // The scheduled timer due first at or before `limit`, or nil.
    static CFRunLoopTimer* next(CFAbsoluteTime limit)
    {
        CFRunLoopTimer* first = nullptr;
        for (CFRunLoopTimer* timer : timers()) {
            if (!timer->m_valid || timer->m_nextFire > limit)
                continue;
            if (!first || timer->m_nextFire < first->m_nextFire ||
                (timer->m_nextFire == first->m_nextFire && timer->m_armOrder < first->m_armOrder))
                first = timer;
        }
        return first;
    }
    static void fire(CFRunLoopTimer* timer) { timer->fired(); }
};

namespace {

// Runs passes of the loop until one runs no callout (bounded, for work that
// keeps posting more).
void runWaitingWork()
{
    for (int pass = 0; pass < 1000; ++pass) {
        if (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false) != kCFRunLoopRunHandledSource)
            return;
    }
}

UInt64 g_armCount = 0;

}   // namespace

void CFRunLoopDetail::beginVirtualTime()
{
    SystemClock::beginVirtualTime();
    CFRunLoopTimerQueue::rearmAll();
}

void CFRunLoopDetail::endVirtualTime()
{
    SystemClock::endVirtualTime();
    CFRunLoopTimerQueue::rearmAll();
}

bool CFRunLoopDetail::advanceVirtualTime(CFTimeInterval seconds, const std::function<bool()>& until)
{
    if (!SystemClock::isVirtual() || !CFRunLoopIsMainThread())
        return false;
    const CFAbsoluteTime end = CFAbsoluteTimeGetCurrent() + std::max(seconds, 0.0);
    runWaitingWork();
    if (until && until())
        return true;
    // Fires one at a time, so what a fire arms or removes counts for the next.
    // The bound stops a timer that keeps re-arming itself for the same date.
    for (int fires = 0; fires < 1000000 && modal().depth == 0; ++fires) {
        CFRunLoopTimer* timer = CFRunLoopTimerQueue::next(end);
        if (!timer)
            break;
        SystemClock::setVirtualTime(std::max(timer->nextFireDate(), CFAbsoluteTimeGetCurrent()));
        CFRunLoopTimerQueue::fire(timer);
        runWaitingWork();
        if (until && until())
            return true;
    }
    SystemClock::setVirtualTime(end);
    runWaitingWork();
    return until && until();
}

CFRunLoopTimer::CFRunLoopTimer(CFAbsoluteTime fireDate, CFTimeInterval interval,
                               std::function<void(CFRunLoopTimerRef)> handler, bool autoInvalidate)
    : m_handler(std::move(handler)),
      m_interval(interval > 0 ? interval : 0),
      m_nextFire(fireDate),
      m_autoInvalidate(autoInvalidate)
{
}

CFRunLoopTimer::~CFRunLoopTimer()
{
    delete m_impl;
    if (m_contextRelease)
        m_contextRelease(m_contextInfo);
}

CFTypeID CFRunLoopTimer::cfTypeID() const
{
    return kCFTypeIDRunLoopTimer;
}

void CFRunLoopTimer::setContextRelease(void (*release)(const void*), const void* info)
{
    m_contextRelease = release;
    m_contextInfo = info;
}

void CFRunLoopTimer::schedule()
{
    if (!m_valid || m_scheduled || !CFRunLoopHasMainLoop())
        return;
    m_scheduled = true;
    retain();   // the loop holds a scheduled timer
    m_impl = new Impl(this);
    CFRunLoopTimerQueue::add(this);
    arm();
}

void CFRunLoopTimer::arm()
{
    if (!m_impl)
        return;
    m_impl->stop();
    m_armOrder = ++g_armCount;
    if (m_nextFire >= kNever / 2)
        return;
    double delay = (m_nextFire - CFAbsoluteTimeGetCurrent()) * 1000.0;
    // On virtual time a date to come waits for advanceVirtualTime.
    if (delay > 0 && SystemClock::isVirtual())
        return;
    int ms = delay <= 0 ? 0 : static_cast<int>(std::min(std::ceil(delay), 2.0e9));
    m_impl->start(ms);
}

void CFRunLoopTimer::fired()
{
    m_impl->stop();   // virtual time may fire it before its pending Qt timeout
    if (deferWhileModal(this))
        return;
    // A fire a little early (millisecond rounding) waits for its date.
    double now = CFAbsoluteTimeGetCurrent();
    if (m_nextFire - now > 0.0005) {
        arm();
        return;
    }
    retain();
    m_impl->firing = true;
    if (m_interval > 0) {
        // Missed fires are skipped, as the platform does.
        double next = m_nextFire + m_interval;
        if (next <= now)
            next = now + m_interval - std::fmod(now - m_nextFire, m_interval);
        m_nextFire = next;
        arm();
    } else {
        m_nextFire = kNever;
    }
    CFRunLoopDetail::runCallout([this] {
        if (m_handler)
            m_handler(this);
    });
    if (m_interval == 0 && m_autoInvalidate && m_nextFire >= kNever / 2)
        invalidate();
    if (!m_valid)
        m_handler = nullptr;
    // The last release frees the timer inside its own Qt signal: the destructor
    // must then leave the backend timer to the loop.
    if (retainCount() > 1)
        m_impl->firing = false;
    release();
}

void CFRunLoopTimer::setNextFireDate(CFAbsoluteTime date)
{
    if (!m_valid)
        return;
    m_nextFire = date;
    arm();
}

void CFRunLoopTimer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    if (m_impl)
        m_impl->stop();
    // What the handler holds goes with it, but not while it runs.
    if (!(m_impl && m_impl->firing))
        m_handler = nullptr;
    if (m_scheduled) {
        m_scheduled = false;
        CFRunLoopTimerQueue::remove(this);
        release();
    }
}

CFRunLoopTimerRef CFRunLoopTimerCreateWithHandler(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                                  CFOptionFlags, CFIndex,
                                                  std::function<void(CFRunLoopTimerRef)> handler)
{
    return new CFRunLoopTimer(fireDate, interval, std::move(handler), true);
}

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context)
{
    void* info = context ? context->info : nullptr;
    if (context && context->retain && info)
        info = const_cast<void*>(context->retain(info));
    auto* timer = CFRunLoopTimerCreateWithHandler(allocator, fireDate, interval, flags, order,
                                                  [callout, info](CFRunLoopTimerRef t) { callout(t, info); });
    if (context && context->release && info)
        timer->setContextRelease(context->release, info);
    return timer;
}

void CFRunLoopAddTimer(CFRunLoopRef, CFRunLoopTimerRef timer, CFRunLoopMode)
{
    if (timer)
        timer->schedule();
}

void CFRunLoopRemoveTimer(CFRunLoopRef, CFRunLoopTimerRef timer, CFRunLoopMode)
{
    if (timer)
        timer->invalidate();
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef, CFRunLoopTimerRef timer, CFRunLoopMode)
{
    return timer && timer->isScheduled();
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer)
{
    timer->invalidate();
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer)
{
    return timer->isValid();
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer)
{
    return timer->nextFireDate();
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate)
{
    timer->setNextFireDate(fireDate);
}

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer)
{
    return timer->interval();
}

// --- File-descriptor sources ----------------------------------------------

CFRunLoopSource::CFRunLoopSource(int fd, std::function<void()> onReadable)
{
    if (!CFRunLoopHasMainLoop())
        return;
    m_impl = new Impl(fd, [this, handler = std::move(onReadable)] {
        // The handler may invalidate or free this source.
        Impl* impl = m_impl;
        retain();
        impl->delivering = true;
        CFRunLoopDetail::runCallout(handler);
        if (m_impl == impl && retainCount() > 1)
            impl->delivering = false;
        release();
    });
}

CFRunLoopSource::~CFRunLoopSource()
{
    delete m_impl;
}

void CFRunLoopSource::invalidate()
{
    delete m_impl;
    m_impl = nullptr;
}

CFRunLoopSourceRef CFRunLoopSourceCreateForReadableFileDescriptor(int fd, std::function<void()> onReadable)
{
    return new CFRunLoopSource(fd, std::move(onReadable));
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source)
{
    if (source)
        source->invalidate();
}
