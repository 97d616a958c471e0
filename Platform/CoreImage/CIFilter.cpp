/*
 * Holds an input image and a radius, and blurs a copy of the input with a Gaussian when the output
 * is asked for. Values come in through setValue, which checks their type, and valueForKey leads to
 * outputImage for the output key. Nothing is cached, so two reads of the output do the work twice.
 */
#include "Platform/CoreImage/CIFilter.h"

#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/CGBlur.h"

#include <cmath>

NS_DEFINE_CLASS(CIFilter, NSObject)

NSString* const kCIInputImageKey = "inputImage"_ns;
NSString* const kCIInputRadiusKey = "inputRadius"_ns;
NSString* const kCIOutputImageKey = "outputImage"_ns;

namespace {

NSString* const kGaussianBlur = "CIGaussianBlur"_ns;

}   // namespace

CIFilter::CIFilter(NSString* name) : m_name(NSRetain(name)) {}

CIFilter::~CIFilter()
{
    NSRelease(m_name);
    NSRelease(m_input);
}

CIFilter* CIFilter::filterWithName(const NSString* name)
{
    if (!name || !name->isEqualToString(kGaussianBlur))
        return nullptr;
    return NSAutorelease(new CIFilter(kGaussianBlur));
}

void CIFilter::setDefaults()
{
    m_radius = 10;
}

void CIFilter::setValue(id value, const NSString* key)
{
    if (!key)
        return;
    if (key->isEqualToString(kCIInputImageKey)) {
        auto* image = dynamic_cast<CIImage*>(value);
        if (value && !image)
            return;
        // Retain comes before release: setting the image already held could otherwise free it in
        // between. A nil value gets here too and clears the input.
        NSRetain(image);
        NSRelease(m_input);
        m_input = image;
    } else if (key->isEqualToString(kCIInputRadiusKey)) {
        // NaN and infinities leave the old radius; a negative one becomes 0, which makes
        // outputImage() return the input itself.
        if (auto* number = dynamic_cast<NSNumber*>(value); number && std::isfinite(number->doubleValue()))
            m_radius = std::max(0.0, number->doubleValue());
    }
}

id CIFilter::valueForKey(const NSString* key)
{
    if (!key)
        return nullptr;
    if (key->isEqualToString(kCIInputImageKey))
        return m_input;
    if (key->isEqualToString(kCIInputRadiusKey))
        return NSNumber::numberWithDouble(m_radius);
    if (key->isEqualToString(kCIOutputImageKey))
        return outputImage();
    return nullptr;
}

CIImage* CIFilter::outputImage()
{
    if (!m_input)
        return nullptr;
    const CGRect extent = m_input->extent();
    if (!m_input->cgImage() || m_radius <= 0 || CGRectIsEmpty(extent))
        return m_input;
    // The margin gives the blur room to spread: with a margin of 30, a 100 by 50 image at (0, 0)
    // gets a 160 by 110 bitmap and the extent (-30, -30, 160, 110).
    const int margin = CGBlurDetail::blurExtent(m_radius);
    const size_t width = size_t(CGRectGetWidth(extent)) + 2 * size_t(margin);
    const size_t height = size_t(CGRectGetHeight(extent)) + 2 * size_t(margin);
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    auto bitmap = CFRef<CGContextRef>::adopt(
        CGBitmapContextCreate(nullptr, width, height, 8, 0, space, kCGImageAlphaPremultipliedLast));
    if (!bitmap)
        return nullptr;
    CGContextDrawImage(bitmap,
                       CGRectMake(CGFloat(margin), CGFloat(margin), CGRectGetWidth(extent), CGRectGetHeight(extent)),
                       m_input->cgImage());
    // The stride is asked for, since the bitmap was created with 0 bytes per row, which leaves the
    // choice to Core Graphics.
    CGBlurDetail::gaussianBlur(static_cast<uint8_t*>(CGBitmapContextGetData(bitmap)), int(width), int(height),
                               ptrdiff_t(CGBitmapContextGetBytesPerRow(bitmap)), 4, m_radius);
    auto blurred = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(bitmap));
    const CGRect grown = CGRectInset(extent, -CGFloat(margin), -CGFloat(margin));
    return NSAutorelease(new CIImage(blurred, grown));
}
