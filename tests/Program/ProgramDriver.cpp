/*
 * Runs a whole private desktop for the program tests and plays the user on it. Desktop starts a
 * display server, session bus, window manager and, when asked for, a compositor and a tray host as
 * child processes, each step waiting for a sign of life before the next one leans on it. Display
 * is the xcb connection to that screen: it reads windows, properties and pixels, and sends mouse
 * and keyboard input through XTEST. Pendrels runs the program under test there, finds its windows
 * by process id and judges how it ended from its exit and its log. Nearly everything is
 * asynchronous, so the steps poll with waitUntil().
 */
#include "ProgramDriver.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Program {

namespace {

using Clock = std::chrono::steady_clock;

// Looks a program up as a shell would: a name with a slash is taken as a path, anything else is
// tried in the PATH folders. The start steps call it first, so that a program which is not
// installed is told apart from one that fails to start.
bool onPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/usr/bin:/bin" the colon is at 8, so the first candidate lies in "/usr/bin" and start
    // becomes 9. The next find() gives npos, which min() turns into the length 13; "/bin" is
    // tried, start becomes 14 and the loop ends.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string candidate = list.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string readAll(const std::string& path)
{
    return TestEnvironment::readFile(path);
}

// Names the folder for a test's pictures. Parameterised suites and tests have slashes in their
// names, which would make nested folders, so "Desktops/PendspaceJourneyTest" becomes
// "Desktops_PendspaceJourneyTest". Outside a running test gtest has no current test, hence the
// fixed name.
std::string testName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return "outside-a-test";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

}   // namespace

// The condition is tested before the clock, so it runs at least once even with zero seconds, and
// once more after the last sleep. The call can therefore outlast the given time by a step and by
// the time the condition itself takes.
bool waitUntil(const std::function<bool()>& done, double seconds, double step)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        sleepFor(step);
    }
}

void sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Process

Process::Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::string& logPath)
    : m_pid(TestEnvironment::spawnChild(
          arguments, environment, logPath,
          // The test binary may run with signals blocked; its children should not.
          {.appendToLog = true, .nullInput = true, .ownGroup = true, .clearSignalMask = true})),
      m_logPath(logPath)
{
}

Process::~Process()
{
    // running() comes first because it collects a child that has already ended; after that its pid
    // may belong to another process and must not be signalled. The negative pid addresses the
    // process group made by ownGroup, the second kill the child itself.
    if (started() && running()) {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught, so this blocking wait ends, and no zombie is left.
        waitpid(m_pid, &status, 0);
    }
}

// Records how the child ended: an exit code in m_status or a signal number in m_signal, not both.
// Callers that read either must first have seen running() return false or waitFor() return true.
void Process::reap(int status)
{
    m_reaped = true;
    if (WIFEXITED(status)) {
        m_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_signal = WTERMSIG(status);
    }
}

// Polls without blocking and, as a side effect, collects the child when it has ended. From then on
// m_reaped answers, so the pid is not asked about again once the system may have given it away.
bool Process::running()
{
    if (!started() || m_reaped)
        return false;
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    // ECHILD means the child was already collected elsewhere: it is gone, but its exit status is
    // not known, so reap() is skipped. A result of 0 means that it still runs.
    if (done == m_pid || (done < 0 && errno == ECHILD)) {
        if (done == m_pid)
            reap(status);
        else
            m_reaped = true;
        return false;
    }
    return true;
}

// True once the child has ended, and its status has then been collected by running(); false when
// time runs out, with the child left as it was.
bool Process::waitFor(double seconds)
{
    return waitUntil([this] { return !running(); }, seconds, 0.02);
}

// Goes to the child alone, not to its group. The running() check keeps the signal from a pid that
// has been collected.
void Process::signal(int number)
{
    if (running())
        ::kill(m_pid, number);
}

// Asks politely first: SIGTERM to the child alone, so that it can end its own helpers, then
// SIGKILL to the whole group if it is still there after the grace period. It may take the grace
// period plus five seconds.
void Process::stop(double grace)
{
    if (!running())
        return;
    ::kill(m_pid, SIGTERM);
    if (!waitFor(grace)) {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        waitFor(5);
    }
    // What the group started and left behind goes too.
    ::kill(-m_pid, SIGKILL);
}

// Reads the log afresh on each call, so it can be polled while the process runs. The log is opened
// for appending, so what an earlier process wrote under the same log name is in it too.
std::string Process::output() const
{
    return readAll(m_logPath);
}

// Options

std::string DesktopOptions::label() const
{
    // An Openbox desktop with xcompmgr and trayer reads "openbox+xcompmgr+trayer". With wayland
    // set the windowManager field does not show, as the compositor does that job itself.
    std::string text = wayland ? "kwin_wayland" : windowManager.empty() ? "no-wm" : windowManager;
    if (!compositor.empty())
        text += "+" + compositor;
    if (!trayHost.empty())
        text += "+" + trayHost;
    return text;
}

// Works on a copy, so the variants combine: withTray(composited()) has both a compositor and a
// tray.
DesktopOptions withTray(DesktopOptions options)
{
    options.trayHost = "trayer";
    return options;
}

DesktopOptions composited()
{
    DesktopOptions options;
    options.compositor = "xcompmgr";
    return options;
}

DesktopOptions plain()
{
    return DesktopOptions{};
}

// Compares whole atom names, such as "_NET_WM_WINDOW_TYPE_DIALOG". The names were read when
// Display::window() made this snapshot; a later change of the window does not show here.
bool Window::hasType(const std::string& name) const
{
    return std::find(types.begin(), types.end(), name) != types.end();
}

