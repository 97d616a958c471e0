/*
 * Rectangle arithmetic built on the header's edge getters, which is how negative widths and
 * heights get handled without special cases. Most functions deal with the null rectangle first,
 * because its infinite origin would otherwise spread into the sums. Edges are worked out in double
 * and narrowed to float for the result.
 */
#include "Platform/CoreGraphics/CGGeometry.h"

#include <algorithm>

CGRect CGRectStandardize(CGRect rect)
{
    if (CGRectIsNull(rect))
        return rect;
    // The size loses its sign and the origin moves to the lower edge: x 10 with width -4 becomes x
    // 6 with width 4.
    return CGRectMake(CGRectGetMinX(rect), CGRectGetMinY(rect), CGRectGetWidth(rect), CGRectGetHeight(rect));
}

bool CGRectEqualToRect(CGRect a, CGRect b)
{
    // Nullness depends on the x origin alone, so two null rectangles are equal even if their other
    // fields differ.
    if (CGRectIsNull(a) || CGRectIsNull(b))
        return CGRectIsNull(a) && CGRectIsNull(b);
    const CGRect sa = CGRectStandardize(a);
    const CGRect sb = CGRectStandardize(b);
    return CGPointEqualToPoint(sa.origin, sb.origin) && CGSizeEqualToSize(sa.size, sb.size);
}

bool CGRectIsEmpty(CGRect rect)
{
    // NaN compares unequal to 0 and so needs its own tests. A negative size is not empty.
    return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0 || std::isnan(rect.size.width) ||
        std::isnan(rect.size.height);
}

CGRect CGRectInset(CGRect rect, CGFloat dx, CGFloat dy)
{
    if (CGRectIsNull(rect))
        return rect;
    const CGRect r = CGRectStandardize(rect);
    const double width = double(r.size.width) - 2.0 * dx;
    const double height = double(r.size.height) - 2.0 * dy;
    // A result of exactly zero size is kept: width 10 with dx 5 gives width 0, while dx 6 gives -2
    // and so the null rectangle.
    if (width < 0 || height < 0)
        return CGRectNull;
    return CGRectMake(static_cast<CGFloat>(double(r.origin.x) + dx), static_cast<CGFloat>(double(r.origin.y) + dy),
                      static_cast<CGFloat>(width), static_cast<CGFloat>(height));
}

CGRect CGRectOffset(CGRect rect, CGFloat dx, CGFloat dy)
{
    if (CGRectIsNull(rect))
        return rect;
    const CGRect r = CGRectStandardize(rect);
    return CGRectMake(static_cast<CGFloat>(double(r.origin.x) + dx), static_cast<CGFloat>(double(r.origin.y) + dy),
                      r.size.width, r.size.height);
}

CGRect CGRectIntegral(CGRect rect)
{
    if (CGRectIsNull(rect) || CGRectIsInfinite(rect))
        return rect;
    const CGRect r = CGRectStandardize(rect);
    // The edges are rounded outwards, not the size: x 1.5 with width 2 spans 1.5 to 3.5, which
    // becomes 1 to 4, width 3. Rounding origin and size separately would give 1 to 3 and lose the
    // end.
    const double minX = std::floor(double(r.origin.x));
    const double minY = std::floor(double(r.origin.y));
    const double maxX = std::ceil(double(r.origin.x) + r.size.width);
    const double maxY = std::ceil(double(r.origin.y) + r.size.height);
    return CGRectMake(static_cast<CGFloat>(minX), static_cast<CGFloat>(minY), static_cast<CGFloat>(maxX - minX),
                      static_cast<CGFloat>(maxY - minY));
}

