/*
 * Builds vector paths as a list of move, line, curve and close elements and draws them into the
 * current graphics context. Shapes and arcs are worked out in double precision and then reduced to
 * those four elements. The element list is the source of truth; CGPath() turns it into a Core
 * Graphics path when one is needed and caches it in m_path. Code that edits the elements of a path
 * that may have been used must call changed() afterwards, or drawing, bounds and hit tests would
 * go on using the stale cached path. Fill, stroke and clip differ in whether they restore the
 * context's state afterwards.
 */
#include "Platform/AppKit/NSBezierPath.h"

#include "Platform/AppKit/NSAffineTransform.h"
#include "Platform/AppKit/NSGraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <functional>

NS_DEFINE_CLASS(NSBezierPath, NSObject)

namespace {

// The control-point distance of a cubic quarter circle of radius 1.
constexpr double kKappa = 0.55228474983079339840;

// Read once, when a path is constructed, so a new default reaches later paths and leaves existing
// ones as they are.
CGFloat s_defaultLineWidth = 1;

// Null when there is no current context, so callers test the result before drawing.
CGContextRef currentPort()
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    return current ? current->graphicsPort() : nullptr;
}

// The one place where shape coordinates are narrowed to CGFloat; the arithmetic before it stays in
// double so that rounding does not build up.
NSPoint pt(double x, double y)
{
    return NSMakePoint(static_cast<CGFloat>(x), static_cast<CGFloat>(y));
}

}   // namespace

NSBezierPath::NSBezierPath() : m_lineWidth(s_defaultLineWidth) {}

NSBezierPath::~NSBezierPath()
{
    // Still null if CGPath() was never called, or not since the last change.
    CGPathRelease(m_path);
}

CGFloat NSBezierPath::defaultLineWidth()
{
    return s_defaultLineWidth;
}

void NSBezierPath::setDefaultLineWidth(CGFloat width)
{
    s_defaultLineWidth = width;
}

NSBezierPath* NSBezierPath::bezierPath()
{
    return NSAutorelease(new NSBezierPath);
}

NSBezierPath* NSBezierPath::bezierPathWithRect(NSRect rect)
{
    NSBezierPath* path = bezierPath();
    path->appendBezierPathWithRect(rect);
    return path;
}

NSBezierPath* NSBezierPath::bezierPathWithOvalInRect(NSRect rect)
{
    NSBezierPath* path = bezierPath();
    path->appendBezierPathWithOvalInRect(rect);
    return path;
}

NSBezierPath* NSBezierPath::bezierPathWithRoundedRect(NSRect rect, CGFloat xRadius, CGFloat yRadius)
{
    NSBezierPath* path = bezierPath();
    path->appendBezierPathWithRoundedRect(rect, xRadius, yRadius);
    return path;
}

// Fills straight through the context without building a path, using whatever fill colour the
// context has at that moment.
void NSBezierPath::fillRect(NSRect rect)
{
    if (CGContextRef port = currentPort())
        CGContextFillRect(port, rect);
}

void NSBezierPath::strokeRect(NSRect rect)
{
    bezierPathWithRect(rect)->stroke();
}

void NSBezierPath::strokeLineFromPoint(NSPoint point1, NSPoint point2)
{
    NSBezierPath* path = bezierPath();
    path->moveToPoint(point1);
    path->lineToPoint(point2);
    path->stroke();
}

void NSBezierPath::clipRect(NSRect rect)
{
    if (CGContextRef port = currentPort())
        CGContextClipToRect(port, rect);
}

// Drops the cached Core Graphics path, so the next CGPath() call rebuilds it from the elements. A
// pointer handed out earlier by CGPath() loses this object's reference here, so a caller that
// keeps one across edits has to retain it.
void NSBezierPath::changed()
{
    CGPathRelease(m_path);
    m_path = nullptr;
}

// Appends one element. The point array holds three and the copy has no bounds check, so callers
// may pass at most three points; slots they leave out start as (0, 0).
void NSBezierPath::add(NSBezierPathElement type, std::initializer_list<NSPoint> points)
{
    Element element{type, {}};
    std::copy(points.begin(), points.end(), element.points);
    m_elements.push_back(element);
    // A move opens a new subpath, and its point is where a later close returns to.
    if (type == NSMoveToBezierPathElement)
        m_subpathStart = element.points[0];
    changed();
}

void NSBezierPath::moveToPoint(NSPoint point)
{
    add(NSMoveToBezierPathElement, {point});
}

