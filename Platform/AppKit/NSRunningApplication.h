// NSRunningApplication: a running program as the desktop sees it. Only this
// process is known by its bundle; another process has no bundle URL.
#pragma once

#include "Platform/CoreFoundation/NSURL.h"

#include <sys/types.h>

class NSRunningApplication : public NSObject {
    NS_DECLARE_CLASS(NSRunningApplication, NSObject)
public:
    // This process; shared.
    static NSRunningApplication* currentApplication();
    // Autoreleased; nil when no process has the id.
    static NSRunningApplication* runningApplicationWithProcessIdentifier(pid_t pid);

    pid_t processIdentifier() const { return m_pid; }
    // The main bundle's folder for this process; nil for others.
    NSURL* bundleURL() const;
    NSString* localizedName() const;   // autoreleased
    BOOL isActive() const;

protected:
    ~NSRunningApplication() override;

private:
    explicit NSRunningApplication(pid_t pid) : m_pid(pid) {}
    pid_t m_pid;
};
