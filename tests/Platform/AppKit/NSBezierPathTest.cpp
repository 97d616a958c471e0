/*
 * Checks paths first as geometry and then as paint. Shapes are built and compared by bounds,
 * elements and point tests, and winding rules, transforms, reversal and copying are tried on small
 * figures whose results can be worked out by hand. The last test fills, strokes and clips in a
 * bitmap that is current for one scope, then reads single pixels after the scope has closed.
 */
#include "Platform/AppKit/NSBezierPath.h"

#include "Platform/AppKit/NSAffineTransform.h"
#include "Platform/AppKit/NSColor.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

namespace {

using TextTest::CurrentContext;

// Compares with a tolerance of 0.001, as bounds of curves and arcs are computed and seldom exact.
// The four checks do not stop one another, so a failure shows all the values that differ.
void expectRect(NSRect got, CGFloat x, CGFloat y, CGFloat w, CGFloat h)
{
    EXPECT_NEAR(got.origin.x, x, 1e-3);
    EXPECT_NEAR(got.origin.y, y, 1e-3);
    EXPECT_NEAR(got.size.width, w, 1e-3);
    EXPECT_NEAR(got.size.height, h, 1e-3);
}

TEST(NSBezierPathTest, ShapesHaveTheirBoundsAndElements)
{
    expectRect(NSBezierPath::bezierPathWithRect(NSMakeRect(1, 2, 30, 40))->bounds(), 1, 2, 30, 40);
    expectRect(NSBezierPath::bezierPathWithOvalInRect(NSMakeRect(0, 0, 20, 10))->bounds(), 0, 0, 20, 10);
    // Radii beyond half the rectangle are limited; the corners stay inside it.
    NSBezierPath* rounded = NSBezierPath::bezierPathWithRoundedRect(NSMakeRect(0, 0, 20, 10), 50, 50);
    expectRect(rounded->bounds(), 0, 0, 20, 10);
    // The point is inside the rectangle's corner but outside the rounding, so it tells a rounded
    // shape from a plain one with the same bounds.
    EXPECT_FALSE(rounded->containsPoint(NSMakePoint(0.5F, 0.5F)));
    EXPECT_TRUE(rounded->containsPoint(NSMakePoint(10, 5)));
    // With zero radii five elements are enough for a move, three lines and a close, so no curves
    // remain at the corners.
    EXPECT_EQ(NSBezierPath::bezierPathWithRoundedRect(NSMakeRect(0, 0, 20, 10), 0, 0)->elementCount(), 5);

    NSBezierPath* path = NSBezierPath::bezierPath();
    EXPECT_TRUE(path->isEmpty());
    // An empty path reports a zero rectangle; Core Graphics itself would give its null rectangle,
    // whose origin is infinite.
    expectRect(path->bounds(), 0, 0, 0, 0);
    path->moveToPoint(NSMakePoint(0, 0));
    path->lineToPoint(NSMakePoint(10, 0));
    // The end point comes first in the arguments, followed by the two control points.
    path->curveToPoint(NSMakePoint(10, 10), NSMakePoint(15, 0), NSMakePoint(15, 10));
    path->closePath();
    ASSERT_EQ(path->elementCount(), 4);
    NSPoint points[3];
    // A curve fills all three points, with its end point last, unlike the order in which they were
    // passed. A buffer for any element therefore needs room for three.
    EXPECT_EQ(path->elementAtIndex(2, points), NSCurveToBezierPathElement);
    EXPECT_EQ(points[2].x, 10);
    EXPECT_EQ(points[2].y, 10);
    EXPECT_EQ(path->elementAtIndex(3, nullptr), NSClosePathBezierPathElement);
    EXPECT_EQ(path->currentPoint().x, 0);   // back at the subpath's start
    // The control points reach x 15, but the curve itself turns back at 10 * 0.25 + 15 * 0.75 =
    // 13.75.
    EXPECT_GT(path->controlPointBounds().size.width, path->bounds().size.width);
    EXPECT_THROW(path->elementAtIndex(4, nullptr), NSException);

    // An arc of a quarter turn, counter-clockwise from the x axis.
    NSBezierPath* arc = NSBezierPath::bezierPath();
    arc->appendBezierPathWithArcWithCenter(NSMakePoint(0, 0), 10, 0, 90);
    expectRect(arc->bounds(), 0, 0, 10, 10);
    EXPECT_NEAR(arc->currentPoint().x, 0, 1e-4);
    EXPECT_NEAR(arc->currentPoint().y, 10, 1e-4);
    NSBezierPath* clockwise = NSBezierPath::bezierPath();
    // Going clockwise from 0 to 90 degrees takes the long way, 270 degrees through the bottom and
    // the left. It touches all four extremes, so the bounds are those of the full circle.
    clockwise->appendBezierPathWithArcWithCenter(NSMakePoint(0, 0), 10, 0, 90, YES);
    expectRect(clockwise->bounds(), -10, -10, 20, 20);
}

TEST(NSBezierPathTest, WindingTransformReverseAndCopy)
{
    NSBezierPath* ring = NSBezierPath::bezierPathWithRect(NSMakeRect(0, 0, 30, 30));
    // Both rectangles run in the same direction, so a point in the inner one has winding number 2:
    // inside by the non-zero rule, outside by the even-odd rule set below.
    ring->appendBezierPath(NSBezierPath::bezierPathWithRect(NSMakeRect(10, 10, 10, 10)));
    EXPECT_TRUE(ring->containsPoint(NSMakePoint(15, 15)));
    ring->setWindingRule(NSEvenOddWindingRule);
    EXPECT_FALSE(ring->containsPoint(NSMakePoint(15, 15)));
    EXPECT_TRUE(ring->containsPoint(NSMakePoint(5, 5)));

    NSAffineTransform* transform = NSAffineTransform::transform();
    transform->translateXBy(100, 50);
    // The later call acts on points first: 1 * 2 + 100 = 102 and 1 * 2 + 50 = 52. In the other
    // order x would be (1 + 100) * 2 = 202.
    transform->scaleBy(2);
    NSBezierPath* moved = transform->transformBezierPath(NSBezierPath::bezierPathWithRect(NSMakeRect(1, 1, 5, 5)));
    expectRect(moved->bounds(), 102, 52, 10, 10);
    // Inverts a copy, because the original is still needed for the forward step of the round trip.
    NSAffineTransform* inverse = NSAutorelease(transform->copy());
    inverse->invert();
    const NSPoint back = inverse->transformPoint(transform->transformPoint(NSMakePoint(3, 4)));
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, 4, 1e-4);

