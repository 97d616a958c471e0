/*
 * Checks the value functions for colours, points, sizes and rectangles, which need no drawing
 * context. Inputs and results are mostly short literals, and expectRect compares a computed
 * rectangle field by field. The comparisons are largely exact, so the numbers are chosen to come
 * out without rounding or to show where a function truncates. Many cases pin down behaviour that a
 * function's name does not tell, such as what happens with empty, negative, oversized or
 * non-finite input.
 */
#include "Units/Cocoa/CGUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace CGUtilities;

namespace {

// A flat rectangle that lets the tables below write four numbers in a row without nested braces
// for origin and size.
struct R {
    CGFloat x, y, w, h;
};

// Compares exactly and goes on after a mismatch, so one run shows all the wrong fields. A failure
// is reported at a line in here, which is why callers that check several cases add a trace with
// the case's name.
void expectRect(CGRect got, R want)
{
    EXPECT_EQ(got.origin.x, want.x);
    EXPECT_EQ(got.origin.y, want.y);
    EXPECT_EQ(got.size.width, want.w);
    EXPECT_EQ(got.size.height, want.h);
}

CGRect rect(R r)
{
    return CGUtilities::CGRectMake(r.x, r.y, r.w, r.h);
}

}   // namespace

TEST(CGUtilitiesGeometryTest, ColourRecords)
{
    // One number sets a grey, with alpha left at 1; two numbers, as further down, are a grey and
    // its alpha.
    const ATSURGBAlphaColor white = CGRGBColorMake(1);
    EXPECT_EQ(CGRGBColorGetLuminosity(white), 1.0F);
    // With green alone the result is that channel's weight.
    EXPECT_EQ(CGRGBColorGetLuminosity(CGRGBColorMake(0, 1, 0, 0.25F)), 0.7152F);
    EXPECT_EQ(CGRGBColorGetLuminosity(CGRGBColorMake(0, 1, 0, 1)), 0.7152F) << "alpha has no effect";
    // The amount is added to red, green and blue, 0.9 + 0.2 = 1.1, and alpha stays at 1. Callers
    // that need a displayable colour have to limit the result themselves.
    const ATSURGBAlphaColor brighter = CGRGBColorAdjustValues(CGRGBColorMake(0.9F, 0.9F, 0.9F, 1), 0.2F);
    EXPECT_TRUE(CGRGBColorCompare(brighter, CGRGBColorMake(1.1F, 1.1F, 1.1F, 1))) << "no clamping";
    EXPECT_TRUE(CGRGBColorCompare(CGRGBColorMake(0.5F, 0.25F), CGRGBColorMake(0.5F, 0.5F, 0.5F, 0.25F)));
    // Adjusting adds to the alpha, 1 - 0.25 = 0.75, while setting replaces it.
    EXPECT_FLOAT_EQ(CGRGBColorAdjustAlpha(kCGRGBColorBlack, -0.25F).alpha, 0.75F);
    EXPECT_EQ(CGRGBColorSetAlpha(kCGRGBColorWhite, 0.5F).alpha, 0.5F);
    EXPECT_FALSE(CGRGBColorCompare(kCGRGBColorClear, kCGRGBColorBlack));
    EXPECT_FLOAT_EQ(DegreesToRadians(180), 3.14159265F);
    EXPECT_FLOAT_EQ(RadiansToDegrees(DegreesToRadians(90)), 90);

    CGColorRef colour = CGColorCreateRGB(CGRGBColorMake(0.25F, 0.5F, 0.75F, 1));
    ASSERT_TRUE(colour);
    EXPECT_EQ(CGColorGetNumberOfComponents(colour), 4u);
    EXPECT_EQ(CGColorGetComponents(colour)[2], 0.75F);
    EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(colour)), kCGColorSpaceModelRGB);
    // A count of 1 means that the colour holds the sole reference to its space; a second one would
    // be a leak for each colour made.
    EXPECT_EQ(CFGetRetainCount(CGColorGetColorSpace(colour)), 1) << "the space was released";
    CGColorRelease(colour);
}

