/*
 * Watches folder trees with one inotify descriptor and one watch per folder. start() sends each
 * root through watchRoot(), which either adds its tree or waits for it in the nearest existing
 * folder above. readEvents() drains the descriptor into handle(), which reports changes, adds
 * folders that appear and forgets those that go. m_folders (watch to path) and m_watchOf (path to
 * watch) mirror each other, while m_waiting lists the roots that wait on a watch. One watch may
 * serve both uses, so it is removed through releaseWatch(), after its table entries are gone.
 */
#include "Platform/CoreServices/Linux/FSEventsInotify.h"

#include "Platform/CoreServices/FSEvents.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FSEventsInotify {

namespace {

// Every watch takes the same mask, so a folder watched in two roles (part of
// a tree, and the place a missing root is waited for) keeps what both need.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The folder must not be empty. "/" and "a" give "/a", without a doubled slash.
std::string join(const std::string& folder, const char* name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string asFolder(const std::string& path)
{
    return path.back() == '/' ? path : path + "/";
}

// "/a/b" gives "/a", and both "/a" and "/" give "/", so climbing ends there.
std::string parentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == 0 || slash == std::string::npos)
        return "/";
    return path.substr(0, slash);
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at a link itself, not its target. An item that is already gone can't be looked at and
// counts as a file.
uint32_t kindFlags(const std::string& path, bool isDir)
{
    if (isDir)
        return kFSEventStreamEventFlagItemIsDir;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return kFSEventStreamEventFlagItemIsSymlink;
    return kFSEventStreamEventFlagItemIsFile;
}

uint32_t itemFlags(uint32_t mask)
{
    uint32_t flags = 0;
    if (mask & IN_CREATE)
        flags |= kFSEventStreamEventFlagItemCreated;
    if (mask & IN_DELETE)
        flags |= kFSEventStreamEventFlagItemRemoved;
    if (mask & IN_MODIFY)
        flags |= kFSEventStreamEventFlagItemModified;
    if (mask & IN_ATTRIB)
        flags |= kFSEventStreamEventFlagItemInodeMetaMod;
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO))
        flags |= kFSEventStreamEventFlagItemRenamed;
    return flags;
}

}   // namespace

TreeWatcher::TreeWatcher(std::vector<std::string> roots, Options options, ChangeHandler onChange)
    : m_options(options),
      m_onChange(std::move(onChange))
{
    for (auto& path : roots) {
        Root root;
        root.path = std::move(path);
        m_roots.push_back(std::move(root));
    }
}

TreeWatcher::~TreeWatcher()
{
    if (m_fd >= 0)
        close(m_fd);   // drops every watch with it
}

bool TreeWatcher::start()
{
    // Non-blocking, so readEvents() can read until nothing is left without stalling the run loop.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    for (size_t i = 0; i < m_roots.size(); ++i)
        watchRoot(i, false);
    return true;
}

int TreeWatcher::addWatch(const std::string& path, bool follow)
{
    // inotify returns the existing descriptor for a folder already watched, which is how one watch
    // comes to serve two uses.
    int wd = inotify_add_watch(m_fd, path.c_str(), kMask | (follow ? 0 : IN_DONT_FOLLOW));
    if (wd < 0 && errno == ENOSPC && !m_warnedLimit) {
        m_warnedLimit = true;
        std::printf("Warning: Too many folders to watch below %s; raise fs.inotify.max_user_watches to see "
                    "every change.\n",
                    path.c_str());
        std::fflush(stdout);
    }
    return wd;
}

void TreeWatcher::releaseWatch(int wd)
{
    if (wd >= 0 && !m_folders.count(wd) && !m_waiting.count(wd))
        inotify_rm_watch(m_fd, wd);
}

