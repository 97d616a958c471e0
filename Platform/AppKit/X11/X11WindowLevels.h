// Window levels on X11 for NSWindow: EWMH hints on the native windows, and
// keeping the desktop-band windows (unmanaged, override redirect) at the
// bottom of the stack, above the desktop environment's own desktop windows.
// Everything here does nothing when Qt does not run on xcb.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace X11WindowLevels {

// Qt runs on xcb.
bool available();

struct Hints {
    bool skipTaskbar = false;   // and pager
    bool sticky = false;   // on every workspace
};
// Before the first map of the window, or while it is mapped (then through
// the window manager).
void applyHints(uint32_t window, const Hints& hints, bool mapped);

// The windows to keep at the bottom, lowest first (a callback, asked afresh
// on every check). Restacks them now when needed and whenever the stack of
// top-level windows changes.
void setDesktopWindows(std::function<std::vector<uint32_t>()> windows);
void restackDesktopWindows();

}   // namespace X11WindowLevels
