// The application the desktop opens a file with: the XDG MIME applications
// lists and the desktop entries they name.
#include "Platform/Carbon/LaunchServices.h"

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

std::string environment(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string home()
{
    return environment("HOME", "/");
}

// The folders the MIME applications lists lie in, most important first, each
// with whether it is an applications folder (which may also hold a
// mimeinfo.cache and the desktop entries).
std::vector<std::pair<std::string, bool>> listFolders()
{
    std::vector<std::pair<std::string, bool>> folders;
    folders.emplace_back(environment("XDG_CONFIG_HOME", home() + "/.config"), false);
    for (const std::string& folder : split(environment("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        folders.emplace_back(folder, false);
    folders.emplace_back(environment("XDG_DATA_HOME", home() + "/.local/share") + "/applications", true);
    for (const std::string& folder : split(environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        folders.emplace_back(folder + "/applications", true);
    return folders;
}

// The groups of a key file: group name to its keys.
using KeyFile = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

KeyFile readKeyFile(const std::string& path)
{
    KeyFile groups;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[' && line.back() == ']') {
            groups.emplace_back(line.substr(1, line.size() - 2), std::vector<std::pair<std::string, std::string>>());
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || groups.empty())
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        groups.back().second.emplace_back(key, value);
    }
    return groups;
}

std::string valueOf(const KeyFile& file, const std::string& group, const std::string& key)
{
    for (const auto& [name, keys] : file)
        if (name == group)
            for (const auto& [k, v] : keys)
                if (k == key)
                    return v;
    return {};
}

bool isFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The entry's file for a desktop file ID ("org.x.Editor.desktop"; a "-" may
// stand for a sub-folder), from the applications folders; empty when none.
std::string entryPath(const std::string& id)
{
    for (const auto& [folder, applications] : listFolders()) {
        if (!applications)
            continue;
        std::string candidate = folder + "/" + id;
        if (isFile(candidate))
            return candidate;
        std::string nested = id;
        for (size_t dash = nested.find('-'); dash != std::string::npos; dash = nested.find('-', dash + 1)) {
            nested[dash] = '/';
            if (isFile(folder + "/" + nested))
                return folder + "/" + nested;
        }
    }
    return {};
}

// An entry that can open a file: an application, not hidden, whose program is there.
bool isUsable(const std::string& path)
{
    const KeyFile entry = readKeyFile(path);
    const std::string group = "Desktop Entry";
    if (valueOf(entry, group, "Type") != "Application" || valueOf(entry, group, "Hidden") == "true")
        return false;
    const std::string exec = valueOf(entry, group, "Exec");
    return !exec.empty() && !LaunchServicesDetail::commandOfExecLine(exec, {}).empty();
}

// The first usable entry a list names for the type: the defaults of each
// folder, then (in applications folders) the added associations and the
// cache; empty when none.
std::string defaultEntryFor(const std::string& type)
{
    std::string desktop = environment("XDG_CURRENT_DESKTOP", "");
    std::vector<std::string> desktops;
    for (std::string& name : split(desktop, ':')) {
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        desktops.push_back(name);
    }
    for (const auto& [folder, applications] : listFolders()) {
        std::vector<std::string> lists;
        for (const std::string& name : desktops)
            lists.push_back(folder + "/" + name + "-mimeapps.list");
        lists.push_back(folder + "/mimeapps.list");
        for (const std::string& list : lists) {
            const KeyFile file = readKeyFile(list);
            for (const char* group : {"Default Applications", "Added Associations"})
                for (const std::string& id : split(valueOf(file, group, type), ';'))
                    if (const std::string path = entryPath(id); !path.empty() && isUsable(path))
                        return path;
        }
        if (applications) {
            const KeyFile cache = readKeyFile(folder + "/mimeinfo.cache");
            for (const std::string& id : split(valueOf(cache, "MIME Cache", type), ';'))
                if (const std::string path = entryPath(id); !path.empty() && isUsable(path))
                    return path;
        }
    }
    return {};
}

}   // namespace

namespace LaunchServicesDetail {

std::string desktopEntryValue(const std::string& path, const std::string& key)
{
    return valueOf(readKeyFile(path), "Desktop Entry", key);
}

}   // namespace LaunchServicesDetail

OSStatus LSGetApplicationForURL(CFURLRef inURL, LSRolesMask, FSRef*, CFURLRef* outAppURL)
{
    if (outAppURL)
        *outAppURL = nullptr;
    std::string path;
    if (!inURL || !inURL->isFileURL() || !inURL->fileSystemPath(path))
        return paramErr;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    if (!type.isValid())
        return kLSApplicationNotFoundErr;
    // The type itself, its aliases, then what it is a kind of, nearest first.
    QStringList types = {type.name()};
    types += type.aliases();
    types += type.allAncestors();
    for (const QString& name : types) {
        const std::string entry = defaultEntryFor(name.toStdString());
        if (entry.empty())
            continue;
        if (outAppURL)
            *outAppURL = NSURL::createWithFileSystemPath(entry, false);
        return noErr;
    }
    return kLSApplicationNotFoundErr;
}
