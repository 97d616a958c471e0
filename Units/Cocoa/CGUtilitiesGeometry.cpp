/*
 * Does value arithmetic on colours, points, sizes and rectangles, and builds centring, scaling,
 * clipping and QuickDraw conversion on it. Individual sums are worked in double and narrowed to
 * CGFloat through one helper. The scaling routines reduce to a source size, a box size and a
 * rectangle that supplies the origin; they guard against zero divisors and, unless the sizes
 * already match, truncate the result to whole units. The QuickDraw conversions from floating point
 * pass through a clamped 64-bit integer and then keep 16 bits.
 */
#include "Units/Cocoa/CGUtilitiesGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace CGUtilities {

namespace {

CGFloat f(double value)
{
    return static_cast<CGFloat>(value);
}

// A quotient whose divisor is 0 (an empty or failed image) counts as 0
// rather than an infinite or undefined size.
double ratio(double numerator, double denominator)
{
    if (denominator == 0)
        return 0;
    const double value = numerator / denominator;
    return std::isfinite(value) ? value : 0;
}

// Toward zero as an integer; no value the float holds is undefined here:
// beyond the range clamps, and NaN is 0.
int64_t wholeNumber(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double limit = 9.2e18;
    return static_cast<int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

// Keeps the low 16 bits, so values outside the SInt16 range wrap rather than clamp: 40000 becomes
// -25536 and 70000 becomes 4464.
SInt16 low16(int64_t value)
{
    return static_cast<SInt16>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF));
}

}   // namespace

CGFloat DegreesToRadians(CGFloat degrees)
{
    return f(double(degrees) * std::numbers::pi / 180);
}

CGFloat RadiansToDegrees(CGFloat radians)
{
    return f(double(radians) * 180 / std::numbers::pi);
}

ATSURGBAlphaColor CGRGBColorMake(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return ATSURGBAlphaColor{red, green, blue, alpha};
}

ATSURGBAlphaColor CGRGBColorMake(CGFloat grey, CGFloat alpha)
{
    return ATSURGBAlphaColor{grey, grey, grey, alpha};
}

ATSURGBAlphaColor CGRGBColorMake(CGFloat grey)
{
    return ATSURGBAlphaColor{grey, grey, grey, 1};
}

// Shifts the three colour components equally without clamping, so 0.9 plus 0.2 gives 1.1; alpha
// stays as it was.
ATSURGBAlphaColor CGRGBColorAdjustValues(ATSURGBAlphaColor color, CGFloat amount)
{
    return ATSURGBAlphaColor{f(double(color.red) + amount), f(double(color.green) + amount),
                             f(double(color.blue) + amount), color.alpha};
}

ATSURGBAlphaColor CGRGBColorAdjustAlpha(ATSURGBAlphaColor color, CGFloat amount)
{
    color.alpha = f(double(color.alpha) + amount);
    return color;
}

ATSURGBAlphaColor CGRGBColorSetAlpha(ATSURGBAlphaColor color, CGFloat alpha)
{
    color.alpha = alpha;
    return color;
}

// The weights sum to 1, so a grey gives its own level. Components are used as stored, with no
// gamma step, and alpha plays no part.
CGFloat CGRGBColorGetLuminosity(ATSURGBAlphaColor color)
{
    return f(0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue);
}

bool CGRGBColorCompare(ATSURGBAlphaColor a, ATSURGBAlphaColor b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

CGColorRef CGColorCreateRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    if (!space)
        return nullptr;
    const CGFloat components[] = {red, green, blue, alpha};
    CGColorRef color = CGColorCreate(space, components);
    CGColorSpaceRelease(space);
    return color;
}

CGColorRef CGColorCreateRGB(ATSURGBAlphaColor color)
{
    return CGColorCreateRGB(color.red, color.green, color.blue, color.alpha);
}

CGPoint CGPointMake(CGFloat x, CGFloat y)
{
    return CGPoint{x, y};
}

CGSize CGSizeMake(CGFloat width, CGFloat height)
{
    return CGSize{width, height};
}

CGSize CGSizeMake(CGFloat value)
{
    return CGSize{value, value};
}

CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return CGRect{{x, y}, {width, height}};
}

CGRect CGRectMake(CGPoint origin, CGSize size)
{
    return CGRect{origin, size};
}

CGRect CGRectMake(CGSize size)
{
    return CGRect{{0, 0}, size};
}

CGRect CGRectMake()
{
    return CGRect{};
}

CGRect CGRectZeroOrigin(CGRect rect)
{
    rect.origin = CGPoint{};
    return rect;
}

