/*
 * Checks the conversion between absolute times and calendar fields, the default time zone,
 * calendars found by identifier, and relative date texts. The tests run on the Berlin fixture, so
 * the system zone has a summer time change that plain arithmetic on seconds would get wrong.
 * Expected values are worked out from fixed dates in 2001 and 2024, except for the relative texts,
 * which start from the current time.
 */
#include "Platform/Foundation/CFGregorianDate.h"

#include "BerlinTimeTest.h"
#include "Platform/Foundation/NSCalendar.h"
#include "Platform/Foundation/NSDateFormatter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CFGregorianDateTest : public BerlinTimeTest {};

}   // namespace

TEST_F(CFGregorianDateTest, FieldsInAZoneAndBack)
{
    // CFTimeZoneCopySystem() hands over a reference; adopt() takes it over so that the CFRef
    // releases it at the end of the scope.
    auto berlin = CFRef<CFTimeZoneRef>::adopt(CFTimeZoneCopySystem());
    ASSERT_TRUE(berlin);
    EXPECT_STREQ(CFTimeZoneGetName(berlin)->UTF8String(), "Europe/Berlin");

    // Absolute time counts seconds from 2001-01-01 00:00 UTC, and a null zone reads as UTC. So 0.5
    // gives hour 0 and second 0.5, while time 0 in Berlin is already 01:00.
    const CFGregorianDate reference = CFAbsoluteTimeGetGregorianDate(0.5, nullptr);
    EXPECT_EQ(reference.year, 2001);
    EXPECT_EQ(reference.month, 1);
    EXPECT_EQ(reference.day, 1);
    EXPECT_EQ(reference.hour, 0);
    EXPECT_DOUBLE_EQ(reference.second, 0.5);
    EXPECT_EQ(CFAbsoluteTimeGetGregorianDate(0, berlin).hour, 1);

    // 02:30 does not exist on 2024-03-31 in Berlin; 02:30 on 2024-10-27 exists twice.
    const CFAbsoluteTime before = CFGregorianDateGetAbsoluteTime(CFGregorianDate{2024, 3, 31, 1, 59, 0}, berlin);
    // The clock jumps from 02:00 to 03:00 that night: 01:59 is 00:59 UTC and 03:00 is 01:00 UTC,
    // hence one minute between them and not 61.
    const CFAbsoluteTime after = CFGregorianDateGetAbsoluteTime(CFGregorianDate{2024, 3, 31, 3, 0, 0}, berlin);
    EXPECT_DOUBLE_EQ(after - before, 60.0);
    const CFGregorianDate back = CFAbsoluteTimeGetGregorianDate(after, berlin);
    EXPECT_EQ(back.hour, 3);
    EXPECT_EQ(back.minute, 0);

    EXPECT_EQ(CFAbsoluteTimeGetDayOfWeek(before, berlin), 7);   // a Sunday
    // 2024 is a leap year: 31 + 29 + 31 = 91.
    EXPECT_EQ(CFAbsoluteTimeGetDayOfYear(before, berlin), 91);
    // Only the units named in the flags are filled. The day is taken out first, so 86400 seconds
    // become 1 day and 0 hours; with seconds alone, as below, 90 stay 90 and are not split into
    // minutes.
    const CFGregorianUnits day = CFAbsoluteTimeGetDifferenceAsGregorianUnits(
        after + 86400, after, berlin, kCFGregorianUnitsDays | kCFGregorianUnitsHours | kCFGregorianUnitsSeconds);
    EXPECT_EQ(day.days, 1);
    EXPECT_EQ(day.hours, 0);
    EXPECT_EQ(day.months, 0) << "not asked for";
    const CFGregorianUnits hoursOnly =
        CFAbsoluteTimeGetDifferenceAsGregorianUnits(after + 90, after, berlin, kCFGregorianUnitsSeconds);
    EXPECT_DOUBLE_EQ(hoursOnly.seconds, 90.0);
}

