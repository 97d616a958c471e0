/*
 * Drives a window that parks almost wholly past a screen edge and slides out when the pointer
 * rests on the strip left showing. The fixture parks a 300 x 200 window at the left edge; its
 * tests call the controller directly or send mouse events to the hover view, let a virtual clock
 * fire the timers, then read the window's x and the delegate's log. Hover events reach the
 * controller through the view, which waits for the pointer to rest before it asks for a slide. The
 * closing test builds controllers without the fixture and compares left, right and top edges on a
 * screen of known size.
 */
#include "Units/Cocoa/Controls/USlideWindowController.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Units/Cocoa/Controls/NSTransparentWindow.h"
#include "VirtualClock.h"

#include <QCursor>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using ControlsTest::RecordingDelegate;

namespace {

using Log = std::vector<std::string>;

NSRect primaryFrame()
{
    return static_cast<NSScreen*>(NSScreen::screens()->objectAtIndex(0))->frame();
}

// Moves the pointer to a point in screen coordinates (y up).
void setPointer(NSPoint point)
{
    // Qt counts y down from the top of the primary screen, so the height is flipped: on a 900-high
    // screen, y 100 becomes 800.
    QCursor::setPos(int(point.x), int(NSMaxY(primaryFrame()) - point.y));
}

// Hover view with both delays cut to 0.05 s, so advancing the clock by 0.2 s leaves ample room for
// a pending enter or exit.
class QuickHoverView : public NSSlideWindowBackgroundView {
public:
    using NSSlideWindowBackgroundView::NSSlideWindowBackgroundView;
    double mouseEnteredDelay() override { return 0.05; }
    double mouseExitedDelay() override { return 0.05; }
};

class SlideWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = NSRetain(NSTransparentWindow::windowOfSize(NSMakeSize(300, 200)));
        view = new QuickHoverView(NSMakeRect(0, 0, 300, 200));
        window->setContentView(view);
        controller = new NSSlideWindowController(window);
        // The exposed edge must be set before reposition(), which parks the window by it: 4 - 300
        // = -296.
        controller->setExposedEdge(4);
        controller->reposition();
        view->setSlideWindow(controller);
        delegate = new RecordingDelegate;
        controller->setDelegate(delegate);
        window->orderFront(nullptr);
    }
    void TearDown() override
    {
        // Stops the ticks first, so that none reaches the controller or the window while they are
        // taken apart.
        controller->invalidateTimer();
        view->setSlideWindow(nullptr);   // breaks the view's hold on its controller
        window->orderOut(nullptr);
        controller->release();
        view->release();
        delegate->release();
        window->release();
    }
    CGFloat x() const { return window->frame().origin.x; }

    VirtualClock clock;   // the animations and timers run on it
    NSWindow* window = nullptr;
    QuickHoverView* view = nullptr;
    NSSlideWindowController* controller = nullptr;
    RecordingDelegate* delegate = nullptr;
};

}   // namespace

TEST_F(SlideWindowTest, StartsParkedAndCollapsed)
{
    EXPECT_TRUE(controller->isCollapsed());
    EXPECT_FALSE(controller->isExpanded());
    EXPECT_FLOAT_EQ(controller->animationDuration(), 1.0f / 60);
    EXPECT_FLOAT_EQ(controller->slideRatio(), 6);
    EXPECT_EQ(x(), -296);
    EXPECT_EQ(window->delegate(), controller);
}

TEST_F(SlideWindowTest, SlidesOutAndBackInStepsWithTheCallbacks)
{
    controller->slideOut();
    EXPECT_TRUE(controller->isSlidingOut());
    EXPECT_TRUE(controller->isAnimating());
    ASSERT_TRUE(clock.advanceUntil([&] { return controller->isExpanded(); }, 5));
    EXPECT_EQ(x(), 0);
    EXPECT_FALSE(controller->isSlidingOut());
    EXPECT_FALSE(controller->isAnimating());
    controller->slideIn();
    ASSERT_TRUE(clock.advanceUntil([&] { return controller->isCollapsed(); }, 5));
    EXPECT_EQ(x(), -296);
    EXPECT_EQ(delegate->log, (Log{"willExpand", "didExpand", "willCollapse", "didCollapse"}));
}

