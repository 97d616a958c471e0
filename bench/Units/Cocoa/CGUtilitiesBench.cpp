// The drawing layer against Qt drawn directly, each pair measured in the same
// run, alternately, so that both see the same machine:
// - a widget frame (clip to a rounded rectangle, gradient, rounded fill and
//   outline, an image) through CGUtilities against the same with QPainter;
// - a 400 x 200 rounded shape with a shadow of blur 40 against blur 4 and
//   against no shadow;
// - PNG decoding through an image source against QImageReader.
// Each prints "ratio" counters: the layer's time over the baseline's.
#include "Platform/CoreGraphics/ImageIO.h"
#include "Units/Cocoa/CGUtilities.h"

#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

using namespace CGUtilities;

namespace {

// Both surfaces of the frame comparison have this size. The Qt side mirrors its y coordinates
// against this height of 200, so a change here means changing those numbers too.
constexpr int kFrameWidth = 320, kFrameHeight = 200;

// +1: a 32 x 32 icon-like image with alpha.
CGImageRef makeIcon()
{
    // The oval leaves a 2-unit transparent margin, so drawing the icon has to blend. The caller
    // owns the returned image and must release it, while the context is finished with once the
    // image has been made.
    CGContextRef context = CGUtilities::CGBitmapContextCreate(CGUtilities::CGSizeMake(32, 32));
    ::CGContextSetRGBFillColor(context, 0.9F, 0.4F, 0.1F, 0.9F);
    CGContextFillOval(context, CGUtilities::CGRectMake(2, 2, 28, 28));
    CGImageRef image = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    return image;
}

void drawFrameCG(CGContextRef context, CGImageRef icon)
{
    // The half-unit origin puts the 1-wide outline on whole pixels: centred on 10.5, it covers 10
    // to 11. The far edges lie at 309.5 and 189.5, which leaves 10.5 on every side, so the same
    // numbers serve Qt's downward y axis unchanged.
    const CGRect frame = CGUtilities::CGRectMake(10.5F, 10.5F, 299, 179);
    CGContextSaveGState(context);
    CGContextAddRoundedRect(context, frame, 12);
    CGContextClip(context);
    CGContextFillRectWithGradient(context, frame, CGRGBColorMake(0.95F, 1), CGRGBColorMake(0.75F, 1), false);
    CGContextSetRGBFillColor(context, CGRGBColorMake(0.2F, 0.4F, 0.8F, 0.25F));
    CGContextFillRoundedRect(context, CGUtilities::CGRectMake(30, 30, 180, 60), 8, 8);
    CGContextDrawImage(context, CGUtilities::CGRectMake(240, 120, 32, 32), icon);
    // This drops the rounded clip before the outline is stroked. With the clip still set, the
    // outer half of the line would be cut off.
    CGContextRestoreGState(context);
    CGContextSetRGBStrokeColor(context, CGRGBColorMake(0.3F, 1));
    CGContextSetLineWidth(context, 1);
    CGContextStrokeRoundedRect(context, frame, 12, 12);
}

void drawFrameQt(QPainter& painter, const QImage& icon)
{
    const QRectF frame(10.5, 10.5, 299, 179);
    QPainterPath outline;
    outline.addRoundedRect(frame, 12, 12);
    painter.save();
    painter.setClipPath(outline);
    // The gradient runs from the bottom edge up, because the layer's y axis starts at the bottom
    // and its first colour, 0.95, belongs there.
    QLinearGradient gradient(frame.center().x(), frame.bottom(), frame.center().x(), frame.top());
    gradient.setColorAt(0, QColor::fromRgbF(0.95, 0.95, 0.95));
    gradient.setColorAt(1, QColor::fromRgbF(0.75, 0.75, 0.75));
    painter.fillRect(frame, gradient);
    QPainterPath inner;
    // The y values are flipped from the layer's: its fill at y 30 with height 60 becomes 200 - 30
    // - 60 = 110, and the icon at 120 with height 32 becomes 200 - 120 - 32 = 48.
    inner.addRoundedRect(QRectF(30, 110, 180, 60), 8, 8);
    painter.fillPath(inner, QColor::fromRgbF(0.2, 0.4, 0.8, 0.25));
    painter.drawImage(QRectF(240, 48, 32, 32), icon);
    painter.restore();
    painter.setPen(QPen(QColor::fromRgbF(0.3, 0.3, 0.3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

// Wall time, as a user sees it: Qt's painter spreads large fills over its
// thread pool, so the CPU time of one thread would miss work and that of the
// process would count the pool's waiting.
template <class F>
double timed(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WidgetFrameOverQPainter(benchmark::State& state)
{
    CGContextRef context = CGUtilities::CGBitmapContextCreate(CGUtilities::CGSizeMake(kFrameWidth, kFrameHeight));
    CGImageRef icon = makeIcon();
    QImage surface(kFrameWidth, kFrameHeight, QImage::Format_RGBA8888_Premultiplied);
    surface.fill(Qt::transparent);
    // Declared after the surface, so it is destroyed first; a painter must not outlive the image
    // it paints on. It stays open for the whole benchmark, which keeps the cost of beginning and
    // ending it out of the timings.
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage iconImage(32, 32, QImage::Format_RGBA8888_Premultiplied);
    // About the same colour and alpha as the layer's icon (0.9 x 255 is roughly 230), but filling
    // the whole square instead of an oval.
    iconImage.fill(QColor(230, 100, 25, 230));
    double layer = 0, raw = 0;
    for (auto _ : state) {
        // Twenty frames are timed per clock reading, so the reading itself weighs little. Frames
        // are painted over earlier ones on both sides, without clearing.
        layer += timed([&] {
            for (int i = 0; i < 20; ++i)
                drawFrameCG(context, icon);
        });
        raw += timed([&] {
            for (int i = 0; i < 20; ++i)
                drawFrameQt(painter, iconImage);
        });
    }
    // Seconds summed over all iterations become microseconds per frame: 0.08 s over 10 iterations
    // is 8 ms for each batch of 20, hence 400. The ratio needs no such division, since both sides
    // drew equally many frames.
    state.counters["layer_us"] = layer / state.iterations() / 20 * 1e6;
    state.counters["qpainter_us"] = raw / state.iterations() / 20 * 1e6;
    state.counters["ratio"] = layer / raw;
    CGImageRelease(icon);
    CGContextRelease(context);
}

void BM_ShadowBlurCost(benchmark::State& state)
{
    // The 400 x 200 shape sits at (100, 100), which leaves 100 units on each side for the shadow
    // to spread into.
    CGContextRef context = CGUtilities::CGBitmapContextCreate(CGUtilities::CGSizeMake(600, 400));
    // A blur of 0 sets no shadow at all, rather than a hard-edged one, and so gives the baseline.
    // Saving and restoring the state keeps one call's shadow from reaching the next shape.
    auto shape = [context](CGFloat blur) {
        CGContextSaveGState(context);
        if (blur > 0) {
            CGColorRef black = CGColorCreateRGB(0, 0, 0, 0.5F);
            CGContextSetShadowWithColor(context, CGUtilities::CGSizeMake(0, -10), blur, black);
            // Each call with a shadow creates its own colour, so it has to give up that reference
            // here or leak one per shape. Creating the colour counts towards the measured time.
            CGColorRelease(black);
        }
        CGContextSetRGBFillColor(context, CGRGBColorMake(0.3F, 0.5F, 0.9F, 1));
        CGContextFillRoundedRect(context, CGUtilities::CGRectMake(100, 100, 400, 200), 16, 16);
        CGContextRestoreGState(context);
    };
    double wide = 0, narrow = 0, none = 0;
    for (auto _ : state) {
        wide += timed([&] { shape(40); });
        narrow += timed([&] { shape(4); });
        none += timed([&] { shape(0); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["blur40_us"] = wide / n * 1e6;
    state.counters["blur4_us"] = narrow / n * 1e6;
    state.counters["none_us"] = none / n * 1e6;
    state.counters["ratio_40_to_4"] = wide / narrow;
    state.counters["ratio_40_to_none"] = wide / none;
    CGContextRelease(context);
}

void BM_PNGDecodingOverQImageReader(benchmark::State& state)
{
    // A 512 x 512 picture with gradients and edges, encoded once.
    CGContextRef context = CGUtilities::CGBitmapContextCreate(CGUtilities::CGSizeMake(512, 512));
    CGContextFillRectWithGradient(context, CGUtilities::CGRectMake(0, 0, 512, 512), CGRGBColorMake(0.9F, 0.2F, 0.1F, 1),
                                  CGRGBColorMake(0.1F, 0.3F, 0.9F, 0.6F), true);
    for (int i = 0; i < 40; ++i) {
        // Red rises from 0 to 0.975 while blue falls from 1 to 0.025, so neighbouring ovals differ
        // in colour.
        CGContextSetRGBFillColor(context, CGRGBColorMake(i / 40.0F, 0.5F, 1 - i / 40.0F, 0.7F));
        // The remainders keep every 40 x 30 oval inside the picture, as no origin reaches 480.
        // Only y wraps: i = 13 gives x = 156 and y = 481 % 480 = 1, which scatters the ovals
        // instead of lining them up.
        CGContextFillOval(context, CGUtilities::CGRectMake(CGFloat(i * 12 % 480), CGFloat(i * 37 % 480), 40, 30));
    }
    CGImageRef picture = CGBitmapContextCreateImage(context);
    CFDataRef png = CGImageCopyData(picture, kUTTypePNG);
    // A copy of the same encoded bytes, made before the timing, so both decoders read identical
    // input.
    const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(png)), CFDataGetLength(png));
    double layer = 0, raw = 0;
    for (auto _ : state) {
        layer += timed([&] {
            // The source is opened and released within the timed part, just as the buffer and
            // reader are on the Qt side, so both figures include the set-up for one image.
            CGImageSourceRef source = CGImageSourceCreateWithData(png, nullptr);
            CGImageRef image = CGImageSourceCreateImageAtIndex(source, 0, nullptr);
            benchmark::DoNotOptimize(image);
            CGImageRelease(image);
            CFRelease(source);
        });
        raw += timed([&] {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            QImage image = reader.read();
            benchmark::DoNotOptimize(image);
        });
    }
    state.counters["layer_ms"] = layer / state.iterations() * 1e3;
    state.counters["qimagereader_ms"] = raw / state.iterations() * 1e3;
    state.counters["ratio"] = layer / raw;
    CFRelease(png);
    CGImageRelease(picture);
    CGContextRelease(context);
}

}   // namespace

// With real time in use, the minimum of one second is counted in wall time, the same measure the
// counters are built from.
BENCHMARK(BM_WidgetFrameOverQPainter)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ShadowBlurCost)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PNGDecodingOverQImageReader)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
