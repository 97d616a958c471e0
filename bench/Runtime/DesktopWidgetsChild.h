// The children of the desktop-widget benchmark: the same widgets placed by
// the runtime, or by a lean program of frameless labels, in a process of
// their own that prints its own figures when the time is up.
#pragma once

#include <string>
#include <sys/types.h>

namespace DesktopWidgetsBench {

struct Figures {
    double cpuSeconds = 0;   // user and system time of the process itself
    long rssKiB = 0;   // resident memory at the end
};

// The figures of a running process from /proc; false when it is gone.
bool readFigures(pid_t pid, Figures& figures);
// "cpu rss", the last line the children print.
bool parseFigures(const std::string& text, Figures& figures);
// The script every side runs, written into the folder; its path.
std::string writeScript(const std::string& folder);
// Runs a child: mode "pendrels" or "lean", `count` widgets for `seconds`,
// files in `folder`; prints its figures. The process's exit status.
int runChild(const std::string& mode, int count, int seconds, const std::string& folder, int argc, char** argv);

}   // namespace DesktopWidgetsBench
