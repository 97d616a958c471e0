// CFTimeZone: NSTimeZone under its CoreFoundation name (toll-free, as on the
// platform). It lives in Foundation, beside NSTimeZone and its ICU zone data.
#pragma once

#include "Platform/Foundation/NSTimeZone.h"

using CFTimeZoneRef = const NSTimeZone*;

// +1. The system time zone (NSTimeZone::systemTimeZone).
CFTimeZoneRef CFTimeZoneCopySystem();
// +1. The default time zone (NSTimeZone::defaultTimeZone).
CFTimeZoneRef CFTimeZoneCopyDefault();
// Autoreleased name, as NSTimeZone::name.
CFStringRef CFTimeZoneGetName(CFTimeZoneRef zone);