CGPoint CGRectCenter(CGRect rect)
{
    return CGPoint{f(double(rect.origin.x) + double(rect.size.width) / 2),
                   f(double(rect.origin.y) + double(rect.size.height) / 2)};
}

CGPoint CGRectGetMidPoint(CGRect rect)
{
    return CGPoint{::CGRectGetMidX(rect), ::CGRectGetMidY(rect)};
}

CGPoint CGRectGetMinPoint(CGRect rect)
{
    return CGPoint{::CGRectGetMinX(rect), ::CGRectGetMinY(rect)};
}

CGPoint CGRectGetMaxPoint(CGRect rect)
{
    return CGPoint{::CGRectGetMaxX(rect), ::CGRectGetMaxY(rect)};
}

void CGRectSetMaxX(CGRect& rect, CGFloat x)
{
    rect.size.width = f(double(x) - rect.origin.x);
}

void CGRectSetMaxY(CGRect& rect, CGFloat y)
{
    rect.size.height = f(double(y) - rect.origin.y);
}

void CGRectSetMidX(CGRect& rect, CGFloat x)
{
    rect.origin.x = f(double(x) - double(rect.size.width) / 2);
}

void CGRectSetMidY(CGRect& rect, CGFloat y)
{
    rect.origin.y = f(double(y) - double(rect.size.height) / 2);
}

CGPoint CGPointAdd(CGPoint a, CGPoint b)
{
    return CGPoint{f(double(a.x) + b.x), f(double(a.y) + b.y)};
}

CGPoint CGPointAdd(CGPoint point, CGFloat dx, CGFloat dy)
{
    return CGPoint{f(double(point.x) + dx), f(double(point.y) + dy)};
}

CGPoint CGPointAdd(CGPoint point, CGFloat d)
{
    return CGPointAdd(point, d, d);
}

CGPoint CGPointOffset(CGPoint point, CGFloat dx, CGFloat dy)
{
    return CGPointAdd(point, dx, dy);
}

CGPoint CGPointSubtract(CGPoint a, CGPoint b)
{
    return CGPoint{f(double(a.x) - b.x), f(double(a.y) - b.y)};
}

CGPoint CGPointSubtract(CGPoint point, CGFloat dx, CGFloat dy)
{
    return CGPoint{f(double(point.x) - dx), f(double(point.y) - dy)};
}

// Swaps the coordinates rather than negating them: (3, 7) becomes (7, 3).
CGPoint CGPointInvert(CGPoint point)
{
    return CGPoint{point.y, point.x};
}

CGPoint CGPointTruncate(CGPoint point)
{
    return CGPoint{std::trunc(point.x), std::trunc(point.y)};
}

bool CGPointCompare(CGPoint a, CGPoint b)
{
    return a.x == b.x && a.y == b.y;
}

bool CGPointIsEqual(CGPoint a, CGPoint b)
{
    return CGPointCompare(a, b);
}

bool CGPointIsZero(CGPoint point)
{
    return point.x == 0 && point.y == 0;
}

// Counts horizontal plus vertical steps, less one, not the straight-line length: (0, 0) to (3, 4)
// gives 6 and coincident points give -1. Each difference is cut to a whole number before the sum.
SInt32 CGPointDistanceBetweenPoints(CGPoint a, CGPoint b)
{
    const int64_t dx = wholeNumber(f(double(b.x) - a.x));
    const int64_t dy = wholeNumber(f(double(b.y) - a.y));
    const int64_t distance = std::llabs(dx) + std::llabs(dy) - 1;
    return static_cast<SInt32>(std::clamp<int64_t>(distance, INT32_MIN, INT32_MAX));
}

CGSize CGSizeAddSize(CGSize a, CGSize b)
{
    return CGSize{f(double(a.width) + b.width), f(double(a.height) + b.height)};
}

CGSize CGSizeAdd(CGSize size, CGFloat dw, CGFloat dh)
{
    return CGSize{f(double(size.width) + dw), f(double(size.height) + dh)};
}

CGSize CGSizeAdd(CGSize size, CGFloat d)
{
    return CGSizeAdd(size, d, d);
}

CGSize CGSizeSubtract(CGSize a, CGSize b)
{
    return CGSize{f(double(a.width) - b.width), f(double(a.height) - b.height)};
}

// Takes dx and dy off once, not once per side as a rectangle inset does: (100, 50) by (10, 5)
// gives (90, 45).
CGSize CGSizeInset(CGSize size, CGFloat dx, CGFloat dy)
{
    return CGSize{f(double(size.width) - dx), f(double(size.height) - dy)};
}

CGSize CGSizeInvert(CGSize size)
{
    return CGSize{size.height, size.width};
}

