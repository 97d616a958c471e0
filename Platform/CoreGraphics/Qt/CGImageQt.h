// The pixels of a CGImage: a QImage in one of the formats the layouts of
// CGImage.h map to.
#pragma once

#include "Platform/CoreGraphics/CGImage.h"

#include <QImage>
#include <mutex>

struct CGImage::Impl {
    QImage image;
    CGColorSpaceRef space = nullptr;   // retained
    bool interpolate = true;
    mutable std::once_flag providerOnce;
    mutable CGDataProviderRef provider = nullptr;   // made on first use

    ~Impl();
};

namespace CGImageQt {

// The format of a layout; Format_Invalid when it has none.
QImage::Format formatFor(size_t bitsPerComponent, size_t bitsPerPixel, CGColorSpaceModel model, CGBitmapInfo info);
// The layout of a format that formatFor answers.
CGBitmapInfo bitmapInfoFor(QImage::Format format);
size_t bitsPerPixelFor(QImage::Format format);
// A format CGImage keeps as it is (others are converted on the way in).
bool isNativeFormat(QImage::Format format);

// +1 over the image (shared, not copied): converted first when its format is
// not native; nil for a null image.
CGImageRef create(QImage image);
inline const QImage& image(CGImageRef image)
{
    return image->impl().image;
}

}   // namespace CGImageQt
