// EWMH hints and the bottom of the stack on X11.
//
// Under most window managers the desktop band's windows are override
// redirect: no window manager manages them, so none hides them when the
// desktop is shown or clicked, none lists them in a taskbar or pager, and
// they stay on every workspace. Keeping them at the bottom is this file's
// work: after every change of the stack of top-level windows
// (SubstructureNotify on the root window, read on a connection of our own)
// they are put back above the desktop environment's desktop windows
// (_NET_WM_WINDOW_TYPE_DESKTOP) and below every managed window, unless they
// already are; so two programs doing the same never fight. Under the
// managers that paint such windows above all others they are managed
// instead (the header says how). Requests about our windows go through Qt's
// connection, which made them.
#include "Platform/AppKit/X11/X11WindowLevels.h"

#include "Platform/CoreFoundation/CFRunLoop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace X11WindowLevels {

namespace {

xcb_connection_t* qtConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != "xcb")
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    static std::unordered_map<std::string, xcb_atom_t> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    cache.emplace(name, value);
    return value;
}

xcb_window_t rootOf(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

constexpr uint32_t allWorkspaces = 0xFFFFFFFF;

// A request about the window to the window manager; source 1: a program's.
void sendToRoot(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, std::vector<uint32_t> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (size_t i = 0; i < data.size() && i < 5; ++i)
        message.data.data32[i] = data[i];
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

void sendState(xcb_connection_t* connection, xcb_window_t window, bool on, xcb_atom_t first, xcb_atom_t second)
{
    sendToRoot(connection, window, atom(connection, "_NET_WM_STATE"), {on ? 1u : 0u, first, second, 1});
}

std::function<std::vector<uint32_t>()>& desktopWindows()
{
    static auto* callback = new std::function<std::vector<uint32_t>()>;
    return *callback;
}

// The top-level windows (children of the root) that hold the windows, none
// for a window that is gone. Asked all at once, level by level: a round trip
// for each level of nesting, not for each window, whatever the number of
// windows on the screen.
std::vector<xcb_window_t> topLevelsOf(xcb_connection_t* connection, const std::vector<uint32_t>& windows,
                                      xcb_window_t root)
{
    std::vector<xcb_window_t> at(windows.begin(), windows.end());
    std::vector<xcb_window_t> top(windows.size(), XCB_WINDOW_NONE);
    std::vector<size_t> open;
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i] != XCB_WINDOW_NONE)
            open.push_back(i);
    for (int depth = 0; depth < 16 && !open.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(open.size());
        for (size_t i : open)
            cookies.push_back(xcb_query_tree(connection, at[i]));
        std::vector<size_t> next;
        for (size_t k = 0; k < open.size(); ++k) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, cookies[k], nullptr);
            if (!tree)
                continue;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            const size_t i = open[k];
            if (parent == root || parent == XCB_WINDOW_NONE)
                top[i] = at[i];
            else {
                at[i] = parent;
                next.push_back(i);
            }
        }
        open = std::move(next);
    }
    return top;
}

// The root's children, bottom first, and the managed windows other than
// ours with their top-level windows and types: a few round trips in all.
struct Screen {
    std::vector<xcb_window_t> stack;
    std::vector<uint32_t> clients;
    std::vector<xcb_window_t> tops;   // each client's
    std::vector<std::vector<uint32_t>> types;   // each client's _NET_WM_WINDOW_TYPE
    bool ok = false;
};

