/*
 * Shows popovers from a host window and checks their settings, the side they open on, what closes
 * them and when their controllers are freed. Two kinds of controller are covered: one that wraps a
 * separate content controller and one that is itself the content. Fades run on a virtual clock, so
 * a test advances it until a window has appeared or gone. Lifetime is checked through a counter
 * that the destructors of two subclasses raise.
 */
#include "Units/Cocoa/Controls/UPopoverController.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Units/Cocoa/Controls/UFlippedView.h"
#include "Units/Cocoa/Controls/UPopoverViewController.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

using ControlsTest::RecordingDelegate;

namespace {

using Log = std::vector<std::string>;
// Shared by both counted subclasses and set to zero in SetUp, so a test has to read it as its own
// count.
int g_freed = 0;

class CountedPopoverController : public NSPopoverController {
public:
    using NSPopoverController::NSPopoverController;

protected:
    ~CountedPopoverController() override { ++g_freed; }
};

class CountedPopoverViewController : public NSPopoverViewController {
public:
    std::vector<std::string> calls;
    // Replaces the inherited handler without calling it, so the log shows that the controller
    // hears of its own popover's closing.
    void popoverWillClose(NSNotification*) override { calls.push_back("willClose"); }

protected:
    ~CountedPopoverViewController() override { ++g_freed; }
};

// The result is autoreleased: a caller that wants to see it freed needs a pool of its own around
// the call.
NSViewController* controllerWithView(CGFloat width, CGFloat height)
{
    auto* controller = NSAutorelease(new NSViewController);
    controller->setView(NSAutorelease(new NSView(NSMakeRect(0, 0, width, height))));
    return controller;
}

class PopoverTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_freed = 0;
        NSApplication::sharedApplication()->setActive(true);
        host = ControlsTest::makeWindow(NSMakeRect(200, 200, 300, 200));
        host->makeKeyAndOrderFront(nullptr);
        // The host has to be active and key before a popover opens; the tests later make it key
        // again to stand for a click elsewhere.
        ASSERT_TRUE(ControlsTest::settleActivation(host));
        target = host->contentView();
        delegate = new RecordingDelegate;
    }
    void TearDown() override
    {
        host->orderOut(nullptr);
        host->release();
        delegate->release();
    }
    VirtualClock clock;   // the animations and timers run on it
    NSWindow* host = nullptr;
    NSView* target = nullptr;
    RecordingDelegate* delegate = nullptr;
};

}   // namespace

