/*
 * Exercises views on their own and inside real windows: who holds whom, how points pass between
 * flipped and unflipped spaces, how frames follow a resize, and what reaches the pixels. Drawing
 * tests hang a closure on a RecordingView, let the window or a copy call trigger it, then read
 * single pixels back or watch the view's draw counter. Objects made with new are counted by hand:
 * a superview adds its own reference, so a test still releases what it created. Where autoreleased
 * objects matter, a pool is drained before the result is read.
 */
#include "Platform/AppKit/NSView.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/DyingObject.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using AppKitTest::RecordingView;
using PixelTest::RGBA;

namespace {

// Compares per axis with a tolerance of 0.001, since a point converted through several views may
// pick up rounding on the way.
bool samePoint(NSPoint a, NSPoint b)
{
    return std::abs(a.x - b.x) < 1e-3 && std::abs(a.y - b.y) < 1e-3;
}

}   // namespace

TEST(NSViewTest, SuperviewsRetainSubviewsAndOrderThem)
{
    // Snapshots of the subviews are autoreleased: counts are read after a drain.
    auto* pool = new NSAutoreleasePool;
    // Each view starts with one reference, the test's own.
    auto* parent = new NSView(NSMakeRect(0, 0, 100, 100));
    auto* a = new NSView(NSMakeRect(0, 0, 10, 10));
    auto* b = new NSView(NSMakeRect(0, 0, 10, 10));
    parent->addSubview(a);
    // Index 0 is the back of the stack, so inserting b below a yields the order b, a.
    parent->addSubview(b, NSWindowBelow, a);
    pool->drain();
    // A drained pool is finished, so a new one has to collect the snapshots that the next checks
    // autorelease.
    pool = new NSAutoreleasePool;
    // One reference from new and one from the parent.
    EXPECT_EQ(a->retainCount(), 2u);
    ASSERT_EQ(parent->subviews()->count(), 2u);
    EXPECT_EQ(parent->subviews()->objectAtIndex(0), b) << "below a";
    EXPECT_EQ(a->superview(), parent);
    EXPECT_EQ(a->nextResponder(), parent);
    EXPECT_TRUE(b->isDescendantOf(parent));
    EXPECT_EQ(a->ancestorSharedWithView(b), parent);

    // Adding a view that is already a child must not list it twice: the order becomes a, b, and
    // once a is removed the count is 1.
    parent->addSubview(b);   // again: moved to the front
    EXPECT_EQ(parent->subviews()->objectAtIndex(1), b);
    a->removeFromSuperview();
    pool->drain();
    pool = new NSAutoreleasePool;
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(parent->subviews()->count(), 1u);

    // Releasing the parent releases the subviews it holds, not more.
    b->retain();
    // b stands at three references here: from new, from the parent and from the extra retain. The
    // parent's end takes back one, which leaves the two released below.
    parent->release();
    pool->drain();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(b->retainCount(), 2u);
    b->release();
    b->release();
    a->release();
}

