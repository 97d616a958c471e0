// CGUtilities: colour records and geometry. Pure functions of their
// arguments (records by value), except the four SetMax/SetMid routines, which
// change the rectangle they are given. Arithmetic is done in double and each
// stored result rounded to float. Where a routine shares a platform
// function's name, the platform's one is ::CGRectInset and so on.
#pragma once

#include "Platform/Carbon/QuickDraw.h"
#include "Platform/CoreGraphics/ATSUnicodeTypes.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGeometry.h"

namespace CGUtilities {

// --- Angles and colour records
CGFloat DegreesToRadians(CGFloat degrees);
CGFloat RadiansToDegrees(CGFloat radians);

inline constexpr ATSURGBAlphaColor kCGRGBColorClear{0, 0, 0, 0};
inline constexpr ATSURGBAlphaColor kCGRGBColorBlack{0, 0, 0, 1};
inline constexpr ATSURGBAlphaColor kCGRGBColorWhite{1, 1, 1, 1};

ATSURGBAlphaColor CGRGBColorMake(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
ATSURGBAlphaColor CGRGBColorMake(CGFloat grey, CGFloat alpha);
ATSURGBAlphaColor CGRGBColorMake(CGFloat grey);
// No clamping: (0.9, 0.9, 0.9) + 0.2 stays 1.1.
ATSURGBAlphaColor CGRGBColorAdjustValues(ATSURGBAlphaColor color, CGFloat amount);
ATSURGBAlphaColor CGRGBColorAdjustAlpha(ATSURGBAlphaColor color, CGFloat amount);
ATSURGBAlphaColor CGRGBColorSetAlpha(ATSURGBAlphaColor color, CGFloat alpha);
// 0.2126 red + 0.7152 green + 0.0722 blue.
CGFloat CGRGBColorGetLuminosity(ATSURGBAlphaColor color);
bool CGRGBColorCompare(ATSURGBAlphaColor a, ATSURGBAlphaColor b);
// +1 in a device-RGB space; nil when the space cannot be made.
CGColorRef CGColorCreateRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
CGColorRef CGColorCreateRGB(ATSURGBAlphaColor color);

// --- Making and reading
CGPoint CGPointMake(CGFloat x, CGFloat y);
CGSize CGSizeMake(CGFloat width, CGFloat height);
CGSize CGSizeMake(CGFloat value);
CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height);
CGRect CGRectMake(CGPoint origin, CGSize size);
CGRect CGRectMake(CGSize size);
CGRect CGRectMake();
CGRect CGRectZeroOrigin(CGRect rect);
// From the raw fields: (x + width / 2, y + height / 2).
CGPoint CGRectCenter(CGRect rect);
CGPoint CGRectGetMidPoint(CGRect rect);
CGPoint CGRectGetMinPoint(CGRect rect);
CGPoint CGRectGetMaxPoint(CGRect rect);
void CGRectSetMaxX(CGRect& rect, CGFloat x);   // width := x − origin x
void CGRectSetMaxY(CGRect& rect, CGFloat y);
// The origin moves so that the middle lands on the coordinate; the size stays.
void CGRectSetMidX(CGRect& rect, CGFloat x);
void CGRectSetMidY(CGRect& rect, CGFloat y);

// --- Point and size arithmetic
CGPoint CGPointAdd(CGPoint a, CGPoint b);
CGPoint CGPointAdd(CGPoint point, CGFloat dx, CGFloat dy);
CGPoint CGPointAdd(CGPoint point, CGFloat d);
CGPoint CGPointOffset(CGPoint point, CGFloat dx, CGFloat dy);
CGPoint CGPointSubtract(CGPoint a, CGPoint b);
CGPoint CGPointSubtract(CGPoint point, CGFloat dx, CGFloat dy);
CGPoint CGPointInvert(CGPoint point);   // (y, x)
CGPoint CGPointTruncate(CGPoint point);   // toward zero
bool CGPointCompare(CGPoint a, CGPoint b);
bool CGPointIsEqual(CGPoint a, CGPoint b);
bool CGPointIsZero(CGPoint point);
// |trunc(b.x − a.x)| + |trunc(b.y − a.y)| − 1: equal points give −1.
SInt32 CGPointDistanceBetweenPoints(CGPoint a, CGPoint b);
CGSize CGSizeAddSize(CGSize a, CGSize b);
CGSize CGSizeAdd(CGSize size, CGFloat dw, CGFloat dh);
CGSize CGSizeAdd(CGSize size, CGFloat d);
CGSize CGSizeSubtract(CGSize a, CGSize b);
CGSize CGSizeInset(CGSize size, CGFloat dx, CGFloat dy);   // (width − dx, height − dy)
CGSize CGSizeInvert(CGSize size);
CGSize CGSizeTruncate(CGSize size);
bool CGSizeCompare(CGSize a, CGSize b);
// Only when both width and height are 0 or less.
bool CGSizeIsEmpty(CGSize size);
// Origin and size truncated apart (not the integral rectangle).
CGRect CGRectTruncate(CGRect rect);
bool CGRectCompare(CGRect a, CGRect b);
// Each side moves in by that fraction of the whole width or height.
CGRect CGRectInset(CGRect rect, CGFloat fraction);
// Both ends included.
bool CGRectContainsPointX(CGRect rect, CGPoint point);
bool CGRectContainsPointY(CGRect rect, CGPoint point);

// --- Centring (no rounding)
CGPoint CGPointCenter(CGPoint point, CGRect rect);   // the rectangle's centre
CGPoint CGPointCenterX(CGPoint point, CGRect rect);   // (x + width / 2, y)
CGPoint CGPointCenterY(CGPoint point, CGRect rect);   // (x, y + height / 2)
CGRect CGRectCenterX(CGRect rect, CGRect container);
CGRect CGRectCenterY(CGRect rect, CGRect container);
CGRect CGRectCenter(CGRect rect, CGRect container);

// --- Scaling from a source size A to a target size B, keeping the
// rectangle's origin; results pass through CGRectTruncate. A source or
// target without width or height scales to nothing on the axis it would
// divide by (instead of an infinite or undefined size).
CGRect CGRectScale(CGSize a, CGSize b, CGRect rect);
CGRect CGRectScale(CGSize a, CGSize b);
CGRect CGRectScale(CGRect rect1, CGRect rect2);
CGRect CGRectScale(CGSize size, CGRect rect);
CGSize CGSizeScale(CGSize a, CGSize b);
// Never enlarges.
CGRect CGRectScaleToHeight(CGSize a, CGSize b, CGRect rect);
CGRect CGRectScaleToWidth(CGSize a, CGSize b, CGRect rect);
// A's proportions at the largest size inside B (enlarging too).
CGRect CGRectScaleToFit(CGSize a, CGSize b, CGRect rect);
CGRect CGRectScaleToFit(CGRect rect1, CGRect rect2);
CGSize CGSizeScaleToFit(CGSize a, CGSize b);
// A's proportions at the smallest size covering B; never smaller than B.
CGRect CGRectScaleToFill(CGSize a, CGSize b, CGRect rect);
CGRect CGRectScaleToFill(CGSize a, CGSize b);
CGRect CGRectScaleToFill(CGSize size, CGRect rect);
CGSize CGSizeScaleToFill(CGSize a, CGSize b);

// --- Constraining, clipping, flipping, hit-testing
CGRect CGRectConstrainX(bool shrink, CGRect rect, CGRect bounds);
CGRect CGRectConstrainY(bool shrink, CGRect rect, CGRect bounds);
CGRect CGRectConstrain(CGRect rect, CGRect bounds);
// (0, 0, 0, 0) when nothing of the rectangle is left.
CGRect CGRectClipRect(CGRect rect, CGRect clip);
CGRect CGRectFlipVertically(CGRect rect, CGRect container);
CGRect CGRectFlipVertically(CGRect rect);
// 0 none, 1 min x, 2 max x, 3 min y, 4 max y; the last matching test wins.
SInt32 CGRectGetEdgeAtPoint(CGRect rect, CGPoint point, SInt32 tolerance);
// A rectangle of the second one's size centred on the first one's centre.
CGRect CGRectExpand(CGRect rect, CGRect other);

// --- QuickDraw records (no vertical flip: QuickDraw top is y)
CGPoint QDPointToCG(Point point);
CGRect QDRectToCG(Rect rect);
// Truncated, each field kept to its low 16 bits.
Rect CGRectToQD(CGRect rect);
Point CGPointToQD(CGPoint point);

}   // namespace CGUtilities
