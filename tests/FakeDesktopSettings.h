// A desktop whose picture lives in gsettings, for tests: XDG_CURRENT_DESKTOP
// names GNOME and the desktop-picture commands go to an in-memory store that
// answers "gsettings get" and takes "gsettings set" as the real tool would.
// Every command run is recorded. Nothing reaches the real desktop or the
// test run's X server.
#pragma once

#include "Platform/AppKit/NSWorkspace.h"
#include "ScopedEnvironment.h"

#include <map>
#include <string>
#include <vector>

class FakeDesktopSettings {
public:
    explicit FakeDesktopSettings(const char* desktop = "GNOME") : m_environment({{"XDG_CURRENT_DESKTOP", desktop}})
    {
        NSWorkspaceDetail::setDesktopCommandRunnerForTesting(
            [this](const std::vector<std::string>& arguments) { return run(arguments); });
    }
    ~FakeDesktopSettings() { NSWorkspaceDetail::setDesktopCommandRunnerForTesting({}); }
    FakeDesktopSettings(const FakeDesktopSettings&) = delete;
    FakeDesktopSettings& operator=(const FakeDesktopSettings&) = delete;

    // The stored GVariant text of "schema key", as gsettings would print it.
    std::map<std::string, std::string> values;
    std::vector<std::vector<std::string>> commands;
    // Makes every "gsettings set" fail (a schema that is not installed).
    bool refuseSets = false;

    // The picture as a path, for a store that holds a file URL.
    void setPicture(const std::string& path, const std::string& style = "zoom")
    {
        values["org.gnome.desktop.background picture-uri"] = "'file://" + path + "'";
        values["org.gnome.desktop.background picture-options"] = "'" + style + "'";
    }
    std::vector<std::vector<std::string>> sets() const
    {
        std::vector<std::vector<std::string>> found;
        for (const auto& command : commands)
            if (command.size() > 1 && command[1] == "set")
                found.push_back(command);
        return found;
    }

private:
    NSWorkspaceDetail::DesktopCommandResult run(const std::vector<std::string>& arguments)
    {
        commands.push_back(arguments);
        if (arguments.size() == 4 && arguments[0] == "gsettings" && arguments[1] == "get") {
            const auto found = values.find(arguments[2] + " " + arguments[3]);
            if (found == values.end())
                return {1, ""};
            return {0, found->second + "\n"};
        }
        if (arguments.size() == 5 && arguments[0] == "gsettings" && arguments[1] == "set") {
            if (refuseSets)
                return {1, ""};
            values[arguments[2] + " " + arguments[3]] = arguments[4];
            return {0, ""};
        }
        return {127, ""};
    }

    ScopedEnvironment m_environment;
};