TEST_F(SlideWindowTest, StepsAreASixthOfWhatIsLeftButNeverLessThanAFifteenth)
{
    controller->slideOut();
    ASSERT_TRUE(clock.advanceUntil([&] { return x() > -296; }, 5));
    // The first tick has 296 points left to go; a sixth is 49.33, so the window reaches -246.67.
    EXPECT_NEAR(x(), -296 + 296.0 / 6, 0.01);
    controller->invalidateTimer();
    EXPECT_FLOAT_EQ(controller->minimumSlideAmount(), 20);
    // From -30 a sixth of the way would be 5, so the minimum of 300 / 15 = 20 applies and gives
    // -10. Another 20 would overshoot to 10, so that step is cut short at 0.
    window->setFrameOrigin(NSMakePoint(-30, 0));
    controller->slideOutAnimation(nullptr);
    EXPECT_EQ(x(), -10) << "a step of at least 20";
    controller->slideOutAnimation(nullptr);
    EXPECT_EQ(x(), 0) << "the last step lands on the target";
    EXPECT_TRUE(controller->isExpanded());
}

TEST_F(SlideWindowTest, SlideInDuringASlideOutTurnsTheWindowBack)
{
    controller->slideOut();
    ASSERT_TRUE(clock.advanceUntil([&] { return x() > -250; }, 5));
    controller->slideIn();
    EXPECT_FALSE(controller->isSlidingOut());
    EXPECT_TRUE(controller->isSlidingIn());
    ASSERT_TRUE(clock.advanceUntil([&] { return controller->isCollapsed() && !controller->isAnimating(); }, 5));
    EXPECT_EQ(x(), -296);
    controller->slideOut();
    ASSERT_TRUE(clock.advanceUntil([&] { return controller->isExpanded(); }, 5));
    EXPECT_EQ(x(), 0);
}

TEST_F(SlideWindowTest, WithoutAnimationBothDirectionsJumpAndTellTheDelegate)
{
    // With a duration of 0 each call completes the move before it returns, so the clock is not
    // advanced here. The delegate still gets the same four callbacks.
    controller->setAnimationDuration(0);
    controller->slideOut();
    EXPECT_EQ(x(), 0);
    EXPECT_TRUE(controller->isExpanded());
    controller->slideIn();
    EXPECT_EQ(x(), -296);
    EXPECT_TRUE(controller->isCollapsed());
    EXPECT_EQ(delegate->log, (Log{"willExpand", "didExpand", "willCollapse", "didCollapse"}));
}

TEST_F(SlideWindowTest, WithSlidingDisabledNothingMoves)
{
    controller->setSlidingEnabled(NO);
    EXPECT_FALSE(controller->shouldClose());
    controller->slideOut();
    view->mouseEntered(nullptr);
    view->mouseEnteredAfterDelay(nullptr);
    EXPECT_EQ(x(), -296);
    EXPECT_FALSE(controller->isAnimating());
    EXPECT_TRUE(delegate->log.empty());
}

TEST_F(SlideWindowTest, APointerRestingFromItsEntrySlidesTheWindowOutAtTheFirstTick)
{
    setPointer(NSMakePoint(2, 100));
    view->mouseEntered(nullptr);
    view->mouseEnteredAfterDelay(nullptr);   // the first tick
    EXPECT_TRUE(controller->isSlidingOut());
    // The tick found the pointer where the entry saw it, so the slide starts and no further timer
    // is set.
    EXPECT_FALSE(view->hasPendingTimer());
}

TEST_F(SlideWindowTest, AMovingPointerNeverSlidesTheWindowOut)
{
    setPointer(NSMakePoint(2, 100));
    view->mouseEntered(nullptr);
    // Each tick finds the pointer 10 points above where it was last seen and keeps waiting. After
    // the loop it stays at y 140, so the next tick sees no movement.
    for (int y = 110; y < 150; y += 10) {
        setPointer(NSMakePoint(2, CGFloat(y)));
        view->mouseEnteredAfterDelay(nullptr);
        EXPECT_FALSE(controller->isSlidingOut());
    }
    view->mouseEnteredAfterDelay(nullptr);   // at rest for one tick
    EXPECT_TRUE(controller->isSlidingOut());
}

