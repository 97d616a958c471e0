/*
 * Checks calendar arithmetic and the splitting of dates into fields in Berlin time. Dates go in as
 * seconds since 1970 and results are compared as seconds or as fields, so a mix-up of UTC and
 * local time shows. The fixture sets the zone before each test, and the current calendar is
 * fetched anew for each call.
 */
#include "Platform/Foundation/NSCalendar.h"

#include "BerlinTimeTest.h"
#include "Platform/Foundation/NSTimeZone.h"

#include <gtest/gtest.h>

namespace {

class NSCalendarTest : public BerlinTimeTest {
protected:
    static NSDate* at(double secondsSince1970) { return NSDate::dateWithTimeIntervalSince1970(secondsSince1970); }
    static NSDate* plusDays(NSDate* date, NSInteger days)
    {
        // Only the day is set, so the calendar moves the date by days and leaves the wall clock
        // time alone.
        auto* span = NSAutorelease(new NSDateComponents);
        span->setDay(days);
        return NSCalendar::currentCalendar()->dateByAddingComponents(span, date, 0);
    }
};

}   // namespace

TEST_F(NSCalendarTest, AddingDaysKeepsTheWallClockAcrossDaylightSavingTime)
{
    // 2024-03-30 10:00 CET; summer time starts the next night.
    NSDate* start = at(1711789200);
    NSDate* next = plusDays(start, 1);
    ASSERT_NE(next, nullptr);
    // From 10:00 CET (09:00 UTC) to 10:00 CEST (08:00 UTC) is 23 hours. Going back a day must undo
    // this, and 30 days back, to 29 February, crosses no change and is 30 full days.
    EXPECT_DOUBLE_EQ(next->timeIntervalSince1970() - start->timeIntervalSince1970(), 23 * 3600.0);
    EXPECT_DOUBLE_EQ(plusDays(next, -1)->timeIntervalSince1970(), start->timeIntervalSince1970());
    EXPECT_DOUBLE_EQ(plusDays(start, 0)->timeIntervalSince1970(), start->timeIntervalSince1970());
    EXPECT_DOUBLE_EQ(plusDays(start, -30)->timeIntervalSince1970(), start->timeIntervalSince1970() - 30 * 86400.0);
}

TEST_F(NSCalendarTest, ComponentsAreThoseOfTheLocalDay)
{
    // 2024-03-31 22:30 UTC is already 1 April in Berlin.
    NSDateComponents* c = NSCalendar::currentCalendar()->components(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, at(1711924200));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->year(), 2024);
    EXPECT_EQ(c->month(), 4);
    EXPECT_EQ(c->day(), 1);
    // The hour was not requested, so it stays undefined and does not read as 0, which would be a
    // valid hour.
    EXPECT_EQ(c->hour(), NSDateComponentUndefined);
}

TEST_F(NSCalendarTest, AddsLargerUnitsFirst)
{
    // 2024-01-30 12:00 CET: the month first gives 29 February (the month's end),
    // then 1 March; the day first would give 31 January, then 29 February.
    auto* span = NSAutorelease(new NSDateComponents);
    span->setMonth(1);
    span->setDay(1);
    span->setHour(2);
    NSDate* result = NSCalendar::currentCalendar()->dateByAddingComponents(span, at(1706612400), 0);
    NSDateComponents* c = NSCalendar::currentCalendar()->components(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour, result);
    EXPECT_EQ(c->month(), 3);
    EXPECT_EQ(c->day(), 1);
    // 12:00 plus the 2 hours of the span; both dates are in winter time.
    EXPECT_EQ(c->hour(), 14);
}

TEST_F(NSCalendarTest, NilInputsGiveNil)
{
    auto* span = NSAutorelease(new NSDateComponents);
    EXPECT_EQ(NSCalendar::currentCalendar()->dateByAddingComponents(span, nullptr, 0), nullptr);
    EXPECT_EQ(NSCalendar::currentCalendar()->dateByAddingComponents(nullptr, at(0), 0), nullptr);
    EXPECT_EQ(NSCalendar::currentCalendar()->components(NSCalendarUnitDay, nullptr), nullptr);
}