TEST(NSViewTest, ConversionsBetweenFlippedAndUnflippedViews)
{
    // The window's screen origin, (100, 200), matters only for the screen conversions further
    // down.
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(100, 200, 300, 200));
    auto* outer = new RecordingView(NSMakeRect(10, 20, 200, 150), nullptr, "outer");
    auto* flipped = new RecordingView(NSMakeRect(30, 40, 100, 50), nullptr, "flipped", true);
    auto* inner = new RecordingView(NSMakeRect(5, 10, 20, 20), nullptr, "inner");
    window->contentView()->addSubview(outer);
    outer->addSubview(flipped);
    flipped->addSubview(inner);

    struct Case {
        const char* name;
        NSView* view;
        NSPoint local;
        NSPoint base;
    };
    // outer's origin is (10, 20) in the window; flipped's top edge is at
    // outer y 90, so its (0, 0) is window (40, 110) and its y grows down;
    // inner's frame (5, 10, 20, 20) in flipped puts its bottom left at
    // flipped (5, 30), window (45, 80).
    const Case cases[] = {
        {"outer origin", outer, {0, 0}, {10, 20}},       {"flipped origin", flipped, {0, 0}, {40, 110}},
        {"flipped y down", flipped, {0, 10}, {40, 100}}, {"inner origin", inner, {0, 0}, {45, 80}},
        {"inner top right", inner, {20, 20}, {65, 100}},
    };
    // A null view stands for the window's base coordinates. Checking both directions catches a
    // conversion that is right one way but not inverted properly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(samePoint(c.view->convertPointToView(c.local, nullptr), c.base));
        EXPECT_TRUE(samePoint(c.view->convertPoint(c.base, nullptr), c.local));
    }
    // Window (45, 80) less outer's origin (10, 20) gives (35, 60). The two calls ask for the same
    // point from opposite ends.
    EXPECT_TRUE(samePoint(inner->convertPointToView(NSMakePoint(0, 0), outer), NSMakePoint(35, 60)));
    EXPECT_TRUE(samePoint(outer->convertPoint(NSMakePoint(0, 0), inner), NSMakePoint(35, 60)));
    // The rectangle crosses a flipped space on its way, yet must come out with its origin at the
    // lower left and a positive height: y 80 to 100.
    const NSRect innerInWindow = inner->convertRectToView(inner->bounds(), nullptr);
    EXPECT_TRUE(CGRectEqualToRect(innerInWindow, NSMakeRect(45, 80, 20, 20)));
    // Screen coordinates through the window's origin.
    EXPECT_TRUE(samePoint(window->convertPointToScreen(inner->convertPointToView(NSMakePoint(0, 0), nullptr)),
                          NSMakePoint(145, 280)));
    // The window's origin (100, 200) plus (45, 80) is (145, 280), and the way back subtracts it
    // again.
    EXPECT_TRUE(samePoint(window->convertPointFromScreen(NSMakePoint(145, 280)), NSMakePoint(45, 80)));

    // Hit testing takes points in the superview's coordinates.
    EXPECT_EQ(window->contentView()->hitTest(NSMakePoint(50, 90)), inner);
    // flipped covers window x 40 to 140 and y 60 to 110. At x 41 the point is left of inner, which
    // begins at x 45.
    EXPECT_EQ(window->contentView()->hitTest(NSMakePoint(41, 109)), flipped);
    // Inside outer, but left of flipped and below it.
    EXPECT_EQ(window->contentView()->hitTest(NSMakePoint(15, 25)), outer);
    // With inner hidden, the same point falls through to the view behind it rather than to
    // nothing.
    inner->setHidden(YES);
    EXPECT_EQ(window->contentView()->hitTest(NSMakePoint(50, 90)), flipped) << "hidden views take no clicks";

    inner->release();
    flipped->release();
    outer->release();
    window->release();
}

TEST(NSViewTest, AutoresizingFollowsTheSuperviewAndPostsFrameChanges)
{
    auto* parent = new NSView(NSMakeRect(0, 0, 100, 100));
    // The margins are 10 on every side. With only width and height flexible, these must survive
    // the resize.
    auto* stretchy = new NSView(NSMakeRect(10, 10, 80, 80));
    stretchy->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    auto* pinnedTop = new NSView(NSMakeRect(10, 70, 20, 20));
    // Only the space below may grow, so the view keeps its size and its distance of 10 from the
    // top.
    pinnedTop->setAutoresizingMask(NSViewMinYMargin);
    parent->addSubview(stretchy);
    parent->addSubview(pinnedTop);

    int notifications = 0;
    // Counts into an int owned by the test. The class table returned by getClass ties the selector
    // "changed:" to the method, which lets the notification center call it by selector.
    struct Observer : NSObject {
        int* count;
        explicit Observer(int* c) : count(c) {}
        void changed(NSNotification*) { ++*count; }
        Class getClass() const override
        {
            static const NSClass cls("AutoresizeObserver", NSObject::classObject(),
                                     {NS_METHOD(Observer, "changed:", changed)});
            return &cls;
        }
    };
    auto* observer = new Observer(&notifications);
    // Registered for stretchy alone, so the move of pinnedTop in the same resize does not count.
    NSNotificationCenter::defaultCenter()->addObserver(observer, sel_registerName("changed:"),
                                                       NSViewFrameDidChangeNotification, stretchy);
    // The parent grows by 100 and 50. stretchy goes from 80 x 80 to 180 x 130, and pinnedTop's y
    // from 70 to 120. Width and height change in one step, hence a single notification.
    parent->setFrameSize(NSMakeSize(200, 150));
    EXPECT_TRUE(CGRectEqualToRect(stretchy->frame(), NSMakeRect(10, 10, 180, 130)));
    EXPECT_TRUE(CGRectEqualToRect(pinnedTop->frame(), NSMakeRect(10, 120, 20, 20))) << "the top margin stays";
    EXPECT_EQ(notifications, 1);
    // The registration ends before the observer is released, so no later frame change is sent to
    // it.
    NSNotificationCenter::defaultCenter()->removeObserver(observer);
    observer->release();
    stretchy->release();
    pinnedTop->release();
    parent->release();
}