CGRect CGRectIntersection(CGRect a, CGRect b)
{
    if (CGRectIsNull(a) || CGRectIsNull(b))
        return CGRectNull;
    const double minX = std::max<double>(CGRectGetMinX(a), CGRectGetMinX(b));
    const double minY = std::max<double>(CGRectGetMinY(a), CGRectGetMinY(b));
    const double maxX = std::min<double>(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const double maxY = std::min<double>(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // The equality makes touching edges count as no overlap: 0 to 10 and 10 to 20 give 10 <= 10. A
    // rectangle of zero width or height therefore intersects nothing, which CGRectIntersectsRect
    // takes over from here.
    if (maxX <= minX || maxY <= minY)
        return CGRectNull;
    return CGRectMake(static_cast<CGFloat>(minX), static_cast<CGFloat>(minY), static_cast<CGFloat>(maxX - minX),
                      static_cast<CGFloat>(maxY - minY));
}

CGRect CGRectUnion(CGRect a, CGRect b)
{
    // Only null is skipped; an empty rectangle with a finite origin still stretches the union to
    // its position.
    if (CGRectIsNull(a))
        return CGRectStandardize(b);
    if (CGRectIsNull(b))
        return CGRectStandardize(a);
    const double minX = std::min<double>(CGRectGetMinX(a), CGRectGetMinX(b));
    const double minY = std::min<double>(CGRectGetMinY(a), CGRectGetMinY(b));
    const double maxX = std::max<double>(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const double maxY = std::max<double>(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(static_cast<CGFloat>(minX), static_cast<CGFloat>(minY), static_cast<CGFloat>(maxX - minX),
                      static_cast<CGFloat>(maxY - minY));
}

bool CGRectContainsPoint(CGRect rect, CGPoint point)
{
    if (CGRectIsNull(rect))
        return false;
    // With the max edges left out, a point on the border shared by two adjoining rectangles
    // belongs to just one of them, and an empty rectangle contains no point.
    return point.x >= CGRectGetMinX(rect) && point.x < CGRectGetMaxX(rect) && point.y >= CGRectGetMinY(rect) &&
        point.y < CGRectGetMaxY(rect);
}

bool CGRectContainsRect(CGRect outer, CGRect inner)
{
    if (CGRectIsNull(outer) || CGRectIsNull(inner))
        return false;
    // Unlike the point test, the max edges are inclusive here, so a rectangle contains itself.
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) &&
        CGRectGetMinY(inner) >= CGRectGetMinY(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

bool CGRectIntersectsRect(CGRect a, CGRect b)
{
    return !CGRectIsNull(CGRectIntersection(a, b));
}

void CGRectDivide(CGRect rect, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge)
{
    CGRect r = CGRectStandardize(rect);
    CGRect cut = r;
    CGRect rest = r;
    if (CGRectIsNull(r)) {
        cut = rest = CGRectNull;
    } else {
        const bool horizontal = edge == CGRectMinXEdge || edge == CGRectMaxXEdge;
        const CGFloat extent = horizontal ? r.size.width : r.size.height;
        // Standardising made the extent non-negative, as std::clamp needs its bounds in order. An
        // amount past the extent gives the whole rectangle to the slice; a negative one leaves the
        // slice empty.
        const CGFloat part = std::clamp<CGFloat>(amount, 0, extent);
        // Both parts start as copies, so only the size and one origin change. For x 0, width 10,
        // amount 3 at the max edge, the slice is x 7, width 3, and the remainder x 0, width 7.
        if (horizontal) {
            cut.size.width = part;
            rest.size.width = extent - part;
            if (edge == CGRectMinXEdge)
                rest.origin.x = r.origin.x + part;
            else
                cut.origin.x = r.origin.x + extent - part;
        } else {
            cut.size.height = part;
            rest.size.height = extent - part;
            if (edge == CGRectMinYEdge)
                rest.origin.y = r.origin.y + part;
            else
                cut.origin.y = r.origin.y + extent - part;
        }
    }
    // Either output may be nil when the caller wants only the other part.
    if (slice)
        *slice = cut;
    if (remainder)
        *remainder = rest;
}
