// Desktop Entry Exec lines and starting programs: what the autostart entries
// and the reveal fallback run.
#include "Platform/Carbon/LaunchServices.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSTask.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>
#include <vector>

using FilesDetail::lastComponent;

namespace LaunchServicesDetail {

// Desktop Entry string values escape backslash, newline, tab and CR.
std::string escapeValue(const std::string& text)
{
    std::string out;
    // Goes byte by byte; UTF-8 text passes unchanged because the bytes of its multi-byte
    // characters never equal the ASCII characters tested here.
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Reverses escapeValue and also reads \s as a space, which escapeValue does not write.
std::string unescapeValue(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const char* replacement = next == 's' ? " "
                : next == 'n'                     ? "\n"
                : next == 't'                     ? "\t"
                : next == 'r'                     ? "\r"
                : next == '\\'                    ? "\\"
                                                  : nullptr;
            if (replacement) {
                out += replacement;
                // Skips the second character of the pair, so an escaped backslash followed by n
                // gives a backslash and an n, not a newline.
                ++i;
                continue;
            }
        }
        // An unknown escape keeps its backslash, as does a backslash at the very end; splitExec
        // may still need it for its own quoting.
        out += text[i];
    }
    return out;
}

namespace {

// The Exec key's own quoting, for one argument.
std::string quoteArgument(const std::string& argument)
{
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        // A lone % would start a field code when the line is read, so it is doubled: /a/50%
        // becomes "/a/50%%".
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

// Splits an Exec line, already unescaped by unescapeValue, into arguments and undoes
// quoteArgument. Quoted and bare stretches that touch form one argument: a"b c"d gives ab cd. A
// quote left open runs to the end of the line.
std::vector<std::string> splitExec(const std::string& exec)
{
    std::vector<std::string> arguments;
    std::string current;
    // inToken tells an empty quoted argument from no argument at all, so a "" b gives three
    // arguments although the middle one adds no characters.
    bool inToken = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            // Inside quotes a backslash makes the next character literal, so \" does not end the
            // quoted stretch. Outside quotes a backslash is an ordinary character.
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
                current += '%';
                ++i;
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inToken)
                arguments.push_back(current);
            current.clear();
            inToken = false;
            continue;
        }
        inToken = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            if (exec[i + 1] == '%')
                current += '%';
            ++i;   // field codes (%f, %u, ...) stand for nothing here
        } else {
            current += c;
        }
    }
    // The last argument has no blank after it to push it, so it is added here.
    if (inToken)
        arguments.push_back(current);
    return arguments;
}

// The first folder of PATH with an entry this process may execute wins, and empty folders in the
// list are passed over. A program given with a slash comes back unchanged and unchecked; an empty
// result means not found.
std::string findInPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}   // namespace

// Quotes first and escapes second, so a backslash added by the quoting is doubled: /a$b becomes
// "/a\$b" and is stored as "/a\\$b". targetOfExecLine undoes the two layers in the opposite order.
std::string execLineFor(const std::string& path, bool executable)
{
    return escapeValue(executable ? quoteArgument(path) : "xdg-open " + quoteArgument(path));
}

bool targetOfExecLine(const std::string& exec, std::string& path)
{
    const std::vector<std::string> arguments = splitExec(unescapeValue(exec));
    if (arguments.empty())
        return false;
    std::string target = arguments[0];
    // Compares the last component, so /usr/bin/xdg-open counts as well as the bare name. The
    // target is then the second argument instead of the program.
    if (lastComponent(target) == "xdg-open") {
        if (arguments.size() < 2)
            return false;
        target = arguments[1];
        // Entries may also hold a file URL; it is turned into a plain path, and one that yields no
        // path makes the whole line fail.
        if (target.rfind("file://", 0) == 0) {
            NSURL* url = NSURL::createWithString(target);
            std::string fromURL;
            const bool ok = url && url->fileSystemPath(fromURL);
            if (url)
                url->release();
            if (!ok)
                return false;
            target = fromURL;
        }
    } else {
        target = findInPath(target);
    }
    // Only an absolute path is a target. The caller's path is written on success only, and whether
    // anything exists there is not checked.
    if (target.empty() || target[0] != '/')
        return false;
    path = target;
    return true;
}

std::string findProgram(const std::string& program)
{
    return findInPath(program);
}

std::vector<std::string> commandOfExecLine(const std::string& exec, const std::vector<std::string>& files)
{
    // The file field codes become a mark splitExec keeps, the others go.
    constexpr char kMark = '\x01';
    std::string marked;
    const std::string raw = unescapeValue(exec);
    bool placed = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 1 < raw.size() && std::string("fFuU").find(raw[i + 1]) != std::string::npos) {
            marked += kMark;
            placed = true;
            ++i;
        } else if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] == '%') {
            // Stays doubled for splitExec to reduce. Reduced here, %%f would become %f and lose
            // its meaning of a literal % followed by f.
            marked += "%%";
            ++i;
        } else {
            marked += raw[i];
        }
    }
    std::vector<std::string> command;
    for (const std::string& argument : splitExec(marked)) {
        // The files go in after the splitting, each as an argument of its own, so blanks or quotes
        // in their paths need no quoting.
        if (argument == std::string(1, kMark)) {
            command.insert(command.end(), files.begin(), files.end());
        } else if (const size_t at = argument.find(kMark); at != std::string::npos) {
            // A mark within a longer argument takes the first file: --open=%f with /a gives
            // --open=/a, and with no files --open= remains.
            std::string one = argument;
            one.replace(at, 1, files.empty() ? std::string() : files.front());
            command.push_back(one);
        } else {
            command.push_back(argument);
        }
    }
    if (!placed)
        command.insert(command.end(), files.begin(), files.end());
    if (!command.empty()) {
        // Callers rely on an empty command to mean that the program was not found; isUsable calls
        // this with no files just for that test.
        const std::string program = findInPath(command.front());
        if (program.empty())
            return {};
        command.front() = program;
    }
    return command;
}

bool launchProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    // Collects the autoreleased array and strings made below. The catch lets both the normal and
    // the failed launch reach the release and the drain.
    auto* pool = new NSAutoreleasePool;
    auto* task = new NSTask;
    NSMutableArray* list = NSMutableArray::array();
    for (const std::string& argument : arguments)
        list->addObject(NSString::stringWithUTF8String(argument.c_str()));
    bool launched = true;
    // NSTask reports a failed launch by throwing an NSException, which becomes the false result
    // here.
    try {
        task->setLaunchPath(NSString::stringWithUTF8String(program.c_str()));
        task->setArguments(list);
        task->launch();
    } catch (const NSException&) {
        launched = false;
    }
    task->release();   // the child is still reaped when it ends
    pool->drain();
    return launched;
}

}   // namespace LaunchServicesDetail
