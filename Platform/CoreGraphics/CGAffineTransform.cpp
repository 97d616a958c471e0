/*
 * Builds, combines, inverts and applies 2D affine transforms. Arithmetic runs in double and f
 * rounds each result to CGFloat once. Translate, scale and rotate all build a simple transform and
 * pass it to CGAffineTransformConcat as the first operand, so the order convention lives in that
 * one function.
 */
#include "Platform/CoreGraphics/CGAffineTransform.h"

#include <algorithm>

namespace {

CGFloat f(double value)
{
    return static_cast<CGFloat>(value);
}

}   // namespace

// The angle is in radians. A quarter turn takes (1, 0) to (0, 1), up to rounding.
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle)
{
    const double s = std::sin(double(angle));
    const double c = std::cos(double(angle));
    return CGAffineTransform{f(c), f(s), f(-s), f(c), 0, 0};
}

bool CGAffineTransformIsIdentity(CGAffineTransform t)
{
    // Compares exactly, so a rotation by a rounded full turn does not count as the identity.
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
}

bool CGAffineTransformEqualToTransform(CGAffineTransform t1, CGAffineTransform t2)
{
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

// The order matters: scaling by 2 and then moving by 10 takes x = 1 to 12, while moving first
// gives 22.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2)
{
    return CGAffineTransform{
        f(double(t1.a) * t2.a + double(t1.b) * t2.c),           f(double(t1.a) * t2.b + double(t1.b) * t2.d),
        f(double(t1.c) * t2.a + double(t1.d) * t2.c),           f(double(t1.c) * t2.b + double(t1.d) * t2.d),
        f(double(t1.tx) * t2.a + double(t1.ty) * t2.c + t2.tx), f(double(t1.tx) * t2.b + double(t1.ty) * t2.d + t2.ty)};
}

CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty)
{
    // The offset passes through t: under a scale of 2, translating by 10 adds 20 to t.tx.
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}

CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy)
{
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}

CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle)
{
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t)
{
    const double det = double(t.a) * t.d - double(t.b) * t.c;
    // A zero determinant means t flattens the plane and has no inverse; an infinite or NaN one
    // would spoil every component.
    if (det == 0 || !std::isfinite(det))
        return t;
    const double a = t.d / det;
    const double b = -t.b / det;
    const double c = -t.c / det;
    const double d = t.a / det;
    // The new offset is the old one sent through the inverted linear part and negated. Scale 2
    // with tx 10 inverts to scale 0.5 with tx -5.
    return CGAffineTransform{
        f(a), f(b), f(c), f(d), f(-(double(t.tx) * a + double(t.ty) * c)), f(-(double(t.tx) * b + double(t.ty) * d))};
}

CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t)
{
    return CGPoint{f(double(t.a) * p.x + double(t.c) * p.y + t.tx), f(double(t.b) * p.x + double(t.d) * p.y + t.ty)};
}

CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t)
{
    return CGSize{f(double(t.a) * s.width + double(t.c) * s.height), f(double(t.b) * s.width + double(t.d) * s.height)};
}

CGRect CGRectApplyAffineTransform(CGRect rect, CGAffineTransform t)
{
    if (CGRectIsNull(rect))
        return rect;
    // Gives the rectangle non-negative sizes, so that origin and maximum are true opposite
    // corners.
    const CGRect r = CGRectStandardize(rect);
    const CGPoint corners[4] = {
        CGPointApplyAffineTransform(r.origin, t),
        CGPointApplyAffineTransform(CGPointMake(CGRectGetMaxX(r), r.origin.y), t),
        CGPointApplyAffineTransform(CGPointMake(r.origin.x, CGRectGetMaxY(r)), t),
        CGPointApplyAffineTransform(CGPointMake(CGRectGetMaxX(r), CGRectGetMaxY(r)), t),
    };
    // All four corners are needed, since after a rotation any of them can be the extreme one. A
    // unit square turned by 45 degrees gets a box about 1.414 wide.
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const CGPoint& p : corners) {
        minX = std::min<double>(minX, p.x);
        maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y);
        maxY = std::max<double>(maxY, p.y);
    }
    // The size is taken from the double extremes, before the origin is rounded.
    return CGRectMake(f(minX), f(minY), f(maxX - minX), f(maxY - minY));
}
