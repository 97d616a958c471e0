// Listing 30 days of a calendar of 5,000 events, a tenth of them recurring,
// the way one run of the tool does it (scan, parse, expand, format, print),
// against parsing the same files with libical alone. Both layouts are timed:
// one .ics file, and a synced folder of one file per event.
//
// The store keeps what it parsed while the folder's path stays the same, so
// each run alternates between two paths of the same folder (the second is a
// symbolic link) to make every run read the files again, as a new process does.
//
// The built program is also run as a child, once over an empty calendar folder
// and once over each layout, for its peak resident memory and its time: widget
// scripts start it every minute, so what matters is what one run costs above a
// run that lists nothing.
#include "agendrix/Agendrix.h"

#include "Platform/Foundation/NSTimeZone.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The child reads the clock, so the calendars are made around the time of the run
// (on the hour), and the in-process listings use the same "now".
double g_now = 0;
constexpr int kEvents = 5000;
constexpr int kRecurring = kEvents / 10;

std::string stamp(time_t t, bool utc)
{
    char text[32];
    std::strftime(text, sizeof text, utc ? "%Y%m%dT%H%M%SZ" : "%Y%m%dT%H%M%S", std::gmtime(&t));
    return text;
}

std::string dateStamp(time_t t)
{
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", std::gmtime(&t));
    return text;
}

// One VEVENT; deterministic for a given index.
std::string makeEvent(int index, std::mt19937& random)
{
    std::uniform_int_distribution<int> dayOffset(-180, 185);
    std::uniform_int_distribution<int> hour(7, 19);
    std::uniform_int_distribution<int> length(1, 4);
    std::ostringstream e;
    e << "BEGIN:VEVENT\r\nUID:bench-" << index << "@example.com\r\nDTSTAMP:20240101T000000Z\r\n";
    e << "SUMMARY:Event " << index << " & co\r\n";
    const bool recurring = index % 10 == 0;
    const int kind = index % 7;
    time_t start = static_cast<time_t>(g_now) + dayOffset(random) * 86400 + (hour(random) - 8) * 3600;
    if (recurring)
        start -= 86400 * 365 * (1 + index % 3);   // rules that began one to three years ago
    const time_t end = start + length(random) * 1800;
    if (kind == 0) {
        e << "DTSTART;VALUE=DATE:" << dateStamp(start)
          << "\r\nDTEND;VALUE=DATE:" << dateStamp(start + 86400 * (1 + index % 3)) << "\r\n";
    } else if (kind <= 2) {
        e << "DTSTART;TZID=Europe/Berlin:" << stamp(start, false)
          << "\r\nDTEND;TZID=Europe/Berlin:" << stamp(end, false) << "\r\n";
    } else if (kind == 3) {
        e << "DTSTART;TZID=America/New_York:" << stamp(start, false) << "\r\nDURATION:PT1H\r\n";
    } else if (kind == 4) {
        e << "DTSTART:" << stamp(start, false) << "\r\nDTEND:" << stamp(end, false) << "\r\n";
    } else {
        e << "DTSTART:" << stamp(start, true) << "\r\nDTEND:" << stamp(end, true) << "\r\n";
    }
    if (recurring) {
        static const char* const rules[] = {"FREQ=WEEKLY",
                                            "FREQ=WEEKLY;BYDAY=MO,WE",
                                            "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR",
                                            "FREQ=MONTHLY",
                                            "FREQ=WEEKLY;INTERVAL=2",
                                            "FREQ=YEARLY",
                                            "FREQ=WEEKLY;UNTIL=20250101T000000Z",
                                            "FREQ=MONTHLY;COUNT=60",
                                            "FREQ=WEEKLY",
                                            "FREQ=WEEKLY;BYDAY=TU,TH"};
        e << "RRULE:" << rules[(index / 10) % 10] << "\r\n";
        if (kind != 0 && index % 3 == 0)
            e << "EXDATE" << (kind <= 2 ? ";TZID=Europe/Berlin:" : ":") << stamp(start + 7 * 86400, kind == 5)
              << "\r\n";
    }
    if (index % 4 == 0)
        e << "LOCATION:Room " << index % 50 << "\r\n";
    if (index % 5 == 0)
        e << "DESCRIPTION:Notes for event " << index << " <with> markup\\, and a second line\\nhere\r\n";
    if (index % 6 == 0)
        e << "ATTENDEE;CN=Person " << index << ":mailto:p" << index
          << "@example.com\r\nATTENDEE:mailto:x@example.com\r\n";
    if (index % 8 == 0)
        e << "URL:https://example.com/events/" << index << "\r\n";
    e << "END:VEVENT\r\n";
    return e.str();
}

