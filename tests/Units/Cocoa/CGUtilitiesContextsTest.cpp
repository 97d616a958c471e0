/*
 * Draws into small bitmaps and reads single pixels back to pin down bitmap creation, transforms,
 * gradients, patterns, the AppKit bridge and compositing passes. Pixel rows count from the bottom,
 * as in Quartz, so row 0 is the lowest. Images that come back with a reference are adopted into
 * CFRef, which releases them. The AppKit checks share one piece of global state, the current
 * NSGraphicsContext, and clear it first so that a close has a known state to bring back.
 */
#include "Units/Cocoa/CGUtilities.h"

#include "CGUtilitiesTestSupport.h"
#include "Platform/AppKit/NSGraphicsContext.h"

#include <gtest/gtest.h>

using namespace CGUtilities;
using PixelTest::pixel;
using PixelTest::RGBA;
using namespace CGUtilitiesTest;

namespace {

// +1: 2 x 2, the top row red, the bottom row blue.
CGImageRef stripes()
{
    auto context = bitmap(2, 2);
    CGContextSetRGBFillColor(context, kCGRGBColorBlack);
    ::CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    // Quartz's y axis points up, so y 0 is the bottom row and the red fill at y 1 is the top one.
    CGContextFillRect(context, ::CGRectMake(0, 0, 2, 1));
    ::CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, ::CGRectMake(0, 1, 2, 1));
    // The image is a snapshot of the pixels, so it stays valid after the context is gone; the
    // caller has to release it.
    return CGBitmapContextCreateImage(context);
}

}   // namespace

TEST(CGUtilitiesContextsTest, BitmapContextsTruncateTheirSize)
{
    auto context = bitmap(10.9F, 5.5F);
    ASSERT_TRUE(context);
    EXPECT_EQ(CGBitmapContextGetWidth(context), 10u);
    EXPECT_EQ(CGBitmapContextGetHeight(context), 5u);
    // 10 pixels of 4 bytes each, with no padding at the end of a row.
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), 40u);
    EXPECT_EQ(CGBitmapContextGetAlphaInfo(context), kCGImageAlphaPremultipliedLast);
    EXPECT_EQ(CGColorSpaceGetModel(CGBitmapContextGetColorSpace(context)), kCGColorSpaceModelRGB);

    // This form also hands back the pixel block, and the caller owns both it and the context. Its
    // size is 5 rows of 40 bytes, 200 in all.
    Ptr buffer = nullptr;
    CGContextRef withBuffer = CGUtilities::CGBitmapContextCreate(CGUtilities::CGSizeMake(10.9F, 5.5F), buffer);
    ASSERT_TRUE(withBuffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(buffer), 200);
    EXPECT_EQ(CGBitmapContextGetData(withBuffer), buffer);
    // The context goes first because it draws into the block.
    CGContextRelease(withBuffer);
    ToolboxAll::DisposePtr(buffer);

    struct Refused {
        const char* what;
        CGSize size;
    };
    // The size is truncated before it is checked, so 0.5 becomes 0 and is refused. 40000 x 40000 x
    // 4 is 6,400,000,000 bytes, more than 32 bits hold. 30000 x 20000 x 4 is 2,400,000,000, which
    // fits an unsigned 32-bit number but is above the signed limit of 2,147,483,647.
    const Refused refused[] = {
        {"zero", {0, 10}},
        {"below a pixel", {0.5F, 10}},
        {"negative", {-5, 10}},
        {"not a number", {NAN, 10}},
        {"past 32 bits of bytes", {40000, 40000}},
        {"past the block allocator", {30000, 20000}},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(CGUtilities::CGBitmapContextCreate(r.size), nullptr);
        // A non-null start value shows that the failing call itself writes null, so a caller may
        // test either the result or the buffer.
        buffer = reinterpret_cast<Ptr>(1);
        EXPECT_EQ(CGUtilities::CGBitmapContextCreate(r.size, buffer), nullptr);
        EXPECT_EQ(buffer, nullptr);
    }
    // A null image has a size of zero, so callers can ask for the size before they check the
    // image.
    EXPECT_TRUE(CGSizeCompare(CGImageGetSize(nullptr), CGUtilities::CGSizeMake(0, 0)));
}

