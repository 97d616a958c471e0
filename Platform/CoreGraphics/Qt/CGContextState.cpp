// The graphics-state functions of CGContext.h.
#include "Platform/CoreGraphics/Qt/CGContextQt.h"

#include <algorithm>

using namespace CGContextQt;

namespace {

// A null context becomes a null Impl here, so the setters below test the result and do nothing,
// while the getters fall back to a default.
CGContext::Impl* implOf(CGContextRef context)
{
    return context ? &context->impl() : nullptr;
}

}   // namespace

CFTypeID CGContextGetTypeID()
{
    return kCFTypeIDCGContext;
}

CGContextRef CGContextRetain(CGContextRef context)
{
    return NSRetain(context);
}

void CGContextRelease(CGContextRef context)
{
    NSRelease(context);
}

void CGContextFlush(CGContextRef) {}

void CGContextSynchronize(CGContextRef) {}

void CGContextSaveGState(CGContextRef context)
{
    if (auto* impl = implOf(context))
        impl->save();
}

void CGContextRestoreGState(CGContextRef context)
{
    if (auto* impl = implOf(context))
        impl->restore();
}

// Goes through setCTM instead of writing state().ctm, because the painter has its own transform
// that must follow. The translation acts before the existing CTM, in user units: under a scale of
// 2, moving by (10, 0) shifts the origin by (20, 0) in device space.
void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty)
{
    if (auto* impl = implOf(context))
        impl->setCTM(CGAffineTransformTranslate(impl->state().ctm, tx, ty));
}

void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy)
{
    if (auto* impl = implOf(context))
        impl->setCTM(CGAffineTransformScale(impl->state().ctm, sx, sy));
}

void CGContextRotateCTM(CGContextRef context, CGFloat angle)
{
    if (auto* impl = implOf(context))
        impl->setCTM(CGAffineTransformRotate(impl->state().ctm, angle));
}

// Argument order matters: the new transform acts on a user point first and the old CTM second.
// With a CTM that translates by (100, 0), concatenating a scale of 2 sends the point (5, 0) to
// (10, 0) and then to (110, 0); the reverse order would give (210, 0).
void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform)
{
    if (auto* impl = implOf(context))
        impl->setCTM(CGAffineTransformConcat(transform, impl->state().ctm));
}

CGAffineTransform CGContextGetCTM(CGContextRef context)
{
    auto* impl = implOf(context);
    return impl ? impl->state().ctm : CGAffineTransformIdentity;
}

CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(CGContextRef context)
{
    return CGContextGetCTM(context);
}

CGPoint CGContextConvertPointToDeviceSpace(CGContextRef context, CGPoint point)
{
    return CGPointApplyAffineTransform(point, CGContextGetCTM(context));
}

CGPoint CGContextConvertPointToUserSpace(CGContextRef context, CGPoint point)
{
    return CGPointApplyAffineTransform(point, CGAffineTransformInvert(CGContextGetCTM(context)));
}

// The result is an upright bounding box, so a rotated CTM enlarges it: a 10 by 10 rect turned by
// 45 degrees becomes about 14.1 by 14.1. Converting there and back need not return the original
// rect.
CGRect CGContextConvertRectToDeviceSpace(CGContextRef context, CGRect rect)
{
    return CGRectApplyAffineTransform(rect, CGContextGetCTM(context));
}

CGRect CGContextConvertRectToUserSpace(CGContextRef context, CGRect rect)
{
    return CGRectApplyAffineTransform(rect, CGAffineTransformInvert(CGContextGetCTM(context)));
}

// Leaves pattern space as well as storing the colour. The old fillPattern reference stays in the
// state until setColor, setSpace or setPattern replaces it, so go by the flag and not by the
// pointer.
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    if (auto* impl = implOf(context)) {
        impl->state().fillColor = toQColor(red, green, blue, alpha);
        impl->state().fillPatternSpace = false;
    }
}

void CGContextSetRGBStrokeColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    if (auto* impl = implOf(context)) {
        impl->state().strokeColor = toQColor(red, green, blue, alpha);
        impl->state().strokePatternSpace = false;
    }
}

void CGContextSetGrayFillColor(CGContextRef context, CGFloat gray, CGFloat alpha)
{
    CGContextSetRGBFillColor(context, gray, gray, gray, alpha);
}

