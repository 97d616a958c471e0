// Text drawing and measuring of the AppKit layer against Qt used directly,
// each pair measured in the same run, alternately, so that both see the same
// machine:
// - 100 lines of widget text drawn with drawInRect:withAttributes: into a
//   flipped AppKit context over a bitmap, against the same lines laid out
//   with QTextLayout and drawn with QPainter into a QImage of the same size;
// - sizeWithAttributes: of the same lines against QFontMetricsF.
// Each prints a "ratio" counter: the layer's time over Qt's.
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/CGQtBridge.h"
#include "bench/GuiBenchMain.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int kLines = 100, kWidth = 400, kLineHeight = 16;

const std::vector<QString>& lines()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> made;
        for (int i = 0; i < kLines; ++i)
            made.push_back(QStringLiteral("%1  load %2.%3  disk /dev/sda%4 %5% used, up 3 days")
                               .arg(i, 3)
                               .arg(i % 4)
                               .arg((i * 7) % 100, 2, 10, QLatin1Char('0'))
                               .arg(i % 3 + 1)
                               .arg((i * 13) % 100));
        return made;
    }();
    return texts;
}

QFont qtFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(12);
    // Ties the font to this paint device, whose resolution then decides how many pixels 12 points
    // become, rather than the screen's.
    return QFont(font, CGQtPointPaintDevice());
}

NSDictionary* attributes()
{
    // Made once and retained, because the first call comes from inside a timed block whose pool
    // would otherwise release the dictionary at the end of that block.
    static NSDictionary* made = [] {
        NSFont* font = NSFont::fontWithName("DejaVuSans"_ns, 12);
        // The system font steps in when no font of that name is found, so the dictionary never
        // gets a null value.
        return NSRetain(
            NSDictionary::dictionary({{NSFontAttributeName, font ? font : NSFont::systemFontOfSize(12)},
                                      {NSForegroundColorAttributeName, NSColor::colorWithCalibratedWhite(0.1F, 1)}}));
    }();
    return made;
}

template <class F>
double seconds(F&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DrawInRectAgainstQTextLayout(benchmark::State& state)
{
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    auto bitmap = CFRef<CGContextRef>::adopt(
        CGBitmapContextCreate(nullptr, kWidth, kLines * kLineHeight, 8, 0, space, kCGImageAlphaPremultipliedLast));
    CGContextTranslateCTM(bitmap, 0, kLines * kLineHeight);
    CGContextScaleCTM(bitmap, 1, -1);
    // YES declares the context flipped, in agreement with the transform above; the two have to
    // change together.
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(bitmap, YES));
    std::vector<NSString*> strings;
    for (const QString& text : lines())
        strings.push_back(NSRetain(NSString::stringWithQString(text)));
    QImage image(kWidth, kLines * kLineHeight, QImage::Format_RGBA8888_Premultiplied);
    const QFont font = qtFont();
    const QColor colour = QColor::fromRgbF(0.1F, 0.1F, 0.1F);
    double layer = 0, raw = 0;
    for (auto _ : state) {
        layer += seconds([&] {
            // The pool closes inside the timed block, so releasing what the drawing autoreleased
            // counts towards the layer's time.
            NSAutoreleaseScope pool;
            for (int i = 0; i < kLines; ++i)
                NSStringDrawing::drawInRect(strings[size_t(i)],
                                            NSMakeRect(0, CGFloat(i * kLineHeight), kWidth, kLineHeight), attributes());
        });
        raw += seconds([&] {
            // Created inside the timed block, so beginning and ending the painter are part of Qt's
            // time.
            QPainter painter(&image);
            painter.setPen(colour);
            for (int i = 0; i < kLines; ++i) {
                QTextLayout layout(lines()[size_t(i)], font);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                // Only the first line is laid out and drawn; text that wrapped beyond 400 pixels
                // would not appear.
                QTextLine line = layout.createLine();
                line.setLineWidth(kWidth);
                line.setLeadingIncluded(true);
                layout.endLayout();
                painter.save();
                painter.setClipRect(QRectF(0, i * kLineHeight, kWidth, kLineHeight));
                layout.draw(&painter, QPointF(0, i * kLineHeight));
                painter.restore();
            }
        });
    }
    // Cleared before `bitmap` goes out of scope, so that no current context is left referring to
    // this benchmark's bitmap.
    NSGraphicsContext::setCurrentContext(nullptr);
    for (NSString* string : strings)
        NSRelease(string);
    // Seconds over iterations, times 1e6, is microseconds for all 100 lines together, not for one.
    state.counters["layer_us"] = layer / state.iterations() * 1e6;
    state.counters["qtextlayout_us"] = raw / state.iterations() * 1e6;
    state.counters["ratio"] = layer / raw;
}
// The framework's own milliseconds cover both sides of an iteration added together; the counters
// hold the separate figures.
BENCHMARK(BM_DrawInRectAgainstQTextLayout)->Unit(benchmark::kMillisecond);

void BM_SizeWithAttributesAgainstQFontMetrics(benchmark::State& state)
{
    std::vector<NSString*> strings;
    for (const QString& text : lines())
        strings.push_back(NSRetain(NSString::stringWithQString(text)));
    // Made once outside the loop, so Qt's time holds only the measuring calls and no font set-up.
    const QFontMetricsF metrics(qtFont());
    double layer = 0, raw = 0, sink = 0;
    for (auto _ : state) {
        layer += seconds([&] {
            NSAutoreleaseScope pool;
            // The strings were converted before the loop, so the conversion from QString is not
            // part of the layer's time.
            for (NSString* string : strings)
                sink += NSStringDrawing::sizeWithAttributes(string, attributes()).width;
        });
        raw += seconds([&] {
            for (const QString& text : lines())
                sink += metrics.size(0, text).width();
        });
    }
    // Both sides add their widths to `sink`; using it here keeps the compiler from dropping the
    // measuring calls.
    benchmark::DoNotOptimize(sink);
    for (NSString* string : strings)
        NSRelease(string);
    state.counters["layer_us"] = layer / state.iterations() * 1e6;
    state.counters["qfontmetrics_us"] = raw / state.iterations() * 1e6;
    state.counters["ratio"] = layer / raw;
}
BENCHMARK(BM_SizeWithAttributesAgainstQFontMetrics)->Unit(benchmark::kMillisecond);

}   // namespace

// Fonts need a GUI application: Qt's offscreen platform unless told otherwise.
int main(int argc, char** argv)
{
    // Calls the overload with an empty set-up, so no NSApplication is created for these
    // benchmarks.
    return runGuiBenchmarks<QGuiApplication>(argc, argv);
}
