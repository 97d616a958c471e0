// CGUtilities: rounded rectangles, ovals, arcs and pies, the plain
// one-pixel rectangle, fill and stroke colours from colour records or
// NSColors, Core Image drawing and filtering, icons, re-encoding an image,
// and the styled rectangle CGRectDraw. The routines that add to the path
// leave it in the context for the caller; the others save and restore the
// graphics state around what they change. Main thread only.
#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/CoreImage/CoreImage.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"

namespace CGUtilities {

// --- Paths and shapes. Arc angles are whole degrees in the QuickDraw
// convention: 0 at twelve o'clock, growing clockwise.

// Corners of quarter ellipses with radii (oval width, oval height) for
// radius 1 (in oval units). An oval dimension of 0 or less gives the plain
// rectangle: with both 0 as callers mean it, with one 0 instead of a
// division by zero.
void CGContextAddRoundedRect(CGContextRef context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight, CGFloat radius);
void CGContextAddRoundedRect(CGContextRef context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight);
void CGContextAddRoundedRect(CGContextRef context, CGRect rect, CGFloat oval);
void CGContextFillRoundedRect(CGContextRef context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight);
void CGContextStrokeRoundedRect(CGContextRef context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight);
// Begins a new path (the current one is discarded) holding the ellipse.
void CGContextAddOvalToPath(CGContextRef context, CGRect rect);
void CGContextFillOval(CGContextRef context, CGRect rect);
void CGContextStrokeOval(CGContextRef context, CGRect rect);
// Adds the arc of the rectangle's ellipse (no new path).
void CGContextPathForArc(CGContextRef context, CGRect rect, SInt32 startAngle, SInt32 arcAngle);
void CGContextStrokeArc(CGContextRef context, CGRect rect, SInt32 startAngle, SInt32 arcAngle);
// A pie slice from the rectangle's centre.
void CGContextFillArc(CGContextRef context, CGRect rect, SInt32 startAngle, SInt32 arcAngle);
// A one-pixel outline without antialiasing; the graphics state (antialiasing
// included) is what it was before.
void CGContextStrokePlainRect(CGContextRef context, CGRect rect);

// --- Colours
void CGContextSetRGBFillColor(CGContextRef context, ATSURGBAlphaColor color);
void CGContextSetRGBStrokeColor(CGContextRef context, ATSURGBAlphaColor color);
// White and black spaces by their level, RGB spaces by their components,
// each with the colour's alpha; any other space (pattern, named) leaves the
// colour as it was.
void CGContextSetRGBFillColor(CGContextRef context, const NSColor* color);
void CGContextSetRGBStrokeColor(CGContextRef context, const NSColor* color);

// --- Core Image, icons, conversion
// Flips about the point's row (or the rectangle) and draws the image's part
// `rect` (or (0, 0, width, height)) there: upright in a y-down context.
void CGContextDrawCIImage(CGContextRef context, CGPoint point, CGRect rect, const CIImage* image);
void CGContextDrawCIImage(CGContextRef context, CGRect rect, const CIImage* image);
// +1: the image through the filter at its own size; nil (and a "Warning: "
// line) when no bitmap can be made.
CGImageRef CGImageCopyWithFilter(CGImageRef image, CIFilter* filter);
void CGContextDrawIcon(CGContextRef context, CGRect rect, IconRef icon, bool flipped, SInt16 transform);
void CGContextDrawIcon(CGContextRef context, CGRect rect, IconRef icon, bool flipped = false);
// +1: the image encoded as the type and decoded again; nil when either fails.
CGImageRef CGImageConvertType(CGImageRef image, CFStringRef type);

// --- The styled rectangle
struct CGRectBlendingOptions {
    CGSize shadowOffset;   // of the shadow the whole drawing casts
    CGFloat shadowBlur;   // 0 or less: no such shadow
    ATSURGBAlphaColor shadowColor;
    CGSize fillShadowOffset;   // of the shadow the fill casts inside the layer
    CGFloat fillShadowBlur;
    ATSURGBAlphaColor fillShadowColor;
    bool gradient;   // a vertical gradient around fillColor instead of a flat fill
    CGFloat gradientAmount;
    CGFloat cornerRadius;   // 0 or less: square corners
    CGFloat strokeWidth;   // 0 or less: no outline
    bool strokeInside;
    ATSURGBAlphaColor fillColor;
    ATSURGBAlphaColor strokeColor;
};

// Shadow (3, −3) blur 3 in half-transparent black; everything else off or clear.
CGRectBlendingOptions CGRectBlendingDefaultOptions();
void CGRectDraw(CGContextRef context, CGRect rect, const CGRectBlendingOptions& options);

}   // namespace CGUtilities
