// NSCalendar and NSDateComponents: calendar arithmetic in a locale's calendar
// and a time zone, through icu::Calendar.
//
// Covered: the current calendar and calendars by identifier, adding
// components to a date, reading a date's year, month, day, hour, minute and
// second, and making a date from components. Additions run from the
// largest unit down, each on the wall clock of the calendar's time zone, so
// adding a day across a change to summer time keeps the time of day.
#pragma once

#include "Platform/CoreFoundation/NSDate.h"

#include <climits>
#include <memory>

class NSLocale;
class NSTimeZone;

using NSCalendarUnit = NSUInteger;
constexpr NSCalendarUnit NSCalendarUnitYear = 1u << 2;
constexpr NSCalendarUnit NSCalendarUnitMonth = 1u << 3;
constexpr NSCalendarUnit NSCalendarUnitDay = 1u << 4;
constexpr NSCalendarUnit NSCalendarUnitHour = 1u << 5;
constexpr NSCalendarUnit NSCalendarUnitMinute = 1u << 6;
constexpr NSCalendarUnit NSCalendarUnitSecond = 1u << 7;

constexpr NSInteger NSDateComponentUndefined = LONG_MAX;

// Calendar identifiers (the older constant and its newer name).
extern NSString* const NSCalendarIdentifierGregorian;   // "gregorian"
extern NSString* const NSGregorianCalendar;

class NSDateComponents : public NSObject {
    NS_DECLARE_CLASS(NSDateComponents, NSObject)
public:
    NSDateComponents() = default;

    // Each component is NSDateComponentUndefined until set.
    NSInteger year() const { return m_year; }
    NSInteger month() const { return m_month; }
    NSInteger day() const { return m_day; }
    NSInteger hour() const { return m_hour; }
    NSInteger minute() const { return m_minute; }
    NSInteger second() const { return m_second; }
    // Weeks, for adding (the platform's older "week" component).
    NSInteger week() const { return m_week; }
    void setYear(NSInteger value) { m_year = value; }
    void setMonth(NSInteger value) { m_month = value; }
    void setDay(NSInteger value) { m_day = value; }
    void setHour(NSInteger value) { m_hour = value; }
    void setMinute(NSInteger value) { m_minute = value; }
    void setSecond(NSInteger value) { m_second = value; }
    void setWeek(NSInteger value) { m_week = value; }

private:
    NSInteger m_year = NSDateComponentUndefined;
    NSInteger m_month = NSDateComponentUndefined;
    NSInteger m_day = NSDateComponentUndefined;
    NSInteger m_hour = NSDateComponentUndefined;
    NSInteger m_minute = NSDateComponentUndefined;
    NSInteger m_second = NSDateComponentUndefined;
    NSInteger m_week = NSDateComponentUndefined;
};

class NSCalendar : public NSObject {
    NS_DECLARE_CLASS(NSCalendar, NSObject)
public:
    // The current locale's calendar (Gregorian for most) in the default time
    // zone. Not owned by the caller; valid until the locale or zone changes.
    static NSCalendar* currentCalendar();
    // initWithCalendarIdentifier: the named calendar ("gregorian", "buddhist",
    // ... as ICU names them) with the current locale's conventions, in the
    // default time zone. Autoreleased; nil for a name ICU does not know.
    static NSCalendar* calendarWithIdentifier(const NSString* identifier);

    NSLocale* locale() const { return m_locale; }
    NSTimeZone* timeZone() const { return m_timeZone; }

    // Autoreleased; nil for a nil date or components. Options are ignored (the
    // platform's only one, wrapping components, is not covered).
    NSDate* dateByAddingComponents(const NSDateComponents* components, const NSDate* date, NSUInteger options) const;
    // Autoreleased; the units not asked for stay undefined.
    NSDateComponents* components(NSCalendarUnit units, const NSDate* date) const;
    // The date the components name on the wall clock of the calendar's zone,
    // autoreleased; a component left undefined takes its smallest value
    // (year 1, month 1, day 1, hour, minute and second 0). nil for nil. A
    // time that the zone skips is read with the offset before the change.
    NSDate* dateFromComponents(const NSDateComponents* components) const;

protected:
    void dealloc() override;

private:
    NSCalendar(NSLocale* locale, NSTimeZone* timeZone, const char* identifier = nullptr);
    struct Impl;
    std::unique_ptr<Impl> m_impl;   // the ICU calendar
    NSLocale* m_locale;
    NSTimeZone* m_timeZone;
};
