// How long the program takes from exec to its first widget drawn on X, with
// a pendspace of 50 text widgets, against a lean Qt program that shows 50
// frameless windows with the text of a process run each.
//
// Both sides start together, each a process of its own on a fresh home, on
// an X server of the benchmark's own with a window manager and a session
// bus, as on a desktop (no offscreen platform in either). This process
// watches the server: every top-level window made gets a Damage object, and
// on each damage to a window of a side the window's pixels are read; the
// side's time is up when one of its windows shows the text's colour.
// Repeated three times; the counters give each side's milliseconds and
// the ratio.
//
// Usage: bench_runtime_start [benchmark flags]. PENDRELS_PROGRAM names
// another pendrels than the build's; PENDRELS_START_BENCH_WRAP puts a
// command before it (a profiler; its child's windows count as the
// program's); PENDRELS_START_BENCH_LOG=1 keeps both sides' output on the
// terminal. `bench_runtime_start --start-write-home HOME` writes the
// program's side of the home and ends, to start it by hand.
#include "bench/BenchX11Session.h"
#include "bench/LeanLabel.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidgets = 50;
constexpr int kWidth = 200;
constexpr int kHeight = 50;
constexpr int kScreenWidth = 2400;
constexpr int kScreenHeight = 1200;
// The text's colour on both sides: one no window of the program's own has.
constexpr int kRed = 255, kGreen = 128, kBlue = 0;
constexpr double kTimeoutSeconds = 90;
const char* const kLeanFlag = "--start-lean-child";
// Writes the pendrels side's home and ends, to start the program by hand on it (a profile).
const char* const kWriteHomeFlag = "--start-write-home";

// Where widget i stands, from the screen's top left; the sides keep apart.
void cell(int side, int i, int& x, int& y)
{
    x = side * 1200 + 20 + (i % 5) * (kWidth + 10);
    y = 20 + (i / 5) * (kHeight + 10);
}

