/*
 * Brings a desktop session up on a test's X server, switches its compositor and wallpaper, and
 * finds its windows and status icons by looking at the display. startSession comes first: startOf
 * gives it the command, the needed programs and the window classes to wait for, and it writes the
 * session's settings before launching it. Success is judged from the X server, by root properties,
 * window types and the owner of the compositor selection, so the other functions need the same
 * Desktop or its Display with the session running. Failures come back as text or false, not as
 * exceptions thrown here, which lets a test choose between skipping and failing.
 */
#include "DesktopSessions.h"

#include "TestEnvironment.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Program {

namespace {

// Looks through PATH as a shell would, without starting the program, so that an absent desktop can
// be told from one that fails to start.
bool installed(const std::string& program)
{
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to the two usual folders; a null pointer must not reach the
    // string's constructor.
    std::string rest = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= rest.size()) {
        // find gives npos after the last colon, and min turns that into the string's length. With
        // "/usr/bin:/bin", the first round takes 0 to 8, the second 9 to 13, and start then
        // becomes 14, past the size, which ends the loop.
        const size_t end = std::min(rest.find(':', start), rest.size());
        const std::string file = rest.substr(start, end - start) + "/" + program;
        if (::access(file.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Makes a folder with its parents, as mkdir -p does. The results of mkdir are ignored because a
// folder that is already there is the common case.
void makeFolders(const std::string& path)
{
    // The search starts at 1 to pass over the leading slash of an absolute path. "/a/b/c" makes
    // "/a" and "/a/b" here, and the whole path after the loop.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

std::string configFolder()
{
    // A variable that is set but empty counts as unset, as the XDG base directory rules have it;
    // the same goes for XDG_DATA_HOME below.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return config && *config ? std::string(config) : Home::path() + "/.config";
}

std::string dataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return data && *data ? std::string(data) : Home::path() + "/.local/share";
}

// The end of a program's output, for a failure's message.
std::string tail(const std::string& output)
{
    return output.size() > 2000 ? output.substr(output.size() - 2000) : output;
}

// WM_CLASS holds two strings, an instance and a class, and desktops differ in which one carries
// the telling name. Either may match, so the table in startOf needs only one name for each window.
bool hasClass(const Window& window, const std::string& name)
{
    return window.instanceName == name || window.className == name;
}

// Runs a command of the desktop to its end (a settings tool); whether it
// ended with status 0.
bool run(Desktop& desktop, const std::vector<std::string>& arguments, double seconds = 20)
{
    // The exit status is read only once waitFor says that the command ended; a command still
    // running after the given seconds counts as failed.
    Process& command = desktop.launch(arguments, "command");
    return command.waitFor(seconds) && command.exitStatus() == 0;
}

// What startSession needs to know of one desktop. The time limit comes last so that most entries
// can leave it out and keep 60 seconds.
struct Start {
    std::vector<std::string> program;   // the session's start
    std::vector<std::string> required;   // programs that must be installed
    std::string desktopClass;   // WM_CLASS of its desktop window; empty: none awaited
    std::string panelClass;   // WM_CLASS of its panel
    double seconds = 60;
};

// The table of desktops, keyed by the session's name. The last entry has no test of its name, so
// GNOME's start is also what an unknown name gets. Its two window classes are empty because its
// desktop window comes only after startSession has enabled an extension; the first wait then
// checks the window manager alone.
Start startOf(const Session& session, const std::string& folder)
{
    if (session.name == "xfce")
        return {{"xfce4-session"}, {"xfce4-session", "xfwm4", "xfdesktop", "xfce4-panel"}, "xfdesktop", "xfce4-panel"};
    if (session.name == "lxde")
        return {{"startlxde"}, {"startlxde", "lxsession", "openbox", "pcmanfm", "lxpanel"}, "pcmanfm", "panel"};
    if (session.name == "lxqt")
        return {{"startlxqt"},
                {"startlxqt", "lxqt-session", "openbox", "pcmanfm-qt", "lxqt-panel"},
                "pcmanfm-qt",
                "lxqt-panel"};
    // MATE's session starts its file manager only once it has given up
    // waiting for the panel to register, half a minute.
    if (session.name == "mate")
        return {{"mate-session"}, {"mate-session", "marco", "caja", "mate-panel"}, "Caja", "mate-panel", 150};
    if (session.name == "plasma")
        return {{"startplasma-x11"}, {"startplasma-x11", "kwin_x11", "plasmashell"}, "plasmashell", "plasmashell", 150};
    // GNOME's session manager needs systemd and logind: the shell is
    // started as it would start it, with a bus of its own for the system bus
    // the shell asks (logind is then simply not there).
    return {{"env", "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + folder + "/system-bus", "XDG_SESSION_TYPE=x11",
             "gnome-shell", "--x11", "--replace"},
            {"gnome-shell", "gnome-extensions"},
            "",
            "",
            60};
}

}   // namespace

std::string Session::label() const
{
    // Only these three are tested both with and without a compositor, so only they need the suffix
    // to stay distinct. LXDE is listed with compositing false and is still plain "lxde", while
    // XFCE in that state is "xfce-nocompositor".
    const bool optional = name == "xfce" || name == "lxqt" || name == "mate";
    return optional && !compositing ? name + "-nocompositor" : name;
}

std::string Session::currentDesktop() const
{
    if (name == "xfce")
        return "XFCE";
    if (name == "lxde")
        return "LXDE";
    if (name == "lxqt")
        return "LXQt";
    if (name == "mate")
        return "MATE";
    if (name == "plasma")
        return "KDE";
    return "GNOME";
}

DesktopOptions Session::options() const
{
    DesktopOptions made;
    made.windowManager = "";
    made.compositor = "";
    made.trayHost = "";
    made.currentDesktop = currentDesktop();
    return made;
}

std::vector<Session> sessionsToTest()
{
    // The flag is the state the session starts in. Labels must differ from one entry to the next,
    // since they become the names of the parameterised tests, which GoogleTest requires to be
    // unique.
    return {{"xfce", true}, {"xfce", false}, {"lxde", false},  {"lxqt", true}, {"lxqt", false},
            {"mate", true}, {"mate", false}, {"plasma", true}, {"gnome", true}};
}

bool sessionSelected(const Session& session)
{
    // Only the exact value "all" widens the choice. Unset or with another value, the variable
    // leaves four of the nine entries: XFCE and LXQt, each in both states.
    const char* which = std::getenv("PENDRELS_TEST_DESKTOPS");
    if (which && std::string(which) == "all")
        return true;
    // Quick to start: XFCE, whose desktop is the root's picture, and LXQt,
    // whose desktop is a window of its own, each with and without a
    // compositor.
    return session.name == "xfce" || session.name == "lxqt";
}

std::string sessionName(const testing::TestParamInfo<Session>& info)
{
    std::string name = info.param.label();
    // GoogleTest takes only letters, digits and underscores in a parameter's name, so
    // "xfce-nocompositor" becomes "xfce_nocompositor".
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// Works in a fixed order: check the programs, write the settings, launch, wait for the windows,
// then do what can only be done in a running session (GNOME's extension, LXQt's compositor) and
// wait for the compositor. An empty result means success. `missing` is true only for the first
// return below, so later failures are told apart from an absent desktop.
std::string startSession(Desktop& desktop, const Session& session, bool& missing)
{
    missing = false;
    const Start start = startOf(session, desktop.folder());
    for (const std::string& program : start.required)
        if (!installed(program)) {
            // The first absent program ends the check, before any setting is written or process
            // started.
            missing = true;
            return program + " is not installed (make test-desktops installs the desktops)";
        }
    const std::string config = configFolder();
    if (session.name == "xfce") {
        // xfwm4's own setting, as its tweaks dialogue writes it.
        makeFolders(config + "/xfce4/xfconf/xfce-perchannel-xml");
        TestEnvironment::writeFile(config + "/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml",
                                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<channel name=\"xfwm4\" version=\"1.0\">\n"
                                               "  <property name=\"general\" type=\"empty\">\n"
                                               "    <property name=\"use_compositing\" type=\"bool\" value=\"") +
                                       (session.compositing ? "true" : "false") + "\"/>\n  </property>\n</channel>\n");
    } else if (session.name == "lxqt") {
        // The window manager its first start asks for.
        makeFolders(config + "/lxqt");
        TestEnvironment::writeFile(config + "/lxqt/session.conf", "[General]\nwindow_manager=openbox\n");
    } else if (session.name == "mate") {
        // Goes through gsettings instead of a file, and before the session is launched, so that
        // the window manager finds the value when it starts.
        if (!run(desktop,
                 {"gsettings", "set", "org.mate.Marco.general", "compositing-manager",
                  session.compositing ? "true" : "false"}))
            return "marco's compositing setting could not be written";
        // Caja leaves the desktop alone when run as root, as a test machine
        // runs the tests; a user's session is not root: the session starts
        // its file manager with the desktop asked for, through a launcher of
        // the home that stands in for the system's.
        if (::geteuid() == 0) {
            // A launcher that cannot be opened leaves the text empty, so the search below fails
            // and is reported by the same message as a launcher without the expected line.
            std::ifstream system("/usr/share/applications/caja.desktop");
            std::stringstream text;
            text << system.rdbuf();
            std::string launcher = text.str();
            // The newlines on both sides make this match a whole line: an Exec line that already
            // has arguments, or a TryExec line, is not taken for it. The replacement has to put
            // both newlines back.
            const std::string exec = "\nExec=/usr/bin/caja\n";
            const size_t at = launcher.find(exec);
            if (at == std::string::npos)
                return "caja's launcher has no Exec=/usr/bin/caja";
            launcher.replace(at, exec.size(), "\nExec=/usr/bin/caja --force-desktop\n");
            makeFolders(dataFolder() + "/applications");
            // Under the XDG rules a launcher in the user's data folder goes before one of the same
            // file name in the system's folders, so the name must stay caja.desktop.
            TestEnvironment::writeFile(dataFolder() + "/applications/caja.desktop", launcher);
        }
    } else if (session.name == "gnome") {
        // Its desktop icons show the Desktop folder.
        makeFolders(Home::path() + "/Desktop");
        // The socket's path must be the one startOf puts into DBUS_SYSTEM_BUS_ADDRESS, and the
        // daemon is launched ahead of the shell that is told to use it.
        desktop.launch({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                        "--address=unix:path=" + desktop.folder() + "/system-bus"},
                       "system-bus");
    }
    Process& manager = desktop.launch(start.program, "session");
    Display& display = desktop.display();
    const bool up = waitUntil(
        [&] {
            // A session that has ended will not come up any more, so the wait stops at once
            // instead of using up its time. The result is then true as well, which is why
            // running() has to be asked again after the wait, before `up` is looked at.
            if (!manager.running())
                return true;
            // A window manager following EWMH sets this property on the root window once it runs,
            // so an empty value means that none has taken over yet.
            if (display.cardinals(display.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty())
                return false;
            if (!start.desktopClass.empty()) {
                // The class is checked as well as the type: a desktop window of some other program
                // must not pass for the session's own.
                const std::optional<Window> shown = desktopWindow(display);
                if (!shown || !hasClass(*shown, start.desktopClass))
                    return false;
            }
            if (!start.panelClass.empty()) {
                const std::vector<Window> docks = panels(display);
                if (std::none_of(docks.begin(), docks.end(),
                                 [&](const Window& w) { return hasClass(w, start.panelClass); }))
                    return false;
            }
            return true;
        },
        start.seconds, 0.2);
    // Here the beginning of the output is quoted, while a session that runs but does not come up
    // is reported with the end of its output, which shows how far it got.
    if (!manager.running())
        return session.label() + " ended at its start: " + manager.output().substr(0, 2000);
    if (!up)
        return session.label() + " did not come up in " + std::to_string(int(start.seconds)) +
            " s: " + tail(manager.output());
    if (session.name == "gnome") {
        // The shell opens in its overview; Escape leaves it, and the desktop
        // icons come with their extension. The extension is enabled once the
        // shell answers for its extensions: before, the tool's change is lost.
        const std::vector<std::string> info = {"gnome-extensions", "info", "ding@rastersoft.com"};
        // The info command serves as a probe: it is run again until it ends with status 0, and
        // only then is the extension enabled.
        if (!waitUntil([&] { return run(desktop, info); }, 60, 0.5))
            return "GNOME Shell's extensions did not answer: " + tail(manager.output());
        if (!run(desktop, {"gnome-extensions", "enable", "ding@rastersoft.com"}))
            return "the desktop icons' extension could not be enabled";
        // Its icons are a program of their own, slow to start on a busy machine.
        if (!waitUntil([&] { return desktopWindow(display).has_value(); }, 60, 0.2))
            return "GNOME Shell's desktop icons did not come up: " + tail(manager.output());
        display.key("Escape");
    }
    // Plasma and GNOME count as composited whatever the flag says. XFCE and MATE got their setting
    // before the start, so only LXQt needs a compositor started now, once its window manager is
    // up.
    const bool composited = session.name == "plasma" || session.name == "gnome" || session.compositing;
    if (session.name == "lxqt" && session.compositing && !setCompositing(desktop, session, true))
        return "picom did not start";
    // By convention a compositor owns the selection _NET_WM_CM_S0 for screen 0, so an owner shows
    // that it really runs, and not just that a setting was written.
    if (composited && !waitUntil([&] { return display.selectionOwner("_NET_WM_CM_S0") != 0; }, 30, 0.2))
        return session.label() + ": its compositor did not start";
    // The desktop draws its picture and icons.
    sleepFor(1.5);
    return {};
}

// The result is true once the selection agrees with `on`, except on Plasma, where it means only
// that the call was sent with success. GNOME and unknown names give false without changing
// anything.
bool setCompositing(Desktop& desktop, const Session& session, bool on)
{
    Display& display = desktop.display();
    if (session.name == "xfce") {
        if (!run(desktop,
                 {"xfconf-query", "-c", "xfwm4", "-p", "/general/use_compositing", "-s", on ? "true" : "false"}))
            return false;
    } else if (session.name == "lxqt" || session.name == "lxde") {
        // Their window manager has no compositor: a user starts one of its own.
        if (on) {
            if (!installed("picom"))
                return false;
            desktop.startCompositor("picom");
        } else {
            desktop.stopCompositor();
        }
    } else if (session.name == "mate") {
        if (!run(desktop, {"gsettings", "set", "org.mate.Marco.general", "compositing-manager", on ? "true" : "false"}))
            return false;
    } else if (session.name == "plasma") {
        // Alt+Shift+F12's call.
        if (!run(desktop,
                 {"dbus-send", "--session", "--dest=org.kde.KWin", "/Compositor",
                  on ? "org.kde.kwin.Compositing.resume" : "org.kde.kwin.Compositing.suspend"}))
            return false;
        return true;   // KWin keeps the selection a while: nothing to wait for
    } else {
        return false;
    }
    // One comparison serves both directions: switching on waits for an owner, switching off waits
    // until there is none.
    return waitUntil([&] { return (display.selectionOwner("_NET_WM_CM_S0") != 0) == on; }, 15, 0.1);
}

bool setWallpaper(Desktop& desktop, const Session& session, const std::string& picture)
{
    if (session.name == "xfce") {
        // Every monitor's and workspace's picture, as its settings dialogue
        // sets them.
        return run(desktop,
                   {"sh", "-c",
                    "set -e; props=$(xfconf-query -c xfce4-desktop -l | grep '/last-image$' || true); "
                    "[ -n \"$props\" ] || props=/backdrop/screen0/monitorscreen/workspace0/last-image; "
                    "for p in $props; do xfconf-query -c xfce4-desktop -n -t string -p \"$p\" -s '" +
                        picture + "'; done"});
    }
    if (session.name == "lxde")
        return run(desktop, {"pcmanfm", "--set-wallpaper=" + picture, "--wallpaper-mode=stretch"});
    if (session.name == "lxqt")
        return run(desktop, {"pcmanfm-qt", "--set-wallpaper=" + picture, "--wallpaper-mode=stretch"});
    if (session.name == "mate")
        return run(desktop, {"gsettings", "set", "org.mate.background", "picture-filename", picture});
    if (session.name == "gnome")
        return run(desktop, {"gsettings", "set", "org.gnome.desktop.background", "picture-uri", "file://" + picture});
    if (session.name == "plasma") {
        // Plasma's own tool, which says when the shell took the picture.
        if (installed("plasma-apply-wallpaperimage"))
            return run(desktop, {"plasma-apply-wallpaperimage", picture}, 40);
        // The reply is asked for so that dbus-send waits for the shell's answer. The script sets
        // the image plugin first, then writes the picture into that plugin's own group, for each
        // desktop the shell has.
        return run(desktop,
                   {"dbus-send", "--session", "--print-reply", "--dest=org.kde.plasmashell", "/PlasmaShell",
                    "org.kde.PlasmaShell.evaluateScript",
                    "string:for (const d of desktops()) { d.wallpaperPlugin = 'org.kde.image'; "
                    "d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General']; "
                    "d.writeConfig('Image', 'file://" +
                        picture + "'); }"});
    }
    return false;
}

// A later match replaces an earlier one, so the topmost window is found as long as windows() lists
// them from bottom to top. A `pendrels` of 0 leaves no process out.
std::optional<Window> desktopWindow(Display& display, pid_t pendrels)
{
    std::optional<Window> found;
    for (const Window& window : display.windows())
        if (window.hasType("_NET_WM_WINDOW_TYPE_DESKTOP") && (!pendrels || window.pid != pendrels))
            found = window;
    return found;
}

std::vector<Window> panels(Display& display)
{
    std::vector<Window> found;
    for (const Window& window : display.windows())
        if (window.hasType("_NET_WM_WINDOW_TYPE_DOCK"))
            found.push_back(window);
    return found;
}

// Slides the icon, scaled to several sizes, over a grab of each panel and scores each position by
// correlation times contrast. The work grows with the panel's area times the glyph's, so it suits
// narrow panels better than whole screens.
std::vector<QPoint> findStatusIcons(Display& display, const std::string& iconPath)
{
    // Converting an image that could not be loaded leaves it null, so one check after the
    // conversion covers an unreadable file too. ARGB32 is needed because the shape is taken from
    // the alpha channel.
    const QImage picture = QImage(QString::fromStdString(iconPath)).convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        return {};
    std::vector<std::pair<double, QPoint>> found;
    // The glyph's shape, by how the darkness of the pixels follows its ink
    // (a correlation, whatever the panel's shade: LXDE's is a dark
    // gradient), on a glyph that stands out of its background; of those,
    // the one that matches and stands out most (a launcher's icon may have
    // a like outline).
    const double leastMatch = 0.72;
    // In steps of gray, out of 255. Correlation ignores how strong a pattern is, so without this
    // limit faint noise of the right shape would count as a glyph.
    const double leastContrast = 25;
    for (const Window& panel : panels(display)) {
        const QImage shown = display.grab(panel.frame).convertToFormat(QImage::Format_RGB32);
        std::vector<int> gray(size_t(shown.width()) * size_t(shown.height()));
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                gray[size_t(y) * size_t(shown.width()) + size_t(x)] = qGray(shown.pixel(x, y));
        for (const int size : {16, 18, 20, 22, 24}) {
            const QImage glyph = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Holds the alpha of each pixel from 0 to 1, and after the next loop its distance from
            // the mean.
            std::vector<double> ink(size_t(size * size));
            double inkMean = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    inkMean += ink[size_t(y * size + x)] = qAlpha(glyph.pixel(x, y)) / 255.0;
            inkMean /= double(ink.size());
            double inkSpread = 0;
            for (double& value : ink) {
                value -= inkMean;
                inkSpread += value * value;
            }
            // An icon that is evenly opaque or evenly clear has no shape to compare, and its zero
            // spread would be a divisor below.
            if (inkSpread <= 0)
                continue;
            // The bounds keep the whole glyph inside the grab; a panel lower or narrower than this
            // size gives no positions at all.
            for (int top = 0; top + size <= shown.height(); ++top)
                for (int left = 0; left + size <= shown.width(); ++left) {
                    double sum = 0, sumSquares = 0, along = 0, inkSum = 0, paperSum = 0;
                    int inkCount = 0, paperCount = 0;
                    for (int y = 0; y < size; ++y)
                        for (int x = 0; x < size; ++x) {
                            // Darkness runs from 0 for white to 255 for black, so that it rises
                            // with ink and a dark glyph gives a positive match.
                            const double dark = 255 - gray[size_t(top + y) * size_t(shown.width()) + size_t(left + x)];
                            const double weight = ink[size_t(y * size + x)];
                            sum += dark;
                            sumSquares += dark * dark;
                            along += weight * dark;
                            // Adding the mean back restores the pixel's alpha. Above 0.63 it
                            // counts as ink, below 0.16 as background; the soft edge pixels
                            // between go into the correlation but into neither average.
                            if (weight + inkMean > 0.63) {
                                inkSum += dark;
                                ++inkCount;
                            } else if (weight + inkMean < 0.16) {
                                paperSum += dark;
                                ++paperCount;
                            }
                        }
                    const double count = double(size * size);
                    // The sum of squared distances from the mean, got from the running sums
                    // without a second pass. It is zero on a patch of one shade, which has no
                    // correlation and is skipped.
                    const double darkSpread = sumSquares - sum * sum / count;
                    if (darkSpread <= 0 || !inkCount || !paperCount)
                        continue;
                    const double contrast = inkSum / inkCount - paperSum / paperCount;
                    // A Pearson correlation, from -1 to 1. The ink values add up to zero, so the
                    // mean darkness drops out of `along` and need not be subtracted. With ink
                    // averaging 200 and background 60, the contrast is 140, and a match of 0.9
                    // scores 126.
                    const double match = along / std::sqrt(inkSpread * darkSpread);
                    if (contrast >= leastContrast && match >= leastMatch)
                        found.emplace_back(match * contrast,
                                           panel.frame.topLeft() + QPoint(left + size / 2, top + size / 2));
                }
        }
    }
    // Best first, one place for each glyph shown.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // One glyph passes at several neighbouring offsets and sizes. As the best score comes first,
    // it keeps its place and weaker ones less than 16 pixels away, counted as x plus y, are
    // dropped: after (911, 755), (913, 758) is 5 away and goes, while an icon 24 to the side
    // stays.
    std::vector<QPoint> places;
    for (const auto& [score, place] : found)
        if (std::none_of(places.begin(), places.end(),
                         [&](const QPoint& p) { return (p - place).manhattanLength() < 16; }))
            places.push_back(place);
    return places;
}

// A `window` of 0 makes the root itself the message's subject. The message is sent to the root in
// either case, with the substructure masks, since that is where a window manager listens for such
// requests.
void sendToRoot(Display& display, const std::string& type, uint32_t d0, uint32_t d1, uint32_t d2, xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window ? window : display.root();
    message.type = display.atom(type);
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    xcb_send_event(display.connection(), 0, display.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    display.flush();
}

// Keeps a reference to the display, so the display must outlive the window.
OtherWindow::OtherWindow(Display& display, QRect frame, uint32_t color, const std::string& title) : m_display(display)
{
    xcb_connection_t* c = display.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    m_window = xcb_generate_id(c);
    // The values must stand in the order of their mask bits, the background pixel before the event
    // mask, because the server reads them by position.
    const uint32_t values[] = {color, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, display.root(), int16_t(frame.x()), int16_t(frame.y()),
                      uint16_t(frame.width()), uint16_t(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // WM_NORMAL_HINTS is 18 words long: the flags, then position and size. The flags tell the
    // window manager that the position was asked for, without which it may place the window
    // itself; fields without a flag stay zero.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 4 | 8;   // user position and size, program position and size
    hints[1] = uint32_t(frame.x());
    hints[2] = uint32_t(frame.y());
    hints[3] = uint32_t(frame.width());
    hints[4] = uint32_t(frame.height());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.data());
    // The property is two strings, each with its own end: 5 + 1 + 5 + 1 = 12 bytes, which sizeof
    // counts in full where strlen would stop at 5.
    const char wmClass[] = "other\0Other";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    xcb_map_window(c, m_window);
    xcb_flush(c);
}

OtherWindow::~OtherWindow()
{
    xcb_destroy_window(m_display.connection(), m_window);
    xcb_flush(m_display.connection());
}

void OtherWindow::raise()
{
    // The 2 names a pager as the source of the request. Window managers may hold back an
    // application's own request so that it does not steal the focus, but tend to follow a pager's.
    sendToRoot(m_display, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME, 0, m_window);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_display.connection(), m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(m_display.connection());
}

// fromRgb ignores the top byte, so 0xRRGGBB gives an opaque colour. The name goes in without its
// ending, and a second call with the same name writes over the first picture.
std::string solidPicture(const std::string& name, uint32_t color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(color));
    const std::string path = Home::path() + "/" + name + ".png";
    image.save(QString::fromStdString(path));
    return path;
}

}   // namespace Program