    NSBezierPath* line = NSBezierPath::bezierPath();
    line->moveToPoint(NSMakePoint(0, 0));
    line->lineToPoint(NSMakePoint(5, 0));
    line->lineToPoint(NSMakePoint(5, 5));
    NSBezierPath* reversed = line->bezierPathByReversingPath();
    // The reversed path ends where the line began, at (0, 0), and begins at its old end, (5, 5).
    EXPECT_EQ(reversed->currentPoint().x, 0);
    NSPoint first[3];
    reversed->elementAtIndex(0, first);
    EXPECT_EQ(first[0].y, 5);
    // Set before copying, to show that a copy carries the drawing attributes as well as the
    // elements.
    line->setLineWidth(3);
    NSBezierPath* copy = NSAutorelease(line->copy());
    EXPECT_TRUE(copy->isEqual(line));
    EXPECT_EQ(copy->lineWidth(), 3);
}

TEST(NSBezierPathTest, FillStrokeAndClipActOnTheCurrentContext)
{
    auto bitmap = CFRef<CGContextRef>::adopt(PixelTest::makeContext(40, 40));
    {
        CurrentContext current(bitmap, false);
        NSColor::redColor()->setFill();
        NSBezierPath::bezierPathWithOvalInRect(NSMakeRect(0, 0, 20, 20))->fill();
        NSColor::blueColor()->setStroke();
        // A stroke of width 1 centred on x 25.5 covers exactly the pixel column 25. On whole
        // coordinates it would cover half of two columns, and the solid blue expected below would
        // not appear.
        NSBezierPath* edge = NSBezierPath::bezierPathWithRect(NSMakeRect(25.5F, 5.5F, 10, 10));
        edge->setLineWidth(1);
        edge->stroke();
        // A clip can be narrowed but not widened again, so the state is saved before it and
        // restored after the fill.
        NSGraphicsContext::saveCurrentGraphicsState();
        NSBezierPath::bezierPathWithRect(NSMakeRect(0, 30, 5, 5))->addClip();
        NSColor::greenColor()->setFill();
        // Fills the whole bitmap, yet just the 5 by 5 clip at (0, 30) may turn green.
        NSBezierPath::fillRect(NSMakeRect(0, 0, 40, 40));
        NSGraphicsContext::restoreCurrentGraphicsState();
    }
    EXPECT_EQ(PixelTest::pixel(bitmap, 10, 10), (PixelTest::RGBA{255, 0, 0, 255}));
    EXPECT_EQ(PixelTest::pixel(bitmap, 1, 1).a, 0);
    EXPECT_EQ(PixelTest::pixel(bitmap, 25, 10), (PixelTest::RGBA{0, 0, 255, 255}));
    EXPECT_EQ(PixelTest::pixel(bitmap, 30, 10).a, 0);
    // Rows are counted from the bottom here, as in the unflipped context, so row 32 lies within
    // the clip's 30 to 35.
    EXPECT_EQ(PixelTest::pixel(bitmap, 2, 32), (PixelTest::RGBA{0, 255, 0, 255}));
    EXPECT_EQ(PixelTest::pixel(bitmap, 10, 32).a, 0);
    // Without a current context nothing happens.
    NSBezierPath::bezierPathWithRect(NSMakeRect(0, 0, 5, 5))->fill();
}

}   // namespace