// Watches the root's tree, or waits for the root in the nearest existing
// folder above it. `appeared`: the root was missing before, so it is reported.
void TreeWatcher::watchRoot(size_t index, bool appeared)
{
    Root& root = m_roots[index];
    // An earlier wait is dropped before the new look. Its entry goes first, or releaseWatch()
    // would keep the watch.
    if (root.waitWd >= 0) {
        int wd = root.waitWd;
        auto& waiting = m_waiting[wd];
        waiting.erase(std::remove(waiting.begin(), waiting.end(), index), waiting.end());
        if (waiting.empty())
            m_waiting.erase(wd);
        root.waitWd = -1;
        root.waitingIn.clear();
        releaseWatch(wd);
    }
    if (isFolder(root.path)) {
        addTree(root.path, true, appeared);
        auto it = m_watchOf.find(root.path);
        // -1 when the folder could not be watched under this path; then its appearance is not
        // reported here.
        root.wd = it == m_watchOf.end() ? -1 : it->second;
        if (root.wd >= 0 && appeared) {
            if (m_options.watchRoot)
                report(root.path, kFSEventStreamEventFlagRootChanged);
            else if (m_options.fileEvents)
                report(root.path, kFSEventStreamEventFlagItemCreated | kFSEventStreamEventFlagItemIsDir);
            else
                report(asFolder(root.path), kFSEventStreamEventFlagNone);
        }
        return;
    }
    // For "/srv/a/b" with just "/srv" there, the wait is in "/srv", for "a".
    std::string above = parentOf(root.path);
    while (above != "/" && !isFolder(above))
        above = parentOf(above);
    int wd = addWatch(above, true);
    if (wd < 0)
        return;
    root.waitWd = wd;
    root.waitingIn = above;
    m_waiting[wd].push_back(index);
    // The next step down may have been made between the look and the watch.
    std::string rest = root.path.substr(asFolder(above).size());
    std::string next = join(above, rest.substr(0, rest.find('/')).c_str());
    // Looks again from the top, dropping the wait just made, and so moves down as far as folders
    // exist.
    if (isFolder(next))
        watchRoot(index, true);
}

void TreeWatcher::addTree(const std::string& path, bool isRoot, bool reportContents)
{
    std::vector<std::string> pending{path};
    bool first = true;
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        // Only a root may be reached through a symbolic link; links inside are not followed.
        int wd = addWatch(folder, first && isRoot);
        first = false;
        if (wd < 0)
            continue;
        auto known = m_folders.find(wd);
        if (known != m_folders.end() && known->second != folder)
            continue;   // the same folder by another path (a bind mount): watched once
        m_folders[wd] = folder;
        m_watchOf[folder] = wd;
        // The listing comes after the watch: what is made later raises an event, what was there
        // before is listed. The other order would miss items made in between.
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            continue;
        bool any = false;
        while (dirent* entry = readdir(dir)) {
            if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
                continue;
            any = true;
            std::string child = join(folder, entry->d_name);
            bool sub = entry->d_type == DT_DIR;
            // Some file systems don't give the type. lstat keeps links to folders from being
            // entered.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st;
                sub = lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            // What a new folder already holds was made before its watch existed.
            if (reportContents && m_options.fileEvents)
                report(child, kFSEventStreamEventFlagItemCreated | kindFlags(child, sub));
            if (sub)
                pending.push_back(std::move(child));
        }
        closedir(dir);
        if (reportContents && any && !m_options.fileEvents)
            report(asFolder(folder), kFSEventStreamEventFlagNone);
    }
}

