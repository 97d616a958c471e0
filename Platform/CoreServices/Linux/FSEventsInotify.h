// The inotify side of FSEvents streams: a recursive watch of folder trees
// that turns kernel events into changed paths. Nothing outside
// Platform/CoreServices includes it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace FSEventsInotify {

struct Options {
    bool fileEvents = false;   // report items (no trailing "/") with item flags, not folders
    bool watchRoot = false;   // report a root's disappearance and appearance as RootChanged
};

// `path` is a folder with a trailing "/", or with fileEvents an item; `flags`
// are FSEvents event flags.
using ChangeHandler = std::function<void(const std::string& path, uint32_t flags)>;

class TreeWatcher {
public:
    // Roots are absolute, without a trailing "/" (except "/" itself).
    TreeWatcher(std::vector<std::string> roots, Options options, ChangeHandler onChange);
    ~TreeWatcher();
    TreeWatcher(const TreeWatcher&) = delete;
    TreeWatcher& operator=(const TreeWatcher&) = delete;

    // Opens the inotify instance and watches the trees; false when inotify
    // cannot be had (too many instances, no descriptors left).
    bool start();
    int fd() const { return m_fd; }
    // Reads what the descriptor holds and reports it; never blocks.
    void readEvents();

private:
    struct Root {
        std::string path;
        int wd = -1;   // the root's own watch; -1 while it is missing
        std::string waitingIn;   // the nearest existing folder above a missing root
        int waitWd = -1;
    };

    void watchRoot(size_t index, bool appeared);
    void addTree(const std::string& path, bool isRoot, bool reportContents);
    int addWatch(const std::string& path, bool follow);
    void forgetTree(const std::string& path, bool removeWatches);
    void releaseWatch(int wd);
    void handle(int wd, uint32_t mask, const char* name);
    void handleWaiting(int wd, uint32_t mask, const char* name);
    void rootGone(size_t index);
    void report(const std::string& path, uint32_t flags) { m_onChange(path, flags); }

    std::vector<Root> m_roots;
    Options m_options;
    ChangeHandler m_onChange;
    int m_fd = -1;
    bool m_warnedLimit = false;
    std::unordered_map<int, std::string> m_folders;   // wd -> watched folder of a tree
    std::map<std::string, int> m_watchOf;   // watched folder -> wd, ordered for subtrees
    std::unordered_map<int, std::vector<size_t>> m_waiting;   // wd -> roots waiting in that folder
};

}   // namespace FSEventsInotify
