/*
 * Drives user notifications without a real dialog and checks what the presenter receives and what
 * the waiting caller gets back. Tests build a dictionary, post it, and let HeadlessPresenter reply
 * through a responder or later through answerPending. The presenter is shared, so the fixture
 * resets it around each test. The later tests cover the wait itself: its limits, run loop timers
 * held back while it lasts, and the caller's autorelease pool surviving the nested loop.
 */
#include "Platform/CoreFoundation/CFUserNotification.h"

#include "DyingObject.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace CFUserNotificationDetail;

namespace {

// The CFType callbacks make the dictionary retain its keys and values, so callers may drop their
// own references afterwards.
CFRef<CFMutableDictionaryRef> makeDictionary(std::initializer_list<std::pair<CFStringRef, CFTypeRef>> entries)
{
    auto dictionary = CFRef<CFMutableDictionaryRef>::adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (const auto& [key, value] : entries)
        CFDictionarySetValue(dictionary, key, value);
    return dictionary;
}

// The returned reference is the only one the test holds. Ignoring the result therefore releases
// the notification at once, which some tests do on purpose.
CFRef<CFUserNotificationRef> post(CFDictionaryRef dictionary, CFTimeInterval timeout = 0,
                                  CFOptionFlags flags = kCFUserNotificationNoteAlertLevel)
{
    // Starts at a value other than success, so the check below proves that creation wrote the
    // error.
    SInt32 error = 99;
    auto notification =
        CFRef<CFUserNotificationRef>::adopt(CFUserNotificationCreate(nullptr, timeout, flags, &error, dictionary));
    EXPECT_EQ(error, 0);
    return notification;
}

// With a null presenter set, alerts land in the shared headless one, where the tests read them.
// Resetting before and after keeps shown alerts and responders from leaking between tests.
class CFUserNotificationTest : public testing::Test {
protected:
    void SetUp() override
    {
        setPresenter(nullptr);
        headless().reset();
    }
    void TearDown() override { headless().reset(); }
    static HeadlessPresenter& headless() { return HeadlessPresenter::shared(); }
    // An empty optional means no reply yet, so the alert stays pending until answerPending is
    // called or its time-out ends it. Call this before post.
    static void leaveUnanswered()
    {
        headless().setResponder([](const Alert&) { return std::optional<CFOptionFlags>(); });
    }
};

}   // namespace

TEST_F(CFUserNotificationTest, TextsButtonsAndIconReachThePresenter)
{
    // The false says that the path is not a directory, so the expected URL has no trailing slash.
    auto icon = CFRef<CFURLRef>::adopt(
        CFURLCreateWithFileSystemPath(nullptr, "/opt/icons/app.icns"_cf, kCFURLPOSIXPathStyle, false));
    // The message is present but empty, which must stay distinguishable from the absent keys of
    // the second alert.
    auto full = makeDictionary({{kCFUserNotificationAlertHeaderKey, "Delete “Work”?"_cf},
                                {kCFUserNotificationAlertMessageKey, ""_cf},
                                {kCFUserNotificationDefaultButtonTitleKey, "Remove"_cf},
                                {kCFUserNotificationAlternateButtonTitleKey, "Cancel"_cf},
                                {kCFUserNotificationOtherButtonTitleKey, "Delete"_cf},
                                {kCFUserNotificationIconURLKey, icon.get()}});
    auto a = post(full, 0, kCFUserNotificationCautionAlertLevel);
    ASSERT_TRUE(a);
    EXPECT_EQ(CFGetTypeID(a.get()), CFUserNotificationGetTypeID());
    auto headerOnly = makeDictionary({{kCFUserNotificationAlertHeaderKey, "Disk full"_cf}});
    auto b = post(headerOnly, 0, kCFUserNotificationStopAlertLevel);

    // Stops here on a wrong count, because the lines below index both elements.
    ASSERT_EQ(headless().shown().size(), 2u);
    const Alert& first = headless().shown()[0];
    EXPECT_EQ(first.level(), kCFUserNotificationCautionAlertLevel);
    EXPECT_EQ(first.header, "Delete “Work”?");
    EXPECT_EQ(first.message, "") << "an empty message is still a message";
    EXPECT_EQ(first.defaultButton, "Remove");
    EXPECT_EQ(first.alternateButton, "Cancel");
    EXPECT_EQ(first.otherButton, "Delete");
    EXPECT_EQ(first.iconURL, "file:///opt/icons/app.icns");

    const Alert& second = headless().shown()[1];
    EXPECT_EQ(second.level(), kCFUserNotificationStopAlertLevel);
    EXPECT_EQ(second.header, "Disk full");
    EXPECT_FALSE(second.message) << "an absent key stays absent";
    EXPECT_FALSE(second.defaultButton);
    EXPECT_FALSE(second.alternateButton);
    EXPECT_FALSE(second.otherButton);
    EXPECT_FALSE(second.iconURL);
    EXPECT_NE(first.id, second.id);
}

