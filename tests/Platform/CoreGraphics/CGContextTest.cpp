/*
 * Draws small shapes, images, gradients, patterns and shadows into bitmaps and reads pixels back
 * to check the coordinate, state and compositing rules of the drawing calls. A test sets up
 * transform, clip, colour or shadow first and then draws, since a drawing call uses the state
 * current at that moment. Pixels are read in device coordinates with y up, and their channels are
 * premultiplied, so blue at half alpha reads {0, 0, 128, 128}. The final test draws through a
 * painter onto a Qt image instead, where rows count from the top.
 */
#include "PixelTestSupport.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using PixelTest::pixel;
using PixelTest::RGBA;

namespace {

const RGBA kClear{0, 0, 0, 0};
const RGBA kRed{255, 0, 0, 255};
const RGBA kGreen{0, 255, 0, 255};
const RGBA kBlue{0, 0, 255, 255};

// Adopts what PixelTest::makeContext returns without retaining it again, so the context goes away
// with the last CFRef to it.
CFRef<CGContextRef> makeContext(size_t width, size_t height)
{
    return CFRef<CGContextRef>::adopt(PixelTest::makeContext(width, height));
}

// +1: a 2 x 2 image, red top left, green top right, blue bottom left, white bottom right.
CGImageRef quadrantImage()
{
    // Static because the provider gets the bare address and no release callback: the bytes must
    // outlive the images made from them.
    static const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    auto rgb = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    auto provider = CFRef<CGDataProviderRef>::adopt(CGDataProviderCreateWithData(nullptr, pixels, 16, nullptr));
    // 8 bits a channel, 32 a pixel and 8 bytes a row; two rows make up the 16 bytes given to the
    // provider. The image keeps what it needs of the colour space and provider, so both local
    // references may end here.
    return CGImageCreate(2, 2, 8, 32, 8, rgb, kCGImageAlphaPremultipliedLast, provider, nullptr, false,
                         kCGRenderingIntentDefault);
}

}   // namespace

TEST(CGContextTest, DeviceSpaceIsYUpFromTheBottomLeft)
{
    auto context = makeContext(4, 3);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(pixel(context, 0, 0), kRed);
    // Looks at the memory itself, where the top row comes first. A row is 4 pixels of 4 bytes, so
    // the last of the three rows starts at byte 32.
    const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(context));
    EXPECT_EQ(data[2 * 16 + 0], 255) << "device (0, 0) is the first pixel of the last row";
    EXPECT_EQ(data[0 + 3], 0) << "the first row is the top";
    EXPECT_EQ(pixel(context, 1, 0), kClear);
    // The turn from y-up drawing to top-down memory must not show in the CTM: a fresh context
    // reports the identity, and its clip is the whole bitmap.
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGContextGetCTM(context)));
    const CGRect clip = CGContextGetClipBoundingBox(context);
    EXPECT_FLOAT_EQ(clip.size.width, 4);
    EXPECT_FLOAT_EQ(clip.size.height, 3);
}

TEST(CGContextTest, TransformsMoveUserSpace)
{
    auto context = makeContext(10, 10);
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    // The transform set last is applied to a point first: (1, 1) is scaled to (2, 3) and then
    // moved to (7, 5). With the two calls swapped it would land at (12, 9).
    CGContextTranslateCTM(context, 5, 2);
    CGContextScaleCTM(context, 2, 3);
    CGContextFillRect(context, CGRectMake(0, 0, 1, 1));   // device (5, 2) to (7, 5)
    EXPECT_EQ(pixel(context, 5, 2), kBlue);
    EXPECT_EQ(pixel(context, 6, 4), kBlue);
    // Columns 5 and 6 and rows 2 to 4 are filled, so column 7 and row 5 are the first ones
    // outside.
    EXPECT_EQ(pixel(context, 7, 2), kClear);
    EXPECT_EQ(pixel(context, 5, 5), kClear);
    const CGPoint device = CGContextConvertPointToDeviceSpace(context, CGPointMake(1, 1));
    EXPECT_FLOAT_EQ(device.x, 7);
    EXPECT_FLOAT_EQ(device.y, 5);

    // A flip to y-down, as a flipped view's context has.
    auto flipped = makeContext(10, 10);
    // The pair maps user y to 10 - y, so a rectangle from y 0 to 2 lands on device rows 8 and 9.
    CGContextTranslateCTM(flipped, 0, 10);
    CGContextScaleCTM(flipped, 1, -1);
    CGContextSetRGBFillColor(flipped, 1, 0, 0, 1);
    CGContextFillRect(flipped, CGRectMake(0, 0, 2, 2));
    EXPECT_EQ(pixel(flipped, 0, 9), kRed) << "user (0, 0) is now the top left";
    EXPECT_EQ(pixel(flipped, 0, 0), kClear);
}

