/*
 * Tests how TApplication handles preferences, first launch, termination, activation, hot keys,
 * images and icons. A recording subclass, a listening responder and a fake hot key backend stand
 * around the real class; hooks and notifications write to one shared trace, so a test can compare
 * their order across objects. SetUp() empties the trace and forgets the first launch, so a test's
 * first init() runs as on a new machine. The application and the platform's NSApplication are
 * shared by the whole process, so tests release what they create and put the previous delegate
 * back.
 */
#include "Units/Cocoa/Application.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Units/TResponderUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// A subclass that records its hooks, and takes over termination without
// calling the base, as the platform allows.
class RecordingApplication : public TApplication {
public:
    void populateDefaultPreferences() override
    {
        Trace().push_back("populate");
        // Written during init: the handler is already there.
        Prefs()->SetBooleanValue("snapToGrid", true);
    }
    void performFirstTimeLaunch() override { Trace().push_back("first launch"); }
    void hotKeyPressed(UInt32 hotKeyID) override { Trace().push_back("hook:" + std::to_string(hotKeyID)); }
    // Leaves out the base call on purpose: the termination test needs it to show that saving
    // preferences does not depend on the override.
    void applicationWillTerminate(NSNotification*) override { Trace().push_back("will terminate"); }
};

class Listener : public TResponder {
    T_CLASS(Listener, TResponder)
public:
    void Activated(TNotification*) { Trace().push_back("application.activated"); }
    void Deactivated(TNotification*) { Trace().push_back("application.deactivated"); }
    // Puts the identifier from the notification into the trace, so key 5 reads "notification:5"
    // beside the hook's "hook:5".
    void HotKey(TNotification* n) { Trace().push_back("notification:" + std::to_string(n->GetIntegerValue("id"))); }
};

// Stands in for the real key grabbing and records the calls. It is installed for as long as it
// lives, so a test declares it before the application and releases the application before it goes
// out of scope.
class FakeBackend : public CarbonEventsDetail::HotKeyBackend {
public:
    FakeBackend() { CarbonEventsDetail::setHotKeyBackendForTesting(this); }
    ~FakeBackend() override { CarbonEventsDetail::setHotKeyBackendForTesting(nullptr); }
    OSStatus grab(UInt32 keyCode, UInt32 modifiers) override
    {
        grabs.push_back({keyCode, modifiers});
        return noErr;
    }
    void ungrab(UInt32 keyCode, UInt32 modifiers) override { ungrabs.push_back({keyCode, modifiers}); }
    std::vector<std::pair<UInt32, UInt32>> grabs, ungrabs;
};

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        Trace().clear();
        // The stored key would make init() treat the run as a later launch and skip both hooks.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey("launchFirstTime"_ns);
    }
};

}   // namespace

TEST_F(ApplicationTest, PrefsAnswerBeforeAnyApplicationObjectAndAfter)
{
    // This call comes before any application exists, so the handler has to be made on demand. The
    // pointer is kept to show that init() takes over this same object and not a second one with
    // its own unsaved changes.
    TPreferenceHandler* early = TApplication::Prefs();
    ASSERT_NE(early, nullptr) << "an interface object made before the application reads preferences";
    EXPECT_EQ(early->GetDomain(), ShortString("user."));
    auto* app = new RecordingApplication;
    app->init();
    EXPECT_EQ(TApplication::Prefs(), early) << "the application adopts the same handler";
    EXPECT_EQ(app->preferences(), early);
    EXPECT_EQ(TApplication::SharedApplication(), app);
    // Releasing the application must also clear the shared pointer, or later tests would reach a
    // dead object.
    app->release();
    EXPECT_EQ(TApplication::SharedApplication(), nullptr);
}

