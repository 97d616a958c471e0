#include "Runtime/DesktopWindowController.h"

#include "InstanceTestSupport.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreGraphics/CGWindowLevel.h"
#include "Runtime/EditingView.h"
#include "Runtime/FailureMarkView.h"
#include "Runtime/ScriptBackgroundView.h"
#include "Units/Cocoa/Controls/UItemBar.h"

#include <gtest/gtest.h>

using namespace RuntimeTest;
using namespace DesktopWindowGeometry;

namespace {

std::string rect(NSRect r)
{
    return std::to_string(int(r.origin.x)) + "," + std::to_string(int(r.origin.y)) + " " +
        std::to_string(int(r.size.width)) + "x" + std::to_string(int(r.size.height));
}

}   // namespace

TEST(DesktopWindowGeometryTest, GridRounding)
{
    struct Case {
        CGFloat value;
        NSInteger grid;
        CGFloat rounded;
    };
    const Case cases[] = {
        {123, 10, 120}, {77, 10, 80}, {15, 10, 20}, {25, 10, 20},  {35, 10, 40},   {-15, 10, -20},
        {7, 20, 0},     {10, 20, 0},  {30, 20, 40}, {123, 0, 123}, {123, -5, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " on " + std::to_string(c.grid));
        EXPECT_EQ(RoundToGrid(c.value, c.grid), c.rounded);
    }
    EXPECT_EQ(rect(AlignToGrid(NSMakeRect(300, 300, 100, 100), NSMakePoint(15, 25), 10)), "20,20 100x100")
        << "half to even";
    EXPECT_EQ(rect(AlignToGrid(NSMakeRect(0, 0, 104, 96), NSMakePoint(13, 27), 0)), "13,27 104x96")
        << "no grid: moved only";
    const NSSize snapped = SnapSize(NSMakeSize(123, 77), 10);
    EXPECT_EQ(snapped.width, 120);
    EXPECT_EQ(snapped.height, 80);
}