TEST_F(CFUserNotificationTest, EachResponseKindComesBack)
{
    auto dictionary = makeDictionary({{kCFUserNotificationAlertHeaderKey, "Question"_cf}});
    // Runs once per response code, each with a fresh notification, so no answer can carry over
    // from the previous round.
    for (CFOptionFlags response : {kCFUserNotificationDefaultResponse, kCFUserNotificationAlternateResponse,
                                   kCFUserNotificationOtherResponse, kCFUserNotificationCancelResponse}) {
        SCOPED_TRACE(response);
        headless().setResponder([response](const Alert&) { return std::optional<CFOptionFlags>(response); });
        auto notification = post(dictionary);
        // 99 is none of the response codes, so a call that forgets to write the flags is caught.
        // It is set again before the second call for the same reason.
        CFOptionFlags flags = 99;
        EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 0, &flags), 0);
        EXPECT_EQ(flags, response);
        flags = 99;
        EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 0, &flags), 0) << "asking again answers again";
        EXPECT_EQ(flags, response);
    }

    // Removing the responder brings back the presenter's built-in reply, unlike leaveUnanswered,
    // which installs one that gives no answer.
    headless().setResponder(nullptr);
    auto unprogrammed = post(dictionary);
    CFOptionFlags flags = 99;
    EXPECT_EQ(CFUserNotificationReceiveResponse(unprogrammed, 0, &flags), 0);
    EXPECT_EQ(flags, kCFUserNotificationDefaultResponse) << "unprogrammed, the default button answers";
}

TEST_F(CFUserNotificationTest, MissingDictionaryOrNotification)
{
    // Starts at success here, so -1 must have been written by the failing call.
    SInt32 error = 0;
    EXPECT_EQ(CFUserNotificationCreate(nullptr, 0, 0, &error, nullptr), nullptr);
    EXPECT_EQ(error, -1);
    EXPECT_TRUE(headless().shown().empty());

    CFOptionFlags flags = 99;
    EXPECT_EQ(CFUserNotificationReceiveResponse(nullptr, 0, &flags), -1);
    // A null notification reports failure and also sets the flags to cancel, whereas a wait that
    // runs out leaves them untouched.
    EXPECT_EQ(flags, kCFUserNotificationCancelResponse);
}

TEST_F(CFUserNotificationTest, WaitEndsWithALateAnswer)
{
    leaveUnanswered();
    auto notification = post(makeDictionary({{kCFUserNotificationAlertHeaderKey, "Wait"_cf}}));
    // Queued before the blocking call below, since nothing after that call runs until it returns.
    // The timer can fire only if the wait keeps processing Qt events. The 5 second limit keeps a
    // missing answer from hanging the test.
    QTimer::singleShot(20, [] { EXPECT_TRUE(headless().answerPending(kCFUserNotificationOtherResponse)); });
    CFOptionFlags flags = 99;
    EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 5.0, &flags), 0);
    EXPECT_EQ(flags, kCFUserNotificationOtherResponse);
}

TEST_F(CFUserNotificationTest, BoundedWaitGivesUpButTheAlertStays)
{
    leaveUnanswered();
    auto notification = post(makeDictionary({{kCFUserNotificationAlertHeaderKey, "Slow"_cf}}));
    CFOptionFlags flags = 99;
    // The limit here belongs to the wait, not to the alert. Running out returns -1 and leaves the
    // alert pending, so a later answer can still be collected by a second call.
    EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 0.05, &flags), -1);
    EXPECT_EQ(flags, 99u) << "no answer, flags untouched";

    EXPECT_TRUE(headless().answerPending(kCFUserNotificationAlternateResponse)) << "the alert is still up";
    EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 0.05, &flags), 0);
    EXPECT_EQ(flags, kCFUserNotificationAlternateResponse);
}

