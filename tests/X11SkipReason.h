// Why the X11 tests cannot run here; empty when they can. They need the X
// server and window manager that scripts/run-x11-tests starts.
#pragma once

#include <QGuiApplication>
#include <cstdlib>
#include <string>

namespace X11Test {

inline std::string skipReason()
{
    if (const char* reason = std::getenv("PENDRELS_X11_SKIP"))
        return reason;
    if (!std::getenv("PENDRELS_X11_WM"))
        return "needs scripts/run-x11-tests (an X server with a window manager)";
    if (QGuiApplication::platformName() != "xcb")
        return "Qt is not on xcb";
    return {};
}

}   // namespace X11Test
