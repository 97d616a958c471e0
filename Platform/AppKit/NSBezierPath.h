// NSBezierPath: a Core Graphics path with the drawing attributes AppKit
// keeps beside it (line width, caps, joins, miter limit, dash, winding
// rule). fill, stroke and addClip act on the current graphics context (the
// path's attributes are set for the one operation); nothing happens
// without a current context. Arcs and ovals become cubic curves.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreGraphics/CGContext.h"

#include <initializer_list>
#include <vector>

class NSAffineTransform;

enum NSWindingRule : NSUInteger { NSNonZeroWindingRule = 0, NSEvenOddWindingRule = 1 };
enum NSLineCapStyle : NSUInteger { NSButtLineCapStyle = 0, NSRoundLineCapStyle = 1, NSSquareLineCapStyle = 2 };
enum NSLineJoinStyle : NSUInteger { NSMiterLineJoinStyle = 0, NSRoundLineJoinStyle = 1, NSBevelLineJoinStyle = 2 };
enum NSBezierPathElement : NSUInteger {
    NSMoveToBezierPathElement,
    NSLineToBezierPathElement,
    NSCurveToBezierPathElement,
    NSClosePathBezierPathElement,
};

class NSBezierPath : public NSObject {
    NS_DECLARE_CLASS(NSBezierPath, NSObject)
public:
    NSBezierPath();

    // All autoreleased.
    static NSBezierPath* bezierPath();
    static NSBezierPath* bezierPathWithRect(NSRect rect);
    static NSBezierPath* bezierPathWithOvalInRect(NSRect rect);
    // Radii are limited to half the rectangle's width and height; a radius
    // of 0 gives the plain rectangle.
    static NSBezierPath* bezierPathWithRoundedRect(NSRect rect, CGFloat xRadius, CGFloat yRadius);

    // Convenience drawing in the current context with the default attributes.
    static void fillRect(NSRect rect);
    static void strokeRect(NSRect rect);
    static void strokeLineFromPoint(NSPoint point1, NSPoint point2);
    static void clipRect(NSRect rect);

    // The attributes new paths start with (line width 1, butt caps, miter
    // joins, miter limit 10, non-zero winding).
    static CGFloat defaultLineWidth();
    static void setDefaultLineWidth(CGFloat width);

    // --- Construction. The line and curve calls need a current point (the
    // platform raises without one; here they start the subpath at the point).
    void moveToPoint(NSPoint point);
    void lineToPoint(NSPoint point);
    void curveToPoint(NSPoint endPoint, NSPoint controlPoint1, NSPoint controlPoint2);
    void relativeMoveToPoint(NSPoint point);
    void relativeLineToPoint(NSPoint point);
    void relativeCurveToPoint(NSPoint endPoint, NSPoint controlPoint1, NSPoint controlPoint2);
    void closePath();
    void removeAllPoints();
    void appendBezierPath(const NSBezierPath* path);
    void appendBezierPathWithRect(NSRect rect);
    void appendBezierPathWithOvalInRect(NSRect rect);
    void appendBezierPathWithRoundedRect(NSRect rect, CGFloat xRadius, CGFloat yRadius);
    void appendBezierPathWithPoints(const NSPoint* points, NSInteger count);
    // Angles in degrees, counter-clockwise from the x axis unless `clockwise`;
    // joined to the current point by a line when there is one.
    void appendBezierPathWithArcWithCenter(NSPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                                           BOOL clockwise = NO);
    void appendBezierPathWithArcFromPoint(NSPoint point1, NSPoint point2, CGFloat radius);
    void transformUsingAffineTransform(const NSAffineTransform* transform);
    NSBezierPath* bezierPathByReversingPath() const;   // autoreleased

    // --- Attributes
    CGFloat lineWidth() const { return m_lineWidth; }
    void setLineWidth(CGFloat width) { m_lineWidth = width; }
    NSLineCapStyle lineCapStyle() const { return m_cap; }
    void setLineCapStyle(NSLineCapStyle style) { m_cap = style; }
    NSLineJoinStyle lineJoinStyle() const { return m_join; }
    void setLineJoinStyle(NSLineJoinStyle style) { m_join = style; }
    CGFloat miterLimit() const { return m_miterLimit; }
    void setMiterLimit(CGFloat limit) { m_miterLimit = limit; }
    NSWindingRule windingRule() const { return m_windingRule; }
    void setWindingRule(NSWindingRule rule) { m_windingRule = rule; }
    // `pattern` may be nil (solid lines) for `count` 0.
    void setLineDash(const CGFloat* pattern, NSInteger count, CGFloat phase);
    void getLineDash(CGFloat* pattern, NSInteger* count, CGFloat* phase) const;
    CGFloat flatness() const { return m_flatness; }
    void setFlatness(CGFloat flatness) { m_flatness = flatness; }

    // --- Queries
    BOOL isEmpty() const;
    NSPoint currentPoint() const;   // (0, 0) without one
    NSRect bounds() const;   // of the curves; the zero rectangle when empty
    NSRect controlPointBounds() const;   // control points included
    BOOL containsPoint(NSPoint point) const;   // by the winding rule
    NSInteger elementCount() const;
    // `points` (may be nil) receives 1 point for a move or line, 3 for a
    // curve (control 1, control 2, end), none for a close.
    NSBezierPathElement elementAtIndex(NSInteger index, NSPoint* points) const;
    // Not retained: the path as Core Graphics takes it, made on first use.
    CGPathRef CGPath() const;

    // --- Drawing in the current context
    void fill() const;
    void stroke() const;
    void addClip() const;   // intersects the clip with the path
    void setClip() const;   // replaces the clip (within what the state allows: intersects with the saved clip)

    NSBezierPath* copy() const;   // +1
    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;

protected:
    ~NSBezierPath() override;

private:
    struct Element {
        NSBezierPathElement type;
        NSPoint points[3];
    };
    void applyStrokeAttributes(CGContextRef context) const;
    void add(NSBezierPathElement type, std::initializer_list<NSPoint> points);
    void changed();

    std::vector<Element> m_elements;
    NSPoint m_subpathStart{0, 0};
    mutable CGMutablePathRef m_path = nullptr;   // owned, made on first use
    CGFloat m_lineWidth;
    NSLineCapStyle m_cap = NSButtLineCapStyle;
    NSLineJoinStyle m_join = NSMiterLineJoinStyle;
    CGFloat m_miterLimit = 10;
    CGFloat m_flatness = 0.6F;
    NSWindingRule m_windingRule = NSNonZeroWindingRule;
    std::vector<CGFloat> m_dash;
    CGFloat m_dashPhase = 0;
};
