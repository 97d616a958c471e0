// The current path and clipping functions of CGContext.h.
#include "Platform/CoreGraphics/Qt/CGContextQt.h"

#include <QPainterPathStroker>

using namespace CGContextQt;

namespace {

// A null context becomes a null Impl here, which turns the public calls below into no-ops or gives
// them an empty result.
CGContext::Impl* implOf(CGContextRef context)
{
    return context ? &context->impl() : nullptr;
}

// Points go through the CTM in force when they are added, so impl.path holds device points and a
// later CTM change does not move them.
CGPathQt::Builder builder(CGContext::Impl& impl)
{
    return CGPathQt::Builder(impl.path, impl.state().ctmQ);
}

// Undoes the current CTM, not the one the points were added under: a point added at (10, 10) with
// the identity reads back as (5, 5) once the CTM scales by 2.
QPainterPath userPath(CGContext::Impl& impl, const QPainterPath& device)
{
    const QTransform& ctm = impl.state().ctmQ;
    return ctm.isIdentity() ? device : ctm.inverted().map(device);
}

}   // namespace

void CGContextClip(CGContextRef context)
{
    if (auto* impl = implOf(context)) {
        impl->path.setFillRule(Qt::WindingFill);
        // clip() takes user space because the painter applies its world transform, CTM included,
        // to the clip path.
        impl->clip(userPath(*impl, impl->path));
        // Clipping uses up the current path; left in place, it would join the next fill or stroke.
        impl->path = QPainterPath();
    }
}

void CGContextEOClip(CGContextRef context)
{
    if (auto* impl = implOf(context)) {
        impl->path.setFillRule(Qt::OddEvenFill);
        impl->clip(userPath(*impl, impl->path));
        impl->path = QPainterPath();
    }
}

void CGContextClipToRect(CGContextRef context, CGRect rect)
{
    if (auto* impl = implOf(context))
        impl->clipToRect(toQRect(rect));
}

void CGContextClipToRects(CGContextRef context, const CGRect* rects, size_t count)
{
    auto* impl = implOf(context);
    if (!impl || !rects)
        return;
    QPainterPath shape;
    // With the winding rule overlapping rectangles add up, where odd-even would cut a hole in the
    // overlap. A count of 0 gives an empty shape and so an empty clip box.
    shape.setFillRule(Qt::WindingFill);
    for (size_t i = 0; i < count; ++i)
        shape.addRect(toQRect(rects[i]));
    impl->clip(shape);
}

CGRect CGContextGetClipBoundingBox(CGContextRef context)
{
    auto* impl = implOf(context);
    if (!impl)
        return CGRectNull;
    const QRectF visible = impl->visibleRect();
    if (visible.isEmpty())
        return CGRectNull;
    // The visible rectangle is in target units. Under a scale of 2, a visible 200 x 100 becomes
    // 100 x 50 in user space; under a rotation the result is the box around the turned rectangle,
    // larger than the clip itself.
    return toCGRect(impl->userToTarget().inverted().mapRect(visible));
}

void CGContextBeginPath(CGContextRef context)
{
    if (auto* impl = implOf(context))
        impl->path = QPainterPath();
}

void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y)
{
    if (auto* impl = implOf(context))
        builder(*impl).moveTo(QPointF(x, y));
}

void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y)
{
    if (auto* impl = implOf(context))
        builder(*impl).lineTo(QPointF(x, y));
}

void CGContextAddCurveToPoint(CGContextRef context, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y)
{
    if (auto* impl = implOf(context))
        builder(*impl).cubicTo(QPointF(cp1x, cp1y), QPointF(cp2x, cp2y), QPointF(x, y));
}

void CGContextAddQuadCurveToPoint(CGContextRef context, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y)
{
    if (auto* impl = implOf(context))
        builder(*impl).quadTo(QPointF(cpx, cpy), QPointF(x, y));
}

void CGContextClosePath(CGContextRef context)
{
    if (auto* impl = implOf(context))
        builder(*impl).close();
}

void CGContextAddRect(CGContextRef context, CGRect rect)
{
    if (auto* impl = implOf(context))
        builder(*impl).addRect(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height));
}

void CGContextAddRects(CGContextRef context, const CGRect* rects, size_t count)
{
    for (size_t i = 0; rects && i < count; ++i)
        CGContextAddRect(context, rects[i]);
}

