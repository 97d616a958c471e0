/*
 * Stores vector paths as QPainterPath elements and gives them a C-style interface for building,
 * copying and querying. An adding function wraps the path in a short-lived Builder, which holds a
 * reference to the stored QPainterPath and maps the caller's points through the transform as it
 * appends them. Stored points are therefore already transformed, and the queries read them as they
 * are. Arcs, ellipses and rounded corners end in arcSegments, which emits cubics only and relies
 * on its caller having put the current point at the start of the arc.
 */
#include "Platform/CoreGraphics/Qt/CGPathQt.h"

#include <QPolygonF>
#include <cmath>
#include <numbers>

NS_DEFINE_CLASS(CGPath, NSObject)

CGPath::CGPath() : m_impl(std::make_unique<Impl>()) {}

// Copies the element list, so later additions to either path do not show in the other.
CGPath::CGPath(const Impl& impl) : m_impl(std::make_unique<Impl>(impl)) {}

CGPath::~CGPath() = default;

BOOL CGPath::isEqual(const NSObject* other) const
{
    // A null pointer or an object of another class fails the cast and compares unequal.
    auto* path = dynamic_cast<const CGPath*>(other);
    return path && path->m_impl->path == m_impl->path;
}

CFTypeID CGPath::cfTypeID() const
{
    return kCFTypeIDCGPath;
}

