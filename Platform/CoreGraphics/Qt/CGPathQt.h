// Paths as QPainterPaths, and the builder both CGPath and the context's
// current path add their pieces through.
#pragma once

#include "Platform/CoreGraphics/CGPath.h"

#include <QPainterPath>
#include <QTransform>

struct CGPath::Impl {
    QPainterPath path;
};

namespace CGPathQt {

inline QTransform toQTransform(const CGAffineTransform& t)
{
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

// Adds to `path` with the points mapped through `map` as they come.
class Builder {
public:
    Builder(QPainterPath& path, const QTransform& map) : m_path(path), m_map(map) {}

    bool hasCurrentPoint() const { return m_path.elementCount() > 0; }
    // In the builder's own (unmapped) space; needs an invertible map.
    QPointF currentPoint() const;
    void moveTo(QPointF p) { m_path.moveTo(m_map.map(p)); }
    void lineTo(QPointF p);
    void quadTo(QPointF c, QPointF p);
    void cubicTo(QPointF c1, QPointF c2, QPointF p);
    void close();
    void addRect(const QRectF& r);
    void addEllipse(const QRectF& r);
    void addRoundedRect(const QRectF& r, qreal cornerWidth, qreal cornerHeight);
    void addArc(QPointF centre, qreal radius, qreal start, qreal end, bool clockwise);
    void addArcToPoint(QPointF p1, QPointF p2, qreal radius);
    void addPath(const QPainterPath& other);

private:
    // Cubic pieces of at most a quarter turn of the circle of radius r.
    void arcSegments(QPointF centre, qreal rx, qreal ry, qreal start, qreal sweep);

    QPainterPath& m_path;
    QTransform m_map;
};

}   // namespace CGPathQt