const char* const kHeader = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pendrels//bench//EN\r\nX-WR-CALNAME:Bench\r\n";
const char* const kFooter = "END:VCALENDAR\r\n";

struct Layout {
    fs::path folder;   // the calendar folder
    fs::path alias;   // the same folder through a symbolic link
    std::vector<std::string> files;
};

Layout g_singleFile;
Layout g_syncedFolder;
Layout g_emptyFolder;

void writeLayouts(const fs::path& root)
{
    std::mt19937 random(20240304);
    std::vector<std::string> events;
    for (int i = 0; i < kEvents; ++i)
        events.push_back(makeEvent(i, random));

    g_singleFile.folder = root / "file";
    fs::create_directories(g_singleFile.folder);
    const fs::path file = g_singleFile.folder / "bench.ics";
    std::ofstream out(file, std::ios::binary);
    out << kHeader;
    for (const std::string& e : events)
        out << e;
    out << kFooter;
    g_singleFile.files.push_back(file);

    g_syncedFolder.folder = root / "folder";
    const fs::path collection = g_syncedFolder.folder / "bench";
    fs::create_directories(collection);
    std::ofstream(collection / "displayname") << "Bench\n";
    for (int i = 0; i < kEvents; ++i) {
        const fs::path item = collection / ("item-" + std::to_string(i) + ".ics");
        std::ofstream(item, std::ios::binary) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pendrels//bench//EN\r\n"
                                              << events[i] << kFooter;
        g_syncedFolder.files.push_back(item);
    }

    g_emptyFolder.folder = root / "empty";
    fs::create_directories(g_emptyFolder.folder);

    for (Layout* layout : {&g_singleFile, &g_syncedFolder, &g_emptyFolder}) {
        layout->alias = layout->folder.string() + "-alias";
        fs::create_directory_symlink(layout->folder, layout->alias);
    }
}

// libical alone: read each file and parse it.
void parseOnly(const Layout& layout)
{
    for (const std::string& path : layout.files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        icalcomponent* root = icalparser_parse_string(text.str().c_str());
        benchmark::DoNotOptimize(root);
        icalcomponent_free(root);
    }
}

size_t g_lastOutputSize = 0;
size_t g_lastEventCount = 0;

void listEvents(const Layout& layout, bool viaAlias)
{
    setenv("AGENDRIX_CALENDARS", (viaAlias ? layout.alias : layout.folder).c_str(), 1);
    const char* argv[] = {"agendrix", "-events", "30"};
    std::ostringstream out;
    const int status = Agendrix::Main(3, argv, out);
    if (status != 0)
        std::abort();
    const std::string text = out.str();
    g_lastOutputSize = text.size();
    g_lastEventCount = 0;
    for (size_t at = text.find("\n    <event>\n"); at != std::string::npos; at = text.find("\n    <event>\n", at + 1))
        ++g_lastEventCount;
}