bool Window::hasState(const std::string& name) const
{
    return std::find(states.begin(), states.end(), name) != states.end();
}

// Display

Display::Display(const std::string& name) : m_connection(xcb_connect(name.c_str(), nullptr))
{
    // xcb_connect() returns an object even when it fails, so the error is asked for through
    // connected(). Without a connection there is no setup data to read the screen from.
    if (!connected())
        return;
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = m_screen->root;
}

Display::~Display()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

QSize Display::size() const
{
    // An empty size when there is no screen, which makes grab() return a null image as well.
    return m_screen ? QSize(m_screen->width_in_pixels, m_screen->height_in_pixels) : QSize();
}

// Turns a name into the server's number for it, creating the atom if nobody has used it yet; a
// property never set then simply reads as empty. Atoms keep their number while the server runs, so
// the cache saves a round trip on each later use.
xcb_atom_t Display::atom(const std::string& name) const
{
    auto found = m_atoms.find(name);
    if (found != m_atoms.end())
        return found->second;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    m_atoms[name] = value;
    return value;
}

std::string Display::atomName(xcb_atom_t atom) const
{
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr);
    std::string name;
    // The name in the reply has no terminating null, so its length has to be passed along.
    if (reply)
        name.assign(xcb_get_atom_name_name(reply), size_t(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
    return name;
}

// Reads a property made of 32-bit values: numbers, window ids or atoms, according to the type. A
// property that is absent or of another type gives an empty list, as does a window that has gone.
// At most 4096 values are read.
std::vector<uint32_t> Display::cardinals(xcb_window_t window, const std::string& property, xcb_atom_t type) const
{
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(property), type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: a _NET_CLIENT_LIST of three windows has 12 bytes, so three
        // values are copied.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Accepts any type, since a title may be stored as STRING or as UTF8_STRING, but only 8-bit data.
// Nulls inside the value are kept, which window() needs to split WM_CLASS. The 4096 counts
// four-byte units, so up to 16384 bytes are read.
std::string Display::text(xcb_window_t window, const std::string& property) const
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr);
    std::string value;
    if (reply && reply->format == 8)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

// The window that holds the selection, or 0 when nobody does. Compositors and tray hosts announce
// themselves by taking one, which is how their start and end are noticed here.
xcb_window_t Display::selectionOwner(const std::string& selection) const
{
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom(selection)), nullptr);
    const xcb_window_t owner = reply ? reply->owner : 0;
    std::free(reply);
    return owner;
}

// Takes a snapshot of one window through several round trips. The window may vanish between them,
// as menus do at any moment; then a reply is null and the result is empty, so callers must allow
// for that.
std::optional<Window> Display::window(xcb_window_t id) const
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, id), nullptr);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr);
    // The geometry reply gives a position relative to the parent, which is a frame once a window
    // manager has taken the window in. Translating the point 0,0 to the root gives the place on
    // the screen that click() needs.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, id, m_root, 0, 0), nullptr);
    std::optional<Window> found;
    if (attributes && geometry && origin) {
        Window window;
        window.id = id;
        window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        window.overrideRedirect = attributes->override_redirect;
        window.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        window.title = text(id, "_NET_WM_NAME");
        if (window.title.empty())
            window.title = text(id, "WM_NAME");
        const std::string wmClass = text(id, "WM_CLASS");
        // WM_CLASS holds two strings, each ended by a null: from "xterm\0XTerm\0" the instance is
        // "xterm" and the class "XTerm". Building the class from a C string drops the last null.
        const size_t split = wmClass.find('\0');
        window.instanceName = wmClass.substr(0, split);
        if (split != std::string::npos)
            window.className = std::string(wmClass.c_str() + split + 1);
        const std::vector<uint32_t> pid = cardinals(id, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        // A pid of 0 stands for a window that does not say whose it is; windows() and
        // Pendrels::windows() rely on that.
        window.pid = pid.empty() ? 0 : pid_t(pid[0]);
        for (uint32_t type : cardinals(id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM))
            window.types.push_back(atomName(type));
        for (uint32_t state : cardinals(id, "_NET_WM_STATE", XCB_ATOM_ATOM))
            window.states.push_back(atomName(state));
        found = window;
    }
    std::free(attributes);
    std::free(geometry);
    std::free(origin);
    return found;
}

// Walks the window tree from the root. The server lists children from the bottom of the stack to
// the top, and the walk keeps that order, which Pendrels::windowAt() depends on. Unless `all` is
// set, windows that are not viewable are left out.
std::vector<Window> Display::windows(bool all) const
{
    // A client is a window with WM_STATE (a managed one, below its frame), or
    // an override-redirect child of the root; frames are looked into.
    std::vector<Window> found;
    const xcb_atom_t wmState = atom("WM_STATE");
    std::function<void(xcb_window_t, int)> visit = [&](xcb_window_t parent, int depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr);
        // The window may have been destroyed since its parent listed it.
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        for (int i = 0; i < count; ++i) {
            const xcb_window_t child = children[i];
            xcb_get_property_reply_t* state = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, child, wmState, wmState, 0, 2), nullptr);
            // The property is asked for with its own type, and one that is absent comes back with
            // type None, so equality shows that it is there.
            const bool client = state && state->type == wmState;
            std::free(state);
            std::optional<Window> window = this->window(child);
            if (!window)
                continue;
            // Menus and tooltips bypass the window manager and get no WM_STATE. They count only
            // directly below the root and with a pid, which leaves out helper windows that do not
            // tell their process.
            const bool isClient = client || (depth == 0 && window->overrideRedirect && window->pid != 0);
            if (isClient) {
                if (all || window->viewable)
                    found.push_back(*window);
            } else if (depth < 3) {
                // A client's own subwindows are not visited, only those of windows that are not
                // clients. Depth 0 is a child of the root, and the last visit is made with depth
                // 3, so a client is found up to four levels down.
                visit(child, depth + 1);
            }
        }
        std::free(tree);
    };
    visit(m_root, 0);
    return found;
}

