/*
 * Builds images from raw bytes or QImages and answers questions about their layout. CGImageCreate
 * turns a layout into a QImage format with formatFor and copies the rows in, while
 * CGImageQt::create converts a foreign QImage to a format that the layout functions know. The
 * getters derive the layout from the QImage's format through bitmapInfoFor and bitsPerPixelFor, so
 * these two, formatFor and isNativeFormat must agree on one set of formats. The data provider is
 * made later, on first request.
 */
#include "Platform/CoreGraphics/Qt/CGImageQt.h"

#include <cstring>

NS_DEFINE_CLASS(CGImage, NSObject)

CGImage::Impl::~Impl()
{
    NSRelease(space);
    NSRelease(provider);
}

CGImage::CGImage(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CGImage::~CGImage() = default;

CFTypeID CGImage::cfTypeID() const
{
    return kCFTypeIDCGImage;
}

namespace CGImageQt {

// Only 8-bit integer components have a format. With big or default order the bytes lie in memory
// as R, G, B, A, which is RGBA8888; with 32-bit little order and alpha first they lie as B, G, R,
// A, which is ARGB32 on a little-endian machine. Other pairings of order and alpha position are
// refused, not converted.
QImage::Format formatFor(size_t bitsPerComponent, size_t bitsPerPixel, CGColorSpaceModel model, CGBitmapInfo info)
{
    if (bitsPerComponent != 8 || (info & kCGBitmapFloatComponents))
        return QImage::Format_Invalid;
    const uint32_t alpha = info & kCGBitmapAlphaInfoMask;
    const uint32_t order = info & kCGBitmapByteOrderMask;
    const bool little = order == kCGBitmapByteOrder32Little;
    const bool big = order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Big;
    // CGImageCreate passes this model when its space is null, which is accepted just for
    // alpha-only pixels.
    if (model == kCGColorSpaceModelUnknown)
        return bitsPerPixel == 8 && alpha == kCGImageAlphaOnly ? QImage::Format_Alpha8 : QImage::Format_Invalid;
    if (model == kCGColorSpaceModelMonochrome)
        return bitsPerPixel == 8 && alpha == kCGImageAlphaNone ? QImage::Format_Grayscale8 : QImage::Format_Invalid;
    if (model != kCGColorSpaceModelRGB)
        return QImage::Format_Invalid;
    if (bitsPerPixel == 24)
        return alpha == kCGImageAlphaNone && big ? QImage::Format_RGB888 : QImage::Format_Invalid;
    if (bitsPerPixel != 32)
        return QImage::Format_Invalid;
    if (big) {
        switch (alpha) {
        case kCGImageAlphaPremultipliedLast:
            return QImage::Format_RGBA8888_Premultiplied;
        case kCGImageAlphaLast:
            return QImage::Format_RGBA8888;
        case kCGImageAlphaNoneSkipLast:
            return QImage::Format_RGBX8888;
        default:
            return QImage::Format_Invalid;
        }
    }
    if (little) {
        switch (alpha) {
        case kCGImageAlphaPremultipliedFirst:
            return QImage::Format_ARGB32_Premultiplied;
        case kCGImageAlphaFirst:
            return QImage::Format_ARGB32;
        case kCGImageAlphaNoneSkipFirst:
            return QImage::Format_RGB32;
        default:
            return QImage::Format_Invalid;
        }
    }
    return QImage::Format_Invalid;
}

// Grayscale8 and RGB888 come out as kCGImageAlphaNone with the default order, which formatFor
// reads as big. A 32-bit image created with the default order reports kCGBitmapByteOrder32Big
// instead, an equal layout under another value.
CGBitmapInfo bitmapInfoFor(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBA8888_Premultiplied:
        return kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big;
    case QImage::Format_RGBA8888:
        return kCGImageAlphaLast | kCGBitmapByteOrder32Big;
    case QImage::Format_RGBX8888:
        return kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Big;
    case QImage::Format_ARGB32_Premultiplied:
        return kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;
    case QImage::Format_ARGB32:
        return kCGImageAlphaFirst | kCGBitmapByteOrder32Little;
    case QImage::Format_RGB32:
        return kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little;
    case QImage::Format_Alpha8:
        return kCGImageAlphaOnly;
    default:
        return kCGImageAlphaNone;
    }
}

size_t bitsPerPixelFor(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return 8;
    case QImage::Format_RGB888:
        return 24;
    default:
        return 32;
    }
}

// A format added here must also go into bitmapInfoFor and bitsPerPixelFor, whose defaults would
// otherwise report it as 32 bits without alpha.
bool isNativeFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return true;
    default:
        return false;
    }
}

CGImageRef create(QImage image)
{
    if (image.isNull())
        return nullptr;
    if (!isNativeFormat(image.format()))
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    auto impl = std::make_unique<CGImage::Impl>();
    // Alpha8 is left without a space, matching the null space that formatFor pairs with it. The
    // format must be read before the move below empties image.
    if (image.format() == QImage::Format_Grayscale8)
        impl->space = CGColorSpaceCreateDeviceGray();
    else if (image.format() != QImage::Format_Alpha8)
        impl->space = CGColorSpaceCreateDeviceRGB();
    impl->image = std::move(image);
    return new CGImage(std::move(impl));
}

}   // namespace CGImageQt

