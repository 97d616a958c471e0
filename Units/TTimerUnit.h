// TTimerUnit: TTimer, a responder that owns one Carbon event-loop timer on the
// main loop and invokes its action on its target at each fire, handing over
// its parameters, or itself when it has none.
//
// A timer made with interval 0 is a one-shot: it uninstalls itself after its
// fire. One made with an interval repeats. Re-arming never changes which of
// the two a timer is. An installed timer holds one reference on itself (taken
// by Install, dropped by Remove), separate from its creator's; the
// create-and-install class operations hand the caller no reference at all.
// Main thread only.
#pragma once

#include "Platform/Carbon/CarbonEvents.h"
#include "Units/TResponderUnit.h"

namespace TTimerUnit {
// The Carbon timer procedure; the user data is the TTimer.
void TimerCallback(EventLoopTimerRef timer, void* userData);
}   // namespace TTimerUnit

class TTimer : public TResponder {
    T_CLASS(TTimer, TResponder)
public:
    // Removes an installed timer (without a second release), then TResponder's.
    void Deallocate() override;
    // Called after every action invocation; nothing here.
    virtual void Invoked();

    // "Warning: Attempted to re-install timer." when installed; else installs
    // on the current event loop and retains the timer.
    void Install();
    // "Warning: Attempted to remove an uninstalled timer." when not installed;
    // else uninstalls and drops the installation reference.
    void Remove();
    bool IsValid() const { return m_timer != nullptr; }
    // The next fire t seconds from now (0: next loop pass, -1: never until
    // re-armed); later fires keep the cadence. Nothing when not installed.
    void SetNextFireTime(double t);
    // Re-arms with a new time. A repeating timer given t > 0 takes t as its
    // interval: the next fire comes t seconds from now and every t seconds
    // after. Otherwise (a one-shot, or t <= 0) only the next fire moves, as
    // SetNextFireTime: a one-shot stays one and still uninstalls after its
    // fire, and a repeating timer is never turned into one.
    void SetFireTime(double t);
    void Fire(double t) { SetNextFireTime(t); }
    void Pause() { SetNextFireTime(kEventDurationForever); }
    void Resume() { SetNextFireTime(0); }
    // Start time 0; the next fire after the fire delay (or the interval when
    // the delay is 0) from now.
    void Reset();
    // After exactly one fire.
    bool GetFiredFirstTime() const { return m_fireCount == 1; }
    // Seconds since the first fire (microsecond clock, low 32 bits, so it
    // wraps every 71.6 minutes).
    double GetElapsedTime() const;
    void* GetParameters() const { return m_params; }
    void SetParameters(void* params) { m_params = params; }
    double GetFireDelay() const { return m_fireDelay; }
    double GetInterval() const { return m_interval; }

    // Create, Install, Release of the creation reference: the timer lives
    // while installed.
    static TTimer* InvokeMethod(double fireDelay, double interval, TMethod method, TObject* target, void* params);
    static TTimer* InvokeMethod(double fireDelay, double interval, const ShortString& name, TObject* target,
                                void* params);
    static TTimer* InvokeMethod(double fireDelay, double interval, TMethod method, TObject* target);
    static TTimer* InvokeMethod(double fireDelay, double interval, const ShortString& name, TObject* target);
    static TTimer* InvokeMethod(double fireDelay, TMethod method, TObject* target, void* params);
    static TTimer* InvokeMethod(double fireDelay, const ShortString& name, TObject* target, void* params);
    static TTimer* InvokeMethod(double fireDelay, TMethod method, TObject* target);
    static TTimer* InvokeMethod(double fireDelay, const ShortString& name, TObject* target);
    static TTimer* InvokeAction(double fireDelay, double interval, const ResponderActionInfo& info);
    static TTimer* InvokeAction(double fireDelay, const ResponderActionInfo& info);
    using TResponder::InvokeAction;
    // An installed timer in the variable is Reset (its fire moves to its delay
    // from now); else a new installed one-shot is stored there. The variable holds no
    // reference: its owner clears it in the action.
    static void InvokeOnce(TTimer*& timer, double fireDelay, TMethod method, TObject* target, void* params);
    static void InvokeOnce(TTimer*& timer, double fireDelay, TMethod method, TObject* target);
    // Removes an installed timer and clears the variable; else nothing.
    static void Invalidate(TTimer*& timer);
    // Whether later Create calls retain their target (false at start-up).
    static void SetRetainTargetOwnership(bool flag);

protected:
    // Create(fireDelay, interval, name or method, target, params); not installed.
    void Construct(double fireDelay, double interval, const ShortString& name, TObject* target, void* params);
    void Construct(double fireDelay, double interval, TMethod method, TObject* target, void* params);

private:
    friend void TTimerUnit::TimerCallback(EventLoopTimerRef timer, void* userData);
    void Fired();

    EventLoopTimerRef m_timer = nullptr;
    double m_fireDelay = 0;
    double m_interval = 0;
    UInt32 m_startTime = 0;
    void* m_params = nullptr;
    SInt32 m_fireCount = 0;
    bool m_deallocating = false;
    // Set when the next fire is moved; lets a one-shot re-armed by its own
    // action stay installed for that fire.
    bool m_rearmed = false;
};
