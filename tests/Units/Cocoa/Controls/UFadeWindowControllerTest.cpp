/*
 * Checks when a fading window controller shows, closes and reports to its delegate, and then the
 * contextual windows that close by themselves when they lose key status or the application is
 * deactivated. The fades run on a virtual clock, so nothing moves between two calls until a test
 * advances it. Many tests interrupt a fade and run the clock past its planned end to prove that it
 * has no late effect. Reference counts matter throughout, because a controller may give back a
 * reference to itself when its window closes. The last tests cover the transparent window and the
 * flipped view.
 */
#include "Units/Cocoa/Controls/UFadeWindowController.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Units/Cocoa/Controls/NSTransparentWindow.h"
#include "Units/Cocoa/Controls/UContextualWindow.h"
#include "Units/Cocoa/Controls/UFlippedView.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

using ControlsTest::makeWindow;
using ControlsTest::RecordingDelegate;

namespace {

using Log = std::vector<std::string>;

class FadeWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = makeWindow(NSMakeRect(100, 100, 200, 120));
        controller = new NSFadeWindowController(window);
        delegate = new RecordingDelegate;
        controller->setDelegate(delegate);
    }
    void TearDown() override
    {
        // The window is taken off the screen before anything is released, and the controller goes
        // before the delegate and the window it refers to.
        window->orderOut(nullptr);
        controller->release();
        delegate->release();
        window->release();
    }
    // Brings the window up without a fade and forgets the messages this caused, so that a test of
    // closing sees its own messages alone. The fade-in duration stays 0 afterwards.
    void showFadedIn()
    {
        controller->setFadeInDuration(0);
        controller->showWindow(nullptr);
        delegate->log.clear();
        delegate->visibleAtMessage.clear();
    }
    VirtualClock clock;   // the fades run on it
    NSWindow* window = nullptr;
    NSFadeWindowController* controller = nullptr;
    RecordingDelegate* delegate = nullptr;
};

}   // namespace

TEST_F(FadeWindowTest, StartsWithFadesOfAShortMoment)
{
    EXPECT_FLOAT_EQ(controller->fadeInDuration(), 0.15f);
    EXPECT_FLOAT_EQ(controller->fadeOutDuration(), 0.15f);
    EXPECT_FALSE(controller->isClosing());
}

