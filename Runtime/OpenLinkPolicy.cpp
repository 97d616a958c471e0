/*
 * Decides whether a clicked file may be opened and words the refusal when it may not. judge looks
 * at the frame's URL first and passes the path on to judgeDocument, which goes through a chain of
 * tests; the first that fails makes the verdict. A file gets through only by passing them all, so
 * a type missing from the lists is refused. Nothing is remembered between calls.
 */
#include "Runtime/OpenLinkPolicy.h"

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreServices/UTType.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string_view>

namespace {

// Whole media types whose default applications only show or play.
constexpr std::array<std::string_view, 3> kPassiveMedia = {"image/", "audio/", "video/"};
// Single types that are shown, not run.
constexpr std::array<std::string_view, 6> kPassiveTypes = {
    "application/pdf", "text/plain", "text/markdown", "text/csv", "text/x-log", "application/rtf",
};
// Scripted content under the media types above: a browser, often the
// default for drawings, runs an SVG's scripts.
constexpr std::array<std::string_view, 2> kActiveTypes = {"image/svg+xml", "image/svg+xml-compressed"};
// The application's own: opening one would come back to it as a bundle, a
// pendspace or an instance to place, whatever its content.
constexpr std::array<std::string_view, 4> kOwnExtensions = {"pendrel", "pendspace", "pendrelconfig", "glet"};

template <typename List>
bool listed(const List& list, std::string_view item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The active types must be looked up first: "image/svg+xml" also begins with "image/" and would
// pass the last test. An empty type matches nothing and is not passive.
bool isPassive(const std::string& type)
{
    if (listed(kActiveTypes, type))
        return false;
    if (listed(kPassiveTypes, type))
        return true;
    return std::any_of(kPassiveMedia.begin(), kPassiveMedia.end(),
                       [&](std::string_view media) { return type.compare(0, media.size(), media) == 0; });
}

std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/notes" has no extension, while
    // "/a/Notes.PDF" gives "pdf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    // The unsigned char matters, since tolower is undefined for negative values, which bytes above
    // 127 can be as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

bool startsLikeProgram(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    file.read(head, sizeof head);
    // A file shorter than four bytes gives a shorter view, so only bytes really read are compared.
    const std::string_view start(head, size_t(file.gcount()));
    // The second literal is in two pieces because E is a hex digit and would otherwise be read as
    // part of the escape.
    return start.substr(0, 2) == "#!" ||
        start ==
        "\x7f"
        "ELF";
}

OpenLinkPolicy::Verdict refuse(const std::string& why, const std::string& what)
{
    return {false, "Refused to open " + why + ": " + what};
}

bool isFileURL(NSURL* url)
{
    NSString* scheme = url ? url->scheme() : nullptr;
    return scheme && scheme->caseInsensitiveCompare("file"_ns) == 0;
}

}   // namespace

namespace OpenLinkPolicy {

Verdict judgeDocument(const NSString* path)
{
    const std::string file = path ? path->UTF8String() : "";
    struct stat info {};
    // stat follows links, so the mode tested below is that of the link's target.
    if (file.empty() || ::stat(file.c_str(), &info) != 0)
        return refuse("a missing file", file);
    if (S_ISDIR(info.st_mode))
        return refuse("a folder", file);
    // This must come before startsLikeProgram opens the file, as opening a named pipe could block.
    if (!S_ISREG(info.st_mode))
        return refuse("a file that is not a document", file);
    if (listed(kOwnExtensions, lowerExtension(file)))
        return refuse("a file of the application's own type", file);
    // One execute bit of the three is enough: mode 0644 goes on to the content test, 0744 is
    // refused here.
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) || startsLikeProgram(file))
        return refuse("a program", file);
    const std::string type = UTTypeDetail::mimeTypeOfFile(file);
    if (!isPassive(type))
        return refuse("a file of type " + (type.empty() ? std::string("unknown") : type), file);
    return {true, {}};
}

Verdict judge(const NSString* path, NSURL* frameURL)
{
    // A null URL has no scheme and so counts as a page that is not the widget's own.
    if (!isFileURL(frameURL))
        return refuse("a link of a page that is not the widget's own", path ? path->UTF8String() : "");
    return judgeDocument(path);
}

}   // namespace OpenLinkPolicy
