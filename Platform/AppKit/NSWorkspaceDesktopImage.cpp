// The desktop picture calls of NSWorkspace, the choice of a back-end, the
// commands the back-ends run, and the text forms they share.
#include "Platform/AppKit/DesktopPictureBackend.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImageCell.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSError.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The program's own environment, passed to posix_spawnp so that the commands inherit it.
extern char** environ;

NSString* const NSWorkspaceDesktopImageScalingKey = "NSWorkspaceDesktopImageScalingKey"_ns;
NSString* const NSWorkspaceDesktopImageAllowClippingKey = "NSWorkspaceDesktopImageAllowClippingKey"_ns;
NSString* const NSWorkspaceDesktopImageFillColorKey = "NSWorkspaceDesktopImageFillColorKey"_ns;

namespace {

// When set, these two take the place of spawnAndRead and of the D-Bus call. An empty function
// brings the real path back.
std::function<NSWorkspaceDetail::DesktopCommandResult(const std::vector<std::string>&)> g_commandRunner;
std::function<std::optional<std::string>(const std::string&)> g_plasmaRunner;

// A desktop command that hangs (a settings daemon that does not answer) may
// not hold the program up for long.
constexpr int kCommandSeconds = 10;

// Seconds on a clock that setting the system time does not move, so a deadline built from it
// holds. Only differences between two readings mean anything: 3 s and 500000000 ns read as 3.5.
double monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs a command found through PATH, without a shell, and collects its standard output until end
// of file or the deadline. An empty argument list, a failed pipe or a failed spawn returns the
// result as it was constructed.
DesktopPicture::CommandResult spawnAndRead(const std::vector<std::string>& arguments)
{
    DesktopPicture::CommandResult result;
    if (arguments.empty())
        return result;
    int out[2];
    // Close-on-exec keeps both pipe ends out of processes that other threads start meanwhile. The
    // copy dup2 makes for the child does not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    // The child reads nothing from the program's input, and its error messages stay out of the
    // collected output. If the open fails, the child keeps the program's own descriptors 0 and 2.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (null >= 0) {
        posix_spawn_file_actions_adddup2(&actions, null, 0);
        posix_spawn_file_actions_adddup2(&actions, null, 2);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // File actions run in the order they were added, so this has to follow the dup2 calls, whose
    // sources it closes. It also closes descriptors the program opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals would otherwise carry over into the child, so it starts with an
    // empty mask and default handling.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    std::vector<char*> argv;
    // The pointers refer to the strings in `arguments`, which outlive the spawn call. The cast is
    // there because posix_spawnp takes char* and not const char*.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value; errno is not the place to look.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    if (null >= 0)
        ::close(null);
    if (spawned != 0) {
        ::close(out[0]);
        return result;
    }
    const double deadline = monotonicNow() + kCommandSeconds;
    char buffer[4096];
    bool killed = false;
    // End of file arrives once no process holds the write end, which is why the program's own copy
    // is closed before this loop. The time left is worked out anew on each turn, so a command that
    // keeps writing is held to the same deadline as a silent one.
    for (;;) {
        const double left = deadline - monotonicNow();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd wait{out[0], POLLIN, 0};
        // Rounding up keeps the wait from becoming 0 ms: with 0.0004 s left it is int(0.4) + 1 = 1
        // ms, where 0 would make the loop spin until the deadline.
        const int ready = ::poll(&wait, 1, int(left * 1000) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        // A wait that timed out goes back to the deadline check at the top.
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.output.append(buffer, size_t(got));
    }
    ::close(out[0]);
    int status = 0;
    // Collecting the child keeps it from staying behind as a zombie, also after a kill. A signal
    // that interrupts the wait just starts it again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // An exit code of 3 gives 3; a command killed here or ended by a signal gives -1. Output read
    // before that stays in the result.
    result.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The bytes fileURLOf writes as they are. The slash is among them so that a path keeps its
// separators; the plain range tests do not depend on the locale.
bool isUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/';
}

// The value of one hexadecimal digit in either case, or -1 for another character; callers test for
// a negative value before they calculate with it.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Changes ASCII letters only, whatever the locale.
std::string lowercase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Reads the caller's dictionary leniently: a missing key or a value of another class fails the
// dynamic_cast and leaves the default in place, without an error.
DesktopPicture::Options optionsFrom(const NSDictionary* options)
{
    DesktopPicture::Options made;
    if (!options)
        return made;
    // A number above the last scaling mode is ignored, not clamped.
    if (auto* scaling = dynamic_cast<NSNumber*>(options->objectForKey(NSWorkspaceDesktopImageScalingKey));
        scaling && scaling->unsignedIntegerValue() <= NSImageScaleProportionallyUpOrDown)
        made.scaling = unsigned(scaling->unsignedIntegerValue());
    if (auto* clipping = dynamic_cast<NSNumber*>(options->objectForKey(NSWorkspaceDesktopImageAllowClippingKey)))
        made.allowClipping = clipping->boolValue();
    auto* fill = dynamic_cast<NSColor*>(options->objectForKey(NSWorkspaceDesktopImageFillColorKey));
    // A colour that has no device RGB form converts to nil and counts as no fill colour, so
    // hasFill is set only together with real components.
    if (NSColor* rgb = fill ? fill->colorUsingColorSpaceName(NSDeviceRGBColorSpace) : nullptr) {
        CGFloat components[4] = {0, 0, 0, 1};
        rgb->getRed(&components[0], &components[1], &components[2], &components[3]);
        made.hasFill = true;
        for (int i = 0; i < 4; ++i)
            made.fill[i] = double(components[i]);
    }
    return made;
}

// The reverse of optionsFrom. The fill colour key is left out when there is no fill, so reading
// the dictionary back gives hasFill false again.
NSDictionary* dictionaryOf(const DesktopPicture::Options& options)
{
    auto* made = NSMutableDictionary::dictionary();
    made->setObject(NSNumber::numberWithUnsignedInteger(options.scaling), NSWorkspaceDesktopImageScalingKey);
    made->setObject(NSNumber::numberWithBool(options.allowClipping), NSWorkspaceDesktopImageAllowClippingKey);
    if (options.hasFill)
        made->setObject(NSColor::colorWithDeviceRed(CGFloat(options.fill[0]), CGFloat(options.fill[1]),
                                                    CGFloat(options.fill[2]), CGFloat(options.fill[3])),
                        NSWorkspaceDesktopImageFillColorKey);
    return made;
}

// Reads the environment and makes a back-end anew on each call. An unset variable counts as an
// empty desktop name, for which backendFor gives the root window back-end.
std::optional<DesktopPicture::Setting> currentSetting()
{
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    std::unique_ptr<DesktopPicture::Backend> backend = DesktopPicture::backendFor(desktop ? desktop : "");
    return backend ? backend->current() : std::nullopt;
}

// Fills in the caller's error, if one is wanted. `reason` completes a sentence, so it should bring
// its own full stop.
void setError(NSError** error, NSInteger code, const std::string& reason)
{
    if (!error)
        return;
    NSString* text = NSString::stringWithUTF8String(("The desktop picture could not be set: " + reason).c_str());
    *error = NSError::errorWithDomain(NSCocoaErrorDomain, code,
                                      NSDictionary::dictionaryWithObject(text, NSLocalizedDescriptionKey));
}

}   // namespace

// --- The calls

NSURL* NSWorkspace::desktopImageURLForScreen(NSScreen* screen) const
{
    if (!screen)
        return nullptr;
    // The screen is checked for nil but not passed on, so the answer is the same for every screen.
    // A setting without an absolute path gives nil.
    const std::optional<DesktopPicture::Setting> setting = currentSetting();
    if (!setting || setting->path.empty() || setting->path.front() != '/')
        return nullptr;
    return NSURL::fileURLWithPath(NSString::stringWithUTF8String(setting->path.c_str()), NO);
}

NSDictionary* NSWorkspace::desktopImageOptionsForScreen(NSScreen* screen) const
{
    if (!screen)
        return nullptr;
    const std::optional<DesktopPicture::Setting> setting = currentSetting();
    return setting ? dictionaryOf(setting->options) : nullptr;
}

BOOL NSWorkspace::setDesktopImageURL(const NSURL* url, NSScreen* screen, const NSDictionary* options, NSError** error)
{
    if (!screen) {
        setError(error, NSFileWriteUnknownError, "there is no screen.");
        return NO;
    }
    // A nil URL, a URL of another scheme and a file URL without a path all end up as an empty
    // string, which the next check refuses.
    NSString* path = url && url->isFileURL() ? url->path() : nullptr;
    const std::string file = path ? path->fileSystemRepresentation() : std::string();
    struct stat info {};
    if (file.empty() || file.front() != '/') {
        setError(error, NSFileReadInvalidFileNameError, "it is not a local file.");
        return NO;
    }
    // stat follows symbolic links, so a link to a picture passes while a directory or a pipe does
    // not. The checks come before a back-end is made, so a bad path leaves the desktop as it was.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(file.c_str(), R_OK) != 0) {
        setError(error, NSFileReadNoSuchFileError, file + " is not a readable file.");
        return NO;
    }
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    std::unique_ptr<DesktopPicture::Backend> backend = DesktopPicture::backendFor(desktop ? desktop : "");
    std::string reason;
    // The back-end may explain a failure through `reason`; if it leaves that empty, a general
    // sentence takes its place.
    if (!backend || !backend->set({file, optionsFrom(options)}, reason)) {
        setError(error, NSFileWriteUnknownError, reason.empty() ? std::string("the desktop refused it.") : reason);
        return NO;
    }
    return YES;
}