CFTypeID CGImageGetTypeID()
{
    return kCFTypeIDCGImage;
}

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow,
                         CGColorSpaceRef space, CGBitmapInfo bitmapInfo, CGDataProviderRef provider, const CGFloat*,
                         bool shouldInterpolate, CGColorRenderingIntent)
{
    // The upper bound lets width and height fit the int casts below and keeps rowBytes small: at
    // most 32767 * 4 = 131068.
    if (!provider || width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF)
        return nullptr;
    const QImage::Format format = CGImageQt::formatFor(bitsPerComponent, bitsPerPixel,
                                                       space ? space->model() : kCGColorSpaceModelUnknown, bitmapInfo);
    if (format == QImage::Format_Invalid)
        return nullptr;
    const size_t rowBytes = width * bitsPerPixel / 8;
    // The last row may come without padding: 10 by 3 pixels of 32 bits with 48 bytes per row need
    // 48 * 2 + 40 = 136 bytes, not 144.
    if (bytesPerRow < rowBytes || provider->size() < bytesPerRow * (height - 1) + rowBytes)
        return nullptr;
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull())
        return nullptr;
    // Rows are copied one at a time because QImage aligns its own rows to 4 bytes, whatever the
    // caller's bytesPerRow: 5 pixels of 24 bits take 15 bytes in a 16-byte row. The image does not
    // keep the provider.
    for (size_t row = 0; row < height; ++row)
        std::memcpy(image.scanLine(static_cast<int>(row)), provider->bytes() + row * bytesPerRow, rowBytes);
    auto impl = std::make_unique<CGImage::Impl>();
    impl->image = std::move(image);
    impl->space = NSRetain(space);
    impl->interpolate = shouldInterpolate;
    return new CGImage(std::move(impl));
}

CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect rect)
{
    if (!image)
        return nullptr;
    const QImage& source = CGImageQt::image(image);
    const CGRect bounds = CGRectMake(0, 0, static_cast<CGFloat>(source.width()), static_cast<CGFloat>(source.height()));
    // Rounds outwards to whole pixels, then clips, since QImage::copy would fill in any area
    // outside the source: x from 1.5 to 3.5 becomes 1 to 4, and a rect starting at -5 with width
    // 10 keeps 0 to 5.
    const CGRect part = CGRectIntersection(CGRectIntegral(rect), bounds);
    if (CGRectIsEmpty(part))
        return nullptr;
    auto impl = std::make_unique<CGImage::Impl>();
    impl->image = source.copy(static_cast<int>(part.origin.x), static_cast<int>(part.origin.y),
                              static_cast<int>(part.size.width), static_cast<int>(part.size.height));
    impl->space = NSRetain(image->impl().space);
    impl->interpolate = image->impl().interpolate;
    return new CGImage(std::move(impl));
}

CGImageRef CGImageCreateCopy(CGImageRef image)
{
    if (!image)
        return nullptr;
    auto impl = std::make_unique<CGImage::Impl>();
    impl->image = image->impl().image;   // shared: neither side ever writes
    impl->space = NSRetain(image->impl().space);
    impl->interpolate = image->impl().interpolate;
    return new CGImage(std::move(impl));
}

CGImageRef CGImageRetain(CGImageRef image)
{
    return NSRetain(image);
}

void CGImageRelease(CGImageRef image)
{
    NSRelease(image);
}

size_t CGImageGetWidth(CGImageRef image)
{
    return image ? static_cast<size_t>(CGImageQt::image(image).width()) : 0;
}

size_t CGImageGetHeight(CGImageRef image)
{
    return image ? static_cast<size_t>(CGImageQt::image(image).height()) : 0;
}

size_t CGImageGetBitsPerComponent(CGImageRef image)
{
    return image ? 8 : 0;
}

size_t CGImageGetBitsPerPixel(CGImageRef image)
{
    return image ? CGImageQt::bitsPerPixelFor(CGImageQt::image(image).format()) : 0;
}

// This is QImage's stride, not the bytesPerRow given to CGImageCreate, and it is the one to use
// with the provider's bytes.
size_t CGImageGetBytesPerRow(CGImageRef image)
{
    return image ? static_cast<size_t>(CGImageQt::image(image).bytesPerLine()) : 0;
}

CGColorSpaceRef CGImageGetColorSpace(CGImageRef image)
{
    return image ? image->impl().space : nullptr;
}

CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image)
{
    return static_cast<CGImageAlphaInfo>(CGImageGetBitmapInfo(image) & kCGBitmapAlphaInfoMask);
}

CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image)
{
    return image ? CGImageQt::bitmapInfoFor(CGImageQt::image(image).format()) : 0;
}

bool CGImageGetShouldInterpolate(CGImageRef image)
{
    return image && image->impl().interpolate;
}

bool CGImageIsMask(CGImageRef)
{
    return false;
}

CGDataProviderRef CGImageGetDataProvider(CGImageRef image)
{
    if (!image)
        return nullptr;
    const CGImage::Impl& impl = image->impl();
    // The provider is built once even when several threads ask together. The image keeps the
    // reference and releases it in ~Impl, so callers get a borrowed one. The data includes row
    // padding, as sizeInBytes is the stride times the height.
    std::call_once(impl.providerOnce, [&impl] {
        const QImage& pixels = impl.image;
        auto data = CFRef<CFDataRef>::adopt(
            CFDataCreate(nullptr, pixels.constBits(), static_cast<CFIndex>(pixels.sizeInBytes())));
        impl.provider = CGDataProviderCreateWithCFData(data);
    });
    return impl.provider;
}
