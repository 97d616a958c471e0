/*
 * Checks the popup window in three stages: the sizes and arrow frames its background view
 * computes, the place the window takes beside a target, and the course of showing, moving and
 * closing. Placement needs two screens, so those tests skip themselves in a normal run, and
 * another test starts this program again as a child with a screen configuration. The show tests
 * share the static state of the popup class and a virtual clock, so their teardown closes what is
 * open and lets the fades finish.
 */
#include "Units/Cocoa/Controls/UPopupWindow.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "TestEnvironment.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Prints a rectangle for failure messages, since a failed NSEqualRects inside EXPECT_TRUE shows no
// numbers.
std::string text(NSRect r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width) +
        ", " + std::to_string(r.size.height) + ")";
}

NSView* contentOfSize(CGFloat width, CGFloat height)
{
    return NSAutorelease(new NSView(NSMakeRect(0, 0, width, height)));
}

}   // namespace

TEST(PopupBackgroundViewTest, ContentAndBoundingSizesAreInverses)
{
    NSAutoreleaseScope pool;
    auto* view = NSAutorelease(new NSPopupBackgroundView(NSMakeSize(200, 100)));
    // The background adds 22 points on each side: 200 + 44 = 244 and 100 + 44 = 144.
    EXPECT_TRUE(CGSizeEqualToSize(view->frame().size, NSMakeSize(244, 144)));
    EXPECT_TRUE(CGSizeEqualToSize(view->contentSizeForBoundingSize(NSMakeSize(244, 144)), NSMakeSize(200, 100)));
    view->setFrameAndContentSize(NSMakeRect(0, 0, 300, 94));
    // The same margin taken off again: 300 - 44 = 256 and 94 - 44 = 50.
    EXPECT_TRUE(CGSizeEqualToSize(view->contentSize(), NSMakeSize(256, 50)));
    // The background lies 10 under the top (arrow at the top: none); the
    // content 32 inside it.
    view->setArrowEdge(4);
    EXPECT_TRUE(NSEqualRects(view->backgroundFrame(), NSMakeRect(0, -10, 300, 94)));
    EXPECT_TRUE(NSEqualRects(view->contentFrame(), NSMakeRect(32, 22, 256, 50)));
    // Flipping changes nothing here, because the content has 22 points below it and 94 - 22 - 50 =
    // 22 above it.
    EXPECT_TRUE(NSEqualRects(view->flippedContentFrame(), NSMakeRect(32, 22, 256, 50)));
    view->setArrowEdge(3);
    EXPECT_TRUE(NSEqualRects(view->backgroundFrame(), NSMakeRect(0, 0, 300, 94)));
    // With the background at y 0 the content starts at 32, and flipped in the 94-point height that
    // becomes 94 - 32 - 50 = 12.
    EXPECT_TRUE(NSEqualRects(view->flippedContentFrame(), NSMakeRect(32, 12, 256, 50)));
}

TEST(PopupBackgroundViewTest, ArrowSizesComeFromTheImagesAndWithoutAnArrowFromTheFallback)
{
    NSAutoreleaseScope pool;
    auto* view = NSAutorelease(new NSPopupBackgroundView(NSMakeSize(200, 100)));
    for (SInt32 edge = 0; edge <= 4; ++edge) {
        SCOPED_TRACE(edge);
        view->setArrowEdge(edge);
        EXPECT_TRUE(CGSizeEqualToSize(view->arrowSize(), NSMakeSize(24, 24)));
        // Edge 0 has no image but still reports the 24 x 24 size, so code that measures the arrow
        // must not take a size as proof that there is one.
        EXPECT_EQ(NSPopupBackgroundView::arrowImageForEdge(edge) != nullptr, edge != 0);
    }
    EXPECT_EQ(NSPopupBackgroundView::arrowImageForEdge(5), nullptr);
    EXPECT_NE(NSPopupBackgroundView::backgroundImage().middleCenter, nullptr);
}

