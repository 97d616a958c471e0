// The desktop picture as each kind of desktop keeps it, behind NSWorkspace's
// desktop-image calls: the settings of GNOME, Cinnamon and MATE (gsettings),
// of KDE Plasma (its shell's script call on the session bus), of XFCE
// (xfconf-query), of LXDE and LXQt (their file manager's desktop), and else
// the X root window's pixmap.
//
// Commands run with argument lists, never through a shell, so a path or a
// value can never become part of a command line's syntax.
// Included only from: Platform/AppKit
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DesktopPicture {

// How the picture covers a screen, in the platform's terms
// (NSWorkspaceDesktopImage... keys).
struct Options {
    unsigned scaling = 3;   // NSImageScaling; 3: proportionally up or down
    bool allowClipping = true;
    bool hasFill = false;
    double fill[4] = {0, 0, 0, 1};   // red, green, blue, alpha, 0 to 1
};

struct Setting {
    std::string path;   // absolute
    Options options;
};

// What a command printed on its standard output, and how it ended.
struct CommandResult {
    int status = -1;   // the exit status; -1 when it could not be started or was killed
    std::string output;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The current picture; nullopt when the desktop names none (or none
    // this back-end can know).
    virtual std::optional<Setting> current() = 0;
    // Sets the picture for every screen; false with a one-line reason.
    virtual bool set(const Setting& setting, std::string& error) = 0;
};

// The back-end for XDG_CURRENT_DESKTOP (a colon-separated list; the first
// entry it knows wins): GNOME (and Unity, Budgie, Pantheon, which keep
// GNOME's settings), Cinnamon, MATE, KDE, XFCE, LXDE, LXQt; else the root
// window.
std::unique_ptr<Backend> backendFor(const std::string& currentDesktop);

// Runs the program, found on PATH, with the arguments, its standard output
// read to its end; through the test seam when one is set.
CommandResult runCommand(const std::vector<std::string>& arguments);
// The script evaluated by the Plasma shell over the session bus; what it
// printed, or nullopt when the call failed. Through the test seam when set.
std::optional<std::string> runPlasmaScript(const std::string& script);

// --- Text forms the back-ends share (exposed for their tests)
// A GVariant text literal of the string: single-quoted, with \ and '
// escaped, so gsettings reads it back as exactly that string.
std::string gvariantString(const std::string& text);
// The string of a GVariant text literal as gsettings prints it; nullopt for
// anything else.
std::optional<std::string> parseGVariantString(const std::string& literal);
// A JavaScript string literal of the text: every character outside letters,
// digits, blanks and a few safe marks as a \u escape.
std::string javascriptString(const std::string& text);
// A file URL of the absolute path (percent-encoded), and back; nullopt for
// a URL that is no local file's.
std::string fileURLOf(const std::string& path);
std::optional<std::string> pathOfFileURL(const std::string& url);

// The root window's picture (X11/X11RootPicture.cpp).
std::unique_ptr<Backend> makeRootWindowBackend();
// The desktops' settings (Linux/DesktopSettingsPicture.cpp).
std::unique_ptr<Backend> makeGSettingsBackend(const std::string& desktop);   // "GNOME", "Cinnamon", "MATE"
std::unique_ptr<Backend> makePlasmaBackend();
std::unique_ptr<Backend> makeXfceBackend();
// LXDE's pcmanfm, or with `qt` LXQt's pcmanfm-qt.
std::unique_ptr<Backend> makePcmanfmBackend(bool qt);

}   // namespace DesktopPicture
