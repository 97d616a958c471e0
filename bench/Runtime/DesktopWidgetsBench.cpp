// What desktop widgets cost while they run: N text widgets, each refreshed
// every second from a small shell script, for 30 seconds.
//
// Three sides run at the same time, each a process of its own, on an X
// server of the benchmark's own with a window manager, and the run is
// repeated:
// - "pendrels": this binary as a child, placing N widgets as the program
//   does (TScriptInstance, each in its desktop window, a timer trigger);
// - "lean": this binary as a child, with N frameless QLabel windows, each
//   fed by a QTimer and a QProcess running the same script, and nothing else;
// - "conky": Debian's conky with N execi lines of the same script, where it
//   is installed and an X display is there (it draws on X only).
// Each side reports the CPU time of its own process (the scripts' is the
// same on every side and is left out) and its resident memory at the end.
// The counters are the ratios against the lean side; "per_widget" compares
// the memory each further widget adds (100 against 50 widgets).
#include "bench/BenchX11Session.h"
#include "bench/Runtime/DesktopWidgetsChild.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSeconds = 30;

std::string selfPath()
{
    char path[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

bool haveConky()
{
    return ::access("/usr/bin/conky", X_OK) == 0;
}

// One side: a child process and the pipe its figures come back on.
struct Side {
    pid_t pid = -1;
    int output = -1;
    DesktopWidgetsBench::Figures figures;
    bool ok = false;
};

Side startChild(const std::vector<std::string>& arguments)
{
    Side side;
    int fds[2];
    if (::pipe(fds) != 0)
        return side;
    side.pid = ::fork();
    if (side.pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    side.output = fds[0];
    return side;
}

void finishChild(Side& side)
{
    if (side.pid <= 0)
        return;
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(side.output, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(side.output);
    int status = 0;
    ::waitpid(side.pid, &status, 0);
    side.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && DesktopWidgetsBench::parseFigures(text, side.figures);
}

// Conky with n execi lines; its figures are read from /proc before it is ended.
Side startConky(int n, const std::string& folder)
{
    const std::string script = DesktopWidgetsBench::writeScript(folder);
    std::ofstream rc(folder + "/conkyrc");
    rc << "conky.config = { out_to_x = true, own_window = true, own_window_type = 'desktop',\n"
          "  own_window_transparent = true, own_window_argb_visual = true, double_buffer = true,\n"
          "  update_interval = 1, background = false, use_xft = true, font = 'DejaVu Sans:size=9' }\n"
          "conky.text = [[\n";
    for (int i = 0; i < n; ++i)
        rc << "${execi 1 /bin/sh " << script << "}\n";
    rc << "]]\n";
    rc.close();
    Side side;
    side.pid = ::fork();
    if (side.pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        const std::string config = folder + "/conkyrc";
        ::execl("/usr/bin/conky", "conky", "-c", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return side;
}

void finishConky(Side& side)
{
    if (side.pid <= 0)
        return;
    side.ok = DesktopWidgetsBench::readFigures(side.pid, side.figures);
    ::kill(side.pid, SIGTERM);
    ::waitpid(side.pid, nullptr, 0);
}

std::string makeFolder()
{
    char folder[] = "/tmp/pendrels-widgets-bench-XXXXXX";
    return ::mkdtemp(folder) ? std::string(folder) : std::string("/tmp");
}

void BM_DesktopWidgets(benchmark::State& state)
{
    const std::string self = selfPath();
    const bool conky = haveConky();
    // Every side draws on this server, as on a desktop: none inherits the
    // offscreen platform this process may run on.
    BenchX11Session session(1920, 1200);
    if (!session.failure().empty()) {
        state.SkipWithError(("no X session: " + session.failure()).c_str());
        return;
    }
    ::setenv("DISPLAY", session.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    for (auto _ : state) {
        const std::string seconds = std::to_string(kSeconds);
        Side pendrels50 = startChild({self, "--widgets-child=pendrels", "50", seconds, makeFolder()});
        Side lean50 = startChild({self, "--widgets-child=lean", "50", seconds, makeFolder()});
        Side pendrels100 = startChild({self, "--widgets-child=pendrels", "100", seconds, makeFolder()});
        Side lean100 = startChild({self, "--widgets-child=lean", "100", seconds, makeFolder()});
        Side conky50;
        if (conky)
            conky50 = startConky(50, makeFolder());
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds + 2));
        finishConky(conky50);
        for (Side* side : {&pendrels50, &lean50, &pendrels100, &lean100})
            finishChild(*side);
        if (!pendrels50.ok || !lean50.ok || !pendrels100.ok || !lean100.ok) {
            state.SkipWithError("a side did not report");
            return;
        }
        const auto& p = pendrels50.figures;
        const auto& l = lean50.figures;
        state.counters["pendrels_cpu_s"] = p.cpuSeconds;
        state.counters["lean_cpu_s"] = l.cpuSeconds;
        state.counters["pendrels_rss_mib"] = p.rssKiB / 1024.0;
        state.counters["lean_rss_mib"] = l.rssKiB / 1024.0;
        state.counters["cpu_ratio"] = l.cpuSeconds > 0 ? p.cpuSeconds / l.cpuSeconds : 0;
        state.counters["rss_ratio"] = l.rssKiB > 0 ? double(p.rssKiB) / double(l.rssKiB) : 0;
        const double pendrelsPer = (double(pendrels100.figures.rssKiB) - double(p.rssKiB)) / 50.0;
        const double leanPer = (double(lean100.figures.rssKiB) - double(l.rssKiB)) / 50.0;
        state.counters["pendrels_kib_per_widget"] = pendrelsPer;
        state.counters["lean_kib_per_widget"] = leanPer;
        state.counters["per_widget_ratio"] = leanPer > 0 ? pendrelsPer / leanPer : 0;
        if (conky50.ok) {
            state.counters["conky_cpu_s"] = conky50.figures.cpuSeconds;
            state.counters["conky_rss_mib"] = conky50.figures.rssKiB / 1024.0;
        }
    }
    if (!conky)
        state.SetLabel("no conky side: needs /usr/bin/conky (conky-std)");
}

BENCHMARK(BM_DesktopWidgets)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}   // namespace