TEST_F(CFGregorianDateTest, DefaultZoneFollowsTheSystemUntilSet)
{
    EXPECT_EQ(NSTimeZone::defaultTimeZone(), NSTimeZone::systemTimeZone());
    NSTimeZone* tokyo = NSTimeZone::timeZoneWithName("Asia/Tokyo"_ns);
    ASSERT_NE(tokyo, nullptr);
    // The default zone is state of the whole process. It must reach both the CF copy and a newly
    // made calendar, and the null set at the end makes it follow the system zone again for later
    // tests.
    NSTimeZone::setDefaultTimeZone(tokyo);
    auto zone = CFRef<CFTimeZoneRef>::adopt(CFTimeZoneCopyDefault());
    EXPECT_STREQ(zone->name()->UTF8String(), "Asia/Tokyo");
    EXPECT_STREQ(NSCalendar::calendarWithIdentifier(NSGregorianCalendar)->timeZone()->name()->UTF8String(),
                 "Asia/Tokyo");
    NSTimeZone::setDefaultTimeZone(nullptr);
    EXPECT_EQ(NSTimeZone::defaultTimeZone(), NSTimeZone::systemTimeZone());
}

TEST_F(CFGregorianDateTest, CalendarsByIdentifierAndDatesFromComponents)
{
    EXPECT_EQ(NSCalendar::calendarWithIdentifier("no-such-calendar"_ns), nullptr);
    EXPECT_EQ(NSCalendar::calendarWithIdentifier(nullptr), nullptr);
    NSCalendar* gregorian = NSCalendar::calendarWithIdentifier(NSGregorianCalendar);
    ASSERT_NE(gregorian, nullptr);
    NSDateComponents* parts = NSAutorelease(new NSDateComponents);
    parts->setYear(2024);
    parts->setMonth(3);
    parts->setDay(31);
    parts->setHour(12);
    NSDate* noon = gregorian->dateFromComponents(parts);
    ASSERT_NE(noon, nullptr);
    EXPECT_DOUBLE_EQ(noon->timeIntervalSince1970(), 1711879200.0);   // 10:00 UTC in summer time
    NSDateComponents* week = NSAutorelease(new NSDateComponents);
    week->setWeek(1);
    // Both noons lie in summer time, so here a week is exactly 7 * 86400 seconds.
    EXPECT_DOUBLE_EQ(gregorian->dateByAddingComponents(week, noon, 0)->timeIntervalSinceDate(noon), 7 * 86400.0);
    EXPECT_EQ(gregorian->dateFromComponents(nullptr), nullptr);
}

TEST_F(CFGregorianDateTest, RelativeDateTexts)
{
    NSDateFormatter* formatter = NSAutorelease(new NSDateFormatter);
    EXPECT_TRUE(formatter->respondsToSelector(sel_registerName("setDoesRelativeDateFormatting:")));
    formatter->setDateStyle(NSDateFormatterMediumStyle);
    NSDate* yesterday = NSDate::dateWithTimeIntervalSinceNow(-86400);
    // Taken while relative formatting is still off, to compare with the text after it has been
    // switched off again.
    const std::string plain = formatter->stringFromDate(yesterday)->UTF8String();
    formatter->setDoesRelativeDateFormatting(YES);
    EXPECT_TRUE(formatter->doesRelativeDateFormatting());
    EXPECT_EQ(std::string(formatter->stringFromDate(NSDate::date())->UTF8String()), "Today");
    EXPECT_EQ(std::string(formatter->stringFromDate(yesterday)->UTF8String()), "Yesterday");
    EXPECT_EQ(std::string(formatter->stringFromDate(NSDate::dateWithTimeIntervalSinceNow(-30 * 86400))->UTF8String())
                  .find("ago"),
              std::string::npos)
        << "other days keep their date";
    // Sets the flag through the selector, as a caller that only knows the name would; the null
    // argument arrives as NO, so yesterday gets its plain date back.
    formatter->performSelector(sel_registerName("setDoesRelativeDateFormatting:"), nullptr);
    EXPECT_EQ(std::string(formatter->stringFromDate(yesterday)->UTF8String()), plain);
}