TEST(CGUtilitiesContextsTest, TransformsAboutARectangle)
{
    auto context = bitmap(10, 10);
    // The flip mirrors about the rectangle's middle line, y 20: y becomes 40 - y, where 40 is min
    // y plus max y (10 + 30). So 10 and 30 change places.
    CGContextFlipVertically(context, CGUtilities::CGRectMake(0, 10, 100, 20));
    const CGAffineTransform flip = CGContextGetCTM(context);
    EXPECT_EQ(flip.ty, 40);
    EXPECT_EQ(flip.d, -1);

    // Both turns map the rectangle onto itself, about its centre.
    auto turned = bitmap(10, 10);
    // The centre is (4, 5), so the corner (2, 3) lies at (-2, -2) from it. The first turn takes
    // that to (2, -2), the point (6, 3); the second takes it to (-2, 2), the point (2, 7). The
    // rectangle must be square for a quarter turn to cover it again.
    const CGRect r = CGUtilities::CGRectMake(2, 3, 4, 4);
    CGContextRotateCW(turned, r);
    const CGPoint corner = CGContextConvertPointToDeviceSpace(turned, CGUtilities::CGPointMake(2, 3));
    EXPECT_NEAR(corner.x, 6, 1e-4);
    EXPECT_NEAR(corner.y, 3, 1e-4);
    auto back = bitmap(10, 10);
    CGContextRotateCCW(back, r);
    const CGPoint other = CGContextConvertPointToDeviceSpace(back, CGUtilities::CGPointMake(2, 3));
    EXPECT_NEAR(other.x, 2, 1e-4);
    EXPECT_NEAR(other.y, 7, 1e-4);

    auto image = CFRef<CGImageRef>::adopt(stripes());
    auto flipped = bitmap(2, 2);
    CGContextDrawFlippedImage(flipped, CGUtilities::CGRectMake(0, 0, 2, 2), image);
    EXPECT_TRUE(PixelTest::near(pixel(flipped, 0, 0), kRed, 2)) << "the image's top row lands at the bottom";
    EXPECT_TRUE(PixelTest::near(pixel(flipped, 0, 1), kBlue, 2));
    // The flip must not leak out of the call, or whatever the caller draws next would be upside
    // down.
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGContextGetCTM(flipped)));
}

