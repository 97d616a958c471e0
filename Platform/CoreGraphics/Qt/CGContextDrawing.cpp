// The painting functions of CGContext.h.
#include "Platform/CoreGraphics/Qt/CGContextQt.h"

#include "Platform/CoreGraphics/Qt/CGImageQt.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>

using namespace CGContextQt;

namespace {

// Lets the functions below treat a null context as nothing to do.
CGContext::Impl* implOf(CGContextRef context)
{
    return context ? &context->impl() : nullptr;
}

QGradientStops stopsOf(CGGradientRef gradient)
{
    QGradientStops stops;
    for (const CGGradient::Stop& stop : gradient->stops())
        stops.append({stop.location, toQColor(stop.rgba[0], stop.rgba[1], stop.rgba[2], stop.rgba[3])});
    return stops;
}

// Image pixels -> the rectangle of user space, first row at the top (max y).
QTransform imageToUser(const CGRect& rect, const QImage& image)
{
    // An image of 10 by 20 pixels in the rectangle (0, 0, 100, 100) scales by 10 and -5: row 0
    // lands at y = 100, and row edge 20 at 100 - 5 * 20 = 0.
    return QTransform(rect.size.width / image.width(), 0, 0, -rect.size.height / image.height(), rect.origin.x,
                      double(rect.origin.y) + rect.size.height);
}

// The visible part of the surface in user space, grown a little so that
// antialiased edges fall outside it.
QRectF visibleUserRect(CGContext::Impl& impl)
{
    // The margin is added before mapping back, so it is 2 target pixels whatever the user-space
    // scale.
    return impl.userToTarget().inverted().mapRect(impl.visibleRect().adjusted(-2, -2, 2, 2));
}

}   // namespace

void CGContextFillPath(CGContextRef context)
{
    if (auto* impl = implOf(context))
        impl->fillPath(Qt::WindingFill);
}

void CGContextEOFillPath(CGContextRef context)
{
    if (auto* impl = implOf(context))
        impl->fillPath(Qt::OddEvenFill);
}

void CGContextStrokePath(CGContextRef context)
{
    if (auto* impl = implOf(context))
        impl->strokePath();
}

void CGContextDrawPath(CGContextRef context, CGPathDrawingMode mode)
{
    auto* impl = implOf(context);
    if (!impl)
        return;
    // Kept for the fill-and-stroke modes: the path is put back after the fill, so that the stroke
    // follows the same outline. QPainterPath shares its data, so the copy is cheap.
    const QPainterPath path = impl->path;
    switch (mode) {
    case kCGPathFill:
    case kCGPathEOFill:
        impl->fillPath(mode == kCGPathFill ? Qt::WindingFill : Qt::OddEvenFill);
        break;
    case kCGPathStroke:
        impl->strokePath();
        break;
    case kCGPathFillStroke:
    case kCGPathEOFillStroke:
        impl->fillPath(mode == kCGPathFillStroke ? Qt::WindingFill : Qt::OddEvenFill);
        impl->path = path;
        impl->strokePath();
        break;
    }
}

void CGContextFillRect(CGContextRef context, CGRect rect)
{
    auto* impl = implOf(context);
    if (!impl)
        return;
    const QRectF r = toQRect(rect);
    if (r.isEmpty())
        return;
    const QBrush brush = impl->fillBrush();
    // The bounds are in target space, but the painter already carries the user-space transform, so
    // the fill itself takes the unmapped rectangle.
    impl->paint(impl->userToTarget().mapRect(r), [&](QPainter& p, const QTransform&) { p.fillRect(r, brush); });
}

void CGContextFillRects(CGContextRef context, const CGRect* rects, size_t count)
{
    // The rectangles are painted one by one, so overlaps composite twice: at half alpha in normal
    // mode, two of them cover 0.75 where they meet.
    for (size_t i = 0; rects && i < count; ++i)
        CGContextFillRect(context, rects[i]);
}

void CGContextStrokeRect(CGContextRef context, CGRect rect)
{
    auto* impl = implOf(context);
    if (!impl)
        return;
    // The rectangle is stroked as a temporary path, so a path the caller is building survives; the
    // ellipse functions below start a new path and lose it.
    const QPainterPath saved = impl->path;
    impl->path = QPainterPath();
    CGContextAddRect(context, rect);
    impl->strokePath();
    impl->path = saved;
}

void CGContextStrokeRectWithWidth(CGContextRef context, CGRect rect, CGFloat width)
{
    auto* impl = implOf(context);
    if (!impl)
        return;
    const qreal saved = impl->state().lineWidth;
    CGContextSetLineWidth(context, width);
    CGContextStrokeRect(context, rect);
    // CGContextStrokeRect reads the width from the state, so it is put back only after the stroke.
    impl->state().lineWidth = saved;
}

void CGContextFillEllipseInRect(CGContextRef context, CGRect rect)
{
    CGContextBeginPath(context);
    CGContextAddEllipseInRect(context, rect);
    CGContextFillPath(context);
}