TEST(NSViewTest, DrawRectGetsAContextOfTheViewsOwnOrientation)
{
    // A 20 x 10 view that fills its lower 4 rows (y < 4 in its own space)
    // red: unflipped, red shows at the bottom; flipped, at the top.
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 20, 10), NSWindowStyleMaskBorderless);
        window->setOpaque(NO);
        auto* view = new RecordingView(NSMakeRect(0, 0, 20, 10), nullptr, "v", flipped);
        // Starts as the opposite of the expected value, so a closure that never ran would fail the
        // check too.
        BOOL sawFlipped = !flipped;
        // The assertion inside returns from the closure only, not from the test. The closure
        // refers to a local of this loop turn, so the view must not draw after the turn ends.
        view->drawing = [&sawFlipped](NSView*, NSRect) {
            NSGraphicsContext* context = NSGraphicsContext::currentContext();
            ASSERT_NE(context, nullptr);
            sawFlipped = context->isFlipped();
            CGContextSetRGBFillColor(context->graphicsPort(), 1, 0, 0, 1);
            CGContextFillRect(context->graphicsPort(), CGRectMake(0, 0, 20, 4));
        };
        window->contentView()->addSubview(view);

        // Through the backing widget, as the screen gets it.
        auto rendered = CFRef<CGImageRef>::adopt(view->copyRenderedImage());
        auto onScreen = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(rendered));
        ASSERT_TRUE(onScreen);
        EXPECT_EQ(sawFlipped, flipped ? YES : NO);
        const RGBA red{255, 0, 0, 255}, clear{0, 0, 0, 0};
        // Device rows count from the bottom.
        EXPECT_EQ(PixelTest::pixel(onScreen, 5, flipped ? 8 : 1), red);
        EXPECT_EQ(PixelTest::pixel(onScreen, 5, flipped ? 1 : 8), clear);

        // Through Core Graphics, as cacheDisplayInRect: draws.
        auto cached = CFRef<CGImageRef>::adopt(view->copyImageOfRect(view->bounds()));
        auto bitmap = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(cached));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(PixelTest::pixel(bitmap, 5, flipped ? 8 : 1), red);
        EXPECT_EQ(PixelTest::pixel(bitmap, 5, flipped ? 1 : 8), clear);
        view->release();
        window->release();
    }
}

TEST(NSViewTest, SubviewsDrawAboveTheirSuperviewInTheirOwnPlace)
{
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 40, 40), NSWindowStyleMaskBorderless);
    // Flipped, while its child is not, so the child's place and its own drawing direction are
    // tested together.
    auto* back = new RecordingView(NSMakeRect(0, 0, 40, 40), nullptr, "back", true);
    back->drawing = [](NSView*, NSRect) {
        CGContextRef port = NSGraphicsContext::currentContext()->graphicsPort();
        CGContextSetRGBFillColor(port, 0, 0, 1, 1);
        CGContextFillRect(port, CGRectMake(0, 0, 40, 40));
    };
    // In the flipped parent, y 5 is near the top.
    auto* front = new RecordingView(NSMakeRect(5, 5, 10, 10), nullptr, "front");
    // Fills from its own (0, 0). The green lands in the right place only if the context was moved
    // to the view's frame first.
    front->drawing = [](NSView*, NSRect) {
        CGContextRef port = NSGraphicsContext::currentContext()->graphicsPort();
        CGContextSetRGBFillColor(port, 0, 1, 0, 1);
        CGContextFillRect(port, CGRectMake(0, 0, 10, 10));
    };
    window->contentView()->addSubview(back);
    back->addSubview(front);
    // Both ways of producing an image have to agree on the same pixels.
    for (int route = 0; route < 2; ++route) {
        SCOPED_TRACE(route == 0 ? "widgets" : "core graphics");
        auto image =
            CFRef<CGImageRef>::adopt(route == 0 ? back->copyRenderedImage() : back->copyImageOfRect(back->bounds()));
        auto pixels = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
        ASSERT_TRUE(pixels);
        // front spans 5 to 15 from the top of a 40 high view, which is 25 to 35 from the bottom.
        // Row 29 is inside it and row 10 is not.
        EXPECT_EQ(PixelTest::pixel(pixels, 10, 29), (RGBA{0, 255, 0, 255})) << "front, near the top";
        EXPECT_EQ(PixelTest::pixel(pixels, 10, 10), (RGBA{0, 0, 255, 255}));
    }
    front->release();
    back->release();
    window->release();
}

