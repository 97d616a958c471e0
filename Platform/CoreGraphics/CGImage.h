// Images: immutable, reference-counted pixel buffers (CFRelease or
// CGImageRelease ends them). Supported layouts, 8 bits a component:
// RGB with alpha or padding first or last (alpha premultiplied or not;
// "first" layouts in 32-bit little-endian order, so B G R A in memory),
// packed 24-bit RGB, one-channel grey and alpha-only masks. Rows run from the
// top of the image down.
#pragma once

#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGDataProvider.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <memory>

enum CGImageAlphaInfo : uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};

// Constants rather than an enumeration, so they combine with the alpha info.
using CGBitmapInfo = uint32_t;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapFloatComponents = 0x100;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 0x1000;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 0x2000;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Big = 0x3000;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 0x4000;

enum CGColorRenderingIntent : int32_t {
    kCGRenderingIntentDefault,
    kCGRenderingIntentAbsoluteColorimetric,
    kCGRenderingIntentRelativeColorimetric,
    kCGRenderingIntentPerceptual,
    kCGRenderingIntentSaturation,
};

class CGImage : public NSObject {
    NS_DECLARE_CLASS(CGImage, NSObject)
public:
    struct Impl;   // Qt/CGImageQt.h: the pixels
    explicit CGImage(std::unique_ptr<Impl> impl);

    const Impl& impl() const { return *m_impl; }
    CFTypeID cfTypeID() const override;

protected:
    ~CGImage() override;

private:
    std::unique_ptr<Impl> m_impl;
};
using CGImageRef = const CGImage*;

CFTypeID CGImageGetTypeID();
// +1, with the provider's pixels copied; nil for a layout not listed above,
// a zero size or a provider with too few bytes. `decode` is ignored.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow,
                         CGColorSpaceRef space, CGBitmapInfo bitmapInfo, CGDataProviderRef provider,
                         const CGFloat* decode, bool shouldInterpolate, CGColorRenderingIntent intent);
// +1: the part of the image inside the rectangle (pixels, origin at the top
// left), made integral; nil when nothing of the image is inside.
CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect rect);
CGImageRef CGImageCreateCopy(CGImageRef image);   // +1
CGImageRef CGImageRetain(CGImageRef image);   // nil is ignored
void CGImageRelease(CGImageRef image);   // nil is ignored

// 0 (nil) for a nil image.
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBitsPerComponent(CGImageRef image);
size_t CGImageGetBitsPerPixel(CGImageRef image);
size_t CGImageGetBytesPerRow(CGImageRef image);
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);   // not retained; nil for masks
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
bool CGImageGetShouldInterpolate(CGImageRef image);
bool CGImageIsMask(CGImageRef image);
// Not retained: the image's own provider over its pixel bytes.
CGDataProviderRef CGImageGetDataProvider(CGImageRef image);