TEST(CGContextTest, StateStackRestoresColourTransformAndClip)
{
    auto context = makeContext(10, 10);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 0, 1, 0, 1);
    CGContextTranslateCTM(context, 5, 5);
    CGContextClipToRect(context, CGRectMake(0, 0, 2, 2));
    CGContextSetLineWidth(context, 4);
    // After the translation this covers the whole bitmap, device (0, 0) to (10, 10), so only the
    // clip, device (5, 5) to (7, 7), can hold the green back.
    CGContextFillRect(context, CGRectMake(-5, -5, 10, 10));
    CGContextRestoreGState(context);
    EXPECT_EQ(pixel(context, 5, 5), kGreen);
    EXPECT_EQ(pixel(context, 7, 7), kClear) << "the clip held";
    EXPECT_EQ(pixel(context, 0, 0), kClear);
    CGContextRestoreGState(context);   // unbalanced: ignored
    // With the translation still in force this square would land at (5, 5), and with the clip
    // still in force it could not reach (0, 0). One red pixel there shows that colour, transform
    // and clip were all restored.
    CGContextFillRect(context, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(pixel(context, 0, 0), kRed) << "colour, transform and clip came back";
    EXPECT_EQ(pixel(context, 9, 9), kClear);
}

TEST(CGContextTest, ClipsToPathsWithTheirFillRule)
{
    auto context = makeContext(20, 20);
    // Both rectangles join one path. A point in the inner one lies inside two outlines, which
    // even-odd counts as outside; the nonzero rule would fill it, since both rectangles turn the
    // same way.
    CGContextAddRect(context, CGRectMake(0, 0, 20, 20));
    CGContextAddRect(context, CGRectMake(5, 5, 10, 10));
    CGContextEOClip(context);
    EXPECT_TRUE(CGContextIsPathEmpty(context)) << "clipping uses up the path";
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(pixel(context, 2, 2), kBlue);
    EXPECT_EQ(pixel(context, 10, 10), kClear) << "the even-odd hole";
    // The box spans the outer rectangle: a hole in the clip does not make it smaller.
    const CGRect box = CGContextGetClipBoundingBox(context);
    EXPECT_FLOAT_EQ(box.size.width, 20);
}

TEST(CGContextTest, PathsStayWhereTheyWereAddedUnderAnyCTM)
{
    auto context = makeContext(20, 20);
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, 10, 10);
    CGContextScaleCTM(context, 5, 5);
    CGContextAddRect(context, CGRectMake(0, 0, 1, 1));   // device (10, 10) to (15, 15)
    // The current path is not part of the saved state. The restore takes back the CTM and leaves
    // the rectangle where it was added.
    CGContextRestoreGState(context);
    // The CTM is the identity again, so the box reads in device units: 5 wide, where the scaled
    // user space would call it 1.
    const CGRect box = CGContextGetPathBoundingBox(context);
    EXPECT_FLOAT_EQ(box.origin.x, 10);
    EXPECT_FLOAT_EQ(box.size.width, 5);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillPath(context);
    EXPECT_EQ(pixel(context, 12, 12), kRed);
    EXPECT_EQ(pixel(context, 8, 8), kClear);
    EXPECT_TRUE(CGContextIsPathEmpty(context));

    // A stroke's width is in the user space of the stroke.
    CGContextScaleCTM(context, 4, 4);
    // At scale 4 the line runs along device y 2 and its width of 1 becomes 4, covering rows 0 to
    // 3. Row 4 is the first one left clear.
    CGContextMoveToPoint(context, 0, 0.5F);
    CGContextAddLineToPoint(context, 5, 0.5F);
    CGContextSetLineWidth(context, 1);
    CGContextSetRGBStrokeColor(context, 0, 1, 0, 1);
    CGContextStrokePath(context);
    EXPECT_EQ(pixel(context, 3, 0), kGreen);
    EXPECT_EQ(pixel(context, 3, 3), kGreen);
    EXPECT_EQ(pixel(context, 3, 4), kClear);
}

