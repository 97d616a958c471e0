/*
 * Drives the shared application through launch, termination and activation and compares the
 * messages its delegate receives, in order. The fixture installs a recording delegate, whose reply
 * decides how a request to terminate goes on, and afterwards puts the former one back. As the
 * application object is shared by the whole process, its state is reset before and after each of
 * these tests. Window numbers and the running-application lookup are checked as well.
 */
#include "Platform/AppKit/NSApplication.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSRunningApplication.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSNotification.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Writes one entry per message into a single list, so that order and repetition can both be
// compared. Its reply can be changed between two requests to terminate.
class Delegate : public NSObject {
    NS_DECLARE_CLASS(Delegate, NSObject)
public:
    std::vector<std::string> calls;
    NSApplicationTerminateReply reply = NSTerminateNow;
    void willFinish(NSNotification*) { calls.push_back("willFinishLaunching"); }
    void didFinish(NSNotification*) { calls.push_back("didFinishLaunching"); }
    void willBecome(NSNotification*) { calls.push_back("willBecomeActive"); }
    void didBecome(NSNotification*) { calls.push_back("didBecomeActive"); }
    void willResign(NSNotification*) { calls.push_back("willResignActive"); }
    void didResign(NSNotification*) { calls.push_back("didResignActive"); }
    // Records the question before answering, so a request that is cancelled or put off still
    // appears in the list.
    NSApplicationTerminateReply should(NSApplication*)
    {
        calls.push_back("shouldTerminate");
        return reply;
    }
    void willTerminate(NSNotification*) { calls.push_back("willTerminate"); }
};

// The application finds these methods by selector; an entry left out here would be missing from
// the recorded calls.
NS_DEFINE_CLASS(Delegate, NSObject, NS_METHOD(Delegate, "applicationWillFinishLaunching:", willFinish),
                NS_METHOD(Delegate, "applicationDidFinishLaunching:", didFinish),
                NS_METHOD(Delegate, "applicationWillBecomeActive:", willBecome),
                NS_METHOD(Delegate, "applicationDidBecomeActive:", didBecome),
                NS_METHOD(Delegate, "applicationWillResignActive:", willResign),
                NS_METHOD(Delegate, "applicationDidResignActive:", didResign),
                NS_METHOD(Delegate, "applicationShouldTerminate:", should),
                NS_METHOD(Delegate, "applicationWillTerminate:", willTerminate))

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Reset before the recording delegate goes in, so that nothing from the reset ends up in
        // its list.
        app = NSApplication::sharedApplication();
        app->resetForTesting();
        previous = app->delegate();
        delegate = new Delegate;
        app->setDelegate(delegate);
    }
    void TearDown() override
    {
        // The former delegate goes back before ours is released, so the application is not left
        // pointing at a deleted object.
        app->setDelegate(previous);
        app->resetForTesting();
        delegate->release();
    }
    NSApplication* app = nullptr;
    id previous = nullptr;
    Delegate* delegate = nullptr;
};

}   // namespace

TEST_F(ApplicationTest, RunLaunchesThenTerminateEndsTheLoopAfterTheDelegateAgrees)
{
    EXPECT_EQ(NSApp, app);
    // The delegate cancels once, then agrees; terminate ends run.
    delegate->reply = NSTerminateCancel;
    // Queued before run starts, because run does not return until the application terminates. The
    // block runs inside the loop, after the launch messages, and makes both requests there.
    CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [this] {
        app->terminate(nullptr);
        EXPECT_FALSE(app->isTerminating());
        delegate->reply = NSTerminateNow;
        app->terminate(nullptr);
    });
    app->run();   // returns once terminated
    // Two questions but one willTerminate: the cancelled request stops at the question.
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"willFinishLaunching", "didFinishLaunching", "shouldTerminate",
                                        "shouldTerminate", "willTerminate"}));
    EXPECT_TRUE(app->isTerminating());
    EXPECT_FALSE(app->isRunning());
}

TEST_F(ApplicationTest, ALaterReplyTerminatesOnlyWhenTheDelegateSaysSo)
{
    // Puts the decision off until the application is told. NO drops the request, so the second
    // terminate has to ask again, and YES then completes it.
    delegate->reply = NSTerminateLater;
    app->terminate(nullptr);
    app->replyToApplicationShouldTerminate(NO);
    EXPECT_FALSE(app->isTerminating());
    app->terminate(nullptr);
    app->replyToApplicationShouldTerminate(YES);
    EXPECT_TRUE(app->isTerminating());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldTerminate", "shouldTerminate", "willTerminate"}));
}

TEST_F(ApplicationTest, ActivationChangesComeInPairsInOrder)
{
    // Brings the application to a known inactive state; the calls this may cause are cleared so
    // that the list starts with the activation.
    app->deactivate();
    delegate->calls.clear();
    app->activateIgnoringOtherApps(YES);
    EXPECT_TRUE(app->isActive());
    app->activateIgnoringOtherApps(YES);   // no change, no calls
    app->deactivate();
    EXPECT_FALSE(app->isActive());
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"willBecomeActive", "didBecomeActive", "willResignActive", "didResignActive"}));
}

TEST_F(ApplicationTest, WindowsAreKnownByNumberWhileTheyExist)
{
    // Calls such as windows() may leave autoreleased objects that still hold the window. Draining
    // the pool after the release lets go of them, so that the window is really gone for the last
    // check.
    auto* pool = new NSAutoreleasePool;
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 10, 10));
    // Kept in a variable because the number is looked up once more when the window no longer
    // exists.
    const NSInteger number = window->windowNumber();
    EXPECT_GT(number, 0);
    EXPECT_EQ(app->windowWithWindowNumber(number), window);
    EXPECT_TRUE(app->windows()->containsObject(window));
    window->release();
    pool->drain();
    EXPECT_EQ(app->windowWithWindowNumber(number), nullptr);
}

TEST(NSRunningApplicationTest, TheCurrentApplicationIsThisProcess)
{
    NSRunningApplication* current = NSRunningApplication::currentApplication();
    EXPECT_EQ(current->processIdentifier(), getpid());
    EXPECT_NE(current->bundleURL(), nullptr);
    EXPECT_EQ(NSRunningApplication::runningApplicationWithProcessIdentifier(getpid()), current);
    // No process has a negative identifier, so the lookup has to give null and not fall back to
    // the current application.
    EXPECT_EQ(NSRunningApplication::runningApplicationWithProcessIdentifier(-5), nullptr);
}