TEST(CGUtilitiesGeometryTest, MakingReadingAndArithmetic)
{
    expectRect(CGUtilities::CGRectMake(), {0, 0, 0, 0});
    expectRect(CGUtilities::CGRectMake(CGUtilities::CGSizeMake(3)), {0, 0, 3, 3});
    expectRect(CGRectZeroOrigin(rect({5, 6, 7, 8})), {0, 0, 7, 8});
    CGRect r = rect({10, 20, 30, 40});
    // Setting a maximum keeps the origin and changes the size: the width becomes 100 - 10 = 90 and
    // the height 30 - 20 = 10.
    CGRectSetMaxX(r, 100);
    CGRectSetMaxY(r, 30);
    expectRect(r, {10, 20, 90, 10});
    // Setting a middle keeps the size and moves the origin instead: 0 - 90 / 2 = -45 and 0 - 10 /
    // 2 = -5.
    CGRectSetMidX(r, 0);
    CGRectSetMidY(r, 0);
    expectRect(r, {-45, -5, 90, 10});
    // A negative width is allowed: the rectangle runs from x 0 to x 10, so its middle is 5 and its
    // minimum 0, although its origin is at 10.
    const CGPoint mid = CGRectGetMidPoint(rect({10, 20, -10, 40}));
    EXPECT_EQ(mid.x, 5);
    EXPECT_EQ(CGRectGetMinPoint(rect({10, 20, -10, 40})).x, 0);
    EXPECT_EQ(CGRectCenter(rect({10, 20, 30, 40})).y, 40);

    EXPECT_TRUE(CGPointCompare(CGPointAdd(CGUtilities::CGPointMake(1, 2), 3), CGUtilities::CGPointMake(4, 5)));
    EXPECT_TRUE(CGPointIsEqual(CGPointSubtract(CGUtilities::CGPointMake(1, 2), 1, 1), CGUtilities::CGPointMake(0, 1)));
    EXPECT_TRUE(CGPointIsZero(CGPointOffset(CGUtilities::CGPointMake(1, -1), -1, 1)));
    // Inverting swaps the two coordinates; it does not change their signs. The size version below
    // does the same.
    EXPECT_TRUE(CGPointCompare(CGPointInvert(CGUtilities::CGPointMake(1, 2)), CGUtilities::CGPointMake(2, 1)));
    // This is not the straight-line distance, which would be 5. The finite results here fit |dx| +
    // |dy| - 1: 3 + 4 - 1 = 6, then -1 for equal points and 0 for direct neighbours.
    EXPECT_EQ(CGPointDistanceBetweenPoints(CGUtilities::CGPointMake(0, 0), CGUtilities::CGPointMake(3, -4)), 6);
    EXPECT_EQ(CGPointDistanceBetweenPoints(CGUtilities::CGPointMake(2, 2), CGUtilities::CGPointMake(2, 2)), -1);
    EXPECT_EQ(CGPointDistanceBetweenPoints(CGUtilities::CGPointMake(0, 0), CGUtilities::CGPointMake(1, 0)), 0);
    // Converting an infinite or NaN value to an integer is undefined in C++, so such input has to
    // give a fixed result, the largest 32-bit integer.
    EXPECT_EQ(CGPointDistanceBetweenPoints(CGUtilities::CGPointMake(0, 0),
                                           CGUtilities::CGPointMake(std::numeric_limits<float>::infinity(), NAN)),
              INT32_MAX)
        << "no undefined conversion";

    // Each amount is taken off once, 10 - 2 and 10 - 3, not once for each side.
    EXPECT_TRUE(CGSizeCompare(CGSizeInset(CGUtilities::CGSizeMake(10, 10), 2, 3), CGUtilities::CGSizeMake(8, 7)));
    EXPECT_TRUE(CGSizeCompare(CGSizeInvert(CGUtilities::CGSizeMake(1, 2)), CGUtilities::CGSizeMake(2, 1)));
    EXPECT_TRUE(CGSizeCompare(CGSizeAdd(CGUtilities::CGSizeMake(1, 2), 1), CGUtilities::CGSizeMake(2, 3)));
    // A size counts as empty when neither side is positive. One zero side is not enough, so 0 x 5
    // is not empty.
    EXPECT_FALSE(CGSizeIsEmpty(CGUtilities::CGSizeMake(0, 5)));
    EXPECT_TRUE(CGSizeIsEmpty(CGUtilities::CGSizeMake(0, 0)));
    EXPECT_TRUE(CGSizeIsEmpty(CGUtilities::CGSizeMake(-1, 0)));
    // Truncation goes toward zero, so -1.7 becomes -1, not -2.
    expectRect(CGRectTruncate(rect({1.7F, -1.7F, 3.9F, 2.2F})), {1, -1, 3, 2});
    EXPECT_TRUE(CGRectCompare(rect({1, 2, 3, 4}), rect({1, 2, 3, 4})));
    // A single number is a fraction of the size taken from each side: 10 of 100 in width and 5 of
    // 50 in height.
    expectRect(CGUtilities::CGRectInset(rect({0, 0, 100, 50}), 0.1F), {10, 5, 80, 40});
    // Only x is looked at: the point's y of 50 lies far outside and does not matter. The y version
    // ignores x in the same way.
    EXPECT_TRUE(CGRectContainsPointX(rect({0, 0, 10, 10}), CGUtilities::CGPointMake(10, 50))) << "max x included";
    EXPECT_FALSE(CGRectContainsPointX(rect({0, 0, 10, 10}), CGUtilities::CGPointMake(10.01F, 0)));
    EXPECT_TRUE(CGRectContainsPointY(rect({0, 0, 10, 10}), CGUtilities::CGPointMake(50, 0)));
}

