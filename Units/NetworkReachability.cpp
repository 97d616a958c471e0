/*
 * Reads SystemConfiguration's reachability flags and reduces them to one small number, on request
 * or whenever they change. A one-off query creates a target, reads it and releases it, while
 * monitoring keeps one target scheduled on a run loop and posts a notification from its callback.
 * Initialize has to run before monitoring starts, or the notifications would have no name.
 */
#include "Units/NetworkReachability.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>

namespace NetworkReachability {

NSString* SCNetworkReachabilityChangedNotification = nullptr;

namespace {

// Owned here from start to stop; a non-null value is what marks monitoring as on.
SCNetworkReachabilityRef g_watcher = nullptr;

// 0.0.0.0 stands for the network as a whole. Linux's sockaddr_in has no
// length byte: the family and the zero port and address are all it needs.
SCNetworkReachabilityRef CreateForZeroAddress()
{
    sockaddr_in zero{};
    zero.sin_family = AF_INET;
    return SCNetworkReachabilityCreateWithAddress(nullptr, reinterpret_cast<const sockaddr*>(&zero));
}

// Takes over the caller's reference and releases it, so the result of a Create function can be
// passed straight in.
SInt32 StatusOf(SCNetworkReachabilityRef target)
{
    if (!target)
        return 0;
    SInt32 status = GetReachabilityStatus(target);
    CFRelease(target);
    return status;
}

}   // namespace

SInt32 GetReachabilityStatus(SCNetworkReachabilityFlags flags)
{
    if (!(flags & kSCNetworkReachabilityFlagsReachable))
        return 0;
    // Later tests override earlier ones. Reachable alone gives 1. Reachable with
    // ConnectionRequired stays 0, unless the connection can come up on demand or on traffic
    // without intervention, which gives 1. IsDirect gives 2 even when a connection is required.
    SInt32 status = 0;
    if (!(flags & kSCNetworkReachabilityFlagsConnectionRequired))
        status = 1;
    if ((flags & (kSCNetworkReachabilityFlagsConnectionOnDemand | kSCNetworkReachabilityFlagsConnectionOnTraffic)) &&
        !(flags & kSCNetworkReachabilityFlagsInterventionRequired))
        status = 1;
    if (flags & kSCNetworkReachabilityFlagsIsDirect)
        status = 2;
    return status;
}

SInt32 GetReachabilityStatus(SCNetworkReachabilityRef target)
{
    SCNetworkReachabilityFlags flags = 0;
    if (!SCNetworkReachabilityGetFlags(target, &flags))
        return 0;
    return GetReachabilityStatus(flags);
}

SInt32 GetNetworkReachability()
{
    return StatusOf(CreateForZeroAddress());
}

SInt32 GetNetworkReachabilityWithHostName(const char* name)
{
    return StatusOf(SCNetworkReachabilityCreateWithName(nullptr, name));
}

void StartMonitoringNetworkReachability()
{
    if (g_watcher) {
        std::printf("Already monitoring!\n");
        std::fflush(stdout);
        return;
    }
    g_watcher = CreateForZeroAddress();
    if (!g_watcher)
        return;
    SCNetworkReachabilityContext context = {0, nullptr, nullptr, nullptr, nullptr};
    // The callback is set before scheduling, so no change can arrive while there is nothing to
    // handle it. It works from its flags alone, which is why the context carries no info pointer.
    SCNetworkReachabilitySetCallback(g_watcher, ReachabilityCallback, &context);
    SCNetworkReachabilityScheduleWithRunLoop(g_watcher, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
}

void StopMonitoringNetworkReachability()
{
    if (!g_watcher) {
        std::printf("Network reachability is not being monitored.\n");
        std::fflush(stdout);
        return;
    }
    // The loop and mode must be those used at the start. CFRunLoopGetCurrent gives the calling
    // thread's loop, so stopping from another thread would not take the watcher off the first one.
    SCNetworkReachabilityUnscheduleFromRunLoop(g_watcher, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
    CFRelease(g_watcher);
    g_watcher = nullptr;
}

void ReachabilityCallback(SCNetworkReachabilityRef, SCNetworkReachabilityFlags flags, void*)
{
    // The status comes from the flags handed to the callback, so the target is not queried again.
    NSNotificationCenter::defaultCenter()->postNotificationName(SCNetworkReachabilityChangedNotification,
                                                                NSNumber::numberWithInt(GetReachabilityStatus(flags)));
}

void Initialize()
{
    // A repeated call keeps the existing string, so observers go on using the same name object.
    if (!SCNetworkReachabilityChangedNotification)
        SCNetworkReachabilityChangedNotification =
            new NSString(QStringLiteral("SCNetworkReachabilityChangedNotification"));
}

}   // namespace NetworkReachability