// On an empty path this only sets the starting point and adds no line. After a close it appends a
// line directly, which continues from the start of the closed subpath.
void NSBezierPath::lineToPoint(NSPoint point)
{
    if (m_elements.empty())
        moveToPoint(point);
    else
        add(NSLineToBezierPathElement, {point});
}

void NSBezierPath::curveToPoint(NSPoint endPoint, NSPoint controlPoint1, NSPoint controlPoint2)
{
    // With no current point the curve starts at its own first control point, so two elements are
    // added, a move and the curve.
    if (m_elements.empty())
        moveToPoint(controlPoint1);
    add(NSCurveToBezierPathElement, {controlPoint1, controlPoint2, endPoint});
}

// Offsets count from currentPoint(), which is (0, 0) on an empty path, so the first relative move
// acts as an absolute one. From (10, 5), an offset of (3, -2) moves to (13, 3).
void NSBezierPath::relativeMoveToPoint(NSPoint point)
{
    const NSPoint from = currentPoint();
    moveToPoint(pt(from.x + point.x, from.y + point.y));
}

void NSBezierPath::relativeLineToPoint(NSPoint point)
{
    const NSPoint from = currentPoint();
    lineToPoint(pt(from.x + point.x, from.y + point.y));
}

void NSBezierPath::relativeCurveToPoint(NSPoint endPoint, NSPoint controlPoint1, NSPoint controlPoint2)
{
    // All three points are offsets from the same current point, not from one another.
    const NSPoint f = currentPoint();
    curveToPoint(pt(f.x + endPoint.x, f.y + endPoint.y), pt(f.x + controlPoint1.x, f.y + controlPoint1.y),
                 pt(f.x + controlPoint2.x, f.y + controlPoint2.y));
}

void NSBezierPath::closePath()
{
    // Closing an empty path or one that was just closed adds nothing, so repeated calls do not
    // pile up close elements.
    if (!m_elements.empty() && m_elements.back().type != NSClosePathBezierPathElement) {
        const NSPoint start = m_subpathStart;
        add(NSClosePathBezierPathElement, {});
        m_subpathStart = start;
    }
}

// Clears the geometry only; line width, dash, winding rule and the other attributes stay.
void NSBezierPath::removeAllPoints()
{
    m_elements.clear();
    m_subpathStart = NSZeroPoint;
    changed();
}

// Takes over the other path's elements but none of its attributes. A null path is ignored.
void NSBezierPath::appendBezierPath(const NSBezierPath* path)
{
    if (!path || path == this) {
        if (path == this) {
            // Appending a path to itself goes through a copy, because inserting a vector's own
            // range while it grows would read from storage that may have moved. The subpath start
            // needs no update, as the last move is the same point again.
            const std::vector<Element> copy = m_elements;
            m_elements.insert(m_elements.end(), copy.begin(), copy.end());
            changed();
        }
        return;
    }
    for (const Element& element : path->m_elements) {
        m_elements.push_back(element);
        // Keeps the subpath start in step, since these elements bypass add().
        if (element.type == NSMoveToBezierPathElement)
            m_subpathStart = element.points[0];
    }
    changed();
}

void NSBezierPath::appendBezierPathWithRect(NSRect r)
{
    // A rectangle with negative sizes is turned into the same area with positive ones: (10, 10,
    // -4, -6) becomes (6, 4, 4, 6). The outline thus starts at the smallest x and y whatever the
    // signs, and keeps one direction, which matters to the non-zero winding rule. The fourth side
    // comes from the close.
    const NSRect s = CGRectStandardize(r);
    moveToPoint(pt(s.origin.x, s.origin.y));
    lineToPoint(pt(s.origin.x + s.size.width, s.origin.y));
    lineToPoint(pt(s.origin.x + s.size.width, s.origin.y + s.size.height));
    lineToPoint(pt(s.origin.x, s.origin.y + s.size.height));
    closePath();
}