TEST(CGUtilitiesGeometryTest, Centring)
{
    const CGRect container = rect({100, 200, 50, 30});
    // Half of the spare room goes on each side: 100 + (50 - 10) / 2 = 120 and 200 + (30 - 10) / 2
    // = 210.
    expectRect(CGRectCenter(rect({0, 0, 10, 10}), container), {120, 210, 10, 10});
    EXPECT_EQ(CGRectCenter(rect({0, 0, 60, 10}), container).origin.x, 95) << "a larger rectangle overhangs both sides";
    expectRect(CGRectCenterY(rect({7, 0, 10, 10}), container), {7, 210, 10, 10});
    // The one-axis point forms add half the container's size to the point and leave out the
    // container's origin: 1 + 50 / 2 = 26, and for y 2 + 30 / 2 = 17.
    const CGPoint p = CGPointCenterX(CGUtilities::CGPointMake(1, 2), container);
    EXPECT_EQ(p.x, 26) << "measured from the point";
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(CGPointCenterY(CGUtilities::CGPointMake(1, 2), container).y, 17);
    // The two-axis form does use the container's origin, 100 + 50 / 2 = 125, and ignores where the
    // point was.
    EXPECT_EQ(CGPointCenter(CGUtilities::CGPointMake(1000, 1000), container).x, 125);
}