TEST_F(ApplicationTest, TheFirstLaunchRunsBothHooksOnceAndLaterLaunchesNone)
{
    auto* app = new RecordingApplication;
    app->init();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"populate"}));
    EXPECT_TRUE(app->didLaunchFirstTime()) << "written before launching finishes";
    EXPECT_TRUE(TApplication::Prefs()->GetBooleanValue("snapToGrid"));
    app->applicationDidFinishLaunching(nullptr);
    // The second call must add nothing to the trace: the first-launch hook runs once per
    // application, however often launching is reported.
    app->applicationDidFinishLaunching(nullptr);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"populate", "first launch"}));
    app->release();

    // Only the trace is cleared here, not the stored launch key, and that is what makes the next
    // application a later launch.
    Trace().clear();
    auto* later = new RecordingApplication;
    later->init();
    later->applicationDidFinishLaunching(nullptr);
    EXPECT_TRUE(Trace().empty());
    later->release();
}

TEST_F(ApplicationTest, PreferencesAreWrittenAtTerminationWhateverTheSubclassDoes)
{
    auto* app = new RecordingApplication;
    app->init();
    NSApplication* platform = NSApplication::sharedApplication();
    id previous = platform->delegate();
    // The platform object outlives this test, so its state is reset before and after terminate(),
    // and the earlier delegate is restored before app is released.
    platform->resetForTesting();
    platform->setDelegate(app);
    TApplication::Prefs()->SetIntegerValue("gridSize", 12);
    // An unsaved change must exist first, or the zero count after terminate() would prove nothing.
    ASSERT_GT(TApplication::Prefs()->GetChangeCount(), 0);
    platform->terminate(nullptr);
    EXPECT_EQ(Trace().back(), "will terminate") << "the override ran";
    EXPECT_EQ(TApplication::Prefs()->GetChangeCount(), 0) << "and the store was written through all the same";
    platform->setDelegate(previous);
    platform->resetForTesting();
    app->release();
}

TEST_F(ApplicationTest, ActivationBecomesResponderNotifications)
{
    auto* app = new RecordingApplication;
    app->init();
    Listener* listener = Listener::Create();
    listener->ObserveNotification("application.activated", TMethodOf<&Listener::Activated>);
    listener->ObserveNotification("application.deactivated", TMethodOf<&Listener::Deactivated>);
    // init() has already traced "populate", which would spoil the exact comparison below.
    Trace().clear();
    app->applicationDidBecomeActive(nullptr);
    app->applicationDidResignActive(nullptr);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"application.activated", "application.deactivated"}));
    // The platform's own activation reaches them through the delegate.
    NSApplication* platform = NSApplication::sharedApplication();
    id previous = platform->delegate();
    platform->setDelegate(app);
    // Deactivating first makes the activation a real change of state. The trace is cleared after
    // it, so whatever the deactivation recorded does not count.
    platform->deactivate();
    Trace().clear();
    platform->activateIgnoringOtherApps(YES);
    EXPECT_TRUE(app->isActivated());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"application.activated"}));
    platform->setDelegate(previous);
    listener->Release();
    app->release();
}

