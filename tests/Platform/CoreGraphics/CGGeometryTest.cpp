/*
 * Checks rectangle and affine transform functions against values worked out by hand. The rectangle
 * tests go from single edges to special rectangles, then to operations that build new ones, and
 * hand finite results to a shared helper that compares stored fields. Negative sizes run through
 * them, since such a rectangle must behave like its standardised form. The last test carries one
 * transform through applying, inverting and concatenating, so its later checks depend on the
 * earlier ones.
 */
#include "Platform/CoreGraphics/CGAffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Reads the stored fields, not the edge getters, so a result left with a negative size fails even
// if it covers the right area.
void expectRect(CGRect got, CGFloat x, CGFloat y, CGFloat w, CGFloat h)
{
    EXPECT_FLOAT_EQ(got.origin.x, x);
    EXPECT_FLOAT_EQ(got.origin.y, y);
    EXPECT_FLOAT_EQ(got.size.width, w);
    EXPECT_FLOAT_EQ(got.size.height, h);
}

}   // namespace

TEST(CGGeometryTest, EdgesAreStandardisedForNegativeSizes)
{
    struct Case {
        CGRect rect;
        CGFloat minX, midX, maxX, minY, midY, maxY, width, height;
    };
    // In the second row x runs from 10 + -30 = -20 to 10, so the middle is -5 and the width is
    // reported as 30. The third row has no width, so its three x values coincide.
    const Case cases[] = {
        {CGRectMake(10, 20, 30, 40), 10, 25, 40, 20, 40, 60, 30, 40},
        {CGRectMake(10, 20, -30, -40), -20, -5, 10, -20, 0, 20, 30, 40},
        {CGRectMake(0.5F, 0, 0, 1), 0.5F, 0.5F, 0.5F, 0, 0.5F, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect.size.width);
        EXPECT_FLOAT_EQ(CGRectGetMinX(c.rect), c.minX);
        EXPECT_FLOAT_EQ(CGRectGetMidX(c.rect), c.midX);
        EXPECT_FLOAT_EQ(CGRectGetMaxX(c.rect), c.maxX);
        EXPECT_FLOAT_EQ(CGRectGetMinY(c.rect), c.minY);
        EXPECT_FLOAT_EQ(CGRectGetMidY(c.rect), c.midY);
        EXPECT_FLOAT_EQ(CGRectGetMaxY(c.rect), c.maxY);
        EXPECT_FLOAT_EQ(CGRectGetWidth(c.rect), c.width);
        EXPECT_FLOAT_EQ(CGRectGetHeight(c.rect), c.height);
    }
    expectRect(CGRectStandardize(CGRectMake(10, 20, -30, -40)), -20, -20, 30, 40);
}

TEST(CGGeometryTest, EmptyNullAndInfiniteRectangles)
{
    EXPECT_TRUE(CGRectIsEmpty(CGRectZero));
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(0, 0, 5, 0)));
    // A negative width still spans 5 by 2 once standardised; only a zero side makes a rectangle
    // empty.
    EXPECT_FALSE(CGRectIsEmpty(CGRectMake(0, 0, -5, 2)));
    EXPECT_TRUE(CGRectIsNull(CGRectNull));
    EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
    EXPECT_FALSE(CGRectIsNull(CGRectZero));
    EXPECT_TRUE(CGRectIsInfinite(CGRectInfinite));
    EXPECT_TRUE(CGRectContainsPoint(CGRectInfinite, CGPointMake(1e30F, -1e30F)));
    EXPECT_TRUE(CGRectEqualToRect(CGRectMake(10, 20, -30, -40), CGRectMake(-20, -20, 30, 40)));
    EXPECT_TRUE(CGRectEqualToRect(CGRectNull, CGRectIntersection(CGRectZero, CGRectNull)));
}