void CGContextStrokeEllipseInRect(CGContextRef context, CGRect rect)
{
    CGContextBeginPath(context);
    CGContextAddEllipseInRect(context, rect);
    CGContextStrokePath(context);
}

void CGContextStrokeLineSegments(CGContextRef context, const CGPoint* points, size_t count)
{
    if (!points)
        return;
    CGContextBeginPath(context);
    // Points are taken in pairs, and an odd last one is ignored: 5 points give 2 segments. Writing
    // i + 1 < count also keeps a count of 0 from wrapping round.
    for (size_t i = 0; i + 1 < count; i += 2) {
        CGContextMoveToPoint(context, points[i].x, points[i].y);
        CGContextAddLineToPoint(context, points[i + 1].x, points[i + 1].y);
    }
    CGContextStrokePath(context);
}

void CGContextClearRect(CGContextRef context, CGRect rect)
{
    auto* impl = implOf(context);
    if (!impl)
        return;
    const QRectF r = toQRect(rect);
    // Works on the painter directly instead of through Impl::paint, so the opacity and mode
    // changed here must be put back by hand.
    QPainter& p = impl->painter();
    const QPainter::CompositionMode mode = p.compositionMode();
    const qreal opacity = p.opacity();
    p.setOpacity(1);
    // Inside a transparency layer the backdrop is not used: cleared pixels there have to be
    // transparent for the content under the layer to show when it is composited.
    if (!impl->clearBackdrop.isNull() && impl->layers.empty()) {
        QBrush beneath(impl->clearBackdrop);
        // Qt applies the left factor first: the image is moved to its origin in the painter's
        // pixels, then taken back to user space. Filling applies the world transform again, which
        // cancels the inverse, so with an origin of (30, 40) the backdrop's first pixel lands on
        // (30, 40) whatever the CTM.
        beneath.setTransform(QTransform::fromTranslate(impl->clearBackdropOrigin.x(), impl->clearBackdropOrigin.y()) *
                             p.worldTransform().inverted());
        // Source mode replaces the old pixels instead of blending over them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, beneath);
    } else {
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // Clear mode ignores the colour; black only fills the argument.
        p.fillRect(r, Qt::black);
    }
    p.setOpacity(opacity);
    p.setCompositionMode(mode);
}

void CGContextSetClearBackdrop(CGContextRef context, const QImage& backdrop, QPointF origin)
{
    if (auto* impl = implOf(context)) {
        impl->clearBackdrop = backdrop;
        impl->clearBackdropOrigin = origin;
    }
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    auto* impl = implOf(context);
    if (!impl || !image || rect.size.width == 0 || rect.size.height == 0)
        return;
    const QImage& pixels = CGImageQt::image(image);
    const QTransform toUser = imageToUser(rect, pixels);
    // Read left to right: image pixels to user space, then user space to target.
    const QRectF bounds = (toUser * impl->userToTarget()).mapRect(QRectF(pixels.rect()));
    const bool smooth = image->impl().interpolate;
    impl->paint(bounds, [&](QPainter& p, const QTransform&) {
        const QTransform saved = p.worldTransform();
        const bool hint = p.testRenderHint(QPainter::SmoothPixmapTransform);
        // An image that asks for no interpolation keeps hard pixel edges when enlarged.
        if (!smooth)
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Puts the image mapping in front of the current transform, so the image can be drawn at
        // (0, 0) in its own pixels.
        p.setWorldTransform(toUser * saved);
        p.drawImage(QPointF(0, 0), pixels);
        p.setWorldTransform(saved);
        p.setRenderHint(QPainter::SmoothPixmapTransform, hint);
    });
}

void CGContextDrawTiledImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    auto* impl = implOf(context);
    if (!impl || !image || rect.size.width == 0 || rect.size.height == 0)
        return;
    const QImage& pixels = CGImageQt::image(image);
    QBrush brush(pixels);
    // The texture brush repeats on its own, with rect as one tile: a rect at x = 10 and 50 wide
    // puts tile edges at -40, 10, 60 and so on.
    brush.setTransform(imageToUser(rect, pixels));
    const QRectF area = visibleUserRect(*impl);
    impl->paint(impl->visibleRect(), [&](QPainter& p, const QTransform&) { p.fillRect(area, brush); });
}

