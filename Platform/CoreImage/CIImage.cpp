/*
 * Pairs a retained CGImage with the rectangle it covers, and cuts parts out of it without moving
 * them: a crop keeps its coordinates, so it can be cropped again in the same space.
 */
#include "Platform/CoreImage/CIImage.h"

#include <cmath>

NS_DEFINE_CLASS(CIImage, NSObject)

CIImage::CIImage(CGImageRef image)
    : CIImage(
          image,
          CGRectMake(0, 0, static_cast<CGFloat>(CGImageGetWidth(image)), static_cast<CGFloat>(CGImageGetHeight(image))))
{
}

CIImage::CIImage(CGImageRef image, CGRect extent) : m_image(CGImageRetain(image)), m_extent(extent) {}

CIImage::~CIImage()
{
    CGImageRelease(m_image);
}

CIImage* CIImage::imageWithCGImage(CGImageRef image)
{
    return image ? NSAutorelease(new CIImage(image)) : nullptr;
}

CIImage* CIImage::imageByCroppingToRect(CGRect rect) const
{
    const CGRect part = CGRectIntegral(CGRectIntersection(rect, m_extent));
    if (CGRectIsNull(part) || !m_image)
        return NSAutorelease(new CIImage(nullptr, CGRectZero));
    // Pixel rows count down from the extent's top.
    const CGRect pixels = CGRectMake(part.origin.x - m_extent.origin.x, CGRectGetMaxY(m_extent) - CGRectGetMaxY(part),
                                     part.size.width, part.size.height);
    // For an extent of (0, 0, 100, 80) and a part of (10, 20, 30, 40), the part's top is 60, so
    // its pixels start at row 80 - 60 = 20.
    auto cropped = CFRef<CGImageRef>::adopt(CGImageCreateWithImageInRect(m_image, pixels));
    return NSAutorelease(new CIImage(cropped, part));
}
