/*
 * Checks the date functions on calendar days that are not 24 hours long, on a leap day, at a
 * year's end and around the present moment. Inputs are built as Berlin wall-clock times and turned
 * into absolute dates; many results are turned back into wall-clock text, so an hour lost or
 * gained shows up in the comparison. The way back names no time zone and relies on the fixture
 * having made Berlin the current one.
 */
#include "Units/Cocoa/NSDateUtilities.h"

#include "Platform/Foundation/BerlinTimeTest.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/Foundation/NSTimeZone.h"

#include <gtest/gtest.h>

#include <string>

using namespace NSDateUtilities;

namespace {

// Berlin time (summer time from 2024-03-31 02:00 to 2024-10-27 03:00) in en_US.
class BerlinDates : public BerlinTimeTest {
protected:
    // A wall-clock time in Berlin.
    static NSDate* Berlin(int year, int month, int day, int hour, int minute, double second = 0)
    {
        NSTimeZone* zone = NSTimeZone::timeZoneWithName("Europe/Berlin"_ns);
        const CFGregorianDate date{year,
                                   static_cast<SInt8>(month),
                                   static_cast<SInt8>(day),
                                   static_cast<SInt8>(hour),
                                   static_cast<SInt8>(minute),
                                   second};
        return NSDate::dateWithTimeIntervalSinceReferenceDate(CFGregorianDateGetAbsoluteTime(date, zone));
    }

    // Rounds the seconds to whole ones: a remainder of 0.4 s would still print as 00, so fractions
    // need a check of their own.
    static std::string Wall(const NSDate* date)
    {
        const CFGregorianDate g = gregorianDate(date);
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02.0f", g.year, g.month, g.day, g.hour, g.minute,
                      g.second);
        return text;
    }
};

}   // namespace

