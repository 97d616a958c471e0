/*
 * Draws crops of images into a retained Core Graphics context, or hands them out as CGImages. Both
 * uses cut the image with imageByCroppingToRect, which yields an image object even when nothing
 * overlaps, so a null cgImage() is the sign of an empty result. Drawing then maps the part from
 * image space into the target rectangle.
 */
#include "Platform/CoreImage/CIContext.h"

NS_DEFINE_CLASS(CIContext, NSObject)

CIContext::CIContext(CGContextRef context) : m_context(CGContextRetain(context)) {}

CIContext::~CIContext()
{
    CGContextRelease(m_context);
}

CIContext* CIContext::contextWithCGContext(CGContextRef context, const NSDictionary*)
{
    return context ? NSAutorelease(new CIContext(context)) : nullptr;
}

void CIContext::drawImage(const CIImage* image, CGPoint atPoint, CGRect fromRect)
{
    const CGRect from = CGRectStandardize(fromRect);
    drawImage(image, CGRectMake(atPoint.x, atPoint.y, from.size.width, from.size.height), from);
}

void CIContext::drawImage(const CIImage* image, CGRect inRect, CGRect fromRect)
{
    // Empty rectangles end here, which keeps the divisions below from a zero width or height.
    if (!image || CGRectIsEmpty(fromRect) || CGRectIsEmpty(inRect))
        return;
    const CGRect from = CGRectStandardize(fromRect);
    const CGRect to = CGRectStandardize(inRect);
    const CIImage* part = image->imageByCroppingToRect(from);
    if (!part->cgImage())
        return;
    // The cropped part keeps its place within `from`, scaled into `to`.
    const double sx = double(to.size.width) / from.size.width;
    const double sy = double(to.size.height) / from.size.height;
    const CGRect extent = part->extent();
    // With from (0, 0, 100, 100), to (0, 0, 200, 200) and a part at (50, 50, 50, 50), both scales
    // are 2 and the target is (100, 100, 100, 100).
    const CGRect target =
        CGRectMake(static_cast<CGFloat>(to.origin.x + (extent.origin.x - from.origin.x) * sx),
                   static_cast<CGFloat>(to.origin.y + (extent.origin.y - from.origin.y) * sy),
                   static_cast<CGFloat>(extent.size.width * sx), static_cast<CGFloat>(extent.size.height * sy));
    CGContextDrawImage(m_context, target, part->cgImage());
}

CGImageRef CIContext::createCGImage(const CIImage* image, CGRect fromRect)
{
    if (!image)
        return nullptr;
    const CIImage* part = image->imageByCroppingToRect(fromRect);
    // The part is autoreleased, so the pixels need a reference of their own to outlive it.
    return part->cgImage() ? CGImageRetain(part->cgImage()) : nullptr;
}