TEST(PopupBackgroundViewTest, ArrowsTooCloseToACornerAreDropped)
{
    NSAutoreleaseScope pool;
    // Without a window, screen and view coordinates are the same.
    auto* view = NSAutorelease(new NSPopupBackgroundView(NSMakeSize(200, 100)));   // 244 x 144
    // The same size as the view's bounds, so mirroring in the bounds and in this rectangle come to
    // the same.
    const NSRect rect = NSMakeRect(0, 0, 244, 144);
    struct Case {
        const char* name;
        SInt32 edge;
        NSRect target;
        NSRect arrow;
    };
    // An empty rectangle means the arrow is dropped. For "top, centred" the target's middle is 100
    // + 22 = 122, less half the arrow gives x 110, and an arrow at y 120 is mirrored to 144 - 24 -
    // 120 = 0. For "top, left corner" the middle is 10, so the arrow would start at x -2.
    const Case cases[] = {
        // Left: x at the rectangle's left, centred on the target's middle,
        // then mirrored in the bounds (y = 144 - 84).
        {"left, middle", 1, NSMakeRect(-50, 62, 20, 20), NSMakeRect(0, 60, 24, 24)},
        {"right, middle", 2, NSMakeRect(300, 62, 20, 20), NSMakeRect(220, 60, 24, 24)},
        // The shortened side is 12..132; 22 from its ends: arrows from y 34 to 98.
        {"left, low corner", 1, NSMakeRect(-50, 30, 20, 20), NSZeroRect},
        {"right, high corner", 2, NSMakeRect(300, 100, 20, 20), NSZeroRect},
        {"top, centred", 3, NSMakeRect(100, 200, 44, 10), NSMakeRect(110, 0, 24, 24)},
        {"top, left corner", 3, NSMakeRect(0, 200, 20, 10), NSZeroRect},
        {"bottom, right corner", 4, NSMakeRect(220, -50, 20, 10), NSZeroRect},
        {"no arrow", 0, NSMakeRect(100, 200, 44, 10), NSZeroRect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setArrowEdge(c.edge);
        const NSRect arrow = view->arrowFrameForRect(rect, c.target, c.edge);
        EXPECT_TRUE(NSEqualRects(arrow, c.arrow)) << text(arrow);
    }
}

// --- Placement, on two offscreen screens: the main one at (0, 0, 1440,
// 900) and a second at (1440, 100, 1024, 768); the placement rectangles are
// their frames inset by 8: (8, 8, 1424, 884) and (1448, 108, 1008, 752).

namespace {

// One target and the result expected for it. For edge, 0 is above, 1 left, 2 right and 3 below,
// while -2 has the test ask the popup for the side with the most room. The arrow counts
// differently: 1 left, 2 right, 3 top, 4 bottom, 0 none. contentAfter is smaller than content
// where the popup had to be shortened.
struct PlacementCase {
    const char* name;
    NSRect target;
    NSSize content;
    SInt32 edge;
    NSRect frame;
    SInt32 arrow;
    NSSize contentAfter;
};

// The window is 64 points larger than the content each way, so 200 x 100 becomes 264 x 164. For
// "below" the target's middle is x 650, giving 650 - 132 = 518, and y is 400 - 164 = 236. "Below,
// shortened" keeps 92 points of height, which leaves 92 - 64 = 28 for the content. In "second
// screen, clamped on its own edge" the right side would need 2450 + 264, past the limit of 2456,
// so the popup opens left at 2400 - 10 - 264 = 2126.
const PlacementCase kPlacements[] = {
    {"below", NSMakeRect(600, 400, 100, 40), {200, 100}, 3, NSMakeRect(518, 236, 264, 164), 3, {200, 100}},
    {"above", NSMakeRect(600, 400, 100, 40), {200, 100}, 0, NSMakeRect(518, 450, 264, 164), 4, {200, 100}},
    {"left", NSMakeRect(600, 400, 100, 40), {200, 100}, 1, NSMakeRect(326, 338, 264, 164), 2, {200, 100}},
    {"right", NSMakeRect(600, 400, 100, 40), {200, 100}, 2, NSMakeRect(710, 338, 264, 164), 1, {200, 100}},
    {"auto at the top opens below",
     NSMakeRect(600, 850, 100, 40),
     {200, 100},
     -2,
     NSMakeRect(518, 686, 264, 164),
     3,
     {200, 100}},
    {"auto with equal room opens above",
     NSMakeRect(670, 400, 100, 100),
     {200, 100},
     -2,
     NSMakeRect(588, 510, 264, 164),
     4,
     {200, 100}},
    {"clamped at the right edge",
     NSMakeRect(1380, 400, 40, 40),
     {200, 100},
     3,
     NSMakeRect(1168, 236, 264, 164),
     3,
     {200, 100}},
    // Below does not fit, the shortest background still overlaps the
    // target: the popup opens above, its background whole.
    {"too low: the opposite side, not shortened",
     NSMakeRect(600, 20, 100, 40),
     {200, 100},
     3,
     NSMakeRect(518, 70, 264, 164),
     4,
     {200, 100}},
    // 62 points too low: 72 high, its top 10 under the target.
    {"below, shortened", NSMakeRect(600, 100, 100, 40), {200, 100}, 3, NSMakeRect(518, 8, 264, 92), 3, {200, 28}},
    {"taller than the screen",
     NSMakeRect(600, 400, 100, 40),
     {200, 1000},
     1,
     NSMakeRect(710, 8, 264, 884),
     1,
     {200, 820}},
    {"every side overlaps: least overflow, no arrow",
     NSMakeRect(8, 8, 1424, 884),
     {200, 100},
     0,
     NSMakeRect(588, 8, 264, 64),
     0,
     {200, 0}},
    {"second screen, right",
     NSMakeRect(1900, 400, 100, 40),
     {200, 100},
     2,
     NSMakeRect(2010, 338, 264, 164),
     1,
     {200, 100}},
    {"second screen, clamped on its own edge",
     NSMakeRect(2400, 400, 40, 40),
     {200, 100},
     2,
     NSMakeRect(2126, 338, 264, 164),
     2,
     {200, 100}},
    {"second screen, auto at its top opens below",
     NSMakeRect(1900, 800, 100, 40),
     {200, 100},
     -2,
     NSMakeRect(1818, 636, 264, 164),
     3,
     {200, 100}},
};

}   // namespace

// Runs the table above. The suite's name has to keep matching the "*TwoScreensTest.*" filter that
// the parent test passes to the child.
TEST(PopupPlacementTwoScreensTest, Placements)
{
    if (!std::getenv("PENDRELS_TEST_SCREENS"))
        GTEST_SKIP() << "runs in the child that PopupPlacementTest.OnTwoScreens starts";
    // Stops at once on a wrong screen setup, where each row would otherwise fail with misleading
    // frames.
    ASSERT_EQ(NSScreen::screens()->count(), 2u);
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.name);
        NSAutoreleaseScope pool;
        auto* popup = NSAutorelease(new NSPopupWindow(contentOfSize(c.content.width, c.content.height)));
        popup->setTargetFrame(c.target);
        // The side is chosen from the target alone, before reposition, which may still move the
        // popup to another side or shorten it.
        popup->setPreferredEdge(c.edge == -2 ? popup->mostAvailableEdgeForRect(c.target) : c.edge);
        popup->reposition();
        EXPECT_TRUE(NSEqualRects(popup->window()->frame(), c.frame)) << text(popup->window()->frame());
        EXPECT_EQ(popup->arrowEdge(), c.arrow);
        // Window, background view and content view hold their geometry separately, so the
        // following checks make sure that a placement updated them together.
        EXPECT_EQ(popup->backgroundView()->arrowEdge(), c.arrow);
        EXPECT_TRUE(CGSizeEqualToSize(popup->backgroundView()->frame().size, c.frame.size));
        EXPECT_TRUE(CGSizeEqualToSize(popup->backgroundView()->contentSize(), c.contentAfter))
            << popup->backgroundView()->contentSize().width << " x " << popup->backgroundView()->contentSize().height;
        EXPECT_TRUE(NSEqualRects(popup->contentView()->frame(), popup->backgroundView()->flippedContentFrame()));
    }
}