void NSBezierPath::appendBezierPathWithOvalInRect(NSRect r)
{
    const NSRect s = CGRectStandardize(r);
    const double cx = s.origin.x + s.size.width / 2.0, cy = s.origin.y + s.size.height / 2.0;
    const double rx = s.size.width / 2.0, ry = s.size.height / 2.0;
    // Distances from each quarter's end points to its control points. For a 20 by 10 rectangle at
    // the origin the radii are 10 and 5, kx is about 5.52 and ky about 2.76, so the first quarter
    // runs from (10, 0) to (20, 5) with controls near (15.52, 0) and (20, 2.24).
    const double kx = rx * kKappa, ky = ry * kKappa;
    // Counter-clockwise from the bottom, as the platform draws ovals.
    moveToPoint(pt(cx, cy - ry));
    curveToPoint(pt(cx + rx, cy), pt(cx + kx, cy - ry), pt(cx + rx, cy - ky));
    curveToPoint(pt(cx, cy + ry), pt(cx + rx, cy + ky), pt(cx + kx, cy + ry));
    curveToPoint(pt(cx - rx, cy), pt(cx - kx, cy + ry), pt(cx - rx, cy + ky));
    curveToPoint(pt(cx, cy - ry), pt(cx - rx, cy - ky), pt(cx - kx, cy - ry));
    closePath();
}

void NSBezierPath::appendBezierPathWithRoundedRect(NSRect r, CGFloat xRadius, CGFloat yRadius)
{
    const NSRect s = CGRectStandardize(r);
    // Standardizing first makes the upper limits non-negative, which std::clamp needs as its low
    // bound is 0. A radius of 30 on a rectangle 40 wide becomes 20, and the straight edges along
    // that axis shrink to length zero.
    const double rx = std::clamp<double>(xRadius, 0, s.size.width / 2.0);
    const double ry = std::clamp<double>(yRadius, 0, s.size.height / 2.0);
    // One zero radius is enough to make every corner square.
    if (rx <= 0 || ry <= 0) {
        appendBezierPathWithRect(s);
        return;
    }
    const double x0 = s.origin.x, y0 = s.origin.y, x1 = x0 + s.size.width, y1 = y0 + s.size.height;
    // Measured from the corner, not from the arc's end as in the oval: a radius of 10 puts the
    // control point about 4.48 from the corner, which is 5.52 from where the arc begins.
    const double kx = rx * (1 - kKappa), ky = ry * (1 - kKappa);
    moveToPoint(pt(x0 + rx, y0));
    lineToPoint(pt(x1 - rx, y0));
    curveToPoint(pt(x1, y0 + ry), pt(x1 - kx, y0), pt(x1, y0 + ky));
    lineToPoint(pt(x1, y1 - ry));
    curveToPoint(pt(x1 - rx, y1), pt(x1, y1 - ky), pt(x1 - kx, y1));
    lineToPoint(pt(x0 + rx, y1));
    curveToPoint(pt(x0, y1 - ry), pt(x0 + kx, y1), pt(x0, y1 - ky));
    lineToPoint(pt(x0, y0 + ry));
    curveToPoint(pt(x0 + rx, y0), pt(x0, y0 + ky), pt(x0 + kx, y0));
    closePath();
}

void NSBezierPath::appendBezierPathWithPoints(const NSPoint* points, NSInteger count)
{
    // A null array or a count of zero or less adds nothing. On a path that already has elements
    // the first point is joined by a line instead of starting a subpath.
    for (NSInteger i = 0; points && i < count; ++i) {
        if (i == 0 && m_elements.empty())
            moveToPoint(points[i]);
        else
            lineToPoint(points[i]);
    }
}