TEST_F(CFUserNotificationTest, AlertTimeoutAnswersCancel)
{
    leaveUnanswered();
    // Here the 0.05 seconds belong to the alert itself. Its expiry counts as an answer, so the
    // longer wait returns 0 with the cancel response instead of -1.
    auto notification = post(makeDictionary({{kCFUserNotificationAlertHeaderKey, "Brief"_cf}}), 0.05);
    CFOptionFlags flags = 99;
    EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 5.0, &flags), 0);
    EXPECT_EQ(flags, kCFUserNotificationCancelResponse);
    EXPECT_FALSE(headless().answerPending(kCFUserNotificationDefaultResponse)) << "the alert was taken down";

    // Released before its time-out: the alert still goes away on time.
    post(makeDictionary({{kCFUserNotificationAlertHeaderKey, "Dropped"_cf}}), 0.02);
    // The result of post was dropped, so only the loop can bring the time-out about. Running for
    // 0.15 seconds leaves ample room for the 0.02 second limit, and false keeps the loop from
    // returning after its first handled source.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.15, false);
    EXPECT_FALSE(headless().answerPending(kCFUserNotificationDefaultResponse));
}

TEST_F(CFUserNotificationTest, AnswerAfterReleaseGoesNowhere)
{
    leaveUnanswered();
    // Without a time-out the alert outlives its notification. Answering it must still succeed,
    // although nobody is left to receive the response.
    post(makeDictionary({{kCFUserNotificationAlertHeaderKey, "Nobody waits"_cf}}));
    EXPECT_TRUE(headless().answerPending(kCFUserNotificationDefaultResponse));
}

TEST_F(CFUserNotificationTest, TimersWaitWhileAnAnswerIsAwaited)
{
    leaveUnanswered();
    bool fired = false;
    // Starts as true so that the test fails if the callback that records the real value never
    // runs.
    bool firedDuringWait = true;
    // The timer is due immediately and has no repeat interval, so it is ready to fire for the
    // whole length of the wait.
    auto timer = CFRef<CFRunLoopTimerRef>::adopt(CFRunLoopTimerCreateWithHandler(
        nullptr, CFAbsoluteTimeGetCurrent(), 0, 0, 0, [&](CFRunLoopTimerRef) { fired = true; }));
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);

    auto notification = post(makeDictionary({{kCFUserNotificationAlertHeaderKey, "Hold"_cf}}));
    // Samples the flag before answering, because the answer ends the wait and the held timer may
    // fire from then on. 60 milliseconds give the overdue timer time to fire wrongly.
    QTimer::singleShot(60, [&] {
        firedDuringWait = fired;
        headless().answerPending(kCFUserNotificationDefaultResponse);
    });
    CFOptionFlags flags = 99;
    EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 5.0, &flags), 0);
    EXPECT_FALSE(firedDuringWait) << "a due timer must not fire while the alert waits";
    // The timer is only postponed, not lost, so running the loop again must deliver it.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return fired; }, 2.0)) << "it fires after the answer";
}

TEST_F(CFUserNotificationTest, WaitInsideALoopPassKeepsTheCallersObjects)
{
    leaveUnanswered();
    // Dying sets this when it is destroyed, which makes the moment the pool drains visible. Both
    // alive flags start as false, so a callback that never runs counts as a failure.
    bool canaryFreed = false;
    bool aliveDuringWait = false;
    bool aliveAfterWait = false;
    bool done = false;
    // A timer fires after the loop has waited, so its pass has a pool open.
    auto timer = CFRef<CFRunLoopTimerRef>::adopt(
        CFRunLoopTimerCreateWithHandler(nullptr, CFAbsoluteTimeGetCurrent() + 0.02, 0, 0, 0, [&](CFRunLoopTimerRef) {
            // Goes into the pool of the current loop pass. If the nested wait drained that pool,
            // this object would die while the caller is still running.
            NSAutorelease(new Dying(&canaryFreed));
            // The notification is in the same pool, so an early drain would also release the
            // object being waited on.
            auto* notification = NSAutorelease(CFUserNotificationCreate(
                nullptr, 0, 0, nullptr, makeDictionary({{kCFUserNotificationAlertHeaderKey, "Pass"_cf}})));
            // Runs inside the nested wait, so it sees the object's state before the caller
            // resumes; the check after the wait covers the return from it.
            QTimer::singleShot(30, [&] {
                aliveDuringWait = !canaryFreed;
                headless().answerPending(kCFUserNotificationDefaultResponse);
            });
            CFOptionFlags flags = 99;
            EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 5.0, &flags), 0);
            aliveAfterWait = !canaryFreed;
            done = true;
        }));
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
    // Leaves the test if the timer never completed, since the flags checked below would then mean
    // nothing.
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return done; }, 5.0));
    EXPECT_TRUE(aliveDuringWait) << "the nested loop drained the caller's pool";
    EXPECT_TRUE(aliveAfterWait);
    // Being kept during the wait must not turn into a leak: once the pass is over, its pool has to
    // free the object.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return canaryFreed; }, 1.0)) << "the caller's pool drains as usual";
}