CGSize CGSizeTruncate(CGSize size)
{
    return CGSize{std::trunc(size.width), std::trunc(size.height)};
}

bool CGSizeCompare(CGSize a, CGSize b)
{
    return a.width == b.width && a.height == b.height;
}

bool CGSizeIsEmpty(CGSize size)
{
    return size.width <= 0 && size.height <= 0;
}

CGRect CGRectTruncate(CGRect rect)
{
    return CGRect{CGPointTruncate(rect.origin), CGSizeTruncate(rect.size)};
}

bool CGRectCompare(CGRect a, CGRect b)
{
    return CGPointCompare(a.origin, b.origin) && CGSizeCompare(a.size, b.size);
}

// The fraction comes off each side, not off the total: 0.1 on 100 by 50 insets by 10 and 5 and
// leaves 80 by 40.
CGRect CGRectInset(CGRect rect, CGFloat fraction)
{
    return ::CGRectInset(rect, f(double(rect.size.width) * fraction), f(double(rect.size.height) * fraction));
}

// Both edges count as inside, unlike ::CGRectContainsPoint, which leaves out the maximum edge; y
// is not looked at.
bool CGRectContainsPointX(CGRect rect, CGPoint point)
{
    return rect.origin.x <= point.x && point.x <= ::CGRectGetMaxX(rect);
}

bool CGRectContainsPointY(CGRect rect, CGPoint point)
{
    return rect.origin.y <= point.y && point.y <= ::CGRectGetMaxY(rect);
}

CGPoint CGPointCenter(CGPoint, CGRect rect)
{
    return CGRectCenter(rect);
}

CGPoint CGPointCenterX(CGPoint point, CGRect rect)
{
    return CGPoint{f(double(point.x) + double(rect.size.width) / 2), point.y};
}

CGPoint CGPointCenterY(CGPoint point, CGRect rect)
{
    return CGPoint{point.x, f(double(point.y) + double(rect.size.height) / 2)};
}

// Splits the spare width evenly: width 40 in a container at 10 of width 100 gives x 40. A wider
// rectangle overhangs both sides equally.
CGRect CGRectCenterX(CGRect rect, CGRect container)
{
    rect.origin.x = f(double(::CGRectGetMinX(container)) + (double(container.size.width) - rect.size.width) / 2);
    return rect;
}

CGRect CGRectCenterY(CGRect rect, CGRect container)
{
    rect.origin.y = f(double(::CGRectGetMinY(container)) + (double(container.size.height) - rect.size.height) / 2);
    return rect;
}

CGRect CGRectCenter(CGRect rect, CGRect container)
{
    rect.origin = container.origin;
    return CGRectCenterY(CGRectCenterX(rect, container), container);
}

// Scales towards b in the proportions of a, with the origin taken from rect. The result can exceed
// b on one axis, unlike that of CGRectScaleToFit.
CGRect CGRectScale(CGSize a, CGSize b, CGRect rect)
{
    if (CGSizeCompare(a, b)) {
        rect.size = b;
        return rect;
    }
    CGSize size = rect.size;
    auto widthFor = [&](double height) { return f(ratio(height * a.width, a.height)); };
    auto heightFor = [&](double width) { return f(ratio(width * a.height, a.width)); };
    // When b exceeds a on either axis, b's shorter side is matched: a of 100 by 50 and b of 300 by
    // 200 give height 200 and width 400. A square b takes neither branch and keeps rect's size.
    if (b.width > a.width || b.height > a.height) {
        if (b.height > b.width)
            size = CGSize{b.width, heightFor(b.width)};
        else if (b.width > b.height)
            size = CGSize{widthFor(b.height), b.height};
    } else {
        // When b lies within a, a's longer side is matched: 200 by 100 into 100 by 100 gives 100
        // by 50. A square a keeps rect's size.
        if (a.width > a.height)
            size = CGSize{b.width, heightFor(b.width)};
        else if (a.height > a.width)
            size = CGSize{widthFor(b.height), b.height};
    }
    return CGRectTruncate(CGRect{rect.origin, size});
}

CGRect CGRectScale(CGSize a, CGSize b)
{
    return CGRectScale(a, b, CGRectMake(b));
}

CGRect CGRectScale(CGRect rect1, CGRect rect2)
{
    return CGRectScale(rect1.size, rect2.size, rect2);
}

CGRect CGRectScale(CGSize size, CGRect rect)
{
    return CGRectScale(size, rect.size, rect);
}

CGSize CGSizeScale(CGSize a, CGSize b)
{
    return CGRectScale(a, b).size;
}