// --- Seams

void NSWorkspaceDetail::setDesktopCommandRunnerForTesting(
    std::function<DesktopCommandResult(const std::vector<std::string>& arguments)> runner)
{
    g_commandRunner = std::move(runner);
}

void NSWorkspaceDetail::setPlasmaScriptRunnerForTesting(
    std::function<std::optional<std::string>(const std::string& script)> runner)
{
    g_plasmaRunner = std::move(runner);
}

namespace DesktopPicture {

// Picks the back-end by the first name it knows in a colon-separated list, in any case. For
// "ubuntu:GNOME" the first turn finds no match for "ubuntu", start moves to 7, and "gnome"
// matches.
std::unique_ptr<Backend> backendFor(const std::string& currentDesktop)
{
    size_t start = 0;
    // With <= an empty string still gets one turn, with an empty name; then start is 1 and the
    // loop ends.
    while (start <= currentDesktop.size()) {
        // For the last name find returns npos, which min cuts down to the length of the string.
        const size_t end = std::min(currentDesktop.find(':', start), currentDesktop.size());
        const std::string name = lowercase(currentDesktop.substr(start, end - start));
        if (name == "gnome" || name == "gnome-classic" || name == "gnome-flashback" || name == "unity" ||
            name == "budgie" || name == "pantheon")
            return makeGSettingsBackend("GNOME");
        if (name == "x-cinnamon" || name == "cinnamon")
            return makeGSettingsBackend("Cinnamon");
        if (name == "mate")
            return makeGSettingsBackend("MATE");
        if (name == "kde")
            return makePlasmaBackend();
        if (name == "xfce")
            return makeXfceBackend();
        if (name == "lxde")
            return makePcmanfmBackend(false);
        if (name == "lxqt")
            return makePcmanfmBackend(true);
        start = end + 1;
    }
    return makeRootWindowBackend();
}

CommandResult runCommand(const std::vector<std::string>& arguments)
{
    if (g_commandRunner) {
        const NSWorkspaceDetail::DesktopCommandResult answered = g_commandRunner(arguments);
        return {answered.status, answered.output};
    }
    return spawnAndRead(arguments);
}

std::optional<std::string> runPlasmaScript(const std::string& script)
{
    if (g_plasmaRunner)
        return g_plasmaRunner(script);
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript");
    call << QString::fromStdString(script);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCommandSeconds * 1000);
    // An error reply, and a call that gets no answer in time, give nullopt. A script that ran but
    // returned nothing gives an empty string, so callers can tell the two apart.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    const QList<QVariant> values = reply.arguments();
    return values.isEmpty() ? std::string() : values.first().toString().toStdString();
}

