// Paths: subpaths of lines and Bézier curves. Arcs and ellipses become cubic
// curves. Every adding function takes an optional transform (nil: none) that
// is applied to the points as they are added.
#pragma once

#include "Platform/CoreGraphics/CGAffineTransform.h"

#include <memory>

enum CGPathElementType : int32_t {
    kCGPathElementMoveToPoint,
    kCGPathElementAddLineToPoint,
    kCGPathElementAddQuadCurveToPoint,
    kCGPathElementAddCurveToPoint,
    kCGPathElementCloseSubpath,
};

struct CGPathElement {
    CGPathElementType type;
    CGPoint* points;   // 1 point for move and line, 3 for a cubic curve, none for close
};
using CGPathApplierFunction = void (*)(void* info, const CGPathElement* element);

class CGPath : public NSObject {
    NS_DECLARE_CLASS(CGPath, NSObject)
public:
    struct Impl;   // Qt/CGPathQt.h
    CGPath();
    explicit CGPath(const Impl& impl);

    Impl& impl() const { return *m_impl; }
    BOOL isEqual(const NSObject* other) const override;
    CFTypeID cfTypeID() const override;

protected:
    ~CGPath() override;

private:
    std::unique_ptr<Impl> m_impl;
};
using CGPathRef = const CGPath*;
using CGMutablePathRef = CGPath*;

CFTypeID CGPathGetTypeID();
// All +1.
CGMutablePathRef CGPathCreateMutable();
CGPathRef CGPathCreateCopy(CGPathRef path);   // nil for nil
CGMutablePathRef CGPathCreateMutableCopy(CGPathRef path);   // nil for nil
CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* transform);
CGPathRef CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* transform);
CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight,
                                      const CGAffineTransform* transform);
CGPathRef CGPathRetain(CGPathRef path);   // nil is ignored
void CGPathRelease(CGPathRef path);   // nil is ignored

void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y);
// The line and curve functions do nothing without a current point.
void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddQuadCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy, CGFloat x,
                               CGFloat y);
void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                           CGFloat cp2y, CGFloat x, CGFloat y);
void CGPathCloseSubpath(CGMutablePathRef path);
void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect);
void CGPathAddRects(CGMutablePathRef path, const CGAffineTransform* m, const CGRect* rects, size_t count);
void CGPathAddLines(CGMutablePathRef path, const CGAffineTransform* m, const CGPoint* points, size_t count);
void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect);
void CGPathAddRoundedRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect, CGFloat cornerWidth,
                          CGFloat cornerHeight);
// Angles in radians from the x axis towards the y axis; `clockwise` runs the
// other way. A line joins the current point to the arc's start.
void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise);
// The arc of the radius tangent to the lines from the current point to
// (x1, y1) and from there to (x2, y2), joined to the current point by a line.
void CGPathAddArcToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2,
                         CGFloat y2, CGFloat radius);
void CGPathAddPath(CGMutablePathRef path, const CGAffineTransform* m, CGPathRef other);

bool CGPathIsEmpty(CGPathRef path);   // true for nil
bool CGPathIsRect(CGPathRef path, CGRect* rect);
bool CGPathEqualToPath(CGPathRef path1, CGPathRef path2);
CGPoint CGPathGetCurrentPoint(CGPathRef path);   // (0, 0) without one
// The box of all points, control points included; CGRectNull when empty.
CGRect CGPathGetBoundingBox(CGPathRef path);
// The box of the curves themselves.
CGRect CGPathGetPathBoundingBox(CGPathRef path);
bool CGPathContainsPoint(CGPathRef path, const CGAffineTransform* m, CGPoint point, bool eoFill);
void CGPathApply(CGPathRef path, void* info, CGPathApplierFunction function);