// Uses the smaller height, so a is shrunk but not enlarged: 200 by 100 with b.height 50 gives 100
// by 50. b.width is not consulted.
CGRect CGRectScaleToHeight(CGSize a, CGSize b, CGRect rect)
{
    const double height = std::min(b.height, a.height);
    return CGRectTruncate(CGRect{rect.origin, {f(ratio(double(a.width) * height, a.height)), f(height)}});
}

CGRect CGRectScaleToWidth(CGSize a, CGSize b, CGRect rect)
{
    const double width = std::min(b.width, a.width);
    return CGRectTruncate(CGRect{rect.origin, {f(width), f(ratio(double(a.height) * width, a.width))}});
}

// The smaller of the two quotients keeps the result within b, and it may enlarge: 10 by 10 into
// 100 by 50 gives 50 by 50.
CGRect CGRectScaleToFit(CGSize a, CGSize b, CGRect rect)
{
    // Infinity is the neutral start for a minimum, so an axis on which a has no extent drops out;
    // if both drop out, the scale becomes 0 and so does the size.
    double scale = std::numeric_limits<double>::infinity();
    if (a.width > 0)
        scale = std::min(scale, double(b.width) / a.width);
    if (a.height > 0)
        scale = std::min(scale, double(b.height) / a.height);
    if (!std::isfinite(scale))
        scale = 0;
    return CGRectTruncate(CGRect{rect.origin, {f(a.width * scale), f(a.height * scale)}});
}

// The result keeps rect1's origin, whereas CGRectScale on two rectangles keeps rect2's.
CGRect CGRectScaleToFit(CGRect rect1, CGRect rect2)
{
    return CGRectScaleToFit(rect1.size, rect2.size, rect1);
}

CGSize CGSizeScaleToFit(CGSize a, CGSize b)
{
    return CGRectScaleToFit(a, b, CGRectMake()).size;
}

// The larger quotient covers b and may overhang it on one axis: 200 by 100 over 100 by 100 stays
// 200 by 100.
CGRect CGRectScaleToFill(CGSize a, CGSize b, CGRect rect)
{
    double scale = 0;
    if (a.width > 0)
        scale = std::max(scale, double(b.width) / a.width);
    if (a.height > 0)
        scale = std::max(scale, double(b.height) / a.height);
    if (!std::isfinite(scale))
        scale = 0;
    CGSize size{f(a.width * scale), f(a.height * scale)};
    // Rounding can leave the deciding side a hair under b, and truncation would then cost a whole
    // unit. These lines also give an empty a the size of b.
    size.width = std::max(size.width, b.width);
    size.height = std::max(size.height, b.height);
    return CGRectTruncate(CGRect{rect.origin, size});
}

CGRect CGRectScaleToFill(CGSize a, CGSize b)
{
    return CGRectScaleToFill(a, b, CGRectMake(b));
}

CGRect CGRectScaleToFill(CGSize size, CGRect rect)
{
    return CGRectScaleToFill(size, rect.size, rect);
}

CGSize CGSizeScaleToFill(CGSize a, CGSize b)
{
    return CGRectScaleToFill(a, b).size;
}

// Slides the rectangle to the near edge first, then deals with the far one. In bounds 0 to 100, x
// 90 with width 30 becomes width 10 with shrink, or x 70 without. Without shrink, a rectangle
// wider than the bounds ends flush with the far edge and sticks out at the near one.
CGRect CGRectConstrainX(bool shrink, CGRect rect, CGRect bounds)
{
    if (rect.origin.x < bounds.origin.x)
        rect.origin.x = bounds.origin.x;
    const CGFloat limit = ::CGRectGetMaxX(bounds);
    if (::CGRectGetMaxX(rect) > limit) {
        if (shrink)
            CGRectSetMaxX(rect, limit);
        else
            rect.origin.x = f(double(limit) - rect.size.width);
    }
    return rect;
}

CGRect CGRectConstrainY(bool shrink, CGRect rect, CGRect bounds)
{
    if (rect.origin.y < bounds.origin.y)
        rect.origin.y = bounds.origin.y;
    const CGFloat limit = ::CGRectGetMaxY(bounds);
    if (::CGRectGetMaxY(rect) > limit) {
        if (shrink)
            CGRectSetMaxY(rect, limit);
        else
            rect.origin.y = f(double(limit) - rect.size.height);
    }
    return rect;
}

CGRect CGRectConstrain(CGRect rect, CGRect bounds)
{
    return CGRectConstrainY(true, CGRectConstrainX(true, rect, bounds), bounds);
}

