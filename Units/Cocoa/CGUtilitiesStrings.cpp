/*
 * Formats Core Graphics geometry as text in braces and prints values as single lines. The number
 * and pair helpers build the text that the string routines wrap in a ShortString, and the geometry
 * show routines print that same text, so both agree. Colours, QuickDraw rectangles and CFRange
 * values have printf formats of their own. CGStr and CGShow only pick a routine by argument type.
 */
#include "Units/Cocoa/CGUtilitiesStrings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace CGUtilities {

namespace {

// The shortest text that reads back as the same float, written without an
// exponent for ordinary magnitudes.
std::string number(CGFloat value)
{
    char buffer[64];
    const double magnitude = std::fabs(double(value));
    // Plain to_chars picks the shorter notation and would write 100000 as 1e+05; the fixed form
    // keeps 100000. The limits also bound the length of fixed text, so it fits the buffer. NaN
    // fails both tests and takes the general form, as infinities do.
    const bool ordinary = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
    const auto result = ordinary ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                 : std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // to_chars keeps the sign of negative zero, which is dropped here.
    return text == "-0" ? "0" : text;
}

std::string pair(CGFloat first, CGFloat second)
{
    return "{" + number(first) + ", " + number(second) + "}";
}

void showLine(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Flushed so that the line appears at once even when output goes to a pipe or file.
    std::fflush(stdout);
}

}   // namespace

ShortString CGPointString(CGPoint point)
{
    return ShortString(pair(point.x, point.y));
}

ShortString CGSizeString(CGSize size)
{
    return ShortString(pair(size.width, size.height));
}

ShortString CGRectString(CGRect rect)
{
    return ShortString("{" + pair(rect.origin.x, rect.origin.y) + ", " + pair(rect.size.width, rect.size.height) + "}");
}

ShortString CGStr(CGPoint point)
{
    return CGPointString(point);
}

ShortString CGStr(CGSize size)
{
    return CGSizeString(size);
}

ShortString CGStr(CGRect rect)
{
    return CGRectString(rect);
}

void CGRGBColorShow(ATSURGBAlphaColor color)
{
    std::printf("%5.3f, %5.3f, %5.3f, %5.3f\n", double(color.red), double(color.green), double(color.blue),
                double(color.alpha));
    std::fflush(stdout);
}

void RGBColorShow(RGBColor color)
{
    std::printf("%u, %u, %u\n", unsigned(color.red), unsigned(color.green), unsigned(color.blue));
    std::fflush(stdout);
}

void QDRectShow(Rect rect)
{
    std::printf("top: %d, left: %d, bottom: %d, right: %d\n", int(rect.top), int(rect.left), int(rect.bottom),
                int(rect.right));
    std::fflush(stdout);
}

void CGPointShow(CGPoint point)
{
    showLine(CGPointString(point).str());
}

void CGSizeShow(CGSize size)
{
    showLine(CGSizeString(size).str());
}

void CGRectShow(CGRect rect)
{
    showLine(CGRectString(rect).str());
}

void CFRangeShow(CFRange range)
{
    std::printf("{%ld, %ld}\n", long(range.location), long(range.length));
    std::fflush(stdout);
}

void CGShow(ATSURGBAlphaColor color)
{
    CGRGBColorShow(color);
}

void CGShow(CGPoint point)
{
    CGPointShow(point);
}

void CGShow(CGSize size)
{
    CGSizeShow(size);
}

void CGShow(CGRect rect)
{
    CGRectShow(rect);
}

}   // namespace CGUtilities
