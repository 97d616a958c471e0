/*
 * Converts between absolute times and calendar fields in a time zone with ICU. Each call builds
 * its own calendar through calendarIn, so no state is shared between calls. Times pass through
 * toUDate and fromUDate, since ICU counts milliseconds from 1970 and CFAbsoluteTime seconds from
 * 2001. ICU calls do nothing once their status holds an error, so the functions check it once at
 * the end and answer zeros on failure.
 */
#include "Platform/Foundation/CFGregorianDate.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace {

UDate toUDate(CFAbsoluteTime at)
{
    // Absolute time 0, the start of 2001 in GMT, becomes 978307200000.
    return (at + kCFAbsoluteTimeIntervalSince1970) * 1000.0;
}

CFAbsoluteTime fromUDate(UDate when)
{
    return when / 1000.0 - kCFAbsoluteTimeIntervalSince1970;
}

// A pure Gregorian calendar in the zone (GMT for nil); nullptr when ICU fails.
std::unique_ptr<icu::GregorianCalendar> calendarIn(CFTimeZoneRef tz)
{
    // The calendar adopts the zone and deletes it, so the shared GMT object must be cloned.
    icu::TimeZone* zone = tz ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(tz->name()->UTF8String()))
                             : icu::TimeZone::getGMT()->clone();
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale::getRoot(), status);
    // By default ICU switches to Julian rules before October 1582. Moving the change to the
    // earliest date applies Gregorian rules throughout.
    calendar->setGregorianChange(U_DATE_MIN, status);
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

// One field of the time in the zone; 0 when ICU fails.
int32_t fieldAt(CFAbsoluteTime at, CFTimeZoneRef tz, UCalendarDateFields field)
{
    auto calendar = calendarIn(tz);
    if (!calendar)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(at), status);
    const int32_t value = calendar->get(field, status);
    // The fields asked for by the callers count from 1, so 0 cannot be mistaken for a real value.
    return U_SUCCESS(status) ? value : 0;
}

}   // namespace

CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz)
{
    CFGregorianDate date{};
    auto calendar = calendarIn(tz);
    if (!calendar)
        return date;
    UErrorCode status = U_ZERO_ERROR;
    const UDate when = toUDate(at);
    calendar->setTime(when, status);
    auto field = [&](UCalendarDateFields f) { return calendar->get(f, status); };
    const int32_t era = field(UCAL_ERA);
    const int32_t year = field(UCAL_YEAR);
    // ICU counts years within an era, while the result has a year 0: 1 BC becomes 0 and 44 BC
    // becomes -43.
    date.year = era == icu::GregorianCalendar::BC ? 1 - year : year;
    date.month = static_cast<SInt8>(field(UCAL_MONTH) + 1);
    date.day = static_cast<SInt8>(field(UCAL_DATE));
    date.hour = static_cast<SInt8>(field(UCAL_HOUR_OF_DAY));
    date.minute = static_cast<SInt8>(field(UCAL_MINUTE));
    // The seconds with their fraction: what lies past the start of the minute.
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate minuteStart = calendar->getTime(status);
    // Subtracting from the original time keeps fractions finer than a millisecond. A time 30250 ms
    // into its minute gives 30.25. The other fields are read before the calendar is set back.
    date.second = (when - minuteStart) / 1000.0;
    return U_SUCCESS(status) ? date : CFGregorianDate{};
}

CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz)
{
    auto calendar = calendarIn(tz);
    if (!calendar)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    // A new calendar holds the current time; without clearing, its milliseconds would leak into
    // the result.
    calendar->clear();
    // Reverses the year mapping of CFAbsoluteTimeGetGregorianDate: year 0 is set as 1 BC, -43 as
    // 44 BC.
    if (gdate.year <= 0) {
        calendar->set(UCAL_ERA, icu::GregorianCalendar::BC);
        calendar->set(UCAL_YEAR, 1 - gdate.year);
    } else {
        calendar->set(UCAL_YEAR, gdate.year);
    }
    // ICU months start at 0. The calendar is lenient by default, so fields out of range carry
    // over: month 13 is January of the next year.
    calendar->set(UCAL_MONTH, gdate.month - 1);
    calendar->set(UCAL_DATE, gdate.day);
    calendar->set(UCAL_HOUR_OF_DAY, gdate.hour);
    calendar->set(UCAL_MINUTE, gdate.minute);
    // The calendar takes whole seconds only, so the fraction is added after the conversion: 30.25
    // is set as 30 and 0.25 is added. Rounding down keeps the remainder from being negative.
    const double whole = std::floor(gdate.second);
    calendar->set(UCAL_SECOND, static_cast<int32_t>(whole));
    const UDate when = calendar->getTime(status);
    return U_SUCCESS(status) ? fromUDate(when) + (gdate.second - whole) : 0;
}

CFGregorianUnits CFAbsoluteTimeGetDifferenceAsGregorianUnits(CFAbsoluteTime at1, CFAbsoluteTime at2, CFTimeZoneRef tz,
                                                             CFOptionFlags unitFlags)
{
    CFGregorianUnits units{};
    auto calendar = calendarIn(tz);
    if (!calendar)
        return units;
    UErrorCode status = U_ZERO_ERROR;
    // The result is at1 minus at2, so the units are negative when at1 is earlier.
    const UDate target = toUDate(at1);
    calendar->setTime(toUDate(at2), status);
    // fieldDifference moves the calendar on by the whole units it counts, so
    // each smaller unit counts what the larger ones left.
    const std::pair<CFOptionFlags, UCalendarDateFields> steps[] = {
        {kCFGregorianUnitsYears, UCAL_YEAR},     {kCFGregorianUnitsMonths, UCAL_MONTH},
        {kCFGregorianUnitsDays, UCAL_DATE},      {kCFGregorianUnitsHours, UCAL_HOUR_OF_DAY},
        {kCFGregorianUnitsMinutes, UCAL_MINUTE},
    };
    // Runs parallel to steps; both must keep the same order, largest unit first.
    SInt32* fields[] = {&units.years, &units.months, &units.days, &units.hours, &units.minutes};
    for (size_t i = 0; i < std::size(steps); ++i) {
        // A unit not asked for is left to the smaller ones: 26 hours apart in GMT gives 1 day and
        // 2 hours with both flags, but 26 hours with the hours flag alone.
        if (unitFlags & steps[i].first)
            *fields[i] = calendar->fieldDifference(target, steps[i].second, status);
    }
    if (unitFlags & kCFGregorianUnitsSeconds)
        units.seconds = (target - calendar->getTime(status)) / 1000.0;
    return U_SUCCESS(status) ? units : CFGregorianUnits{};
}

SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef tz)
{
    const int32_t weekday = fieldAt(at, tz, UCAL_DAY_OF_WEEK);   // 1 Sunday .. 7 Saturday
    // Shifts ICU's numbering to 1 Monday .. 7 Sunday: Sunday is (1 + 5) % 7 + 1 = 7, Monday (2 +
    // 5) % 7 + 1 = 1. A failed lookup stays 0.
    return weekday ? (weekday + 5) % 7 + 1 : 0;
}

SInt32 CFAbsoluteTimeGetDayOfYear(CFAbsoluteTime at, CFTimeZoneRef tz)
{
    return fieldAt(at, tz, UCAL_DAY_OF_YEAR);
}