void NSBezierPath::appendBezierPathWithArcWithCenter(NSPoint center, CGFloat radius, CGFloat startAngle,
                                                     CGFloat endAngle, BOOL clockwise)
{
    // The end angle is shifted by whole turns until it lies in the requested direction from the
    // start. Counter-clockwise from 350 to 10 degrees, the end becomes 370 and the sweep 20;
    // clockwise from 10 to 350, the end becomes -10. A sweep from 0 to 720 is cut to a single
    // turn.
    double start = startAngle * M_PI / 180.0, end = endAngle * M_PI / 180.0;
    // As the platform: the sweep runs the short way round in the direction asked, at most one turn.
    if (!clockwise) {
        while (end < start)
            end += 2 * M_PI;
        if (end - start > 2 * M_PI)
            end = start + 2 * M_PI;
    } else {
        while (end > start)
            end -= 2 * M_PI;
        if (start - end > 2 * M_PI)
            end = start - 2 * M_PI;
    }
    const double r = radius;
    const NSPoint first = pt(center.x + r * std::cos(start), center.y + r * std::sin(start));
    // After a close the arc begins a subpath of its own, so no line is drawn to it from the closed
    // one.
    if (m_elements.empty() || m_elements.back().type == NSClosePathBezierPathElement)
        moveToPoint(first);
    else
        lineToPoint(first);
    // Splits the sweep into pieces of at most a quarter turn, because one cubic follows a longer
    // arc poorly: 200 degrees gives three pieces. The small subtraction stops rounding from
    // turning an exact quarter into two pieces, and the minimum of one avoids dividing by zero
    // when the sweep is zero.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(end - start) / (M_PI / 2) - 1e-9)));
    const double step = (end - start) / pieces;
    // Control distance for a piece on a circle of radius 1; a quarter turn gives about 0.5523, in
    // line with kKappa. A clockwise step is negative and so is k, which puts the controls on the
    // correct side without a separate case.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double a0 = start + step * i, a1 = a0 + step;
        const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        // The controls lie on the tangents at the two ends, forward from the first and back from
        // the second. For radius 1 about the origin, 0 to 90 degrees ends at (0, 1) with controls
        // near (1, 0.552) and (0.552, 1).
        curveToPoint(pt(center.x + r * c1, center.y + r * s1),
                     pt(center.x + r * (c0 - k * s0), center.y + r * (s0 + k * c0)),
                     pt(center.x + r * (c1 + k * s1), center.y + r * (s1 - k * c1)));
    }
}

// Rounds the corner at point1 between the current point and point2. Both legs are taken as vectors
// leaving the corner; the arc call then draws the line up to the first tangent point.
void NSBezierPath::appendBezierPathWithArcFromPoint(NSPoint point1, NSPoint point2, CGFloat radius)
{
    const NSPoint p0 = currentPoint();
    const double ax = p0.x - point1.x, ay = p0.y - point1.y, bx = point2.x - point1.x, by = point2.y - point1.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    const double cross = ax * by - ay * bx;
    // No arc fits without a current point, with a leg of zero length, without a radius, or when
    // the legs lie on one line. The path then goes straight to the corner, and these tests also
    // keep the divisions below away from zero.
    if (m_elements.empty() || la == 0 || lb == 0 || radius <= 0 || std::fabs(cross) < 1e-12) {
        lineToPoint(point1);
        return;
    }
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
    const double angle = std::acos(std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0));
    // How far from the corner the circle touches each leg. A right angle with radius 10 gives 10,
    // a 60 degree corner about 17.3.
    const double distance = radius / std::tan(angle / 2);
    const NSPoint t1 = pt(point1.x + ax / la * distance, point1.y + ay / la * distance);
    const NSPoint t2 = pt(point1.x + bx / lb * distance, point1.y + by / lb * distance);
    // The centre lies along the bisector, radius / sin(angle / 2) from the corner.
    const double mx = ax / la + bx / lb, my = ay / la + by / lb, ml = std::hypot(mx, my);
    const double cd = radius / std::sin(angle / 2);
    const NSPoint c = pt(point1.x + mx / ml * cd, point1.y + my / ml * cd);
    const double start = std::atan2(t1.y - c.y, t1.x - c.x) * 180 / M_PI;
    const double end = std::atan2(t2.y - c.y, t2.x - c.x) * 180 / M_PI;
    // The sign of the cross product tells which way the path turns. From (0, 0) over (10, 0) to
    // (10, 10) it is -100, a left turn, so with radius 5 the arc runs counter-clockwise about (5,
    // 5) from -90 to 0 degrees.
    appendBezierPathWithArcWithCenter(c, radius, static_cast<CGFloat>(start), static_cast<CGFloat>(end), cross > 0);
}

void NSBezierPath::transformUsingAffineTransform(const NSAffineTransform* transform)
{
    if (!transform)
        return;
    for (Element& element : m_elements)
        for (NSPoint& point : element.points)
            point = transform->transformPoint(point);
    // The subpath start has to move along with the elements, or currentPoint() after a close would
    // report the old position.
    m_subpathStart = transform->transformPoint(m_subpathStart);
    changed();
}