TEST(DesktopWindowGeometryTest, KeepOnScreen)
{
    const NSRect screen = NSMakeRect(0, 0, 1440, 900);
    const NSRect second = NSMakeRect(1440, 32, 1024, 768);
    struct Case {
        const char* what;
        NSRect frame;
        NSRect screen;
        const char* kept;
    };
    const Case cases[] = {
        {"inside", NSMakeRect(100, 100, 200, 200), screen, "100,100 200x200"},
        {"left and below", NSMakeRect(-50, -30, 200, 200), screen, "0,0 200x200"},
        {"right and above", NSMakeRect(1300, 800, 200, 200), screen, "1240,700 200x200"},
        {"wider than the screen: shrunk first", NSMakeRect(-100, 100, 2000, 200), screen, "0,100 1440x200"},
        {"on the second screen, sticking out right", NSMakeRect(2400, 100, 200, 200), second, "2264,100 200x200"},
        {"on the second screen, below it", NSMakeRect(1500, 0, 200, 200), second, "1500,32 200x200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rect(KeepOnScreen(c.frame, c.screen)), c.kept);
    }
}

// A new window goes where it covers nothing, from the top left of the
// area, with a gap; where nothing is free it steps past the windows already
// in the middle, so that it never lands exactly on another.
TEST(DesktopWindowGeometryTest, FreeFrame)
{
    const NSRect area = NSMakeRect(0, 0, 1000, 700);
    const NSSize size = NSMakeSize(200, 100);
    bool found = false;
    EXPECT_EQ(rect(FreeFrame(size, area, {}, &found)), "10,590 200x100");
    EXPECT_TRUE(found);

    // Beside the first, then below once the row is full.
    std::vector<NSRect> taken = {NSMakeRect(10, 590, 200, 100)};
    EXPECT_EQ(rect(FreeFrame(size, area, taken)), "220,590 200x100");
    taken = {NSMakeRect(0, 540, 1000, 160)};
    EXPECT_EQ(rect(FreeFrame(size, area, taken)), "10,430 200x100");

    // Each new frame, added to the taken ones, overlaps none before it.
    taken.clear();
    for (int i = 0; i < 12; ++i) {
        const NSRect next = FreeFrame(size, area, taken, &found);
        ASSERT_TRUE(found) << i;
        for (const NSRect& other : taken)
            EXPECT_FALSE(CGRectIntersectsRect(next, other)) << rect(next) << " on " << rect(other);
        EXPECT_TRUE(CGRectContainsRect(area, next)) << rect(next);
        taken.push_back(next);
    }

    // Full: the middle, then a step down and right past a window there.
    const std::vector<NSRect> full = {area};
    EXPECT_EQ(rect(FreeFrame(size, area, full, &found)), "400,300 200x100");
    EXPECT_FALSE(found);
    const std::vector<NSRect> middle = {area, NSMakeRect(400, 300, 200, 100)};
    EXPECT_EQ(rect(FreeFrame(size, area, middle)), "424,276 200x100");
    // Larger than the area: kept on it.
    EXPECT_EQ(rect(FreeFrame(NSMakeSize(1200, 100), area, {})), "0,300 1000x100");
}

// In a child with two offscreen screens: a window on the second screen is
// kept there, not pulled onto the main one.
TEST(DesktopWindowControllerTwoScreensTest, KeepsTheWindowOnItsOwnScreen)
{
    if (!std::getenv("PENDRELS_TEST_SCREENS"))
        GTEST_SKIP() << "runs in the child that DesktopWindowControllerTest.KeepOnScreenOnTwoScreens starts";
    ASSERT_EQ(NSScreen::screens()->count(), 2u);
    NSAutoreleaseScope pool;
    auto* controller = new TDesktopWindowController(static_cast<NSWindow*>(nullptr));
    controller->window()->setFrame(NSMakeRect(2400, 700, 200, 150), NO);
    controller->keepOnScreen();
    EXPECT_EQ(rect(controller->window()->frame()), "2264,700 200x150");
    controller->window()->setFrame(NSMakeRect(-5000, -5000, 200, 150), NO);
    controller->keepOnScreen();
    EXPECT_EQ(rect(controller->window()->frame()), "0,0 200x150") << "on no screen: the main one";
    controller->release();
}

TEST(DesktopWindowControllerTest, KeepOnScreenOnTwoScreens)
{
    std::string log;
    EXPECT_EQ(TestEnvironment::runSelfOnTwoScreens("DesktopWindowControllerTwoScreensTest.*", log), 0) << log;
}

// Desktop mode lies below the desktop icons and lets clicks through; edit
// mode is a normal window over one full-screen canvas at level -1.
TEST(DesktopWindowControllerTest, DesktopAndEditModes)
{
    ScopedPreferences preferences;
    DesktopInstance placed(makeScriptBundle("Modes", "echo hi"));
    ASSERT_NE(placed.controller, nullptr);
    NSWindow* window = placed.window();
    const NSWindowLevel desktop = CGWindowLevelForKey(kCGDesktopIconWindowLevelKey) - 1;
    EXPECT_EQ(window->level(), desktop);
    EXPECT_TRUE(window->ignoresMouseEvents());
    EXPECT_TRUE(placed.controller->itemBar()->isHidden());
    EXPECT_FALSE(window->isOpaque());
    EXPECT_EQ(TDesktopWindowController::editCanvas(), nullptr);

    preferences.set("editingModeEnabled", true);
    TDesktopWindowController::changeEditMode(YES);
    EXPECT_EQ(window->level(), CGWindowLevelForKey(kCGNormalWindowLevelKey));
    EXPECT_FALSE(window->ignoresMouseEvents());
    NSWindow* canvas = TDesktopWindowController::editCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->level(), -1);
    const NSRect covered = CGRectIntersection(canvas->frame(), NSScreen::mainScreen()->frame());
    EXPECT_GE(covered.size.width, NSScreen::mainScreen()->frame().size.width);
    TDesktopWindowController::changeEditMode(YES);
    EXPECT_EQ(TDesktopWindowController::editCanvas(), canvas) << "one canvas";

    preferences.set("editingModeEnabled", false);
    TDesktopWindowController::changeEditMode(NO);
    EXPECT_EQ(window->level(), desktop);
    EXPECT_TRUE(window->ignoresMouseEvents());
    EXPECT_EQ(TDesktopWindowController::editCanvas(), nullptr);
}