Screen screenOf(xcb_connection_t* connection, const std::unordered_set<uint32_t>& own)
{
    Screen screen;
    const xcb_window_t root = rootOf(connection);
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(connection, root);
    const std::vector<uint32_t> clients = valuesOf(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, treeCookie, nullptr);
    if (!tree)
        return screen;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    screen.stack.assign(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (uint32_t client : clients)
        if (!own.count(client))
            screen.clients.push_back(client);
    // The types go out before the first level of the tree comes back.
    std::vector<xcb_get_property_cookie_t> typeCookies;
    typeCookies.reserve(screen.clients.size());
    for (uint32_t client : screen.clients)
        typeCookies.push_back(
            xcb_get_property(connection, 0, client, atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 4096));
    screen.tops = topLevelsOf(connection, screen.clients, root);
    screen.types.resize(screen.clients.size());
    for (size_t i = 0; i < screen.clients.size(); ++i)
        screen.types[i] = valuesOf(xcb_get_property_reply(connection, typeCookies[i], nullptr));
    screen.ok = true;
    return screen;
}

bool isDesktopType(xcb_connection_t* connection, const std::vector<uint32_t>& types)
{
    return std::find(types.begin(), types.end(), atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP")) != types.end();
}

// The watcher of the stack: a connection of our own that hears every
// change of the root window's children.
struct Watcher {
    xcb_connection_t* connection = nullptr;
    QSocketNotifier* notifier = nullptr;
    QTimer* pending = nullptr;   // a restack soon, once per pass
    // A restack of unmanaged windows asks about every window on the
    // screen: in a burst of changes (a program mapping many windows) one
    // every kRestackSpacing.
    QElapsedTimer restacked;
    bool managerKnown = false;
    bool managed = false;   // desktopWindowsManaged()
    std::function<void()> managerChanged;
};

Watcher& watcher()
{
    static auto* instance = new Watcher;
    return *instance;
}

constexpr int kRestackSpacing = 100;   // ms

void restackSoon()
{
    Watcher& w = watcher();
    if (!w.pending) {
        w.pending = new QTimer;   // lives as long as the process
        w.pending->setSingleShot(true);
        w.pending->setInterval(0);
        QObject::connect(w.pending, &QTimer::timeout, [] {
            watcher().restacked.start();
            restackDesktopWindows();
        });
    }
    if (w.pending->isActive())
        return;
    // A manager that keeps the desktop windows may drop their states as
    // it restacks them: those are given back at once.
    const qint64 since = w.restacked.isValid() && !w.managed ? w.restacked.elapsed() : kRestackSpacing;
    w.pending->start(int(std::max<qint64>(0, kRestackSpacing - since)));
}

// The window manager's name (_NET_WM_NAME of its _NET_SUPPORTING_WM_CHECK
// window); empty with none.
std::string managerName(xcb_connection_t* connection)
{
    const xcb_window_t root = rootOf(connection);
    const std::vector<uint32_t> check =
        cardinals(connection, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.empty())
        return {};
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, check.front(), atom(connection, "_NET_WM_NAME"),
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                               nullptr);
    std::string name;
    if (reply && reply->format == 8)
        name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name;
}

bool paintsUnmanagedOnTop(const std::string& manager)
{
    // xfwm4's compositor never draws the unmanaged windows that were there
    // before it started, and stacks its desktop window above them.
    for (const char* name : {"KWin", "Mutter", "GNOME Shell", "Muffin", "Gala", "Budgie", "Xfwm4"})
        if (manager.find(name) != std::string::npos)
            return true;
    return false;
}

void checkManager()
{
    Watcher& w = watcher();
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    const bool managed = paintsUnmanagedOnTop(managerName(connection));
    const bool changed = w.managerKnown && managed != w.managed;
    w.managerKnown = true;
    w.managed = managed;
    if (changed && w.managerChanged)
        w.managerChanged();
}

void startWatching()
{
    Watcher& w = watcher();
    if (w.connection)
        return;
    w.connection = xcb_connect(nullptr, nullptr);
    if (!w.connection || xcb_connection_has_error(w.connection)) {
        if (w.connection)
            xcb_disconnect(w.connection);
        w.connection = nullptr;
        return;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(w.connection, rootOf(w.connection), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(w.connection);
    w.notifier = new QSocketNotifier(xcb_get_file_descriptor(w.connection), QSocketNotifier::Read);
    QObject::connect(w.notifier, &QSocketNotifier::activated, [] {
        bool changed = false, manager = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(watcher().connection)) {
            switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY:
                if (reinterpret_cast<xcb_property_notify_event_t*>(event)->atom ==
                    atom(watcher().connection, "_NET_SUPPORTING_WM_CHECK"))
                    manager = true;
                changed = true;
                break;
            case XCB_CONFIGURE_NOTIFY:
            case XCB_MAP_NOTIFY:
            case XCB_CREATE_NOTIFY:
            case XCB_REPARENT_NOTIFY:
                changed = true;
                break;
            default:
                break;
            }
            std::free(event);
        }
        if (manager)
            checkManager();
        if (changed)
            restackSoon();
    });
}

// The topmost viewable desktop window of another program, 0 when none.
xcb_window_t desktopWindow(xcb_connection_t* connection, const std::unordered_set<uint32_t>& own)
{
    const Screen screen = screenOf(connection, own);
    xcb_window_t best = XCB_WINDOW_NONE;
    long bestIndex = -1;
    for (size_t i = 0; i < screen.clients.size(); ++i) {
        if (!isDesktopType(connection, screen.types[i]))
            continue;
        const auto at = std::find(screen.stack.begin(), screen.stack.end(), screen.tops[i]);
        const long index = at == screen.stack.end() ? -1 : long(at - screen.stack.begin());
        if (index > bestIndex) {
            best = screen.clients[i];
            bestIndex = index;
        }
    }
    return best;
}

// Managed: each window a transient of the desktop window (or of none), and
// with the states of the desktop's windows, which a manager that took the
// window over from being unmanaged may have dropped.
void keepWithDesktop(xcb_connection_t* connection, const std::vector<uint32_t>& ours)
{
    const std::unordered_set<uint32_t> own(ours.begin(), ours.end());
    const xcb_window_t desktop = desktopWindow(connection, own);
    const std::vector<uint32_t> clients =
        cardinals(connection, rootOf(connection), atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    // Only KWin wants the workspace of all asked for; fluxbox takes that
    // number for a workspace of its own and moves the window there.
    const bool askForAllWorkspaces = managerName(connection).find("KWin") != std::string::npos;
    // Each window's properties asked all at once: a round trip in all, not
    // three for each window at every change of the screen's windows.
    struct Asked {
        uint32_t window;
        bool managed;
        xcb_get_property_cookie_t states, workspace, transient;
    };
    std::vector<Asked> asked;
    asked.reserve(ours.size());
    for (uint32_t window : ours) {
        Asked each{window, std::find(clients.begin(), clients.end(), window) != clients.end(), {}, {}, {}};
        if (each.managed) {
            each.states =
                xcb_get_property(connection, 0, window, atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 4096);
            each.workspace = xcb_get_property(connection, 0, window, atom(connection, "_NET_WM_DESKTOP"),
                                              XCB_ATOM_CARDINAL, 0, 4096);
        }
        each.transient = xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 4096);
        asked.push_back(each);
    }
    for (const Asked& each : asked) {
        if (!each.managed)
            continue;
        const std::vector<uint32_t> states = valuesOf(xcb_get_property_reply(connection, each.states, nullptr));
        // KWin keeps no sticky state: a window on every workspace has the
        // workspace of all, which only a request for it gives a window that
        // was unmanaged when it was mapped.
        const std::vector<uint32_t> workspace = valuesOf(xcb_get_property_reply(connection, each.workspace, nullptr));
        const bool everywhere =
            std::find(states.begin(), states.end(), atom(connection, "_NET_WM_STATE_STICKY")) != states.end() ||
            (!workspace.empty() && workspace.front() == allWorkspaces);
        const bool has =
            std::find(states.begin(), states.end(), atom(connection, "_NET_WM_STATE_SKIP_TASKBAR")) != states.end() &&
            everywhere;
        if (!has)
            applyHints(each.window, {true, true, true}, true);
        if (!everywhere && askForAllWorkspaces)
            sendToRoot(connection, each.window, atom(connection, "_NET_WM_DESKTOP"), {allWorkspaces, 1});
    }
    for (const Asked& each : asked) {
        const std::vector<uint32_t> now = valuesOf(xcb_get_property_reply(connection, each.transient, nullptr));
        const xcb_window_t current = now.empty() ? xcb_window_t(XCB_WINDOW_NONE) : now.front();
        if (current == desktop)
            continue;
        if (desktop == XCB_WINDOW_NONE)
            xcb_delete_property(connection, each.window, XCB_ATOM_WM_TRANSIENT_FOR);
        else
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, each.window, XCB_ATOM_WM_TRANSIENT_FOR,
                                XCB_ATOM_WINDOW, 32, 1, &desktop);
    }
    xcb_flush(connection);
}

}   // namespace

