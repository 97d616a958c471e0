// Drawing contexts. A context draws into a bitmap (CGBitmapContext.h) or,
// for the AppKit layer, a widget's painter (CGQtBridge.h).
//
// Coordinates: device space is y-up with its origin at the bottom left of the
// drawing surface; the CTM maps user space onto it and starts as the identity
// for bitmaps. The graphics state (CTM, clip, colours, line, alpha, blend
// mode, antialiasing, interpolation, shadow, text matrix) is a stack that
// SaveGState and RestoreGState push and pop; the current path is not part of
// it, and is kept in device space, so points added under one CTM stay where
// they were put. A restore without a matching save is ignored.
//
// Shadows are in device space: the CTM moves neither their offset (positive
// heights go up) nor their blur. A shadow applies to each drawing operation
// on its own, or, inside a transparency layer, once to the whole layer when
// it ends. The blur is Gaussian with a standard deviation of half the blur
// value. Knowingly different from the platform: the blend modes hue,
// saturation, color, luminosity and plus-darker draw as normal.
//
// A context is used by one thread at a time. CFRelease ends it.
#pragma once

#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGradient.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/CoreGraphics/CGPattern.h"

#include <memory>

enum CGPathDrawingMode : int32_t { kCGPathFill, kCGPathEOFill, kCGPathStroke, kCGPathFillStroke, kCGPathEOFillStroke };
enum CGLineCap : int32_t { kCGLineCapButt, kCGLineCapRound, kCGLineCapSquare };
enum CGLineJoin : int32_t { kCGLineJoinMiter, kCGLineJoinRound, kCGLineJoinBevel };
enum CGInterpolationQuality : int32_t {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationHigh = 3,
    kCGInterpolationMedium = 4,
};
enum CGBlendMode : int32_t {
    kCGBlendModeNormal,
    kCGBlendModeMultiply,
    kCGBlendModeScreen,
    kCGBlendModeOverlay,
    kCGBlendModeDarken,
    kCGBlendModeLighten,
    kCGBlendModeColorDodge,
    kCGBlendModeColorBurn,
    kCGBlendModeSoftLight,
    kCGBlendModeHardLight,
    kCGBlendModeDifference,
    kCGBlendModeExclusion,
    kCGBlendModeHue,
    kCGBlendModeSaturation,
    kCGBlendModeColor,
    kCGBlendModeLuminosity,
    kCGBlendModeClear,
    kCGBlendModeCopy,
    kCGBlendModeSourceIn,
    kCGBlendModeSourceOut,
    kCGBlendModeSourceAtop,
    kCGBlendModeDestinationOver,
    kCGBlendModeDestinationIn,
    kCGBlendModeDestinationOut,
    kCGBlendModeDestinationAtop,
    kCGBlendModeXOR,
    kCGBlendModePlusDarker,
    kCGBlendModePlusLighter,
};

class CGContext : public NSObject {
    NS_DECLARE_CLASS(CGContext, NSObject)
public:
    struct Impl;   // Qt/CGContextQt.h: the painter and the state stack
    explicit CGContext(std::unique_ptr<Impl> impl);

    Impl& impl() { return *m_impl; }
    CFTypeID cfTypeID() const override;

protected:
    ~CGContext() override;

private:
    std::unique_ptr<Impl> m_impl;
};
using CGContextRef = CGContext*;

CFTypeID CGContextGetTypeID();
CGContextRef CGContextRetain(CGContextRef context);   // nil is ignored
void CGContextRelease(CGContextRef context);   // nil is ignored
// Drawing reaches the surface at once; these are there for callers that ask.
void CGContextFlush(CGContextRef context);
void CGContextSynchronize(CGContextRef context);

// --- Graphics state (every function ignores a nil context)
void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context);

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef context, CGFloat angle);
void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(CGContextRef context);
CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(CGContextRef context);
CGPoint CGContextConvertPointToDeviceSpace(CGContextRef context, CGPoint point);
CGPoint CGContextConvertPointToUserSpace(CGContextRef context, CGPoint point);
CGRect CGContextConvertRectToDeviceSpace(CGContextRef context, CGRect rect);
CGRect CGContextConvertRectToUserSpace(CGContextRef context, CGRect rect);

void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetRGBStrokeColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetGrayFillColor(CGContextRef context, CGFloat gray, CGFloat alpha);
void CGContextSetGrayStrokeColor(CGContextRef context, CGFloat gray, CGFloat alpha);
void CGContextSetFillColorWithColor(CGContextRef context, CGColorRef color);   // nil is ignored
void CGContextSetStrokeColorWithColor(CGContextRef context, CGColorRef color);
// Pattern colour spaces: the next SetFillPattern chooses the pattern.
void CGContextSetFillColorSpace(CGContextRef context, CGColorSpaceRef space);
void CGContextSetStrokeColorSpace(CGContextRef context, CGColorSpaceRef space);
void CGContextSetFillPattern(CGContextRef context, CGPatternRef pattern, const CGFloat* components);
void CGContextSetStrokePattern(CGContextRef context, CGPatternRef pattern, const CGFloat* components);