TEST(CGGeometryTest, InsetOffsetIntegral)
{
    expectRect(CGRectInset(CGRectMake(0, 0, 100, 50), 10, 5), 10, 5, 80, 40);
    expectRect(CGRectInset(CGRectMake(0, 0, 100, 50), -10, -5), -10, -5, 120, 60);
    expectRect(CGRectInset(CGRectMake(100, 50, -100, -50), 10, 5), 10, 5, 80, 40);
    // Taking 6 from both sides of a width of 10 leaves -2, which must give the null rectangle and
    // not a flipped one.
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 10, 10), 6, 0)));
    expectRect(CGRectOffset(CGRectMake(1, 2, 3, 4), 10, -20), 11, -18, 3, 4);
    EXPECT_TRUE(CGRectIsNull(CGRectOffset(CGRectNull, 1, 1)));
    // The origin rounds down and the far edges round up: x 0.5 to 1.5 becomes 0 to 2, and y -0.5
    // to 0.5 becomes -1 to 1.
    expectRect(CGRectIntegral(CGRectMake(0.5F, -0.5F, 1, 1)), 0, -1, 2, 2);
    expectRect(CGRectIntegral(CGRectMake(1, 2, 3, 4)), 1, 2, 3, 4);
}

TEST(CGGeometryTest, IntersectionUnionContainment)
{
    const CGRect a = CGRectMake(0, 0, 100, 100);
    expectRect(CGRectIntersection(a, CGRectMake(50, 50, 100, 100)), 50, 50, 50, 50);
    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(a, CGRectMake(100, 0, 10, 10)))) << "touching edges do not overlap";
    EXPECT_FALSE(CGRectIntersectsRect(a, CGRectMake(100, 0, 10, 10)));
    expectRect(CGRectUnion(a, CGRectMake(150, -10, 10, 10)), 0, -10, 160, 110);
    expectRect(CGRectUnion(CGRectNull, CGRectMake(1, 2, 3, 4)), 1, 2, 3, 4);
    EXPECT_TRUE(CGRectContainsPoint(a, CGPointMake(0, 0)));
    EXPECT_FALSE(CGRectContainsPoint(a, CGPointMake(100, 50))) << "the max edge is outside";
    // Rectangle containment accepts shared max edges, unlike the point test above.
    EXPECT_TRUE(CGRectContainsRect(a, CGRectMake(0, 0, 100, 100)));
    EXPECT_FALSE(CGRectContainsRect(a, CGRectMake(-1, 0, 10, 10)));

    CGRect slice, rest;
    CGRectDivide(a, &slice, &rest, 30, CGRectMaxYEdge);
    expectRect(slice, 0, 70, 100, 30);
    expectRect(rest, 0, 0, 100, 70);
}

TEST(CGGeometryTest, AffineTransformsApplyTheNewStepFirst)
{
    CGAffineTransform t = CGAffineTransformMakeTranslation(10, 20);
    t = CGAffineTransformScale(t, 2, 3);   // scale, then translate
    const CGPoint p = CGPointApplyAffineTransform(CGPointMake(1, 1), t);
    // 1 * 2 + 10 = 12 and 1 * 3 + 20 = 23; translating first would give 22 and 63.
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 23);

    const CGAffineTransform r = CGAffineTransformMakeRotation(float(std::numbers::pi / 2));
    const CGPoint q = CGPointApplyAffineTransform(CGPointMake(1, 0), r);
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.y, 1, 1e-6);

    const CGAffineTransform inverse = CGAffineTransformInvert(t);
    const CGPoint back = CGPointApplyAffineTransform(p, inverse);
    EXPECT_FLOAT_EQ(back.x, 1);
    EXPECT_FLOAT_EQ(back.y, 1);
    const CGAffineTransform singular = CGAffineTransformMakeScale(0, 1);
    // A zero x scale makes the determinant 0, so there is no inverse and the input comes back
    // unchanged.
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGAffineTransformInvert(singular), singular));

    // The quarter turn sends (x, y) to (-y, x), so the result is the bounding box from x -1 to 0
    // and y 0 to 2.
    const CGRect box = CGRectApplyAffineTransform(CGRectMake(0, 0, 2, 1), r);
    EXPECT_NEAR(box.origin.x, -1, 1e-6);
    EXPECT_NEAR(box.size.width, 1, 1e-6);
    EXPECT_NEAR(box.size.height, 2, 1e-6);
    const CGAffineTransform none = CGAffineTransformConcat(t, inverse);
    for (CGFloat value : {none.a - 1, none.b, none.c, none.d - 1, none.tx, none.ty})
        EXPECT_NEAR(value, 0, 1e-5);
}
