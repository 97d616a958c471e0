/*
 * Draws and measures text, then finds out where it landed by scanning the bitmap for the box of
 * visible pixels. Position, size and orientation are judged from that box, with a few units of
 * tolerance because glyphs don't fill their advance widths or line heights. Tests that name a
 * certain font skip themselves when it isn't installed; the others use the defaults that stand in
 * for a null font.
 */
#include "Units/Cocoa/CGUtilitiesText.h"

#include "CGUtilitiesTestSupport.h"
#include "Platform/AppKit/NSAttributedString.h"

#include <gtest/gtest.h>

namespace {

using namespace CGUtilitiesTest;

// Edges are inclusive, and -1 in top means that nothing was drawn, so callers check top before
// they use the rest.
struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;   // rows from the top
};

// Faint antialiased pixels with an alpha of 60 or less don't count as ink. Bitmap rows count from
// the bottom, so row 0 here reads y = height - 1.
Ink inkOf(CGContextRef context)
{
    Ink ink;
    const int width = int(CGBitmapContextGetWidth(context)), height = int(CGBitmapContextGetHeight(context));
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            if (PixelTest::pixel(context, size_t(x), size_t(height - 1 - row)).a > 60) {
                // Rows are visited from the top down, so the first hit fixes top and each later
                // one can only move bottom down. Left and right can still grow either way.
                if (ink.top < 0)
                    ink.top = row, ink.left = x, ink.right = x;
                ink.bottom = row;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

NSFont* dejaVu(double size)
{
    return NSFont::fontWithName("DejaVuSans"_ns, size);
}

TEST(CGUtilitiesTextTest, PlaceholderTextIsCentredAndUprightInAnUnflippedContext)
{
    if (!dejaVu(12))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    // The widget runtime's placeholder: flip and both centrings in a y-up context.
    auto context = bitmap(200, 60);
    const CGRect rect = CGRectMake(20, 10, 160, 40);
    CGUtilities::CGContextDrawText(context, rect, "Middle"_cf, dejaVu(14), NSColor::blackColor(),
                                   CGUtilities::kCGTextOptionFlipVertically |
                                       CGUtilities::kCGTextOptionCenterVertically |
                                       CGUtilities::kCGTextOptionCenterHorizontally);
    const Ink ink = inkOf(context);
    ASSERT_GE(ink.top, 0);
    // The measured advance width is the yardstick for the ink: both edges are inclusive, hence the
    // + 1 below, and the side bearings account for the tolerance.
    const double width = NSStringDrawing::sizeWithAttributes(
                             "Middle"_ns, NSDictionary::dictionaryWithObject(dejaVu(14), NSFontAttributeName))
                             .width;
    // Centred across the rectangle (20 ... 180) and between its top (row 10) and bottom (row 50).
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 2);
    EXPECT_NEAR(ink.right - ink.left + 1, width, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 3);
    PixelTest::expectMatchesReference(context, "text-placeholder.png", 40, 30);
}

TEST(CGUtilitiesTextTest, CentreAloneCentresWithoutFlippingAndNilsAreDefaults)
{
    auto context = bitmap(200, 60);
    // Null stands for both font and colour; the checks below expect black and a height that fits
    // 12 points.
    CGUtilities::CGContextDrawText(context, CGRectMake(0, 0, 200, 60), "Xy"_cf, nullptr, nullptr,
                                   CGUtilities::kCGTextOptionCenter);
    const Ink ink = inkOf(context);
    ASSERT_GE(ink.top, 0);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 2);
    // Black, in the 12-point system font.
    bool black = false;
    for (int x = ink.left; x <= ink.right; ++x) {
        // Reads along the middle row of the ink. Row r from the top is y = 59 - r in a bitmap 60
        // high. One dark, nearly opaque pixel is enough, since the strokes are thin.
        const PixelTest::RGBA p = PixelTest::pixel(context, size_t(x), size_t(59 - (ink.top + ink.bottom) / 2));
        black = black || (p.a > 200 && p.r < 40 && p.g < 40 && p.b < 40);
    }
    EXPECT_TRUE(black);
    EXPECT_LE(ink.bottom - ink.top, 16);
}

