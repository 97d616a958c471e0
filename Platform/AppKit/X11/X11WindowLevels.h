// Window levels on X11 for NSWindow: EWMH hints on the native windows, and
// keeping the desktop-band windows (unmanaged, override redirect) at the
// bottom of the stack, above the desktop environment's own desktop windows.
// Everything here does nothing when Qt does not run on xcb.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace X11WindowLevels {

// A 32-bit property of the window (cardinals, atoms, windows); empty when unset.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                xcb_atom_t type);
// The same from a reply asked for earlier (several go out at once), which
// it frees; empty without one.
std::vector<uint32_t> valuesOf(xcb_get_property_reply_t* reply);

// Qt runs on xcb.
bool available();

struct Hints {
    bool skipTaskbar = false;   // and pager
    bool sticky = false;   // on every workspace
    bool skipSwitcher = false;   // out of the window switcher (Alt-Tab)
};
// Before the first map of the window, or while it is mapped (then through
// the window manager).
void applyHints(uint32_t window, const Hints& hints, bool mapped);

// Whether the desktop's windows must be windows the window manager manages:
// compositing managers that paint the windows they do not manage above every
// managed one (KWin, Mutter and the managers built on it) would show them
// over the user's windows, and xfwm4's draws none that were there before it
// started. There they are managed, kept below (the manager's
// layer between the desktop window and normal windows) and transients of the
// desktop window, which those managers keep shown with it when the desktop
// is shown. Everywhere else they are override redirect, kept in place by
// this file. Followed as the window manager changes.
bool desktopWindowsManaged();
// Called on the main thread when that answer changes; set once.
void setManagerObserver(std::function<void()> changed);

// The windows to keep at the bottom, lowest first (a callback, asked afresh
// on every check). Restacks them now when needed and whenever the stack of
// top-level windows changes; managed ones are only kept transients of the
// desktop window.
void setDesktopWindows(std::function<std::vector<uint32_t>()> windows);
void restackDesktopWindows();
// While held (the holds nest), restackDesktopWindows only notes that it was
// asked; the last release restacks once when it was.
void holdRestacks();
void releaseRestacks();

}   // namespace X11WindowLevels