void CGContextDrawLinearGradient(CGContextRef context, CGGradientRef gradient, CGPoint startPoint, CGPoint endPoint,
                                 CGGradientDrawingOptions options)
{
    auto* impl = implOf(context);
    if (!impl || !gradient)
        return;
    const QPointF start(startPoint.x, startPoint.y);
    const QPointF end(endPoint.x, endPoint.y);
    const QPointF axis = end - start;
    const qreal length = std::hypot(axis.x(), axis.y());
    // Two equal points give no direction, and the division by length below would fail.
    if (length == 0)
        return;
    // The band between the perpendiculars through the two points (or beyond
    // them where the options extend the ends), long enough to cover the clip.
    const QRectF area = visibleUserRect(*impl);
    const QPointF centre = area.center();
    // More than the distance from either point to any corner of the area. For an area of 30 by 40
    // with the points 10 and 20 from its centre, reach is 50 + 10 + 20 + 1 = 81, while the
    // farthest corner is at most 20 + 25 = 45 away.
    const qreal reach = std::hypot(area.width(), area.height()) +
        std::hypot(start.x() - centre.x(), start.y() - centre.y()) +
        std::hypot(end.x() - centre.x(), end.y() - centre.y()) + 1;
    const QPointF u = axis / length;
    const QPointF n(-u.y(), u.x());
    const QPointF from = options & kCGGradientDrawsBeforeStartLocation ? start - u * reach : start;
    const QPointF to = options & kCGGradientDrawsAfterEndLocation ? end + u * reach : end;
    const QPolygonF band({from + n * reach, to + n * reach, to - n * reach, from - n * reach});
    QLinearGradient paint(start, end);
    // The gradient keeps Qt's default pad spread, so the extended parts take the colour of the
    // nearest end stop.
    paint.setStops(stopsOf(gradient));
    const QBrush brush(paint);
    // Usually the clip lies inside the band (a gradient filling a clipped
    // rectangle along it): then a rectangle fill does, which is faster.
    const QRectF exact = impl->userToTarget().inverted().mapRect(impl->visibleRect());
    bool inside = true;
    for (const QPointF& corner : {exact.topLeft(), exact.topRight(), exact.bottomLeft(), exact.bottomRight()}) {
        // The corner's place along the axis, 0 at the start and 1 at the end: on an axis from x =
        // 0 to 200, a corner at 250 gives 1.25 and needs the after-end option. The band is convex,
        // so checking four corners is enough, and the 1e-4 absorbs rounding.
        const qreal t = QPointF::dotProduct(corner - start, u) / length;
        inside = inside && (t >= -1e-4 || (options & kCGGradientDrawsBeforeStartLocation)) &&
            (t <= 1 + 1e-4 || (options & kCGGradientDrawsAfterEndLocation));
    }
    impl->paint(impl->visibleRect(), [&](QPainter& p, const QTransform&) {
        if (inside) {
            p.fillRect(area, brush);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPolygon(band);
    });
}

void CGContextDrawRadialGradient(CGContextRef context, CGGradientRef gradient, CGPoint startCenter, CGFloat startRadius,
                                 CGPoint endCenter, CGFloat endRadius, CGGradientDrawingOptions options)
{
    auto* impl = implOf(context);
    if (!impl || !gradient)
        return;
    const QPointF start(startCenter.x, startCenter.y);
    const QPointF end(endCenter.x, endCenter.y);
    // Qt's focal circle is the start circle, where location 0 lies, and its centre circle is the
    // end, location 1. Negative radii count as 0.
    QRadialGradient paint(end, std::max<CGFloat>(endRadius, 0), start, std::max<CGFloat>(startRadius, 0));
    paint.setStops(stopsOf(gradient));
    QPainterPath shape;
    if (options & kCGGradientDrawsAfterEndLocation) {
        shape.addRect(visibleUserRect(*impl));
    } else {
        // Without the after-end option the paint stays within the two discs. Winding fill counts
        // their overlap as inside, and simplifying merges them into one outline.
        shape.addEllipse(end, endRadius, endRadius);
        shape.addEllipse(start, startRadius, startRadius);
        shape.setFillRule(Qt::WindingFill);
        shape = shape.simplified();
    }
    // Without the before-start option the start disc stays unpainted: a start radius of 20 leaves
    // a hole of that radius.
    if (!(options & kCGGradientDrawsBeforeStartLocation) && startRadius > 0) {
        QPainterPath inner;
        inner.addEllipse(start, startRadius, startRadius);
        shape = shape.subtracted(inner);
    }
    const QBrush brush(paint);
    impl->paint(impl->visibleRect(), [&](QPainter& p, const QTransform&) {
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(shape);
    });
}

void CGContextBeginTransparencyLayer(CGContextRef context, CFDictionaryRef)
{
    if (auto* impl = implOf(context))
        impl->beginLayer(nullptr);
}

void CGContextBeginTransparencyLayerWithRect(CGContextRef context, CGRect rect, CFDictionaryRef)
{
    if (auto* impl = implOf(context)) {
        const QRectF r = toQRect(rect);
        // The pointer is to a local and is valid only during this call; the rectangle is in user
        // space.
        impl->beginLayer(&r);
    }
}

void CGContextEndTransparencyLayer(CGContextRef context)
{
    // Each begin needs its end: while impl->layers is not empty, CGContextClearRect clears to
    // transparency instead of the backdrop.
    if (auto* impl = implOf(context))
        impl->endLayer();
}
