/*
 * Wraps the Core Foundation distributed centre in a single shared object and hands posts on to the
 * base class.
 */
#include "Platform/Foundation/NSDistributedNotificationCenter.h"

#include "Platform/CoreFoundation/NSString.h"

NS_DEFINE_CLASS(NSDistributedNotificationCenter, NSNotificationCenter)

NSDistributedNotificationCenter::NSDistributedNotificationCenter()
    : NSNotificationCenter(CFNotificationCenterGetDistributedCenter())
{
}

NSDistributedNotificationCenter* NSDistributedNotificationCenter::defaultCenter()
{
    static NSDistributedNotificationCenter* center = new NSDistributedNotificationCenter;
    // Called on every use, not just the first, because the static object may have been created
    // before the application existed.
    CFNotificationCenterGetDistributedCenter();   // joins the bus once the application exists
    return center;
}

void NSDistributedNotificationCenter::postNotificationName(const NSString* name, const NSString* object,
                                                           const NSDictionary* userInfo, BOOL)
{
    NSNotificationCenter::postNotificationName(name, const_cast<NSString*>(object), userInfo);
}
