/*
 * Does date arithmetic by loading a date into an ICU calendar, changing or reading its fields, and
 * converting back. Each NSCalendar owns one ICU calendar, bound to a locale and zone at
 * construction, and even the const methods overwrite its time. An instance must therefore not be
 * used by two threads at once; currentCalendar keeps a separate one per thread. If ICU could not
 * make the calendar, the pointer stays null and the date methods return nil.
 */
#include "Platform/Foundation/NSCalendar.h"

#include "Platform/Foundation/NSLocale.h"
#include "Platform/Foundation/NSTimeZone.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

NS_DEFINE_CLASS(NSDateComponents, NSObject)
NS_DEFINE_CLASS(NSCalendar, NSObject)

NSString* const NSCalendarIdentifierGregorian = "gregorian"_ns;
// Must stay below the constant it copies: initialisers in one source file run from top to bottom.
NSString* const NSGregorianCalendar = NSCalendarIdentifierGregorian;

// Defined here so that the header needs no ICU includes.
struct NSCalendar::Impl {
    std::unique_ptr<icu::Calendar> calendar;
};

namespace {

UDate toUDate(const NSDate* date)
{
    // Moves from seconds since 2001 to ICU's milliseconds since 1970: reference time 0 becomes
    // 978307200 s, then 978307200000 ms.
    return (date->timeIntervalSinceReferenceDate() + kCFAbsoluteTimeIntervalSince1970) * 1000.0;
}

}   // namespace

NSCalendar::NSCalendar(NSLocale* locale, NSTimeZone* timeZone, const char* identifier)
    : m_impl(std::make_unique<Impl>()),
      m_locale(NSRetain(locale)),
      m_timeZone(NSRetain(timeZone))
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale conventions = icu::Locale::createCanonical(locale->localeIdentifier()->UTF8String());
    // The keyword replaces the calendar the locale would choose, while its other conventions, such
    // as the first day of the week, remain.
    if (identifier)
        conventions.setKeywordValue("calendar", identifier, status);
    // createInstance takes ownership of the time zone, so it is not deleted here.
    m_impl->calendar.reset(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone->name()->UTF8String())), conventions,
        status));
    if (U_FAILURE(status))
        m_impl->calendar.reset();
}

NSCalendar* NSCalendar::calendarWithIdentifier(const NSString* identifier)
{
    if (!identifier)
        return nullptr;
    const std::string name = identifier->UTF8String();
    // ICU falls back to the locale's calendar for a name it does not know:
    // check the name against the calendars it has.
    UErrorCode status = U_ZERO_ERROR;
    // The false asks for every calendar ICU has, not just those commonly used in the locale.
    std::unique_ptr<icu::StringEnumeration> known(
        icu::Calendar::getKeywordValuesForLocale("calendar", icu::Locale::getRoot(), false, status));
    bool found = false;
    while (known && U_SUCCESS(status)) {
        const char* value = known->next(nullptr, status);
        if (!value)
            break;
        if (name == value)
            found = true;
    }
    if (!found)
        return nullptr;
    auto* calendar = new NSCalendar(NSLocale::currentLocale(), NSTimeZone::defaultTimeZone(), name.c_str());
    // A known name can still fail in construction; the half-made object is released rather than
    // handed out.
    if (!calendar->m_impl->calendar) {
        calendar->release();
        return nullptr;
    }
    return NSAutorelease(calendar);
}

void NSCalendar::dealloc()
{
    m_impl.reset();
    NSRelease(m_locale);
    NSRelease(m_timeZone);
    NSObject::dealloc();
}

NSCalendar* NSCalendar::currentCalendar()
{
    // Making an ICU calendar is costly and callers ask per date: keep the last one
    // per thread while the locale and the system zone stay the same.
    thread_local NSCalendar* current = nullptr;
    NSLocale* locale = NSLocale::currentLocale();
    NSTimeZone* zone = NSTimeZone::defaultTimeZone();
    if (!current || !current->m_locale->localeIdentifier()->isEqualToString(locale->localeIdentifier()) ||
        !current->m_timeZone->name()->isEqualToString(zone->name())) {
        NSRelease(current);
        current = new NSCalendar(locale, zone);
    }
    return current;
}