bool available()
{
    return qtConnection() != nullptr;
}

void applyHints(uint32_t window, const Hints& hints, bool mapped)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !window)
        return;
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    // KDE's own: the others leave windows out of the switcher that skip the taskbar.
    const xcb_atom_t skipSwitcher = atom(connection, "_KDE_NET_WM_STATE_SKIP_SWITCHER");
    const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
    if (mapped) {
        sendState(connection, window, hints.skipTaskbar, skipTaskbar, skipPager);
        sendState(connection, window, hints.sticky, sticky, XCB_ATOM_NONE);
        sendState(connection, window, hints.skipSwitcher, skipSwitcher, XCB_ATOM_NONE);
        xcb_flush(connection);
        return;
    }
    // Before the map: the window manager reads the properties as it is
    // mapped. Qt merges its own states into what it finds.
    std::vector<uint32_t> states = cardinals(connection, window, state, XCB_ATOM_ATOM);
    auto set = [&states](xcb_atom_t value, bool on) {
        states.erase(std::remove(states.begin(), states.end(), value), states.end());
        if (on)
            states.push_back(value);
    };
    set(skipTaskbar, hints.skipTaskbar);
    set(skipPager, hints.skipTaskbar);
    set(sticky, hints.sticky);
    set(skipSwitcher, hints.skipSwitcher);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    // The state alone says "on every workspace": fluxbox takes a
    // _NET_WM_DESKTOP of all workspaces for a workspace number and gives
    // the window a size no screen has.
    xcb_delete_property(connection, window, desktop);
    xcb_flush(connection);
}

