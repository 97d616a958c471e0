// An X server of the benchmark's own (Xvfb on a free display) with a window
// manager (openbox), so that both sides draw as they do on a desktop rather
// than offscreen. Both end with the object.
#pragma once

#include <string>
#include <sys/types.h>

class BenchX11Session {
public:
    BenchX11Session(int width, int height);
    ~BenchX11Session();
    BenchX11Session(const BenchX11Session&) = delete;
    BenchX11Session& operator=(const BenchX11Session&) = delete;

    // Empty when the session is up, else why not.
    const std::string& failure() const { return m_failure; }
    // ":N", for DISPLAY.
    const std::string& display() const { return m_display; }

private:
    bool waitForWindowManager();

    std::string m_display;
    std::string m_failure;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
};