// Forgets the folder and everything below it (moved away or deleted).
void TreeWatcher::forgetTree(const std::string& path, bool removeWatches)
{
    std::vector<int> dropped;
    auto forget = [&](std::map<std::string, int>::iterator it) {
        // The descriptor may by now stand for another path; then its entry and its watch stay.
        auto folder = m_folders.find(it->second);
        if (folder != m_folders.end() && folder->second == it->first) {
            m_folders.erase(folder);
            dropped.push_back(it->second);
        }
        return m_watchOf.erase(it);
    };
    if (auto it = m_watchOf.find(path); it != m_watchOf.end())
        forget(it);
    const std::string prefix = asFolder(path);
    // The map is sorted, so everything below the folder is one run from the prefix on. The slash
    // matters: "/a/b/" takes in "/a/b/c" but not "/a/bc", and "/a/b-x" sorts before it.
    for (auto it = m_watchOf.lower_bound(prefix);
         it != m_watchOf.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
        it = forget(it);
    // The kernel drops the watches of deleted folders itself, while a moved folder would keep its
    // watch and go on raising events.
    if (removeWatches) {
        for (int wd : dropped)
            releaseWatch(wd);
    }
}

void TreeWatcher::rootGone(size_t index)
{
    Root& root = m_roots[index];
    // One removal can raise several events; after the first, wd is -1 unless the root is back, and
    // the rest end here.
    if (root.wd < 0)
        return;
    root.wd = -1;
    forgetTree(root.path, true);
    if (m_options.watchRoot)
        report(root.path, kFSEventStreamEventFlagRootChanged);
    watchRoot(index, true);
}

void TreeWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t length = read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return;
        // Records vary in length: a 16-byte header, then `len` bytes of padded name, so a `len` of
        // 16 moves on by 32.
        for (char* p = buffer; p < buffer + length;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // The change handler must not destroy the watcher, as this loop goes on using it.
            handle(event->wd, event->mask, event->len ? event->name : nullptr);
            p += sizeof(inotify_event) + event->len;
        }
    }
}

void TreeWatcher::handleWaiting(int wd, uint32_t mask, const char* name)
{
    if (!(mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
        return;
    // A copy, because watchRoot() edits m_waiting and may erase this list.
    std::vector<size_t> roots = m_waiting[wd];
    for (size_t index : roots) {
        Root& root = m_roots[index];
        if (root.waitWd != wd)
            continue;
        bool recheck = (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
        // Waiting in "/srv" for "/srv/a/b", just the name "a" matters. If the folder waited in has
        // itself gone, its roots need a new look whatever the name.
        if (!recheck && name) {
            std::string rest = root.path.substr(asFolder(root.waitingIn).size());
            recheck = rest.substr(0, rest.find('/')) == name;
        }
        if (recheck)
            watchRoot(index, true);
    }
}

void TreeWatcher::handle(int wd, uint32_t mask, const char* name)
{
    // This event carries the descriptor -1, so it is handled before the lookups.
    if (mask & IN_Q_OVERFLOW) {
        // The kernel dropped events: every tree must be looked at again.
        for (const Root& root : m_roots) {
            if (root.wd >= 0)
                report(m_options.fileEvents ? root.path : asFolder(root.path),
                       kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagKernelDropped);
        }
        return;
    }
    if (m_waiting.count(wd))
        handleWaiting(wd, mask, name);
    auto found = m_folders.find(wd);
    if (found == m_folders.end())
        return;
    // A copy, as rootGone() can erase the entry while the path is still needed.
    const std::string folder = found->second;

    if (!name) {
        // Events about a watched folder itself; its parent reports the rest.
        if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
            for (size_t i = 0; i < m_roots.size(); ++i) {
                if (m_roots[i].wd == wd)
                    rootGone(i);
            }
        }
        // An ignored watch is dead. The checks spare entries that have since been given to another
        // path or another watch.
        if (mask & IN_IGNORED) {
            auto again = m_folders.find(wd);
            if (again != m_folders.end() && again->second == folder) {
                m_folders.erase(again);
                if (auto it = m_watchOf.find(folder); it != m_watchOf.end() && it->second == wd)
                    m_watchOf.erase(it);
            }
        }
        return;
    }

    uint32_t flags = itemFlags(mask);
    if (!flags)
        return;
    std::string item = join(folder, name);
    bool isDir = (mask & IN_ISDIR) != 0;
    // A change to "x" in "/srv/a" is reported as "/srv/a/x" with item flags, or else as "/srv/a/"
    // without flags.
    if (m_options.fileEvents)
        report(item, flags | kindFlags(item, isDir));
    else
        report(asFolder(folder), kFSEventStreamEventFlagNone);
    // A rename within the tree arrives as two events: the first forgets the old path, the second
    // adds the new one with what the folder holds.
    if (isDir && (mask & (IN_MOVED_FROM | IN_DELETE)))
        forgetTree(item, (mask & IN_MOVED_FROM) != 0);
    if (isDir && (mask & (IN_CREATE | IN_MOVED_TO)))
        addTree(item, false, true);
}

}   // namespace FSEventsInotify