TEST_F(BerlinDates, CalendarDaysAcrossChangesOfSummerTime)
{
    struct Case {
        const char* name;
        NSDate* from;
        NSDate* to;
        SInt32 days;
    };
    const Case cases[] = {
        // The spring day has 23 hours: 00:30 the next day is only 23.5 hours after midnight.
        {"spring, next day", Berlin(2024, 3, 31, 0, 0), Berlin(2024, 4, 1, 0, 30), 1},
        {"spring, same day", Berlin(2024, 3, 31, 0, 0), Berlin(2024, 3, 31, 23, 59), 0},
        // The autumn day has 25 hours: 23:30 is 24.5 hours after midnight, still the same day.
        {"autumn, same day", Berlin(2024, 10, 27, 0, 0), Berlin(2024, 10, 27, 23, 30), 0},
        {"autumn, next day", Berlin(2024, 10, 27, 0, 0), Berlin(2024, 10, 28, 0, 0), 1},
        {"half an hour before midnight", Berlin(2024, 6, 1, 0, 0), Berlin(2024, 5, 31, 23, 30), -1},
        {"a minute into the day", Berlin(2024, 6, 1, 12, 0), Berlin(2024, 6, 1, 0, 1), 0},
        {"two days", Berlin(2024, 6, 1, 23, 0), Berlin(2024, 6, 3, 0, 0), 2},
        {"new year", Berlin(2024, 12, 31, 23, 59), Berlin(2025, 1, 1, 0, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result counts the midnights passed from the first date to the second, not spans of
        // 24 hours: 23:59 to 00:00 is 1 after one minute, and 23:00 on 1 June to 00:00 on 3 June
        // is 2 after 25 hours. Going back makes it negative.
        EXPECT_EQ(calendarDaysBetween(c.from, c.to), c.days);
    }
}

TEST_F(BerlinDates, CalendarArithmeticKeepsTheWallClock)
{
    NSDate* noon = Berlin(2024, 3, 30, 12, 0);
    NSDate* next = dateByAddingDays(noon, 1);
    EXPECT_EQ(Wall(next), "2024-03-31 12:00:00");
    // Noon on the 30th is 11:00 UTC and noon on the 31st is 10:00 UTC, so one calendar day is 23
    // hours here.
    EXPECT_DOUBLE_EQ(next->timeIntervalSinceDate(noon), 23 * 3600.0);
    EXPECT_EQ(Wall(dateByAddingWeeks(noon, 1)), "2024-04-06 12:00:00");
    EXPECT_EQ(Wall(dateByAddingMonths(noon, 1)), "2024-04-30 12:00:00");
    // 2025 has no 29 February, so the day falls back to the last one of that month.
    EXPECT_EQ(Wall(dateByAddingYears(Berlin(2024, 2, 29, 8, 0), 1)), "2025-02-28 08:00:00");
    // Hours are elapsed time: 01:30 is 00:30 UTC, an hour later is 01:30 UTC, and the clock then
    // shows 03:30 because 02:00 to 03:00 is skipped.
    EXPECT_EQ(Wall(dateByAddingHours(Berlin(2024, 3, 31, 1, 30), 1)), "2024-03-31 03:30:00");
    EXPECT_EQ(Wall(dateByAddingMinutes(Berlin(2024, 10, 27, 1, 50), -20)), "2024-10-27 01:30:00");

    EXPECT_EQ(Wall(dateWithoutTime(Berlin(2024, 3, 31, 15, 45, 12.5))), "2024-03-31 00:00:00");
    EXPECT_EQ(Wall(dateWithZeroSeconds(Berlin(2024, 3, 31, 15, 45, 12.5))), "2024-03-31 15:45:00");

    const CFGregorianUnits difference = differenceAsGregorianUnits(Berlin(2024, 4, 1, 0, 0), Berlin(2024, 3, 31, 0, 0));
    EXPECT_EQ(difference.years, 0);
    EXPECT_EQ(difference.months, 0);
    EXPECT_EQ(difference.days, 1) << "one calendar day, though 23 hours";
    EXPECT_EQ(difference.hours, 0);
    EXPECT_DOUBLE_EQ(difference.seconds, 0);
    // The result is the first date minus the second, worked out from the larger unit to the
    // smaller: 2024-03-16 12:30:30 less a year, two months and a day is 2023-01-15 12:30:30, and
    // less 2 h, 30 min and 30 s is 10:00.
    const CFGregorianUnits back =
        differenceAsGregorianUnits(Berlin(2023, 1, 15, 10, 0), Berlin(2024, 3, 16, 12, 30, 30));
    EXPECT_EQ(back.years, -1);
    EXPECT_EQ(back.months, -2);
    EXPECT_EQ(back.days, -1);
    EXPECT_EQ(back.hours, -2);
    EXPECT_EQ(back.minutes, -30);
    EXPECT_DOUBLE_EQ(back.seconds, -30);

    // 31 March 2024 is a Sunday, day 7 of a week that starts with Monday as 1. Half past midnight
    // on 1 April is still Sunday in UTC, so the day must be taken in Berlin time.
    EXPECT_EQ(dayOfWeek(Berlin(2024, 3, 31, 23, 30)), 7);
    EXPECT_EQ(dayOfWeek(Berlin(2024, 4, 1, 0, 30)), 1);
    // 31 + 29 + 31 = 91: days count from 1 and include the leap day.
    EXPECT_EQ(dayOfYear(Berlin(2024, 3, 31, 23, 30)), 91);
    EXPECT_EQ(dayOfYear(Berlin(2024, 12, 31, 23, 30)), 366);
}

TEST_F(BerlinDates, GregorianDatesAndComparisons)
{
    // 22:30 UTC on the last of May is already June in Berlin.
    NSDate* lateMay = NSDate::dateWithTimeIntervalSinceReferenceDate(
        CFGregorianDateGetAbsoluteTime(CFGregorianDate{2024, 5, 31, 22, 30, 15.25}, nullptr));
    const CFGregorianDate local = CocoaUtilities::CFDateGetGregorianDate(lateMay);
    EXPECT_EQ(local.month, 6);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, 0);
    EXPECT_DOUBLE_EQ(local.second, 15.25);
    EXPECT_TRUE(isMonthEqual(lateMay, Berlin(2024, 6, 30, 12, 0)));
    // The same month of another year does not match.
    EXPECT_FALSE(isMonthEqual(lateMay, Berlin(2023, 6, 1, 12, 0)));
    EXPECT_TRUE(isYearEqual(lateMay, Berlin(2024, 1, 1, 0, 0)));

    NSDate* base = Berlin(2024, 6, 1, 12, 0);
    NSDate* milli = base->dateByAddingTimeInterval(0.001);
    // Compares exact instants, not calendar days: a millisecond apart is already a different time.
    EXPECT_FALSE(occurredOn(base, milli));
    EXPECT_TRUE(occurredOn(base, Berlin(2024, 6, 1, 12, 0)));
    EXPECT_TRUE(occurredBefore(base, milli));
    EXPECT_TRUE(occurredAfter(milli, base));
    EXPECT_TRUE(isEarlierThanDate(base, milli));
    EXPECT_TRUE(isLaterThanDate(milli, base));
    EXPECT_TRUE(occurredAlready(base));
    EXPECT_FALSE(occursInFuture(base));
    EXPECT_TRUE(occursInFuture(NSDate::dateWithTimeIntervalSinceNow(60)));

    // Offsets in seconds from base, with a limit of five minutes back. 5.4 minutes still passes
    // and 5.6 does not, as when the distance is rounded to whole minutes; a minute after base
    // fails.
    const std::pair<double, bool> minutes[] = {{-4 * 60, true}, {0, true},         {-10 * 60, false}, {60, false},
                                               {-5 * 60, true}, {-5.4 * 60, true}, {-5.6 * 60, false}};
    for (const auto& [offset, expected] : minutes) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(occurredMinutes(base->dateByAddingTimeInterval(offset), 5, base), expected);
    }
}

