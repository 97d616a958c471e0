// HTML widgets (output controllers showing HTML, each in a borderless
// transparent window) against as many plain QWebEngineViews with the
// engine's defaults. Each side runs in a child process of its own (the
// engine's process model and flags are per process), the two sides taking
// turns over the rounds, on an X server of the benchmark's own with a window
// manager; the parent prints each round and the ratios.
//
// - Memory: the proportional set size of the process and of every engine
//   process below it, before the first widget and with 1, 10 and 30 widgets
//   showing the same small page. Goals: the first widget costs no more than
//   the first view; each further one at most 2 MiB, and at most 1/4 of a
//   further default view's. Each side's figures are also split by process
//   (its own, the zygote, the renderers), to show where a miss comes from.
//   Our side then shows a page from the web and checks that it has a
//   renderer of its own.
// - Time: from new HTML to the widget's first repaint after the load, over
//   20 loads into one widget, against setHtml on a bare view (median).
//   Goal: at most 1.2x.
//
// Usage: bench_runtime_web [--rounds=N] (3 by default).
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Runtime/ScriptOutputController.h"
#include "bench/BenchX11Session.h"
#include "bench/ChildRun.h"
#include "tests/LocalHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCounts[] = {0, 1, 10, 30};
constexpr int kSteps = 4;
constexpr int kLoads = 20;
constexpr int kWidth = 240;
constexpr int kHeight = 120;

QString page(int serial)
{
    return QStringLiteral("<html><head><style>body{margin:0;color:white;font:14px sans-serif;"
                          "text-shadow:1px 1px 2px black}</style></head><body><table><tr><td>CPU</td><td>%1%</td>"
                          "</tr><tr><td>Disk</td><td>42%</td></tr></table></body></html>")
        .arg(serial);
}

// Pss of a process, in KiB.
long pssKilobytes(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return value;
        }
        rollup.ignore(1 << 12, '\n');
    }
    return 0;
}

pid_t parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// The kinds of process a side is made of, by the engine's --type= flag; a
// renderer is forked from the zygote and keeps its command line.
enum Kind { kOwn, kZygote, kRenderer, kOther, kKinds };
const char* const kKindNames[kKinds] = {"own process", "zygote", "renderers", "others"};

Kind kindOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (line.find("--type=renderer") != std::string::npos)
        return kRenderer;
    if (line.find("--type=zygote") != std::string::npos)
        return parentOf(pid) == getpid() ? kZygote : kRenderer;
    return kOther;
}

// This process and all below it (the engine's renderers, zygotes, GPU
// process), in all and by kind.
long treeKilobytes(long (&byKind)[kKinds])
{
    std::vector<pid_t> tree{getpid()};
    std::vector<std::pair<pid_t, pid_t>> all;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        if (ok)
            all.emplace_back(pid, parentOf(pid));
    }
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : all)
            if (parent == tree[i])
                tree.push_back(pid);
    long total = 0;
    for (long& kind : byKind)
        kind = 0;
    for (pid_t pid : tree) {
        const long kilobytes = pssKilobytes(pid);
        byKind[pid == getpid() ? kOwn : kindOf(pid)] += kilobytes;
        total += kilobytes;
    }
    return total;
}

void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool spinUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Counts the paints of the widgets inside the engine's views, wherever they are.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            for (QObject* up = watched->parent(); up; up = up->parent())
                if (qobject_cast<QWebEngineView*>(up)) {
                    ++paints;
                    break;
                }
        return false;
    }
};

// What one side does: make a widget, load a page into it, say when it loaded.
struct Side {
    std::function<void(int index)> make;
    std::function<void(int index, const QString& html)> load;
    std::function<int()> loads;   // finished loads so far
    // Our side: whether a page from the web gets a renderer that is not the
    // widgets' (1), shares theirs (0), or could not be shown (-1).
    std::function<int()> remoteApart;
};

struct Figures {
    long kilobytes[kSteps] = {};
    long kilobytesByKind[kSteps][kKinds] = {};
    double medianMilliseconds = 0;
    int remoteApart = -1;
    bool ok = true;
};

// --- Our side: output controllers in desktop-like windows.

class LoadCounter : public NSResponder {
    NS_DECLARE_CLASS(LoadCounter, NSResponder)
public:
    void loaded(id) { ++count; }
    int count = 0;
};

NS_DEFINE_CLASS(LoadCounter, NSResponder, NS_METHOD(LoadCounter, "scriptOutputLoadedMainFrame:", loaded))

