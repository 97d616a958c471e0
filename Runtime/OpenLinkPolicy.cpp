#include "Runtime/OpenLinkPolicy.h"

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string_view>

namespace {

// Run rather than shown by their default applications.
constexpr std::array<std::string_view, 31> kProgramExtensions = {
    "desktop", "sh",       "bash", "zsh", "csh", "ksh", "fish",    "command",   "tool", "py",  "pyc",
    "pl",      "rb",       "php",  "lua", "tcl", "js",  "jar",     "exe",       "bat",  "cmd", "com",
    "msi",     "appimage", "run",  "bin", "deb", "rpm", "pendrel", "pendspace", "glet",
};

std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

bool startsLikeProgram(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    file.read(head, sizeof head);
    const std::string_view start(head, size_t(file.gcount()));
    return start.substr(0, 2) == "#!" ||
        start ==
        "\x7f"
        "ELF";
}

OpenLinkPolicy::Verdict refuse(const std::string& why, const std::string& what)
{
    return {false, "Refused to open " + why + ": " + what};
}

}   // namespace

namespace OpenLinkPolicy {

Verdict judge(const NSString* path, NSURL* pageURL)
{
    NSString* scheme = pageURL ? pageURL->scheme() : nullptr;
    const std::string file = path ? path->UTF8String() : "";
    if (scheme && (scheme->caseInsensitiveCompare("http"_ns) == 0 || scheme->caseInsensitiveCompare("https"_ns) == 0))
        return refuse("a link of a web page", file);
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0)
        return refuse("a missing file", file);
    if (S_ISDIR(info.st_mode))
        return {true, {}};
    const std::string extension = lowerExtension(file);
    const bool programType =
        std::find(kProgramExtensions.begin(), kProgramExtensions.end(), extension) != kProgramExtensions.end();
    if (programType || (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) || startsLikeProgram(file))
        return refuse("a program", file);
    return {true, {}};
}

}   // namespace OpenLinkPolicy
