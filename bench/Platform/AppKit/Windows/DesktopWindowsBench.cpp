// 50 borderless windows, each with one view drawing a line of text, redrawn
// once a second, against 50 plain QWidget windows painting the same text
// with QPainter. Each side runs in a child process of its own (so neither
// inherits the other's heap), and the parent prints both and their ratios:
// peak resident size of the whole process, the windows' own share of it
// (peak less the size before any window), and processor time over the run.
//
// The view draws its text with NSString's drawing (as the controls do); the
// baseline with QPainter::drawText.
//
// Usage: bench_appkit_windows [--seconds=N] (20 by default). Runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "bench/ChildRun.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWindows = 50;
constexpr int kWidth = 260;
constexpr int kHeight = 40;
const char* const kText = "Disk: 42% used, 118 GB free";

const char* const kFamily = "DejaVu Sans";

QFont textFont()
{
    QFont font(QString::fromUtf8(kFamily));
    font.setPixelSize(14);
    return font;
}

long residentKilobytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// --- Our side: a view that draws its text with the string drawing a
// control would use, in a borderless window.

class TextView : public NSView {
public:
    TextView(NSRect frame, NSDictionary* attributes)
        : NSView(frame),
          m_text(NSRetain(NSString::stringWithUTF8String(kText))),
          m_attributes(NSRetain(attributes))
    {
    }
    ~TextView() override
    {
        NSRelease(m_text);
        NSRelease(m_attributes);
    }
    void drawRect(NSRect) override
    {
        // Unflipped: the text's lower left corner, its baseline about 14 points above the view's bottom.
        NSStringDrawing::drawAtPoint(m_text, NSMakePoint(8, 10), m_attributes);
    }

private:
    NSString* m_text;
    NSDictionary* m_attributes;
};

NSDictionary* textAttributes()
{
    NSFont* font = NSFont::fontWithName(NSString::stringWithUTF8String(kFamily), 14);
    if (!font)
        font = NSFont::systemFontOfSize(14);
    return NSDictionary::dictionary(
        {{NSFontAttributeName, font}, {NSForegroundColorAttributeName, NSColor::colorWithCalibratedWhite(1, 0.9f)}});
}

void runOurs(double seconds)
{
    NSApplication::sharedApplication();
    NSDictionary* attributes = textAttributes();
    std::vector<NSWindow*> windows;
    for (int i = 0; i < kWindows; ++i) {
        auto* window =
            new NSWindow(NSMakeRect(CGFloat(10 + (i % 5) * 270), CGFloat(10 + (i / 5) * 50), kWidth, kHeight),
                         NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
        window->setOpaque(NO);
        window->setBackgroundColor(NSColor::colorWithCalibratedWhite(0, 0));
        window->setHasShadow(NO);
        auto* view = new TextView(NSMakeRect(0, 0, kWidth, kHeight), attributes);
        window->setContentView(view);
        view->release();
        window->orderFront(nullptr);
        windows.push_back(window);
    }
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, [&windows] {
        for (NSWindow* window : windows)
            window->contentView()->setNeedsDisplay(YES);
    });
    redraw.start(1000);
    QTimer::singleShot(int(seconds * 1000), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// --- The baseline: plain top-level widgets painting with QPainter.

class TextWidget : public QWidget {
public:
    TextWidget()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(textFont());
        painter.setPen(QColor(255, 255, 255, 230));
        painter.drawText(QPointF(8, height() - 14), QString::fromUtf8(kText));
    }
};

void runBaseline(double seconds)
{
    std::vector<TextWidget*> widgets;
    for (int i = 0; i < kWindows; ++i) {
        auto* widget = new TextWidget;
        widget->setGeometry(10 + (i % 5) * 270, 10 + (i / 5) * 50, kWidth, kHeight);
        widget->show();
        widgets.push_back(widget);
    }
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, [&widgets] {
        for (TextWidget* widget : widgets)
            widget->update();
    });
    redraw.start(1000);
    QTimer::singleShot(int(seconds * 1000), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

struct Figures {
    long peakKilobytes = 0;
    long startKilobytes = 0;
    double cpuSeconds = 0;
};

// In the child: run one side and measure it.
Figures child(const char* side, double seconds)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_appkit_windows";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    NSAutoreleaseScope pool;
    Figures figures;
    figures.startKilobytes = residentKilobytes();
    const double cpuBefore = processorSeconds();
    long peak = figures.startKilobytes;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&peak] { peak = std::max(peak, residentKilobytes()); });
    sample.start(100);
    if (std::strcmp(side, "ours") == 0)
        runOurs(seconds);
    else
        runBaseline(seconds);
    figures.peakKilobytes = std::max(peak, residentKilobytes());
    figures.cpuSeconds = processorSeconds() - cpuBefore;
    return figures;
}

bool runSide(const char* side, double seconds, Figures& figures)
{
    return ChildRun::run(figures, [&] { return child(side, seconds); });
}

}   // namespace

int main(int argc, char** argv)
{
    double seconds = 20;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atof(argv[i] + 10);
    Figures baseline, ours;
    if (!runSide("baseline", seconds, baseline) || !runSide("ours", seconds, ours)) {
        std::printf("desktop windows: a run failed\n");
        return 1;
    }
    const double rss = double(ours.peakKilobytes) / double(baseline.peakKilobytes);
    const double own = double(ours.peakKilobytes - ours.startKilobytes) /
        double(std::max(1L, baseline.peakKilobytes - baseline.startKilobytes));
    const double cpu = ours.cpuSeconds / std::max(1e-6, baseline.cpuSeconds);
    std::printf("%d windows redrawn once a second for %.0f s (%s)\n", kWindows, seconds,
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "offscreen" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  QWidget + QPainter: peak RSS %ld KiB (windows %ld KiB), CPU %.3f s\n", baseline.peakKilobytes,
                baseline.peakKilobytes - baseline.startKilobytes, baseline.cpuSeconds);
    std::printf("  NSWindow + NSView:  peak RSS %ld KiB (windows %ld KiB), CPU %.3f s\n", ours.peakKilobytes,
                ours.peakKilobytes - ours.startKilobytes, ours.cpuSeconds);
    std::printf("  RSS ratio %.3f (goal <= 1.2; windows' own share %.3f), CPU ratio %.3f (goal <= 1.3)\n", rss, own,
                cpu);
    return 0;
}
