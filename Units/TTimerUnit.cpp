/*
 * Wraps a platform event-loop timer in a reference-counted responder: a fire enters through the C
 * callback, reaches the object by its user data, and runs the stored action. The platform timer
 * reference doubles as the installed state, so nearly every operation tests it first. Object
 * lifetime follows installation, because installing takes a reference and removing drops it. A
 * flag set by re-arming tells the fire handler whether a one-shot is finished once its action
 * returns.
 */
#include "Units/TTimerUnit.h"

#include "Units/Utilities/ToolboxAll.h"

#include <cstdio>

namespace {

// Whether Create retains the target; false at start-up.
bool g_retainTargets = false;

void writeLine(const char* line)
{
    std::printf("%s\n", line);
    // Flushed at once, so the warning shows even when stdout is buffered.
    std::fflush(stdout);
}

}   // namespace

void TTimer::Construct(double fireDelay, double interval, const ShortString& name, TObject* target, void* params)
{
    m_fireDelay = fireDelay;
    // Interval 0 marks a one-shot, so a negative value is folded into it: -1 becomes 0, while 0.5
    // is kept.
    m_interval = interval > 0 ? interval : 0;
    m_params = params;
    SetAction(name);
    SetTarget(target, g_retainTargets);
    Initialize();
}

void TTimer::Construct(double fireDelay, double interval, TMethod method, TObject* target, void* params)
{
    m_fireDelay = fireDelay;
    m_interval = interval > 0 ? interval : 0;
    m_params = params;
    SetAction(method);
    SetTarget(target, g_retainTargets);
    Initialize();
}

void TTimer::Deallocate()
{
    // Set before Remove, which would otherwise release an object already being torn down.
    m_deallocating = true;
    if (m_timer)
        Remove();
    inherited::Deallocate();
}

void TTimer::Invoked() {}

void TTimer::Install()
{
    if (m_timer) {
        writeLine("Warning: Attempted to re-install timer.");
        return;
    }
    InstallEventLoopTimer(GetCurrentEventLoop(), m_fireDelay, m_interval, TTimerUnit::TimerCallback, this, &m_timer);
    m_rearmed = true;   // installed again by its own action: not spent
    // Balanced by the Release in Remove; it keeps the object behind the callback's user data alive
    // while installed.
    Retain();
}

void TTimer::Remove()
{
    if (!m_timer) {
        writeLine("Warning: Attempted to remove an uninstalled timer.");
        return;
    }
    RemoveEventLoopTimer(m_timer);
    // Cleared before the Release below, which may drop the last reference: Deallocate then finds
    // no timer and does not remove it twice. No member may be touched after that Release.
    m_timer = nullptr;
    if (!m_deallocating)
        Release();
}

void TTimer::SetNextFireTime(double t)
{
    if (!m_timer)
        return;
    SetEventLoopTimerNextFireTime(m_timer, t);
    m_rearmed = true;
}

void TTimer::SetFireTime(double t)
{
    // The cadence it has already: only the next fire moves, as the refresh
    // of a widget asks after every run.
    if (m_interval > 0 && t == m_interval) {
        SetNextFireTime(t);
        return;
    }
    // With interval 5, t = 2 gives fires 2 seconds from now and every 2 seconds after. On an
    // uninstalled timer only the interval is stored, for a later Install to use.
    if (m_interval > 0 && t > 0) {
        m_interval = t;
        if (m_timer) {
            // The platform timer keeps the interval it was installed with, so a
            // new cadence takes a new platform timer; the timer's own
            // installation reference stays as it is.
            RemoveEventLoopTimer(m_timer);
            m_timer = nullptr;
            InstallEventLoopTimer(GetCurrentEventLoop(), t, t, TTimerUnit::TimerCallback, this, &m_timer);
            m_rearmed = true;
        }
        return;
    }
    SetNextFireTime(t);
}

void TTimer::Reset()
{
    // Zero means not started, so the next fire records a new start time. The fire count is kept.
    m_startTime = 0;
    if (m_timer)
        SetNextFireTime(m_fireDelay > 0 ? m_fireDelay : m_interval);
}

double TTimer::GetElapsedTime() const
{
    const SInt64 difference = static_cast<SInt64>(ToolboxAll::Microseconds()) - static_cast<SInt64>(m_startTime);
    return static_cast<double>(difference) / 1000000.0;
}

