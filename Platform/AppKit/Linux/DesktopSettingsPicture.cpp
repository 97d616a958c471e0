// The desktop picture in the settings of the desktops that keep one: GNOME,
// Cinnamon and MATE through gsettings (the schemas' "picture-uri" or
// "picture-filename", "picture-options" and "primary-color" keys), KDE
// Plasma through its shell's evaluateScript (the "org.kde.image" wallpaper's
// "Image", "FillMode" and "Color"), XFCE through xfconf-query (the
// "xfce4-desktop" channel's ".../last-image" and ".../image-style"), LXDE and
// LXQt through the desktop manager of their file manager (pcmanfm's and
// pcmanfm-qt's own --set-wallpaper, read back from the settings file they
// keep).
#include "Platform/AppKit/DesktopPictureBackend.h"
#include "Platform/CoreFoundation/Concatenated.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace DesktopPicture {

namespace {

std::string trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone has to leave here: substr with npos as its start would throw.
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // getline drops the line break and adds no empty line for a final one, but blank lines in
    // between are kept. The Plasma back-end needs that, as it tells picture, fill mode and colour
    // apart by line number.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// "#rrggbb" (or "#rgb", "r,g,b" in 0-255) as a fill colour.
bool parseColor(const std::string& text, Options& options)
{
    const std::string value = trimmed(text);
    unsigned r = 0, g = 0, b = 0;
    // The empty body means the text was taken: r, g and b already lie in 0 to 255. "#336699" gives
    // 51, 102 and 153. The length is checked first because sscanf would also accept fewer digits
    // than the widths allow.
    if (value.size() == 7 && value[0] == '#' && std::sscanf(value.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3) {
    } else if (value.size() == 4 && value[0] == '#' && std::sscanf(value.c_str() + 1, "%1x%1x%1x", &r, &g, &b) == 3) {
        // Multiplying by 17 repeats the single hex digit, so "f" becomes 255 (ff) and "8" becomes
        // 136 (88).
        r *= 17;
        g *= 17;
        b *= 17;
    } else if (std::sscanf(value.c_str(), "%u,%u,%u", &r, &g, &b) != 3 || r > 255 || g > 255 || b > 255) {
        // Nothing has been written to the options yet, so callers that ignore the result keep the
        // fill they had.
        return false;
    }
    options.hasFill = true;
    options.fill[0] = r / 255.0;
    options.fill[1] = g / 255.0;
    options.fill[2] = b / 255.0;
    options.fill[3] = 1;
    return true;
}

// The fill as "#rrggbb", the form parseColor reads back; alpha is left out. Components are clamped
// to 0 to 1 and rounded, so 0.5 becomes 127.5, then 128, written "80". The clamp also keeps each
// one to two digits, so the text and its terminator just fill the eight bytes.
std::string colorText(const Options& options)
{
    char text[8];
    auto byte = [&](int i) { return unsigned(std::lround(std::clamp(options.fill[i], 0.0, 1.0) * 255)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(0), byte(1), byte(2));
    return text;
}

// A picture named as a file URL or as a plain absolute path.
std::optional<std::string> pathOfPicture(const std::string& named)
{
    const std::string value = trimmed(named);
    if (!value.empty() && value.front() == '/')
        return value;
    return pathOfFileURL(value);
}

// Runs the command and judges it by its exit status alone; its output is dropped. The arguments
// are joined with blanks only for the message, so that line is for reading and is not what was
// run. The error is left untouched on success.
bool succeeded(const std::vector<std::string>& arguments, std::string& error)
{
    if (runCommand(arguments).status == 0)
        return true;
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + argument;
    error = "\"" + line + "\" failed.";
    return false;
}

// --- GNOME, Cinnamon, MATE

class GSettingsBackend final : public Backend {
public:
    // The member defaults describe a schema with a "picture-uri" key, which Cinnamon and GNOME
    // share. MATE replaces both the key and the form of its value, a plain path. A name other than
    // "MATE" or "Cinnamon" gets GNOME's schema, the one case that also writes the dark picture.
    explicit GSettingsBackend(const std::string& desktop)
    {
        if (desktop == "MATE") {
            m_schema = "org.mate.background";
            m_pictureKey = "picture-filename";
            m_keyIsURI = false;
        } else if (desktop == "Cinnamon") {
            m_schema = "org.cinnamon.desktop.background";
        } else {
            m_schema = "org.gnome.desktop.background";
            m_darkKey = true;
        }
    }

    std::optional<Setting> current() override
    {
        const std::optional<std::string> named = get(m_pictureKey);
        const std::optional<std::string> style = get("picture-options");
        // A style of "none" means that no picture is shown even if one is still named. A style
        // that could not be read does not count as "none" and is taken as "zoom" further down.
        if (!named || named->empty() || (style && *style == "none"))
            return std::nullopt;
        // MATE's value is used as it stands, while the others may hold a URL or a path. Either way
        // the result must be absolute, as Setting requires.
        const std::optional<std::string> path = m_keyIsURI ? pathOfPicture(*named) : std::optional(*named);
        if (!path || path->empty() || path->front() != '/')
            return std::nullopt;
        Setting setting{*path, {}};
        const std::string shown = style.value_or("zoom");
        if (shown == "stretched")
            setting.options = {1, false};
        else if (shown == "centered" || shown == "wallpaper")
            setting.options = {2, false};
        else if (shown == "scaled")
            setting.options = {3, false};
        else
            setting.options = {3, true};
        // Has to follow the choice of style: each assignment above replaces the whole Options, so
        // a fill parsed earlier would be lost. A colour that cannot be read leaves hasFill false.
        if (const std::optional<std::string> color = get("primary-color"))
            parseColor(*color, setting.options);
        return setting;
    }

    bool set(const Setting& setting, std::string& error) override
    {
        const Options& options = setting.options;
        // Clipping matters only for scaling 3, where it separates "zoom" (fills the screen,
        // cutting the edges) from "scaled" (fits inside it). A scaling value not named here also
        // ends as "scaled".
        const char* style = options.scaling == 1            ? "stretched"
            : options.scaling == 2                          ? "centered"
            : options.scaling == 3 && options.allowClipping ? "zoom"
                                                            : "scaled";
        // Style and colour are written before the picture, so the new picture does not first
        // appear with the old style. The first failure ends the sequence, and keys written by then
        // keep their new values.
        if (!succeeded(command("picture-options", style), error))
            return false;
        if (options.hasFill && !succeeded(command("primary-color", colorText(options)), error))
            return false;
        const std::string value = m_keyIsURI ? fileURLOf(setting.path) : setting.path;
        if (!succeeded(command(m_pictureKey, value), error))
            return false;
        // The picture of the dark style, where the schema has one (GNOME 42
        // and later); older schemas refuse the key, which changes nothing.
        if (m_darkKey)
            runCommand(command("picture-uri-dark", value));
        return true;
    }

private:
    std::optional<std::string> get(const std::string& key)
    {
        const CommandResult result = runCommand({"gsettings", "get", m_schema, key});
        if (result.status != 0)
            return std::nullopt;
        // The output is a GVariant literal with its quotes, not bare text, so it has to be parsed.
        // A value that is no text literal counts as missing, just like a failed command.
        return parseGVariantString(result.output);
    }
    std::vector<std::string> command(const std::string& key, const std::string& value) const
    {
        return {"gsettings", "set", m_schema, key, gvariantString(value)};
    }

    std::string m_schema;
    std::string m_pictureKey = "picture-uri";
    bool m_keyIsURI = true;
    bool m_darkKey = false;
};

// --- KDE Plasma

constexpr const char* kPlasmaConfigGroup = "Array(\"Wallpaper\", \"org.kde.image\", \"General\")";

// Reads and writes the wallpaper by sending scripts to the shell. Reading looks at one desktop,
// while writing changes every desktop the shell lists, so the first screen stands for all of them.
class PlasmaBackend final : public Backend {
public:
    std::optional<Setting> current() override
    {
        // The desktop of the first screen, else the first desktop.
        const std::string script = concatenated({"var all = desktops();\n"
                                                 "var d = all.length ? all[0] : null;\n"
                                                 "for (var i = 0; i < all.length; ++i)\n"
                                                 "    if (all[i].screen == 0) { d = all[i]; break; }\n"
                                                 "if (d && d.wallpaperPlugin == \"org.kde.image\") {\n"
                                                 "    d.currentConfigGroup = ",
                                                 kPlasmaConfigGroup,
                                                 ";\n"
                                                 "    print(d.readConfig(\"Image\") + \"\\n\" + "
                                                 "d.readConfig(\"FillMode\") + \"\\n\" + d.readConfig(\"Color\"));\n"
                                                 "}\n"});
        const std::optional<std::string> printed = runPlasmaScript(script);
        if (!printed)
            return std::nullopt;
        // The script prints nothing when there is no desktop or when it uses another wallpaper
        // plugin. The call then still succeeds, and the empty list of lines is what tells that
        // there is no picture to report.
        const std::vector<std::string> lines = linesOf(*printed);
        if (lines.empty())
            return std::nullopt;
        const std::optional<std::string> path = pathOfPicture(lines[0]);
        if (!path)
            return std::nullopt;
        Setting setting{*path, {3, true}};
        // Without a second line the mode counts as 2, crop to fill. Modes other than 0, 1 and 2
        // are all reported as centred, including the 6 that set() writes for that.
        const int fill = lines.size() > 1 ? std::atoi(lines[1].c_str()) : 2;
        if (fill == 0)
            setting.options = {1, false};
        else if (fill == 1)
            setting.options = {3, false};
        else if (fill == 2)
            setting.options = {3, true};
        else
            setting.options = {2, false};
        if (lines.size() > 2)
            parseColor(lines[2], setting.options);
        return setting;
    }

    bool set(const Setting& setting, std::string& error) override
    {
        const Options& options = setting.options;
        // Plasma's fill modes: 0 stretch, 1 fit, 2 crop to fill, 6 centred.
        const int fill = options.scaling == 1               ? 0
            : options.scaling == 2                          ? 6
            : options.scaling == 3 && options.allowClipping ? 2
                                                            : 1;
        // The loop's brace stays open at the end of this text; the lines added below form its
        // body, and the "}" appended last closes it. The config group has to be chosen before any
        // writeConfig, which writes into the current group.
        static constexpr const char* kHead = "var all = desktops();\n"
                                             "for (var i = 0; i < all.length; ++i) {\n"
                                             "    var d = all[i];\n"
                                             "    d.wallpaperPlugin = \"org.kde.image\";\n"
                                             "    d.currentConfigGroup = ";
        // Path and colour go through javascriptString, which adds the quotes and escapes, so a
        // quote in a file name cannot end the literal early. The fill mode is a number made here
        // and needs none.
        std::string script = concatenated({kHead, kPlasmaConfigGroup, ";\n    d.writeConfig(\"Image\", ",
                                           javascriptString(fileURLOf(setting.path)),
                                           ");\n    d.writeConfig(\"FillMode\", ", std::to_string(fill), ");\n"});
        // Without a fill the script does not mention the colour, so each desktop keeps its own.
        if (options.hasFill)
            script.append(
                concatenated({"    d.writeConfig(\"Color\", ", javascriptString(colorText(options)), ");\n"}));
        script += "}\n";
        if (!runPlasmaScript(script)) {
            error = "the Plasma shell did not take the script.";
            return false;
        }
        return true;
    }
};

// --- XFCE

constexpr const char* kXfceChannel = "xfce4-desktop";
// Used both to recognise picture properties in the channel's list and to build new ones.
// prefixOf() cuts off exactly this length, so all three uses must stay in step.
constexpr const char* kLastImage = "/last-image";

// The channel holds a picture property for each monitor and workspace, with the style in a sibling
// property. Reading takes the first picture property in sorted order as the answer for the
// desktop; writing goes through all of them.
class XfceBackend final : public Backend {
public:
    std::optional<Setting> current() override
    {
        const std::vector<std::string> properties = pictureProperties();
        if (properties.empty())
            return std::nullopt;
        const CommandResult named = runCommand({"xfconf-query", "-c", kXfceChannel, "-p", properties.front()});
        const std::string path = trimmed(named.output);
        if (named.status != 0 || path.empty() || path.front() != '/')
            return std::nullopt;
        Setting setting{path, {3, true}};
        // The style lies beside the picture: ".../workspace0/last-image" leads to
        // ".../workspace0/image-style". If this query fails, the scaling set above, proportional
        // with clipping, stays in force.
        const CommandResult style =
            runCommand({"xfconf-query", "-c", kXfceChannel, "-p", prefixOf(properties.front()) + "/image-style"});
        if (style.status == 0) {
            switch (std::atoi(trimmed(style.output).c_str())) {
            case 0:
                return std::nullopt;   // no picture shown
            // Both values are reported as centred. As set() writes 1 for centred, a style of 2
            // that is read and then set again becomes 1.
            case 1:
            case 2:
                setting.options = {2, false};
                break;
            case 3:
                setting.options = {1, false};
                break;
            case 4:
                setting.options = {3, false};
                break;
            default:
                setting.options = {3, true};
                break;
            }
        }
        return setting;
    }

    bool set(const Setting& setting, std::string& error) override
    {
        std::vector<std::string> properties = pictureProperties();
        if (properties.empty()) {
            // A desktop that never showed a picture: one for each monitor,
            // named by its connector as xfdesktop names them.
            for (QScreen* screen : QGuiApplication::screens())
                properties.push_back(concatenated(
                    {"/backdrop/screen0/monitor", screen->name().toStdString(), "/workspace0", kLastImage}));
            // With no screen to name, one fixed property is used, so the loop below has something
            // to write and success is not reported for doing nothing.
            if (properties.empty())
                properties.push_back(concatenated({"/backdrop/screen0/monitor0/workspace0", kLastImage}));
        }
        const Options& options = setting.options;
        // xfdesktop's styles: 1 centred, 3 stretched, 4 scaled, 5 zoomed.
        const int style = options.scaling == 1              ? 3
            : options.scaling == 2                          ? 1
            : options.scaling == 3 && options.allowClipping ? 5
                                                            : 4;
        for (const std::string& property : properties) {
            // "-n" with "-t" lets xfconf-query create a property that does not exist yet, which
            // the names made up above may need. The style goes first, so the picture is not shown
            // with the old one. A failure ends the loop, and monitors already done keep the new
            // setting.
            if (!succeeded({"xfconf-query", "-c", kXfceChannel, "-p", prefixOf(property) + "/image-style", "-n", "-t",
                            "int", "-s", std::to_string(style)},
                           error))
                return false;
            if (!succeeded(
                    {"xfconf-query", "-c", kXfceChannel, "-p", property, "-n", "-t", "string", "-s", setting.path},
                    error))
                return false;
        }
        return true;
    }

private:
    static std::string prefixOf(const std::string& property)
    {
        // The property must end in kLastImage, or the wrong characters are cut; text shorter than
        // that would make the subtraction wrap round. Both sources of names, pictureProperties()
        // and the ones set() builds, keep to this.
        return property.substr(0, property.size() - std::string(kLastImage).size());
    }
    // The ".../last-image" properties of the channel, sorted.
    static std::vector<std::string> pictureProperties()
    {
        std::vector<std::string> found;
        const CommandResult listed = runCommand({"xfconf-query", "-c", kXfceChannel, "-l"});
        if (listed.status != 0)
            return found;
        const std::string suffix = kLastImage;
        for (const std::string& line : linesOf(listed.output)) {
            const std::string property = trimmed(line);
            // The length test comes first, since the subtraction after it would wrap round for a
            // shorter line. It asks for more than the suffix alone, so the prefix is never empty.
            if (property.size() > suffix.size() &&
                property.compare(property.size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(property);
        }
        // Sorting makes front() independent of the order in which the tool lists the properties,
        // so current() reads the same one each time.
        std::sort(found.begin(), found.end());
        return found;
    }
};

// --- LXDE and LXQt

// The values of one group of an INI file; empty when the file or the group
// is missing.
std::map<std::string, std::string> iniGroup(const std::string& file, const std::string& group)
{
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == ';' || text.front() == '#')
            continue;
        if (text.front() == '[') {
            // Each header decides anew whether the lines after it count. A group that appears
            // twice is therefore merged, and for a repeated key the later value wins.
            inside = text == "[" + group + "]";
            continue;
        }
        // The line is split at its first "=", so a value may hold more of them: "a=b=c" gives the
        // key "a" and the value "b=c".
        const size_t equals = text.find('=');
        if (inside && equals != std::string::npos)
            values[trimmed(text.substr(0, equals))] = trimmed(text.substr(equals + 1));
    }
    return values;
}

// The user's configuration folder, then the system's (XDG_CONFIG_DIRS).
std::vector<std::string> configFolders()
{
    // The order is the order of precedence, as callers stop at the first folder that answers. A
    // relative XDG_CONFIG_HOME is ignored and HOME is used instead; with neither, only the
    // system's folders remain.
    std::vector<std::string> folders;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config && *config == '/')
        folders.emplace_back(config);
    else if (home && *home)
        folders.push_back(std::string(home) + "/.config");
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string rest = dirs && *dirs ? dirs : "/etc/xdg";
    size_t start = 0;
    while (start <= rest.size()) {
        // When no colon is left, find returns npos and min turns it into the text's length.
        // "/a::/b" gives "/a" (0 to 2), skips the empty part at 3, gives "/b" (4 to 6), then start
        // is 7 and the loop ends. Relative entries are skipped too.
        const size_t end = std::min(rest.find(':', start), rest.size());
        if (end > start && rest[start] == '/')
            folders.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// pcmanfm (LXDE) and pcmanfm-qt (LXQt) draw the desktop's picture in a
// desktop window of their own, over the root window, and keep it in their
// profile's settings; a second start of the program with --set-wallpaper
// hands the picture to the one that runs, which shows and stores it.
class PcmanfmBackend final : public Backend {
public:
    explicit PcmanfmBackend(bool qt) : m_qt(qt) {}

    std::optional<Setting> current() override
    {
        std::string named, mode, color;
        if (!read(named, mode, color))
            return std::nullopt;
        const std::optional<std::string> path = pathOfPicture(named);
        // The mode can be a word or a number, so both spellings are compared here and below. A
        // mode that shows only the colour means no picture, even if the settings still name one.
        if (!path || mode == "color" || mode == "none" || mode == "0")
            return std::nullopt;
        // This default also covers the modes not listed below, among them "crop" and "zoom", the
        // two words set() writes for filling the screen.
        Setting setting{*path, {3, true}};
        if (mode == "stretch" || mode == "screen" || mode == "1")
            setting.options = {1, false};
        else if (mode == "fit" || mode == "2")
            setting.options = {3, false};
        else if (mode == "center" || mode == "tile" || mode == "3" || mode == "4")
            setting.options = {2, false};
        if (!color.empty())
            parseColor(color, setting.options);
        return setting;
    }

    bool set(const Setting& setting, std::string& error) override
    {
        const Options& options = setting.options;
        // The two programs differ in one word: filling the screen with clipping is "zoom" for
        // pcmanfm-qt and "crop" for pcmanfm. As in the other back-ends, clipping counts only with
        // scaling 3.
        const char* mode = options.scaling == 1             ? "stretch"
            : options.scaling == 2                          ? "center"
            : options.scaling == 3 && options.allowClipping ? (m_qt ? "zoom" : "crop")
                                                            : "fit";
        return succeeded({m_qt ? "pcmanfm-qt" : "pcmanfm", "--set-wallpaper=" + setting.path,
                          concatenated({"--wallpaper-mode=", mode})},
                         error);
    }

private:
    // The picture, its mode and the fill colour as the settings name them;
    // false when no settings file names a picture.
    bool read(std::string& named, std::string& mode, std::string& color) const
    {
        const std::vector<std::string> folders = configFolders();
        if (m_qt) {
            // Returns true once a file has either key, even if it names no picture. That ends the
            // search, so a user's file that holds only a mode still hides the system's files. Keys
            // that are absent come out as empty strings.
            auto readFrom = [&](const std::string& folder) {
                std::map<std::string, std::string> desktop =
                    iniGroup(folder + "/pcmanfm-qt/lxqt/settings.conf", "Desktop");
                if (!desktop.count("Wallpaper") && !desktop.count("WallpaperMode"))
                    return false;
                named = desktop["Wallpaper"];
                mode = desktop["WallpaperMode"];
                color = desktop["BgColor"];
                return true;
            };
            for (const std::string& folder : folders)
                if (readFrom(folder))
                    return !named.empty();
            // The program's own defaults lie with its data.
            return readFrom("/usr/share") && !named.empty();
        }
        // The desktop's own file (every monitor's settings under "*"),
        // else the profile's general settings.
        for (const std::string& folder : folders) {
            // The map is empty when the file or the group is missing or the group holds no
            // entries. In each case the general settings of the same folder are tried before the
            // next folder.
            std::map<std::string, std::string> desktop = iniGroup(folder + "/pcmanfm/LXDE/desktop-items-0.conf", "*");
            if (desktop.empty())
                desktop = iniGroup(folder + "/pcmanfm/LXDE/pcmanfm.conf", "desktop");
            // Either key is enough to make this folder's settings the answer. Without a picture
            // name the result is then false, and later folders are not asked.
            if (desktop.count("wallpaper") || desktop.count("wallpaper_mode")) {
                named = desktop["wallpaper"];
                mode = desktop["wallpaper_mode"];
                color = desktop["desktop_bg"];
                return !named.empty();
            }
        }
        return false;
    }

    // Chooses the program to start, its word for filling the screen, and which settings files and
    // key names are read.
    bool m_qt;
};

}   // namespace

// The back-end classes are local to this source, so callers get them through these four functions
// and see only the Backend interface. The returned pointer owns the object.
std::unique_ptr<Backend> makePcmanfmBackend(bool qt)
{
    return std::make_unique<PcmanfmBackend>(qt);
}

std::unique_ptr<Backend> makeGSettingsBackend(const std::string& desktop)
{
    return std::make_unique<GSettingsBackend>(desktop);
}

std::unique_ptr<Backend> makePlasmaBackend()
{
    return std::make_unique<PlasmaBackend>();
}

std::unique_ptr<Backend> makeXfceBackend()
{
    return std::make_unique<XfceBackend>();
}

}   // namespace DesktopPicture