TEST_F(ApplicationTest, HotKeysAreReplacedByIdentifierAndReachTheHook)
{
    FakeBackend backend;
    auto* app = new RecordingApplication;
    app->init();
    Listener* listener = Listener::Create();
    listener->ObserveNotification(THotKeyHandler::kPressedNotification, TMethodOf<&Listener::HotKey>);
    constexpr UInt32 kA = 0x00, kB = 0x0B;
    app->registerHotKey(5, kA, cmdKey);
    EventHotKeyRef first = app->hotKeyHandler()->GetHotKeyRef(5);
    ASSERT_NE(first, nullptr);
    app->registerHotKey(5, kB, cmdKey | shiftKey);   // the same identifier: replaced
    // Replacing the key gives back exactly the old combination; a leftover grab would keep it from
    // other programs.
    EXPECT_EQ(backend.ungrabs, (std::vector<std::pair<UInt32, UInt32>>{{kA, cmdKey}}));
    ASSERT_NE(app->hotKeyHandler()->GetHotKeyRef(5), nullptr);

    Trace().clear();
    CarbonEventsDetail::deliverHotKey(kB, cmdKey | shiftKey, true);
    // The order matters too: responders hear of the key before the application's own hook runs.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"notification:5", "hook:5"}));
    Trace().clear();
    CarbonEventsDetail::deliverHotKey(kA, cmdKey, true);
    EXPECT_TRUE(Trace().empty()) << "the old combination is gone";

    // Identifiers beyond the slots register nothing and unregister nothing.
    const size_t grabs = backend.grabs.size();
    app->registerHotKey(40, kA, cmdKey);
    app->unregisterHotKey(40);
    EXPECT_EQ(backend.grabs.size(), grabs);

    app->unregisterHotKey(5);
    EXPECT_EQ(app->hotKeyHandler()->GetHotKeyRef(5), nullptr) << "no disposed reference stays behind";
    app->unregisterHotKey(5);   // twice: nothing
    app->registerHotKey(5, kA, cmdKey);
    EXPECT_NE(app->hotKeyHandler()->GetHotKeyRef(5), nullptr);
    app->unregisterHotKey(5);
    // Three grabs (first key, replacement, key registered again) match three ungrabs (replacement,
    // first unregister, last unregister). Had the repeated unregister or identifier 40 reached the
    // backend, the counts would differ.
    EXPECT_EQ(backend.grabs.size(), backend.ungrabs.size());
    listener->Release();
    app->release();
}

TEST_F(ApplicationTest, ImagesRegisterOnceByNameAndMissingOnesAreReported)
{
    auto* app = new RecordingApplication;
    app->init();
    EXPECT_EQ(app->getImage("swatch"), nullptr) << "nothing registered yet";
    app->registerImage("dot", "Frames/dot.png");
    CGImageRef dot = app->getImage("dot");
    ASSERT_NE(dot, nullptr);
    app->registerImage("dot", "Frames/dot.png");
    EXPECT_EQ(app->getImage("dot"), dot) << "the first registration stays";
    // copyImage() hands out the same image with a reference the caller must release, whereas the
    // pointer from getImage() is only borrowed and is not released here.
    CGImageRef copy = app->copyImage("dot");
    EXPECT_EQ(copy, dot);
    CGImageRelease(copy);

    // The warnings go to standard output, so the capture has to start before the failing
    // registrations. The whole text is compared, which also fixes the order and allows no further
    // output.
    testing::internal::CaptureStdout();
    app->registerImage("ghost", "Frames/ghost.png");
    // Without a slash the path is all folder: nothing is found.
    app->registerImage("swatch", "swatch.png");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: the image ghost can't be found and will not be registered.\n"
              "Warning: the image swatch can't be found and will not be registered.\n");
    // A failed registration leaves no entry behind, so both lookups answer null.
    EXPECT_EQ(app->getImage("ghost"), nullptr);
    EXPECT_EQ(app->copyImage("ghost"), nullptr);
    app->release();
}

TEST_F(ApplicationTest, IconsRegisterFromTheBundleUnderTheCreator)
{
    auto* app = new RecordingApplication;
    app->init();
    EXPECT_EQ(app->getCreator(), CarbonFourCC("APPL"));
    const OSType type = CarbonFourCC("swch");
    EXPECT_EQ(app->getApplicationIcon(type), nullptr);
    IconRef icon = app->registerIcon(type, "swatch.png", "");
    ASSERT_NE(icon, nullptr);
    // registerIcon() and getApplicationIcon() each give the caller a reference, so the same icon
    // is released twice below.
    IconRef found = app->getApplicationIcon(type);
    EXPECT_EQ(found, icon);
    ReleaseIconRef(found);
    ReleaseIconRef(icon);
    EXPECT_EQ(app->registerIcon(CarbonFourCC("none"), "missing.png", ""), nullptr);
    // Releasing the references does not undo the registration. It is filed under creator and type
    // outside the application object, so it is removed by that pair; the failed "none" icon needs
    // no such step.
    UnregisterIconRef(app->getCreator(), type);
    app->release();
}