// Writes text as a single-quoted GVariant literal, with a backslash before quotes and backslashes:
// it's becomes 'it\'s'.
std::string gvariantString(const std::string& text)
{
    std::string literal = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'')
            literal += '\\';
        literal += c;
    }
    return literal + "'";
}

// Reads one quoted GVariant string, with white space around it allowed. Both quote marks are
// accepted because GLib prints double quotes when the text has a single quote in it.
std::optional<std::string> parseGVariantString(const std::string& literal)
{
    size_t begin = literal.find_first_not_of(" \t\n");
    size_t end = literal.find_last_not_of(" \t\n");
    // A lone quote mark has begin equal to end and is refused; '' passes and gives an empty
    // string, which is not nullopt.
    if (begin == std::string::npos || end <= begin)
        return std::nullopt;
    const char quote = literal[begin];
    if ((quote != '\'' && quote != '"') || literal[end] != quote)
        return std::nullopt;
    std::string text;
    for (size_t i = begin + 1; i < end; ++i) {
        char c = literal[i];
        if (c == '\\' && i + 1 < end) {
            const char next = literal[++i];
            switch (next) {
            case 'n':
                c = '\n';
                break;
            case 't':
                c = '\t';
                break;
            case 'r':
                c = '\r';
                break;
            case 'u': {
                if (i + 4 >= end)
                    return std::nullopt;
                unsigned code = 0;
                for (int k = 1; k <= 4; ++k) {
                    const int digit = hexValue(literal[i + size_t(k)]);
                    if (digit < 0)
                        return std::nullopt;
                    code = code * 16 + unsigned(digit);
                }
                // Leaves i on the last digit; the loop's own step moves past it.
                i += 4;
                // UTF-8 of a code point below 0x10000.
                if (code < 0x80) {
                    text += char(code);
                } else if (code < 0x800) {
                    // For 00e9 the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
                    text += char(0xC0 | (code >> 6));
                    text += char(0x80 | (code & 0x3F));
                } else {
                    text += char(0xE0 | (code >> 12));
                    text += char(0x80 | ((code >> 6) & 0x3F));
                    text += char(0x80 | (code & 0x3F));
                }
                // The bytes are already in `text`, so the append after the switch must be skipped.
                continue;
            }
            default:
                c = next;
                break;
            }
        }
        text += c;
    }
    return text;
}

