// Points, sizes and rectangles, and the platform's rectangle functions.
//
// The Get functions answer standardised values: a rectangle with a negative
// width or height counts from its other edge. CGRectNull (the result of an
// empty intersection) has an infinite origin; CGRectIsEmpty holds for it and
// for any rectangle of zero width or height. Results are rounded to float.
#pragma once

#include "Platform/CoreGraphics/CGBase.h"

#include <cmath>
#include <limits>

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
};

enum CGRectEdge { CGRectMinXEdge, CGRectMinYEdge, CGRectMaxXEdge, CGRectMaxYEdge };

inline constexpr CGPoint CGPointZero{0, 0};
inline constexpr CGSize CGSizeZero{0, 0};
inline constexpr CGRect CGRectZero{{0, 0}, {0, 0}};
inline constexpr CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()},
                                   {0, 0}};
// As large as float arithmetic on its edges stays finite.
inline constexpr CGRect CGRectInfinite{{-CGFLOAT_MAX_VALUE / 2, -CGFLOAT_MAX_VALUE / 2},
                                       {CGFLOAT_MAX_VALUE, CGFLOAT_MAX_VALUE}};

inline CGPoint CGPointMake(CGFloat x, CGFloat y)
{
    return CGPoint{x, y};
}
inline CGSize CGSizeMake(CGFloat width, CGFloat height)
{
    return CGSize{width, height};
}
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return CGRect{{x, y}, {width, height}};
}

inline bool CGRectIsNull(CGRect rect)
{
    return std::isinf(rect.origin.x) && rect.origin.x > 0;
}
inline bool CGRectIsInfinite(CGRect rect)
{
    return rect.origin.x == CGRectInfinite.origin.x && rect.origin.y == CGRectInfinite.origin.y &&
        rect.size.width == CGRectInfinite.size.width && rect.size.height == CGRectInfinite.size.height;
}

inline CGFloat CGRectGetMinX(CGRect r)
{
    return r.size.width < 0 ? static_cast<CGFloat>(double(r.origin.x) + r.size.width) : r.origin.x;
}
inline CGFloat CGRectGetMaxX(CGRect r)
{
    return r.size.width < 0 ? r.origin.x : static_cast<CGFloat>(double(r.origin.x) + r.size.width);
}
inline CGFloat CGRectGetMidX(CGRect r)
{
    return static_cast<CGFloat>(double(r.origin.x) + double(r.size.width) / 2);
}
inline CGFloat CGRectGetMinY(CGRect r)
{
    return r.size.height < 0 ? static_cast<CGFloat>(double(r.origin.y) + r.size.height) : r.origin.y;
}
inline CGFloat CGRectGetMaxY(CGRect r)
{
    return r.size.height < 0 ? r.origin.y : static_cast<CGFloat>(double(r.origin.y) + r.size.height);
}
inline CGFloat CGRectGetMidY(CGRect r)
{
    return static_cast<CGFloat>(double(r.origin.y) + double(r.size.height) / 2);
}
inline CGFloat CGRectGetWidth(CGRect r)
{
    return std::fabs(r.size.width);
}
inline CGFloat CGRectGetHeight(CGRect r)
{
    return std::fabs(r.size.height);
}

inline bool CGPointEqualToPoint(CGPoint a, CGPoint b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool CGSizeEqualToSize(CGSize a, CGSize b)
{
    return a.width == b.width && a.height == b.height;
}

// Non-negative width and height; the null rectangle stays null.
CGRect CGRectStandardize(CGRect rect);
// Standardised equality; two null rectangles are equal.
bool CGRectEqualToRect(CGRect a, CGRect b);
// Null, or zero width or height.
bool CGRectIsEmpty(CGRect rect);
// Each side moves in by dx or dy (out for negative values); the null rectangle
// when the result would have a negative size.
CGRect CGRectInset(CGRect rect, CGFloat dx, CGFloat dy);
CGRect CGRectOffset(CGRect rect, CGFloat dx, CGFloat dy);
// The smallest rectangle of whole numbers that contains the rectangle.
CGRect CGRectIntegral(CGRect rect);
// CGRectNull when the two do not overlap (touching edges do not overlap).
CGRect CGRectIntersection(CGRect a, CGRect b);
// A null rectangle is ignored.
CGRect CGRectUnion(CGRect a, CGRect b);
// Min edges inside, max edges outside.
bool CGRectContainsPoint(CGRect rect, CGPoint point);
bool CGRectContainsRect(CGRect outer, CGRect inner);
bool CGRectIntersectsRect(CGRect a, CGRect b);
// Cuts `amount` off the rectangle at the edge into *slice; the rest goes to *remainder.
void CGRectDivide(CGRect rect, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge);
