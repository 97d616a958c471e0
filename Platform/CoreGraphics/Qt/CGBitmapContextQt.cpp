/*
 * Creates drawing contexts over bitmap memory or over a caller's painter, and reports on the
 * bitmap ones. Creation settles the pixel format first, then the row length, then the memory, and
 * only then starts a painter on it. The bitmap queries all go through bitmapOf, so a null context
 * or one over a foreign painter gets null or 0. The rest passes QImage, QPainter and QColor values
 * across to other frameworks.
 */
#include "Platform/CoreGraphics/CGQtBridge.h"
#include "Platform/CoreGraphics/Qt/CGContextQt.h"
#include "Platform/CoreGraphics/Qt/CGImageQt.h"

#include <QPaintDevice>
#include <cstdlib>
#include <limits>

namespace {

// Beyond these the raster painter cannot address the pixels, and a request
// this large is a mistake rather than a picture.
constexpr size_t kMaxSide = 0x7FFF;
constexpr size_t kMaxBytes = size_t(1) << 30;

// The gate after CGImageQt::formatFor: a format other than these six, QImage::Format_Invalid
// included, refuses the context.
bool isDrawableFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return true;
    default:
        return false;
    }
}

CGContext::Impl* bitmapOf(CGContextRef context)
{
    return context && context->impl().isBitmap ? &context->impl() : nullptr;
}

}   // namespace

CGContextRef CGBitmapContextCreateWithData(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                           size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                                           CGBitmapContextReleaseDataCallback release, void* releaseInfo)
{
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    // Without a colour space there are no colour components, so an alpha-only mask has the alpha
    // channel alone: 8 bits a pixel at 8 bits a component.
    const CGColorSpaceModel model = space ? space->model() : kCGColorSpaceModelUnknown;
    const size_t components = model == kCGColorSpaceModelUnknown ? 0 : space->numberOfComponents();
    const uint32_t alpha = bitmapInfo & kCGBitmapAlphaInfoMask;
    // Any alpha setting but none takes up a channel, a skipped one too: RGB at 8 bits is (3 + 1) *
    // 8 = 32 bits a pixel, or 24 with kCGImageAlphaNone.
    const size_t channels = components + (alpha == kCGImageAlphaNone ? 0 : 1);
    const size_t bitsPerPixel = bitsPerComponent * channels;
    const QImage::Format format = CGImageQt::formatFor(bitsPerComponent, bitsPerPixel, model, bitmapInfo);
    if (!isDrawableFormat(format))
        return nullptr;
    // With bytesPerRow 0, a grey bitmap 5 pixels wide gets rows of 5 bytes in the caller's memory,
    // taken as tightly packed, but of 8 in our own, rounded up to a multiple of 4.
    const size_t minimumRow = width * bitsPerPixel / 8;
    if (bytesPerRow == 0)
        bytesPerRow = data ? minimumRow : (minimumRow + 3) / 4 * 4;
    // Dividing the cap avoids a product that could overflow: 1024 rows may have at most 1 MiB
    // each. The height is known to be non-zero here.
    if (bytesPerRow < minimumRow || bytesPerRow > kMaxBytes / height)
        return nullptr;

    // Our own memory is cleared and has exactly the rows asked for.
    void* memory = data;
    if (!memory) {
        memory = std::calloc(height, bytesPerRow);
        if (!memory)
            return nullptr;
        // Replaces whatever callback the caller passed, which is meant for the caller's memory and
        // must not be handed this block.
        release = [](void*, void* block) { std::free(block); };
        releaseInfo = nullptr;
    }
    // QImage only wraps the memory and never frees it, so the block has to outlive the bitmap.
    QImage bitmap(static_cast<uchar*>(memory), int(width), int(height), qsizetype(bytesPerRow), format);
    if (bitmap.isNull()) {
        if (!data)
            std::free(memory);
        return nullptr;
    }
    // Device space is y-up: the last row is y = 0.
    const QTransform flip(1, 0, 0, -1, 0, double(height));
    // With a height of 100, y = 100 maps to the top edge of the first row and y = 0 to the bottom
    // edge of the last.
    auto impl = std::make_unique<CGContext::Impl>(nullptr, flip);
    impl->bitmap = std::move(bitmap);
    impl->data = memory;
    impl->releaseData = release;
    impl->releaseInfo = releaseInfo;
    // The painter keeps a pointer to its device, so it begins on the member, after the move, and
    // not on the local image.
    if (!impl->ownPainter.begin(&impl->bitmap))
        return nullptr;
    impl->basePainter = &impl->ownPainter;
    impl->basePainter->setWorldTransform(flip);
    impl->applyHints();
    impl->isBitmap = true;
    impl->bitsPerComponent = bitsPerComponent;
    impl->bitsPerPixel = bitsPerPixel;
    // Derived from the format chosen, not copied from the argument; this is what the info and
    // alpha getters report.
    impl->bitmapInfo = CGImageQt::bitmapInfoFor(format);
    impl->space = NSRetain(space);
    return new CGContext(std::move(impl));
}

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo bitmapInfo)
{
    return CGBitmapContextCreateWithData(data, width, height, bitsPerComponent, bytesPerRow, space, bitmapInfo, nullptr,
                                         nullptr);
}