TEST_F(FadeWindowTest, WithoutAFadeInTheWindowShowsOpaqueAndTheDelegateHearsFirst)
{
    controller->setFadeInDuration(0);
    controller->showWindow(nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FLOAT_EQ(window->alphaValue(), 1);
    // With a duration of 0 there is no fade to announce, so "willFadeIn" is left out.
    EXPECT_EQ(delegate->log, Log{"didFadeIn"});
    ASSERT_EQ(delegate->visibleAtMessage.size(), 1u);
    EXPECT_FALSE(delegate->visibleAtMessage[0]) << "told before the window is shown";
}

TEST_F(FadeWindowTest, FadeInRunsFromClearToOpaqueOnTheLoop)
{
    controller->setFadeInDuration(0.1f);
    controller->showWindow(nullptr);
    // The fade has been set up but the clock has not moved, so the window is still fully clear and
    // counts as faded out.
    EXPECT_FLOAT_EQ(window->alphaValue(), 0);
    EXPECT_EQ(delegate->log, Log{"willFadeIn"});
    EXPECT_TRUE(controller->isFadedOut());
    // The second message marks the end of the fade. The limit of 5 is far above the duration of
    // 0.1 and is reached only when the fade never ends.
    ASSERT_TRUE(clock.advanceUntil([&] { return delegate->log.size() == 2; }, 5));
    EXPECT_EQ(delegate->log, (Log{"willFadeIn", "didFadeIn"}));
    EXPECT_TRUE(controller->isFadedIn());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(FadeWindowTest, AFadedCloseClosesWhenTheFadeEnds)
{
    showFadedIn();
    controller->setFadeOutDuration(0.1f);
    controller->close();
    EXPECT_EQ(delegate->log, Log{"willFadeOut"});
    // Set by the call to close itself, long before the window is gone.
    EXPECT_TRUE(controller->isClosing());
    EXPECT_TRUE(window->isVisible()) << "open while it fades";
    ASSERT_TRUE(clock.advanceUntil([&] { return !window->isVisible(); }, 5));
    EXPECT_EQ(delegate->log, (Log{"willFadeOut", "didFadeOut"}));
    EXPECT_TRUE(controller->isFadedOut());
    EXPECT_TRUE(controller->isClosing()) << "never cleared";
}

TEST_F(FadeWindowTest, WithoutAFadeOutTheWindowClosesAtOnce)
{
    showFadedIn();
    controller->setFadeOutDuration(0);
    controller->close();
    EXPECT_EQ(delegate->log, Log{"didFadeOut"});
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FadeWindowTest, ShowAndCloseWithADurationRestoreTheirDurations)
{
    // The duration passed in holds for this one call; the controller's own 0.15 is back
    // afterwards, and the close below treats its own duration the same way.
    controller->showWindowWithDuration(0);
    EXPECT_FLOAT_EQ(window->alphaValue(), 1);
    EXPECT_FLOAT_EQ(controller->fadeInDuration(), 0.15f);
    controller->closeWithDuration(0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FLOAT_EQ(controller->fadeOutDuration(), 0.15f);
}

TEST_F(FadeWindowTest, AZeroCloseDuringAFadedCloseEndsIt)
{
    showFadedIn();
    controller->setFadeOutDuration(0.2f);
    controller->close();   // wantsClose is set from here on
    ASSERT_TRUE(window->isVisible());
    // Used to call itself for ever through the fade-out hook.
    controller->closeWithDuration(0);
    EXPECT_FALSE(window->isVisible());
    // The first message comes from the faded close, the second from the zero close that finishes
    // it.
    EXPECT_EQ(delegate->log, (Log{"willFadeOut", "didFadeOut"}));
    // 0.3 passes the point at 0.2 where the first fade would have ended; if it were still running,
    // "didFadeOut" would appear twice.
    clock.advance(0.3);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(delegate->log, (Log{"willFadeOut", "didFadeOut"})) << "the cancelled fade tells nothing more";
}

TEST_F(FadeWindowTest, ACloseDuringTheFadeInClosesAtOnceAndTheWindowStaysClosed)
{
    controller->setFadeInDuration(0.3f);
    controller->showWindow(nullptr);
    // Waits until the animation really runs, so that the close meets a fade under way and not one
    // that has yet to start.
    ASSERT_TRUE(clock.advanceUntil([&] { return controller->isAnimating(); }, 5));
    controller->close();
    EXPECT_FALSE(window->isVisible());
    // The fade would have ended here and ordered the window front again.
    clock.advance(0.5);
    EXPECT_FALSE(window->isVisible());
    // The window went without a fade-out although that duration is still 0.15, so neither of the
    // closing messages is sent.
    EXPECT_EQ(delegate->log, Log{"willFadeIn"});
}

TEST_F(FadeWindowTest, AWindowClosedStraightDuringTheFadeInStaysClosed)
{
    controller->setFadeInDuration(0.3f);
    controller->showWindow(nullptr);
    ASSERT_TRUE(clock.advanceUntil([&] { return controller->isAnimating(); }, 5));
    // Closed by the window, as a popover's owner may do, not by the controller.
    window->close();
    EXPECT_FALSE(window->isVisible());
    clock.advance(0.5);
    EXPECT_FALSE(window->isVisible()) << "the fade's end does not order it front again";
    EXPECT_FALSE(window->isKeyWindow());
    // A fade that was cut off never reports "didFadeIn".
    EXPECT_EQ(delegate->log, Log{"willFadeIn"});
}

TEST_F(FadeWindowTest, AControllerReleasedWhenClosedLetsItselfGoOnce)
{
    controller->setReleasedWhenClosed(YES);
    controller->retain();   // the test's own, beside the one given back at the close
    // The count is 2 here, one from new and one from the retain above. The close gives one back,
    // and the last is released in TearDown.
    const NSUInteger before = controller->retainCount();
    showFadedIn();
    {
        // A reference given back through autorelease goes when this pool drains, so the count is
        // read after the block.
        NSAutoreleaseScope pool;
        controller->closeWithDuration(0);
        // The delegate message and the observed notification both arrive.
        window->setDelegate(controller);
        // A second notice of the same close. If it released again, the count would fall to 0 and
        // the controller would be gone before TearDown uses it.
        controller->windowWillClose(nullptr);
    }
    EXPECT_EQ(controller->retainCount(), before - 1);
}

// --- Contextual windows

namespace {

// The controller gives back one reference when its window closes, so the fixture holds a second
// one to be able to look at it afterwards. Whether the window was ever shown decides how many are
// left to release, and a test that shows it must set shown.
class ContextualWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Some tests deactivate the application, so each one begins by making it active again.
        NSApplication::sharedApplication()->setActive(true);
        other = makeWindow(NSMakeRect(400, 100, 200, 120));
        controller = new NSContextualWindowController;
        controller->retain();   // the test's own; the close gives one back
        controller->window()->setFrame(NSMakeRect(100, 100, 150, 80), YES);
    }
    void TearDown() override
    {
        other->orderOut(nullptr);
        // A shown window gives its reference back when it closes.
        if (shown && controller->window()->isVisible())
            controller->closeWithDuration(0);
        // A window that was never shown has not given its reference back, so both are released
        // here: 2, 1, 0. After a close the count is already 1 and the release below is the last.
        if (!shown)
            controller->release();
        controller->release();
        other->release();
    }
    void show()
    {
        // Set before the window appears, so that TearDown counts correctly even if the assertion
        // below ends this helper.
        shown = true;
        controller->showWindow(nullptr);
        ASSERT_TRUE(controller->window()->isKeyWindow());
    }
    bool isOpen() { return controller->window()->isVisible(); }
    VirtualClock clock;   // the fades run on it
    NSWindow* other = nullptr;
    NSContextualWindowController* controller = nullptr;
    bool shown = false;
};

}   // namespace

TEST_F(ContextualWindowTest, BuildsABorderlessClearWindowThatTakesKeyStatus)
{
    NSWindow* window = controller->window();
    EXPECT_NE(dynamic_cast<NSContextualWindow*>(window), nullptr);
    EXPECT_EQ(window->styleMask(), NSWindowStyleMaskBorderless);
    EXPECT_FALSE(window->isOpaque());
    EXPECT_FALSE(window->hasShadow());
    EXPECT_TRUE(window->isExcludedFromWindowsMenu());
    // A plain borderless window refuses key status in AppKit, and without key status there would
    // be no loss of it to close on.
    EXPECT_TRUE(window->canBecomeKeyWindow());
    EXPECT_EQ(window->delegate(), controller);
    EXPECT_EQ(controller->behavior(), 0);
    EXPECT_FLOAT_EQ(controller->fadeInDuration(), 0);
    EXPECT_TRUE(controller->releasedWhenClosed());
}

TEST_F(ContextualWindowTest, BehaviourDecidesWhatClosesTheWindow)
{
    // What a behaviour value does on the two events. With 2, for example, the window survives the
    // loss of key status but not the deactivation of the application.
    struct Case {
        SInt32 behavior;
        bool closesOnKeyLoss;
        bool closesOnDeactivation;
    };
    const Case cases[] = {{0, true, true}, {1, false, false}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("behaviour " + std::to_string(c.behavior));
        // The two events are tried on separate controllers, because one that has closed has
        // already given its reference back.
        for (bool deactivate : {false, true}) {
            SCOPED_TRACE(deactivate ? "deactivation" : "key loss");
            NSAutoreleaseScope pool;
            auto* contextual = new NSContextualWindowController;
            // Keeps the controller alive past its own close, so that its window can still be asked
            // whether it is visible.
            contextual->retain();
            contextual->window()->setFrame(NSMakeRect(100, 100, 150, 80), YES);
            contextual->setBehavior(c.behavior);
            // The pass before may have deactivated the application.
            NSApplication::sharedApplication()->setActive(true);
            contextual->showWindow(nullptr);
            if (deactivate)
                NSApplication::sharedApplication()->deactivate();
            else
                other->makeKeyAndOrderFront(nullptr);
            const bool closes = deactivate ? c.closesOnDeactivation : c.closesOnKeyLoss;
            EXPECT_EQ(!contextual->window()->isVisible(), closes);
            if (contextual->window()->isVisible()) {
                // A window that was meant to stay open is closed here, so that in both cases one
                // reference has been given back and the release below is the last.
                contextual->closeWithDuration(0);
            }
            contextual->release();
            // Hidden again, so that in a later pass this window has to take key status anew.
            other->orderOut(nullptr);
        }
    }
}

TEST_F(ContextualWindowTest, ASheetKeepsTheWindowOpenUntilItEnds)
{
    show();
    NSWindow* sheet = makeWindow(NSMakeRect(0, 0, 100, 50));
    controller->window()->beginSheet(sheet, nullptr);
    // While the sheet is up the behaviour is 1, which closes on neither event; its end puts back
    // the 0 from before.
    EXPECT_EQ(controller->behavior(), 1);
    other->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(isOpen());
    controller->window()->endSheet(sheet);
    EXPECT_EQ(controller->behavior(), 0);
    // The window has to be key again first, or there would be nothing for it to lose in the next
    // step.
    controller->window()->makeKeyAndOrderFront(nullptr);
    other->makeKeyAndOrderFront(nullptr);
    EXPECT_FALSE(isOpen());
    sheet->release();
}

TEST_F(ContextualWindowTest, KeyLossDuringTheFadeInClosesAtOnceForGood)
{
    controller->setFadeDuration(0.3f);
    // Set by hand because show() is not used here; TearDown needs it to know that the close gives
    // a reference back.
    shown = true;
    controller->showWindow(nullptr);
    ASSERT_TRUE(clock.advanceUntil([&] { return controller->isAnimating(); }, 5));
    other->makeKeyAndOrderFront(nullptr);
    EXPECT_FALSE(isOpen());
    // Goes past 0.3, where the fade would have ended and could have ordered the window front.
    clock.advance(0.5);
    EXPECT_FALSE(isOpen()) << "the fade-in's end does not bring it back";
}

TEST_F(ContextualWindowTest, AHiddenWindowIsNotClosedByDeactivation)
{
    NSApplication::sharedApplication()->deactivate();
    EXPECT_FALSE(controller->isClosing());
    // Still the reference from new and the test's own. A close would have given one back even
    // though nothing was on the screen.
    EXPECT_EQ(controller->retainCount(), 2u);
}

TEST(TransparentWindowTest, IsClearBorderlessAndOfTheSizeAsked)
{
    // Holds what the class methods return autoreleased until the checks are done.
    NSAutoreleaseScope pool;
    NSTransparentWindow* window = NSTransparentWindow::windowOfSize(NSMakeSize(300, 200));
    EXPECT_TRUE(NSEqualRects(window->frame(), NSMakeRect(0, 0, 300, 200)));
    EXPECT_EQ(window->styleMask(), NSWindowStyleMaskBorderless);
    EXPECT_FALSE(window->isOpaque());
    EXPECT_FALSE(window->hasShadow());
    EXPECT_TRUE(window->canBecomeKeyWindow());
    EXPECT_TRUE(window->canBecomeMainWindow());
    EXPECT_TRUE(NSEqualRects(NSTransparentWindow::fullScreenWindow()->frame(), NSMakeRect(0, 0, 0, 0)));
    auto* flipped = NSAutorelease(new NSFlippedView(NSMakeRect(0, 0, 10, 10)));
    EXPECT_TRUE(flipped->isFlipped());
}

TEST(FlippedViewTest, InterfaceFilesCanMakeOne)
{
    // Looked up by name, the way an interface file refers to a class, so this fails if the view is
    // not registered.
    const NSNibClassDescription* description = NSNibClassRegistry::lookup("NSFlippedView");
    ASSERT_NE(description, nullptr);
    NSAutoreleaseScope pool;
    // The frame is given as four numbers in the order x, y, width and height, so 1, 2, 30, 40 must
    // come out as the same rectangle.
    NSDictionary* properties = NSDictionary::dictionaryWithObject(
        NSArray::arrayWithObjects({NSNumber::numberWithInt(1), NSNumber::numberWithInt(2), NSNumber::numberWithInt(30),
                                   NSNumber::numberWithInt(40)}),
        "frame"_ns);
    auto* view = NSAutorelease(dynamic_cast<NSFlippedView*>(description->create(properties)));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isFlipped());
    EXPECT_TRUE(NSEqualRects(view->frame(), NSMakeRect(1, 2, 30, 40)));
}
