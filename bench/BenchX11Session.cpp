/*
 * Starts a private X server and then a window manager as child processes, and stops both on
 * destruction. The constructor's order is fixed: the server has to report its display number
 * before the manager can be given a DISPLAY, and the manager has to announce itself on the root
 * window before the session counts as up. A failure leaves its reason in m_failure and ends
 * whatever had been started by then.
 */
#include "bench/BenchX11Session.h"

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

pid_t spawn(const std::vector<std::string>& arguments, const std::string& display, int keepOpen = -1)
{
    const pid_t pid = fork();
    // A failed fork also returns here, as -1, which end() later ignores.
    if (pid != 0)
        return pid;
    // A process group of its own lets end() signal the child together with whatever it forks,
    // through the negative pid.
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // Clears close-on-exec, so that the descriptor named in the server's arguments is still open
    // after execvp.
    if (keepOpen >= 0)
        fcntl(keepOpen, F_SETFD, 0);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void end(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    int status = 0;
    // At most 100 polls 20 ms apart, about two seconds of grace after SIGTERM.
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // If the loop has already reaped the child, this call returns -1 rather than 0 and SIGKILL is
    // skipped.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

}   // namespace

BenchX11Session::BenchX11Session(int width, int height)
{
    // The server picks a free display and writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0) {
        m_failure = "no pipe";
        return;
    }
    m_server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                     "", fds[1]);
    // With the parent's copy closed, a server that dies closes the last write end, and the read
    // below sees end of file instead of waiting out the timeout.
    close(fds[1]);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    char c = 0;
    // The ten seconds apply to each byte, not to the whole number.
    while (poll(&readable, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        m_failure = "Xvfb did not start";
        end(m_server);
        return;
    }
    m_display = ":" + number;
    m_windowManager = spawn({"openbox", "--sm-disable"}, m_display);
    if (!waitForWindowManager()) {
        m_failure = "openbox did not start";
        end(m_windowManager);
        end(m_server);
    }
}

BenchX11Session::~BenchX11Session()
{
    end(m_windowManager);
    end(m_server);
}

// The manager is up once the root names its check window.
bool BenchX11Session::waitForWindowManager()
{
    xcb_connection_t* connection = xcb_connect(m_display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    bool up = false;
    // Up to 500 tries 20 ms apart, about ten seconds; a null atom reply skips the loop and reports
    // failure.
    for (int i = 0; atom && i < 500 && !up; ++i) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        up = property && xcb_get_property_value_length(property) > 0;
        free(property);
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    free(atom);
    xcb_disconnect(connection);
    return up;
}