void CGContextSetLineWidth(CGContextRef context, CGFloat width);
void CGContextSetLineCap(CGContextRef context, CGLineCap cap);
void CGContextSetLineJoin(CGContextRef context, CGLineJoin join);
void CGContextSetMiterLimit(CGContextRef context, CGFloat limit);
// `lengths` nil or `count` 0: solid lines.
void CGContextSetLineDash(CGContextRef context, CGFloat phase, const CGFloat* lengths, size_t count);
void CGContextSetFlatness(CGContextRef context, CGFloat flatness);   // kept, not used
void CGContextSetAlpha(CGContextRef context, CGFloat alpha);   // clamped to 0...1
void CGContextSetBlendMode(CGContextRef context, CGBlendMode mode);
void CGContextSetShouldAntialias(CGContextRef context, bool shouldAntialias);
void CGContextSetAllowsAntialiasing(CGContextRef context, bool allowsAntialiasing);   // not part of the state
void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality);
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef context);
// Offset in device space; black at a third of full alpha.
void CGContextSetShadow(CGContextRef context, CGSize offset, CGFloat blur);
// A nil colour (or blur 0 with offset (0, 0)) turns the shadow off.
void CGContextSetShadowWithColor(CGContextRef context, CGSize offset, CGFloat blur, CGColorRef color);
void CGContextSetTextMatrix(CGContextRef context, CGAffineTransform transform);
CGAffineTransform CGContextGetTextMatrix(CGContextRef context);
void CGContextSetTextPosition(CGContextRef context, CGFloat x, CGFloat y);
CGPoint CGContextGetTextPosition(CGContextRef context);

// --- Clipping: each intersects the clip with a shape; the path ones use and
// then clear the current path.
void CGContextClip(CGContextRef context);
void CGContextEOClip(CGContextRef context);
void CGContextClipToRect(CGContextRef context, CGRect rect);
void CGContextClipToRects(CGContextRef context, const CGRect* rects, size_t count);
// The clip's bounding box in user space (the whole surface without a clip).
CGRect CGContextGetClipBoundingBox(CGContextRef context);

// --- The current path
void CGContextBeginPath(CGContextRef context);
void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y);
// The line, curve and arc-to-point functions do nothing without a current point.
void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(CGContextRef context, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y);
void CGContextAddQuadCurveToPoint(CGContextRef context, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
void CGContextClosePath(CGContextRef context);
void CGContextAddRect(CGContextRef context, CGRect rect);
void CGContextAddRects(CGContextRef context, const CGRect* rects, size_t count);
void CGContextAddLines(CGContextRef context, const CGPoint* points, size_t count);
void CGContextAddEllipseInRect(CGContextRef context, CGRect rect);
// See CGPathAddArc and CGPathAddArcToPoint.
void CGContextAddArc(CGContextRef context, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise);
void CGContextAddArcToPoint(CGContextRef context, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
void CGContextAddPath(CGContextRef context, CGPathRef path);
// +1 in user space; nil without a path.
CGPathRef CGContextCopyPath(CGContextRef context);
// The path becomes the outline its stroke with the current line would paint.
void CGContextReplacePathWithStrokedPath(CGContextRef context);
bool CGContextIsPathEmpty(CGContextRef context);
CGPoint CGContextGetPathCurrentPoint(CGContextRef context);   // user space
CGRect CGContextGetPathBoundingBox(CGContextRef context);   // user space; CGRectNull when empty
bool CGContextPathContainsPoint(CGContextRef context, CGPoint point, CGPathDrawingMode mode);

// --- Painting. The path functions use and then clear the current path.
void CGContextFillPath(CGContextRef context);
void CGContextEOFillPath(CGContextRef context);
void CGContextStrokePath(CGContextRef context);
void CGContextDrawPath(CGContextRef context, CGPathDrawingMode mode);
void CGContextFillRect(CGContextRef context, CGRect rect);
void CGContextFillRects(CGContextRef context, const CGRect* rects, size_t count);
void CGContextStrokeRect(CGContextRef context, CGRect rect);
void CGContextStrokeRectWithWidth(CGContextRef context, CGRect rect, CGFloat width);
void CGContextFillEllipseInRect(CGContextRef context, CGRect rect);
void CGContextStrokeEllipseInRect(CGContextRef context, CGRect rect);
// Pairs of points: one line from each even point to the next.
void CGContextStrokeLineSegments(CGContextRef context, const CGPoint* points, size_t count);
// Makes the rectangle transparent, whatever the blend mode, alpha and shadow.
void CGContextClearRect(CGContextRef context, CGRect rect);

// Draws the image upright into the rectangle of the y-up user space: its
// first row at the rectangle's max y.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
// Repeats the image over the whole clip, one copy per tile of the rectangle's
// size, one tile at the rectangle.
void CGContextDrawTiledImage(CGContextRef context, CGRect rect, CGImageRef image);
// Fill the whole clip: between the perpendiculars through the two points (a
// linear gradient) or the two circles (a radial one), and beyond them where
// the options extend the end colours.
void CGContextDrawLinearGradient(CGContextRef context, CGGradientRef gradient, CGPoint startPoint, CGPoint endPoint,
                                 CGGradientDrawingOptions options);
void CGContextDrawRadialGradient(CGContextRef context, CGGradientRef gradient, CGPoint startCenter, CGFloat startRadius,
                                 CGPoint endCenter, CGFloat endRadius, CGGradientDrawingOptions options);

// --- Transparency layers: drawing up to the matching End goes into an
// offscreen layer (the clip's bounds, or the rectangle's), with alpha 1, no
// shadow and normal blending; End composites the layer with the alpha, blend
// mode and shadow that were current at Begin. Begin saves the graphics
// state and End restores it. `auxiliaryInfo` is ignored.
void CGContextBeginTransparencyLayer(CGContextRef context, CFDictionaryRef auxiliaryInfo);
void CGContextBeginTransparencyLayerWithRect(CGContextRef context, CGRect rect, CFDictionaryRef auxiliaryInfo);
void CGContextEndTransparencyLayer(CGContextRef context);