TEST(CGContextTest, ArcsRunCounterClockwiseInYUpSpace)
{
    auto context = makeContext(40, 40);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    // A quarter pie from the x axis to the y axis: the top right quarter.
    CGContextMoveToPoint(context, 20, 20);
    // The final 0 asks for counterclockwise. The arc joins the current point by a straight line,
    // so starting at the centre and closing the path makes a wedge rather than a segment.
    CGContextAddArc(context, 20, 20, 15, 0, float(std::numbers::pi / 2), 0);
    CGContextClosePath(context);
    CGContextFillPath(context);
    EXPECT_EQ(pixel(context, 25, 25), kRed);
    EXPECT_EQ(pixel(context, 15, 25), kClear);
    EXPECT_EQ(pixel(context, 25, 15), kClear);
    // Clockwise from 0 to pi/2 is the other three quarters.
    CGContextMoveToPoint(context, 20, 20);
    // The same two angles with the flag at 1 go the long way round, from 0 down through -pi/2 and
    // pi, a turn of 270 degrees.
    CGContextAddArc(context, 20, 20, 15, 0, float(std::numbers::pi / 2), 1);
    CGContextClosePath(context);
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    CGContextFillPath(context);
    EXPECT_EQ(pixel(context, 15, 25), kBlue);
    EXPECT_EQ(pixel(context, 25, 15), kBlue);
    // Still red from the first fill: the larger wedge must leave the first quarter alone.
    EXPECT_EQ(pixel(context, 25, 25), kRed);
    // A whole turn in either direction is a full circle.
    auto full = makeContext(40, 40);
    // Start and end are the same point on the circle, the end being two pi as a float. The sweep
    // must come out as a full turn and not collapse to nothing, even though the clockwise flag
    // runs against the growing angle.
    CGContextAddArc(full, 20, 20, 15, 0, 6.2831855F, 1);
    CGContextFillPath(full);
    EXPECT_EQ(pixel(full, 10, 20).a, 255);
    EXPECT_EQ(pixel(full, 30, 20).a, 255);
    EXPECT_EQ(pixel(full, 20, 30).a, 255);
}

TEST(CGContextTest, ArcToPointRoundsACorner)
{
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathMoveToPoint(path, nullptr, 0, 0);
    // Rounds the corner at (10, 0), between the line coming from (0, 0) and the one going on to
    // (10, 10). At a right angle the lines are touched one radius from the corner, so the arc runs
    // from (6, 0) to (10, 4) around the centre (6, 4).
    CGPathAddArcToPoint(path, nullptr, 10, 0, 10, 10, 4);
    const CGPoint end = CGPathGetCurrentPoint(path);
    EXPECT_NEAR(end.x, 10, 1e-4);
    EXPECT_NEAR(end.y, 4, 1e-4) << "the arc ends where it meets the second line";
    const CGRect box = CGPathGetPathBoundingBox(path);
    EXPECT_NEAR(CGRectGetMaxX(box), 10, 1e-3);
    // Inside the sharp corner but outside the rounded one: the point is about 4.95 from the arc's
    // centre at (6, 4), and the radius is 4.
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, CGPointMake(9.5F, 0.5F), false));
    CGPathRelease(path);
    // Without a current point nothing is added.
    CGMutablePathRef empty = CGPathCreateMutable();
    // The line after it needs a current point too, so the path is still empty after both calls.
    CGPathAddArcToPoint(empty, nullptr, 10, 0, 10, 10, 4);
    CGPathAddLineToPoint(empty, nullptr, 5, 5);
    EXPECT_TRUE(CGPathIsEmpty(empty));
    CGPathRelease(empty);
}

