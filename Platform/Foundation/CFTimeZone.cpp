/*
 * Forwards to NSTimeZone, adding the retain that a Copy caller must release; a nil zone has a nil
 * name.
 */
#include "Platform/Foundation/CFTimeZone.h"

CFTimeZoneRef CFTimeZoneCopySystem()
{
    return NSRetain(NSTimeZone::systemTimeZone());
}

CFTimeZoneRef CFTimeZoneCopyDefault()
{
    return NSRetain(NSTimeZone::defaultTimeZone());
}

CFStringRef CFTimeZoneGetName(CFTimeZoneRef zone)
{
    return zone ? zone->name() : nullptr;
}