Side ourSide()
{
    NSApplication::sharedApplication();
    static std::vector<TScriptOutputController*> controllers;
    static LoadCounter* counter = new LoadCounter;
    Side side;
    side.make = [](int index) {
        auto* window =
            new NSWindow(NSMakeRect(CGFloat(10 + (index % 6) * 250), CGFloat(10 + (index / 6) * 130), kWidth, kHeight),
                         NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
        window->setOpaque(NO);
        window->setBackgroundColor(NSColor::clearColor());
        window->setHasShadow(NO);
        window->orderFront(nullptr);
        auto* controller = new TScriptOutputController;
        controller->setDelegate(counter);
        controllers.push_back(controller);
        controller->setHTML(NSString::stringWithQString(page(index)), NSURL::fileURLWithPath("/tmp/"_ns));
        NSView* view = controller->view();
        view->setFrame(NSMakeRect(0, 0, kWidth, kHeight));
        window->contentView()->addSubview(view);
    };
    side.load = [](int index, const QString& html) {
        controllers[size_t(index)]->setHTML(NSString::stringWithQString(html), NSURL::fileURLWithPath("/tmp/"_ns));
    };
    side.loads = [] { return counter->count; };
    side.remoteApart = [] {
        TestEnvironment::LocalHttpServer server({{"/page.html", {"text/html", page(0).toStdString()}}});
        if (!server.started() || controllers.empty() || !controllers.front()->HTMLView())
            return -1;
        auto* remote = new TScriptOutputController;
        remote->setDelegate(counter);
        const int before = counter->count;
        remote->setURL(NSURL::URLWithString(NSString::stringWithUTF8String(server.url("/page.html").c_str())));
        if (!spinUntil([&] { return counter->count > before; }, 60000))
            return -1;
        const long web = remote->HTMLView()->rendererProcessIdentifier();
        const long local = controllers.front()->HTMLView()->rendererProcessIdentifier();
        return web > 0 && local > 0 ? int(web != local) : -1;
    };
    return side;
}

// --- The baseline: QWebEngineViews as they come.

Side baselineSide()
{
    static std::vector<QWebEngineView*> views;
    static int finished = 0;
    Side side;
    side.make = [](int index) {
        auto* view = new QWebEngineView;
        QObject::connect(view, &QWebEngineView::loadFinished, [] { ++finished; });
        view->setGeometry(10 + (index % 6) * 250, 10 + (index / 6) * 130, kWidth, kHeight);
        view->show();
        views.push_back(view);
        view->setHtml(page(index), QUrl::fromLocalFile(QStringLiteral("/tmp/")));
    };
    side.load = [](int index, const QString& html) {
        views[size_t(index)]->setHtml(html, QUrl::fromLocalFile(QStringLiteral("/tmp/")));
    };
    side.loads = [] { return finished; };
    return side;
}

Figures measure(Side side)
{
    Figures figures;
    PaintCounter paints;
    qApp->installEventFilter(&paints);
    int made = 0;
    spin(1500);   // the application up, nothing shown yet
    for (int i = 0; i < kSteps; ++i) {
        while (made < kCounts[i])
            side.make(made++);
        figures.ok = spinUntil([&] { return side.loads() >= made; }, 120000) && figures.ok;
        spin(1500);   // let the engine settle
        figures.kilobytes[i] = treeKilobytes(figures.kilobytesByKind[i]);
    }
    std::vector<double> times;
    for (int i = 0; i < kLoads; ++i) {
        const int before = side.loads();
        QElapsedTimer timer;
        timer.start();
        side.load(0, page(1000 + i));
        figures.ok = spinUntil([&] { return side.loads() > before; }, 30000) && figures.ok;
        const int paintsAtLoad = paints.paints;
        spinUntil([&] { return paints.paints > paintsAtLoad; }, 2000);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        spin(50);
    }
    std::sort(times.begin(), times.end());
    figures.medianMilliseconds = times[times.size() / 2];
    if (side.remoteApart)
        figures.remoteApart = side.remoteApart();
    return figures;
}

Figures child(const char* side, int argc, char** argv)
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");   // the engine's defaults otherwise
    // Never torn down: the child ends with _exit once its figures are sent,
    // and the engine does not like to outlive its application object.
    new QApplication(argc, argv);
    NSAutoreleaseScope pool;
    return measure(std::strcmp(side, "ours") == 0 ? ourSide() : baselineSide());
}

bool runSide(const char* side, int argc, char** argv, Figures& figures)
{
    return ChildRun::run(figures, [&] { return child(side, argc, argv); }) && figures.ok;
}

double mebibytes(long kilobytes)
{
    return double(kilobytes) / 1024.0;
}

// What the first widget adds to the program, in MiB.
double firstCost(const Figures& figures)
{
    return mebibytes(figures.kilobytes[1] - figures.kilobytes[0]);
}

