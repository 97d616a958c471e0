// The desktops people use, each started as its session starts it, on the
// test's fresh home: the session's own start program (xfce4-session,
// startlxde, startlxqt, mate-session, startplasma-x11), which starts the
// window manager, the panel and the desktop manager; GNOME Shell on X11 with
// its desktop icons (its session manager needs systemd and logind, which a
// test machine has not: the shell is started as that session would, with a
// bus of its own standing in for the system bus). Each runs on a Desktop of
// the driver made with no window manager of its own (session().options()).
//
// Everything here is what a user of the desktop does: its own settings
// switch its compositor and set its wallpaper, the keys and clicks a user
// gives; nothing reaches into pendrels.
#pragma once

#include "ProgramDriver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Program {

struct Session {
    std::string name;   // xfce, lxde, lxqt, mate, plasma, gnome
    bool compositing = true;   // for those whose compositor can be off: xfce, lxqt, mate
    // "xfce", "xfce-nocompositor"...
    std::string label() const;
    // XDG_CURRENT_DESKTOP as the session sets it.
    std::string currentDesktop() const;
    // The desktop the session runs on: the X server and the bus, no window
    // manager (the session brings its own).
    DesktopOptions options() const;
};

// Every session the tests know. Each run of the tests lists them all (ctest
// keeps the list it read once); those not selected skip: `make test-desktops`
// selects every one (PENDRELS_TEST_DESKTOPS=all), `make test` the few that
// fit CI's time.
std::vector<Session> sessionsToTest();
bool sessionSelected(const Session& session);
std::string sessionName(const testing::TestParamInfo<Session>& info);

// Starts the session on the desktop and waits until it is up: its window
// manager, its panel, its desktop window (and its compositor when on).
// Empty when it is, else why not; `missing` when a program is not
// installed (the test then skips).
std::string startSession(Desktop& desktop, const Session& session, bool& missing);

// The desktop's own switch of its compositor (a settings change, a second
// compositor program), and the wait until the selection follows.
bool setCompositing(Desktop& desktop, const Session& session, bool on);
// The desktop's wallpaper, set with its own tool; false where it has none.
bool setWallpaper(Desktop& desktop, const Session& session, const std::string& picture);

// The session's desktop window: the topmost viewable window of the desktop
// type that is not pendrels'.
std::optional<Window> desktopWindow(Display& display, pid_t pendrels = 0);
// The session's panels (windows of the dock type).
std::vector<Window> panels(Display& display);

// Where panels of the session show the status icon (the picture at
// `iconPath`, a dark glyph on the panel's background, at the sizes panels
// draw tray icons): the centres of the glyphs of its shape, the closest
// first (a taskbar button may show a like icon); none when no panel shows it.
std::vector<QPoint> findStatusIcons(Display& display, const std::string& iconPath);

// A root-window client message, as pagers and taskbars send them
// (_NET_SHOWING_DESKTOP, _NET_CURRENT_DESKTOP).
void sendToRoot(Display& display, const std::string& type, uint32_t d0, uint32_t d1 = 0, uint32_t d2 = 0,
                xcb_window_t window = 0);

// A window of another program: managed, filled with the colour (0xRRGGBB),
// placed where asked; it goes with the object.
class OtherWindow {
public:
    OtherWindow(Display& display, QRect frame, uint32_t color, const std::string& title = "other");
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    xcb_window_t id() const { return m_window; }
    // Activated and raised, as a click on its taskbar button does.
    void raise();

private:
    Display& m_display;
    xcb_window_t m_window = 0;
};

// A picture of one colour (0xRRGGBB) the size of the screen, in the test's
// home; its path.
std::string solidPicture(const std::string& name, uint32_t color, QSize size);

}   // namespace Program
