// NetworkReachability: whether the network can be reached, reduced to a small
// status, and one watcher on the default route that announces changes.
//
// Status: 0 not reachable, 1 reachable, 2 reachable directly (on-link).
// Changes are posted on the default NSNotificationCenter (the process-local
// centre that TResponder observes) as SCNetworkReachabilityChangedNotification
// with an NSNumber of the new status as the object and no user info. Main
// thread only; the watcher calls back on the main loop.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/SystemConfiguration/SCNetworkReachability.h"

class NSString;

namespace NetworkReachability {

// "SCNetworkReachabilityChangedNotification"; made by Initialize and kept for
// the life of the process (nil before).
extern NSString* SCNetworkReachabilityChangedNotification;

// The status of the platform's reachability flags.
SInt32 GetReachabilityStatus(SCNetworkReachabilityFlags flags);
// The status of the target's flags now; 0 when they cannot be read.
SInt32 GetReachabilityStatus(SCNetworkReachabilityRef target);
// The status of the default route (the zero address); 0 when no target can be made.
SInt32 GetNetworkReachability();
// The status of the host name; 0 when no target can be made (nil or empty name).
SInt32 GetNetworkReachabilityWithHostName(const char* name);

// Watches the default route on the current run loop. A second start writes
// "Already monitoring!" and keeps the first watcher; when no watcher can be
// made, monitoring stays off without a word.
void StartMonitoringNetworkReachability();
// Ends the watch; without one writes "Network reachability is not being monitored."
void StopMonitoringNetworkReachability();
// The watcher's callback: posts the change notification with the flags' status.
void ReachabilityCallback(SCNetworkReachabilityRef target, SCNetworkReachabilityFlags flags, void* info);

// Start-up: makes the notification name.
void Initialize();

}   // namespace NetworkReachability
