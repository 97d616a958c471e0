// The workspace's own notification centre and the sleep and wake
// notifications it carries, from logind (Linux/LogindSleepWatcher.cpp).
#include "Platform/AppKit/NSWorkspace.h"

#include "Platform/AppKit/Linux/LogindSleepWatcher.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSNotificationCenter.h"

NSString* const NSWorkspaceWillSleepNotification = "NSWorkspaceWillSleepNotification"_ns;
NSString* const NSWorkspaceDidWakeNotification = "NSWorkspaceDidWakeNotification"_ns;

namespace {

bool g_watching = false;

}   // namespace

NSNotificationCenter* NSWorkspace::notificationCenter() const
{
    static NSNotificationCenter* center = NSNotificationCenter::makeCenterOfItsOwn();
    // Until the application loop exists the bus cannot be listened to: the
    // next use tries again.
    if (!g_watching)
        g_watching = LogindSleepWatcher::start([](bool start) { NSWorkspaceDetail::prepareForSleep(start); });
    return center;
}

namespace NSWorkspaceDetail {

void prepareForSleep(BOOL start)
{
    NSWorkspace* workspace = NSWorkspace::sharedWorkspace();
    workspace->notificationCenter()->postNotificationName(
        start ? NSWorkspaceWillSleepNotification : NSWorkspaceDidWakeNotification, workspace);
}

BOOL isWatchingSleep()
{
    return g_watching;
}

}   // namespace NSWorkspaceDetail