NSBezierPath* NSBezierPath::bezierPathByReversingPath() const
{
    // Starting from a copy carries the line, dash and winding attributes over to the result; its
    // elements are then rebuilt in reverse.
    NSBezierPath* result = NSAutorelease(copy());
    result->m_elements.clear();
    // Subpath by subpath, last point first.
    size_t begin = 0;
    while (begin < m_elements.size()) {
        size_t end = begin + 1;
        while (end < m_elements.size() && m_elements[end].type != NSMoveToBezierPathElement)
            ++end;
        bool closed = m_elements[end - 1].type == NSClosePathBezierPathElement;
        // A close element has no end point of its own, so it is left out of the walk and added
        // again at the end.
        size_t last = closed ? end - 1 : end;
        auto endPoint = [&](size_t i) {
            const Element& e = m_elements[i];
            return e.type == NSCurveToBezierPathElement ? e.points[2] : e.points[0];
        };
        result->moveToPoint(endPoint(last - 1));
        // Each segment is redrawn towards the end point of the element before it. Move A, line B,
        // curve to D with controls c1 and c2, close becomes move D, curve to B with controls c2
        // and c1, line A, close.
        for (size_t i = last - 1; i > begin; --i) {
            const Element& e = m_elements[i];
            if (e.type == NSCurveToBezierPathElement)
                result->curveToPoint(endPoint(i - 1), e.points[1], e.points[0]);
            else
                result->lineToPoint(endPoint(i - 1));
        }
        if (closed)
            result->closePath();
        begin = end;
    }
    return result;
}

void NSBezierPath::setLineDash(const CGFloat* pattern, NSInteger count, CGFloat phase)
{
    // Copies the pattern, so the caller's array need not outlive the call. A null pattern or a
    // count of zero or less leaves the list empty, which strokes as a solid line.
    m_dash.assign(pattern, pattern && count > 0 ? pattern + count : pattern);
    m_dashPhase = phase;
}

void NSBezierPath::getLineDash(CGFloat* pattern, NSInteger* count, CGFloat* phase) const
{
    // The buffer must have room for the whole pattern. Calling first with a null pattern and
    // reading the count gives the size needed.
    if (pattern)
        std::copy(m_dash.begin(), m_dash.end(), pattern);
    if (count)
        *count = static_cast<NSInteger>(m_dash.size());
    if (phase)
        *phase = m_dashPhase;
}

BOOL NSBezierPath::isEmpty() const
{
    return m_elements.empty();
}

// A curve ends at its third point, and after a close the current point is back at the start of the
// subpath.
NSPoint NSBezierPath::currentPoint() const
{
    if (m_elements.empty())
        return NSZeroPoint;
    const Element& e = m_elements.back();
    switch (e.type) {
    case NSCurveToBezierPathElement:
        return e.points[2];
    case NSClosePathBezierPathElement:
        return m_subpathStart;
    default:
        return e.points[0];
    }
}

CGPathRef NSBezierPath::CGPath() const
{
    // Fills the mutable cache even though the method is const. The result stays owned by this
    // object, and an empty element list still yields a path object, just one without segments.
    if (!m_path) {
        m_path = CGPathCreateMutable();
        for (const Element& e : m_elements) {
            switch (e.type) {
            case NSMoveToBezierPathElement:
                CGPathMoveToPoint(m_path, nullptr, e.points[0].x, e.points[0].y);
                break;
            case NSLineToBezierPathElement:
                CGPathAddLineToPoint(m_path, nullptr, e.points[0].x, e.points[0].y);
                break;
            case NSCurveToBezierPathElement:
                CGPathAddCurveToPoint(m_path, nullptr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y,
                                      e.points[2].x, e.points[2].y);
                break;
            case NSClosePathBezierPathElement:
                CGPathCloseSubpath(m_path);
                break;
            }
        }
    }
    return m_path;
}

NSRect NSBezierPath::bounds() const
{
    // The empty case is answered here because Core Graphics reports the null rectangle, not a zero
    // one, for an empty path. Line width is not counted, so a stroke can reach outside these
    // bounds.
    return m_elements.empty() ? NSZeroRect : CGPathGetPathBoundingBox(CGPath());
}

NSRect NSBezierPath::controlPointBounds() const
{
    return m_elements.empty() ? NSZeroRect : CGPathGetBoundingBox(CGPath());
}

BOOL NSBezierPath::containsPoint(NSPoint point) const
{
    // Tests the filled area; line width plays no part.
    return !m_elements.empty() && CGPathContainsPoint(CGPath(), nullptr, point, m_windingRule == NSEvenOddWindingRule);
}

NSInteger NSBezierPath::elementCount() const
{
    return static_cast<NSInteger>(m_elements.size());
}

