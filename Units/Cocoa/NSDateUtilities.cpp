/*
 * Answers questions about dates in three ways. Relative days turn both instants into Gregorian
 * dates in the system time zone and subtract their day numbers; order and distance work on the
 * instants themselves; shifting and truncating go through calendar components. The small helpers
 * at the top of NSDateUtilities carry most of this: systemDayNumber, byAdding for the dateByAdding
 * family and dateText for the strings. Functions that compare with now read the clock on each
 * call, so separate calls can fall on different sides of midnight.
 */
#include "Units/Cocoa/NSDateUtilities.h"

#include "Platform/Foundation/NSCalendar.h"
#include "Platform/Foundation/NSDateFormatter.h"

#include <cmath>

namespace CocoaUtilities {

CFGregorianDate CFDateGetGregorianDate(CFDateRef date)
{
    auto zone = CFRef<CFTimeZoneRef>::adopt(CFTimeZoneCopyDefault());
    // A null date counts as absolute time 0, the start of 2001 in GMT, shown in the default zone.
    return CFAbsoluteTimeGetGregorianDate(date ? CFDateGetAbsoluteTime(date) : 0, zone);
}

}   // namespace CocoaUtilities

namespace NSDateUtilities {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
SInt64 dayNumber(const CFGregorianDate& date)
{
    const SInt64 month = date.month;
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last in its year.
    const SInt64 year = date.year - (month <= 2);
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // gives (-1 - 399) / 400 = -1.
    const SInt64 era = (year >= 0 ? year : year - 399) / 400;
    const SInt64 yearOfEra = year - era * 400;
    // Days since 1 March: for 1 April, (153 * 1 + 2) / 5 = 31, plus 1 - 1, gives 31.
    const SInt64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const SInt64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days; the last number moves day 0 to 1970-01-01. That date
    // has era 4 and dayOfEra 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

SInt64 systemDayNumber(const NSDate* date)
{
    auto zone = CFRef<CFTimeZoneRef>::adopt(CFTimeZoneCopySystem());
    return dayNumber(CFAbsoluteTimeGetGregorianDate(date->timeIntervalSinceReferenceDate(), zone));
}

SInt32 roundedEven(double value)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4.
    return static_cast<SInt32>(std::nearbyint(value));
}

// The member pointer picks the one unit to set; the calendar then does the arithmetic, so month
// lengths and changes of summer time are its concern. A negative amount goes back in time.
NSDate* byAdding(const NSDate* self, void (NSDateComponents::*set)(NSInteger), SInt32 amount)
{
    NSDateComponents* components = NSAutorelease(new NSDateComponents);
    (components->*set)(amount);
    return NSCalendar::currentCalendar()->dateByAddingComponents(components, self, 0);
}

NSString* dateText(const NSDate* self, NSDateFormatterStyle dateStyle, NSDateFormatterStyle timeStyle, bool relative)
{
    NSDateFormatter* formatter = NSAutorelease(new NSDateFormatter);
    formatter->setDateStyle(dateStyle);
    formatter->setTimeStyle(timeStyle);
    // Relative formatting is set only where the formatter supports it; elsewhere the plain date
    // text comes out.
    if (formatter->respondsToSelector(sel_registerName("setDoesRelativeDateFormatting:")))
        formatter->setDoesRelativeDateFormatting(relative);
    return formatter->stringFromDate(self);
}

}   // namespace

CFGregorianDate gregorianDate(const NSDate* self)
{
    return CocoaUtilities::CFDateGetGregorianDate(self);
}

NSDate* midnight()
{
    NSDate* now = NSDate::date();
    NSCalendar* calendar = NSCalendar::calendarWithIdentifier(NSGregorianCalendar);
    NSDateComponents* noDays = NSAutorelease(new NSDateComponents);
    noDays->setDay(0);
    // Adding zero days leaves the instant as it is, so today still carries the current time of
    // day; taking just year, month and day below drops it.
    NSDate* today = calendar->dateByAddingComponents(noDays, now, 0);
    NSDateComponents* parts = calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, today);
    parts->setHour(0);
    parts->setMinute(0);
    return calendar->dateFromComponents(parts);
}

SInt32 calendarDaysBetween(const NSDate* from, const NSDate* to)
{
    // Time of day plays no part: from 23:59 to 00:01 the next morning is 1, though two minutes
    // apart. The result is negative when `to` has the earlier date.
    return static_cast<SInt32>(systemDayNumber(to) - systemDayNumber(from));
}

bool isToday(const NSDate* self)
{
    return calendarDaysBetween(NSDate::date(), self) == 0;
}

bool isTomorrow(const NSDate* self)
{
    return calendarDaysBetween(NSDate::date(), self) == 1;
}

bool isYesterday(const NSDate* self)
{
    return calendarDaysBetween(NSDate::date(), self) == -1;
}

CFGregorianUnits unitsRelativeToDate(const NSDate* self)
{
    CFGregorianUnits units{};
    // Positive for a receiver in the future, negative for one in the past.
    const NSTimeInterval distance = self->timeIntervalSinceNow();
    // Hours and minutes each express the whole distance and do not add up: 90 minutes ahead gives
    // minutes 90 and hours 2, as 1.5 rounds to the even 2.
    units.hours = roundedEven(distance / 3600);
    units.minutes = roundedEven(distance / 60);
    units.days = calendarDaysBetween(NSDate::date(), self);
    return units;
}

bool isLaterThanDate(const NSDate* self, const NSDate* other)
{
    return self->timeIntervalSinceReferenceDate() > other->timeIntervalSinceReferenceDate();
}