TEST(CGUtilitiesGeometryTest, Scaling)
{
    using CGUtilities::CGSizeMake;
    struct Case {
        const char* what;
        CGRect result;
        R expected;
    };
    // Fit takes the smaller of the two ratios and fill the larger. For 20 x 40 into 100 x 50 the
    // ratios are 5 and 1.25, so fit gives 25 x 50 and fill 100 x 200. Plain scaling keeps the
    // proportions too, but with a larger square target it returns the rectangle passed in, size
    // included. Scaling to a height leaves a smaller source at its own size. A source without area
    // must still give finite numbers: fit falls back to zero, fill to the target's size.
    const Case cases[] = {
        {"wider source to a square", CGRectScale(CGSizeMake(200, 100), CGSizeMake(100, 100)), {0, 0, 100, 50}},
        {"equal sizes, untruncated",
         CGRectScale(CGSizeMake(100.5F, 100), CGSizeMake(100.5F, 100)),
         {0, 0, 100.5F, 100}},
        {"target wider than the source", CGRectScale(CGSizeMake(50, 25), CGSizeMake(300, 100)), {0, 0, 200, 100}},
        {"square target larger: own size",
         CGRectScale(CGSizeMake(50, 25), CGSizeMake(300, 300), rect({1, 2, 7, 8})),
         {1, 2, 7, 8}},
        {"rect form keeps rect2", CGRectScale(rect({0, 0, 200, 100}), rect({5, 5, 100, 100})), {5, 5, 100, 50}},
        {"to height never enlarges",
         CGRectScaleToHeight(CGSizeMake(200, 100), CGSizeMake(0, 400), rect({3, 4, 0, 0})),
         {3, 4, 200, 100}},
        {"to height",
         CGRectScaleToHeight(CGSizeMake(200, 100), CGSizeMake(0, 50), rect({0, 0, 0, 0})),
         {0, 0, 100, 50}},
        {"to width", CGRectScaleToWidth(CGSizeMake(200, 100), CGSizeMake(50, 0), rect({0, 0, 0, 0})), {0, 0, 50, 25}},
        {"fit: portrait into landscape",
         CGRectScaleToFit(CGSizeMake(20, 40), CGSizeMake(100, 50), rect({1, 1, 0, 0})),
         {1, 1, 25, 50}},
        {"fit enlarges", CGRectScaleToFit(rect({2, 2, 10, 5}), rect({0, 0, 100, 100})), {2, 2, 100, 50}},
        {"fill covers the target", CGRectScaleToFill(CGSizeMake(20, 40), CGSizeMake(100, 50)), {0, 0, 100, 200}},
        {"fill never below the target",
         CGRectScaleToFill(CGSizeMake(200, 100), CGSizeMake(100, 100)),
         {0, 0, 200, 100}},
        // An empty or failed image: no division by zero, no undefined truncation.
        {"scale from a zero height", CGRectScale(CGSizeMake(200, 0), CGSizeMake(100, 50)), {0, 0, 0, 50}},
        {"scale from a zero width", CGRectScale(CGSizeMake(0, 100), CGSizeMake(50, 100)), {0, 0, 50, 0}},
        {"scale from nothing", CGRectScale(CGSizeMake(0, 0), CGSizeMake(100, 50)), {0, 0, 0, 50}},
        {"to height from a zero height",
         CGRectScaleToHeight(CGSizeMake(200, 0), CGSizeMake(10, 50), rect({})),
         {0, 0, 0, 0}},
        {"to width from a zero width",
         CGRectScaleToWidth(CGSizeMake(0, 100), CGSizeMake(10, 50), rect({})),
         {0, 0, 0, 0}},
        {"fit from nothing", CGRectScaleToFit(CGSizeMake(0, 0), CGSizeMake(10, 50), rect({})), {0, 0, 0, 0}},
        {"fill from nothing", CGRectScaleToFill(CGSizeMake(0, 0), CGSizeMake(10, 50)), {0, 0, 10, 50}},
    };
    // The results were computed while the table was being built; the loop only compares them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRect(c.result, c.expected);
    }
    // The size forms must agree with the rectangle forms for the same input.
    EXPECT_TRUE(CGSizeCompare(CGSizeScale(CGSizeMake(200, 100), CGSizeMake(100, 100)), CGSizeMake(100, 50)));
    EXPECT_TRUE(CGSizeCompare(CGSizeScaleToFit(CGSizeMake(20, 40), CGSizeMake(100, 50)), CGSizeMake(25, 50)));
    EXPECT_TRUE(CGSizeCompare(CGSizeScaleToFill(CGSizeMake(20, 40), CGSizeMake(100, 50)), CGSizeMake(100, 200)));
}