TEST(CGContextTest, ImagesDrawUpright)
{
    auto image = CFRef<CGImageRef>::adopt(quadrantImage());
    auto context = makeContext(4, 4);
    // Without interpolation each image pixel becomes a plain 2 x 2 block, so the corners can be
    // compared exactly instead of with a tolerance.
    CGContextSetInterpolationQuality(context, kCGInterpolationNone);
    CGContextDrawImage(context, CGRectMake(0, 0, 4, 4), image);
    EXPECT_EQ(pixel(context, 0, 3), kRed) << "the first row lands at the top";
    EXPECT_EQ(pixel(context, 3, 3), kGreen);
    EXPECT_EQ(pixel(context, 0, 0), kBlue);
    EXPECT_EQ(pixel(context, 3, 0), (RGBA{255, 255, 255, 255}));

    // In a flipped user space the image shows upside down, as on the platform.
    auto flipped = makeContext(2, 2);
    CGContextTranslateCTM(flipped, 0, 2);
    CGContextScaleCTM(flipped, 1, -1);
    CGContextDrawImage(flipped, CGRectMake(0, 0, 2, 2), image);
    // The image's top follows growing user y, which now points down the bitmap, so the red first
    // pixel ends up at the bottom left.
    EXPECT_EQ(pixel(flipped, 0, 0), kRed);

    // Tiles repeat over the clip from the rectangle's origin.
    auto tiled = makeContext(6, 6);
    CGContextClipToRect(tiled, CGRectMake(0, 0, 6, 4));
    // Tiles of 2 x 2 are laid out from (1, 1) both ways. A tile's top left, red, falls on odd x
    // and even y, and its bottom right, white, on even x and odd y; (0, 0) is the top right of the
    // tile before, so green.
    CGContextDrawTiledImage(tiled, CGRectMake(1, 1, 2, 2), image);
    EXPECT_EQ(pixel(tiled, 1, 2), kRed);
    EXPECT_EQ(pixel(tiled, 3, 2), kRed);
    EXPECT_EQ(pixel(tiled, 2, 1), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(pixel(tiled, 0, 0), kGreen) << "the tile before the origin";
    EXPECT_EQ(pixel(tiled, 1, 4), kClear) << "outside the clip";
}

TEST(CGContextTest, GradientsFillTheClipBetweenTheirEnds)
{
    auto rgb = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    // Two RGBA colours, opaque red and opaque blue. With null locations they are spread evenly,
    // which for two means the start and the end.
    const CGFloat components[] = {1, 0, 0, 1, 0, 0, 1, 1};
    auto gradient = CFRef<CGGradientRef>::adopt(CGGradientCreateWithColorComponents(rgb, components, nullptr, 2));
    auto context = makeContext(100, 10);
    CGContextDrawLinearGradient(context, gradient, CGPointMake(20, 0), CGPointMake(80, 0), 0);
    EXPECT_EQ(pixel(context, 10, 5), kClear) << "nothing before the start without the option";
    EXPECT_EQ(pixel(context, 90, 5), kClear);
    EXPECT_TRUE(PixelTest::near(pixel(context, 20, 5), kRed, 8));
    EXPECT_TRUE(PixelTest::near(pixel(context, 79, 5), kBlue, 8));
    // x 50 is half way from 20 to 80, so red and blue each give half.
    EXPECT_TRUE(PixelTest::near(pixel(context, 50, 5), (RGBA{128, 0, 128, 255}), 6));
    auto extended = makeContext(100, 10);
    CGContextDrawLinearGradient(extended, gradient, CGPointMake(20, 0), CGPointMake(80, 0),
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    EXPECT_EQ(pixel(extended, 5, 5), kRed);
    EXPECT_EQ(pixel(extended, 95, 5), kBlue);

    auto radial = makeContext(60, 60);
    // Both circles share a centre and the first has radius 0, so colour goes by distance alone:
    // red in the middle, almost blue some 19 pixels out, and nothing at 25, as neither extending
    // option is set.
    CGContextDrawRadialGradient(radial, gradient, CGPointMake(30, 30), 0, CGPointMake(30, 30), 20, 0);
    EXPECT_TRUE(PixelTest::near(pixel(radial, 30, 30), kRed, 10));
    EXPECT_TRUE(PixelTest::near(pixel(radial, 30, 49), kBlue, 20));
    EXPECT_EQ(pixel(radial, 30, 55), kClear) << "nothing beyond the end circle";
    EXPECT_EQ(pixel(radial, 2, 2), kClear);
}

TEST(CGContextTest, BlendModesCombineWithWhatIsThere)
{
    struct Case {
        const char* name;
        CGBlendMode mode;
        RGBA expected;
    };
    // Source: opaque (0.5, 0.5, 0) over a destination of opaque (1, 0.25, 0).
    const Case cases[] = {
        {"normal", kCGBlendModeNormal, {128, 128, 0, 255}},
        {"multiply", kCGBlendModeMultiply, {128, 32, 0, 255}},
        {"screen", kCGBlendModeScreen, {255, 159, 0, 255}},
        {"darken", kCGBlendModeDarken, {128, 64, 0, 255}},
        {"lighten", kCGBlendModeLighten, {255, 128, 0, 255}},
        {"difference", kCGBlendModeDifference, {127, 64, 0, 255}},
        {"copy", kCGBlendModeCopy, {128, 128, 0, 255}},
        {"clear", kCGBlendModeClear, {0, 0, 0, 0}},
        {"destination over", kCGBlendModeDestinationOver, {255, 64, 0, 255}},
        {"plus lighter", kCGBlendModePlusLighter, {255, 191, 0, 255}},
    };
    // The green channel tells the modes apart, with 0.5 drawn over 0.25: multiply gives 0.125 or
    // 32, screen 0.5 + 0.25 - 0.125 = 0.625 or 159, difference 0.25 or 64, and plus lighter 0.75
    // or 191.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = makeContext(2, 2);
        CGContextSetRGBFillColor(context, 1, 0.25F, 0, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 2, 2));
        CGContextSetBlendMode(context, c.mode);
        CGContextSetRGBFillColor(context, 0.5F, 0.5F, 0, 1);
        // Fills the left column only. Copy and clear replace what is there, so the right column
        // has to show that they stop at the shape's edge and do not wipe the rest of the clip.
        CGContextFillRect(context, CGRectMake(0, 0, 1, 2));
        EXPECT_TRUE(PixelTest::near(pixel(context, 0, 0), c.expected, 2)) << pixel(context, 0, 0);
        EXPECT_EQ(pixel(context, 1, 0), (RGBA{255, 64, 0, 255})) << "outside the shape nothing changes";
    }
}

