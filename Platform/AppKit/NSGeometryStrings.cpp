#include "Platform/AppKit/NSGeometryStrings.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Up to four numbers of the text, in order; the rest 0.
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
                numbers[found++] = value;
                p = end;
                continue;
            }
        }
        ++p;
    }
    return numbers;
}

// The shortest decimal text that reads back as the same single-precision number.
std::string shortest(CGFloat value)
{
    char text[32];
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
