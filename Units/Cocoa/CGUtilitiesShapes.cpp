/*
 * Builds and paints shapes, sets colours, draws Core Image images and icons, and composes the
 * styled rectangle. The path builders change the transform, add their points and restore it.
 * Quartz fixes path points under the transform in force when they are added and keeps the path
 * outside the graphics state, so the shape survives the restore while a later stroke keeps an even
 * pen width. The fill and stroke routines call these builders and then paint, which empties the
 * path. CGRectDraw combines rounded rectangles, colours and shadows in one transparency layer.
 */
#include "Units/Cocoa/CGUtilitiesShapes.h"

#include "Platform/CoreGraphics/ImageIO.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"

#include <cstdio>

namespace CGUtilities {

namespace {

// The ellipse of the rectangle as the unit circle about (0, 0).
void concatEllipse(CGContextRef context, CGRect rect)
{
    const double halfWidth = double(rect.size.width) / 2;
    const double halfHeight = double(rect.size.height) / 2;
    // For the rectangle (10, 20, 100, 50) this scales by 50 and 25 and moves to (60, 45), so the
    // unit point (1, 0) lands on (110, 45), the middle of the right side. Callers save the state
    // first and restore it before painting.
    CGContextConcatCTM(context,
                       CGAffineTransformMake(static_cast<CGFloat>(halfWidth), 0, 0, static_cast<CGFloat>(halfHeight),
                                             static_cast<CGFloat>(rect.origin.x + halfWidth),
                                             static_cast<CGFloat>(rect.origin.y + halfHeight)));
}

// The colour space is checked before the components are read, because NSColor raises an exception
// when asked for a component its space does not have. Alpha can be read in any space.
void setColor(CGContextRef context, const NSColor* color, bool fill)
{
    if (!context || !color)
        return;
    NSString* space = color->colorSpaceName();
    CGFloat rgba[4];
    rgba[3] = color->alphaComponent();
    if (space->isEqualToString(NSCalibratedWhiteColorSpace) || space->isEqualToString(NSDeviceWhiteColorSpace)) {
        rgba[0] = rgba[1] = rgba[2] = color->whiteComponent();
    } else if (space->isEqualToString(NSCalibratedBlackColorSpace) || space->isEqualToString(NSDeviceBlackColorSpace)) {
        rgba[0] = rgba[1] = rgba[2] = color->blackComponent();
    } else if (space->isEqualToString(NSCalibratedRGBColorSpace) || space->isEqualToString(NSDeviceRGBColorSpace)) {
        rgba[0] = color->redComponent();
        rgba[1] = color->greenComponent();
        rgba[2] = color->blueComponent();
    } else {
        return;
    }
    // The leading :: selects the platform's four-component calls; the routines of the same name in
    // this namespace take a record or an NSColor.
    if (fill)
        ::CGContextSetRGBFillColor(context, rgba[0], rgba[1], rgba[2], rgba[3]);
    else
        ::CGContextSetRGBStrokeColor(context, rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Stays in force until the graphics state is restored or the shadow is replaced, so callers need a
// saved state around it. Offset and blur are not affected by the current transform.
void setShadow(CGContextRef context, CGSize offset, CGFloat blur, ATSURGBAlphaColor color)
{
    CGColorRef shadowColor = CGColorCreateRGB(color);
    CGContextSetShadowWithColor(context, offset, blur, shadowColor);
    // The context keeps its own reference to the colour, so ours can be released at once.
    CGColorRelease(shadowColor);
}

}   // namespace

// Scales the axes so that one unit is one oval, which lets circular arcs come out as quarter
// ellipses. The shape is added to whatever path is already there.
void CGContextAddRoundedRect(CGContextRef context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight, CGFloat radius)
{
    if (ovalWidth <= 0 || ovalHeight <= 0) {
        CGContextAddRect(context, rect);
        return;
    }
    CGContextSaveGState(context);
    // Moving comes before scaling so that the origin is taken in the caller's units; the other way
    // round it would be multiplied by the oval size.
    CGContextTranslateCTM(context, ::CGRectGetMinX(rect), ::CGRectGetMinY(rect));
    CGContextScaleCTM(context, ovalWidth, ovalHeight);
    // The sides in oval units: a 100 by 40 rectangle with an oval of 10 by 10 becomes 10 by 4.
    const CGFloat fw = static_cast<CGFloat>(double(::CGRectGetWidth(rect)) / ovalWidth);
    const CGFloat fh = static_cast<CGFloat>(double(::CGRectGetHeight(rect)) / ovalHeight);
    // Starts halfway up the right side, not at a corner, so that each of the four corners lies
    // between two straight pieces. Each arc call names a corner and the middle of the next side;
    // the lines between the arcs are added by Quartz.
    CGContextMoveToPoint(context, fw, fh / 2);
    CGContextAddArcToPoint(context, fw, fh, fw / 2, fh, radius);
    CGContextAddArcToPoint(context, 0, fh, 0, fh / 2, radius);
    CGContextAddArcToPoint(context, 0, 0, fw / 2, 0, radius);
    CGContextAddArcToPoint(context, fw, 0, fw, fh / 2, radius);
    CGContextClosePath(context);
    CGContextRestoreGState(context);
}

void CGContextAddRoundedRect(CGContextRef context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight)
{
    CGContextAddRoundedRect(context, rect, ovalWidth, ovalHeight, 1);
}

void CGContextAddRoundedRect(CGContextRef context, CGRect rect, CGFloat oval)
{
    CGContextAddRoundedRect(context, rect, oval, oval, 1);
}

// No new path is begun, so anything already in the current path is filled together with the
// rounded rectangle.
void CGContextFillRoundedRect(CGContextRef context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight)
{
    CGContextAddRoundedRect(context, rect, ovalWidth, ovalHeight, 1);
    CGContextFillPath(context);
}

void CGContextStrokeRoundedRect(CGContextRef context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight)
{
    CGContextAddRoundedRect(context, rect, ovalWidth, ovalHeight, 1);
    CGContextStrokePath(context);
}

void CGContextAddOvalToPath(CGContextRef context, CGRect rect)
{
    CGContextSaveGState(context);
    concatEllipse(context, rect);
    CGContextBeginPath(context);
    // With the ellipse transform in force, the circle of radius 1 touches all four sides of the
    // rectangle. The end angle is a full turn in radians.
    CGContextAddArc(context, 0, 0, 1, 0, 6.2831855F, 1);
    CGContextRestoreGState(context);
}

void CGContextFillOval(CGContextRef context, CGRect rect)
{
    CGContextAddOvalToPath(context, rect);
    CGContextFillPath(context);
}

void CGContextStrokeOval(CGContextRef context, CGRect rect)
{
    CGContextAddOvalToPath(context, rect);
    CGContextStrokePath(context);
}

// Turns clockwise angles from twelve o'clock into counterclockwise ones from three o'clock.
// Because no path is begun, an existing current point gets joined to the start of the arc by a
// straight line; CGContextFillArc depends on this.
void CGContextPathForArc(CGContextRef context, CGRect rect, SInt32 startAngle, SInt32 arcAngle)
{
    CGContextSaveGState(context);
    concatEllipse(context, rect);
    const double start = 90.0 - startAngle;
    // The two ends are ordered so that the arc can always run counterclockwise from the smaller
    // angle. Start 0 with arc 90 gives 0 to 90; start 0 with arc -90 gives 90 to 180.
    const double from = arcAngle > 0 ? start - arcAngle : start;
    const double to = arcAngle > 0 ? start : start - arcAngle;
    CGContextAddArc(context, 0, 0, 1, DegreesToRadians(static_cast<CGFloat>(from)),
                    DegreesToRadians(static_cast<CGFloat>(to)), 0);
    CGContextRestoreGState(context);
}

void CGContextStrokeArc(CGContextRef context, CGRect rect, SInt32 startAngle, SInt32 arcAngle)
{
    // Dropping the old path keeps a leftover current point from adding a line that leads into the
    // arc.
    CGContextBeginPath(context);
    CGContextPathForArc(context, rect, startAngle, arcAngle);
    CGContextStrokePath(context);
}

void CGContextFillArc(CGContextRef context, CGRect rect, SInt32 startAngle, SInt32 arcAngle)
{
    CGContextBeginPath(context);
    // The centre is set in the caller's coordinates, before the ellipse transform applies. The arc
    // then adds the first straight side of the slice, and closing the path adds the second.
    CGContextMoveToPoint(context, static_cast<CGFloat>(double(rect.origin.x) + double(rect.size.width) / 2),
                         static_cast<CGFloat>(double(rect.origin.y) + double(rect.size.height) / 2));
    CGContextPathForArc(context, rect, startAngle, arcAngle);
    CGContextClosePath(context);
    CGContextFillPath(context);
}

void CGContextStrokePlainRect(CGContextRef context, CGRect rect)
{
    // The restore brings antialiasing back to what it was: the graphics state
    // is the caller's, so turning it on here would outlive the routine.
    CGContextSaveGState(context);
    CGContextSetLineWidth(context, 1);
    CGContextSetShouldAntialias(context, false);
    CGContextStrokeRect(context, rect);
    CGContextSetShouldAntialias(context, true);
    CGContextRestoreGState(context);
}

void CGContextSetRGBFillColor(CGContextRef context, ATSURGBAlphaColor color)
{
    ::CGContextSetRGBFillColor(context, color.red, color.green, color.blue, color.alpha);
}

void CGContextSetRGBStrokeColor(CGContextRef context, ATSURGBAlphaColor color)
{
    ::CGContextSetRGBStrokeColor(context, color.red, color.green, color.blue, color.alpha);
}

void CGContextSetRGBFillColor(CGContextRef context, const NSColor* color)
{
    setColor(context, color, true);
}

void CGContextSetRGBStrokeColor(CGContextRef context, const NSColor* color)
{
    setColor(context, color, false);
}

void CGContextDrawCIImage(CGContextRef context, CGPoint point, CGRect rect, const CIImage* image)
{
    CGContextSaveGState(context);
    // Together with the scale below, this maps y to 2 * point.y + height - y, so the target area
    // flips onto itself. With point.y 20 and height 50, row 20 goes to 70 and row 70 to 20.
    CGContextTranslateCTM(context, 0, static_cast<CGFloat>(2.0 * point.y + rect.size.height));
    CGContextScaleCTM(context, 1, -1);
    if (CIContext* drawing = CIContext::contextWithCGContext(context, nullptr))
        drawing->drawImage(image, point, rect);
    CGContextRestoreGState(context);
}

void CGContextDrawCIImage(CGContextRef context, CGRect rect, const CIImage* image)
{
    CGContextSaveGState(context);
    CGContextFlipVertically(context, rect);
    // The destination is the rectangle's origin, while the source part starts at (0, 0) of the
    // image. Without a Core Image context nothing is drawn, but the state is still restored.
    if (CIContext* drawing = CIContext::contextWithCGContext(context, nullptr))
        drawing->drawImage(image, rect.origin, CGRect{{0, 0}, rect.size});
    CGContextRestoreGState(context);
}

CGImageRef CGImageCopyWithFilter(CGImageRef image, CIFilter* filter)
{
    const CGSize size = CGImageGetSize(image);
    Ptr buffer = nullptr;
    CGContextRef context = CGBitmapContextCreate(size, buffer);
    if (!context) {
        std::printf("Warning: CGImageCopyWithFilter failed to allocate context.\n");
        std::fflush(stdout);
        return nullptr;
    }
    const CGRect bounds{{0, 0}, size};
    // The input must be set before the output is asked for below. The filter is the caller's
    // object and still holds this image afterwards. With a nil filter nothing is drawn and the
    // result is a clear image.
    if (filter)
        filter->setValue(CIImage::imageWithCGImage(image), kCIInputImageKey);
    CGContextClearRect(context, bounds);
    // CGContextDrawCIImage flips for the y-down contexts it was made for; the
    // bitmap is y-up, so it is flipped first and the image comes out upright.
    CGContextFlipVertically(context, bounds);
    if (filter)
        CGContextDrawCIImage(context, bounds, dynamic_cast<CIImage*>(filter->valueForKey(kCIOutputImageKey)));
    // The result is taken while the context and its buffer still exist; they are then released in
    // that order.
    CGImageRef result = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    ToolboxAll::DisposePtr(buffer);
    return result;
}

void CGContextDrawIcon(CGContextRef context, CGRect rect, IconRef icon, bool flipped, SInt16 transform)
{
    // Keeps the optional flip from reaching the caller's later drawing.
    CGContextSaveGState(context);
    if (flipped)
        CGContextFlipVertically(context, rect);
    PlotIconRefInContext(context, &rect, kAlignNone, transform, nullptr, kPlotIconRefNormalFlags, icon);
    CGContextRestoreGState(context);
}

void CGContextDrawIcon(CGContextRef context, CGRect rect, IconRef icon, bool flipped)
{
    CGContextDrawIcon(context, rect, icon, flipped, kTransformNone);
}

// A round trip through the encoder, so the result carries the limits of the type: JPEG, for
// instance, drops transparency and some detail. Any failing step leaves the result nil and falls
// through to the releases.
CGImageRef CGImageConvertType(CGImageRef image, CFStringRef type)
{
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    CGImageDestinationRef destination = CGImageDestinationCreateWithData(data, type, 1, nullptr);
    CGImageRef result = nullptr;
    if (destination) {
        CGImageDestinationAddImage(destination, image, nullptr);
        // The data can be read back only after finalizing has completed it.
        if (CGImageDestinationFinalize(destination)) {
            CGImageSourceRef source = CGImageSourceCreateWithData(data, nullptr);
            if (source) {
                result = CGImageSourceCreateImageAtIndex(source, 0, nullptr);
                CFRelease(source);
            }
        }
        CFRelease(destination);
    }
    CFRelease(data);
    return result;
}

// A starting point for callers to change field by field. As it stands the fill is clear and there
// is no outline, and gradientAmount matters only once gradient is turned on.
CGRectBlendingOptions CGRectBlendingDefaultOptions()
{
    CGRectBlendingOptions options{};
    options.shadowOffset = CGSize{3, -3};
    options.shadowBlur = 3;
    options.shadowColor = ATSURGBAlphaColor{0, 0, 0, 0.5F};
    options.fillShadowOffset = CGSize{0, 0};
    options.fillShadowBlur = 0;
    options.fillShadowColor = kCGRGBColorClear;
    options.gradient = false;
    options.gradientAmount = 0.2F;
    options.cornerRadius = 0;
    options.strokeWidth = 0;
    options.strokeInside = true;
    options.fillColor = kCGRGBColorClear;
    options.strokeColor = kCGRGBColorClear;
    return options;
}

void CGRectDraw(CGContextRef context, CGRect rect, const CGRectBlendingOptions& options)
{
    CGContextSaveGState(context);
    if (options.shadowBlur > 0)
        setShadow(context, options.shadowOffset, options.shadowBlur, options.shadowColor);
    // The outer shadow is set before the layer begins, so it falls from the finished fill and
    // outline as one shape rather than from each separately. Inside the layer shadows start
    // switched off, which is why the fill shadow is set after this.
    CGContextBeginTransparencyLayer(context, nullptr);
    if (options.fillShadowBlur > 0)
        setShadow(context, options.fillShadowOffset, options.fillShadowBlur, options.fillShadowColor);

    const CGFloat radius = options.cornerRadius;
    if (options.gradient) {
        // A fill of 0.5 with an amount of 0.2 runs between 0.7 and 0.3. Values are not clamped
        // here, so a fill of 0.9 gives 1.1 for the light end.
        const ATSURGBAlphaColor light = CGRGBColorAdjustValues(options.fillColor, options.gradientAmount);
        const ATSURGBAlphaColor dark = CGRGBColorAdjustValues(options.fillColor, -options.gradientAmount);
        if (radius > 0) {
            // The gradient is given only a rectangle, so rounded corners have to come from
            // clipping to the shape first.
            CGContextAddRoundedRect(context, rect, radius, radius, 1);
            CGContextClip(context);
        } else {
            CGContextClipToRect(context, rect);
        }
        CGContextDrawRGBGradient(context, rect, light, dark, false);
    } else {
        CGContextSetRGBFillColor(context, options.fillColor);
        if (radius > 0)
            CGContextFillRoundedRect(context, rect, radius, radius);
        else
            CGContextFillRect(context, rect);
        CGContextSetAlpha(context, 1);
    }

    const CGFloat width = options.strokeWidth;
    if (width > 0) {
        CGContextSetRGBStrokeColor(context, options.strokeColor);
        CGContextSetLineWidth(context, width);
        // A stroke is centred on its path, so the path moves by half the width. For a side from 0
        // to 100 and width 4, the inside path runs from 2 to 98 and the outside one from -2 to
        // 102. At width 1 or less the inside path stays put and the outside one grows by a whole
        // unit. The :: is needed because this namespace has its own CGRectInset, which takes a
        // fraction.
        CGRect outline = rect;
        if (options.strokeInside && width > 1)
            outline = ::CGRectInset(rect, width / 2, width / 2);
        else if (!options.strokeInside)
            outline = width > 1 ? ::CGRectInset(rect, -width / 2, -width / 2) : ::CGRectInset(rect, -1, -1);
        if (radius > 0) {
            CGContextStrokeRoundedRect(context, outline, radius, radius);
        } else {
            CGContextClipToRect(context, outline);
            CGContextStrokeRect(context, outline);
        }
    }
    // Ending the layer composites it with the outer shadow, so this has to happen before the
    // restore removes that shadow.
    CGContextEndTransparencyLayer(context);
    CGContextRestoreGState(context);
}

}   // namespace CGUtilities