double perFurther(const Figures& figures)
{
    return mebibytes(figures.kilobytes[3] - figures.kilobytes[1]) / (kCounts[3] - kCounts[1]);
}

// Where a side's memory goes: the first widget's and each further one's, by kind of process.
void printKinds(const char* side, const Figures& figures)
{
    std::printf("    %s by process:", side);
    for (int kind = 0; kind < kKinds; ++kind)
        std::printf("%s %s %.1f MiB first, %.2f further", kind ? ";" : "", kKindNames[kind],
                    mebibytes(figures.kilobytesByKind[1][kind] - figures.kilobytesByKind[0][kind]),
                    mebibytes(figures.kilobytesByKind[3][kind] - figures.kilobytesByKind[1][kind]) /
                        (kCounts[3] - kCounts[1]));
    std::printf("\n");
}

std::string spread(std::vector<double> values, const char* format)
{
    std::sort(values.begin(), values.end());
    char text[128];
    std::snprintf(text, sizeof text, "min %s, median %s, max %s", format, format, format);
    char line[256];
    std::snprintf(line, sizeof line, text, values.front(), values[values.size() / 2], values.back());
    return line;
}

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    BenchX11Session session(1600, 1000);
    if (!session.failure().empty()) {
        std::printf("HTML widgets: no X session (%s)\n", session.failure().c_str());
        return 1;
    }
    // Both sides draw on that server, as on a desktop.
    setenv("DISPLAY", session.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::vector<double> firstRatios, furtherRatios, ourFirst, ourFurther, timeRatios;
    bool remoteApart = true;
    for (int round = 0; round < rounds; ++round) {
        Figures ours, baseline;
        // Turns: neither side always runs on a machine the other just warmed.
        const bool oursFirst = round % 2 == 0;
        if (!runSide(oursFirst ? "ours" : "baseline", argc, argv, oursFirst ? ours : baseline) ||
            !runSide(oursFirst ? "baseline" : "ours", argc, argv, oursFirst ? baseline : ours)) {
            std::printf("HTML widgets: a run failed\n");
            return 1;
        }
        std::printf("round %d\n", round + 1);
        std::printf("  QWebEngineView:  %.1f MiB before, %.1f / %.1f / %.1f MiB for 1 / 10 / 30; the first view "
                    "%.1f MiB, each further %.2f MiB; load+paint %.1f ms\n",
                    mebibytes(baseline.kilobytes[0]), mebibytes(baseline.kilobytes[1]),
                    mebibytes(baseline.kilobytes[2]), mebibytes(baseline.kilobytes[3]), firstCost(baseline),
                    perFurther(baseline), baseline.medianMilliseconds);
        std::printf("  HTML widget:     %.1f MiB before, %.1f / %.1f / %.1f MiB for 1 / 10 / 30; the first widget "
                    "%.1f MiB, each further %.2f MiB; load+paint %.1f ms; a web page's renderer %s\n",
                    mebibytes(ours.kilobytes[0]), mebibytes(ours.kilobytes[1]), mebibytes(ours.kilobytes[2]),
                    mebibytes(ours.kilobytes[3]), firstCost(ours), perFurther(ours), ours.medianMilliseconds,
                    ours.remoteApart == 1       ? "apart"
                        : ours.remoteApart == 0 ? "SHARED"
                                                : "not seen");
        printKinds("QWebEngineView", baseline);
        printKinds("HTML widget", ours);
        remoteApart = remoteApart && ours.remoteApart == 1;
        ourFirst.push_back(firstCost(ours));
        ourFurther.push_back(perFurther(ours));
        firstRatios.push_back(firstCost(ours) / std::max(0.01, firstCost(baseline)));
        furtherRatios.push_back(perFurther(ours) / std::max(0.01, perFurther(baseline)));
        timeRatios.push_back(ours.medianMilliseconds / std::max(0.01, baseline.medianMilliseconds));
    }
    std::printf("over %d rounds:\n", rounds);
    std::printf("  the first widget: %s MiB; %s of the first view's (goal <= 1)\n", spread(ourFirst, "%.1f").c_str(),
                spread(firstRatios, "%.3f").c_str());
    std::printf("  each further widget: %s MiB (goal <= 2); %s of a further view's (goal <= 0.25)\n",
                spread(ourFurther, "%.2f").c_str(), spread(furtherRatios, "%.3f").c_str());
    std::printf("  load+paint time ratio: %s (goal <= 1.2)\n", spread(timeRatios, "%.3f").c_str());
    std::printf("  pages from the web in a renderer of their own: %s\n", remoteApart ? "yes" : "NO");
    return 0;
}
