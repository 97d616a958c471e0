/*
 * Runs TTimer against the main loop to check when it fires, how it can be re-armed, paused or
 * removed, and which references it holds meanwhile. A TTimerTarget receives the action, notes the
 * time and the parameter, then calls the test's own hook, so a test can change a timer from inside
 * its fire. Two tests run the loop in real time and allow for delays. The others put a
 * VirtualClock in place before a timer is installed and advance it until a condition holds, which
 * makes fire times exact enough to compare.
 */
#include "Units/TTimerUnit.h"

#include "MainLoopTestSupport.h"
#include "ObjectModelTestSupport.h"
#include "Platform/Carbon/CarbonEvents.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Records each fire: when, and what the action received.
class TTimerTarget : public TObject {
    T_CLASS(TTimerTarget, TObject)
public:
    // Grows in step with params: the same index in both is the same fire.
    std::vector<double> times;
    std::vector<void*> params;
    std::function<void(void*)> onFire;

    void Initialize() override
    {
        inherited::Initialize();
        // InvokeMethod finds the action by this name; the tests that pass kOnFire do not need the
        // registration.
        RegisterMethod("Fire", TMethodOf<&TTimerTarget::OnFire>);
    }
    void OnFire(void* p)
    {
        times.push_back(GetCurrentEventTime());
        params.push_back(p);
        // The hook runs after the fire is recorded, so times.size() is already 1 during the first
        // fire.
        if (onFire)
            onFire(p);
    }
};

// Logs its own deallocation, so that a test can tell a freed timer from one that is merely
// uninstalled.
class TLoggedTimer : public TTimer {
    T_CLASS(TLoggedTimer, TTimer)
public:
    void Deallocate() override
    {
        ObjectModelTest::Log().push_back("dealloc:timer");
        inherited::Deallocate();
    }
};

constexpr TMethod kOnFire = TMethodOf<&TTimerTarget::OnFire>;

// Fire times on virtual time are exact but for the clock's nanoseconds.
constexpr double kExact = 1e-6;

}   // namespace

