/*
 * Checks how the system time zone is derived from the TZ variable, how long it is kept, and what
 * offsets a named zone gives. A zone once read is cached for the whole process, so a change of TZ
 * shows only after resetSystemTimeZone, which the fixture also calls after each test.
 */
#include "Platform/Foundation/NSTimeZone.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Each test leaves the system zone to be read again by the next.
class NSTimeZoneTest : public testing::Test {
protected:
    void TearDown() override { NSTimeZone::resetSystemTimeZone(); }
    ScopedEnvironment env;
};

}   // namespace

TEST_F(NSTimeZoneTest, NameFromTZ)
{
    struct Case {
        const char* tz;
        const char* name;
    };
    // A leading colon and the zoneinfo folder, with or without posix/, are dropped from the name:
    // ":America/New_York" gives "America/New_York". An empty value and a lone colon both mean UTC.
    const Case cases[] = {
        {"Europe/Berlin", "Europe/Berlin"},
        {":America/New_York", "America/New_York"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo/posix/Europe/Paris", "Europe/Paris"},
        {"", "UTC"},
        {":", "UTC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        env.set("TZ", c.tz);
        EXPECT_EQ(NSTimeZone::systemTimeZoneNameFromEnvironment(), c.name);
        // Without this reset the second case would still get the zone cached by the first.
        NSTimeZone::resetSystemTimeZone();
        EXPECT_STREQ(NSTimeZone::systemTimeZone()->name()->UTF8String(), c.name);
    }
}

TEST_F(NSTimeZoneTest, WithoutTZTheHostZoneIsAKnownZone)
{
    env.set("TZ", nullptr);
    NSTimeZone* zone = NSTimeZone::systemTimeZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_NE(NSTimeZone::timeZoneWithName(zone->name()), nullptr) << zone->name()->UTF8String();
}

TEST_F(NSTimeZoneTest, AnUnknownNameFallsBackToAKnownZone)
{
    env.set("TZ", "Nowhere/Atlantis");
    NSTimeZone* zone = NSTimeZone::systemTimeZone();
    EXPECT_STRNE(zone->name()->UTF8String(), "Nowhere/Atlantis");
    EXPECT_NE(NSTimeZone::timeZoneWithName(zone->name()), nullptr);
    EXPECT_EQ(NSTimeZone::timeZoneWithName("Nowhere/Atlantis"_ns), nullptr);
}

TEST_F(NSTimeZoneTest, SystemZoneIsKeptUntilReset)
{
    env.set("TZ", "Europe/Berlin");
    NSTimeZone* first = NSTimeZone::systemTimeZone();
    env.set("TZ", "Asia/Tokyo");
    EXPECT_EQ(NSTimeZone::systemTimeZone(), first);
    NSTimeZone::resetSystemTimeZone();
    EXPECT_STREQ(NSTimeZone::systemTimeZone()->name()->UTF8String(), "Asia/Tokyo");
}

TEST_F(NSTimeZoneTest, OffsetFollowsDaylightSavingTime)
{
    NSTimeZone* berlin = NSTimeZone::timeZoneWithName("Europe/Berlin"_ns);
    ASSERT_NE(berlin, nullptr);
    // Berlin is one hour ahead of GMT in winter and two in summer: 3600 and 7200 seconds.
    EXPECT_EQ(berlin->secondsFromGMTForDate(NSDate::dateWithTimeIntervalSince1970(1704067200)), 3600);   // 2024-01-01
    EXPECT_EQ(berlin->secondsFromGMTForDate(NSDate::dateWithTimeIntervalSince1970(1719792000)), 7200);   // 2024-07-01
}
