// What the popups draw: the framed background with its arrow on each side,
// and the bubble, against reference images.
#include "Units/Cocoa/Controls/BubblePopupWindow.h"

#include "PixelTestSupport.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Units/Cocoa/Controls/UPopupWindow.h"

#include <gtest/gtest.h>

namespace {

// +1: the background view as it draws, on a clear context of its size.
CGContextRef render(NSPopupWindow* popup)
{
    NSPopupBackgroundView* view = popup->backgroundView();
    auto image = CFRef<CGImageRef>::adopt(view->copyImageOfRect(view->bounds()));
    if (!image)
        return nullptr;
    CGContextRef context = PixelTest::makeContext(CGImageGetWidth(image), CGImageGetHeight(image));
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))),
                       image);
    return context;
}

// A target in the middle of the default screen; placement on a side.
void place(NSPopupWindow* popup, SInt32 side)
{
    popup->setTargetFrame(NSMakeRect(300, 250, 40, 20));
    popup->setPreferredEdge(side);
    popup->reposition();
}

NSViewController* controllerWithViewOfSize(CGFloat width, CGFloat height)
{
    auto* controller = NSAutorelease(new NSViewController);
    controller->setView(NSAutorelease(new NSView(NSMakeRect(0, 0, width, height))));
    return controller;
}

struct SideCase {
    const char* name;
    SInt32 side;
    SInt32 arrow;
};
constexpr SideCase kSides[] = {{"above", 0, 4}, {"left", 1, 2}, {"right", 2, 1}, {"below", 3, 3}};

}   // namespace

TEST(PopupDrawingTest, FrameWithTheArrowOnEachSide)
{
    for (const SideCase& c : kSides) {
        SCOPED_TRACE(c.name);
        NSAutoreleaseScope pool;
        auto* popup = NSAutorelease(new NSPopupWindow(NSAutorelease(new NSView(NSMakeRect(0, 0, 120, 60)))));
        place(popup, c.side);
        ASSERT_EQ(popup->arrowEdge(), c.arrow);
        auto context = CFRef<CGContextRef>::adopt(render(popup));
        ASSERT_TRUE(context);
        PixelTest::expectMatchesReference(context, std::string("popup-frame-") + c.name + ".png", 3, 20);
    }
}

namespace {

// The panel's own pixels (fill and border), not its shadow, which is dark
// and faint.
bool isPanel(CGContextRef context, size_t x, size_t y)
{
    const PixelTest::RGBA p = PixelTest::pixel(context, x, y);
    return p.a >= 200 && p.r >= 120;
}

// Panel pixels on one line of the image, counted from a side inward:
// side 0 top, 1 bottom, 2 left, 3 right (as seen), `depth` lines in.
struct Line {
    int first = -1, last = -1, middle = -1;
    bool empty() const { return first < 0; }
};

Line lineFromSide(CGContextRef context, int side, int depth)
{
    const int width = int(CGBitmapContextGetWidth(context)), height = int(CGBitmapContextGetHeight(context));
    const bool row = side < 2;
    const int length = row ? width : height;
    Line line;
    for (int i = 0; i < length; ++i) {
        // Device y counts from the bottom: the top side is the last row.
        const int x = row ? i : (side == 2 ? depth : width - 1 - depth);
        const int y = row ? (side == 0 ? height - 1 - depth : depth) : height - 1 - i;
        if (!isPanel(context, size_t(x), size_t(y)))
            continue;
        if (line.first < 0)
            line.first = i;
        line.last = i;
    }
    line.middle = line.empty() ? -1 : (line.first + line.last) / 2;
    return line;
}

// The outermost line of the panel on a side, and how far in it lies.
std::pair<Line, int> outermostLine(CGContextRef context, int side)
{
    const int limit = int(side < 2 ? CGBitmapContextGetHeight(context) : CGBitmapContextGetWidth(context));
    for (int depth = 0; depth < limit; ++depth)
        if (Line line = lineFromSide(context, side, depth); !line.empty())
            return {line, depth};
    return {Line{}, limit};
}

// The side of the image (0 top, 1 bottom, 2 left, 3 right, as seen) the
// arrow of each placement points out of.
struct ArrowSideCase {
    const char* name;
    SInt32 side;
    int arrowSide;
};
constexpr ArrowSideCase kArrowSides[] = {{"above", 0, 1}, {"below", 3, 0}, {"left", 1, 3}, {"right", 2, 2}};

}   // namespace