// On the real clock, as a user's machine runs it; the other tests go by virtual time.
TEST(TTimerUnitTest, RepeatingTimerKeepsItsCadenceAndHandsItselfOver)
{
    TTimerTarget* target = TTimerTarget::Create();
    TTimer* timer = TTimer::Create(0.0, 0.1, kOnFire, target, nullptr);
    std::vector<bool> firstTime;
    target->onFire = [&](void*) { firstTime.push_back(timer->GetFiredFirstTime()); };
    EXPECT_FALSE(timer->GetFiredFirstTime());
    // Read before Install, so the time installing takes can only lengthen the measured intervals,
    // not shorten them.
    const double installed = GetCurrentEventTime();
    timer->Install();
    EXPECT_EQ(timer->GetRetainCount(), 2) << "an installed timer holds itself";
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return target->times.size() >= 4; }, 5.0));

    // Late passes on a loaded machine may delay a fire, never bring one forward.
    EXPECT_LT(target->times[0] - installed, 0.5) << "delay 0 fires on the next pass";
    // Each fire is measured from the installation, not from the fire before it, so one late fire
    // does not upset the next check. Fire 3 must come no earlier than 0.3 - 0.01 = 0.29 s.
    for (size_t i = 1; i < target->times.size(); ++i)
        EXPECT_GE(target->times[i] - installed, 0.1 * i - 0.01) << "fire " << i;
    EXPECT_EQ(target->params[0], timer) << "no parameters: the timer itself";
    EXPECT_EQ(firstTime, (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(timer->IsValid());
    EXPECT_GT(timer->GetElapsedTime(), 0.0);

    // Gives back the reference Install took, which leaves the creator's.
    timer->Remove();
    EXPECT_EQ(timer->GetRetainCount(), 1);
    const size_t fires = target->times.size();
    // Long enough for two more fires at the 0.1 s interval.
    MainLoopTest::runFor(0.25);
    EXPECT_EQ(target->times.size(), fires) << "a removed timer does not fire";
    timer->Release();
    target->Release();
}

TEST(TTimerUnitTest, SetFireTimeGivesARepeatingTimerANewCadence)
{
    TTimerTarget* target = TTimerTarget::Create();
    TTimer* timer = TTimer::Create(0.0, 0.05, kOnFire, target, nullptr);
    // As a widget re-arms its refresh timer from the refresh it triggered.
    target->onFire = [&](void*) {
        // The second fire comes at 0.05 s. Setting 0.3 there puts the third at 0.35 s and the
        // later ones 0.3 s apart.
        if (target->times.size() == 2)
            timer->SetFireTime(0.3);
    };
    // Must exist before the start time is read, or the start and the fires would be on different
    // time scales.
    VirtualClock clock;
    const double installed = GetCurrentEventTime();
    timer->Install();
    ASSERT_TRUE(clock.advanceUntil([&] { return target->times.size() >= 5; }, 5.0));
    EXPECT_EQ(timer->GetInterval(), 0.3);
    const double expected[] = {0.0, 0.05, 0.35, 0.65, 0.95};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(target->times[i] - installed, expected[i], kExact) << "fire " << i;
    EXPECT_TRUE(timer->IsValid());
    EXPECT_EQ(timer->GetRetainCount(), 2) << "re-arming keeps one installation reference";

    // A time of 0 fires at the next pass and never turns it into a one-shot.
    const size_t before = target->times.size();
    const double rearmed = GetCurrentEventTime();
    timer->SetFireTime(0);
    ASSERT_TRUE(clock.advanceUntil([&] { return target->times.size() > before; }, 1.0));
    EXPECT_NEAR(target->times.back(), rearmed, kExact);
    EXPECT_TRUE(timer->IsValid());
    EXPECT_EQ(timer->GetInterval(), 0.3);

    // The cadence it has, between two fires: the next fire moves, the cadence stays.
    ASSERT_TRUE(clock.advanceUntil([&] { return GetCurrentEventTime() >= rearmed + 0.1; }, 1.0));
    // About 0.1 s of the 0.3 s interval has passed. Left alone, the timer would fire 0.2 s from
    // here, so a fire after 0.3 s shows that the pending one was moved.
    const size_t fired = target->times.size();
    const double again = GetCurrentEventTime();
    timer->SetFireTime(0.3);
    ASSERT_TRUE(clock.advanceUntil([&] { return target->times.size() >= fired + 2; }, 2.0));
    EXPECT_NEAR(target->times[fired] - again, 0.3, kExact);
    EXPECT_NEAR(target->times[fired + 1] - again, 0.6, kExact);
    EXPECT_EQ(timer->GetRetainCount(), 2);

    timer->Remove();
    timer->Release();
    target->Release();
}

TEST(TTimerUnitTest, OneShotFiresOnceUninstallsAndIsFreed)
{
    struct Case {
        const char* label;
        double rearm;   // SetFireTime before the fire; < 0: none
        int againInAction;   // at its first fire the action 1: re-arms it, 2: re-installs it
        // Total fires expected over the whole case, the first included.
        size_t fires;
    };
    const Case cases[] = {
        {"plain", -1, 0, 1},
        {"re-armed before its fire", 0.1, 0, 1},
        {"re-armed by its action", -1, 1, 2},
        {"re-installed by its action", -1, 2, 2},
    };
    VirtualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObjectModelTest::Log().clear();
        TTimerTarget* target = TTimerTarget::Create();
        // An interval of 0 is what makes it a one-shot; 0.05 is only the delay.
        TLoggedTimer* timer = TLoggedTimer::Create(0.05, 0.0, kOnFire, target, nullptr);
        target->onFire = [&](void*) {
            // Only the first fire acts. Otherwise the re-arming cases would go on for ever and the
            // timer would never become invalid.
            if (target->times.size() != 1)
                return;
            if (c.againInAction == 1)
                timer->SetFireTime(0.05);
            if (c.againInAction == 2) {
                // Removed first, because Install on an installed timer only prints a warning (see
                // the last test).
                timer->Remove();
                timer->Install();
            }
        };
        timer->Install();
        // Replaces the pending fire at 0.05 s instead of adding one, hence still a single fire in
        // that case.
        if (c.rearm >= 0)
            timer->SetFireTime(c.rearm);
        ASSERT_TRUE(clock.advanceUntil([&] { return !timer->IsValid(); }, 3.0)) << "a one-shot uninstalls itself";
        // Longer than any delay used here, so a stray extra fire would be counted.
        clock.advance(0.2);
        EXPECT_EQ(target->times.size(), c.fires);
        EXPECT_EQ(timer->GetRetainCount(), 1);
        EXPECT_EQ(timer->GetInterval(), 0.0) << "still a one-shot";
        timer->Release();
        EXPECT_EQ(ObjectModelTest::Log(), (std::vector<std::string>{"dealloc:timer"}));
        target->Release();
    }
}