TEST_F(BerlinDates, RelativeDaysCountFromToday)
{
    NSDate* today = midnight();
    EXPECT_EQ(Wall(today).substr(11), "00:00:00");
    EXPECT_TRUE(isToday(NSDate::date()));
    EXPECT_TRUE(isToday(today));
    EXPECT_TRUE(isToday(dateByAddingMinutes(today, 30)));
    // Adding a calendar day and taking a minute off gives 23:59 today even when the day has 23 or
    // 25 hours.
    EXPECT_TRUE(isToday(dateByAddingMinutes(dateByAddingDays(today, 1), -1)));
    EXPECT_TRUE(isTomorrow(dateByAddingMinutes(dateByAddingDays(today, 1), 30)));
    EXPECT_FALSE(isToday(dateByAddingMinutes(dateByAddingDays(today, 1), 30)));
    // Half an hour before midnight is yesterday, not today.
    EXPECT_TRUE(isYesterday(dateByAddingMinutes(today, -30)));
    EXPECT_FALSE(isToday(dateByAddingMinutes(today, -30)));
    EXPECT_FALSE(isTomorrow(dateByAddingDays(today, 2)));
    EXPECT_FALSE(isToday(dateByAddingDays(today, 2)));

    NSDate* later = NSDate::dateWithTimeIntervalSinceNow(3 * 3600 + 10);
    const CFGregorianUnits units = unitsRelativeToDate(later);
    EXPECT_EQ(units.hours, 3);
    // Minutes hold the whole distance, 10810 s / 60 = 180, not what is left after the hours. The
    // ten spare seconds leave room for the time the test itself takes.
    EXPECT_EQ(units.minutes, 180);
    // Three hours ahead may already be tomorrow, so the expected day depends on when the test
    // runs.
    EXPECT_EQ(units.days, calendarDaysBetween(NSDate::date(), later));
    EXPECT_EQ(unitsRelativeToDate(dateByAddingMinutes(today, -30)).days, -1);
}

TEST_F(BerlinDates, DateTexts)
{
    NSDate* now = NSDate::date();
    NSString* relative = shortDateString(now, true);
    EXPECT_NE(std::string(relative->UTF8String()).find("Today"), std::string::npos) << relative->UTF8String();
    EXPECT_EQ(std::string(shortDateString(now, false)->UTF8String()).find("Today"), std::string::npos);

    NSDate* day = Berlin(2024, 3, 31, 14, 5, 9);
    EXPECT_EQ(std::string(shortDateString(day, false)->UTF8String()).substr(0, 8), "3/31/24,");
    NSDateFormatter* medium = NSAutorelease(new NSDateFormatter);
    medium->setDateStyle(NSDateFormatterMediumStyle);
    medium->setTimeStyle(NSDateFormatterMediumStyle);
    EXPECT_TRUE(fullDateString(day, false)->isEqualToString(medium->stringFromDate(day)));
    EXPECT_NE(std::string(longDateString(day, false)->UTF8String()).find("March 31, 2024"), std::string::npos);
    EXPECT_NE(std::string(mediumDateString(day, false)->UTF8String()).find("Mar 31, 2024"), std::string::npos);
    // That day was a Sunday, so a full date style would name it.
    EXPECT_EQ(std::string(fullDateString(day, false)->UTF8String()).find("Sunday"), std::string::npos)
        << "never the full date style";
}
