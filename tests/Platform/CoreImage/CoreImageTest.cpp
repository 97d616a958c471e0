/*
 * Checks blurring through a named filter and drawing CIImages into bitmaps. A CGImage is wrapped
 * as a CIImage, handed to the filter by key or used directly, and drawn by a CIContext bound to a
 * bitmap whose pixels are then compared. The sample has one sharp edge at x 10, so both the blur's
 * spread and the drawing offsets show in single pixels.
 */
#include "Platform/CoreImage/CoreImage.h"
#include "PixelTestSupport.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <gtest/gtest.h>

using PixelTest::pixel;
using PixelTest::RGBA;

namespace {

// +1: 20 x 10, red on the left half, clear on the right.
CGImageRef halfRed()
{
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(20, 10));
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 10, 10));
    return CGBitmapContextCreateImage(context);
}

}   // namespace

TEST(CoreImageTest, GaussianBlurSpreadsAndGrowsTheExtent)
{
    EXPECT_EQ(CIFilter::filterWithName("CINoSuchFilter"_ns), nullptr);
    CIFilter* blur = CIFilter::filterWithName("CIGaussianBlur"_ns);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->outputImage(), nullptr) << "no input yet";
    // The radius has a default of 10, readable before anything is set.
    EXPECT_DOUBLE_EQ(static_cast<NSNumber*>(blur->valueForKey(kCIInputRadiusKey))->doubleValue(), 10);
    auto image = CFRef<CGImageRef>::adopt(halfRed());
    blur->setValue(CIImage::imageWithCGImage(image), kCIInputImageKey);
    blur->setValue(NSNumber::numberWithDouble(2), kCIInputRadiusKey);
    auto* output = dynamic_cast<CIImage*>(blur->valueForKey(kCIOutputImageKey));
    ASSERT_NE(output, nullptr);
    const CGRect extent = output->extent();
    EXPECT_LT(extent.origin.x, 0) << "a blur grows past the input's edges";
    EXPECT_GT(CGRectGetMaxY(extent), 10);
    // The blur grows equally to both sides, so the middle stays at 20 / 2 = 10.
    EXPECT_NEAR(CGRectGetMidX(extent), 10, 1e-4);

    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(20, 10));
    CIContext* drawing = CIContext::contextWithCGContext(context, nullptr);
    drawing->drawImage(output, CGPointMake(0, 0), CGRectMake(0, 0, 20, 10));
    EXPECT_GT(pixel(context, 5, 5).r, 240);
    // Column 10 is the first one right of the edge and was clear before, so its partial alpha
    // comes from the blur. Column 18 lies 8 pixels past the edge, four times the radius of 2, and
    // must stay clear.
    EXPECT_GT(pixel(context, 10, 5).a, 60) << "spread across the edge";
    EXPECT_LT(pixel(context, 10, 5).a, 200);
    EXPECT_EQ(pixel(context, 18, 5).a, 0);

    auto part = CFRef<CGImageRef>::adopt(drawing->createCGImage(output, CGRectMake(-100, -100, 10, 10)));
    EXPECT_FALSE(part) << "nothing of the image is there";
}

TEST(CoreImageTest, ContextsDrawPartsAtAPoint)
{
    auto image = CFRef<CGImageRef>::adopt(halfRed());
    CIImage* ci = CIImage::imageWithCGImage(image);
    EXPECT_EQ(CIImage::imageWithCGImage(nullptr), nullptr);
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(30, 10));
    CIContext* drawing = CIContext::contextWithCGContext(context, nullptr);
    // The red half's right edge, from x 5 of the image, drawn at x 20.
    drawing->drawImage(ci, CGPointMake(20, 0), CGRectMake(5, 0, 10, 10));
    // Image x 5 lands on 20, so the red, which ends at image x 10, ends at 25: column 24 is still
    // red, 25 is clear and 19 lies before the drawn part.
    EXPECT_EQ(pixel(context, 20, 5), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixel(context, 24, 5), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixel(context, 25, 5).a, 0);
    EXPECT_EQ(pixel(context, 19, 5).a, 0);
    // Scaled into a rectangle; outside the extent nothing draws.
    auto scaled = CFRef<CGContextRef>::adopt(PixelTest::makeContext(30, 10));
    // Both rectangles are 30 wide, so the scale is 1 and context x is image x plus 10: column 5
    // reads image x -5, outside the extent, and column 15 reads image x 5, which is red.
    CIContext::contextWithCGContext(scaled, nullptr)
        ->drawImage(ci, CGRectMake(0, 0, 30, 10), CGRectMake(-10, 0, 30, 10));
    EXPECT_EQ(pixel(scaled, 5, 5).a, 0);
    EXPECT_EQ(pixel(scaled, 15, 5), (RGBA{255, 0, 0, 255}));
}