// The managed windows as the window manager itself publishes them on the root; empty when none
// runs or it does not publish the list. windows() looks at the tree instead and also finds menus.
std::vector<xcb_window_t> Display::clientList() const
{
    std::vector<xcb_window_t> list;
    for (uint32_t id : cardinals(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
        list.push_back(id);
    return list;
}

// A window's place in the stack: a higher index is nearer the top, -1 means that it could not be
// found. Compare two results only when nothing was restacked between the calls.
int Display::stackIndex(xcb_window_t window) const
{
    xcb_window_t top = window;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, top), nullptr);
        if (!tree)
            return -1;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        // Only children of the root are stacked against other programs' windows, so a managed
        // window is represented by the outermost frame around it. The loop climbs until the parent
        // is the root.
        if (parent == m_root)
            break;
        top = parent;
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
    if (!tree)
        return -1;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (children[i] == top)
            index = i;
    std::free(tree);
    return index;
}

QImage Display::grab() const
{
    return grab(QRect(QPoint(0, 0), size()));
}

// Copies part of the screen as it looks now, with whatever covers it. The area is cut to the
// screen, so the image may be smaller than asked for and its origin is that of the cut area;
// nothing on the screen gives a null image.
QImage Display::grab(const QRect& wanted) const
{
    const QRect area = wanted.intersected(QRect(QPoint(0, 0), size()));
    if (area.isEmpty())
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    // Row bands, so that no single reply exceeds the request size.
    const int band = std::max(1, (4 << 20) / std::max(1, area.width() * 4));
    // A row of 1280 pixels has 5120 bytes, and 4 MiB hold 819 such rows, so a 1024-row screen
    // comes in two bands, of 819 and 205 rows.
    for (int top = 0; top < area.height(); top += band) {
        const int rows = std::min(band, area.height() - top);
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()),
                                              int16_t(area.y() + top), uint16_t(area.width()), uint16_t(rows), ~0u),
                                nullptr);
        if (!reply)
            return {};
        const uint8_t* data = xcb_get_image_data(reply);
        const int length = xcb_get_image_data_length(reply);
        // The copy below reads four bytes for each pixel, with rows following one another without
        // padding; a shorter reply must not be read that way.
        if (length >= area.width() * rows * 4) {
            for (int row = 0; row < rows; ++row) {
                auto* line = reinterpret_cast<uint32_t*>(image.scanLine(top + row));
                const auto* source = reinterpret_cast<const uint32_t*>(data + size_t(row) * size_t(area.width()) * 4);
                // The top byte of a 24-bit screen's pixel carries no colour, so it is set to
                // opaque to make grabs comparable.
                for (int x = 0; x < area.width(); ++x)
                    line[x] = 0xFF000000u | (source[x] & 0xFFFFFFu);
            }
        }
        std::free(reply);
    }
    return image;
}

// The colour as 0xRRGGBB. A point off the screen gives 0, the same as black.
uint32_t Display::pixel(int x, int y) const
{
    const QImage image = grab(QRect(x, y, 1, 1));
    return image.isNull() ? 0 : image.pixel(0, 0) & 0xFFFFFF;
}

// Only queues the event. The caller must call flush(), which lets key() send a whole chord
// together.
void Display::fake(uint8_t type, uint8_t detail)
{
    xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void Display::flush()
{
    xcb_flush(m_connection);
    // A round trip: what was sent has reached the server.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void Display::move(int x, int y)
{
    // Detail 0 makes the coordinates absolute on the root rather than relative to the pointer.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
    flush();
}

void Display::press(int button)
{
    fake(XCB_BUTTON_PRESS, uint8_t(button));
    flush();
}

void Display::release(int button)
{
    fake(XCB_BUTTON_RELEASE, uint8_t(button));
    flush();
}

// The button goes to whatever lies under the pointer, so the move has to come first. The short
// pauses spread the events out in time as a hand would.
void Display::click(int x, int y, int button)
{
    move(x, y);
    sleepFor(0.05);
    press(button);
    sleepFor(0.03);
    release(button);
}

// The second press follows about 0.06 seconds after the first release and at the same point,
// because toolkits count two clicks as a double one only when they are close in time and place.
void Display::doubleClick(int x, int y)
{
    move(x, y);
    sleepFor(0.05);
    press();
    release();
    sleepFor(0.06);
    press();
    release();
}

// Moves in small steps with the button held, since programs start a drag on motion and not on a
// jump at the end. With no steps the button is pressed and released at the start point.
void Display::drag(QPoint from, QPoint to, int steps, int button)
{
    move(from.x(), from.y());
    sleepFor(0.05);
    press(button);
    sleepFor(0.08);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target: from 10 to
        // 25 in 4 steps x goes 13, 17, 21, 25.
        move(from.x() + (to.x() - from.x()) * i / steps, from.y() + (to.y() - from.y()) * i / steps);
        sleepFor(0.02);
    }
    sleepFor(0.08);
    release(button);
}

void Display::scroll(int x, int y, int clicks)
{
    move(x, y);
    // In X11 the wheel is a pair of buttons, 4 for up and 5 for down, so a positive count scrolls
    // down and each notch is a press and a release.
    const int button = clicks > 0 ? 5 : 4;
    for (int i = 0; i < std::abs(clicks); ++i) {
        press(button);
        release(button);
        sleepFor(0.02);
    }
}

// Turns the server's table of keycode to symbols round, into symbol to keycode, because XTEST
// wants keycodes while the tests name symbols. When the reply fails the map stays empty and
// keyFor() tries again next time.
void Display::loadKeymap()
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const uint8_t first = setup->min_keycode;
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
    if (!reply)
        return;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    // Only the first two columns are read, the plain and the shifted symbol of a key. On a US
    // layout one key gives 'a' in column 0 and 'A' in column 1, so 'A' is stored with shift set.
    for (int code = 0; code < count; ++code)
        for (int column = 0; column < std::min(perCode, 2); ++column) {
            const xcb_keysym_t symbol = symbols[code * perCode + column];
            // Zero marks an unused place in the table. The first key found for a symbol is kept,
            // so a lower keycode wins over a higher one.
            if (symbol && !m_keys.count(symbol))
                m_keys[symbol] = Key{uint8_t(first + code), column == 1};
        }
    std::free(reply);
}

