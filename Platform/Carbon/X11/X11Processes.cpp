// Processes by their windows, from the window manager's EWMH properties on
// a connection of our own, opened on first use; the Process Manager
// (Processes.cpp) asks them through ProcessesDetail::WindowSystem.
#include "Platform/Carbon/Processes.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The static initialiser connects once, so a failed attempt is remembered too: nullptr stays for
// the rest of the run and nothing retries. The helpers below pass the result to xcb unchecked, so
// available() has to have answered true before the other queries are made.
xcb_connection_t* connection()
{
    static xcb_connection_t* const kConnection = []() -> xcb_connection_t* {
        if (!std::getenv("DISPLAY"))
            return nullptr;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        // xcb_connect reports failure as an error state on a connection object, and that object
        // still has to be disconnected to free it.
        if (c && xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        return c;
    }();
    return kConnection;
}

// The 0 (only_if_exists) makes the server create a missing atom, so XCB_ATOM_NONE comes back just
// when the request got no reply. Nothing is cached: each call is a round trip.
xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// A missing property, one of another type and a failed request all come back as an empty vector,
// so callers test for empty, not for an error. The limit of 4096 counts 32-bit units; values past
// it are cut off.
std::vector<uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_connection_t* c = connection();
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: three windows arrive as 12 bytes, and 12 / 4 gives 3 values. The
        // copy has to be made before the reply is freed.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Returns 0 when the window carries no process id; processesFrontFirst() drops such windows.
pid_t pidOfWindow(xcb_window_t window)
{
    const std::vector<uint32_t> pid = cardinals(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    return pid.empty() ? 0 : pid_t(pid.front());
}

// Managed windows, front first.
std::vector<xcb_window_t> windowsFrontFirst()
{
    std::vector<uint32_t> stacking = cardinals(root(), atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    // EWMH orders this list bottom to top, so {A, B, C} with C in front becomes {C, B, A}.
    std::reverse(stacking.begin(), stacking.end());
    return stacking;
}

// Processes with windows, front first, each once.
std::vector<pid_t> processesFrontFirst()
{
    std::vector<pid_t> pids;
    for (xcb_window_t window : windowsFrontFirst()) {
        const pid_t pid = pidOfWindow(window);
        // Searching before adding keeps each process at the place of its frontmost window: windows
        // of 7, 9, 7 give {7, 9}.
        if (pid > 0 && std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
    }
    return pids;
}

// Keeps the front-first order, which activate() relies on when it takes front() as the window to
// raise.
std::vector<xcb_window_t> windowsOf(pid_t pid)
{
    std::vector<xcb_window_t> owned;
    for (xcb_window_t window : windowsFrontFirst())
        if (pidOfWindow(window) == pid)
            owned.push_back(window);
    return owned;
}

// The message goes to the root window with the substructure masks because that is where a window
// manager listens; `window` only names its subject. The event is just queued, so callers flush
// afterwards.
void sendToRoot(xcb_window_t window, xcb_atom_t type, uint32_t first, uint32_t second)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    xcb_send_event(connection(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

bool minimised(xcb_window_t window)
{
    const std::vector<uint32_t> state = cardinals(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    return std::find(state.begin(), state.end(), atom("_NET_WM_STATE_HIDDEN")) != state.end();
}

// Holds no state of its own: each query reads the properties afresh, and a process without managed
// windows cannot be found here.
class X11WindowSystem final : public ProcessesDetail::WindowSystem {
public:
    bool available() override { return connection() != nullptr; }
    std::vector<pid_t> processesFrontFirst() override { return ::processesFrontFirst(); }
    pid_t activeProcess() override
    {
        const std::vector<uint32_t> active = cardinals(root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        // The property may be absent or hold the null window when nothing is active; both give 0.
        return active.empty() || active.front() == XCB_WINDOW_NONE ? 0 : pidOfWindow(active.front());
    }
    bool activate(pid_t pid) override
    {
        const std::vector<xcb_window_t> owned = windowsOf(pid);
        if (owned.empty())
            return false;
        // Source 2 is a pager's request: window managers honour it.
        sendToRoot(owned.front(), atom("_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME);
        // xcb buffers requests, so without the flush the message could wait until some later call
        // sends it. The true below says that the request was made, not that the window manager
        // obeyed.
        xcb_flush(connection());
        return true;
    }
    bool isHidden(pid_t pid) override
    {
        const std::vector<xcb_window_t> owned = windowsOf(pid);
        // all_of is true for an empty list, so the first test keeps a process without windows from
        // counting as hidden.
        return !owned.empty() && std::all_of(owned.begin(), owned.end(), minimised);
    }
    bool setHidden(pid_t pid, bool hidden) override
    {
        const std::vector<xcb_window_t> owned = windowsOf(pid);
        for (xcb_window_t window : owned) {
            if (hidden)
                sendToRoot(window, atom("WM_CHANGE_STATE"), 3, 0);   // IconicState (ICCCM 4.1.4)
            else
                sendToRoot(window, atom("_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME);
        }
        // One flush after the loop sends the messages for all the windows together.
        xcb_flush(connection());
        return !owned.empty();
    }
};

}   // namespace

// Building the object does not connect; that waits for the first query that reaches connection().
ProcessesDetail::WindowSystem& ProcessesDetail::x11WindowSystem()
{
    static X11WindowSystem system;
    return system;
}