TEST(CGUtilitiesContextsTest, GradientsAndPatterns)
{
    // Vertical: from min y at the middle line to max y; horizontal: along the bottom edge.
    auto vertical = bitmap(100, 50);
    // The last argument picks the axis: false runs along y, true along x. The colours are compared
    // loosely because a pixel is sampled at its centre: row 0 of 50 is already 1 percent along,
    // about 2.5 of 255 levels away from pure red.
    CGContextDrawRGBGradient(vertical, CGUtilities::CGRectMake(0, 0, 100, 50), CGRGBColorMake(1, 0, 0, 1),
                             CGRGBColorMake(0, 0, 1, 1), false);
    EXPECT_TRUE(PixelTest::near(pixel(vertical, 30, 0), kRed, 8));
    EXPECT_TRUE(PixelTest::near(pixel(vertical, 30, 49), kBlue, 8));
    // The colour depends on y alone, so both ends of a row match.
    EXPECT_TRUE(PixelTest::near(pixel(vertical, 99, 25), pixel(vertical, 0, 25), 1));
    auto horizontal = bitmap(100, 50);
    CGContextDrawRGBGradient(horizontal, CGUtilities::CGRectMake(0, 0, 100, 50), CGRGBColorMake(1, 0, 0, 1),
                             CGRGBColorMake(0, 0, 1, 1), true);
    EXPECT_TRUE(PixelTest::near(pixel(horizontal, 0, 30), kRed, 8));
    EXPECT_TRUE(PixelTest::near(pixel(horizontal, 99, 30), kBlue, 8));
    auto between = bitmap(100, 50);
    // With explicit end points the axis comes from them. The rectangle is 1 x 1, yet the far
    // corner pixel is painted.
    CGContextDrawRGBGradient(between, CGUtilities::CGRectMake(0, 0, 1, 1), CGRGBColorMake(1, 0, 0, 1),
                             CGRGBColorMake(0, 0, 1, 1), CGUtilities::CGPointMake(0, 0),
                             CGUtilities::CGPointMake(0, 50));
    EXPECT_TRUE(PixelTest::near(pixel(between, 99, 49), kBlue, 8)) << "the rectangle does not enter";

    // Not clipped: the gradient paints the clip across its axis; the fill clips.
    auto unclipped = bitmap(100, 50);
    // The rectangle spans x 10 to 30, so x 90 lies outside it and tells the two calls apart.
    CGContextDrawRGBGradient(unclipped, CGUtilities::CGRectMake(10, 0, 20, 50), CGRGBColorMake(1, 0, 0, 1),
                             CGRGBColorMake(0, 0, 1, 1), false);
    EXPECT_NE(pixel(unclipped, 90, 25), kClear);
    auto clipped = bitmap(100, 50);
    CGContextFillRectWithGradient(clipped, CGUtilities::CGRectMake(10, 0, 20, 50), CGRGBColorMake(1, 0, 0, 1),
                                  CGRGBColorMake(0, 0, 1, 1), false);
    EXPECT_EQ(pixel(clipped, 90, 25), kClear);
    EXPECT_NE(pixel(clipped, 20, 25), kClear);

    auto image = CFRef<CGImageRef>::adopt(stripes());
    auto tiled = bitmap(10, 10);
    // The 2 x 2 tile repeats, giving blue on even rows and red on odd ones. The rectangle covers
    // pixels 2 to 7 across and 2 to 5 up, so (7, 5) is the last one inside while (1, 2) and (2, 6)
    // are just outside.
    CGContextFillRectWithPattern(tiled, CGUtilities::CGRectMake(2, 2, 6, 4), image);
    EXPECT_EQ(pixel(tiled, 2, 2), kBlue);
    EXPECT_EQ(pixel(tiled, 2, 3), kRed);
    EXPECT_EQ(pixel(tiled, 7, 5), kRed);
    EXPECT_EQ(pixel(tiled, 1, 2), kClear);
    EXPECT_EQ(pixel(tiled, 2, 6), kClear);
    auto large = bitmap(10, 10);
    // The 2 x 2 image is enlarged to 4 x 4 tiles. Smoothing would blend red and blue at the seams
    // and break the exact comparisons: rows 0 and 1 are blue, 2 and 3 red, and row 4 starts the
    // next tile.
    CGContextSetInterpolationQuality(large, kCGInterpolationNone);
    CGContextFillRectWithPattern(large, CGUtilities::CGRectMake(0, 0, 8, 8), CGUtilities::CGSizeMake(4, 4), image);
    EXPECT_EQ(pixel(large, 0, 1), kBlue);
    EXPECT_EQ(pixel(large, 0, 2), kRed);
    EXPECT_EQ(pixel(large, 0, 4), kBlue);

    auto cleared = bitmap(4, 4);
    // Filling pixel (0, 0) with this shadow still set would darken the area around (2, 2), so a
    // clear pixel there shows that the shadow is gone.
    CGContextSetShadow(cleared, CGUtilities::CGSizeMake(2, 2), 3);
    CGContextClearShadow(cleared);
    ::CGContextSetRGBFillColor(cleared, 1, 0, 0, 1);
    CGContextFillRect(cleared, CGUtilities::CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(pixel(cleared, 2, 2), kClear);
}

TEST(CGUtilitiesContextsTest, CocoaBridgeNestsAndRestores)
{
    auto outer = bitmap(4, 4);
    auto inner = bitmap(4, 4);
    NSGraphicsContext::setCurrentContext(nullptr);
    // Without a flag the bridge opens a flipped context; the call for the inner context passes
    // false and gets an unflipped one.
    NSGraphicsContextOpenCGContext(outer);
    NSGraphicsContext* first = NSGraphicsContext::currentContext();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->graphicsPort(), outer.get());
    EXPECT_TRUE(first->isFlipped());
    CGContextOpenCocoaContext(inner, false);
    ASSERT_NE(NSGraphicsContext::currentContext(), nullptr);
    EXPECT_EQ(NSGraphicsContext::currentContext()->graphicsPort(), inner.get());
    EXPECT_FALSE(NSGraphicsContext::currentContext()->isFlipped());
    // Closes run in the reverse order of the opens, and each brings back the context that was
    // current at its own open. Here that is the same object as before, not a new wrapper for the
    // outer context.
    CGContextCloseCocoaContext(inner);
    EXPECT_EQ(NSGraphicsContext::currentContext(), first);
    NSGraphicsContextCloseCGContext(outer);
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr)
        << "closing the first open brings back that no context was current";

    // The state saved at open is back after close.
    ::CGContextSetRGBFillColor(outer, 0, 0, 1, 1);
    // Everything set between open and close is dropped. If the red or the translation survived,
    // the fill would be red or land at (2, 2), and pixel (0, 0) would not be blue.
    NSGraphicsContextOpenCGContext(false, outer);
    ::CGContextSetRGBFillColor(outer, 1, 0, 0, 1);
    CGContextTranslateCTM(outer, 2, 2);
    NSGraphicsContextCloseCGContext(outer);
    CGContextFillRect(outer, CGUtilities::CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(pixel(outer, 0, 0), kBlue);

    // A close with nothing open changes nothing.
    NSGraphicsContextOpenCGContext(outer);
    NSGraphicsContext* open = NSGraphicsContext::currentContext();
    // This reference keeps the object alive past the close, so that it can be made current again
    // by hand below, without an open.
    open->retain();
    NSGraphicsContextCloseCGContext(outer);
    NSGraphicsContext::setCurrentContext(open);
    NSGraphicsContextCloseCGContext(outer);
    EXPECT_EQ(NSGraphicsContext::currentContext(), open);
    // Cleared before the release so that the object is no longer current when this test gives up
    // its reference.
    NSGraphicsContext::setCurrentContext(nullptr);
    open->release();
}