TEST(PopupPlacementTwoScreensTest, AvailableSidesAreListedAboveLeftRightBelow)
{
    if (!std::getenv("PENDRELS_TEST_SCREENS"))
        GTEST_SKIP() << "runs in the child that PopupPlacementTest.OnTwoScreens starts";
    NSAutoreleaseScope pool;
    auto* popup = NSAutorelease(new NSPopupWindow(contentOfSize(200, 100)));
    // The left side is missing from the result: between the limit at 8 and the target at 150 lie
    // 142 points, fewer than the 264 the window needs. Above there are 452, right 1182 and below
    // 392, enough for 264 x 164.
    popup->setTargetFrame(NSMakeRect(150, 400, 100, 40));
    NSArray* sides = popup->availableEdgesInScreenFrame(popup->availableScreenFrame());
    ASSERT_EQ(sides->count(), 3u);
    EXPECT_EQ(static_cast<NSNumber*>(sides->objectAtIndex(0))->intValue(), 0);
    EXPECT_EQ(static_cast<NSNumber*>(sides->objectAtIndex(1))->intValue(), 2);
    EXPECT_EQ(static_cast<NSNumber*>(sides->objectAtIndex(2))->intValue(), 3);
}

// The screens have to be known when the program starts, so this test writes a configuration and
// runs the two-screen suite in a child process that gets its path in the environment.
TEST(PopupPlacementTest, OnTwoScreens)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("popup-screens");
    const std::string config = folder + "/screens.json";
    // Here y counts downward from the top. The second screen's 32 becomes 900 - 32 - 768 = 100 in
    // the upward coordinates that the placement table uses.
    TestEnvironment::writeFile(config, R"({"screens": [
        {"name": "Main", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Second", "x": 1440, "y": 32, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    const std::string log = folder + "/child.log";
    const int status = TestEnvironment::runSelfAsChild("*TwoScreensTest.*", "PENDRELS_TEST_SCREENS=" + config, log);
    EXPECT_EQ(status, 0) << TestEnvironment::readFile(log);
    // Skipped tests also end with status 0. Without this check the child could skip the whole
    // suite, say because the variable did not reach it, and the parent would still pass.
    EXPECT_EQ(TestEnvironment::readFile(log).find("[  SKIPPED ]"), std::string::npos) << TestEnvironment::readFile(log);
}

// --- Showing, moving and closing

namespace {

class PopupShowTest : public testing::Test {
protected:
    void SetUp() override
    {
        NSApplication::sharedApplication()->setActive(true);
        host = ControlsTest::makeWindow(NSMakeRect(200, 200, 300, 200));
        host->makeKeyAndOrderFront(nullptr);
        // The popup closes when it loses the key state, so the host must have settled as key
        // window before a test shows one.
        ASSERT_TRUE(ControlsTest::settleActivation(host));
        target = host->contentView();
    }
    void TearDown() override
    {
        // closeAll only begins the fades; the clock has to run until no popup is open. Otherwise
        // the shared popup would carry over into the next test, and the host would be released
        // while still a parent window.
        NSPopupWindow::closeAll();
        clock.advanceUntil([] { return !NSPopupWindow::isOpen(); }, 2);
        host->orderOut(nullptr);
        host->release();
    }
    VirtualClock clock;   // the animations and timers run on it
    NSWindow* host = nullptr;
    NSView* target = nullptr;
};

}   // namespace

TEST_F(PopupShowTest, ShowsFadingInAsAChildOfTheTargetsWindowAndClosesOnKeyLoss)
{
    // Declared outside the pool's block and retained, because the window is released after the
    // popup has gone.
    NSWindow* window = nullptr;
    {
        // What the show autoreleases (its fade, which holds the popup) goes
        // with this pool.
        NSAutoreleaseScope pool;
        auto* popup = new NSPopupWindow(contentOfSize(120, 60));
        window = NSRetain(popup->window());
        popup->popupInView(target, NSMakeRect(100, 20, 40, 20), 3);
        NSRelease(popup);   // the shown popup holds itself
        // Holds although the test has just given up its own reference.
        EXPECT_EQ(NSPopupWindow::sharedController(), popup);
        EXPECT_TRUE(NSPopupWindow::isOpen());
        EXPECT_EQ(window->level(), host->level());
        ASSERT_TRUE(clock.advanceUntil([&] { return popup->isFadedIn(); }, 5));
        EXPECT_EQ(window->parentWindow(), host);
        // Takes the key state back from the popup, which is what makes it close.
        host->makeKeyAndOrderFront(nullptr);
        ASSERT_TRUE(clock.advanceUntil([&] { return !window->isVisible(); }, 5));
        // A closed popup must also leave its parent, or the host would go on listing it as a child
        // window.
        EXPECT_EQ(window->parentWindow(), nullptr);
    }
    // The closed popup let itself go.
    EXPECT_EQ(NSPopupWindow::sharedController(), nullptr);
    window->release();
}

TEST_F(PopupShowTest, MovesWithItsOwnViewAndRefusesAnother)
{
    auto* popup = NSAutorelease(new NSPopupWindow(contentOfSize(120, 60)));
    // Preferred side 1 is left of the target, so the arrow is on the popup's right, edge 2.
    popup->popupInView(target, NSMakeRect(100, 100, 40, 20), 1);
    EXPECT_EQ(popup->arrowEdge(), 2);
    EXPECT_EQ(popup->preferredEdge(), 1);
    const NSRect first = popup->window()->frame();
    // A second call with the same view moves the shown popup: the target shifts by 50 points and
    // the window has to follow by as much.
    popup->popupInView(target, NSMakeRect(150, 100, 40, 20), 1);
    EXPECT_EQ(popup->window()->frame().origin.x, first.origin.x + 50) << "tries the left side first again";
    EXPECT_EQ(popup->arrowEdge(), 2);
    auto* other = NSAutorelease(new NSView(NSMakeRect(0, 0, 10, 10)));
    host->contentView()->addSubview(other);
    // The refusal is reported on standard output. The capture starts right before the call so that
    // the comparison sees just this warning.
    testing::internal::CaptureStdout();
    popup->popupInView(other, NSMakeRect(0, 0, 10, 10), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: attempted to change NSPopupWindow view.\n");
    EXPECT_EQ(popup->targetView(), target);
    // Still the place of the second call, 50 points right of the first; the refused call must not
    // move the window.
    EXPECT_TRUE(NSEqualRects(popup->window()->frame(), NSOffsetRect(first, 50, 0)));
    other->removeFromSuperview();
}

TEST_F(PopupShowTest, ANewPopupDoesNotTakeTheSharedPlaceFromTheOneShown)
{
    auto* shown = NSAutorelease(new NSPopupWindow(contentOfSize(120, 60)));
    shown->popupInView(target, NSMakeRect(100, 100, 40, 20), 3);
    // Made while another popup is shown but not shown itself. Neither creating nor releasing it
    // may change which popup is the shared one.
    auto* made = new NSPopupWindow(contentOfSize(50, 50));
    EXPECT_EQ(NSPopupWindow::sharedController(), shown);
    EXPECT_TRUE(NSPopupWindow::isOpen());
    made->release();
    EXPECT_EQ(NSPopupWindow::sharedController(), shown);
}

TEST_F(PopupShowTest, CloseAllClosesTheVisiblePopupsOnly)
{
    auto* shown = NSAutorelease(new NSPopupWindow(contentOfSize(120, 60)));
    shown->popupInView(target, NSMakeRect(100, 100, 40, 20), 3);
    auto* hidden = NSAutorelease(new NSPopupWindow(contentOfSize(50, 50)));
    // Brings the count to 2 together with the reference waiting in the autorelease pool. A closing
    // popup lets itself go, so an unchanged count shows that closeAll left this one alone.
    hidden->retain();
    NSPopupWindow::closeAll();
    // The clock is not advanced, so the popup is caught in the middle of its fade; TearDown lets
    // it finish.
    EXPECT_TRUE(shown->isClosing());
    EXPECT_FALSE(hidden->isClosing());
    EXPECT_EQ(hidden->retainCount(), 2u);
    hidden->release();
}

TEST_F(PopupShowTest, TellsOfEachStepOfAShowAndAClose)
{
    auto* popup = NSAutorelease(new NSPopupWindow(contentOfSize(120, 60)));
    auto* delegate = NSAutorelease(new ControlsTest::RecordingDelegate);
    popup->setDelegate(delegate);
    popup->popupInView(target, NSMakeRect(100, 100, 40, 20), 3);
    // Closing waits for the end of the fade-in, so that "didFadeIn" is logged before the fade-out
    // begins.
    ASSERT_TRUE(clock.advanceUntil([&] { return popup->isFadedIn(); }, 5));
    popup->close();
    ASSERT_TRUE(clock.advanceUntil([&] { return !popup->isVisible(); }, 5));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"willFadeIn", "didFadeIn", "willFadeOut", "didFadeOut"}));
}

TEST_F(PopupShowTest, SizingWithoutABackgroundRaises)
{
    auto* popup = NSAutorelease(new NSPopupWindow(contentOfSize(120, 60)));
    // Puts a plain view in the place of the popup's background view. Both setters then have
    // nothing to size and must throw instead of going on.
    popup->window()->setContentView(NSAutorelease(new NSView(NSMakeRect(0, 0, 1, 1))));
    EXPECT_THROW(popup->setContentSize(NSMakeSize(10, 10)), NSException);
    EXPECT_THROW(popup->setContentInset(NSMakeSize(-4, -4)), NSException);
}
