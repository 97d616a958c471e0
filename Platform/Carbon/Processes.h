// The Process Manager on an X11 desktop. A serial number is a process id
// (high word 0, low word the pid). The front process is the one whose
// window is active (_NET_ACTIVE_WINDOW and its _NET_WM_PID); the processes
// are enumerated in the window manager's stacking order of their windows,
// front first, so the next process after the front one is the owner of the
// window below it. Without a display the current process is the only one.
// Main thread only.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/Carbon/Files.h"
#include "Platform/CoreFoundation/CFDictionary.h"

#include <vector>

constexpr UInt32 kNoProcess = 0;
constexpr UInt32 kSystemProcess = 1;
constexpr UInt32 kCurrentProcess = 2;

OSErr GetCurrentProcess(ProcessSerialNumber* psn);
// procNotFound when no window is active.
OSErr GetFrontProcess(ProcessSerialNumber* psn);
// The process after *psn ({0, kNoProcess}: the first); procNotFound after
// the last, with *psn set to {0, kNoProcess}.
OSErr GetNextProcess(ProcessSerialNumber* psn);
// Activates the topmost window of the process through the window manager;
// procNotFound when it has none.
OSErr SetFrontProcess(const ProcessSerialNumber* psn);
// procNotFound when no process has the id.
OSStatus GetProcessForPID(pid_t pid, ProcessSerialNumber* psn);
// Whether both name one process (kCurrentProcess is this one); paramErr for
// a nil argument or a serial number that is no pid.
OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2, Boolean* result);
// This process: its main bundle's folder. Another: its executable file
// (/proc/<pid>/exe), Linux programs having no bundles. procNotFound when the
// process is gone or its executable cannot be read (another user's).
OSStatus GetProcessBundleLocation(const ProcessSerialNumber* psn, FSRef* location);

// The keys of a process's information dictionary.
constexpr UInt32 kProcessDictionaryIncludeAllInformationMask = 0xFFFFFFFF;
// A new dictionary (+1) of the process: "pid" (number), "CFBundleName" (its
// name), "CFBundleExecutable" (its executable's path, when readable),
// "IsHiddenAttr" (all its windows are minimised), "LSBackgroundOnly" (it has
// no window) and, for this process, "LSUIElement" and "LSBackgroundOnly" as
// its main bundle's information says when it says so. Without a window
// system the window keys are left out. nil when the process is gone.
CFDictionaryRef ProcessInformationCopyDictionary(const ProcessSerialNumber* psn, UInt32 infoToReturn);
// Minimises (false) or restores (true) every window of the process through
// the window manager; procNotFound when it has no window.
OSErr ShowHideProcess(const ProcessSerialNumber* psn, Boolean visible);

namespace ProcessesDetail {

// Not platform calls: what the Process Manager asks of the window system.
// The X11 one (X11/X11Processes.cpp) is the default; tests put their own in
// place where the machine has no window manager.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // false without a display: then this process is the only one.
    virtual bool available() = 0;
    // The owners of the managed windows, front first, each once.
    virtual std::vector<pid_t> processesFrontFirst() = 0;
    // The owner of the active window; 0 when none is active.
    virtual pid_t activeProcess() = 0;
    // Asks the window manager to activate the process's topmost window;
    // false when it has none.
    virtual bool activate(pid_t pid) = 0;
    // Whether the process has windows and all of them are minimised.
    virtual bool isHidden(pid_t pid) = 0;
    // Minimises or restores its windows; false when it has none.
    virtual bool setHidden(pid_t pid, bool hidden) = 0;
};

WindowSystem& x11WindowSystem();
// nil puts the X11 one back.
void setWindowSystemForTesting(WindowSystem* system);

}   // namespace ProcessesDetail
