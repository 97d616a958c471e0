/*
 * Runs one side of the widget comparison as a process of its own. runChild makes the QApplication
 * and hands over to the runtime's script instances or to plain labels fed by QProcess; both use
 * the same grid, script text and one-second refresh. Either side leaves through reportAndExit,
 * which reads the process's own figures from /proc and prints them as the last line of output, the
 * form parseFigures reads back. readFigures takes a process id, so it can measure another process
 * in the same way.
 */
#include "bench/Runtime/DesktopWidgetsChild.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/Workspace.h"
#include "Units/FoundationLibrary.h"
#include "bench/LeanLabel.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace DesktopWidgetsBench {

namespace {

// Prints the figures and ends the process at once: the widgets' last runs
// may still be under way, and tearing the application down beneath them
// would measure nothing and may end in a crash that hides the figures.
[[noreturn]] void reportAndExit()
{
    Figures figures;
    readFigures(::getpid(), figures);
    std::printf("%.3f %ld\n", figures.cpuSeconds, figures.rssKiB);
    // _Exit doesn't flush stdio, and output to a pipe is buffered, so without this the figures
    // would be lost.
    std::fflush(stdout);
    std::_Exit(0);
}

// Both sides' windows are 200 × 50, the smallest a desktop window may be.
constexpr int kWidth = 200;
constexpr int kHeight = 50;

// Where widget i of n stands: a grid of cells.
void cell(int i, int& x, int& y)
{
    // Five columns with a gap of 4 pixels: widget 7 is in column 2, row 1, at x = 2 × 204 = 408
    // and y = 54. A hundred widgets make 20 rows, the last ending at 19 × 54 + 50 = 1076.
    x = (i % 5) * (kWidth + 4);
    y = (i / 5) * (kHeight + 4);
}

int runPendrels(int count, int seconds, const std::string& folder)
{
    NSAutoreleaseScope pool;
    FoundationLibrary::Initialize();
    DesktopScriptUnit::Initialize();
    Globals::Initialize();
    ScriptInstanceUnit::Initialize();
    WorkspaceUnit::Initialize();
    NSApplication::sharedApplication();

    const std::string bundle = folder + "/Tick.pendrel";
    ::mkdir(bundle.c_str(), 0755);
    // The stream is a temporary, closed at the end of this statement, so the plist is complete on
    // disk before a widget loads it.
    std::ofstream(bundle + "/info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>name</key><string>Tick</string><key>script</key><string>script.sh</string>"
           "<key>output</key><integer>2</integer><key>refreshKind</key><integer>1</integer>"
           "<key>refresh</key><integer>1</integer>"
           // Drawn as the lean side's labels are: without a colour the text would be clear.
           "<key>textFont</key><dict><key>name</key><string>DejaVuSans</string><key>size</key><real>9</real></dict>"
           "<key>textColor</key><array><real>1</real><real>1</real><real>1</real><real>1</real></array>"
           "\n</dict>\n</plist>\n";
    writeScript(bundle);
    std::vector<TScriptInstance*> instances;
    for (int i = 0; i < count; ++i) {
        // The outer pool never drains, because the process ends without unwinding. A pool for each
        // pass keeps the temporary objects of loading from staying in the measured memory.
        NSAutoreleaseScope each;
        TDesktopScript* model = TDesktopScript::Create(NSString::stringWithUTF8String(bundle.c_str()));
        auto* instance = TScriptInstance::Create();
        instance->Load(model);
        model->Release();
        int x = 0, y = 0;
        cell(i, x, y);
        if (auto* controller = dynamic_cast<TDesktopWindowController*>(instance->GetDelegate()))
            controller->window()->setFrame(NSMakeRect(x, y, kWidth, kHeight), YES);
        instances.push_back(instance);
    }
    // The application's own loop, as the program runs it, until the time is up.
    CFRunLoopTimerRef end = CFRunLoopTimerCreateWithHandler(nullptr, CFAbsoluteTimeGetCurrent() + seconds, 0, 0, 0,
                                                            [](CFRunLoopTimerRef) { reportAndExit(); });
    // An interval of 0 makes the timer fire once; in the common modes it also fires while the loop
    // runs in another of them.
    CFRunLoopAddTimer(CFRunLoopGetMain(), end, kCFRunLoopCommonModes);
    NSApp->run();
    // Reached only if the loop ends before the timer fires; the figures are printed then too.
    reportAndExit();
}

int runLean(int count, int seconds, const std::string& folder)
{
    const QString script = QString::fromStdString(writeScript(folder));
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::white);
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        cell(i, x, y);
        QProcess* process = showLeanLabel(font, palette, QRect(x, y, kWidth, kHeight));
        // The process owns its timer, and is also the context of the connection below, so no tick
        // can reach a deleted process.
        auto* timer = new QTimer(process);
        QObject::connect(timer, &QTimer::timeout, process, [process, script] {
            // A QProcess runs one program at a time: a tick that comes while the last script still
            // runs is dropped, not queued.
            if (process->state() == QProcess::NotRunning)
                process->start(QStringLiteral("/bin/sh"), {script});
        });
        timer->start(1000);
        // The first run starts at once; the timer alone would leave the label waiting a second.
        process->start(QStringLiteral("/bin/sh"), {script});
    }
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    reportAndExit();
}

}   // namespace

bool readFigures(pid_t pid, Figures& figures)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name stands in parentheses and may itself hold spaces or ')', so fields are counted from
    // the last one. A process that is gone gives empty text and ends here.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    // Skips ") ", so that the first word read is the state: "7 (a b) S 1" leaves "S 1".
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    // Fields after the name: state is the 3rd of the line; utime the 14th.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::stoul(field);
        if (index == 15)
            stime = std::stoul(field);
    }
    // The kernel counts in clock ticks: at 100 a second, 250 user and 50 system ticks make 3
    // seconds.
    figures.cpuSeconds = double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            figures.rssKiB = std::stol(line.substr(6));
    // A process that has exited but isn't reaped still has a stat line but no VmRSS. Zero tells
    // that case only if the caller passes fresh figures, as nothing resets them here.
    return figures.rssKiB > 0;
}

bool parseFigures(const std::string& text, Figures& figures)
{
    // The last line: the runtime writes its own lines before it.
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty())
            last = line;
    // From "starting" and then "12.345 20480" this reads 12.345 seconds and 20480 KiB. Empty
    // output or a last line of another form fails the extraction and gives false.
    std::istringstream in(last);
    return bool(in >> figures.cpuSeconds >> figures.rssKiB);
}

std::string writeScript(const std::string& folder)
{
    const std::string path = folder + "/script.sh";
    // $$ is the shell's process id, so the text normally differs from run to run and each refresh
    // has something new to show.
    std::ofstream(path) << "#!/bin/sh\necho \"tick $$\"\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

int runChild(const std::string& mode, int count, int seconds, const std::string& folder, int argc, char** argv)
{
    QApplication app(argc, argv);
    if (mode == "pendrels")
        return runPendrels(count, seconds, folder);
    if (mode == "lean")
        return runLean(count, seconds, folder);
    // An unknown mode prints no figures and fails by its exit status.
    return 2;
}

}   // namespace DesktopWidgetsBench
