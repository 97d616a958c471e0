// The driver of the program tests: a desktop of the test's own (an X server,
// a session bus, a window manager and, when asked, a compositor and a tray
// host), the real pendrels started on the test's fresh home, and a user's
// hands and eyes on that desktop: windows found by title, clicks, drags and
// keys through XTEST, screenshots.
//
// Nothing here reaches into the program: what a test knows of it is what a
// user could see or touch (windows, pixels, files, processes).
#pragma once

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Program {

// Polls `done` every `step` seconds of real time, at most `seconds`.
bool waitUntil(const std::function<bool()>& done, double seconds = 10, double step = 0.05);
void sleepFor(double seconds);

// A child process with an environment of its own, its standard output and
// error going to a log file, in a process group of its own (so that what it
// starts ends with it). Killed and reaped when the object goes.
class Process {
public:
    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& logPath);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool running();
    // Waits up to `seconds` for the end; answers whether it ended.
    bool waitFor(double seconds);
    // Once ended: the exit status, or -1 when a signal ended it.
    int exitStatus() const { return m_status; }
    // Once ended by a signal: its number, else 0.
    int terminatingSignal() const { return m_signal; }
    void signal(int number);
    // SIGTERM, then SIGKILL to the group after `grace` seconds.
    void stop(double grace = 3);
    std::string output() const;
    const std::string& logPath() const { return m_logPath; }

private:
    void reap(int status);

    pid_t m_pid = -1;
    int m_status = -1;
    int m_signal = 0;
    bool m_reaped = false;
    std::string m_logPath;
};

// What a desktop session is made of. Each test picks one; the names are the
// programs' own.
struct DesktopOptions {
    std::string windowManager = "openbox";   // openbox, icewm, fluxbox, or "" for none
    std::string compositor;   // xcompmgr, or "" for none
    std::string trayHost;   // trayer, stalonetray, or "" for none
    int width = 1280;
    int height = 800;
    // XDG_CURRENT_DESKTOP for the programs of the session; unset when empty.
    std::string currentDesktop;
    // A Wayland session in place of the X server: KWin's compositor on a
    // virtual screen, with its XWayland as the display and as the window
    // manager (windowManager is then not started).
    bool wayland = false;
    // A label for test names and screenshot folders.
    std::string label() const;
};

// How a test's name shows the options (gtest prints a parameter with it).
inline void PrintTo(const DesktopOptions& options, std::ostream* out)
{
    *out << options.label();
}

// The common desktops of the journeys: openbox with xcompmgr, and without.
DesktopOptions composited();
DesktopOptions plain();
// The options with trayer as the tray host, for journeys through the status item.
DesktopOptions withTray(DesktopOptions options);

struct Window {
    xcb_window_t id = 0;
    std::string title;
    std::string instanceName;   // WM_CLASS, first part
    std::string className;   // WM_CLASS, second part
    pid_t pid = 0;   // _NET_WM_PID, 0 when unset
    QRect frame;   // the window's own area, in root coordinates
    bool viewable = false;
    bool overrideRedirect = false;
    std::vector<std::string> types;   // _NET_WM_WINDOW_TYPE, names
    std::vector<std::string> states;   // _NET_WM_STATE, names
    bool hasType(const std::string& name) const;
    bool hasState(const std::string& name) const;
};

// A test's own connection to the X server of its desktop.
class Display {
public:
    explicit Display(const std::string& name);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool connected() const { return m_connection && !xcb_connection_has_error(m_connection); }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    QSize size() const;

    xcb_atom_t atom(const std::string& name) const;
    std::string atomName(xcb_atom_t atom) const;
    std::vector<uint32_t> cardinals(xcb_window_t window, const std::string& property, xcb_atom_t type) const;
    std::string text(xcb_window_t window, const std::string& property) const;
    // The window owning the selection, 0 when none.
    xcb_window_t selectionOwner(const std::string& selection) const;

    // Every top-level client window (managed or override-redirect), bottom
    // first in the stacking order; only viewable ones unless `all`.
    std::vector<Window> windows(bool all = false) const;
    std::optional<Window> window(xcb_window_t id) const;
    // _NET_CLIENT_LIST, as the window manager keeps it.
    std::vector<xcb_window_t> clientList() const;
    // Index in the root's stacking order of the window's top-level (its frame
    // when managed); -1 when absent.
    int stackIndex(xcb_window_t window) const;

    // The screen as a user sees it (with xcompmgr, the composited picture).
    QImage grab() const;
    QImage grab(const QRect& area) const;
    uint32_t pixel(int x, int y) const;   // 0xRRGGBB

    // The user's hands. Coordinates are the root window's.
    void move(int x, int y);
    void press(int button = 1);
    void release(int button = 1);
    void click(int x, int y, int button = 1);
    void doubleClick(int x, int y);
    // Press at `from`, move in `steps` steps to `to`, release.
    void drag(QPoint from, QPoint to, int steps = 12, int button = 1);
    void scroll(int x, int y, int clicks);   // positive: down
    // A chord such as "ctrl+s", "Escape", "shift+Tab", "alt+F4", "Return".
    void key(const std::string& chord);
    // Text typed key by key (ASCII).
    void type(const std::string& text);
    void flush();

private:
    struct Key {
        uint8_t code = 0;
        bool shift = false;
    };
    std::optional<Key> keyFor(uint32_t keysym);
    void fake(uint8_t type, uint8_t detail);
    void loadKeymap();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_screen_t* m_screen = nullptr;
    mutable std::map<std::string, xcb_atom_t> m_atoms;
    std::map<uint32_t, Key> m_keys;
};