CGImageRef CGBitmapContextCreateImage(CGContextRef context)
{
    auto* impl = bitmapOf(context);
    if (!impl)
        return nullptr;
    auto image = std::make_unique<CGImage::Impl>();
    // A deep copy, because the context goes on drawing into the same memory and a finished image
    // must not change with it.
    image->image = impl->bitmap.copy();
    image->space = NSRetain(impl->space);
    return new CGImage(std::move(image));
}

void* CGBitmapContextGetData(CGContextRef context)
{
    auto* impl = bitmapOf(context);
    if (!impl)
        return nullptr;
    return impl->data;
}

size_t CGBitmapContextGetWidth(CGContextRef context)
{
    auto* impl = bitmapOf(context);
    return impl ? size_t(impl->bitmap.width()) : 0;
}

size_t CGBitmapContextGetHeight(CGContextRef context)
{
    auto* impl = bitmapOf(context);
    return impl ? size_t(impl->bitmap.height()) : 0;
}

size_t CGBitmapContextGetBytesPerRow(CGContextRef context)
{
    auto* impl = bitmapOf(context);
    return impl ? size_t(impl->bitmap.bytesPerLine()) : 0;
}

size_t CGBitmapContextGetBitsPerComponent(CGContextRef context)
{
    auto* impl = bitmapOf(context);
    return impl ? impl->bitsPerComponent : 0;
}

size_t CGBitmapContextGetBitsPerPixel(CGContextRef context)
{
    auto* impl = bitmapOf(context);
    return impl ? impl->bitsPerPixel : 0;
}

CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context)
{
    auto* impl = bitmapOf(context);
    // Not retained for the caller: the reference is the context's own.
    return impl ? impl->space : nullptr;
}

CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context)
{
    auto* impl = bitmapOf(context);
    return impl ? impl->bitmapInfo : 0;
}

CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef context)
{
    return static_cast<CGImageAlphaInfo>(CGBitmapContextGetBitmapInfo(context) & kCGBitmapAlphaInfoMask);
}

CGContextRef CGContextCreateWithQPainter(QPainter* painter, qreal height)
{
    if (!painter || !painter->isActive())
        return nullptr;
    // The same flip as for a bitmap, in the painter's coordinates: with a height of 50, y = 0 lies
    // at the painter's 50.
    auto impl = std::make_unique<CGContext::Impl>(painter, QTransform(1, 0, 0, -1, 0, height));
    return new CGContext(std::move(impl));
}

CGImageRef CGImageCreateWithQImage(const QImage& image)
{
    return CGImageQt::create(image);
}

QImage CGImageGetQImage(CGImageRef image)
{
    return image ? CGImageQt::image(image) : QImage();
}

void CGContextDrawWithQPainter(CGContextRef context, CGRect userBounds, const std::function<void(QPainter&)>& draw)
{
    if (!context || !draw)
        return;
    CGContext::Impl& impl = context->impl();
    // Impl::paint takes its bounds in target space, so the caller's user-space rectangle is mapped
    // first.
    const QRectF bounds = impl.userToTarget().mapRect(CGContextQt::toQRect(userBounds));
    impl.paint(bounds, [&](QPainter& p, const QTransform&) {
        // The save and restore pair undoes the transform and pen changes that draw is allowed to
        // make.
        p.save();
        draw(p);
        p.restore();
    });
}

QColor CGContextGetFillQColor(CGContextRef context)
{
    return context ? context->impl().state().fillColor : QColor(Qt::black);
}

namespace {

// Answers metrics only. At 72 dots per inch a 12 point font measures 12 * 72 / 72 = 12 pixels.
// Having no paint engine, it cannot be painted on.
class PointPaintDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt reads this metric as a fixed-point number, so a ratio of 1 is the scale factor
            // itself.
            return static_cast<int>(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 1000;
        }
    }
};

}   // namespace

QPaintDevice* CGQtPointPaintDevice()
{
    // One shared device, built on the first call; callers must not delete it.
    static PointPaintDevice device;
    return &device;
}
