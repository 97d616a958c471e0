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