// Reads the keymap on the first use and keeps it; a layout changed after that is not noticed.
// Empty when no key gives the symbol in its first two columns.
std::optional<Display::Key> Display::keyFor(uint32_t keysym)
{
    if (m_keys.empty())
        loadKeymap();
    auto found = m_keys.find(keysym);
    if (found == m_keys.end())
        return std::nullopt;
    return found->second;
}

namespace {

// Looks in the table first, then tries function keys, then takes a single character as its own
// code, which is what keysyms are for printable ASCII. 0 means that the name is unknown, and
// keyFor() never finds it, as loadKeymap() stores no zero.
uint32_t keysymNamed(const std::string& name)
{
    static const std::map<std::string, uint32_t> named = {
        {"Return", 0xff0d},  {"Enter", 0xff0d},   {"Escape", 0xff1b},    {"Tab", 0xff09},       {"BackSpace", 0xff08},
        {"Delete", 0xffff},  {"Home", 0xff50},    {"Left", 0xff51},      {"Up", 0xff52},        {"Right", 0xff53},
        {"Down", 0xff54},    {"Page_Up", 0xff55}, {"Page_Down", 0xff56}, {"End", 0xff57},       {"Insert", 0xff63},
        {"Menu", 0xff67},    {"space", 0x20},     {"Shift_L", 0xffe1},   {"Control_L", 0xffe3}, {"Alt_L", 0xffe9},
        {"Super_L", 0xffeb}, {"ctrl", 0xffe3},    {"shift", 0xffe1},     {"alt", 0xffe9},       {"super", 0xffeb},
    };
    auto found = named.find(name);
    if (found != named.end())
        return found->second;
    // "F5" gives 0xffbe + 4 = 0xffc2. The length check lets a plain "F" through to the letter case
    // below.
    if (name.size() > 1 && name[0] == 'F') {
        const int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 12)
            return uint32_t(0xffbe + number - 1);
    }
    if (name.size() == 1)
        return uint32_t(static_cast<unsigned char>(name[0]));
    return 0;
}

}   // namespace

// Presses a chord such as "ctrl+a": the parts before the last are held while the last is struck,
// then let go in reverse. A name without a key fails the running test but does not stop the others
// from being released.
void Display::key(const std::string& chord)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // A "+" alone, or at the end of a chord ("ctrl++"), is the key itself.
    while (start < chord.size()) {
        // Searching from start + 1 lets a part begin with a plus. "ctrl++" first gives "ctrl" and
        // moves start to 5; no plus follows from 6 on, so the second part is "+".
        size_t plus = chord.find('+', start + 1);
        if (plus == std::string::npos)
            plus = chord.size();
        parts.push_back(chord.substr(start, plus - start));
        start = plus + 1;
    }
    std::vector<uint8_t> held;
    bool shifted = false;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::optional<Key> modifier = keyFor(keysymNamed(parts[i]));
        if (!modifier) {
            ADD_FAILURE() << "no key for " << parts[i];
            continue;
        }
        shifted = shifted || parts[i] == "shift";
        fake(XCB_KEY_PRESS, modifier->code);
        held.push_back(modifier->code);
    }
    const uint32_t symbol = keysymNamed(parts.empty() ? chord : parts.back());
    std::optional<Key> main = keyFor(symbol);
    // A keymap may list a letter only as its capital; the codes differ by 32, so 'q' (0x71) is
    // then looked up as 'Q' (0x51).
    if (!main && symbol >= 'a' && symbol <= 'z')
        main = keyFor(symbol - 32);
    if (!main) {
        ADD_FAILURE() << "no key for " << chord;
    } else {
        // "A" needs shift and nobody holds it, so it is pressed around the key. In "shift+A" it is
        // already down, and a second press and release would let it go too early.
        const bool addShift = main->shift && !shifted;
        const std::optional<Key> shift = keyFor(0xffe1);
        if (addShift && shift)
            fake(XCB_KEY_PRESS, shift->code);
        fake(XCB_KEY_PRESS, main->code);
        fake(XCB_KEY_RELEASE, main->code);
        if (addShift && shift)
            fake(XCB_KEY_RELEASE, shift->code);
    }
    // Runs even when the main key was not found. A modifier left down would change every later key
    // and click on this display.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        fake(XCB_KEY_RELEASE, *it);
    flush();
    sleepFor(0.03);
}

// Types through key() one byte at a time, so the text should be plain ASCII. Capitals and signs
// get their shift there.
void Display::type(const std::string& text)
{
    for (char c : text) {
        if (c == '\n')
            key("Return");
        else if (c == '\t')
            key("Tab");
        else if (c == ' ')
            key("space");
        else
            key(std::string(1, c) == "+" ? std::string("+") : std::string(1, c));
    }
}

