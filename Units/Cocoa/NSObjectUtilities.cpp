/*
 * Gives names, descriptions and addresses as counted strings, and wraps small chores of
 * notifications, timers and the defaults. The counted strings are all made by shortUTF8String,
 * with the empty one standing for a nil object.
 */
#include "Units/Cocoa/NSObjectUtilities.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Units/Cocoa/CocoaDebugPrinting.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"

namespace NSObjectUtilities {

void stopObservingNotifications(id self)
{
    if (self)
        NSNotificationCenter::defaultCenter()->removeObserver(self);
}

void showDescription(const NSObject* self)
{
    CocoaUtilities::NSShow(self ? self->description() : nullptr);
}

ShortString shortClassName(const NSObject* self)
{
    return self ? NSStringShortStringUtilities::shortUTF8String(NSStringFromClass(self->getClass())) : ShortString();
}

ShortString shortDescription(const NSObject* self)
{
    return self ? NSStringShortStringUtilities::shortUTF8String(self->description()) : ShortString();
}

ShortString pointerAddressString(const void* pointer)
{
    return NSStringShortStringUtilities::shortUTF8String(NSString::stringWithFormat("<%p>", pointer));
}

}   // namespace NSObjectUtilities

namespace NSTimerUtilities {

void reschedule(NSTimer* self)
{
    self->setFireDate(NSDate::dateWithTimeIntervalSinceNow(self->timeInterval()));
}

void invalidateAndRelease(NSTimer*& timer)
{
    if (NSTimer* held = timer) {
        // The variable is cleared before the timer is torn down, so code that runs during
        // invalidate and looks at it finds nil. The local copy keeps the pointer for the release.
        timer = nullptr;
        held->invalidate();
        held->release();
    }
}

}   // namespace NSTimerUtilities

namespace NSUserDefaultsUtilities {

NSMutableArray* mutableArrayForKey(const NSUserDefaults* self, const NSString* key)
{
    NSArray* array = self && key ? self->arrayForKey(key) : nullptr;
    // mutableCopy returns an owned object and array() does not, hence the autorelease on one side
    // only. Changes to the copy stay out of the defaults until the caller stores it.
    return array ? NSAutorelease(array->mutableCopy()) : NSMutableArray::array();
}

}   // namespace NSUserDefaultsUtilities