TEST(CGUtilitiesGeometryTest, ConstrainClipFlipAndEdges)
{
    const CGRect bounds = rect({0, 0, 100, 100});
    // With false the rectangle is moved and keeps its size: its right edge at 110 is 10 too far,
    // so x goes from 90 to 80. With true it stays in place and is cut to the 10 that fit.
    expectRect(CGRectConstrainX(false, rect({90, 0, 20, 5}), bounds), {80, 0, 20, 5});
    expectRect(CGRectConstrainX(true, rect({90, 0, 20, 5}), bounds), {90, 0, 10, 5});
    {
        SCOPED_TRACE("wider: right-aligned");
        expectRect(CGRectConstrainX(false, rect({-10, 0, 120, 5}), bounds), {-20, 0, 120, 5});
    }
    expectRect(CGRectConstrainY(false, rect({0, -5, 5, 10}), bounds), {0, 0, 5, 10});
    // The form without a flag cuts on both axes: x from -10 to 110 becomes 0 to 100, and y from 95
    // to 105 becomes 95 to 100.
    expectRect(CGRectConstrain(rect({-10, 95, 120, 10}), bounds), {0, 95, 100, 5});

    expectRect(CGRectClipRect(rect({0, 0, 100, 100}), rect({50, 50, 100, 100})), {50, 50, 50, 50});
    // Rectangles that do not overlap give the zero rectangle, not the null rectangle that Quartz's
    // own intersection returns.
    expectRect(CGRectClipRect(rect({0, 0, 10, 10}), rect({20, 20, 5, 5})), {0, 0, 0, 0});
    {
        SCOPED_TRACE("touching only");
        expectRect(CGRectClipRect(rect({0, 0, 10, 10}), rect({10, 0, 5, 5})), {0, 0, 0, 0});
    }
    {
        SCOPED_TRACE("empty stays as it is");
        expectRect(CGRectClipRect(rect({3, 4, 0, 10}), rect({20, 20, 5, 5})), {3, 4, 0, 10});
    }

    // The distance to the container's bottom becomes the distance to its top: 200 - 10 - 30 = 160.
    expectRect(CGRectFlipVertically(rect({5, 10, 20, 30}), rect({0, 0, 100, 200})), {5, 160, 20, 30});
    expectRect(CGRectFlipVertically(rect({5, 10, 20, 30})), {5, 0, 20, 30});

    struct Edge {
        CGPoint point;
        SInt32 edge;
    };
    // The codes are 1 and 2 for min x and max x, 3 and 4 for min y and max y, and 0 for no edge,
    // with a margin of 4. In the corners (2, 2) and (98, 98) the y edge wins. A point beyond an
    // edge still counts as on it, as (-50, 50) shows.
    const Edge edges[] = {
        {{50, 50}, 0}, {{2, 50}, 1}, {{98, 50}, 2}, {{50, 2}, 3},
        {{50, 98}, 4}, {{2, 2}, 3},  {{98, 98}, 4}, {{-50, 50}, 1},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.edge);
        EXPECT_EQ(CGRectGetEdgeAtPoint(bounds, e.point, 4), e.edge);
    }
    // The result has the second rectangle's size around the first one's centre, (20, 20): 20 - 40
    // / 2 = 0 and 20 - 10 / 2 = 15. A side can shrink, as the height does here.
    expectRect(CGRectExpand(rect({10, 10, 20, 20}), rect({0, 0, 40, 10})), {0, 15, 40, 10});
}

TEST(CGUtilitiesGeometryTest, QuickDrawConversions)
{
    // Origin and size are truncated before they are added: the right edge is 10 + 30 = 40, whereas
    // adding first would give 41.8 and so 41.
    const Rect qd = CGRectToQD(rect({10.9F, 20.5F, 30.9F, 40.2F}));
    EXPECT_EQ(qd.top, 20);
    EXPECT_EQ(qd.left, 10);
    EXPECT_EQ(qd.bottom, 60);
    EXPECT_EQ(qd.right, 40);
    // QuickDraw coordinates have 16 bits, so 70000 wraps to 70000 - 65536 = 4464 instead of
    // stopping at the limit.
    const Rect wrapped = CGRectToQD(rect({70000, -1.5F, 1, 1}));
    EXPECT_EQ(wrapped.left, SInt16(70000 & 0xFFFF)) << "the low 16 bits";
    EXPECT_EQ(wrapped.top, -1);
    const Rect huge = CGRectToQD(rect({1e30F, NAN, 1, 1}));
    EXPECT_EQ(huge.top, 0) << "no undefined conversion of NaN";
    // A QuickDraw rectangle lists top, left, bottom and right, so the height is 10 - (-5) = 15.
    expectRect(QDRectToCG(Rect{-5, 0, 10, 20}), {0, -5, 20, 15});
    // A QuickDraw point stores the vertical value first, so 3 becomes y and 4 becomes x.
    const CGPoint p = QDPointToCG(Point{3, 4});
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 3);
    const Point back = CGPointToQD(CGUtilities::CGPointMake(4.9F, -3.9F));
    EXPECT_EQ(back.h, 4);
    EXPECT_EQ(back.v, -3);
}