namespace CGPathQt {

namespace {

constexpr qreal kTwoPi = 2 * std::numbers::pi;
// Angles given as floats land a rounding step away from a whole turn.
constexpr qreal kTurnTolerance = 1e-5;

}   // namespace

QPointF Builder::currentPoint() const
{
    // Stored points are already mapped, so the inverse takes the last one back to the caller's
    // space, where addArcToPoint does its geometry.
    return m_map.inverted().map(m_path.currentPosition());
}

void Builder::lineTo(QPointF p)
{
    // QPainterPath would begin an empty path at (0, 0) by itself; the test drops the piece
    // instead. quadTo and cubicTo follow the same rule.
    if (hasCurrentPoint())
        m_path.lineTo(m_map.map(p));
}

void Builder::quadTo(QPointF c, QPointF p)
{
    if (hasCurrentPoint())
        m_path.quadTo(m_map.map(c), m_map.map(p));
}

void Builder::cubicTo(QPointF c1, QPointF c2, QPointF p)
{
    if (hasCurrentPoint())
        m_path.cubicTo(m_map.map(c1), m_map.map(c2), m_map.map(p));
}

void Builder::close()
{
    if (hasCurrentPoint())
        m_path.closeSubpath();
}

void Builder::addRect(const QRectF& r)
{
    // Counter-clockwise in y-up space from the origin, as the platform adds it.
    moveTo(r.topLeft());
    m_path.lineTo(m_map.map(QPointF(r.right(), r.top())));
    m_path.lineTo(m_map.map(r.bottomRight()));
    m_path.lineTo(m_map.map(QPointF(r.left(), r.bottom())));
    // For a rectangle with some area, closing adds a fifth element, the line back to the first
    // corner, which CGPathIsRect expects.
    m_path.closeSubpath();
}

void Builder::addEllipse(const QRectF& r)
{
    // A negative width or height is folded out first, so the radii are not negative and the
    // direction of travel stays the same.
    const QRectF n = r.normalized();
    const QPointF centre = n.center();
    // This must be the point at angle 0, because arcSegments starts its first curve from wherever
    // the path stands.
    m_path.moveTo(m_map.map(QPointF(n.right(), centre.y())));
    arcSegments(centre, n.width() / 2, n.height() / 2, 0, kTwoPi);
    m_path.closeSubpath();
}

void Builder::addRoundedRect(const QRectF& r, qreal cornerWidth, qreal cornerHeight)
{
    const QRectF n = r.normalized();
    // Each radius is held to half its side so that opposite corners cannot overlap. A 10 by 4
    // rectangle with corners of 3 by 3 gets rx = 3 and ry = 2, and its vertical sides shrink to
    // nothing.
    const qreal rx = std::min(cornerWidth, n.width() / 2);
    const qreal ry = std::min(cornerHeight, n.height() / 2);
    if (rx <= 0 || ry <= 0) {
        addRect(n);
        return;
    }
    constexpr qreal q = std::numbers::pi / 2;
    // Runs up the right side and then round the corners at angles 0, q, 2q and 3q. Each line has
    // to end where the next arc begins, so the order of the lines and the start angles belong
    // together.
    m_path.moveTo(m_map.map(QPointF(n.right(), n.top() + ry)));
    m_path.lineTo(m_map.map(QPointF(n.right(), n.bottom() - ry)));
    arcSegments(QPointF(n.right() - rx, n.bottom() - ry), rx, ry, 0, q);
    m_path.lineTo(m_map.map(QPointF(n.left() + rx, n.bottom())));
    arcSegments(QPointF(n.left() + rx, n.bottom() - ry), rx, ry, q, q);
    m_path.lineTo(m_map.map(QPointF(n.left(), n.top() + ry)));
    arcSegments(QPointF(n.left() + rx, n.top() + ry), rx, ry, 2 * q, q);
    m_path.lineTo(m_map.map(QPointF(n.right() - rx, n.top())));
    arcSegments(QPointF(n.right() - rx, n.top() + ry), rx, ry, 3 * q, q);
    m_path.closeSubpath();
}

void Builder::addArc(QPointF centre, qreal radius, qreal start, qreal end, bool clockwise)
{
    qreal sweep;
    const qreal delta = end - start;
    if (!clockwise) {
        // Brings the sweep into 0 to one turn. From 0 to -pi/2 the remainder is -pi/2, which
        // becomes 3pi/2. A difference of 6.28318 is within the tolerance and counts as a whole
        // turn, as does anything larger.
        sweep = delta >= kTwoPi - kTurnTolerance ? kTwoPi : std::fmod(delta, kTwoPi);
        if (sweep < 0)
            sweep += kTwoPi;
    } else {
        // The mirror case, with a sweep of zero or less: from 0 to pi/2 clockwise gives pi/2 - 2pi
        // = -3pi/2.
        sweep = -delta >= kTwoPi - kTurnTolerance ? -kTwoPi : std::fmod(delta, kTwoPi);
        if (sweep > 0)
            sweep -= kTwoPi;
    }
    // The arc is worked out in unmapped space and only its points are mapped, so a transform with
    // unequal scales turns it into an elliptical one.
    const QPointF first(centre.x() + radius * std::cos(start), centre.y() + radius * std::sin(start));
    if (hasCurrentPoint())
        m_path.lineTo(m_map.map(first));
    else
        m_path.moveTo(m_map.map(first));
    arcSegments(centre, radius, radius, start, sweep);
}

// Rounds the corner at p1 with an arc touching both lines. From (0, 0) with p1 (10, 0), p2 (10,
// 10) and radius 2, the angle is pi/2 and the tangent distance 2, so the touching points are (8,
// 0) and (10, 2), the centre is (8, 2), and the arc runs from -pi/2 to 0.
void Builder::addArcToPoint(QPointF p1, QPointF p2, qreal radius)
{
    if (!hasCurrentPoint())
        return;
    const QPointF p0 = currentPoint();
    const QPointF d0 = p0 - p1;
    const QPointF d2 = p2 - p1;
    const qreal l0 = std::hypot(d0.x(), d0.y());
    const qreal l2 = std::hypot(d2.x(), d2.y());
    const qreal cross = d0.x() * d2.y() - d0.y() * d2.x();
    // The cross product over l0 * l2 is the sine of the angle at p1. When it is almost zero the
    // points lie on one line and no circle fits; leaving here also keeps the divisions by l0, l2,
    // the tangent and bl away from zero.
    if (radius <= 0 || l0 == 0 || l2 == 0 || std::fabs(cross) < 1e-12 * l0 * l2) {
        lineTo(p1);
        return;
    }
    // The angle at p1 between the two lines, and the tangent points at the
    // distance radius / tan(angle / 2) from p1 along each.
    const qreal cosAngle = std::clamp((d0.x() * d2.x() + d0.y() * d2.y()) / (l0 * l2), -1.0, 1.0);
    const qreal angle = std::acos(cosAngle);
    const qreal tangent = radius / std::tan(angle / 2);
    const QPointF t0 = p1 + d0 * (tangent / l0);
    const QPointF t2 = p1 + d2 * (tangent / l2);
    const QPointF bisector = d0 / l0 + d2 / l2;
    const qreal bl = std::hypot(bisector.x(), bisector.y());
    const QPointF centre = p1 + bisector * (radius / std::sin(angle / 2) / bl);
    const qreal a0 = std::atan2(t0.y() - centre.y(), t0.x() - centre.x());
    const qreal a2 = std::atan2(t2.y() - centre.y(), t2.x() - centre.x());
    qreal sweep = a2 - a0;
    // The short way round: the arc never covers half a turn or more.
    if (sweep > std::numbers::pi)
        sweep -= kTwoPi;
    else if (sweep < -std::numbers::pi)
        sweep += kTwoPi;
    // Joins the current point to the first touching point, where the arc has to start. The path
    // ends at the second touching point, not at p2.
    lineTo(t0);
    arcSegments(centre, radius, radius, a0, sweep);
}

void Builder::addPath(const QPainterPath& other)
{
    // The mapped copy is complete before anything is appended, so a path can be added to itself.
    m_path.addPath(m_map.map(other));
}

void Builder::arcSegments(QPointF centre, qreal rx, qreal ry, qreal start, qreal sweep)
{
    // One cubic per quarter turn or part of one: 3pi/2 gives 3 pieces and 2pi gives 4. The small
    // subtraction keeps a rounding error just above a whole number from adding another piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const qreal step = sweep / pieces;
    // Length of the control arms relative to the radius, about 0.5523 for a quarter turn. On a
    // unit circle from angle 0 that gives controls (1, 0.5523) and (0.5523, 1) and the end (0, 1).
    // A negative step makes k negative, which turns the arms the other way.
    const qreal k = 4.0 / 3.0 * std::tan(step / 4);
    qreal a = start;
    for (int i = 0; i < pieces; ++i) {
        const qreal b = a + step;
        const qreal ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        const QPointF c1(centre.x() + rx * (ca - k * sa), centre.y() + ry * (sa + k * ca));
        const QPointF c2(centre.x() + rx * (cb + k * sb), centre.y() + ry * (sb - k * cb));
        const QPointF end(centre.x() + rx * cb, centre.y() + ry * sb);
        m_path.cubicTo(m_map.map(c1), m_map.map(c2), m_map.map(end));
        a = b;
    }
}

}   // namespace CGPathQt