bool desktopWindowsManaged()
{
    Watcher& w = watcher();
    if (!w.managerKnown) {
        startWatching();
        checkManager();
    }
    return w.managed;
}

void setManagerObserver(std::function<void()> changed)
{
    watcher().managerChanged = std::move(changed);
}

void setDesktopWindows(std::function<std::vector<uint32_t>()> windows)
{
    desktopWindows() = std::move(windows);
}

namespace {

int& holds()
{
    static int count = 0;
    return count;
}

bool& restackAsked()
{
    static bool asked = false;
    return asked;
}

}   // namespace

void holdRestacks()
{
    ++holds();
}

void releaseRestacks()
{
    if (holds() > 0 && --holds() == 0 && restackAsked()) {
        restackAsked() = false;
        restackDesktopWindows();
    }
}

void restackDesktopWindows()
{
    if (holds() > 0) {
        restackAsked() = true;
        return;
    }
    xcb_connection_t* connection = qtConnection();
    if (!connection || !desktopWindows())
        return;
    const std::vector<uint32_t> ours = desktopWindows()();
    if (ours.empty())
        return;
    startWatching();
    if (desktopWindowsManaged()) {
        keepWithDesktop(connection, ours);
        return;
    }
    const std::unordered_set<uint32_t> own(ours.begin(), ours.end());
    const Screen screen = screenOf(connection, own);
    if (!screen.ok)
        return;
    const std::vector<xcb_window_t>& stack = screen.stack;
    auto indexOf = [&stack](xcb_window_t window) {
        auto it = std::find(stack.begin(), stack.end(), window);
        return it == stack.end() ? -1 : int(it - stack.begin());
    };

    // The desktop environment's desktop windows and every managed window,
    // as the top-level windows that hold them.
    int topDesktop = -1;
    int lowestManaged = int(stack.size());
    for (size_t i = 0; i < screen.clients.size(); ++i) {
        const int index = indexOf(screen.tops[i]);
        if (index < 0)
            continue;
        if (isDesktopType(connection, screen.types[i]))
            topDesktop = std::max(topDesktop, index);
        else
            lowestManaged = std::min(lowestManaged, index);
    }
    // Already in place: above the desktop windows, below the managed ones,
    // and in our order.
    bool inPlace = true;
    int previous = topDesktop;
    for (uint32_t window : ours) {
        const int index = indexOf(window);
        if (index < 0)
            continue;
        if (index <= previous || index >= lowestManaged) {
            inPlace = false;
            break;
        }
        previous = index;
    }
    if (inPlace)
        return;
    xcb_window_t below = topDesktop >= 0 ? stack[size_t(topDesktop)] : xcb_window_t(XCB_WINDOW_NONE);
    for (uint32_t window : ours) {
        if (indexOf(window) < 0)
            continue;
        if (below == XCB_WINDOW_NONE) {
            const uint32_t mode = XCB_STACK_MODE_BELOW;
            xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        } else {
            const uint32_t values[] = {below, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
        below = window;
    }
    xcb_flush(connection);
}

std::vector<uint32_t> valuesOf(xcb_get_property_reply_t* reply)
{
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return valuesOf(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr));
}

}   // namespace X11WindowLevels