void CGContextSetGrayStrokeColor(CGContextRef context, CGFloat gray, CGFloat alpha)
{
    CGContextSetRGBStrokeColor(context, gray, gray, gray, alpha);
}

namespace {

// Flag and pattern are both rewritten along with the colour, so a plain colour, whose pattern() is
// null, also drops the pattern held before. A null colour leaves the state as it was.
void setColor(CGContextRef context, CGColorRef color, bool fill)
{
    auto* impl = implOf(context);
    if (!impl || !color)
        return;
    GState& s = impl->state();
    CGFloat rgba[4];
    color->getRGBA(rgba);
    (fill ? s.fillColor : s.strokeColor) = toQColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    const bool pattern = color->pattern() != nullptr;
    (fill ? s.fillPatternSpace : s.strokePatternSpace) = pattern;
    (fill ? s.fillPattern : s.strokePattern) = CFRef<CGPatternRef>::retain(color->pattern());
}

void setSpace(CGContextRef context, CGColorSpaceRef space, bool fill)
{
    auto* impl = implOf(context);
    if (!impl || !space)
        return;
    GState& s = impl->state();
    const bool pattern = space->model() == kCGColorSpaceModelPattern;
    (fill ? s.fillPatternSpace : s.strokePatternSpace) = pattern;
    // The platform's initial colour of a space: black, opaque.
    (fill ? s.fillColor : s.strokeColor) = Qt::black;
    (fill ? s.fillPattern : s.strokePattern) = CFRef<CGPatternRef>();
}

// Turns pattern space on by itself, so no earlier setSpace call is needed. The state takes its own
// reference to the pattern.
void setPattern(CGContextRef context, CGPatternRef pattern, const CGFloat* components, bool fill)
{
    auto* impl = implOf(context);
    if (!impl || !pattern)
        return;
    GState& s = impl->state();
    (fill ? s.fillPatternSpace : s.strokePatternSpace) = true;
    (fill ? s.fillPattern : s.strokePattern) = CFRef<CGPatternRef>::retain(pattern);
    // A coloured pattern brings its own colours, so only an uncoloured one takes a tint, read as
    // red, green, blue and alpha. Without components the current colour stays.
    if (!pattern->isColored() && components)
        (fill ? s.fillColor : s.strokeColor) = toQColor(components[0], components[1], components[2], components[3]);
}

}   // namespace

void CGContextSetFillColorWithColor(CGContextRef context, CGColorRef color)
{
    setColor(context, color, true);
}

void CGContextSetStrokeColorWithColor(CGContextRef context, CGColorRef color)
{
    setColor(context, color, false);
}

void CGContextSetFillColorSpace(CGContextRef context, CGColorSpaceRef space)
{
    setSpace(context, space, true);
}

void CGContextSetStrokeColorSpace(CGContextRef context, CGColorSpaceRef space)
{
    setSpace(context, space, false);
}

void CGContextSetFillPattern(CGContextRef context, CGPatternRef pattern, const CGFloat* components)
{
    setPattern(context, pattern, components, true);
}

void CGContextSetStrokePattern(CGContextRef context, CGPatternRef pattern, const CGFloat* components)
{
    setPattern(context, pattern, components, false);
}

void CGContextSetLineWidth(CGContextRef context, CGFloat width)
{
    // A negative width is ignored and the old one stays. NaN fails the comparison too and is
    // ignored the same way; zero is accepted.
    if (auto* impl = implOf(context); impl && width >= 0)
        impl->state().lineWidth = width;
}

void CGContextSetLineCap(CGContextRef context, CGLineCap cap)
{
    if (auto* impl = implOf(context))
        impl->state().cap = cap;
}

void CGContextSetLineJoin(CGContextRef context, CGLineJoin join)
{
    if (auto* impl = implOf(context))
        impl->state().join = join;
}

void CGContextSetMiterLimit(CGContextRef context, CGFloat limit)
{
    if (auto* impl = implOf(context))
        impl->state().miterLimit = limit;
}

// Negative lengths count as 0, and a pattern with no positive length is dropped altogether: {4,
// -1} is stored as {4, 0}, while {0, 0} leaves dash empty. Null lengths or a count of 0 also clear
// it.
void CGContextSetLineDash(CGContextRef context, CGFloat phase, const CGFloat* lengths, size_t count)
{
    auto* impl = implOf(context);
    if (!impl)
        return;
    GState& s = impl->state();
    s.dash.clear();
    s.dashPhase = phase;
    bool any = false;
    for (size_t i = 0; lengths && i < count; ++i) {
        s.dash.push_back(std::max<CGFloat>(lengths[i], 0));
        any = any || lengths[i] > 0;
    }
    if (!any)
        s.dash.clear();
}