TEST(NSViewTest, NeedsDisplayReachesDrawRectOnTheNextPass)
{
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 60, 40));
    auto* view = new RecordingView(NSMakeRect(0, 0, 60, 40), nullptr, "v");
    window->contentView()->addSubview(view);
    window->orderFront(nullptr);
    ASSERT_TRUE(AppKitTest::runUntil([view] { return view->draws > 0; })) << "shown windows paint";
    // Showing the window may paint more than once, so the next wait compares with this count
    // instead of a fixed number.
    const int before = view->draws;
    view->setNeedsDisplayInRect(NSMakeRect(0, 0, 10, 10));
    ASSERT_TRUE(AppKitTest::runUntil([view, before] { return view->draws > before; }));
    // The dirty rectangle may be larger than the 10 x 10 asked for, but must contain it and be no
    // wider than the view.
    EXPECT_LE(view->lastDirty.size.width, 60);
    EXPECT_TRUE(CGRectContainsRect(view->lastDirty, NSMakeRect(0, 0, 10, 10)));
    window->orderOut(nullptr);
    view->release();
    window->release();
}

namespace {

// The window's backing widget: the visible top-level of the frame's size.
QWidget* backingWidget(QSize size)
{
    // The size is the only thing matched and the first hit wins, so a caller needs a window size
    // that no other visible window shares.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->size() == size)
            return widget;
    return nullptr;
}

}   // namespace

TEST(NSViewTest, APaintReleasesWhatItsDrawingAutoreleased)
{
    NSAutoreleaseScope outer;
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 60, 40));
    auto* view = new RecordingView(NSMakeRect(0, 0, 60, 40), nullptr, "v");
    // Set when the Dying object is destroyed, which makes the moment of its release visible to the
    // test.
    bool freed = false;
    // Off during the first paint, so the object is created only in the paint under test.
    bool autorelease = false;
    view->drawing = [&](NSView*, NSRect) {
        // The pool gets the object's only reference. Had the paint no pool of its own, the object
        // would live until outer ends and freed would still be false below.
        if (autorelease)
            NSAutorelease(new Dying(&freed));
    };
    window->contentView()->addSubview(view);
    window->orderFront(nullptr);
    ASSERT_TRUE(AppKitTest::runUntil([view] { return view->draws > 0; }));
    // Painted straight from Qt, outside a pass of the loop: still freed with the paint,
    // not left for the outer pool.
    autorelease = true;
    // Paints before it returns, so the flag can be read at once.
    view->display();
    EXPECT_TRUE(freed);
    window->orderOut(nullptr);
    view->release();
    window->release();
}

// A clear window shows only what its views draw now: what an earlier paint
// drew elsewhere is gone from the screen.
TEST(NSViewTest, ClearWindowsKeepNothingOfAnEarlierPaint)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "reads the window's pixels from the offscreen platform";
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 37, 23), NSWindowStyleMaskBorderless);
    window->setOpaque(NO);
    window->setBackgroundColor(NSColor::clearColor());
    auto* view = new RecordingView(NSMakeRect(0, 0, 37, 23), nullptr, "v");
    // The left edge of a bar 10 wide. The first paint covers columns 0 to 9, the second 20 to 29.
    CGFloat left = 0;
    view->drawing = [&left](NSView*, NSRect) {
        CGContextRef port = NSGraphicsContext::currentContext()->graphicsPort();
        CGContextSetRGBFillColor(port, 0, 0, 1, 1);
        CGContextFillRect(port, CGRectMake(left, 0, 10, 23));
    };
    window->setContentView(view);
    window->orderFront(nullptr);
    ASSERT_TRUE(AppKitTest::runUntil([view] { return view->draws > 0; }));
    left = 20;
    const int before = view->draws;
    view->setNeedsDisplay(YES);
    ASSERT_TRUE(AppKitTest::runUntil([view, before] { return view->draws > before; }));
    // The odd size of 37 x 23 makes the lookup by size unambiguous.
    QWidget* widget = backingWidget(QSize(37, 23));
    ASSERT_NE(widget, nullptr);
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(widget->winId()).toImage();
    // A scaled screen would give a larger image, and the columns read below would no longer match
    // the view's own.
    ASSERT_EQ(shown.size(), QSize(37, 23));
    // (The offscreen backing store has no alpha: cleared reads as black there.)
    EXPECT_EQ(qBlue(shown.pixel(5, 10)), 0) << "the first paint's bar is cleared";
    // Column 25 lies only in the second bar and column 5 only in the first, so together they show
    // that the new paint arrived and the old one went.
    EXPECT_EQ(qBlue(shown.pixel(25, 10)), 255);
    window->orderOut(nullptr);
    view->release();
    window->release();
}