TEST_F(SlideWindowTest, RestingOnTheStripSlidesItOutAndLeavingSlidesItBack)
{
    setPointer(NSMakePoint(2, 100));
    // The output is fetched before the first ASSERT, because a failed ASSERT returns from the test
    // and would leave stdout captured.
    testing::internal::CaptureStdout();
    view->mouseEntered(nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(clock.advanceUntil([&] { return controller->isExpanded(); }, 5));
    setPointer(NSMakePoint(NSMaxX(primaryFrame()) - 10, 100));
    view->mouseExited(nullptr);
    ASSERT_TRUE(clock.advanceUntil([&] { return controller->isCollapsed() && !controller->isAnimating(); }, 5));
    EXPECT_EQ(x(), -296);
    EXPECT_NE(output.find("NSSlideWindowBackgroundView.mouseEntered\n"), std::string::npos);
}

TEST_F(SlideWindowTest, LeavingWhileTheDelegateSaysNoKeepsItOutAndEndsThePendingHover)
{
    delegate->answer = NO;
    setPointer(NSMakePoint(2, 100));
    view->mouseEntered(nullptr);
    ASSERT_TRUE(view->hasPendingTimer());
    // This exit comes before any tick, with the window still parked. It has to cancel the hover
    // timer even though the delegate answers NO.
    view->mouseExited(nullptr);
    EXPECT_FALSE(view->hasPendingTimer()) << "the hover ends with the exit";
    controller->setAnimationDuration(0);
    controller->slideOut();
    setPointer(NSMakePoint(NSMaxX(primaryFrame()) - 10, 100));
    view->mouseExited(nullptr);
    clock.advance(0.2);
    EXPECT_TRUE(controller->isExpanded());
}

TEST_F(SlideWindowTest, TracksTheWholeViewAlways)
{
    view->updateTrackingAreas();
    NSArray* areas = view->trackingAreas();
    ASSERT_EQ(areas->count(), 1u);
    auto* area = static_cast<NSTrackingArea*>(areas->objectAtIndex(0));
    EXPECT_EQ(area->options(), NSUInteger(0x83));
    EXPECT_TRUE(NSEqualRects(area->rect(), view->bounds()));
    // A second update has to replace the old area; adding another would leave two areas over the
    // same view.
    view->updateTrackingAreas();
    EXPECT_EQ(view->trackingAreas()->count(), 1u);
}

// --- Geometry on the two offscreen screens of PopupPlacementTest.OnTwoScreens
// (a main screen 1440 x 900, with no menu bar above the top edge).

TEST(SlideWindowTwoScreensTest, ParkedAndExpandedPositionsPerEdge)
{
    if (!std::getenv("PENDRELS_TEST_SCREENS"))
        GTEST_SKIP() << "runs in the child that PopupPlacementTest.OnTwoScreens starts";
    struct Case {
        const char* name;
        SInt32 edge;
        NSSize size;
        // Positions and step are measured along the axis the window slides on: y for the top edge,
        // x for the others.
        CGFloat parked, expanded, minimumStep;
    };
    // Parked windows keep 4 points showing: 1440 - 4 = 1436 at the right, 900 - 4 = 896 at the
    // top. The minimum step is a fifteenth of the size along the sliding axis: 300 / 15 = 20, but
    // 30 / 15 = 2.
    const Case cases[] = {
        {"left", 0, {300, 200}, -296, 0, 20},
        {"right", 1, {300, 200}, 1436, 1144, 20},
        {"top", 2, {1440, 30}, 896, 870, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drains this case's autoreleased objects before the next case begins.
        NSAutoreleaseScope pool;
        auto* controller = NSAutorelease(new NSSlideWindowController(NSTransparentWindow::windowOfSize(c.size)));
        controller->setSlideEdge(c.edge);
        controller->setExposedEdge(4);
        controller->reposition();
        const NSPoint origin = controller->window()->frame().origin;
        EXPECT_EQ(c.edge == 2 ? origin.y : origin.x, c.parked);
        EXPECT_EQ(c.edge == 2 ? origin.x : origin.y, 0);
        EXPECT_EQ(controller->startLocation(), c.parked);
        EXPECT_EQ(controller->destinationLocation(), c.expanded);
        EXPECT_FLOAT_EQ(controller->minimumSlideAmount(), c.minimumStep);
        controller->setAnimationDuration(0);
        controller->slideOut();
        const NSPoint out = controller->window()->frame().origin;
        EXPECT_EQ(c.edge == 2 ? out.y : out.x, c.expanded);
    }
}