TEST(DesktopWindowControllerTest, ResizeSnapsToTheGridWhenAsked)
{
    ScopedPreferences preferences;
    auto* controller = new TDesktopWindowController(static_cast<NSWindow*>(nullptr));
    struct Case {
        bool snap;
        SInt32 grid;
        NSSize expected;
    };
    const Case cases[] = {{false, 10, {123, 77}}, {true, 10, {120, 80}}, {true, 0, {123, 77}}, {true, -4, {123, 77}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.snap) + " " + std::to_string(c.grid));
        preferences.set("snapToGrid", c.snap);
        preferences.set("gridSize", c.grid);
        const NSSize size = controller->windowWillResizeToSize(controller->window(), NSMakeSize(123, 77));
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
    }
    preferences.set("gridSize", SInt32(10));
    controller->window()->setFrame(NSMakeRect(300, 300, 100, 100), NO);
    controller->alignToGrid(NSMakePoint(15, 25));
    EXPECT_EQ(rect(controller->window()->frame()), "20,20 100x100");
    controller->release();
}

// The first output replaces the placeholder even while the frame shows;
// later outputs wait until the user has left the window.
TEST(DesktopWindowControllerTest, OutputIsNotPlacedWhileEditing)
{
    ScopedPreferences preferences;
    DesktopInstance placed(makeScriptBundle("Placed", "echo hi"));
    TDesktopWindowController* controller = placed.controller;
    EXPECT_FALSE(controller->outputLoaded());
    auto* first = NSAutorelease(new NSView(NSZeroRect));
    controller->editingView()->setEditing(YES);
    controller->scriptInstanceOutputChanged(first);
    EXPECT_TRUE(controller->outputLoaded());
    EXPECT_EQ(first->superview(), controller->backgroundView());
    auto* later = NSAutorelease(new NSView(NSZeroRect));
    controller->scriptInstanceOutputChanged(later);
    EXPECT_EQ(later->superview(), nullptr);
    controller->editingView()->setEditing(NO);
    controller->scriptInstanceOutputChanged(later);
    EXPECT_EQ(later->superview(), controller->backgroundView());
    NSArray* layers = placed.window()->contentView()->subviews();
    EXPECT_EQ(layers->lastObject(), controller->editingView()) << "the editing view stays on top";
}

// A failed run shows a mark in the top right corner, over the output, and
// says why in the tool tips of the mark and of the whole widget; a good run
// takes both away.
TEST(DesktopWindowControllerTest, AFailedRunIsMarkedUntilARunGoesWell)
{
    ScopedPreferences preferences;
    DesktopInstance placed(makeScriptBundle("Marked", "echo out; echo 'cannot reach it' >&2; exit 4"));
    ASSERT_TRUE(placed.waitIdle());
    TDesktopWindowController* controller = placed.controller;
    TFailureMarkView* mark = controller->failureMark();
    ASSERT_NE(mark, nullptr) << "the failed run is marked";
    const NSRect content = placed.window()->contentView()->bounds();
    EXPECT_EQ(NSMaxX(mark->frame()), NSMaxX(content) - TFailureMarkView::kInset);
    EXPECT_EQ(NSMaxY(mark->frame()), NSMaxY(content) - TFailureMarkView::kInset);
    EXPECT_EQ(str(mark->toolTip()), "The script ended with status 4.\ncannot reach it");
    EXPECT_EQ(str(controller->editingView()->toolTip()), str(mark->toolTip()));
    NSArray* layers = placed.window()->contentView()->subviews();
    EXPECT_GT(layers->indexOfObject(mark), layers->indexOfObject(controller->backgroundView())) << "over the output";

    controller->scriptInstanceFailureChanged(nullptr);
    EXPECT_EQ(controller->failureMark(), nullptr);
    EXPECT_EQ(controller->editingView()->toolTip(), nullptr);
}