TEST(CGContextTest, AlphaAndClearRect)
{
    auto context = makeContext(4, 4);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 4, 4));
    CGContextSetAlpha(context, 0.5F);
    CGContextSetShadow(context, CGSizeMake(1, 1), 0);
    CGContextSetBlendMode(context, kCGBlendModeMultiply);
    CGContextClearRect(context, CGRectMake(0, 0, 2, 4));
    EXPECT_EQ(pixel(context, 0, 0), kClear) << "clearing ignores alpha, blend mode and shadow";
    EXPECT_EQ(pixel(context, 2, 0), kRed);
    CGContextSetBlendMode(context, kCGBlendModeNormal);
    // A null colour turns the shadow off, so the blue square is drawn alone. The alpha of 0.5 is
    // still set, which is why opaque blue over a cleared pixel reads as half.
    CGContextSetShadowWithColor(context, CGSizeZero, 0, nullptr);
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 1, 1));
    EXPECT_TRUE(PixelTest::near(pixel(context, 0, 0), (RGBA{0, 0, 128, 128}), 1));
}

TEST(CGContextTest, ShadowOffsetStaysInDeviceSpace)
{
    // The same shadow under three CTMs: the shadow is always 6 right and 6 down
    // from the shape, whatever the CTM does to the shape.
    struct Case {
        const char* name;
        CGAffineTransform ctm;
    };
    const Case cases[] = {
        {"identity", CGAffineTransformIdentity},
        {"scaled", CGAffineTransformMakeScale(3, 3)},
        {"rotated", CGAffineTransformMakeRotation(float(std::numbers::pi / 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = makeContext(60, 60);
        CGContextTranslateCTM(context, 30, 30);
        CGContextConcatCTM(context, c.ctm);
        auto red = CFRef<CGColorRef>::adopt(CGColorCreateGenericRGB(1, 0, 0, 1));
        CGContextSetShadowWithColor(context, CGSizeMake(6, -6), 0, red);
        CGContextSetRGBFillColor(context, 0, 0, 1, 1);
        CGContextFillRect(context, CGRectMake(-2, -2, 4, 4));
        // The square is centred on the user origin, so its middle is at device (30, 30) under each
        // CTM and the same offsets can be probed in all three cases. Scaled by 3 it spans 24 to
        // 36, so the probe at (36, 24) is just outside the shape and can only be shadow.
        const CGRect shape = CGContextConvertRectToDeviceSpace(context, CGRectMake(-2, -2, 4, 4));
        const size_t cx = size_t(CGRectGetMidX(shape)), cy = size_t(CGRectGetMidY(shape));
        EXPECT_EQ(pixel(context, cx, cy), kBlue);
        EXPECT_EQ(pixel(context, cx + 6, cy - 6), kRed) << "offset (6, -6) is right and down in device space";
        EXPECT_EQ(pixel(context, cx - 6, cy + 6), kClear);
    }
}

TEST(CGContextTest, ShadowBlurIsNotScaledByTheCTM)
{
    // Returns the shadow's alpha in 16 pixels, from x 44 up to the shape's left edge at 60, for a
    // context scaled by the given factor.
    auto measure = [](CGFloat scale) {
        auto context = makeContext(120, 60);
        CGContextScaleCTM(context, scale, scale);
        CGContextSetShadow(context, CGSizeMake(0, 0), 10);
        CGContextSetRGBFillColor(context, 0, 0, 0, 0);   // a clear shape casts no shadow...
        CGContextFillRect(context, CGRectMake(0, 0, 1, 1));
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);   // ...an opaque one does
        // Dividing by the scale puts the shape at device (60, 0) to (120, 60) under either CTM, so
        // a difference between the two profiles can only come from the blur.
        CGContextFillRect(context, CGRectMake(60 / scale, 0, 60 / scale, 60 / scale));
        // The shadow's edge profile left of x = 60, where only the shadow lies.
        std::vector<int> profile;
        for (size_t x = 44; x < 60; ++x)
            profile.push_back(pixel(context, x, 30).a);
        return profile;
    };
    const std::vector<int> plain = measure(1);
    const std::vector<int> scaled = measure(2);
    EXPECT_GT(plain.back(), 30) << "the shadow reaches out of the shape";
    // front() is x 44, farthest from the shape, and back() is x 59, right beside it.
    EXPECT_LT(plain.front(), plain.back());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_NEAR(plain[i], scaled[i], 3) << "at " << i;
}

TEST(CGContextTest, TransparencyLayerCastsOneShadow)
{
    // Draws two overlapping rectangles, with or without a layer around them. The shadow is set
    // before the layer begins, so it applies to the layer as a whole; inside, drawing starts with
    // no shadow.
    auto draw = [](bool layer) {
        auto context = makeContext(80, 50);
        CGContextSetShadowWithColor(context, CGSizeMake(0, -20), 0,
                                    CFRef<CGColorRef>::adopt(CGColorCreateGenericGray(0, 0.5F)));
        if (layer)
            CGContextBeginTransparencyLayer(context, nullptr);
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        CGContextFillRect(context, CGRectMake(10, 25, 40, 20));
        CGContextFillRect(context, CGRectMake(30, 25, 40, 20));
        if (layer)
            CGContextEndTransparencyLayer(context);
        return context;
    };
    // Two half-alpha shadows laid over each other come to 1 - 0.5 x 0.5 = 0.75, about 191. The
    // layer's single shadow stays at 128, in the overlap as well as beside it.
    auto separate = draw(false);
    auto together = draw(true);
    // Where the two shapes' shadows overlap (x 30...50, 20 below them).
    EXPECT_GT(pixel(separate, 40, 10).a, pixel(together, 40, 10).a) << "two shadows darken their overlap";
    EXPECT_EQ(pixel(together, 40, 10).a, pixel(together, 15, 10).a) << "one shadow is even";
    EXPECT_NEAR(pixel(together, 40, 10).a, 128, 1);
    EXPECT_EQ(pixel(together, 40, 30), kRed);
    EXPECT_EQ(pixel(together, 5, 10), kClear);
}

TEST(CGContextTest, LayersCompositeWithTheAlphaOfTheirBeginning)
{
    auto context = makeContext(10, 10);
    // Must be set before the layer begins. Inside, alpha starts again at 1, so the blue squares
    // are opaque and the half is applied once, at the end. Filled directly, their overlap at (4,
    // 4) would reach about 191 instead of 128.
    CGContextSetAlpha(context, 0.5F);
    CGContextBeginTransparencyLayer(context, nullptr);
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 6, 6));
    CGContextFillRect(context, CGRectMake(3, 3, 6, 6));
    // A change inside the layer must neither alter how the layer is composited nor last beyond its
    // end.
    CGContextSetAlpha(context, 1);
    CGContextEndTransparencyLayer(context);
    EXPECT_TRUE(PixelTest::near(pixel(context, 4, 4), (RGBA{0, 0, 128, 128}), 1))
        << "the overlap is no darker: the layer is composited once";
    EXPECT_TRUE(PixelTest::near(pixel(context, 1, 1), (RGBA{0, 0, 128, 128}), 1));
    EXPECT_EQ(pixel(context, 8, 1), kClear);
    CGContextEndTransparencyLayer(context);   // unbalanced: ignored
    CGContextFillRect(context, CGRectMake(8, 0, 1, 1));
    EXPECT_TRUE(PixelTest::near(pixel(context, 8, 0), (RGBA{0, 0, 0, 128}), 1))
        << pixel(context, 8, 0) << ": the state of the beginning came back, black at half alpha";
}