// Both in turn within one loop, so both see the machine in the same state;
// "ratio" is the listing's time over libical's parse time.
void BM_ListOverParse(benchmark::State& state, const Layout* layout)
{
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> parse{0}, list{0};
    bool alias = false;
    for (auto _ : state) {
        const auto a = Clock::now();
        parseOnly(*layout);
        const auto b = Clock::now();
        listEvents(*layout, alias = !alias);
        const auto c = Clock::now();
        parse += b - a;
        list += c - b;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = parse.count() / runs * 1e3;
    state.counters["list_ms"] = list.count() / runs * 1e3;
    state.counters["ratio"] = list.count() / parse.count();
    state.counters["output_bytes"] = static_cast<double>(g_lastOutputSize);
    state.counters["events_listed"] = static_cast<double>(g_lastEventCount);
}

std::string g_program;   // the built agendrix beside this benchmark

struct ChildRun {
    double peakMegabytes = 0;
    double milliseconds = 0;
};

// The peak resident memory of a process as the kernel counts it for its
// present image (VmHWM), in megabytes; 0 when it cannot be read.
double peakMegabytesOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// One run of the program over the layout's folder, its output thrown away.
// The child is traced only to stop it as it exits and read its peak memory
// there: the rusage figure would also count the parent's pages, which the
// child shares until it starts the program.
ChildRun runProgram(const Layout& layout)
{
    std::vector<std::string> environment = {"TZ=Europe/Berlin", "LANG=en_US.UTF-8",
                                            "AGENDRIX_CALENDARS=" + layout.folder.string()};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TZ=", 0) != 0 && entry.rfind("LANG=", 0) != 0 && entry.rfind("LC_", 0) != 0 &&
            entry.rfind("AGENDRIX_CALENDARS=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = g_program, events = "-events", days = "30";
    char* argv[] = {program.data(), events.data(), days.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        std::abort();
    if (pid == 0) {
        const int out = open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    // The first stop is the program's start.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        std::abort();
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        int signal = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            run.peakMegabytes = peakMegabytesOf(pid);
        else
            signal = WSTOPSIG(status);
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    run.milliseconds = took.count();
    return run;
}

// The program over the layout and over an empty folder in turn; the counters
// are medians, "rss_above_empty_mb" the figure to keep low (at most 8 MB).
void BM_ProgramPeakMemory(benchmark::State& state, const Layout* layout)
{
    std::vector<double> rss, emptyRss, ms, emptyMs;
    for (auto _ : state) {
        const ChildRun empty = runProgram(g_emptyFolder);
        const ChildRun full = runProgram(*layout);
        emptyRss.push_back(empty.peakMegabytes);
        emptyMs.push_back(empty.milliseconds);
        rss.push_back(full.peakMegabytes);
        ms.push_back(full.milliseconds);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["peak_rss_mb"] = median(rss);
    state.counters["empty_rss_mb"] = median(emptyRss);
    state.counters["rss_above_empty_mb"] = median(rss) - median(emptyRss);
    state.counters["list_ms"] = median(ms);
    state.counters["empty_ms"] = median(emptyMs);
    state.counters["ratio"] = median(rss) / median(emptyRss);
}

void BM_ParseOnly(benchmark::State& state, const Layout* layout)
{
    for (auto _ : state)
        parseOnly(*layout);
}

void BM_ListEvents30Days(benchmark::State& state, const Layout* layout)
{
    bool alias = false;
    for (auto _ : state)
        listEvents(*layout, alias = !alias);
}

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    setenv("TZ", "Europe/Berlin", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    NSTimeZone::resetSystemTimeZone();
    g_now = std::floor(static_cast<double>(std::time(nullptr)) / 3600) * 3600;
    Agendrix::SetNowForTesting(NSDate::dateWithTimeIntervalSince1970(g_now));

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/agendrix-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    writeLayouts(root);

    benchmark::RegisterBenchmark("ParseOnly/file", BM_ParseOnly, &g_singleFile)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ListEvents30Days/file", BM_ListEvents30Days, &g_singleFile)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ListOverParse/file", BM_ListOverParse, &g_singleFile)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ParseOnly/folder", BM_ParseOnly, &g_syncedFolder)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ListEvents30Days/folder", BM_ListEvents30Days, &g_syncedFolder)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ListOverParse/folder", BM_ListOverParse, &g_syncedFolder)
        ->Unit(benchmark::kMillisecond);
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        const fs::path program = fs::path(self).parent_path().parent_path() / "bin" / "agendrix";
        if (access(program.c_str(), X_OK) == 0)
            g_program = program.string();
    }
    if (!g_program.empty()) {
        benchmark::RegisterBenchmark("ProgramPeakMemory/folder", BM_ProgramPeakMemory, &g_syncedFolder)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark("ProgramPeakMemory/file", BM_ProgramPeakMemory, &g_singleFile)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    } else {
        std::fprintf(stderr, "agendrix is not built beside this benchmark: no figures for the program\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Agendrix::SetNowForTesting(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
