/*
 * Turns points, sizes and rectangles into text and back. Writing is checked for the exact text
 * and, for points, also by reading it again; reading is checked with ragged input, where numbers
 * are taken in order and missing ones count as 0.
 */
#include "Platform/AppKit/NSGeometryStrings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

std::string text(NSString* string)
{
    return string ? string->UTF8String() : "(nil)";
}

}   // namespace

TEST(NSGeometryStringsTest, NumbersAreWrittenInTheirShortestForm)
{
    struct Case {
        CGFloat value;
        const char* written;
    };
    // One third needs eight digits, as fewer would read back as a different float.
    const Case cases[] = {{10, "10"},    {-300, "-300"},           {1500, "1500"},   {12.5F, "12.5"},
                          {0.1F, "0.1"}, {1.0F / 3, "0.33333334"}, {1e20F, "1e+20"}, {0, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(text(NSStringFromPoint(NSMakePoint(c.value, 0))), std::string("{") + c.written + ", 0}");
        EXPECT_EQ(NSPointFromString(NSStringFromPoint(NSMakePoint(c.value, 0))).x, c.value);
    }
    EXPECT_EQ(text(NSStringFromRect(NSMakeRect(10, 20, 300, 200.5F))), "{{10, 20}, {300, 200.5}}");
    EXPECT_EQ(text(NSStringFromSize(NSMakeSize(4, 3))), "{4, 3}");
}

TEST(NSGeometryStringsTest, ReadingTakesTheNumbersInOrderAndOnlyFiniteOnes)
{
    struct Case {
        const char* text;
        NSRect rect;
    };
    // In the fifth text -inf uses up x as 0, nan is skipped, 1e40 is beyond a float and uses up y,
    // so 7 becomes the width.
    const Case cases[] = {
        {"{{10, 20}, {300, 400.5}}", NSMakeRect(10, 20, 300, 400.5F)},
        {"  12 , ,34 x 5.5 y", NSMakeRect(12, 34, 5.5F, 0)},
        {"{{1,2},{3", NSMakeRect(1, 2, 3, 0)},
        {"", NSMakeRect(0, 0, 0, 0)},
        // What no screen holds reads as 0, in its place ("nan" without a sign
        // is no number at all).
        {"{{-inf, nan}, {1e40, 7}}", NSMakeRect(0, 0, 7, 0)},
        {"{{-nan, 5}, {-1e39, -infinity}}", NSMakeRect(0, 5, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NSRect read = NSRectFromString(NSString::stringWithUTF8String(c.text));
        EXPECT_TRUE(NSEqualRects(read, c.rect)) << text(NSStringFromRect(read));
    }
    EXPECT_TRUE(NSEqualRects(NSRectFromString(nullptr), NSZeroRect));
    // Too large for the float it goes into, so 0.
    EXPECT_EQ(NSSizeFromString("{7, 1e300}"_ns).height, 0);
}