TEST(CGContextTest, GreyAndAlphaOnlyContexts)
{
    auto gray = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceGray());
    // One byte a pixel and no alpha: 5 pixels fill the 5-byte row.
    auto grey = CFRef<CGContextRef>::adopt(CGBitmapContextCreate(nullptr, 5, 3, 8, 5, gray, kCGImageAlphaNone));
    ASSERT_TRUE(grey);
    CGContextSetGrayFillColor(grey, 0.5F, 1);
    CGContextFillRect(grey, CGRectMake(0, 0, 1, 1));
    const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(grey));
    // Device row 0 is the last of three rows in memory, and the stride is asked of the context
    // instead of being assumed.
    EXPECT_NEAR(data[2 * CGBitmapContextGetBytesPerRow(grey)], 128, 1);
    EXPECT_EQ(data[0], 0);

    // Alpha-only takes no colour space, and a row size of 0 leaves the stride to the context. Only
    // coverage is stored, so white at alpha 0.5 is kept as 128.
    auto mask = CFRef<CGContextRef>::adopt(CGBitmapContextCreate(nullptr, 4, 4, 8, 0, nullptr, kCGImageAlphaOnly));
    ASSERT_TRUE(mask);
    CGContextSetRGBFillColor(mask, 1, 1, 1, 0.5F);
    CGContextFillRect(mask, CGRectMake(0, 0, 4, 4));
    EXPECT_NEAR(static_cast<const uint8_t*>(CGBitmapContextGetData(mask))[0], 128, 1);
}

