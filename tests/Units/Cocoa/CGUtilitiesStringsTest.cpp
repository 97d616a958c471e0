/*
 * Checks the text that CGUtilities makes from points, sizes, rectangles, colours and ranges, both
 * as returned strings and as lines printed to standard output. The printed forms are run as stored
 * callbacks while the output is captured, so each can be compared with its exact line, newline
 * included.
 */
#include "Units/Cocoa/CGUtilities.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace CGUtilities;

namespace {

// Capturing has to start before show runs; reading the captured text also ends the capture.
std::string printed(const std::function<void()>& show)
{
    testing::internal::CaptureStdout();
    show();
    return testing::internal::GetCapturedStdout();
}

}   // namespace

TEST(CGUtilitiesStringsTest, BraceForms)
{
    struct Case {
        ShortString text;
        const char* expected;
    };
    // Numbers are shortened: 0.1F isn't exactly 0.1 but prints so, and negative zero loses its
    // sign. 1e6 is written out, while 1e20 and 1e-7 use an exponent.
    const Case cases[] = {
        {CGRectString(CGUtilities::CGRectMake(10, 20.5F, 100, 0)), "{{10, 20.5}, {100, 0}}"},
        {CGPointString(CGUtilities::CGPointMake(-3, 0.25F)), "{-3, 0.25}"},
        {CGSizeString(CGUtilities::CGSizeMake(0.1F, 1e6F)), "{0.1, 1000000}"},
        {CGStr(CGUtilities::CGPointMake(-0.0F, 7)), "{0, 7}"},
        {CGStr(CGUtilities::CGSizeMake(1e20F, 1e-7F)), "{1e+20, 1e-07}"},
        {CGStr(CGUtilities::CGRectMake(1, 2, 3, 4)), "{{1, 2}, {3, 4}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.text.str(), c.expected);
    }
}

TEST(CGUtilitiesStringsTest, ShowRoutinesWriteOneLine)
{
    struct Case {
        std::function<void()> show;
        const char* line;
    };
    // Colour components have three fixed decimals, unlike the shortened numbers of the brace
    // forms. RGBColor values stay raw 16-bit integers.
    const Case cases[] = {
        {[] { CGRGBColorShow(CGRGBColorMake(0.25F, 1, 0, 0.5F)); }, "0.250, 1.000, 0.000, 0.500\n"},
        {[] { CGShow(CGRGBColorMake(1, 0.5F, 0, 1)); }, "1.000, 0.500, 0.000, 1.000\n"},
        {[] {
             RGBColorShow(RGBColor{65535, 0, 32768});
         },
         "65535, 0, 32768\n"},
        {[] {
             QDRectShow(Rect{-5, 0, 10, 20});
         },
         "top: -5, left: 0, bottom: 10, right: 20\n"},
        {[] { CFRangeShow(CFRangeMake(3, 0)); }, "{3, 0}\n"},
        {[] { CGShow(CGUtilities::CGPointMake(1, 2)); }, "{1, 2}\n"},
        {[] { CGSizeShow(CGUtilities::CGSizeMake(1, 2.5F)); }, "{1, 2.5}\n"},
        {[] { CGShow(CGUtilities::CGRectMake(0, 0, 4, 5)); }, "{{0, 0}, {4, 5}}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(printed(c.show), c.line);
    }
}
