#include "Platform/AppKit/NSStringDrawing.h"

#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSShadow.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace TextTest;

TEST(NSStringDrawingTest, MeasuresWithTheFontsLineHeight)
{
    REQUIRE_TEXT_FONTS();
    NSFont* font = sans(14);
    NSDictionary* attrs = attributes(font, NSColor::blackColor());
    const NSSize one = NSStringDrawing::sizeWithAttributes("Hello"_ns, attrs);
    EXPECT_NEAR(one.width, font->widthOfString("Hello"_ns), 0.01);
    EXPECT_EQ(one.height, font->defaultLineHeightForFont());
    const NSSize two = NSStringDrawing::sizeWithAttributes("Hello\nwide world"_ns, attrs);
    EXPECT_EQ(two.height, 2 * font->defaultLineHeightForFont());
    EXPECT_NEAR(two.width, font->widthOfString("wide world"_ns), 0.01);
    // A trailing break ends the line; it starts no new one.
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes("Hello\n"_ns, attrs).height, one.height);
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes(""_ns, attrs).width, 0);
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes(nullptr, attrs).width, 0);

    // Wrapping needs the line-fragment-origin option; without it the origin is the baseline.
    const NSRect wrapped = NSStringDrawing::boundingRectWithSize("one two three four"_ns, NSMakeSize(60, 1e9),
                                                                 NSStringDrawingUsesLineFragmentOrigin, attrs);
    EXPECT_GE(wrapped.size.height, 2 * font->defaultLineHeightForFont());
    EXPECT_LE(wrapped.size.width, 60);
    const NSRect single = NSStringDrawing::boundingRectWithSize("one two three four"_ns, NSMakeSize(60, 1e9), 0, attrs);
    EXPECT_EQ(single.size.height, font->defaultLineHeightForFont());
    EXPECT_GT(single.size.width, 60);
    EXPECT_LT(single.origin.y, 0);
}

TEST(NSStringDrawingTest, MissingOrWrongFontsFallBackToTheSystemFont)
{
    // No font, nil attributes, or something else under the font's name: all measure with the 12-point system font.
    NSFont* system = NSFont::systemFontOfSize(12);
    const NSSize expected =
        NSStringDrawing::sizeWithAttributes("Text"_ns, NSDictionary::dictionaryWithObject(system, NSFontAttributeName));
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes("Text"_ns, nullptr).width, expected.width);
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes("Text"_ns, NSDictionary::dictionary()).width, expected.width);
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes(
                  "Text"_ns, NSDictionary::dictionaryWithObject("not a font"_ns, NSFontAttributeName))
                  .width,
              expected.width);
}

// Text drawn into the top of a rectangle reads upright in flipped and
// unflipped contexts alike: the same pixels either way.
TEST(NSStringDrawingTest, FlippedAndUnflippedContextsDrawTheSameUprightText)
{
    REQUIRE_TEXT_FONTS();
    auto draw = [](bool flipped) {
        CGContextRef bitmap = PixelTest::makeContext(120, 40);
        {
            CurrentContext current(bitmap, flipped);
            // In both, the rectangle (10, 5)-(110, 35) of the bitmap's pixels counted from the top.
            const NSRect rect = NSMakeRect(10, 5, 100, 30);
            NSStringDrawing::drawInRect("Type"_ns, rect, attributes(sans(16), NSColor::blackColor()));
        }
        return CFRef<CGContextRef>::adopt(bitmap);
    };
    auto flipped = draw(true), unflipped = draw(false);
    const Ink top = inkOf(flipped);
    ASSERT_FALSE(top.empty());
    // Flipped: the text starts below the rectangle's top (5 px down); "T" has its bar at the top.
    EXPECT_GE(top.top, 5);
    EXPECT_LE(top.top, 10);
    EXPECT_GE(top.left, 10);
    const Ink bottom = inkOf(unflipped);
    ASSERT_FALSE(bottom.empty());
    // Unflipped: the rectangle's top is its max y, 35 up from the bottom: 5 px from the top of the bitmap.
    EXPECT_GE(bottom.top, 5);
    EXPECT_LE(bottom.top, 10);
    EXPECT_EQ(top.width(), bottom.width());
    EXPECT_EQ(top.height(), bottom.height());
    // Upright: the bar of the "T" (its first few columns) is near the top, its stem below.
    auto rowInk = [&](CGContextRef context, int row) {
        int count = 0;
        for (int x = top.left; x < top.left + 9; ++x)
            count += PixelTest::pixel(context, size_t(x), size_t(39 - row)).a > 60;
        return count;
    };
    EXPECT_GT(rowInk(flipped, top.top), rowInk(flipped, top.top + 8));
    EXPECT_GT(rowInk(unflipped, bottom.top), rowInk(unflipped, bottom.top + 8));
    PixelTest::expectMatchesReference(flipped, "text-upright.png", 40, 30);
    PixelTest::expectMatchesReference(unflipped, "text-upright.png", 40, 30);
}

TEST(NSStringDrawingTest, CentringWrappingClippingAndShadow)
{
    REQUIRE_TEXT_FONTS();
    CGContextRef bitmap = PixelTest::makeContext(200, 120);
    auto owned = CFRef<CGContextRef>::adopt(bitmap);
    CGContextSetRGBFillColor(bitmap, 1, 1, 1, 1);
    CGContextFillRect(bitmap, CGRectMake(0, 0, 200, 120));
    CurrentContext current(bitmap, true);
    auto* centre = NSAutorelease(new NSMutableParagraphStyle);
    centre->setAlignment(NSCenterTextAlignment);
    NSMutableDictionary* attrs = NSMutableDictionary::dictionary();
    attrs->setObject(sans(13), NSFontAttributeName);
    attrs->setObject(NSColor::colorWithCalibratedRed(0.1F, 0.2F, 0.6F, 1), NSForegroundColorAttributeName);
    attrs->setObject(centre, NSParagraphStyleAttributeName);
    // Centred and wrapped at the width.
    NSStringDrawing::drawInRect("Centred text that wraps onto two lines"_ns, NSMakeRect(10, 8, 180, 40), attrs);
    // Clipped to its rectangle: the second line does not show.
    attrs->removeObjectForKey(NSParagraphStyleAttributeName);
    NSStringDrawing::drawInRect("Clipped after one line of text here"_ns, NSMakeRect(10, 56, 120, 16), attrs);
    // White text with a dark shadow.
    auto* shadow = NSAutorelease(new NSShadow);
    shadow->setShadowBlurRadius(3);
    shadow->setShadowOffset(NSMakeSize(1, -1));
    shadow->setShadowColor(NSColor::colorWithCalibratedWhite(0, 0.8F));
    attrs->setObject(shadow, NSShadowAttributeName);
    attrs->setObject(NSColor::whiteColor(), NSForegroundColorAttributeName);
    attrs->setObject(sans(18), NSFontAttributeName);
    NSStringDrawing::drawInRect("Shadow"_ns, NSMakeRect(10, 84, 180, 30), attrs);

    // Nothing below the clipped rectangle.
    for (size_t x = 0; x < 200; ++x)
        for (size_t row = 72; row < 82; ++row)
            ASSERT_EQ(PixelTest::pixel(bitmap, x, 119 - row), (PixelTest::RGBA{255, 255, 255, 255}))
                << x << ", " << row;
    PixelTest::expectMatchesReference(bitmap, "text-layout.png", 40, 60);
}

}   // namespace