NSBezierPathElement NSBezierPath::elementAtIndex(NSInteger index, NSPoint* points) const
{
    // Valid indexes run from 0 to one less than the count, so an empty path raises for every
    // index.
    if (index < 0 || index >= elementCount())
        NSException::raise(NSRangeException, "index (%ld) beyond bounds (%ld)", long(index), long(elementCount()));
    const Element& e = m_elements[size_t(index)];
    if (points) {
        const int count = e.type == NSCurveToBezierPathElement ? 3 : e.type == NSClosePathBezierPathElement ? 0 : 1;
        std::copy(e.points, e.points + count, points);
    }
    return e.type;
}

// Overwrites the port's stroke settings and does not put them back, so the caller has to save the
// graphics state first, as stroke() does.
void NSBezierPath::applyStrokeAttributes(CGContextRef port) const
{
    CGContextSetLineWidth(port, m_lineWidth);
    // The casts rely on the AppKit cap and join values matching the Core Graphics ones number for
    // number.
    CGContextSetLineCap(port, static_cast<CGLineCap>(m_cap));
    CGContextSetLineJoin(port, static_cast<CGLineJoin>(m_join));
    CGContextSetMiterLimit(port, m_miterLimit);
    CGContextSetFlatness(port, m_flatness);
    // An empty pattern is passed on too, to clear a dash the port may still have from earlier
    // drawing.
    CGContextSetLineDash(port, m_dashPhase, m_dash.empty() ? nullptr : m_dash.data(), m_dash.size());
}

void NSBezierPath::fill() const
{
    CGContextRef port = currentPort();
    if (!port || m_elements.empty())
        return;
    // Discards any path left over in the context, which would otherwise be filled together with
    // this one.
    CGContextBeginPath(port);
    CGContextAddPath(port, CGPath());
    if (m_windingRule == NSEvenOddWindingRule)
        CGContextEOFillPath(port);
    else
        CGContextFillPath(port);
}

void NSBezierPath::stroke() const
{
    CGContextRef port = currentPort();
    if (!port || m_elements.empty())
        return;
    // Saved before the attributes are applied and restored after the stroke, so the context's own
    // line settings survive.
    CGContextSaveGState(port);
    applyStrokeAttributes(port);
    CGContextBeginPath(port);
    CGContextAddPath(port, CGPath());
    CGContextStrokePath(port);
    CGContextRestoreGState(port);
}

// Does not save the graphics state, because the new clip has to outlast the call; the caller
// brackets it with a save and restore to undo it.
void NSBezierPath::addClip() const
{
    CGContextRef port = currentPort();
    if (!port)
        return;
    CGContextBeginPath(port);
    if (m_elements.empty()) {
        // An empty path clips everything away.
        CGContextClipToRect(port, CGRectZero);
        return;
    }
    CGContextAddPath(port, CGPath());
    if (m_windingRule == NSEvenOddWindingRule)
        CGContextEOClip(port);
    else
        CGContextClip(port);
}

void NSBezierPath::setClip() const
{
    addClip();
}

// Copies geometry and attributes but not m_path: both objects would release the same pointer, so
// the copy builds its own when needed. An attribute added to the class has to be added here as
// well.
NSBezierPath* NSBezierPath::copy() const
{
    auto* path = new NSBezierPath;
    path->m_elements = m_elements;
    path->m_subpathStart = m_subpathStart;
    path->m_lineWidth = m_lineWidth;
    path->m_cap = m_cap;
    path->m_join = m_join;
    path->m_miterLimit = m_miterLimit;
    path->m_flatness = m_flatness;
    path->m_windingRule = m_windingRule;
    path->m_dash = m_dash;
    path->m_dashPhase = m_dashPhase;
    return path;
}

// Two paths are equal when their elements and winding rule match exactly; line width, caps, joins
// and dash are not compared. A null or foreign object gives NO.
BOOL NSBezierPath::isEqual(const NSObject* other) const
{
    auto* path = dynamic_cast<const NSBezierPath*>(other);
    if (!path || path->m_elements.size() != m_elements.size() || path->m_windingRule != m_windingRule)
        return NO;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        const Element &a = m_elements[i], &b = path->m_elements[i];
        if (a.type != b.type)
            return NO;
        for (int k = 0; k < 3; ++k)
            if (a.points[k].x != b.points[k].x || a.points[k].y != b.points[k].y)
                return NO;
    }
    return YES;
}

NSUInteger NSBezierPath::hash() const
{
    // Equal paths have equal element counts, so this agrees with isEqual. Different paths with the
    // same count share a hash.
    return m_elements.size();
}