TEST(CGUtilitiesContextsTest, CompositingPasses)
{
    CGCompositingContext pass;
    // The bitmap is as large as the rectangle, 40 x 10, but drawing keeps the caller's
    // coordinates: a fill at (20, 30) lands at the bitmap's corner. The bounds, in contrast, start
    // at zero.
    ASSERT_TRUE(CGContextBeginCompositing(CGUtilities::CGRectMake(20, 30, 40, 10), 0, pass));
    EXPECT_TRUE(CGSizeCompare(pass.size, CGUtilities::CGSizeMake(40, 10)));
    EXPECT_TRUE(CGRectCompare(pass.bounds, CGUtilities::CGRectMake(0, 0, 40, 10)));
    ::CGContextSetRGBFillColor(pass.context, 1, 0, 0, 1);
    CGContextFillRect(pass.context, CGUtilities::CGRectMake(20, 30, 40, 10));
    // Ending the pass hands over the image, which the caller releases, and clears the context
    // field so that it cannot be drawn into afterwards.
    auto image = CFRef<CGImageRef>::adopt(CGContextEndCompositing(pass));
    ASSERT_TRUE(image);
    EXPECT_EQ(pass.context, nullptr);
    auto check = bitmap(40, 10);
    CGContextDrawImage(check, CGUtilities::CGRectMake(0, 0, 40, 10), image);
    EXPECT_EQ(pixel(check, 0, 0), kRed);
    EXPECT_EQ(pixel(check, 39, 9), kRed) << "the fill covers the whole bitmap";

    // Flipped and with an AppKit context current during the pass.
    NSGraphicsContext::setCurrentContext(nullptr);
    CGCompositingContext flipped;
    ASSERT_TRUE(CGContextBeginCompositing(
        CGUtilities::CGSizeMake(4, 4), kCGCompositingOptionFlipVertically | kCGCompositingOptionCocoaContext, flipped));
    ASSERT_NE(NSGraphicsContext::currentContext(), nullptr);
    EXPECT_EQ(NSGraphicsContext::currentContext()->graphicsPort(), flipped.context);
    ::CGContextSetRGBFillColor(flipped.context, 0, 0, 1, 1);
    CGContextFillRect(flipped.context, CGUtilities::CGRectMake(0, 0, 4, 1));   // the top row in y-down space
    auto top = CFRef<CGImageRef>::adopt(CGContextEndCompositing(flipped));
    // Ending the pass also closes the AppKit context, which brings back the earlier state of none
    // being current.
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
    auto shown = bitmap(4, 4);
    CGContextDrawImage(shown, CGUtilities::CGRectMake(0, 0, 4, 4), top);
    // The fill at y 0 in flipped space is the image's top row, which is row 3 when counted from
    // the bottom.
    EXPECT_EQ(pixel(shown, 0, 3), kBlue);
    EXPECT_EQ(pixel(shown, 0, 0), kClear);

    CGCompositingContext failed;
    EXPECT_FALSE(CGContextBeginCompositing(CGUtilities::CGSizeMake(0, 5), 0, failed));
    // Ending a pass that failed to begin is allowed and gives null, so callers need no separate
    // path for it.
    EXPECT_EQ(CGContextEndCompositing(failed), nullptr);
}