TEST(PopupDrawingTest, TheArrowStandsOutOfAWholeRoundedFrame)
{
    for (const ArrowSideCase& c : kArrowSides) {
        SCOPED_TRACE(c.name);
        NSAutoreleaseScope pool;
        auto* popup = NSAutorelease(new NSPopupWindow(NSAutorelease(new NSView(NSMakeRect(0, 0, 120, 60)))));
        place(popup, c.side);
        auto context = CFRef<CGContextRef>::adopt(render(popup));
        ASSERT_TRUE(context);
        const int width = int(CGBitmapContextGetWidth(context)), height = int(CGBitmapContextGetHeight(context));
        for (int side = 0; side < 4; ++side) {
            SCOPED_TRACE(side);
            const auto [outer, depth] = outermostLine(context, side);
            ASSERT_FALSE(outer.empty());
            const Line inner = lineFromSide(context, side, depth + 6);
            ASSERT_FALSE(inner.empty());
            // The device pixel in the middle of the outermost line.
            const size_t x = size_t(side < 2 ? outer.middle : (side == 2 ? depth : width - 1 - depth));
            const size_t y = size_t(side < 2 ? (side == 0 ? height - 1 - depth : depth) : height - 1 - outer.middle);
            if (side == c.arrowSide) {
                // A narrow tip in the middle of the side, well outside the
                // panel's edge, filled as the panel is.
                EXPECT_LE(outer.last - outer.first, 3);
                EXPECT_NEAR(outer.middle, (side < 2 ? width : height) / 2, 2);
                EXPECT_LT(inner.last - inner.first, 20);
                EXPECT_GE(PixelTest::pixel(context, x, y).a, 200);
            } else {
                // The frame's edge: a grey border line, shorter than the
                // panel a little further in because the corners are round.
                EXPECT_GE(outer.first, inner.first + 2);
                EXPECT_LE(outer.last, inner.last - 2);
                EXPECT_LT(PixelTest::pixel(context, x, y).r, 200);
            }
        }
    }
}

TEST(PopupDrawingTest, WithoutAnArrowNothingIsClearedFromTheFrame)
{
    NSAutoreleaseScope pool;
    auto* popup = NSAutorelease(new NSPopupWindow(NSAutorelease(new NSView(NSMakeRect(0, 0, 120, 60)))));
    place(popup, 3);
    popup->backgroundView()->setArrowEdge(0);
    auto context = CFRef<CGContextRef>::adopt(render(popup));
    ASSERT_TRUE(context);
    PixelTest::expectMatchesReference(context, "popup-frame-no-arrow.png", 3, 20);
}

TEST(PopupDrawingTest, BubbleWithTheArrowOnEachSide)
{
    for (const SideCase& c : kSides) {
        SCOPED_TRACE(c.name);
        NSAutoreleaseScope pool;
        auto* popup = NSAutorelease(new NSBubblePopupWindow(controllerWithViewOfSize(120, 60)));
        place(popup, c.side);
        ASSERT_EQ(popup->arrowEdge(), c.arrow);
        auto context = CFRef<CGContextRef>::adopt(render(popup));
        ASSERT_TRUE(context);
        PixelTest::expectMatchesReference(context, std::string("popup-bubble-") + c.name + ".png", 3, 20);
    }
}