std::string selfPath()
{
    char path[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

std::string programPath()
{
    if (const char* chosen = std::getenv("PENDRELS_PROGRAM"))
        return chosen;
    // bench/ and bin/ lie side by side in the build.
    return std::filesystem::path(selfPath()).parent_path().parent_path() / "bin" / "pendrels";
}

void writeFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

std::string writeScript(const std::string& path)
{
    writeFile(path, "#!/bin/sh\necho \"Widget ready\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// The pendrels side's home: one text widget bundle, and the default
// pendspace placing it 50 times, as the program stores them.
void writePendrelsHome(const std::string& home)
{
    const std::string data = home + "/.local/share/Pendrels";
    const std::string bundle = data + "/Bundles/Tick.pendrel";
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">";
    char color[128];
    std::snprintf(color, sizeof color,
                  "<array><real>%.4f</real><real>%.4f</real><real>%.4f</real><real>1</real></array>", kRed / 255.0,
                  kGreen / 255.0, kBlue / 255.0);
    // The look goes in the bundle and in each entry: an entry's properties
    // stand for the bundle's, as the program writes them.
    const std::string look = "<key>refreshKind</key><integer>1</integer><key>refresh</key><integer>3600</integer>"
                             "<key>textFont</key><dict><key>name</key><string>DejaVuSans-Bold</string>"
                             "<key>size</key><real>14</real></dict><key>textColor</key>" +
        std::string(color);
    writeFile(bundle + "/info.plist",
              header +
                  "<dict><key>name</key><string>Tick</string><key>script</key><string>script.sh</string>"
                  "<key>uuid</key><string>5E0B7C1A-3D2F-4A9B-8C61-0F4E2D7A9B35</string>"
                  "<key>output</key><integer>2</integer><key>timeout</key><real>10</real>" +
                  look + "</dict></plist>\n");
    writeScript(bundle + "/script.sh");
    std::string instances;
    for (int i = 0; i < kWidgets; ++i) {
        int x = 0, y = 0;
        cell(0, i, x, y);
        // A pendspace keeps frames with y up from the screen's bottom.
        instances += "<dict><key>bundle</key><string>" + bundle +
            "</string><key>owner</key><string>5E0B7C1A-3D2F-4A9B-8C61-0F4E2D7A9B35</string>"
            "<key>properties</key><dict>" +
            look + "<key>windowFrame</key><string>{{" + std::to_string(x) + ", " +
            std::to_string(kScreenHeight - y - kHeight) + "}, {" + std::to_string(kWidth) + ", " +
            std::to_string(kHeight) + "}}</string></dict></dict>";
    }
    writeFile(data + "/Workspaces/Default.pendspace/info.plist",
              header + "<dict><key>instances</key><array>" + instances + "</array></dict></plist>\n");
}

// --- The lean side: this binary as a child.

int runLean(int argc, char** argv, const std::string& folder)
{
    QApplication app(argc, argv);
    const QString script = QString::fromStdString(writeScript(folder + "/script.sh"));
    QFont font(QStringLiteral("DejaVu Sans"), 14);
    font.setBold(true);
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(kRed, kGreen, kBlue));
    for (int i = 0; i < kWidgets; ++i) {
        int x = 0, y = 0;
        cell(1, i, x, y);
        QProcess* process = showLeanLabel(font, palette, QRect(x, y, kWidth, kHeight));
        process->start(QStringLiteral("/bin/sh"), {script});
    }
    return QApplication::exec();
}

// --- The parent.

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int keepOpen = -1)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    if (const char* log = std::getenv("PENDRELS_START_BENCH_LOG"); !log || !*log) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    if (keepOpen >= 0)
        ::fcntl(keepOpen, F_SETFD, 0);
    for (const std::string& variable : environment)
        ::putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

void end(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(-pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 250 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        ::usleep(20000);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::kill(-pid, SIGKILL);   // what the group left behind
}

// A session bus of the benchmark's own, as a desktop has; its address.
struct SessionBus {
    pid_t pid = -1;
    std::string address;
    SessionBus()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(fds[1])}, {}, fds[1]);
        ::close(fds[1]);
        pollfd readable{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&readable, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(fds[0]);
    }
    ~SessionBus() { end(pid); }
};

// The program's command, behind PENDRELS_START_BENCH_WRAP when that is set
// ("perf record -g --": a profile of the very start measured).
std::vector<std::string> wrapped(const std::string& program)
{
    std::vector<std::string> command;
    std::istringstream words(std::getenv("PENDRELS_START_BENCH_WRAP") ? std::getenv("PENDRELS_START_BENCH_WRAP") : "");
    for (std::string word; words >> word;)
        command.push_back(word);
    command.push_back(program);
    return command;
}

// A process's parent: a wrapped program's windows are its child's.
pid_t parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (pid <= 0 || close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

using Clock = std::chrono::steady_clock;

// One side of a run: its process, when it was started, when it showed text.
struct Side {
    pid_t pid = -1;
    Clock::time_point started;
    double milliseconds = -1;
};

// Watches the server for the first window of each side that shows the text.
class Watcher {
public:
    explicit Watcher(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        // A plain root, so that nothing but a side's text has its colour.
        const uint32_t background = 0x203040;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_BACK_PIXEL, &background);
        xcb_clear_area(m_connection, 0, m_root, 0, 0, 0, 0);
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
        const char* name = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        m_pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(atom);
        xcb_flush(m_connection);
        m_ok = m_pidAtom != XCB_ATOM_NONE;
    }
    ~Watcher() { xcb_disconnect(m_connection); }

    bool ok() const { return m_ok; }

    // Until every side has shown its text, or the time-out.
    void watch(std::vector<Side*> sides)
    {
        m_pids.clear();
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(int(kTimeoutSeconds * 1000));
        pollfd readable{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        auto waiting = [&] {
            return std::any_of(sides.begin(), sides.end(), [](const Side* side) { return side->milliseconds < 0; });
        };
        while (waiting() && Clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                if (xcb_connection_has_error(m_connection))
                    return;
                ::poll(&readable, 1, 100);
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                xcb_damage_create(m_connection, xcb_generate_id(m_connection), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(m_connection);
            } else if (type == m_damageEvent) {
                const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                xcb_damage_subtract(m_connection, damaged->damage, XCB_NONE, XCB_NONE);
                const pid_t owner = pidOf(damaged->drawable);
                for (Side* side : sides)
                    if (side->milliseconds < 0 && (owner == side->pid || parentOf(owner) == side->pid) &&
                        showsText(damaged->drawable, damaged->geometry.width, damaged->geometry.height))
                        side->milliseconds =
                            std::chrono::duration<double, std::milli>(Clock::now() - side->started).count();
            }
            free(event);
        }
    }

private:
    pid_t pidOf(xcb_window_t window)
    {
        if (auto known = m_pids.find(window); known != m_pids.end() && known->second > 0)
            return known->second;
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (property && xcb_get_property_value_length(property) == 4)
            pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(property)));
        free(property);
        m_pids[window] = pid;
        return pid;
    }

    // Whether the window shows some glyphs of the text's colour.
    bool showsText(xcb_window_t window, int width, int height)
    {
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(width),
                                              uint16_t(height), ~0u),
                                nullptr);
        if (!image)
            return false;
        int matching = 0;
        const int length = xcb_get_image_data_length(image);
        const uint8_t* data = xcb_get_image_data(image);
        // 32 bits a pixel, blue first, at depths 24 and 32 alike.
        for (int i = 0; i + 3 < length; i += 4)
            matching += std::abs(data[i + 2] - kRed) < 24 && std::abs(data[i + 1] - kGreen) < 24 &&
                std::abs(data[i] - kBlue) < 24;
        free(image);
        return matching >= 20;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    uint8_t m_damageEvent = 0;
    bool m_ok = false;
    std::map<xcb_window_t, pid_t> m_pids;
};

