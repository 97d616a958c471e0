/*
 * Maps classic process serial numbers onto pids: the high half is 0 and the low half holds the pid
 * or one of two special values. Existence and executable paths come from the kernel, while front
 * order, activation and hiding come from the window system. Without a window system, listing and
 * activation are limited to this process. Calls that take a serial number first pass it through
 * pidOf, so the special values are handled in one place.
 */
#include "Platform/Carbon/Processes.h"

#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <unistd.h>

namespace {

// Not owned; while it is null, the X11 window system is used.
ProcessesDetail::WindowSystem* g_testSystem = nullptr;

ProcessesDetail::WindowSystem& windows()
{
    return g_testSystem ? *g_testSystem : ProcessesDetail::x11WindowSystem();
}

bool processExists(pid_t pid)
{
    // Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but may
    // not be signalled. Zero and negative values are kept out because kill takes them as process
    // groups.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// 0 for a serial number that is no pid.
pid_t pidOf(const ProcessSerialNumber* psn)
{
    // The low half is unsigned, so anything above INT_MAX would turn negative as a pid.
    if (!psn || psn->highLongOfPSN != 0 || psn->lowLongOfPSN == kNoProcess || psn->lowLongOfPSN > INT_MAX)
        return 0;
    if (psn->lowLongOfPSN == kCurrentProcess)
        return getpid();
    return pid_t(psn->lowLongOfPSN);
}

std::vector<pid_t> processes()
{
    if (!windows().available())
        return {getpid()};
    return windows().processesFrontFirst();
}

std::string executableOf(pid_t pid)
{
    char path[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink adds no terminator, so the string is built from the returned length. A failure
    // gives -1 and so an empty string, as with a process whose link may not be read.
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

void setBoolean(CFMutableDictionaryRef dictionary, const char* key, bool value)
{
    CFDictionarySetValue(dictionary, __CFStringMakeConstantString(key), value ? kCFBooleanTrue : kCFBooleanFalse);
}

}   // namespace

OSErr GetCurrentProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    *psn = ProcessSerialNumber{0, UInt32(getpid())};
    return noErr;
}

OSErr GetFrontProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    if (!windows().available())
        return GetCurrentProcess(psn);
    const pid_t pid = windows().activeProcess();
    // No active process is reported as kNoProcess, which GetNextProcess takes as the start of a
    // walk.
    if (pid <= 0) {
        *psn = ProcessSerialNumber{0, kNoProcess};
        return procNotFound;
    }
    *psn = ProcessSerialNumber{0, UInt32(pid)};
    return noErr;
}

// Steps through the processes, starting from kNoProcess. With pids 40, 12 and 7 the answers are
// 40, 12, 7, and then procNotFound with kNoProcess stored again. The list is fetched anew on each
// call, so the order can change during a walk.
OSErr GetNextProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    const std::vector<pid_t> pids = processes();
    size_t next = 0;
    if (!(psn->highLongOfPSN == 0 && psn->lowLongOfPSN == kNoProcess)) {
        const pid_t current = pidOf(psn);
        auto it = std::find(pids.begin(), pids.end(), current);
        // A process that has left the list ends the walk instead of starting it over.
        next = it == pids.end() ? pids.size() : size_t(it - pids.begin()) + 1;
    }
    if (next >= pids.size()) {
        *psn = ProcessSerialNumber{0, kNoProcess};
        return procNotFound;
    }
    *psn = ProcessSerialNumber{0, UInt32(pids[next])};
    return noErr;
}

OSErr SetFrontProcess(const ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    const pid_t pid = pidOf(psn);
    // A serial number that is no pid arrives as 0 and fails here too, so it answers procNotFound
    // and not paramErr.
    if (!processExists(pid))
        return procNotFound;
    if (!windows().available())
        return pid == getpid() ? noErr : procNotFound;
    return windows().activate(pid) ? noErr : procNotFound;
}

