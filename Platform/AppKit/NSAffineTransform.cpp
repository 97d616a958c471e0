/*
 * Keeps one CGAffineTransform by value and changes it in place through the CoreGraphics functions.
 * Points, sizes and paths are mapped through that matrix, and concat and set carry it to the
 * current graphics context. The order of calls matters, because matrix products do not commute.
 */
#include "Platform/AppKit/NSAffineTransform.h"

#include "Platform/AppKit/NSBezierPath.h"
#include "Platform/AppKit/NSGraphicsContext.h"

#include <cmath>
#include <functional>

NS_DEFINE_CLASS(NSAffineTransform, NSObject)

NSAffineTransform::NSAffineTransform(const NSAffineTransform* other)
    : m_transform(other ? other->m_transform : CGAffineTransformIdentity)
{
}

NSAffineTransform* NSAffineTransform::transform()
{
    return NSAutorelease(new NSAffineTransform);
}

void NSAffineTransform::translateXBy(CGFloat deltaX, CGFloat deltaY)
{
    // The new step acts on points first: after translateXBy(10, 0) and scaleBy(2), the point (1,
    // 0) is scaled to 2 and then moved to 12.
    m_transform = CGAffineTransformTranslate(m_transform, deltaX, deltaY);
}

void NSAffineTransform::rotateByDegrees(CGFloat angle)
{
    rotateByRadians(static_cast<CGFloat>(angle * M_PI / 180.0));
}

void NSAffineTransform::rotateByRadians(CGFloat angle)
{
    m_transform = CGAffineTransformRotate(m_transform, angle);
}

void NSAffineTransform::scaleBy(CGFloat scale)
{
    scaleXBy(scale, scale);
}

void NSAffineTransform::scaleXBy(CGFloat scaleX, CGFloat scaleY)
{
    m_transform = CGAffineTransformScale(m_transform, scaleX, scaleY);
}

void NSAffineTransform::invert()
{
    m_transform = CGAffineTransformInvert(m_transform);
}

void NSAffineTransform::appendTransform(const NSAffineTransform* other)
{
    // Order is the whole difference from prependTransform: with a translation by 10 here and a
    // scale by 2 appended, x = 1 goes to 11 and then to 22.
    if (other)
        m_transform = CGAffineTransformConcat(m_transform, other->m_transform);
}

void NSAffineTransform::prependTransform(const NSAffineTransform* other)
{
    if (other)
        m_transform = CGAffineTransformConcat(other->m_transform, m_transform);
}

CGPoint NSAffineTransform::transformPoint(CGPoint point) const
{
    return CGPointApplyAffineTransform(point, m_transform);
}

CGSize NSAffineTransform::transformSize(CGSize size) const
{
    // Sizes ignore the translation part; only scale, rotation and shear change them.
    return CGSizeApplyAffineTransform(size, m_transform);
}

NSBezierPath* NSAffineTransform::transformBezierPath(const NSBezierPath* path) const
{
    if (!path)
        return nullptr;
    // copy returns an owned object, so autorelease balances it, and the caller's path keeps its
    // points.
    NSBezierPath* result = NSAutorelease(path->copy());
    result->transformUsingAffineTransform(this);
    return result;
}

void NSAffineTransform::concat() const
{
    if (NSGraphicsContext* current = NSGraphicsContext::currentContext())
        CGContextConcatCTM(current->graphicsPort(), m_transform);
}

void NSAffineTransform::set() const
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!current)
        return;
    CGContextRef port = current->graphicsPort();
    // CGContextConcatCTM multiplies in front of the CTM, so the inverse first brings it to the
    // identity. Only then does the second call leave exactly m_transform.
    CGContextConcatCTM(port, CGAffineTransformInvert(CGContextGetCTM(port)));
    CGContextConcatCTM(port, m_transform);
}

NSAffineTransform* NSAffineTransform::copy() const
{
    return new NSAffineTransform(this);
}

BOOL NSAffineTransform::isEqual(const NSObject* other) const
{
    auto* transform = dynamic_cast<const NSAffineTransform*>(other);
    return transform && CGAffineTransformEqualToTransform(transform->m_transform, m_transform);
}

NSUInteger NSAffineTransform::hash() const
{
    const CGAffineTransform& t = m_transform;
    // Leaves out b and c, so rotations by 30 and -30 degrees collide; isEqual tells them apart.
    // The hash follows the current matrix, so do not change a transform while it is a key in a
    // hashed collection.
    return std::hash<CGFloat>()(t.a) ^ (std::hash<CGFloat>()(t.d) << 1) ^ (std::hash<CGFloat>()(t.tx) << 2) ^
        (std::hash<CGFloat>()(t.ty) << 3);
}