// Trims the edges in turn, each step working on what the last one left: x -10 and width 50 against
// a clip of 0 to 30 becomes x 0 and width 40, then width 30. Once nothing is left, r is the zero
// rectangle, which skips the later steps. A rectangle that arrives empty comes back unchanged.
CGRect CGRectClipRect(CGRect rect, CGRect clip)
{
    CGRect r = rect;
    const CGRect none{};
    if (!::CGRectIsEmpty(r) && r.origin.y < clip.origin.y) {
        r.size.height = f(double(r.size.height) - (double(clip.origin.y) - r.origin.y));
        r.origin.y = clip.origin.y;
        if (r.size.height <= 0)
            r = none;
    }
    if (!::CGRectIsEmpty(r) && ::CGRectGetMaxY(r) > ::CGRectGetMaxY(clip)) {
        r.size.height = f(double(r.size.height) - (double(::CGRectGetMaxY(r)) - ::CGRectGetMaxY(clip)));
        if (r.size.height <= 0)
            r = none;
    }
    if (!::CGRectIsEmpty(r) && r.origin.x < clip.origin.x) {
        r.size.width = f(double(r.size.width) - (double(clip.origin.x) - r.origin.x));
        r.origin.x = clip.origin.x;
        if (r.size.width <= 0)
            r = none;
    }
    if (!::CGRectIsEmpty(r) && ::CGRectGetMaxX(r) > ::CGRectGetMaxX(clip)) {
        r.size.width = f(double(r.size.width) - (double(::CGRectGetMaxX(r)) - ::CGRectGetMaxX(clip)));
        if (r.size.width <= 0)
            r = none;
    }
    return r;
}

// Measures from the container's far edge: in a container from 0 to 100, y 10 with height 20
// becomes 70. The new y is relative to the container's origin.
CGRect CGRectFlipVertically(CGRect rect, CGRect container)
{
    rect.origin.y = f(double(::CGRectGetMaxY(container)) - (double(::CGRectGetMinY(rect)) + ::CGRectGetHeight(rect)));
    return rect;
}

CGRect CGRectFlipVertically(CGRect rect)
{
    return CGRectFlipVertically(rect, rect);
}

// Returns 1 for minimum x, 2 for maximum x, 3 for minimum y, 4 for maximum y and 0 for none. Later
// tests overwrite earlier ones: in a 100 by 100 square at the origin with tolerance 5, (2, 98)
// gives 4. The tests are one-sided, so points outside also report an edge.
SInt32 CGRectGetEdgeAtPoint(CGRect rect, CGPoint point, SInt32 tolerance)
{
    SInt32 edge = 0;
    if (point.x < double(::CGRectGetMinX(rect)) + tolerance)
        edge = 1;
    if (point.x > double(::CGRectGetMaxX(rect)) - tolerance)
        edge = 2;
    if (point.y < double(::CGRectGetMinY(rect)) + tolerance)
        edge = 3;
    if (point.y > double(::CGRectGetMaxY(rect)) - tolerance)
        edge = 4;
    return edge;
}

// Puts other's size about rect's centre, growing or shrinking: (10, 10, 20, 20) with a 40 by 40
// other gives (0, 0, 40, 40).
CGRect CGRectExpand(CGRect rect, CGRect other)
{
    const CGPoint centre = CGRectCenter(rect);
    return CGRect{
        {f(double(centre.x) - double(other.size.width) / 2), f(double(centre.y) - double(other.size.height) / 2)},
        other.size};
}

CGPoint QDPointToCG(Point point)
{
    return CGPoint{CGFloat(point.h), CGFloat(point.v)};
}

CGRect QDRectToCG(Rect rect)
{
    // Subtracted as int, because the span between two 16-bit edges can pass 32767: -30000 to 30000
    // is 60000.
    return CGRect{{CGFloat(rect.left), CGFloat(rect.top)},
                  {CGFloat(int(rect.right) - rect.left), CGFloat(int(rect.bottom) - rect.top)}};
}

// The far edges are the truncated origin plus the truncated size: x 1.9 and width 2.9 give left 1
// and right 3. A right edge of 40000 wraps to -25536.
Rect CGRectToQD(CGRect rect)
{
    const int64_t top = wholeNumber(rect.origin.y);
    const int64_t left = wholeNumber(rect.origin.x);
    return Rect{low16(top), low16(left), low16(top + wholeNumber(rect.size.height)),
                low16(left + wholeNumber(rect.size.width))};
}

Point CGPointToQD(CGPoint point)
{
    // Point stores v before h, so y goes first: (12.7, -3.2) becomes v -3 and h 12.
    return Point{low16(wholeNumber(point.y)), low16(wholeNumber(point.x))};
}

}   // namespace CGUtilities