void CGContextSetFlatness(CGContextRef context, CGFloat flatness)
{
    if (auto* impl = implOf(context))
        impl->state().flatness = flatness;
}

void CGContextSetAlpha(CGContextRef context, CGFloat alpha)
{
    if (auto* impl = implOf(context)) {
        // NaN needs its own test because std::clamp would let it through, both its comparisons
        // being false.
        impl->state().alpha = std::isnan(alpha) ? 0 : std::clamp<CGFloat>(alpha, 0, 1);
        // The painter has to mirror the state, so it gets the limited value at once; inside a
        // transparency layer that is the innermost layer's painter.
        impl->painter().setOpacity(impl->state().alpha);
    }
}

void CGContextSetBlendMode(CGContextRef context, CGBlendMode mode)
{
    if (auto* impl = implOf(context)) {
        impl->state().blendMode = mode;
        impl->painter().setCompositionMode(compositionMode(mode));
    }
}

void CGContextSetShouldAntialias(CGContextRef context, bool shouldAntialias)
{
    if (auto* impl = implOf(context)) {
        impl->state().antialias = shouldAntialias;
        impl->applyHints();
    }
}

// Kept in Impl and not in GState, so restoring a graphics state does not undo it, unlike
// CGContextSetShouldAntialias.
void CGContextSetAllowsAntialiasing(CGContextRef context, bool allowsAntialiasing)
{
    if (auto* impl = implOf(context)) {
        impl->allowsAntialias = allowsAntialiasing;
        impl->applyHints();
    }
}

void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality)
{
    if (auto* impl = implOf(context)) {
        impl->state().interpolation = quality;
        impl->applyHints();
    }
}

CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef context)
{
    auto* impl = implOf(context);
    return impl ? impl->state().interpolation : kCGInterpolationDefault;
}

void CGContextSetShadow(CGContextRef context, CGSize offset, CGFloat blur)
{
    // adopt takes over the reference from the Create call and drops it on return. That is soon
    // enough, because the state stores the colour's components and not the object.
    auto black = CFRef<CGColorRef>::adopt(CGColorCreateGenericGray(0, 1.0F / 3));
    CGContextSetShadowWithColor(context, offset, blur, black);
}

void CGContextSetShadowWithColor(CGContextRef context, CGSize offset, CGFloat blur, CGColorRef color)
{
    auto* impl = implOf(context);
    if (!impl)
        return;
    Shadow& shadow = impl->state().shadow;
    // Resetting first means that the early return below leaves the shadow off: a default Shadow
    // has an invalid colour, so isOn() is false.
    shadow = Shadow();
    // A null colour switches the shadow off, and so does a zero offset without blur. An offset of
    // (2, 0) with a blur of -1 passes and is stored with blur 0.
    if (!color || (blur <= 0 && offset.width == 0 && offset.height == 0))
        return;
    shadow.offset = offset;
    shadow.blur = std::max<CGFloat>(blur, 0);
    CGFloat rgba[4];
    color->getRGBA(rgba);
    shadow.color = toQColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void CGContextSetTextMatrix(CGContextRef context, CGAffineTransform transform)
{
    if (auto* impl = implOf(context))
        impl->state().textMatrix = transform;
}

CGAffineTransform CGContextGetTextMatrix(CGContextRef context)
{
    auto* impl = implOf(context);
    return impl ? impl->state().textMatrix : CGAffineTransformIdentity;
}

// Overwrites only the translation, so scale and rotation from CGContextSetTextMatrix survive. The
// position is absolute, not added to the previous one, and a later CGContextSetTextMatrix replaces
// it.
void CGContextSetTextPosition(CGContextRef context, CGFloat x, CGFloat y)
{
    if (auto* impl = implOf(context)) {
        impl->state().textMatrix.tx = x;
        impl->state().textMatrix.ty = y;
    }
}

CGPoint CGContextGetTextPosition(CGContextRef context)
{
    const CGAffineTransform m = CGContextGetTextMatrix(context);
    return CGPointMake(m.tx, m.ty);
}