namespace {

QTransform mapOf(const CGAffineTransform* m)
{
    return m ? CGPathQt::toQTransform(*m) : QTransform();
}

// The path must not be null, and the builder must not outlive it, since it writes straight into
// the stored QPainterPath.
CGPathQt::Builder builder(CGMutablePathRef path, const CGAffineTransform* m)
{
    return CGPathQt::Builder(path->impl().path, mapOf(m));
}

QRectF toQRect(CGRect r)
{
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

CGRect toCGRect(const QRectF& r)
{
    return CGRectMake(static_cast<CGFloat>(r.x()), static_cast<CGFloat>(r.y()), static_cast<CGFloat>(r.width()),
                      static_cast<CGFloat>(r.height()));
}

}   // namespace

CFTypeID CGPathGetTypeID()
{
    return kCFTypeIDCGPath;
}

CGMutablePathRef CGPathCreateMutable()
{
    return new CGPath;
}

CGPathRef CGPathCreateCopy(CGPathRef path)
{
    return CGPathCreateMutableCopy(path);
}

CGMutablePathRef CGPathCreateMutableCopy(CGPathRef path)
{
    return path ? new CGPath(path->impl()) : nullptr;
}

CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* transform)
{
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathAddRect(path, transform, rect);
    return path;
}

CGPathRef CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* transform)
{
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathAddEllipseInRect(path, transform, rect);
    return path;
}

CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight,
                                      const CGAffineTransform* transform)
{
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathAddRoundedRect(path, transform, rect, cornerWidth, cornerHeight);
    return path;
}

CGPathRef CGPathRetain(CGPathRef path)
{
    return NSRetain(path);
}

void CGPathRelease(CGPathRef path)
{
    NSRelease(path);
}

void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (path)
        builder(path, m).moveTo(QPointF(x, y));
}

void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (path)
        builder(path, m).lineTo(QPointF(x, y));
}

void CGPathAddQuadCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy, CGFloat x,
                               CGFloat y)
{
    if (path)
        builder(path, m).quadTo(QPointF(cpx, cpy), QPointF(x, y));
}

void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                           CGFloat cp2y, CGFloat x, CGFloat y)
{
    if (path)
        builder(path, m).cubicTo(QPointF(cp1x, cp1y), QPointF(cp2x, cp2y), QPointF(x, y));
}

void CGPathCloseSubpath(CGMutablePathRef path)
{
    // Closing maps no new point, so no transform is needed.
    if (path)
        builder(path, nullptr).close();
}

void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect)
{
    if (path)
        builder(path, m).addRect(toQRect(rect));
}

void CGPathAddRects(CGMutablePathRef path, const CGAffineTransform* m, const CGRect* rects, size_t count)
{
    for (size_t i = 0; path && rects && i < count; ++i)
        builder(path, m).addRect(toQRect(rects[i]));
}

void CGPathAddLines(CGMutablePathRef path, const CGAffineTransform* m, const CGPoint* points, size_t count)
{
    if (!path || !points || count == 0)
        return;
    // One builder serves the whole run. The first point starts a new subpath, so the lines are not
    // joined to what was there before.
    CGPathQt::Builder b = builder(path, m);
    b.moveTo(QPointF(points[0].x, points[0].y));
    for (size_t i = 1; i < count; ++i)
        b.lineTo(QPointF(points[i].x, points[i].y));
}

void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect)
{
    if (path)
        builder(path, m).addEllipse(toQRect(rect));
}

void CGPathAddRoundedRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect, CGFloat cornerWidth,
                          CGFloat cornerHeight)
{
    if (path)
        builder(path, m).addRoundedRect(toQRect(rect), cornerWidth, cornerHeight);
}