void TTimer::Fired()
{
    // Saturates at 2: the values run 0, 1, 2, 2, which is enough to tell the first fire from later
    // ones.
    m_fireCount = m_fireCount == 0 ? 1 : 2;
    if (m_startTime == 0)
        m_startTime = ToolboxAll::Microseconds();
    // The action may remove or release the timer.
    Retain();
    // Cleared just before the action, so that only re-arming done by the action or by Invoked
    // keeps a one-shot installed.
    m_rearmed = false;
    TResponder::InvokeAction(m_params ? m_params : static_cast<void*>(this));
    Invoked();
    // A one-shot is done, unless its action armed it again.
    if (m_interval == 0 && m_timer && !m_rearmed)
        Remove();
    // Must stay last: after a one-shot's Remove this may free the timer.
    Release();
}

namespace TTimerUnit {

void TimerCallback(EventLoopTimerRef, void* userData)
{
    static_cast<TTimer*>(userData)->Fired();
}

}   // namespace TTimerUnit

TTimer* TTimer::InvokeMethod(double fireDelay, double interval, TMethod method, TObject* target, void* params)
{
    TTimer* timer = Create(fireDelay, interval, method, target, params);
    timer->Install();
    // Create and Install leave two references; dropping the creator's leaves the installation's,
    // so the returned pointer is good only until the timer is removed, unless the caller retains
    // it.
    timer->Release();
    return timer;
}

TTimer* TTimer::InvokeMethod(double fireDelay, double interval, const ShortString& name, TObject* target, void* params)
{
    TTimer* timer = Create(fireDelay, interval, name, target, params);
    timer->Install();
    timer->Release();
    return timer;
}

TTimer* TTimer::InvokeMethod(double fireDelay, double interval, TMethod method, TObject* target)
{
    return InvokeMethod(fireDelay, interval, method, target, nullptr);
}

TTimer* TTimer::InvokeMethod(double fireDelay, double interval, const ShortString& name, TObject* target)
{
    return InvokeMethod(fireDelay, interval, name, target, nullptr);
}

TTimer* TTimer::InvokeMethod(double fireDelay, TMethod method, TObject* target, void* params)
{
    return InvokeMethod(fireDelay, 0.0, method, target, params);
}

TTimer* TTimer::InvokeMethod(double fireDelay, const ShortString& name, TObject* target, void* params)
{
    return InvokeMethod(fireDelay, 0.0, name, target, params);
}

TTimer* TTimer::InvokeMethod(double fireDelay, TMethod method, TObject* target)
{
    return InvokeMethod(fireDelay, 0.0, method, target, nullptr);
}

TTimer* TTimer::InvokeMethod(double fireDelay, const ShortString& name, TObject* target)
{
    return InvokeMethod(fireDelay, 0.0, name, target, nullptr);
}

TTimer* TTimer::InvokeAction(double fireDelay, double interval, const ResponderActionInfo& info)
{
    // The method wins when both are set; the name is then ignored.
    if (info.method)
        return InvokeMethod(fireDelay, interval, info.method, info.target, info.params);
    return InvokeMethod(fireDelay, interval, info.name, info.target, info.params);
}

TTimer* TTimer::InvokeAction(double fireDelay, const ResponderActionInfo& info)
{
    return InvokeAction(fireDelay, 0.0, info);
}

void TTimer::InvokeOnce(TTimer*& timer, double fireDelay, TMethod method, TObject* target, void* params)
{
    // A spent one-shot that someone still holds is replaced, not reset.
    if (timer && timer->IsValid()) {
        // The pending timer keeps its own delay, method, target and parameters; the arguments of
        // this call are not applied.
        timer->Reset();
        return;
    }
    TTimer* created = Create(fireDelay, 0.0, method, target, params);
    created->Install();
    created->Release();
    timer = created;
}

void TTimer::InvokeOnce(TTimer*& timer, double fireDelay, TMethod method, TObject* target)
{
    InvokeOnce(timer, fireDelay, method, target, nullptr);
}

void TTimer::Invalidate(TTimer*& timer)
{
    if (timer && timer->IsValid()) {
        timer->Remove();
        timer = nullptr;
    }
}

void TTimer::SetRetainTargetOwnership(bool flag)
{
    // Read only during construction, so existing timers keep the target ownership they were
    // created with.
    g_retainTargets = flag;
}
