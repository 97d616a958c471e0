// NSDistributedNotificationCenter: Foundation's face of the distributed centre
// (CFNotificationCenterGetDistributedCenter). Posts reach this process's
// observers at once and other processes over the session bus; objects are
// strings or nil and match by value. CFNotificationCenter.h gives the bus
// signal and the dbus-send line that posts one from a shell.
#pragma once

#include "Platform/Foundation/NSNotificationCenter.h"

class NSDistributedNotificationCenter : public NSNotificationCenter {
    NS_DECLARE_CLASS(NSDistributedNotificationCenter, NSNotificationCenter)
public:
    static NSDistributedNotificationCenter* defaultCenter();

    // Nobody is ever suspended here, so `deliverImmediately` changes nothing.
    void postNotificationName(const NSString* name, const NSString* object, const NSDictionary* userInfo,
                              BOOL deliverImmediately);
    using NSNotificationCenter::postNotificationName;

private:
    NSDistributedNotificationCenter();
};
