// Gregorian dates of absolute times in a time zone, through ICU's Gregorian
// calendar (proleptic: no Julian calendar before 1582, as CoreFoundation).
//
// A nil zone is GMT, as on the platform. Wall-clock fields follow the zone's
// offset at that moment, summer time included.
#pragma once

#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/Foundation/CFTimeZone.h"

struct CFGregorianDate {
    SInt32 year;
    SInt8 month;   // 1 to 12
    SInt8 day;   // 1 to 31
    SInt8 hour;
    SInt8 minute;
    double second;   // with the fraction
};

struct CFGregorianUnits {
    SInt32 years;
    SInt32 months;
    SInt32 days;
    SInt32 hours;
    SInt32 minutes;
    double seconds;
};

using CFGregorianUnitFlags = CFOptionFlags;
enum : CFGregorianUnitFlags {
    kCFGregorianUnitsYears = 1u << 0,
    kCFGregorianUnitsMonths = 1u << 1,
    kCFGregorianUnitsDays = 1u << 2,
    kCFGregorianUnitsHours = 1u << 3,
    kCFGregorianUnitsMinutes = 1u << 4,
    kCFGregorianUnitsSeconds = 1u << 5,
    kCFGregorianAllUnits = 0x00FFFFFF,
};

CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz);
// The wall-clock date in the zone as an absolute time; an hour that the zone
// skips (a change to summer time) is read with the offset before the change.
CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz);
// at1 - at2 in the units asked for, largest first, each a whole count of
// that unit on the zone's calendar (a day across a change to summer time is
// one day, though 23 hours long); the seconds take what remains, fraction
// included. Units not asked for are 0.
CFGregorianUnits CFAbsoluteTimeGetDifferenceAsGregorianUnits(CFAbsoluteTime at1, CFAbsoluteTime at2, CFTimeZoneRef tz,
                                                             CFOptionFlags unitFlags);
// 1 Monday to 7 Sunday.
SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef tz);
// 1 to 366.
SInt32 CFAbsoluteTimeGetDayOfYear(CFAbsoluteTime at, CFTimeZoneRef tz);