NSDate* NSCalendar::dateByAddingComponents(const NSDateComponents* components, const NSDate* date, NSUInteger) const
{
    if (!components || !date || !m_impl->calendar)
        return nullptr;
    icu::Calendar& calendar = *m_impl->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(date), status);
    const std::pair<NSInteger, UCalendarDateFields> steps[] = {
        {components->year(), UCAL_YEAR},         {components->month(), UCAL_MONTH},
        {components->week(), UCAL_WEEK_OF_YEAR}, {components->day(), UCAL_DATE},
        {components->hour(), UCAL_HOUR_OF_DAY},  {components->minute(), UCAL_MINUTE},
        {components->second(), UCAL_SECOND},
    };
    // The order matters because ICU pins the day to the month's length. Adding one month and one
    // day to 30 January 2023 gives 28 February, then 1 March; day first would give 31 January,
    // then 28 February.
    for (const auto& [amount, field] : steps) {
        // An unset amount, or one that does not fit ICU's 32-bit argument, is skipped, not
        // clamped.
        if (amount != NSDateComponentUndefined && amount >= INT32_MIN && amount <= INT32_MAX)
            calendar.add(field, static_cast<int32_t>(amount), status);
    }
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status))
        return nullptr;
    return NSDate::dateWithTimeIntervalSince1970(result / 1000.0);
}

NSDateComponents* NSCalendar::components(NSCalendarUnit units, const NSDate* date) const
{
    if (!date || !m_impl->calendar)
        return nullptr;
    icu::Calendar& calendar = *m_impl->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(date), status);
    auto* result = NSAutorelease(new NSDateComponents);
    auto field = [&](UCalendarDateFields f) { return static_cast<NSInteger>(calendar.get(f, status)); };
    if (units & NSCalendarUnitYear)
        result->setYear(field(UCAL_YEAR));
    if (units & NSCalendarUnitMonth)
        result->setMonth(field(UCAL_MONTH) + 1);
    if (units & NSCalendarUnitDay)
        result->setDay(field(UCAL_DATE));
    if (units & NSCalendarUnitHour)
        result->setHour(field(UCAL_HOUR_OF_DAY));
    if (units & NSCalendarUnitMinute)
        result->setMinute(field(UCAL_MINUTE));
    if (units & NSCalendarUnitSecond)
        result->setSecond(field(UCAL_SECOND));
    // ICU calls do nothing once the status holds a failure, so one check at the end covers setTime
    // and every field read.
    return U_SUCCESS(status) ? result : nullptr;
}

NSDate* NSCalendar::dateFromComponents(const NSDateComponents* components) const
{
    if (!components || !m_impl->calendar)
        return nullptr;
    icu::Calendar& calendar = *m_impl->calendar;
    auto value = [](NSInteger v, NSInteger fallback) {
        return static_cast<int32_t>(v == NSDateComponentUndefined || v < INT32_MIN || v > INT32_MAX ? fallback : v);
    };
    // Clearing first drops what an earlier call left behind, notably the milliseconds, which the
    // set below does not touch.
    calendar.clear();
    // The month goes back to ICU's count from 0: March is 3 - 1 = 2, and an unset month is 1 - 1 =
    // 0, January.
    calendar.set(value(components->year(), 1), value(components->month(), 1) - 1, value(components->day(), 1),
                 value(components->hour(), 0), value(components->minute(), 0), value(components->second(), 0));
    UErrorCode status = U_ZERO_ERROR;
    // The fields are resolved only here, and leniently by ICU's default: month 13 of 2023 becomes
    // January 2024 instead of an error.
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status))
        return nullptr;
    return NSDate::dateWithTimeIntervalSince1970(result / 1000.0);
}
