// The Process Manager on an X11 desktop. A serial number is a process id
// (high word 0, low word the pid). The front process is the one whose
// window is active (_NET_ACTIVE_WINDOW and its _NET_WM_PID); the processes
// are enumerated in the window manager's stacking order of their windows,
// front first, so the next process after the front one is the owner of the
// window below it. Without a display the current process is the only one.
// Main thread only.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"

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
