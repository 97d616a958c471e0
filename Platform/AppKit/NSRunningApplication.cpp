/*
 * Answers questions about a process from its id: by a null signal, from /proc, or, for this
 * process alone, from the main bundle and NSApp.
 */
#include "Platform/AppKit/NSRunningApplication.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/Foundation/NSBundle.h"

#include <cerrno>
#include <fstream>
#include <signal.h>
#include <string>
#include <unistd.h>

NS_DEFINE_CLASS(NSRunningApplication, NSObject)

NSRunningApplication::~NSRunningApplication() = default;

NSRunningApplication* NSRunningApplication::currentApplication()
{
    static NSRunningApplication* const kCurrent = [] {
        auto* app = new NSRunningApplication(getpid());
        app->makeImmortal();
        return app;
    }();
    return kCurrent;
}

NSRunningApplication* NSRunningApplication::runningApplicationWithProcessIdentifier(pid_t pid)
{
    // Signal 0 is not delivered and only tests for the process; EPERM means it exists but may not
    // be signalled. Ids of zero or below would address process groups.
    if (pid <= 0 || (kill(pid, 0) != 0 && errno != EPERM))
        return nullptr;
    if (pid == getpid())
        return currentApplication();
    return NSAutorelease(new NSRunningApplication(pid));
}

NSURL* NSRunningApplication::bundleURL() const
{
    if (m_pid != getpid())
        return nullptr;
    NSBundle* bundle = NSBundle::mainBundle();
    return bundle ? bundle->bundleURL() : nullptr;
}

NSString* NSRunningApplication::localizedName() const
{
    // Linux cuts this name to 15 characters. If the process has ended, the read fails and the
    // result is an empty string.
    std::ifstream comm("/proc/" + std::to_string(m_pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return NSString::stringWithUTF8String(name.c_str());
}

BOOL NSRunningApplication::isActive() const
{
    return m_pid == getpid() && NSApp && NSApp->isActive();
}
