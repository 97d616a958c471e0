// Processes by their windows, from the window manager's EWMH properties on
// a connection of our own, opened on first use.
#include "Platform/Carbon/Processes.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

xcb_connection_t* connection()
{
    static xcb_connection_t* const kConnection = []() -> xcb_connection_t* {
        if (!std::getenv("DISPLAY"))
            return nullptr;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (c && xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        return c;
    }();
    return kConnection;
}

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

std::vector<uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_connection_t* c = connection();
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

pid_t pidOfWindow(xcb_window_t window)
{
    const std::vector<uint32_t> pid = cardinals(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    return pid.empty() ? 0 : pid_t(pid.front());
}

// Managed windows, front first.
std::vector<xcb_window_t> windowsFrontFirst()
{
    std::vector<uint32_t> stacking = cardinals(root(), atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    std::reverse(stacking.begin(), stacking.end());
    return stacking;
}

// Processes with windows, front first, each once.
std::vector<pid_t> processesFrontFirst()
{
    std::vector<pid_t> pids;
    if (!connection()) {
        pids.push_back(getpid());
        return pids;
    }
    for (xcb_window_t window : windowsFrontFirst()) {
        const pid_t pid = pidOfWindow(window);
        if (pid > 0 && std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
    }
    return pids;
}

bool processExists(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

pid_t pidOf(const ProcessSerialNumber* psn)
{
    if (psn->highLongOfPSN != 0)
        return 0;
    if (psn->lowLongOfPSN == kCurrentProcess)
        return getpid();
    return pid_t(psn->lowLongOfPSN);
}

}   // namespace

OSErr GetCurrentProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    *psn = ProcessSerialNumber{0, UInt32(getpid())};
    return noErr;
}

OSErr GetFrontProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    if (!connection())
        return GetCurrentProcess(psn);
    const std::vector<uint32_t> active = cardinals(root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    const pid_t pid = active.empty() || active.front() == XCB_WINDOW_NONE ? 0 : pidOfWindow(active.front());
    if (pid <= 0) {
        *psn = ProcessSerialNumber{0, kNoProcess};
        return procNotFound;
    }
    *psn = ProcessSerialNumber{0, UInt32(pid)};
    return noErr;
}

OSErr GetNextProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    const std::vector<pid_t> pids = processesFrontFirst();
    size_t next = 0;
    if (!(psn->highLongOfPSN == 0 && psn->lowLongOfPSN == kNoProcess)) {
        const pid_t current = pidOf(psn);
        auto it = std::find(pids.begin(), pids.end(), current);
        next = it == pids.end() ? pids.size() : size_t(it - pids.begin()) + 1;
    }
    if (next >= pids.size()) {
        *psn = ProcessSerialNumber{0, kNoProcess};
        return procNotFound;
    }
    *psn = ProcessSerialNumber{0, UInt32(pids[next])};
    return noErr;
}

OSErr SetFrontProcess(const ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    const pid_t pid = pidOf(psn);
    if (!processExists(pid))
        return procNotFound;
    if (!connection())
        return pid == getpid() ? noErr : procNotFound;
    for (xcb_window_t window : windowsFrontFirst()) {
        if (pidOfWindow(window) != pid)
            continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;   // a pager's request: window managers honour it
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection(), 0, root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection());
        return noErr;
    }
    return procNotFound;
}

OSStatus GetProcessForPID(pid_t pid, ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    if (!processExists(pid)) {
        *psn = ProcessSerialNumber{0, kNoProcess};
        return procNotFound;
    }
    *psn = ProcessSerialNumber{0, UInt32(pid)};
    return noErr;
}
