// NSObjectUtilities, NSTimerUtilities and NSUserDefaultsUtilities: small
// conveniences of objects, timers and the defaults.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/Foundation/NSUserDefaults.h"

namespace NSObjectUtilities {

// Removes the receiver from the default notification centre: every name, every object.
void stopObservingNotifications(id self);
// The receiver's description through CocoaUtilities::NSShow (standard error).
void showDescription(const NSObject* self);
// The class name as a counted string (UTF-8, cut as shortUTF8String cuts).
ShortString shortClassName(const NSObject* self);
// The description as a counted string.
ShortString shortDescription(const NSObject* self);
// "<0x...>": the pointer as the platform prints one, in angle brackets.
ShortString pointerAddressString(const void* pointer);

}   // namespace NSObjectUtilities

namespace NSTimerUtilities {

// Sets the fire date to now plus the timer's interval.
void reschedule(NSTimer* self);
// When the variable holds a timer: invalidate, release, and set it to nil.
void invalidateAndRelease(NSTimer*& timer);

}   // namespace NSTimerUtilities

namespace NSUserDefaultsUtilities {

// A mutable copy of the receiver's array for the key (autoreleased), or a
// new empty one when the key holds no array.
NSMutableArray* mutableArrayForKey(const NSUserDefaults* self, const NSString* key);

}   // namespace NSUserDefaultsUtilities