OSStatus GetProcessForPID(pid_t pid, ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    if (!processExists(pid)) {
        *psn = ProcessSerialNumber{0, kNoProcess};
        return procNotFound;
    }
    *psn = ProcessSerialNumber{0, UInt32(pid)};
    return noErr;
}

OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2, Boolean* result)
{
    if (!result)
        return paramErr;
    *result = false;
    // Comparing pids instead of the raw numbers makes kCurrentProcess equal to this process's own
    // pid.
    const pid_t a = pidOf(psn1);
    const pid_t b = pidOf(psn2);
    if (!a || !b)
        return paramErr;
    *result = a == b;
    return noErr;
}

OSStatus GetProcessBundleLocation(const ProcessSerialNumber* psn, FSRef* location)
{
    const pid_t pid = pidOf(psn);
    if (!location || !pid)
        return paramErr;
    if (!processExists(pid))
        return procNotFound;
    // This process answers with its bundle; for another one only the executable's path is known,
    // so that file is the location.
    if (pid == getpid()) {
        CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
        const bool found = url && CFURLGetFSRef(url, location);
        if (url)
            CFRelease(url);
        return found ? noErr : procNotFound;
    }
    const std::string executable = executableOf(pid);
    if (executable.empty())
        return procNotFound;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(executable.c_str()), location, nullptr) == noErr ? noErr
                                                                                                         : procNotFound;
}

CFDictionaryRef ProcessInformationCopyDictionary(const ProcessSerialNumber* psn, UInt32 infoToReturn)
{
    const pid_t pid = pidOf(psn);
    if (!processExists(pid))
        return nullptr;
    CFStringRef name = nullptr;
    // Built from the resolved pid, so the name lookup gets a plain number even when the caller
    // passed kCurrentProcess.
    const ProcessSerialNumber self{0, UInt32(pid)};
    CopyProcessName(&self, &name);
    CFMutableDictionaryRef info =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const SInt32 number = pid;
    CFNumberRef pidNumber = CFNumberCreate(nullptr, kCFNumberSInt32Type, &number);
    CFDictionarySetValue(info, "pid"_cf, pidNumber);
    // The dictionary retains its values, so the creating reference is dropped here, as with the
    // name and path below. The caller releases the dictionary.
    CFRelease(pidNumber);
    if (name) {
        CFDictionarySetValue(info, "CFBundleName"_cf, name);
        CFRelease(name);
    }
    const std::string executable = executableOf(pid);
    CFStringRef path =
        executable.empty() ? nullptr : CFStringCreateWithCString(nullptr, executable.c_str(), kCFStringEncodingUTF8);
    if (path) {
        CFDictionarySetValue(info, "CFBundleExecutable"_cf, path);
        CFRelease(path);
    }
    if (windows().available()) {
        const std::vector<pid_t> owners = windows().processesFrontFirst();
        // A process missing from the window system's list counts as background only.
        setBoolean(info, "LSBackgroundOnly", std::find(owners.begin(), owners.end(), pid) == owners.end());
        setBoolean(info, "IsHiddenAttr", windows().isHidden(pid));
    }
    // Must follow the block above: for this process, a value declared in its own information
    // dictionary replaces the computed LSBackgroundOnly.
    if (pid == getpid()) {
        for (const char* key : {"LSBackgroundOnly", "LSUIElement"}) {
            CFTypeRef value =
                CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), __CFStringMakeConstantString(key));
            if (value)
                CFDictionarySetValue(info, __CFStringMakeConstantString(key), value);
        }
    }
    return info;
}

OSErr ShowHideProcess(const ProcessSerialNumber* psn, Boolean visible)
{
    const pid_t pid = pidOf(psn);
    if (!pid)
        return paramErr;
    if (!processExists(pid) || !windows().available())
        return procNotFound;
    // The window system takes the opposite flag, hence the negation.
    return windows().setHidden(pid, !visible) ? noErr : procNotFound;
}

namespace ProcessesDetail {

void setWindowSystemForTesting(WindowSystem* system)
{
    g_testSystem = system;
}

}   // namespace ProcessesDetail