std::string javascriptString(const std::string& text)
{
    const QString wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
    std::string literal = "\"";
    for (const QChar unit : wide) {
        const char16_t code = unit.unicode();
        const bool plain = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
            (code >= '0' && code <= '9') || code == ' ' || code == '/' || code == '.' || code == '-' || code == '_' ||
            code == ':' || code == '%' || code == '#' || code == ',';
        if (plain) {
            literal += char(code);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(code));
            literal += escape;
        }
    }
    return literal + "\"";
}

std::string fileURLOf(const std::string& path)
{
    std::string url = "file://";
    for (const char c : path) {
        // Without the cast a byte above 0x7F could be negative and would not format as two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            url += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", unsigned(byte));
            url += escape;
        }
    }
    return url;
}

// Takes the forms with the host localhost, with an empty host and with a single slash; each substr
// keeps the slash that starts the path. Another host or scheme gives nullopt.
std::optional<std::string> pathOfFileURL(const std::string& url)
{
    std::string rest;
    if (url.rfind("file://localhost/", 0) == 0)
        rest = url.substr(16);
    else if (url.rfind("file:///", 0) == 0)
        rest = url.substr(7);
    else if (url.rfind("file:/", 0) == 0 && url.size() > 6 && url[6] != '/')
        rest = url.substr(5);
    else
        return std::nullopt;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Escapes are decoded before ? and # are looked at, so %3F becomes part of the name while
        // a bare ? ends the path. A % without two hexadecimal digits stays as it is.
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            path += char(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path += rest[i];
        }
    }
    // A path with %00 in it is refused, since C calls would stop reading at the zero byte.
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

}   // namespace DesktopPicture
