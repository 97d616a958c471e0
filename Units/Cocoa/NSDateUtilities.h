// NSDateUtilities: relative days, comparisons, calendar arithmetic and date
// texts; and CocoaUtilities::CFDateGetGregorianDate.
//
// Time zones: the Gregorian date (and so isMonthEqual, isYearEqual) is in
// the default time zone; the relative days, differenceAsGregorianUnits,
// dayOfWeek and dayOfYear in the system time zone; the calendar methods in
// the current calendar's zone (the default one). isToday, isTomorrow and
// isYesterday compare calendar dates, so they hold for the whole of a day
// however long it is (23 or 25 hours across a change of summer time) and
// whatever the time of day.
#pragma once

#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/CFGregorianDate.h"

namespace CocoaUtilities {

// The date's Gregorian date in the default time zone.
CFGregorianDate CFDateGetGregorianDate(CFDateRef date);

}   // namespace CocoaUtilities

namespace NSDateUtilities {

CFGregorianDate gregorianDate(const NSDate* self);
// Today at 00:00 in the Gregorian calendar of the default time zone (autoreleased).
NSDate* midnight();

// The receiver's calendar date is today's, tomorrow's, yesterday's (system time zone).
bool isToday(const NSDate* self);
bool isTomorrow(const NSDate* self);
bool isYesterday(const NSDate* self);
// Calendar days from the date of `from` to that of `to`, in the system time
// zone: 0 on the same date, 1 when `to` falls on the next one, ... The
// relative-day tests count from now.
SInt32 calendarDaysBetween(const NSDate* from, const NSDate* to);

// hours and minutes: the distance from now, rounded (halves to even);
// days: calendarDaysBetween now and the receiver. The other fields are 0.
CFGregorianUnits unitsRelativeToDate(const NSDate* self);

bool isLaterThanDate(const NSDate* self, const NSDate* other);
bool isEarlierThanDate(const NSDate* self, const NSDate* other);
// Same month of the same year; same year (Gregorian dates, default time zone).
bool isMonthEqual(const NSDate* self, const NSDate* other);
bool isYearEqual(const NSDate* self, const NSDate* other);
// compare: answers descending, ascending, same (the same instant).
bool occurredAfter(const NSDate* self, const NSDate* other);
bool occurredBefore(const NSDate* self, const NSDate* other);
bool occurredOn(const NSDate* self, const NSDate* other);
// At or before now; after now.
bool occurredAlready(const NSDate* self);
bool occursInFuture(const NSDate* self);
// The receiver lies at or before the date and within `minutes` of it (the
// distance in minutes rounded, halves to even).
bool occurredMinutes(const NSDate* self, SInt32 minutes, const NSDate* date);

// The receiver with its seconds set to 0; with its time set to 00:00:00
// (current calendar). Autoreleased.
NSDate* dateWithZeroSeconds(const NSDate* self);
NSDate* dateWithoutTime(const NSDate* self);
// Calendar arithmetic in the current calendar: a day later is the same time
// of day, also across a change of summer time. Autoreleased.
NSDate* dateByAddingMinutes(const NSDate* self, SInt32 minutes);
NSDate* dateByAddingHours(const NSDate* self, SInt32 hours);
NSDate* dateByAddingDays(const NSDate* self, SInt32 days);
NSDate* dateByAddingWeeks(const NSDate* self, SInt32 weeks);
NSDate* dateByAddingMonths(const NSDate* self, SInt32 months);
NSDate* dateByAddingYears(const NSDate* self, SInt32 years);

// The receiver minus the date in every unit (system time zone).
CFGregorianUnits differenceAsGregorianUnits(const NSDate* self, const NSDate* date);
// 1 Monday to 7 Sunday; 1 to 366 (system time zone).
SInt32 dayOfWeek(const NSDate* self);
SInt32 dayOfYear(const NSDate* self);

// Texts in the current locale and system time zone (autoreleased): short
// date and time; medium date, short time; long date, short time; medium date
// and time. With `relative`, today, yesterday and tomorrow are named so.
NSString* shortDateString(const NSDate* self, bool relative);
NSString* mediumDateString(const NSDate* self, bool relative);
NSString* longDateString(const NSDate* self, bool relative);
NSString* fullDateString(const NSDate* self, bool relative);

}   // namespace NSDateUtilities