TEST(CGContextTest, ColouredPatternsTileTheFill)
{
    // Version 0, a callback that draws one cell, and no release callback, as the pattern is
    // created with a null info pointer that needs no freeing.
    CGPatternCallbacks callbacks{0,
                                 [](void*, CGContextRef cell) {
                                     CGContextSetRGBFillColor(cell, 1, 0, 0, 1);
                                     CGContextFillRect(cell, CGRectMake(0, 0, 2, 2));
                                 },
                                 nullptr};
    auto pattern =
        CFRef<CGPatternRef>::adopt(CGPatternCreate(nullptr, CGRectMake(0, 0, 4, 4), CGAffineTransformIdentity, 4, 4,
                                                   kCGPatternTilingConstantSpacing, true, &callbacks));
    ASSERT_TRUE(pattern);
    // The pattern brings its own colours, so its space has no base space and the one component
    // passed with it is alpha.
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreatePattern(nullptr));
    auto context = makeContext(8, 8);
    // The fill space has to be a pattern space before the pattern is set as the fill.
    CGContextSetFillColorSpace(context, space);
    const CGFloat alpha = 1;
    CGContextSetFillPattern(context, pattern, &alpha);
    CGContextFillRect(context, CGRectMake(0, 0, 8, 8));
    // Cells repeat every 4 pixels and paint their lower left 2 x 2, so a pixel is red when x and y
    // are both below 2 modulo 4: (5, 1) comes to (1, 1) and is red, (7, 7) comes to (3, 3) and is
    // clear.
    EXPECT_EQ(pixel(context, 0, 0), kRed);
    EXPECT_EQ(pixel(context, 4, 4), kRed);
    EXPECT_EQ(pixel(context, 5, 1), kRed);
    EXPECT_EQ(pixel(context, 2, 2), kClear);
    EXPECT_EQ(pixel(context, 7, 7), kClear);
}

TEST(CGContextTest, ShadowScenesMatchTheirReferences)
{
    // Left: a square under a rotated and scaled CTM casting a soft shadow down
    // and right. Right: two overlapping discs in one transparency layer, one
    // shadow for both. Below: a radial and a linear gradient.
    auto context = makeContext(200, 140);
    // An opaque white ground, so that soft shadows and edges blend over a known colour.
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 200, 140));

    // The transform and shadow of this figure end with its restore; the later figures are placed
    // in plain device coordinates.
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, 50, 95);
    CGContextRotateCTM(context, float(std::numbers::pi / 6));
    CGContextScaleCTM(context, 2, 1.5F);
    CGContextSetShadowWithColor(context, CGSizeMake(6, -8), 8,
                                CFRef<CGColorRef>::adopt(CGColorCreateGenericRGB(0, 0, 0, 0.6F)));
    CGContextSetRGBFillColor(context, 0.2F, 0.5F, 0.9F, 1);
    CGContextFillRect(context, CGRectMake(-12, -12, 24, 24));
    CGContextRestoreGState(context);

    CGContextSaveGState(context);
    CGContextSetShadowWithColor(context, CGSizeMake(4, -6), 10,
                                CFRef<CGColorRef>::adopt(CGColorCreateGenericRGB(0.3F, 0, 0, 0.7F)));
    CGContextBeginTransparencyLayer(context, nullptr);
    CGContextSetRGBFillColor(context, 0.95F, 0.6F, 0.1F, 1);
    CGContextFillEllipseInRect(context, CGRectMake(115, 70, 45, 45));
    // This disc is not opaque, so the first one shows through where they overlap, while the shadow
    // is cast by what the layer holds at its end.
    CGContextSetRGBFillColor(context, 0.9F, 0.2F, 0.3F, 0.8F);
    CGContextFillEllipseInRect(context, CGRectMake(140, 80, 45, 45));
    CGContextEndTransparencyLayer(context);
    CGContextRestoreGState(context);

    auto rgb = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    const CGFloat components[] = {1, 1, 0.6F, 1, 0.1F, 0.4F, 0.2F, 1};
    auto gradient = CFRef<CGGradientRef>::adopt(CGGradientCreateWithColorComponents(rgb, components, nullptr, 2));
    // The circles have different centres, (40, 30) and (45, 28), so the bright spot sits off the
    // middle of the disc.
    CGContextDrawRadialGradient(context, gradient, CGPointMake(40, 30), 2, CGPointMake(45, 28), 25, 0);
    CGContextSaveGState(context);
    // The linear gradient paints all of the clip between its ends, so this clip is what makes it a
    // rectangle. The axis joins opposite corners, and the other two corners project between its
    // ends, so the rectangle is filled without the extending options.
    CGContextClipToRect(context, CGRectMake(90, 10, 100, 40));
    CGContextDrawLinearGradient(context, gradient, CGPointMake(90, 10), CGPointMake(190, 50), 0);
    CGContextRestoreGState(context);

    PixelTest::expectMatchesReference(context, "shadow-scenes.png", 3, 20);
}