TEST_F(PopoverTest, TheControllerMakesATransientAnimatedPopoverOfTheViewsSize)
{
    NSAutoreleaseScope pool;
    auto* controller = NSAutorelease(new NSPopoverController(controllerWithView(120, 60)));
    NSPopover* popover = controller->popover();
    EXPECT_EQ(popover, controller->popover());
    EXPECT_EQ(popover->behavior(), NSPopoverBehaviorTransient);
    EXPECT_EQ(popover->appearance(), NSPopoverAppearanceMinimal);
    EXPECT_TRUE(popover->animates());
    EXPECT_TRUE(CGSizeEqualToSize(popover->contentSize(), NSMakeSize(120, 60)));
    EXPECT_EQ(popover->delegate(), controller);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(PopoverTest, AShownControllerLivesUntilAClickElsewhereClosesIt)
{
    {
        // This pool has to drain before g_freed is read, since references still waiting in it
        // would keep the controller alive.
        NSAutoreleaseScope pool;
        auto* controller = new CountedPopoverController(controllerWithView(120, 60));
        controller->setDelegate(delegate);
        controller->showRelativeToRect(NSMakeRect(100, 20, 40, 20), target, NSMinYEdge);
        // Gives up the test's only own reference. From here the shown popover has to keep its
        // controller alive, which the count of 0 further down confirms.
        controller->release();
        ASSERT_TRUE(controller->isShown());
        NSWindow* window = controller->popover()->window();
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(controller->popover()->arrowEdge(), 3) << "below the rectangle of a view that is not flipped";
        // Waits for the fade-in to end, so the closing below starts from a fully shown popover.
        // The limit is 5 seconds on the virtual clock.
        ASSERT_TRUE(clock.advanceUntil([&] { return window->alphaValue() == 1; }, 5));
        EXPECT_EQ(g_freed, 0);
        host->makeKeyAndOrderFront(nullptr);   // the user works in another window
        ASSERT_TRUE(
            clock.advanceUntil([&] { return !delegate->log.empty() && delegate->log.back() == "didClose"; }, 5));
        EXPECT_EQ(delegate->log, (Log{"willClose", "didClose"}));
    }
    EXPECT_EQ(g_freed, 1) << "released with the pool after its popover closed";
}

TEST_F(PopoverTest, ADelegateThatSaysNoKeepsItOpenButCloseIsNotAsked)
{
    NSAutoreleaseScope pool;
    // The answer the delegate gives when asked whether the popover should close.
    delegate->answer = NO;
    auto* controller = NSAutorelease(new NSPopoverController(controllerWithView(120, 60)));
    controller->setDelegate(delegate);
    controller->showRelativeToRect(NSMakeRect(100, 20, 40, 20), target, NSMinYEdge);
    // Retained because the window is still looked at after close().
    NSWindow* window = NSRetain(controller->popover()->window());
    host->makeKeyAndOrderFront(nullptr);
    // Gives a wrongly started close time to show itself before visibility is checked.
    clock.advance(0.3);
    EXPECT_TRUE(window->isVisible());
    controller->performClose(nullptr);
    EXPECT_TRUE(controller->isShown()) << "performClose asks too";
    // Unlike performClose, close() does not ask the delegate, so it succeeds although the answer
    // is still NO.
    controller->close();
    ASSERT_TRUE(clock.advanceUntil([&] { return !window->isVisible(); }, 5));
    EXPECT_FALSE(controller->isShown());
    window->release();
}

TEST_F(PopoverTest, AnApplicationDefinedPopoverClosesOnlyWhenTold)
{
    NSAutoreleaseScope pool;
    auto* controller = NSAutorelease(new NSPopoverController(controllerWithView(120, 60)));
    controller->popover()->setBehavior(NSPopoverBehaviorApplicationDefined);
    // With animation off the window goes within performClose itself, and no clock has to be
    // advanced before the last check.
    controller->popover()->setAnimates(NO);
    controller->showRelativeToRect(NSMakeRect(100, 20, 40, 20), target, NSMaxXEdge);
    NSWindow* window = NSRetain(controller->popover()->window());
    // The popover stands to the right of the rectangle, so its arrow is on its left side, edge 1.
    EXPECT_EQ(controller->popover()->arrowEdge(), 1);
    host->makeKeyAndOrderFront(nullptr);
    // Losing the key window and deactivating the application are both tried; neither may close
    // this popover.
    NSApplication::sharedApplication()->deactivate();
    EXPECT_TRUE(window->isVisible());
    controller->performClose(nullptr);
    EXPECT_FALSE(window->isVisible()) << "without animation it closes at once";
    window->release();
}

TEST_F(PopoverTest, AViewControllerIsItsOwnPopoversContentAndLetsItselfGoAfterClosing)
{
    {
        NSAutoreleaseScope pool;
        auto* controller = new CountedPopoverViewController;
        controller->setView(NSAutorelease(new NSView(NSMakeRect(0, 0, 100, 50))));
        NSPopover* popover = controller->popover();
        EXPECT_EQ(popover->contentViewController(), controller);
        EXPECT_TRUE(CGSizeEqualToSize(popover->contentSize(), NSMakeSize(100, 50)));
        auto* flipped = NSAutorelease(new NSFlippedView(NSMakeRect(0, 0, 300, 200)));
        target->addSubview(flipped);
        // The same NSMinYEdge as in the tests above, but in a flipped view the smallest y is at
        // the top. The popover therefore opens above, with its arrow at the bottom, edge 4 instead
        // of 3.
        controller->showRelativeToRect(NSMakeRect(100, 100, 40, 20), flipped, NSMinYEdge);
        controller->release();
        EXPECT_EQ(popover->arrowEdge(), 4) << "the min-y edge of a flipped view is its top";
        ASSERT_TRUE(controller->isShown());
        controller->performClose(nullptr);
        ASSERT_TRUE(clock.advanceUntil([&] { return !controller->isShown(); }, 5));
        EXPECT_EQ(controller->calls, (Log{"willClose"}));
        flipped->removeFromSuperview();
    }
    // One for the controller: its last references went with the closed popover and the pool.
    EXPECT_EQ(g_freed, 1);
}

TEST_F(PopoverTest, ShowingAgainAfterACloseMakesANewPopover)
{
    NSAutoreleaseScope pool;
    auto* controller = NSAutorelease(new NSPopoverViewController);
    controller->setView(NSAutorelease(new NSView(NSMakeRect(0, 0, 100, 50))));
    // Kept alive on purpose. If the first popover were freed, the second could be allocated at the
    // same address and the comparison of pointers would mean nothing.
    NSPopover* first = NSRetain(controller->popover());
    first->setAnimates(NO);
    controller->showRelativeToRect(NSMakeRect(10, 10, 40, 20), target, NSMaxYEdge);
    controller->close();
    EXPECT_FALSE(controller->isShown());
    NSPopover* second = controller->popover();
    EXPECT_NE(second, first);
    // Animation is a setting of the popover, not of the controller, so the new one has to be told
    // again.
    second->setAnimates(NO);
    controller->showRelativeToRect(NSMakeRect(10, 10, 40, 20), target, NSMaxYEdge);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(second->arrowEdge(), 4);
    controller->close();
    first->release();
}