bool isEarlierThanDate(const NSDate* self, const NSDate* other)
{
    return self->timeIntervalSinceReferenceDate() < other->timeIntervalSinceReferenceDate();
}

bool isMonthEqual(const NSDate* self, const NSDate* other)
{
    const CFGregorianDate a = gregorianDate(self);
    const CFGregorianDate b = gregorianDate(other);
    // The month alone would match the same month of different years.
    return a.year == b.year && a.month == b.month;
}

bool isYearEqual(const NSDate* self, const NSDate* other)
{
    return gregorianDate(self).year == gregorianDate(other).year;
}

bool occurredAfter(const NSDate* self, const NSDate* other)
{
    return self->compare(other) == NSOrderedDescending;
}

bool occurredBefore(const NSDate* self, const NSDate* other)
{
    return self->compare(other) == NSOrderedAscending;
}

bool occurredOn(const NSDate* self, const NSDate* other)
{
    return self->compare(other) == NSOrderedSame;
}

bool occurredAlready(const NSDate* self)
{
    return occurredBefore(self, NSDate::date()) || occurredOn(self, NSDate::date());
}

bool occursInFuture(const NSDate* self)
{
    return occurredAfter(self, NSDate::date());
}

bool occurredMinutes(const NSDate* self, SInt32 minutes, const NSDate* date)
{
    // Rounding comes before the limits, so 10.4 minutes before the date still counts as within 10,
    // and a receiver 20 seconds after it rounds to 0 and is accepted.
    const SInt32 distance = roundedEven(self->timeIntervalSinceDate(date) / 60);
    // Widened before negating, since the smallest SInt32 has no positive counterpart. With
    // negative minutes the two conditions exclude each other and the answer is false.
    return distance <= 0 && static_cast<SInt64>(distance) >= -static_cast<SInt64>(minutes);
}

NSDate* dateWithZeroSeconds(const NSDate* self)
{
    NSCalendar* calendar = NSCalendar::currentCalendar();
    // Seconds are not asked for, so the date rebuilt from the parts starts at the full minute.
    NSDateComponents* parts = calendar->components(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute, self);
    return parts ? calendar->dateFromComponents(parts) : nullptr;
}

NSDate* dateWithoutTime(const NSDate* self)
{
    NSCalendar* calendar = NSCalendar::currentCalendar();
    // With hour and minute left out as well, the rebuilt date falls at the start of the day.
    NSDateComponents* parts = calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, self);
    return parts ? calendar->dateFromComponents(parts) : nullptr;
}

NSDate* dateByAddingMinutes(const NSDate* self, SInt32 minutes)
{
    return byAdding(self, &NSDateComponents::setMinute, minutes);
}

NSDate* dateByAddingHours(const NSDate* self, SInt32 hours)
{
    return byAdding(self, &NSDateComponents::setHour, hours);
}

NSDate* dateByAddingDays(const NSDate* self, SInt32 days)
{
    return byAdding(self, &NSDateComponents::setDay, days);
}

NSDate* dateByAddingWeeks(const NSDate* self, SInt32 weeks)
{
    return byAdding(self, &NSDateComponents::setWeek, weeks);
}

NSDate* dateByAddingMonths(const NSDate* self, SInt32 months)
{
    // The calendar settles days the target month lacks: one month after 31 January falls on the
    // last day of February.
    return byAdding(self, &NSDateComponents::setMonth, months);
}

NSDate* dateByAddingYears(const NSDate* self, SInt32 years)
{
    return byAdding(self, &NSDateComponents::setYear, years);
}

CFGregorianUnits differenceAsGregorianUnits(const NSDate* self, const NSDate* date)
{
    auto zone = CFRef<CFTimeZoneRef>::adopt(CFTimeZoneCopySystem());
    // The distance is split across the units, unlike in unitsRelativeToDate: 26 hours come out as
    // 1 day and 2 hours. A receiver earlier than the date gives negative values.
    return CFAbsoluteTimeGetDifferenceAsGregorianUnits(
        self->timeIntervalSinceReferenceDate(), date->timeIntervalSinceReferenceDate(), zone, kCFGregorianAllUnits);
}

SInt32 dayOfWeek(const NSDate* self)
{
    auto zone = CFRef<CFTimeZoneRef>::adopt(CFTimeZoneCopySystem());
    return CFAbsoluteTimeGetDayOfWeek(self->timeIntervalSinceReferenceDate(), zone);
}

SInt32 dayOfYear(const NSDate* self)
{
    auto zone = CFRef<CFTimeZoneRef>::adopt(CFTimeZoneCopySystem());
    return CFAbsoluteTimeGetDayOfYear(self->timeIntervalSinceReferenceDate(), zone);
}

NSString* shortDateString(const NSDate* self, bool relative)
{
    return dateText(self, NSDateFormatterShortStyle, NSDateFormatterShortStyle, relative);
}

NSString* mediumDateString(const NSDate* self, bool relative)
{
    return dateText(self, NSDateFormatterMediumStyle, NSDateFormatterShortStyle, relative);
}

NSString* longDateString(const NSDate* self, bool relative)
{
    return dateText(self, NSDateFormatterLongStyle, NSDateFormatterShortStyle, relative);
}

NSString* fullDateString(const NSDate* self, bool relative)
{
    // Differs from mediumDateString in the time style alone; the formatter's full style is not
    // used.
    return dateText(self, NSDateFormatterMediumStyle, NSDateFormatterMediumStyle, relative);
}

}   // namespace NSDateUtilities