void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    if (path)
        builder(path, m).addArc(QPointF(x, y), radius, startAngle, endAngle, clockwise);
}

void CGPathAddArcToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2,
                         CGFloat y2, CGFloat radius)
{
    if (path)
        builder(path, m).addArcToPoint(QPointF(x1, y1), QPointF(x2, y2), radius);
}

void CGPathAddPath(CGMutablePathRef path, const CGAffineTransform* m, CGPathRef other)
{
    if (path && other)
        builder(path, m).addPath(other->impl().path);
}

bool CGPathIsEmpty(CGPathRef path)
{
    // A path holding just a move counts as not empty.
    return !path || path->impl().path.elementCount() == 0;
}

bool CGPathIsRect(CGPathRef path, CGRect* rect)
{
    if (!path)
        return false;
    const QPainterPath& p = path->impl().path;
    const int n = p.elementCount();
    // Four corners, with or without the closing line back to the first.
    if (n != 5 && n != 4)
        return false;
    QPolygonF corners;
    for (int i = 0; i < 4; ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (i == 0 ? !e.isMoveTo() : !e.isLineTo())
            return false;
        corners << QPointF(e.x, e.y);
    }
    if (n == 5 && (!p.elementAt(4).isLineTo() || QPointF(p.elementAt(4)) != corners[0]))
        return false;
    // Each side, including the one from the last corner to the first, must keep x or y exactly.
    // The corners (0, 0), (4, 0), (4, 3), (0, 3) pass; a slightly rotated copy fails.
    for (int i = 0; i < 4; ++i) {
        const QPointF a = corners[i], b = corners[(i + 1) % 4];
        if (a.x() != b.x() && a.y() != b.y())
            return false;
    }
    if (rect)
        *rect = toCGRect(corners.boundingRect());
    return true;
}

bool CGPathEqualToPath(CGPathRef path1, CGPathRef path2)
{
    // Also makes two null paths equal.
    if (path1 == path2)
        return true;
    return path1 && path2 && path1->isEqual(path2);
}

CGPoint CGPathGetCurrentPoint(CGPathRef path)
{
    if (CGPathIsEmpty(path))
        return CGPointZero;
    const QPointF p = path->impl().path.currentPosition();
    return CGPointMake(static_cast<CGFloat>(p.x()), static_cast<CGFloat>(p.y()));
}

CGRect CGPathGetBoundingBox(CGPathRef path)
{
    // Takes in the control points, while CGPathGetPathBoundingBox follows the curve itself. For a
    // cubic from (0, 0) to (10, 0) with controls (0, 10) and (10, 10) the heights are 10 and 7.5.
    return CGPathIsEmpty(path) ? CGRectNull : toCGRect(path->impl().path.controlPointRect());
}

CGRect CGPathGetPathBoundingBox(CGPathRef path)
{
    return CGPathIsEmpty(path) ? CGRectNull : toCGRect(path->impl().path.boundingRect());
}

bool CGPathContainsPoint(CGPathRef path, const CGAffineTransform* m, CGPoint point, bool eoFill)
{
    if (CGPathIsEmpty(path))
        return false;
    // The transform moves the path, not the point. Working on a copy keeps the fill rule set below
    // out of the stored path.
    QPainterPath p = m ? mapOf(m).map(path->impl().path) : path->impl().path;
    p.setFillRule(eoFill ? Qt::OddEvenFill : Qt::WindingFill);
    return p.contains(QPointF(point.x, point.y));
}

void CGPathApply(CGPathRef path, void* info, CGPathApplierFunction function)
{
    if (!path || !function)
        return;
    const QPainterPath& p = path->impl().path;
    const int n = p.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        CGPoint points[3];
        CGPathElement element{kCGPathElementMoveToPoint, points};
        points[0] = CGPointMake(static_cast<CGFloat>(e.x), static_cast<CGFloat>(e.y));
        if (e.isMoveTo()) {
            element.type = kCGPathElementMoveToPoint;
        } else if (e.isLineTo()) {
            element.type = kCGPathElementAddLineToPoint;
        } else if (e.isCurveTo() && i + 2 < n) {
            // QPainterPath keeps a cubic as three elements: the first control point, then two data
            // elements with the second control point and the end. They are passed on as one
            // element, and the index skips the two already used. Quadratic curves arrive here too,
            // because Qt stores them as cubics.
            element.type = kCGPathElementAddCurveToPoint;
            for (int k = 1; k < 3; ++k) {
                const QPainterPath::Element d = p.elementAt(i + k);
                points[k] = CGPointMake(static_cast<CGFloat>(d.x), static_cast<CGFloat>(d.y));
            }
            i += 2;
        } else {
            continue;
        }
        // The points live in this loop pass only, so a callback that wants to keep them must copy
        // them.
        function(info, &element);
    }
}
