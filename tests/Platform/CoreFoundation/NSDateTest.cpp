/*
 * Checks date objects against fixed values, the system clock and each other, through both the
 * NSDate methods and the CFDate functions. Times are doubles counted in seconds from the start of
 * 2001, and a fixed offset of 978307200 turns them into Unix time. Exact comparisons use inputs
 * that a double holds without rounding, while the clock test allows a tolerance.
 */
#include "Platform/CoreFoundation/NSDate.h"

#include "Platform/CoreFoundation/NSString.h"

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

TEST(NSDateTest, ReferenceDateAndUnixEpoch)
{
    EXPECT_EQ(kCFAbsoluteTimeIntervalSince1970, 978307200.0);
    NSDate* epoch = NSDate::dateWithTimeIntervalSince1970(0);
    EXPECT_EQ(epoch->timeIntervalSinceReferenceDate(), -978307200.0);
    EXPECT_EQ(epoch->timeIntervalSince1970(), 0.0);
    EXPECT_EQ(NSDate::dateWithTimeIntervalSinceReferenceDate(5)->timeIntervalSince1970(), 978307205.0);

    struct Case {
        CFAbsoluteTime time;
        const char* text;
    };
    // Fractions round down, not toward zero: -0.5 must print as the last second of 2000, where
    // truncation would give 00:00:00 of 2001.
    const Case cases[] = {
        {0, "2001-01-01 00:00:00 +0000"},
        {-978307200.0, "1970-01-01 00:00:00 +0000"},
        {86399.75, "2001-01-01 23:59:59 +0000"},
        {-0.5, "2000-12-31 23:59:59 +0000"},
        {NSDate::distantFuture()->timeIntervalSinceReferenceDate(), "4001-01-01 00:00:00 +0000"},
        // Year 1 of the Julian calendar, printed proleptic Gregorian as the platform does.
        {NSDate::distantPast()->timeIntervalSinceReferenceDate(), "0000-12-30 00:00:00 +0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(NSDate::dateWithTimeIntervalSinceReferenceDate(c.time)->description()->UTF8String(), c.text);
    }
}

TEST(NSDateTest, NowFollowsTheSystemClock)
{
    // std::time gives whole seconds, so it can lag the finer clock by almost one second; the 2.0
    // tolerance covers that and a short delay between the calls.
    double unixNow = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), unixNow - kCFAbsoluteTimeIntervalSince1970, 2.0);
    EXPECT_NEAR(NSDate::date()->timeIntervalSince1970(), unixNow, 2.0);
    EXPECT_NEAR(NSDate::dateWithTimeIntervalSinceNow(60)->timeIntervalSinceNow(), 60.0, 2.0);
    EXPECT_LT(NSDate::distantPast()->timeIntervalSinceNow(), 0);
    EXPECT_GT(NSDate::distantFuture()->timeIntervalSinceNow(), 0);
}

TEST(NSDateTest, ArithmeticAndComparison)
{
    NSDate* a = NSDate::dateWithTimeIntervalSinceReferenceDate(1000);
    // 0.25 is exact in binary, so the differences below can be compared with EXPECT_EQ.
    NSDate* b = a->dateByAddingTimeInterval(0.25);
    NSDate* sameAsA = NSDate::dateWithTimeIntervalSinceReferenceDate(1000);

    EXPECT_EQ(b->timeIntervalSinceDate(a), 0.25);
    EXPECT_EQ(a->timeIntervalSinceDate(b), -0.25);
    EXPECT_EQ(a->compare(b), NSOrderedAscending);
    EXPECT_EQ(b->compare(a), NSOrderedDescending);
    EXPECT_EQ(a->compare(sameAsA), NSOrderedSame);
    EXPECT_EQ(CFDateCompare(a, b, nullptr), kCFCompareLessThan);

    EXPECT_EQ(a->earlierDate(b), a);
    EXPECT_EQ(b->earlierDate(a), a);
    EXPECT_EQ(a->laterDate(b), b);
    EXPECT_EQ(a->earlierDate(sameAsA), a);   // ties answer the receiver
    EXPECT_EQ(sameAsA->laterDate(a), sameAsA);

    EXPECT_TRUE(a->isEqualToDate(sameAsA));
    EXPECT_TRUE(CFEqual(a, sameAsA));
    EXPECT_EQ(a->hash(), sameAsA->hash());
    EXPECT_FALSE(a->isEqual(b));
    // The two zeros compare equal but differ in their sign bit, so a hash taken from the raw bits
    // would break the rule that equal objects hash alike.
    EXPECT_TRUE(NSDate::dateWithTimeIntervalSinceReferenceDate(0.0)->isEqual(
        NSDate::dateWithTimeIntervalSinceReferenceDate(-0.0)));
    EXPECT_EQ(NSDate::dateWithTimeIntervalSinceReferenceDate(0.0)->hash(),
              NSDate::dateWithTimeIntervalSinceReferenceDate(-0.0)->hash());
}

TEST(NSDateTest, CFDate)
{
    // Create returns an owned reference and adopt takes it over without another retain, which is
    // why the count at the end is still 1.
    auto date = CFRef<CFDateRef>::adopt(CFDateCreate(nullptr, 123.5));
    EXPECT_EQ(CFGetTypeID(date), CFDateGetTypeID());
    EXPECT_EQ(CFDateGetTypeID(), static_cast<CFTypeID>(kCFTypeIDDate));
    EXPECT_EQ(CFDateGetAbsoluteTime(date), 123.5);
    auto later = CFRef<CFDateRef>::adopt(CFDateCreate(nullptr, 200));
    EXPECT_EQ(CFDateGetTimeIntervalSinceDate(later, date), 76.5);
    EXPECT_EQ(CFGetRetainCount(date), 1);
}