// Desktop

Desktop::Desktop(const DesktopOptions& options) : m_options(options)
{
    // mkdtemp() writes the chosen name over the X's, so this has to be an array that can be
    // written to. Sockets, logs and the runtime folder of the session live in it, which keeps
    // parallel sessions apart.
    char folder[] = "/tmp/pendrels-desktop.XXXXXX";
    if (!mkdtemp(folder)) {
        fail("no folder for the session");
        return;
    }
    // Set only once the folder exists, as the destructor removes whatever this names.
    m_folder = folder;
    mkdir((m_folder + "/runtime").c_str(), 0700);
    if (m_options.wayland) {
        // The compositor wants the bus as it starts, and is the window manager.
        if (!startBus() || !startWaylandServer())
            return;
    } else if (!startServer() || !startBus() || !startWindowManager()) {
        // On X11 the server comes before the bus, which hands the display on to the services it
        // starts; the window manager needs both. The first step that fails ends the chain, and
        // fail() has kept the reason for the caller to ask for.
        return;
    }
    if (!m_options.compositor.empty() && !startCompositor(m_options.compositor))
        return;
    startTray();
}

Desktop::~Desktop()
{
    // The connection is closed while its server still runs.
    m_connection.reset();
    // The last started ends first: the X server goes last.
    while (!m_processes.empty()) {
        m_processes.back()->stop(3);
        m_processes.pop_back();
    }
    if (!m_folder.empty()) {
        // The overload with an error code does not throw, which a destructor must not do; a file
        // that cannot be removed is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

// Keeps the first reason, since later ones tend to follow from it. It returns false so that a step
// can end with `return fail(...)`. `missing` marks a program that is not installed, which lets a
// test skip instead of fail.
bool Desktop::fail(const std::string& why, bool missing)
{
    if (m_failure.empty()) {
        m_failure = why;
        m_missing = missing;
    }
    return false;
}

// Built anew for each call from the display and the bus as they are then, so it is complete only
// after the server and the bus are up. Those two are started with environments of their own.
std::vector<std::string> Desktop::environment() const
{
    std::vector<std::string> variables = {
        "DISPLAY=" + m_display,
        "DBUS_SESSION_BUS_ADDRESS=" + m_bus,
        "XDG_RUNTIME_DIR=" + m_folder + "/runtime",
    };
    if (m_options.wayland) {
        // As a Wayland session sets them: the program chooses X11 itself.
        variables.insert(
            variables.end(),
            {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=" + m_folder + "/runtime/wayland-0", "QT_QPA_PLATFORM"});
    } else {
        variables.insert(variables.end(), {"XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"});
    }
    variables.insert(variables.end(),
                     {
                         // Qt asks the accessibility bus of the session; there is none.
                         "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                         "NO_AT_BRIDGE=1",
                     });
    variables.push_back(m_options.currentDesktop.empty() ? "XDG_CURRENT_DESKTOP"
                                                         : "XDG_CURRENT_DESKTOP=" + m_options.currentDesktop);
    return variables;
}

// Starts a program inside the session; the Desktop owns it and stops it at the end. The reference
// stays valid when more are launched, as the vector holds pointers. Launches with the same name
// append to one log.
Process& Desktop::launch(const std::vector<std::string>& arguments, const std::string& name)
{
    m_processes.push_back(std::make_unique<Process>(arguments, environment(), m_folder + "/" + name + ".log"));
    return *m_processes.back();
}

bool Desktop::startServer()
{
    if (!onPath("Xvfb"))
        return fail("Xvfb is not installed (scripts/install-deps installs it)", true);
    const std::string displayFile = m_folder + "/display";
    // Xvfb writes its display number to the descriptor -displayfd names: a
    // shell opens it, as posix_spawn cannot hand a descriptor above 2 by name.
    const std::string size = std::to_string(m_options.width) + "x" + std::to_string(m_options.height) + "x24";
    // `exec` replaces the shell with Xvfb, so the pid kept here is the server's and stop() reaches
    // it. Without -noreset the server would reset itself whenever its last client leaves.
    m_processes.push_back(std::make_unique<Process>(
        std::vector<std::string>{
            "sh", "-c", "exec Xvfb -displayfd 3 -screen 0 " + size + " -nolisten tcp -noreset 3>'" + displayFile + "'"},
        std::vector<std::string>{}, m_folder + "/xvfb.log"));
    Process& server = *m_processes.back();
    // Also ends when the server dies, so a failed start is reported at once and not after the full
    // 15 seconds.
    if (!waitUntil([&] { return !readAll(displayFile).empty() || !server.running(); }, 15))
        return fail("Xvfb did not start: " + server.output());
    std::string number = readAll(displayFile);
    number.erase(std::remove(number.begin(), number.end(), '\n'), number.end());
    if (number.empty())
        return fail("Xvfb did not start: " + server.output());
    // Xvfb writes a bare number, so "99" becomes the display name ":99".
    m_display = ":" + number;
    m_connection = std::make_unique<Display>(m_display);
    if (!m_connection->connected())
        return fail("no connection to " + m_display);
    return true;
}

// Starts KWin without a real screen, with Xwayland for X11 clients. The bus must be up by now; the
// X connection comes last, as the display number is known only when KWin's session program reports
// it.
bool Desktop::startWaylandServer()
{
    const char* installed = "/usr/bin/kwin_wayland";
    if (access(installed, X_OK) != 0 || !onPath("Xwayland"))
        return fail("kwin_wayland or Xwayland is not installed (make test-desktops installs them)", true);
    // A copy: the installed one carries file capabilities, which a sandbox
    // that allows no new privileges refuses to run.
    const std::string kwin = m_folder + "/kwin_wayland";
    std::error_code copied;
    std::filesystem::copy_file(installed, kwin, copied);
    if (copied || chmod(kwin.c_str(), 0700) != 0)
        return fail("cannot copy kwin_wayland: " + copied.message());
    // The name is written to a .part file that is then renamed into place, so the wait below
    // cannot read half of it. The session program must go on sleeping: with --exit-with-session
    // KWin ends when it does.
    const std::string displayFile = m_folder + "/display";
    // Its session program tells the display of its XWayland, then waits.
    const std::string session = "sh -c 'echo $DISPLAY >" + displayFile + ".part && mv " + displayFile + ".part " +
        displayFile + " && exec sleep infinity'";
    // Not started through launch(), because environment() would point KWin at the very Wayland
    // socket it is to create and at a display that does not exist yet.
    m_processes.push_back(std::make_unique<Process>(
        std::vector<std::string>{kwin, "--virtual", "--xwayland", "--no-lockscreen", "--no-global-shortcuts",
                                 "--socket", m_folder + "/runtime/wayland-0", "--width",
                                 std::to_string(m_options.width), "--height", std::to_string(m_options.height),
                                 "--exit-with-session", session},
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + m_folder + "/runtime", "DBUS_SESSION_BUS_ADDRESS=" + m_bus,
                                 "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
        m_folder + "/kwin.log"));
    Process& server = *m_processes.back();
    if (!waitUntil([&] { return !readAll(displayFile).empty() || !server.running(); }, 30))
        return fail("kwin_wayland did not start: " + server.output());
    std::string number = readAll(displayFile);
    number.erase(std::remove(number.begin(), number.end(), '\n'), number.end());
    if (number.empty())
        return fail("kwin_wayland started no XWayland: " + server.output());
    // Unlike Xvfb's number this is the value of $DISPLAY, which has its colon already.
    m_display = number;
    m_connection = std::make_unique<Display>(m_display);
    if (!m_connection->connected())
        return fail("no connection to " + m_display);
    // Its window manager for X11 clients announces itself as any does.
    if (!waitUntil(
            [&] {
                return !m_connection->cardinals(m_connection->root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW)
                            .empty();
            },
            15))
        return fail("kwin_wayland manages no X11 windows");
    return true;
}

bool Desktop::startBus()
{
    if (!onPath("dbus-daemon"))
        return fail("dbus-daemon is not installed", true);
    const std::string socket = m_folder + "/bus";
    // The address is chosen here instead of being read from the daemon, so it is known before the
    // daemon listens.
    m_bus = "unix:path=" + socket;
    // The services it starts (dconf's among them) share the session's
    // runtime folder and display: a dconf writer with a runtime folder of its
    // own changes settings that no desktop program ever sees change.
    std::vector<std::string> variables = {"XDG_RUNTIME_DIR=" + m_folder + "/runtime"};
    // Under Wayland the bus starts before there is an X display, so its services get none.
    if (!m_display.empty())
        variables.push_back("DISPLAY=" + m_display);
    m_processes.push_back(std::make_unique<Process>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + m_bus},
        variables, m_folder + "/bus.log"));
    Process& bus = *m_processes.back();
    struct stat info {};
    // The socket file shows that the daemon is listening. With --nofork it stays our child, so
    // running() tells the truth about it; the second check catches one that made the socket and
    // then died.
    if (!waitUntil([&] { return stat(socket.c_str(), &info) == 0 || !bus.running(); }, 10) || !bus.running())
        return fail("the session bus did not start: " + bus.output());
    return true;
}

bool Desktop::startWindowManager()
{
    const std::string& wm = m_options.windowManager;
    // No window manager is a valid set-up, not a failure; label() calls it "no-wm".
    if (wm.empty())
        return true;
    if (!onPath(wm))
        return fail(wm + " is not installed (scripts/install-deps installs it)", true);
    std::vector<std::string> arguments = {wm};
    if (wm == "openbox")
        arguments.push_back("--sm-disable");
    else if (wm == "icewm")
        arguments.push_back("--replace");
    else if (wm == "fluxbox") {
        // Its default style sets a desktop picture through fbsetbg, which finds
        // no program for it here and puts up a message window: one that does
        // nothing comes first on the path.
        const std::string bin = m_folder + "/bin";
        mkdir(bin.c_str(), 0700);
        TestEnvironment::writeFile(bin + "/fbsetbg", "#!/bin/sh\nexit 0\n");
        chmod((bin + "/fbsetbg").c_str(), 0700);
        const char* path = std::getenv("PATH");
        arguments = {"env", "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), "fluxbox"};
    }
    Process& manager = launch(arguments, "wm");
    // A window manager announces itself with _NET_SUPPORTING_WM_CHECK.
    const bool ready = waitUntil(
        [&] {
            return !m_connection->cardinals(m_connection->root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW)
                        .empty() ||
                !manager.running();
        },
        15);
    // The wait also ends when the process dies, so being ready is not enough: it must still be
    // running.
    if (!ready || !manager.running())
        return fail(wm + " did not start: " + manager.output());
    return true;
}

bool Desktop::startCompositor(const std::string& program)
{
    if (!onPath(program))
        return fail(program + " is not installed (scripts/install-deps installs it)", true);
    // The old one has to be gone first: only one client can own the selection, and the wait below
    // would take the old owner for the new one.
    stopCompositor();
    Process& compositor = launch({program}, "compositor");
    // Points into m_processes, which owns the process; stopCompositor() clears it.
    m_compositor = &compositor;
    // A compositing manager owns _NET_WM_CM_S0 (xcompmgr takes it with -n too).
    const bool ready =
        waitUntil([&] { return m_connection->selectionOwner("_NET_WM_CM_S0") != 0 || !compositor.running(); }, 10);
    if (!ready || !compositor.running())
        return fail(program + " did not start: " + compositor.output());
    sleepFor(0.2);
    return true;
}

// Does nothing when none runs. The stopped process stays in m_processes until the end, where
// stopping it again returns at once.
void Desktop::stopCompositor()
{
    if (!m_compositor)
        return;
    m_compositor->stop(3);
    m_compositor = nullptr;
    // The server frees the selection when the compositor's connection closes, which may come a
    // little after the process has ended.
    waitUntil([&] { return m_connection->selectionOwner("_NET_WM_CM_S0") == 0; }, 5);
}

// A tray host is ready when it owns the tray selection of screen 0, which is where programs look
// for it. No host asked for counts as success.
bool Desktop::startTray()
{
    const std::string& tray = m_options.trayHost;
    if (tray.empty())
        return true;
    if (!onPath(tray))
        return fail(tray + " is not installed (scripts/install-deps installs it)", true);
    std::vector<std::string> arguments = {tray};
    if (tray == "trayer")
        arguments = {"trayer",  "--edge", "bottom",   "--align", "right",         "--widthtype", "pixel",
                     "--width", "120",    "--height", "26",      "--SetDockType", "true"};
    Process& host = launch(arguments, "tray");
    const bool ready =
        waitUntil([&] { return m_connection->selectionOwner("_NET_SYSTEM_TRAY_S0") != 0 || !host.running(); }, 10);
    if (!ready || !host.running())
        return fail(tray + " did not start: " + host.output());
    return true;
}

// Pendrels

Pendrels::Pendrels(Desktop& desktop, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment)
    : m_desktop(desktop)
{
    // The program's arguments follow its path, and the caller's variables follow those of the
    // session. The log is appended to, so a second start on the same desktop sees the first one's
    // lines in output() and fault().
    std::vector<std::string> argv = {binary()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables = desktop.environment();
    variables.insert(variables.end(), environment.begin(), environment.end());
    m_process = std::make_unique<Process>(argv, variables, desktop.folder() + "/pendrels.log");
}

Pendrels::~Pendrels()
{
    // Gives the program ten seconds to end by itself after SIGTERM before it is killed. After
    // quit() has seen it end this does nothing.
    m_process->stop(10);
}

std::string Pendrels::binary()
{
    // Another build's program (a release build, main's) with the same tests.
    if (const char* chosen = std::getenv("PENDRELS_PROGRAM"))
        return chosen;
    // The macro has to be a string literal, since it is joined to the rest as the code is
    // compiled.
    return PENDRELS_BINARY_DIR "/bin/pendrels";
}

// The program's windows are those whose _NET_WM_PID is its process id, in the bottom-first order
// of Display::windows(). Windows of processes it starts are not among them.
std::vector<Window> Pendrels::windows() const
{
    std::vector<Window> own;
    for (const Window& window : m_desktop.display().windows())
        if (window.pid == m_process->pid())
            own.push_back(window);
    return own;
}

// The pattern may match anywhere in the title, so an exact title needs anchors, as in
// "^Pendrels$". The result is a snapshot from the moment of the match; empty when time runs out.
std::optional<Window> Pendrels::waitForWindow(const std::string& titlePattern, double seconds) const
{
    const QRegularExpression pattern(QString::fromStdString(titlePattern));
    std::optional<Window> found;
    waitUntil(
        [&] {
            for (const Window& window : windows())
                if (pattern.match(QString::fromStdString(window.title)).hasMatch()) {
                    found = window;
                    return true;
                }
            return false;
        },
        seconds);
    return found;
}

// True at once when no window matches to begin with, so it proves a closing only after the window
// has been seen.
bool Pendrels::waitUntilGone(const std::string& titlePattern, double seconds) const
{
    const QRegularExpression pattern(QString::fromStdString(titlePattern));
    return waitUntil(
        [&] {
            for (const Window& window : windows())
                if (pattern.match(QString::fromStdString(window.title)).hasMatch())
                    return false;
            return true;
        },
        seconds);
}

// Looks at the program's own windows alone: one of another program lying above the point does not
// change the answer.
std::optional<Window> Pendrels::windowAt(QPoint point) const
{
    std::optional<Window> top;
    for (const Window& window : windows())
        if (window.frame.contains(point))
            top = window;   // bottom first: the last one is on top
    return top;
}

// Starts the program a second time beside the running one and gives its exit status, or -1 if it
// is still there after the time given; it is then killed as `second` goes out of scope. The
// counter gives each start its own log.
int Pendrels::handOff(const std::vector<std::string>& arguments, double seconds)
{
    std::vector<std::string> argv = {binary()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process second(argv, m_desktop.environment(),
                   m_desktop.folder() + "/handoff-" + std::to_string(++m_handOffs) + ".log");
    if (!second.waitFor(seconds))
        return -1;
    return second.exitStatus();
}

// True only for an exit with status 0, also when the program had ended before the call. When time
// runs out the program is left running, and the destructor deals with it.
bool Pendrels::quit(double seconds)
{
    if (!m_process->running())
        return m_process->exitStatus() == 0;
    m_process->signal(SIGTERM);
    if (!m_process->waitFor(seconds))
        return false;
    return m_process->exitStatus() == 0;
}

// What went wrong in the program, or empty: first a sanitizer's report in the log, then a signal
// it died of. The signal is known only after the end was seen through quit() or another call that
// polls the process.
std::string Pendrels::fault() const
{
    const std::string log = m_process->output();
    for (const char* marker :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ERROR: UndefinedBehaviorSanitizer"}) {
        const size_t at = log.find(marker);
        // Takes 200 characters before the marker for context, or what there is: a marker at 150
        // starts the excerpt at 0. The cap of 6000 keeps the test's message readable.
        if (at != std::string::npos)
            return log.substr(at > 200 ? at - 200 : 0, 6000);
    }
    // SIGTERM and SIGKILL are what this driver sends to end the program, so they do not count as a
    // crash.
    if (m_process->terminatingSignal() != 0 && m_process->terminatingSignal() != SIGTERM &&
        m_process->terminatingSignal() != SIGKILL)
        return "ended by signal " + std::to_string(m_process->terminatingSignal()) + "\n" +
            log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    return {};
}

// Home

namespace Home {

std::string path()
{
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::string dataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // The temporary string behind c_str() lives until the end of the whole expression, by when
    // std::string has copied it.
    return std::string(data ? data : (path() + "/.local/share").c_str()) + "/Pendrels";
}

std::string downloads()
{
    const std::string folder = path() + "/Downloads";
    // The folder may exist already; mkdir() then fails without harm, so its result is not looked
    // at.
    mkdir(folder.c_str(), 0700);
    return folder;
}

std::string preferencesFile(const std::string& domain)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return std::string(config ? config : (path() + "/.config").c_str()) + "/Pendrels/" + domain + ".plist";
}

}   // namespace Home

// Makes a small pendrel that runs a shell script, and returns its folder. The name and extraKeys
// go into the XML as they are, so the caller has to escape them; extraKeys must be whole key and
// value pairs, as it lands inside the dict.
std::string writeBundle(const std::string& folder, const std::string& name, const std::string& script, int refresh,
                        const std::string& extraKeys)
{
    const std::string bundle = folder + "/" + name + ".pendrel";
    std::filesystem::create_directories(bundle);
    TestEnvironment::writeFile(bundle + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                               "<plist version=\"1.0\"><dict>\n"
                               "<key>name</key><string>" +
                                   name +
                                   "</string>\n"
                                   "<key>script</key><string>script.sh</string>\n"
                                   "<key>output</key><integer>2</integer>\n"
                                   "<key>refreshKind</key><integer>1</integer>\n"
                                   "<key>refresh</key><integer>" +
                                   std::to_string(refresh) +
                                   "</integer>\n"
                                   "<key>timeout</key><real>10</real>\n"
                                   "<key>textColor</key><array><real>1</real><real>1</real><real>1</real>"
                                   "<real>1</real></array>\n" +
                                   extraKeys + "</dict></plist>\n");
    TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\n" + script + "\n");
    // The script is run through its first line, which needs the executable bit.
    chmod((bundle + "/script.sh").c_str(), 0755);
    return bundle;
}

// Saves a picture under the running test's folder and returns its path. The counter goes on
// through the whole test process, not per test, so the numbers show the order in which pictures
// were taken.
std::string saveShot(const QImage& image, const std::string& name)
{
    const char* chosen = std::getenv("PENDRELS_PROGRAM_SHOTS");
    const std::string base = chosen ? chosen : PENDRELS_BINARY_DIR "/program-shots";
    const std::string folder = base + "/" + testName();
    QDir().mkpath(QString::fromStdString(folder));
    static int counter = 0;
    char prefix[8];
    // The remainder keeps the prefix at two digits, within the buffer: the 100th picture is "00-"
    // and the next "01-".
    std::snprintf(prefix, sizeof prefix, "%02d-", ++counter % 100);
    const std::string file = folder + "/" + prefix + name + ".png";
    image.save(QString::fromStdString(file));
    return file;
}

int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    // Images of different size cannot be compared pixel by pixel, so the larger area is returned,
    // as if every pixel differed.
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A pixel counts once however many channels differ. With a tolerance of 8 a difference
            // of 8 still passes and 9 counts; alpha is ignored.
            count += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return count;
}

// Each channel must lie within the tolerance, the limit included. For 0xff00ff and 8 the pixel
// (250, 6, 250) counts and (250, 9, 250) does not. A null image gives 0.
int pixelsNear(const QImage& image, uint32_t color, int tolerance)
{
    const int r = int((color >> 16) & 0xFF);
    const int g = int((color >> 8) & 0xFF);
    const int b = int(color & 0xFF);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += std::abs(qRed(p) - r) <= tolerance && std::abs(qGreen(p) - g) <= tolerance &&
                std::abs(qBlue(p) - b) <= tolerance;
        }
    return count;
}

int brightPixels(const QImage& image, int threshold)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Requires all three channels above the threshold, so this finds white and light grey;
            // a pure yellow has no blue and does not count.
            count += qRed(p) > threshold && qGreen(p) > threshold && qBlue(p) > threshold;
        }
    return count;
}

// Waits for a window that was not in `before`, compared by id since titles and places may change.
// Take `before` ahead of the action that opens the window, or a quick one is counted as old.
std::optional<Window> Pendrels::waitForNewWindow(const std::vector<Window>& before,
                                                 const std::function<bool(const Window&)>& wanted, double seconds) const
{
    std::optional<Window> found;
    waitUntil(
        [&] {
            for (const Window& window : windows()) {
                const bool old = std::any_of(before.begin(), before.end(),
                                             [&](const Window& earlier) { return earlier.id == window.id; });
                if (!old && wanted(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        seconds);
    return found;
}

int linesOf(const std::string& path)
{
    std::ifstream in(path);
    int count = 0;
    // A last line without a newline counts too. A file that cannot be opened gives 0, so a
    // script's log can be polled before it exists.
    for (std::string line; std::getline(in, line);)
        ++count;
    return count;
}

}   // namespace Program
