/*
 * Finds the user's folders and names from environment variables, the password database and the XDG
 * user-dirs.dirs file. The helpers work on UTF-8 std::string paths, and the public functions turn
 * the result into an NSString at the end. homeFolder is the base of the fallbacks, and answers are
 * worked out afresh on each call. The exception is the temporary folder, which is created on disk
 * and remembered for each base under a lock.
 */
#include "Platform/Foundation/NSPathUtilities.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

NSString* toString(const std::string& text)
{
    return NSString::stringWithQString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

const passwd* passwordEntry()
{
    // getpwuid returns static storage that a later lookup may overwrite, so callers copy the
    // strings out before anything else looks up an entry.
    return getpwuid(getuid());
}

std::string homeFolder()
{
    // An empty HOME counts as unset; with no password entry either, the root folder is the last
    // resort.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    const passwd* entry = passwordEntry();
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

// An XDG variable counts only when it holds an absolute path (the XDG
// base-directory rules ignore relative ones).
std::string xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    return homeFolder() + "/" + fallbackBelowHome;
}

std::string withoutTrailingSlashes(std::string path)
{
    // The size test keeps the root: "/tmp//" becomes "/tmp", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A private folder is a real folder (not a link) of ours with mode 0700.
bool isPrivateFolder(const std::string& path)
{
    // lstat does not follow a link, so a link to a good folder still fails the S_ISDIR test. The
    // mask 07777 includes the setuid, setgid and sticky bits, so 01700 is refused as well.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & 07777) == 0700;
}

std::string makeTemporaryFolder(const std::string& base)
{
    std::string folder = base + "/pendrels-" + std::to_string(getuid());
    // Failure is ordinary here, as the folder usually exists from an earlier run; the check below
    // judges a new and an old folder alike.
    if (mkdir(folder.c_str(), 0700) == 0)
        chmod(folder.c_str(), 0700);   // the umask may have taken bits away
    if (isPrivateFolder(folder))
        return folder;

    std::string pattern = folder + "-XXXXXX";
    // mkdtemp writes the chosen letters over the six X's, so `pattern` holds the real path
    // afterwards.
    if (mkdtemp(pattern.data())) {
        std::printf("Warning: %s is not a private folder of this user; using %s instead.\n", folder.c_str(),
                    pattern.c_str());
        std::fflush(stdout);
        return pattern;
    }
    std::printf("Warning: cannot make a private temporary folder in %s (%s).\n", base.c_str(), std::strerror(errno));
    std::fflush(stdout);
    return folder;
}

// XDG_<NAME>_DIR of user-dirs.dirs, whose values are "$HOME/..." or absolute.
std::string userFolder(const char* name, const char* fallback)
{
    // If the file cannot be opened, the loop does not run and the fallback is returned.
    std::ifstream file(xdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string prefix = std::string("XDG_") + name + "_DIR=";
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home /home/u, the line XDG_MUSIC_DIR="$HOME/Audio/" loses its quotes, becomes
        // /home/u/Audio/ and is returned as /home/u/Audio. A value that is still not absolute is
        // passed over and the search goes on.
        if (value.compare(0, 5, "$HOME") == 0)
            value = homeFolder() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return withoutTrailingSlashes(value);
    }
    return homeFolder() + "/" + fallback;
}

std::string userDomainFolder(NSSearchPathDirectory directory)
{
    switch (directory) {
    case NSApplicationSupportDirectory:
    case NSLibraryDirectory:
        return xdgFolder("XDG_DATA_HOME", ".local/share");
    case NSCachesDirectory:
        return xdgFolder("XDG_CACHE_HOME", ".cache");
    case NSDesktopDirectory:
        return userFolder("DESKTOP", "Desktop");
    case NSDocumentDirectory:
        return userFolder("DOCUMENTS", "Documents");
    case NSDownloadsDirectory:
        return userFolder("DOWNLOAD", "Downloads");
    case NSMusicDirectory:
        return userFolder("MUSIC", "Music");
    case NSPicturesDirectory:
        return userFolder("PICTURES", "Pictures");
    case NSMoviesDirectory:
        return userFolder("VIDEOS", "Videos");
    case NSApplicationDirectory:
        return homeFolder() + "/.local/bin";
    case NSUserDirectory: {
        std::string home = withoutTrailingSlashes(homeFolder());
        size_t slash = home.rfind('/');
        // /home/u gives /home; a home directly below the root, such as /root, gives "/".
        return slash == 0 || slash == std::string::npos ? "/" : home.substr(0, slash);
    }
    }
    // Empty means a directory value with no case above; the caller turns it into an empty list.
    return {};
}

}   // namespace

NSString* NSTemporaryDirectory()
{
    static std::mutex lock;
    static std::map<std::string, std::string> madeFor;   // TMPDIR -> folder, so every call agrees

    const char* variable = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored. Dropping trailing slashes lets "/tmp" and "/tmp/" share one
    // map entry.
    std::string base = withoutTrailingSlashes(variable && variable[0] == '/' ? variable : "/tmp");
    std::lock_guard guard(lock);
    auto found = madeFor.find(base);
    // Checked on every call, so a folder deleted or altered while the process runs is replaced and
    // its entry overwritten. The lock covers the making too, so two threads cannot end up with
    // different folders.
    if (found == madeFor.end() || !isPrivateFolder(found->second))
        found = madeFor.insert_or_assign(base, makeTemporaryFolder(base)).first;
    return toString(found->second + "/");
}

NSString* NSHomeDirectory()
{
    return toString(withoutTrailingSlashes(homeFolder()));
}

NSString* NSUserName()
{
    if (const passwd* entry = passwordEntry(); entry && entry->pw_name)
        return toString(entry->pw_name);
    const char* user = std::getenv("USER");
    return toString(user ? user : "");
}

NSString* NSFullUserName()
{
    const passwd* entry = passwordEntry();
    std::string name = entry && entry->pw_gecos ? entry->pw_gecos : "";
    // Without a comma, find gives npos and substr keeps the whole field. `name` is already a copy,
    // so the new lookup in NSUserName cannot disturb it.
    name = name.substr(0, name.find(','));
    return name.empty() ? NSUserName() : toString(name);
}

NSArray* NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                             BOOL expandTilde)
{
    NSMutableArray* paths = NSMutableArray::array();
    // Tests one bit, so NSAllDomainsMask also gives the user's folder.
    if (!(domainMask & NSUserDomainMask))
        return paths;
    std::string folder = userDomainFolder(directory);
    if (folder.empty())
        return paths;
    if (!expandTilde) {
        std::string home = withoutTrailingSlashes(homeFolder());
        // The character after the home part must be a slash or the end: with home /home/u,
        // /home/u/Music becomes ~/Music but /home/ux/Music stays whole. A home of "/" is left out,
        // as it would turn /data into ~data.
        if (home != "/" && folder.compare(0, home.size(), home) == 0 &&
            (folder.size() == home.size() || folder[home.size()] == '/'))
            folder = "~" + folder.substr(home.size());
    }
    paths->addObject(toString(folder));
    return paths;
}