// One desktop session: its processes end, and its folder goes, with it.
class Desktop {
public:
    explicit Desktop(const DesktopOptions& options);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Empty when the session is up, else why not (a program missing, a start
    // that failed): tests skip with it when a program is missing.
    const std::string& failure() const { return m_failure; }
    bool missingProgram() const { return m_missing; }
    const DesktopOptions& options() const { return m_options; }
    const std::string& displayName() const { return m_display; }
    const std::string& busAddress() const { return m_bus; }
    Display& display() { return *m_connection; }
    const std::string& folder() const { return m_folder; }
    // The variables a program of this session gets ("NAME=value"; "NAME" unsets).
    std::vector<std::string> environment() const;

    // Starts another program of the session (a desktop manager, a second
    // compositor); it ends with the session.
    Process& launch(const std::vector<std::string>& arguments, const std::string& name);
    // The compositor alone, while the session runs.
    bool startCompositor(const std::string& program);
    void stopCompositor();

private:
    bool startServer();
    bool startWaylandServer();
    bool startBus();
    bool startWindowManager();
    bool startTray();
    bool fail(const std::string& why, bool missing = false);

    DesktopOptions m_options;
    std::string m_folder;
    std::string m_display;
    std::string m_bus;
    std::string m_failure;
    bool m_missing = false;
    std::vector<std::unique_ptr<Process>> m_processes;   // started first, ended last
    Process* m_compositor = nullptr;
    std::unique_ptr<Display> m_connection;
};

// The real pendrels of the build, on the test's home (HOME and the XDG
// folders of the test process, which are fresh for each test).
class Pendrels {
public:
    Pendrels(Desktop& desktop, const std::vector<std::string>& arguments = {},
             const std::vector<std::string>& environment = {});
    ~Pendrels();

    // The build's pendrels, or the one $PENDRELS_PROGRAM names.
    static std::string binary();
    Process& process() { return *m_process; }
    pid_t pid() const { return m_process->pid(); }
    bool running() { return m_process->running(); }
    std::string output() const { return m_process->output(); }

    // Its viewable top-level windows (those whose _NET_WM_PID is its pid).
    std::vector<Window> windows() const;
    // Its first viewable window whose title matches the regular expression,
    // waited for up to `seconds`.
    std::optional<Window> waitForWindow(const std::string& titlePattern, double seconds = 20) const;
    bool waitUntilGone(const std::string& titlePattern, double seconds = 10) const;
    // Its viewable window at the point, topmost; 0 when none.
    std::optional<Window> windowAt(QPoint point) const;
    // Its first window that is not among `before` and is `wanted` (a popover,
    // a panel, a tool tip), waited for up to `seconds`.
    std::optional<Window> waitForNewWindow(const std::vector<Window>& before,
                                           const std::function<bool(const Window&)>& wanted, double seconds = 15) const;

    // A second `pendrels ARGS...` of the same session, to its end (the hand-off
    // to this one); its exit status.
    int handOff(const std::vector<std::string>& arguments, double seconds = 30);

    // SIGTERM, as a logout does, and the end within `seconds`; whether it
    // ended with status 0.
    bool quit(double seconds = 30);
    // What a sanitizer reported, or a crash; empty when nothing.
    std::string fault() const;

private:
    Desktop& m_desktop;
    std::unique_ptr<Process> m_process;
    int m_handOffs = 0;
};

// The folders of the test's fresh home, as the program uses them.
namespace Home {
std::string path();   // $HOME
std::string dataFolder();   // $XDG_DATA_HOME/Pendrels
std::string downloads();   // $HOME/Downloads, made on first use
std::string preferencesFile(const std::string& domain = "org.pendrels.Pendrels");
}   // namespace Home

// A bundle `<folder>/<name>.pendrel` with a text widget whose script is the
// shell script `script` (made executable, as script.sh), refreshed every
// `refresh` seconds; `extraKeys` is more info.plist, as XML key-value pairs.
// Answers the bundle's path.
std::string writeBundle(const std::string& folder, const std::string& name, const std::string& script, int refresh = 60,
                        const std::string& extraKeys = "");

// Where screenshots go: $PENDRELS_PROGRAM_SHOTS, else program-shots/ of the
// build, one folder per test. Answers the file's path.
std::string saveShot(const QImage& image, const std::string& name);

// Lines in the file, 0 when it is missing.
int linesOf(const std::string& path);

// Pixels that differ between two images of the same size by more than
// `tolerance` in any channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance = 24);
// Pixels of the image close to the colour (0xRRGGBB) within `tolerance`.
int pixelsNear(const QImage& image, uint32_t color, int tolerance = 24);
// Pixels whose three channels are all above `threshold` (white-ish text).
int brightPixels(const QImage& image, int threshold = 200);

}   // namespace Program