TEST(CGContextTest, ShadowsAreTheSameUnderAClipThatHidesNothing)
{
    // Without a clip a shadow is blended straight into the bitmap; under one
    // the painter composites it: both give the same pixels, for small and
    // large blurs, and for shapes whose shadow runs off each edge.
    struct Case {
        const char* name;
        CGRect shape;
        CGFloat blur;
    };
    const Case cases[] = {
        {"inside, blur 4", CGRectMake(30, 30, 40, 30), 4},         {"inside, blur 40", CGRectMake(30, 30, 40, 30), 40},
        {"off the left", CGRectMake(-20, 20, 40, 30), 12},         {"off the right", CGRectMake(80, 20, 40, 30), 40},
        {"off the top", CGRectMake(30, 70, 40, 30), 12},           {"off the bottom", CGRectMake(30, -15, 40, 30), 40},
        {"beyond every edge", CGRectMake(-10, -10, 120, 110), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Draws one scene with the clip and the shadow switched separately, so that two results
        // differ by a single setting.
        auto draw = [&c](bool clipped, bool shadowed = true) {
            auto context = makeContext(100, 90);
            CGContextSetRGBFillColor(context, 0.9F, 0.9F, 0.8F, 1);
            CGContextFillRect(context, CGRectMake(0, 0, 100, 90));
            // Spans -50 to 150 both ways and so contains the whole 100 x 90 bitmap.
            if (clipped)
                CGContextClipToRect(context, CGRectMake(-50, -50, 200, 200));
            if (shadowed)
                CGContextSetShadowWithColor(context, CGSizeMake(5, -7), c.blur,
                                            CFRef<CGColorRef>::adopt(CGColorCreateGenericRGB(0.2F, 0, 0.4F, 0.6F)));
            CGContextSetRGBFillColor(context, 0.1F, 0.6F, 0.3F, 0.7F);
            CGContextFillRect(context, c.shape);
            return context;
        };
        auto direct = draw(false);
        auto composited = draw(true);
        // The scene without its shadow. Without it the comparison would also pass if both ways of
        // drawing left the shadow out.
        auto plain = draw(false, false);
        int worst = 0, shaded = 0;
        for (size_t y = 0; y < 90; ++y) {
            for (size_t x = 0; x < 100; ++x) {
                const RGBA a = pixel(direct, x, y), b = pixel(composited, x, y);
                // Keeps the largest difference seen in any channel of any pixel, so one stray
                // pixel is enough to fail; a step of 1 is let through.
                worst = std::max(
                    {worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
                shaded += a != pixel(plain, x, y);
            }
        }
        EXPECT_LE(worst, 1);
        EXPECT_GT(shaded, 100);   // the shadow was drawn at all
    }
}

// Over a painter with a backdrop, a clear leaves what lies beneath, placed by
// the backdrop's origin, and only inside the clip; without one it leaves
// transparency.
TEST(CGContextTest, ClearingOverABackdropLeavesWhatLiesBeneath)
{
    QImage surface(20, 10, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::white);
    QImage beneath(40, 10, QImage::Format_ARGB32_Premultiplied);
    beneath.fill(Qt::red);
    // Red up to x 19 and blue from 20 on. With the surface standing at x 15 the change falls at
    // surface x 5, between the pixels read at 3 and 6, so a wrong offset or sign shows.
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x)
            beneath.setPixel(x, y, qRgb(0, 0, 255));
    QPainter painter(&surface);
    CGContextRef context = CGContextCreateWithQPainter(&painter, 10);
    // The surface stands at x 15 of what lies beneath.
    CGContextSetClearBackdrop(context, beneath, QPointF(-15, 0));
    // The clip below ends at x 18 and the second clear is at x 19, so the clip has to be undone
    // before it.
    CGContextSaveGState(context);
    CGContextClipToRect(context, CGRectMake(2, 0, 16, 10));
    CGContextClearRect(context, CGRectMake(0, 0, 20, 10));
    CGContextRestoreGState(context);
    // An empty image takes the backdrop away, so the clear that follows has nothing to put in
    // place and leaves alpha 0.
    CGContextSetClearBackdrop(context, QImage(), QPointF());
    CGContextClearRect(context, CGRectMake(19, 0, 1, 10));
    // The context draws through the painter, so it is released first, and the painter is ended
    // before the surface is read.
    CGContextRelease(context);
    painter.end();
    EXPECT_EQ(surface.pixel(0, 5), qRgb(255, 255, 255)) << "outside the clip";
    EXPECT_EQ(surface.pixel(3, 5), qRgb(255, 0, 0)) << "beneath x 18";
    EXPECT_EQ(surface.pixel(6, 5), qRgb(0, 0, 255)) << "beneath x 21";
    EXPECT_EQ(qAlpha(surface.pixel(19, 5)), 0) << "no backdrop: clear";
}