TEST(PopupDrawingTest, BubbleWithoutColourDrawsNothing)
{
    NSAutoreleaseScope pool;
    // Made from a view, as the script bar's popup is: no colour.
    auto* popup = NSAutorelease(new NSBubblePopupWindow(NSAutorelease(new NSView(NSMakeRect(0, 0, 120, 60)))));
    place(popup, 3);
    EXPECT_EQ(popup->backgroundColor(), nullptr);
    auto context = CFRef<CGContextRef>::adopt(render(popup));
    ASSERT_TRUE(context);
    popup->setBackgroundColor(NSColor::colorWithCalibratedWhite(0, 0));
    auto clear = CFRef<CGContextRef>::adopt(render(popup));
    for (auto* drawn : {context.get(), clear.get()})
        for (size_t y = 0; y < CGBitmapContextGetHeight(drawn); y += 7)
            for (size_t x = 0; x < CGBitmapContextGetWidth(drawn); x += 7)
                ASSERT_EQ(PixelTest::pixel(drawn, x, y).a, 0) << x << ", " << y;
}

TEST(PopupDrawingTest, ABubbleWithAnEmptyArrowRectangleIsThePlainBody)
{
    const NSRect body = NSMakeRect(0, 0, 160, 100);
    auto draw = [&](SInt32 edge, NSRect arrow) {
        CGContextRef context = PixelTest::makeContext(160, 100);
        NSGraphicsContext::saveCurrentGraphicsState();
        NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithCGContext(context, NO));
        BubblePopupWindow::DrawPopupBubble(body, edge, arrow, NSColor::colorWithCalibratedWhite(0, 0.7f));
        NSGraphicsContext::restoreCurrentGraphicsState();
        return CFRef<CGContextRef>::adopt(context);
    };
    NSAutoreleaseScope pool;
    auto plain = draw(0, NSZeroRect);
    for (SInt32 edge = 1; edge <= 4; ++edge) {
        SCOPED_TRACE(edge);
        auto drawn = draw(edge, NSMakeRect(60, 40, 0, 24));
        for (size_t y = 0; y < 100; ++y)
            for (size_t x = 0; x < 160; ++x)
                ASSERT_EQ(PixelTest::pixel(drawn, x, y), PixelTest::pixel(plain, x, y)) << x << ", " << y;
    }
    auto arrowed = draw(4, NSMakeRect(60, 76, 24, 24));
    bool differs = false;
    for (size_t y = 0; y < 100 && !differs; ++y)
        for (size_t x = 0; x < 160 && !differs; ++x)
            differs = !(PixelTest::pixel(arrowed, x, y) == PixelTest::pixel(plain, x, y));
    EXPECT_TRUE(differs);
}

TEST(PopupDrawingTest, ArrowTipsReachTheEdgeFacingTheTargetAndPanelsAreOpaque)
{
    for (bool bubble : {false, true})
        for (const ArrowSideCase& c : kArrowSides) {
            SCOPED_TRACE(std::string(bubble ? "bubble " : "frame ") + c.name);
            NSAutoreleaseScope pool;
            NSPopupWindow* popup = bubble
                ? static_cast<NSPopupWindow*>(NSAutorelease(new NSBubblePopupWindow(controllerWithViewOfSize(120, 60))))
                : NSAutorelease(new NSPopupWindow(NSAutorelease(new NSView(NSMakeRect(0, 0, 120, 60)))));
            place(popup, c.side);
            auto context = CFRef<CGContextRef>::adopt(render(popup));
            ASSERT_TRUE(context);
            const int width = int(CGBitmapContextGetWidth(context)), height = int(CGBitmapContextGetHeight(context));
            // Pixels in from that side to the first one the panel covers.
            const bool row = c.arrowSide < 2;
            int depth = 0;
            for (bool found = false; !found && depth < (row ? height : width); ++depth)
                for (int i = 0; i < (row ? width : height) && !found; ++i) {
                    const int x = row ? i : (c.arrowSide == 2 ? depth : width - 1 - depth);
                    const int y = row ? (c.arrowSide == 0 ? height - 1 - depth : depth) : i;
                    found = PixelTest::pixel(context, size_t(x), size_t(y)).a >= 128;
                }
            // The framed popup's background keeps its 10-point offset above
            // its target, so its tip stands that much further in there.
            EXPECT_LE(depth, !bubble && c.side == 0 ? 11 : 7) << "the tip stands at the window's edge";
            // The middle of the panel hides what lies beneath it.
            if (!bubble) {
                EXPECT_EQ(PixelTest::pixel(context, size_t(width / 2), size_t(height / 2)).a, 255);
            }
        }
}
