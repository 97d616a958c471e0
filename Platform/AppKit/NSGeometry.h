// AppKit's geometry names for the Core Graphics records: on the system's
// platform they are the same layout, so they are the same types here.
#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;

inline constexpr NSRect NSZeroRect = CGRectZero;
inline constexpr NSSize NSZeroSize = CGSizeZero;
inline constexpr NSPoint NSZeroPoint = CGPointZero;

inline NSPoint NSMakePoint(CGFloat x, CGFloat y)
{
    return CGPointMake(x, y);
}
inline NSSize NSMakeSize(CGFloat width, CGFloat height)
{
    return CGSizeMake(width, height);
}
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return CGRectMake(x, y, width, height);
}

// The NS names of the rectangle functions (same behaviour as the CG ones).
inline CGFloat NSMinX(NSRect r)
{
    return CGRectGetMinX(r);
}
inline CGFloat NSMaxX(NSRect r)
{
    return CGRectGetMaxX(r);
}
inline CGFloat NSMidX(NSRect r)
{
    return CGRectGetMidX(r);
}
inline CGFloat NSMinY(NSRect r)
{
    return CGRectGetMinY(r);
}
inline CGFloat NSMaxY(NSRect r)
{
    return CGRectGetMaxY(r);
}
inline CGFloat NSMidY(NSRect r)
{
    return CGRectGetMidY(r);
}
inline CGFloat NSWidth(NSRect r)
{
    return CGRectGetWidth(r);
}
inline CGFloat NSHeight(NSRect r)
{
    return CGRectGetHeight(r);
}
inline NSRect NSInsetRect(NSRect r, CGFloat dx, CGFloat dy)
{
    return CGRectInset(r, dx, dy);
}
inline NSRect NSOffsetRect(NSRect r, CGFloat dx, CGFloat dy)
{
    return CGRectOffset(r, dx, dy);
}
inline NSRect NSIntersectionRect(NSRect a, NSRect b)
{
    return CGRectIntersection(a, b);
}
inline NSRect NSUnionRect(NSRect a, NSRect b)
{
    return CGRectUnion(a, b);
}
inline bool NSIsEmptyRect(NSRect r)
{
    return CGRectIsEmpty(r);
}
inline bool NSEqualRects(NSRect a, NSRect b)
{
    return CGRectEqualToRect(a, b);
}
inline bool NSPointInRect(NSPoint p, NSRect r)
{
    return CGRectContainsPoint(r, p);
}
inline bool NSIntersectsRect(NSRect a, NSRect b)
{
    return CGRectIntersectsRect(a, b);
}

// The edges of a rectangle, as popovers name the side they open on.
using NSRectEdge = NSUInteger;
enum : NSRectEdge { NSMinXEdge = 0, NSMinYEdge = 1, NSMaxXEdge = 2, NSMaxYEdge = 3 };