// Hiding fades over "activationFadingDuration" (at once without it); the
// widget comes back when the network does, unless the user hid it.
TEST(DesktopWindowControllerTest, HidingForTheNetwork)
{
    ScopedPreferences preferences;
    DesktopInstance placed(makeScriptBundle("Faded", "true"));
    TDesktopWindowController* controller = placed.controller;
    controller->scriptInstanceNetworkReachabilityChanged(NSNumber::numberWithBool(NO));
    EXPECT_TRUE(controller->isHidden()) << "no fade preference: at once";
    controller->scriptInstanceNetworkReachabilityChanged(NSNumber::numberWithBool(YES));
    EXPECT_FALSE(controller->isHidden());

    // The fades run on the animation clock, which is real time.
    preferences.set("activationFadingDuration", 0.5f);
    controller->scriptInstanceNetworkReachabilityChanged(NSNumber::numberWithBool(NO));
    EXPECT_GT(placed.window()->alphaValue(), 0) << "a fade, not at once";
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return controller->isHidden(); }, kDeadline));

    placed.instance->GetScript()->SetHidden(true);
    controller->scriptInstanceNetworkReachabilityChanged(NSNumber::numberWithBool(YES));
    controller->scriptInstanceInactivityChanged(NSNumber::numberWithBool(NO));
    CFRunLoopRunUntil([] { return false; }, 0.7);
    EXPECT_TRUE(controller->isHidden()) << "the user hid it";
}

// "Cancel" keeps the widget; "Close" closes the window, which unloads the
// instance, and the controller outlives its own window-will-close.
TEST(DesktopWindowControllerTest, CloseAsksFirst)
{
    ScopedPreferences preferences;
    using CFUserNotificationDetail::HeadlessPresenter;
    HeadlessPresenter::shared().reset();
    CFUserNotificationDetail::setPresenter(&HeadlessPresenter::shared());
    DesktopInstance placed(makeScriptBundle("Closed", "true"));
    ASSERT_TRUE(placed.waitIdle());

    HeadlessPresenter::shared().setResponder([](const CFUserNotificationDetail::Alert&) {
        return std::optional<CFOptionFlags>(kCFUserNotificationAlternateResponse);
    });
    placed.controller->requestClose(nullptr);
    EXPECT_TRUE(placed.instance->IsLoaded());
    ASSERT_FALSE(HeadlessPresenter::shared().shown().empty());
    const auto& asked = HeadlessPresenter::shared().shown().back();
    EXPECT_EQ(asked.header.value_or(""), "Are you sure you want to close the script \"Closed\"?");
    EXPECT_EQ(asked.message.value_or(""), "This action cannot be undone.");
    EXPECT_EQ(asked.defaultButton.value_or(""), "Close");
    EXPECT_EQ(asked.alternateButton.value_or(""), "Cancel");

    HeadlessPresenter::shared().setResponder([](const CFUserNotificationDetail::Alert&) {
        return std::optional<CFOptionFlags>(kCFUserNotificationDefaultResponse);
    });
    {
        NSAutoreleaseScope pool;
        placed.controller->requestClose(nullptr);
        EXPECT_FALSE(placed.instance->IsLoaded());
    }
    HeadlessPresenter::shared().reset();
    CFUserNotificationDetail::setPresenter(nullptr);
}

// A host that takes over from the window Load made gets the output already
// shown; that window goes, and the instance stays loaded.
TEST(DesktopWindowControllerTest, ANewHostTakesOverWithoutUnloading)
{
    DesktopInstance placed(makeScriptBundle("Handed", "echo first"));
    ASSERT_TRUE(placed.waitIdle());
    NSWindow* window = placed.window();
    window->retain();
    EXPECT_TRUE(window->isVisible());
    auto* host = new RecordingHost;
    placed.instance->SetDelegate(host);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(placed.instance->IsLoaded());
    EXPECT_EQ(host->take(), std::vector<std::string>{"output"});
    window->release();
    placed.instance->SetDelegate(nullptr);
    host->release();
}

// A screen change with no frame stored for the window's screen keeps the
// window where it is.
TEST(DesktopWindowControllerTest, ScreenChangeWithoutAStoredFrameKeepsTheFrame)
{
    DesktopInstance placed(makeScriptBundle("Screen", "true"));
    placed.window()->setFrame(NSMakeRect(40, 50, 220, 120), NO);
    placed.controller->screenParametersChanged(nullptr);
    EXPECT_EQ(rect(placed.window()->frame()), "40,50 220x120");
}
