#include "Platform/AppKit/NSGeometryStrings.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Up to four numbers of the text, in order; the rest 0. A number that is no
// finite CGFloat ("-inf", "nan", "1e40") counts as 0: a frame read from a
// settings file must stay somewhere on a screen.
std::array<double, 4> numbersOf(const NSString* text)
{
    std::array<double, 4> numbers{};
    if (!text)
        return numbers;
    const char* p = text->UTF8String();
    size_t found = 0;
    while (p && *p && found < numbers.size()) {
        if (std::strchr("+-.0123456789", *p)) {
            char* end = nullptr;
            const double value = std::strtod(p, &end);
            if (end != p) {
                numbers[found++] = std::isfinite(CGFloat(value)) ? value : 0;
                p = end;
                continue;
            }
        }
        ++p;
    }
    return numbers;
}

// The shortest decimal text that reads back as the same single-precision
// number; whole numbers below a billion in full ("10", not "1e+01").
std::string shortest(CGFloat value)
{
    char text[32];
    if (value == std::trunc(value) && std::fabs(value) < 1e9F) {
        std::snprintf(text, sizeof text, "%.0f", double(value));
        return text;
    }
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (CGFloat(std::strtod(text, nullptr)) == value)
            break;
    }
    return text;
}

}   // namespace

NSString* NSStringFromPoint(NSPoint point)
{
    return NSString::stringWithFormat("{%s, %s}", shortest(point.x).c_str(), shortest(point.y).c_str());
}

NSString* NSStringFromSize(NSSize size)
{
    return NSString::stringWithFormat("{%s, %s}", shortest(size.width).c_str(), shortest(size.height).c_str());
}

NSString* NSStringFromRect(NSRect rect)
{
    return NSString::stringWithFormat("{{%s, %s}, {%s, %s}}", shortest(rect.origin.x).c_str(),
                                      shortest(rect.origin.y).c_str(), shortest(rect.size.width).c_str(),
                                      shortest(rect.size.height).c_str());
}

NSPoint NSPointFromString(const NSString* text)
{
    const auto n = numbersOf(text);
    return NSMakePoint(CGFloat(n[0]), CGFloat(n[1]));
}

NSSize NSSizeFromString(const NSString* text)
{
    const auto n = numbersOf(text);
    return NSMakeSize(CGFloat(n[0]), CGFloat(n[1]));
}

NSRect NSRectFromString(const NSString* text)
{
    const auto n = numbersOf(text);
    return NSMakeRect(CGFloat(n[0]), CGFloat(n[1]), CGFloat(n[2]), CGFloat(n[3]));
}