void CGContextAddLines(CGContextRef context, const CGPoint* points, size_t count)
{
    if (!points || count == 0)
        return;
    // The first point starts a new subpath, so nothing joins it to the previous current point; a
    // single point adds just the move.
    CGContextMoveToPoint(context, points[0].x, points[0].y);
    for (size_t i = 1; i < count; ++i)
        CGContextAddLineToPoint(context, points[i].x, points[i].y);
}

void CGContextAddEllipseInRect(CGContextRef context, CGRect rect)
{
    if (auto* impl = implOf(context))
        builder(*impl).addEllipse(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height));
}

void CGContextAddArc(CGContextRef context, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise)
{
    if (auto* impl = implOf(context))
        builder(*impl).addArc(QPointF(x, y), radius, startAngle, endAngle, clockwise != 0);
}

void CGContextAddArcToPoint(CGContextRef context, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius)
{
    auto* impl = implOf(context);
    // A singular CTM adds nothing here; the other adding calls make no such test.
    if (impl && impl->state().ctmQ.isInvertible())
        builder(*impl).addArcToPoint(QPointF(x1, y1), QPointF(x2, y2), radius);
}

void CGContextAddPath(CGContextRef context, CGPathRef path)
{
    if (auto* impl = implOf(context); impl && path)
        builder(*impl).addPath(path->impl().path);
}

CGPathRef CGContextCopyPath(CGContextRef context)
{
    auto* impl = implOf(context);
    // QPainterPath counts a lone move as empty, so a path with just a starting point gives null
    // here although CGContextIsPathEmpty reports false for it.
    if (!impl || impl->path.isEmpty())
        return nullptr;
    // The caller owns the returned path and must release it.
    CGMutablePathRef copy = CGPathCreateMutable();
    copy->impl().path = userPath(*impl, impl->path);
    return copy;
}

void CGContextReplacePathWithStrokedPath(CGContextRef context)
{
    auto* impl = implOf(context);
    // Without an inverse the path cannot be taken back to user space, so it stays as it is.
    if (!impl || impl->path.isEmpty() || !impl->state().ctmQ.isInvertible())
        return;
    const QPen pen = impl->strokePen();
    QPainterPathStroker stroker(pen);
    // A width of 0 is the pen's sign for the thinnest line; an outline needs a real width, so it
    // becomes 1 user unit.
    stroker.setWidth(pen.widthF() > 0 ? pen.widthF() : 1);
    // Stroking happens in user space so that the CTM scales the line width too; the outline is
    // then mapped back to the device space impl->path is kept in.
    QPainterPath outline = stroker.createStroke(userPath(*impl, impl->path));
    impl->path = impl->state().ctmQ.map(outline);
}

bool CGContextIsPathEmpty(CGContextRef context)
{
    auto* impl = implOf(context);
    return !impl || impl->path.elementCount() == 0;
}

CGPoint CGContextGetPathCurrentPoint(CGContextRef context)
{
    auto* impl = implOf(context);
    if (!impl || impl->path.elementCount() == 0)
        return CGPointZero;
    const QPointF p = impl->state().ctmQ.inverted().map(impl->path.currentPosition());
    return CGPointMake(static_cast<CGFloat>(p.x()), static_cast<CGFloat>(p.y()));
}

CGRect CGContextGetPathBoundingBox(CGContextRef context)
{
    auto* impl = implOf(context);
    if (!impl || impl->path.elementCount() == 0)
        return CGRectNull;
    // The control points count as well, so the box of a curve can be larger than the curve.
    return toCGRect(impl->state().ctmQ.inverted().mapRect(impl->path.controlPointRect()));
}

bool CGContextPathContainsPoint(CGContextRef context, CGPoint point, CGPathDrawingMode mode)
{
    auto* impl = implOf(context);
    if (!impl || impl->path.elementCount() == 0)
        return false;
    const QPointF device = impl->state().ctmQ.map(QPointF(point.x, point.y));
    // A stroke is tested in user space, where the pen width is measured; fills are tested on the
    // stored device path with the point mapped to it.
    if (mode == kCGPathStroke) {
        QPainterPathStroker stroker(impl->strokePen());
        return stroker.createStroke(userPath(*impl, impl->path)).contains(QPointF(point.x, point.y));
    }
    // The rule is set on a copy, so that a query does not change the current path.
    QPainterPath path = impl->path;
    path.setFillRule(mode == kCGPathEOFill || mode == kCGPathEOFillStroke ? Qt::OddEvenFill : Qt::WindingFill);
    return path.contains(device);
}