TEST(TTimerUnitTest, InvokeOncePostponesOneAction)
{
    TTimerTarget* target = TTimerTarget::Create();
    TTimer* pending = nullptr;
    target->onFire = [&](void*) { pending = nullptr; };   // the owner forgets the spent timer
    VirtualClock clock;
    double lastCall = 0;
    // The calls come at about 0, 0.1 and 0.2 s. Each replaces the pending fire, so the action runs
    // once, at about 0.7 s, and not at 0.5 or 0.6 s.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            clock.advance(0.1);
        lastCall = GetCurrentEventTime();
        TTimer::InvokeOnce(pending, 0.5, kOnFire, target);
        ASSERT_NE(pending, nullptr);
    }
    ASSERT_TRUE(clock.advanceUntil([&] { return !target->times.empty(); }, 3.0));
    EXPECT_NEAR(target->times[0] - lastCall, 0.5, kExact) << "the delay runs from the last call";
    clock.advance(0.7);
    EXPECT_EQ(target->times.size(), 1u);
    EXPECT_EQ(pending, nullptr);
    target->Release();
}

TEST(TTimerUnitTest, PauseAndResume)
{
    TTimerTarget* target = TTimerTarget::Create();
    VirtualClock clock;
    TTimer* timer = TTimer::InvokeMethod(0.2, 0.2, "Fire", target);
    timer->Pause();
    // Passes the times 0.2 and 0.4 s at which the running timer would have fired.
    clock.advance(0.5);
    EXPECT_TRUE(target->times.empty()) << "paused: no fire";
    const double resumed = GetCurrentEventTime();
    timer->Resume();
    ASSERT_TRUE(clock.advanceUntil([&] { return !target->times.empty(); }, 1.0));
    EXPECT_NEAR(target->times[0], resumed, kExact) << "resume fires at once, not after the interval";
    // Also sets the variable to nullptr, so no Release follows here.
    TTimer::Invalidate(timer);
    EXPECT_EQ(timer, nullptr);
    target->Release();
}

TEST(TTimerUnitTest, ClassOperationsPassParametersAndOwnership)
{
    TTimerTarget* target = TTimerTarget::Create();
    int marker = 0;
    // Both delays are 0, and the checks on params rely on the two timers firing in the order they
    // were made.
    TTimer::InvokeMethod(0.0, "Fire", target, &marker);
    TTimer::InvokeAction(0.0, TResponder::DefineAction(kOnFire, target));
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return target->times.size() >= 2; }, 2.0));
    EXPECT_EQ(target->params[0], &marker);
    EXPECT_NE(target->params[1], nullptr) << "the timer itself";
    EXPECT_EQ(target->GetRetainCount(), 1) << "targets are not retained by default";

    // The setting is class-wide and counts when a timer is created: the target stays retained
    // after it is switched off again. It is put back at once so that other tests see the default.
    TTimer::SetRetainTargetOwnership(true);
    TTimer* owning = TTimer::Create(1.0, 0.0, kOnFire, target, nullptr);
    TTimer::SetRetainTargetOwnership(false);
    EXPECT_EQ(target->GetRetainCount(), 2);
    owning->Release();
    EXPECT_EQ(target->GetRetainCount(), 1);
    target->Release();
}

TEST(TTimerUnitTest, WarningsAndDeallocationWhileInstalled)
{
    VirtualClock clock;
    ObjectModelTest::Log().clear();
    TTimerTarget* target = TTimerTarget::Create();
    TLoggedTimer* timer = TLoggedTimer::Create(0.1, 0.1, kOnFire, target, nullptr);
    // This Remove must not release anything: the count of 2 below is one reference from Create and
    // one from the single successful Install.
    std::string out = ObjectModelTest::CaptureStdout([&] { timer->Remove(); });
    EXPECT_EQ(out, "Warning: Attempted to remove an uninstalled timer.\n");
    timer->Install();
    out = ObjectModelTest::CaptureStdout([&] { timer->Install(); });
    EXPECT_EQ(out, "Warning: Attempted to re-install timer.\n");
    EXPECT_EQ(timer->GetRetainCount(), 2);

    // Both references dropped while installed: deallocation uninstalls it
    // without releasing again (ASan reports a double free otherwise).
    timer->Release();
    timer->Release();
    EXPECT_EQ(ObjectModelTest::Log(), (std::vector<std::string>{"dealloc:timer"}));
    // Three intervals; a timer still known to the loop would fire here after being freed.
    clock.advance(0.3);
    EXPECT_TRUE(target->times.empty());
    target->Release();
}