TEST(CGUtilitiesTextTest, MeasuringNeedsNoFont)
{
    EXPECT_EQ(CGUtilities::CGContextGetTextWidth(""_cf, nullptr), 0);
    const CGSize system = CGUtilities::CGContextGetTextSize("Measure"_cf, NSFont::systemFontOfSize(12), false);
    // No font must measure exactly like the 12-point system font, so the sizes are compared
    // without tolerance.
    const CGSize none = CGUtilities::CGContextGetTextSize("Measure"_cf, nullptr, false);
    EXPECT_EQ(none.width, system.width);
    EXPECT_EQ(none.height, system.height);
    EXPECT_EQ(CGUtilities::CGContextGetTextWidth("Measure"_cf, nullptr), system.width);
    EXPECT_GT(CGUtilities::CGContextGetTextSize("Measure"_cf, 10, nullptr, true).width, 0);
    // 500 is wide enough to keep the word on one line, so the width equals the unbounded one.
    const CGSize attributed = CGUtilities::CGContextGetTextSizeWithAttributes("Measure"_cf, 500, nullptr);
    EXPECT_EQ(attributed.width, system.width);
}

TEST(CGUtilitiesTextTest, BoxesAndRichTextDrawAndBadDataDrawsNothing)
{
    if (!dejaVu(12))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    auto box = bitmap(120, 40);
    // The text box is laid out from the top down, so the context is flipped first. The RTF calls
    // below get an unflipped context and still have to come out upright.
    CGUtilities::CGContextFlipVertically(box, CGRectMake(0, 0, 120, 40));
    CGUtilities::CGContextDrawTextBox(box, CGRectMake(0, 0, 120, 40), "Boxed"_cf,
                                      NSDictionary::dictionaryWithObject(dejaVu(12), NSFontAttributeName));
    const Ink boxed = inkOf(box);
    ASSERT_GE(boxed.top, 0);
    // The container's line padding: 5 points from the left.
    EXPECT_GE(boxed.left, 5);
    EXPECT_LE(boxed.left, 7);
    EXPECT_LE(boxed.top, 5);

    // RTF sizes are in half points, so fs28 means 14 points. The colour table opens with an empty
    // default entry, which makes cf1 the red.
    const std::string rtf =
        "{\\rtf1{\\fonttbl\\f0 DejaVuSans;}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs28\\cf1 Rich}";
    NSData* data = NSData::dataWithBytes(rtf.data(), rtf.size());
    auto rich = bitmap(120, 40);
    CGUtilities::CGContextDrawTextBoxWithRTF(rich, CGRectMake(0, 0, 120, 40), data);
    const Ink ink = inkOf(rich);
    ASSERT_GE(ink.top, 0);
    EXPECT_LE(ink.top, 6);   // from the top of the rectangle, upright
    auto selected = bitmap(120, 40);
    // Selects the first two characters. The pixel at (6, 30) lies just right of the 5-point
    // padding and near the top, where the highlight must cover it whether or not a glyph does.
    CGUtilities::CGContextDrawTextBoxWithRTFD(selected, CGRectMake(0, 0, 120, 40), data, CFRangeMake(0, 2));
    EXPECT_GT(PixelTest::pixel(selected, 6, 30).a, 200);   // the selection's highlight

    // Empty data, data without an RTF header and a group that is never closed must all leave the
    // bitmap blank.
    for (const char* bad : {"", "not rtf", "{\\rtf1 "}) {
        SCOPED_TRACE(bad);
        auto blank = bitmap(40, 20);
        CGUtilities::CGContextDrawTextBoxWithRTFD(blank, CGRectMake(0, 0, 40, 20),
                                                  NSData::dataWithBytes(bad, std::strlen(bad)));
        EXPECT_LT(inkOf(blank).top, 0);
    }
}

}   // namespace