std::string makeFolder()
{
    char folder[] = "/tmp/pendrels-start-bench-XXXXXX";
    return ::mkdtemp(folder) ? std::string(folder) : std::string();
}

// A fresh home, as the program tests give the program.
std::vector<std::string> homeEnvironment(const std::string& home, const std::string& display, const std::string& bus)
{
    std::filesystem::create_directories(home + "/tmp");
    std::filesystem::create_directories(home + "/runtime");
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    return {"HOME=" + home,
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_CACHE_HOME=" + home + "/.cache",
            "XDG_RUNTIME_DIR=" + home + "/runtime",
            "TMPDIR=" + home + "/tmp",
            "DISPLAY=" + display,
            "DBUS_SESSION_BUS_ADDRESS=" + bus,
            "QT_QPA_PLATFORM=xcb",
            "XDG_SESSION_TYPE=x11",
            "NO_AT_BRIDGE=1"};
}

void BM_StartToFirstWidget(benchmark::State& state)
{
    const std::string program = programPath();
    if (::access(program.c_str(), X_OK) != 0) {
        state.SkipWithError(("no program at " + program).c_str());
        return;
    }
    BenchX11Session session(kScreenWidth, kScreenHeight);
    if (!session.failure().empty()) {
        state.SkipWithError(("no X session: " + session.failure()).c_str());
        return;
    }
    SessionBus bus;
    if (bus.address.empty()) {
        state.SkipWithError("no session bus");
        return;
    }
    Watcher watcher(session.display());
    if (!watcher.ok()) {
        state.SkipWithError("the X server has no Damage extension");
        return;
    }
    for (auto _ : state) {
        const std::string folder = makeFolder();
        const std::string pendrelsHome = folder + "/pendrels";
        const std::string leanHome = folder + "/lean";
        writePendrelsHome(pendrelsHome);
        const auto pendrelsEnvironment = homeEnvironment(pendrelsHome, session.display(), bus.address);
        const auto leanEnvironment = homeEnvironment(leanHome, session.display(), bus.address);
        Side pendrels, lean;
        pendrels.started = Clock::now();
        pendrels.pid = spawn(wrapped(program), pendrelsEnvironment);
        lean.started = Clock::now();
        lean.pid = spawn({selfPath(), kLeanFlag, leanHome}, leanEnvironment);
        watcher.watch({&pendrels, &lean});
        end(pendrels.pid);
        end(lean.pid);
        std::filesystem::remove_all(folder);
        if (pendrels.milliseconds < 0 || lean.milliseconds < 0) {
            state.SkipWithError(pendrels.milliseconds < 0 ? "pendrels drew no widget" : "the lean side drew nothing");
            return;
        }
        state.SetIterationTime(pendrels.milliseconds / 1000);
        state.counters["pendrels_ms"] = pendrels.milliseconds;
        state.counters["lean_ms"] = lean.milliseconds;
        state.counters["ratio"] = pendrels.milliseconds / lean.milliseconds;
    }
}

BENCHMARK(BM_StartToFirstWidget)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}   // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kLeanFlag) == 0)
        return runLean(1, argv, argv[2]);
    if (argc == 3 && std::strcmp(argv[1], kWriteHomeFlag) == 0) {
        writePendrelsHome(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
