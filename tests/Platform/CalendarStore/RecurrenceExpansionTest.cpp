/*
 * Checks how recurrence rules are expanded into wall-clock instances, partly against libical's own
 * iterator and partly against fixed lists. Rule text is parsed, expanded from a start time over a
 * window, and the instances are written as text such as 19970902T090000, so that lists from both
 * sources compare as strings. The expansion hands instances to a callback that can stop it, and
 * works against a step allowance that is read back afterwards, so the results and the work done
 * can both be checked. One table of rules serves the comparison with libical and the comparison of
 * a late window with a walk from the start.
 */
#include "Platform/CalendarStore/RecurrenceExpansion.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace CalendarStoreDetail;

namespace {

// The fields have a fixed width, so for years of four digits the text sorts in time order.
// AWindowLaterOnKeepsTheRulesPhase relies on that when it compares stamps with >=.
std::string stamp(WallTime t)
{
    // Integer division rounds towards zero, so times before the epoch need their own branch to
    // round down. For t = -1 it gives day -1, and the time of day is then -1 + 86400 = 86399,
    // which prints as 23:59:59.
    const int64_t day = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    const int64_t timeOfDay = t - day * 86400;
    int year, month, dayOfMonth;
    civilFromDays(day, year, month, dayOfMonth);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", year, month, dayOfMonth,
                  static_cast<int>(timeOfDay / 3600), static_cast<int>(timeOfDay / 60 % 60),
                  static_cast<int>(timeOfDay % 60));
    return text;
}

// Takes the date and time fields alone, so no time zone enters the result.
WallTime wallOf(const char* text)
{
    const icaltimetype t = icaltime_from_string(text);
    return wallTimeOf(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The defaults are what expand() returns for a rule that does not parse: no starts, and no steps
// left.
struct Expansion {
    std::vector<std::string> starts;
    RecurrenceEnd end = RecurrenceEnd::finished;
    int64_t stepsLeft = 0;
};

// The parameter steps is this function's own variable: the expansion draws it down, and what
// remains goes into stepsLeft. The defaults are for tests that do not care about either limit.
Expansion expand(const char* rrule, const char* start, WallTime from, WallTime to, size_t most = 1000000,
                 int64_t steps = 10000000)
{
    Expansion out;
    const std::optional<RecurrenceRule> rule = parseRecurrenceRule(rrule);
    // An ASSERT macro returns void and cannot be used in a function with a result, so the failure
    // is recorded here and the early return below keeps the empty optional from being
    // dereferenced.
    EXPECT_TRUE(rule) << rrule;
    if (!rule)
        return out;
    out.end = expandRecurrence(*rule, wallOf(start), false, from, to, steps, [&](WallTime t) {
        out.starts.push_back(stamp(t));
        // Answering false stops the expansion. The instance that reaches the limit has already
        // been stored, so most = 3 gives three starts.
        return out.starts.size() < most;
    });
    out.stepsLeft = steps;
    return out;
}

// The first instances from the start, as libical's iterator walks them.
std::vector<std::string> libicalFirst(const char* rrule, const char* start, size_t count)
{
    // Keeps libical from aborting the process on an error, so that a rule it rejects ends as an
    // empty list the caller can report.
    icalerror_set_errors_are_fatal(0);
    icalrecur_iterator* it = icalrecur_iterator_new(icalrecurrencetype_from_string(rrule), icaltime_from_string(start));
    std::vector<std::string> out;
    if (!it)
        return out;
    // Many of the rules have no COUNT or UNTIL, so the count is what ends the walk for them.
    while (out.size() < count) {
        const icaltimetype t = icalrecur_iterator_next(it);
        // libical marks the end of a finite rule with a null time, so the list can be shorter than
        // count.
        if (icaltime_is_null_time(t))
            break;
        out.push_back(stamp(wallTimeOf(t.year, t.month, t.day, t.hour, t.minute, t.second)));
    }
    icalrecur_iterator_free(it);
    return out;
}

// Late enough that a comparison with libical ends by its number of instances and not by the
// window.
const WallTime kFarFuture = wallTimeOf(9000, 1, 1);

struct Rule {
    const char* rrule;
    const char* start;
};

// Walked from their start, where libical's iterator is right: most forms of
// rule, sub-daily ones included.
const Rule kRules[] = {
    {"FREQ=DAILY;COUNT=10", "19970902T090000"},
    {"FREQ=DAILY;INTERVAL=2", "19970902T090000"},
    {"FREQ=DAILY;INTERVAL=10;COUNT=5", "19970902T090000"},
    {"FREQ=DAILY;UNTIL=19971224T000000", "19970902T090000"},
    {"FREQ=YEARLY;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA", "19980101T090000"},
    {"FREQ=WEEKLY;INTERVAL=2;WKST=SU", "19970902T090000"},
    {"FREQ=WEEKLY;UNTIL=19971007T000000;WKST=SU;BYDAY=TU,TH", "19970902T090000"},
    {"FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH", "19970902T090000"},
    {"FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO", "19970805T090000"},
    {"FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU", "19970805T090000"},
    {"FREQ=MONTHLY;COUNT=10;BYDAY=1FR", "19970905T090000"},
    {"FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU", "19970907T090000"},
    {"FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", "19970922T090000"},
    {"FREQ=MONTHLY;BYMONTHDAY=-3", "19970928T090000"},
    {"FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15", "19970902T090000"},
    {"FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1", "19970930T090000"},
    {"FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15", "19970910T090000"},
    {"FREQ=MONTHLY;INTERVAL=2;BYDAY=TU", "19970902T090000"},
    {"FREQ=YEARLY;COUNT=10;BYMONTH=6,7", "19970610T090000"},
    {"FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200", "19970101T090000"},
    {"FREQ=YEARLY;BYDAY=20MO", "19970519T090000"},
    {"FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "19970512T090000"},
    {"FREQ=YEARLY;BYMONTH=3;BYDAY=TH", "19970313T090000"},
    {"FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8", "19970605T090000"},
    {"FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", "19970902T090000"},
    {"FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13", "19970913T090000"},
    {"FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", "19961105T090000"},
    {"FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3", "19970904T090000"},
    {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2", "19970929T090000"},
    {"FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5", "20070115T090000"},
    {"FREQ=MONTHLY", "20070131T090000"},
    {"FREQ=YEARLY", "20000229T090000"},
    {"FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40", "19970902T090000"},
    {"FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "19701025T030000"},
    {"FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000", "19970902T090000"},
    {"FREQ=HOURLY;INTERVAL=5", "20260101T000000"},
    {"FREQ=HOURLY;BYMINUTE=0,30", "20240304T081500"},
    {"FREQ=HOURLY;INTERVAL=7;BYDAY=MO", "20240304T081500"},
    {"FREQ=MINUTELY;INTERVAL=15;COUNT=6", "19970902T090000"},
    {"FREQ=MINUTELY;INTERVAL=90;COUNT=4", "19970902T090000"},
    {"FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16", "19970902T090000"},
    {"FREQ=MINUTELY;INTERVAL=7;BYSECOND=0,30", "20240304T080005"},
    {"FREQ=SECONDLY;INTERVAL=61;COUNT=50", "20240304T080000"},
    {"FREQ=SECONDLY;BYSECOND=0,45;BYMINUTE=0,30", "20240304T080010"},
    {"FREQ=MINUTELY;BYMINUTE=5,50;BYHOUR=3,20", "20240304T080000"},
    {"FREQ=SECONDLY;BYHOUR=1,22;BYMINUTE=58;BYSECOND=59", "20240304T080000"},
};

}   // namespace

// Both sides start at the rule's own start, so this covers which instances a rule makes and in
// what order, but not how a later window is entered.
TEST(RecurrenceExpansionTest, AgreesWithLibicalFromTheStart)
{
    for (const Rule& r : kRules) {
        SCOPED_TRACE(std::string(r.rrule) + " from " + r.start);
        const std::vector<std::string> expected = libicalFirst(r.rrule, r.start, 60);
        // An empty list would mean that libical did not take the rule, and comparing with it would
        // show nothing.
        ASSERT_FALSE(expected.empty());
        // The expansion is stopped at the number libical gave, since an endless rule would
        // otherwise run on towards the year 9000.
        EXPECT_EQ(expand(r.rrule, r.start, wallOf(r.start), kFarFuture, expected.size()).starts, expected);
    }
}

TEST(RecurrenceExpansionTest, AWindowLaterOnKeepsTheRulesPhase)
{
    // What a window long after the start holds must be what walking there
    // from the start finds, wherever in a period the window begins.
    for (const Rule& r : kRules) {
        SCOPED_TRACE(std::string(r.rrule) + " from " + r.start);
        // The odd offset puts the window inside a day, an hour and a minute. For a start of
        // 19970902T090000 it begins at 19981007T140703 and ends 40 days later.
        const WallTime from = wallOf(r.start) + 400 * 86400 + 5 * 3600 + 7 * 60 + 3;
        const WallTime to = from + 40 * 86400;
        std::vector<std::string> walked;
        // Binding the loop to a member of the returned temporary keeps the whole Expansion alive
        // until the loop ends.
        for (const std::string& s : expand(r.rrule, r.start, wallOf(r.start), to).starts) {
            if (s >= stamp(from))
                walked.push_back(s);
        }
        // A rule whose COUNT or UNTIL ran out before the window must give an empty list both ways.
        EXPECT_EQ(expand(r.rrule, r.start, from, to).starts, walked);
    }
}

// 349 days are 8376 hours, one more than a multiple of five, so the next run falls four hours into
// the day. In the counted rule, 11:30 is 690 minutes after the start: the 100th instance, at 99 *
// 7 = 693 minutes, is the first one inside the window, and the 105th, at 104 * 7 = 728 minutes,
// falls at 12:08.
TEST(RecurrenceExpansionTest, SubDailyRulesKeepTheirRhythmFromDayToDay)
{
    // Five-hourly from midnight on 1 January: 349 days later it runs at 4:00,
    // 9:00, 14:00, 19:00, and the next day at 0:00, 5:00 ... whichever day
    // the window begins on.
    EXPECT_EQ(
        expand("FREQ=HOURLY;INTERVAL=5", "20260101T000000", wallTimeOf(2026, 12, 16), wallTimeOf(2026, 12, 17)).starts,
        (std::vector<std::string>{"20261216T040000", "20261216T090000", "20261216T140000", "20261216T190000"}));
    // 350 days are 8400 hours, a multiple of five, so a run falls exactly on this midnight. It
    // belongs to this window and not to the one before: a window holds its first second but not
    // its end.
    EXPECT_EQ(
        expand("FREQ=HOURLY;INTERVAL=5", "20260101T000000", wallTimeOf(2026, 12, 17), wallTimeOf(2026, 12, 18)).starts,
        (std::vector<std::string>{"20261217T000000", "20261217T050000", "20261217T100000", "20261217T150000",
                                  "20261217T200000"}));
    // A count is taken from the start even where the window begins later:
    // the 105th instance is the last.
    EXPECT_EQ(expand("FREQ=MINUTELY;INTERVAL=7;COUNT=105", "20260101T000000", wallTimeOf(2026, 1, 1, 11, 30),
                     wallTimeOf(2026, 1, 2))
                  .starts,
              (std::vector<std::string>{"20260101T113300", "20260101T114000", "20260101T114700", "20260101T115400",
                                        "20260101T120100", "20260101T120800"}));
}

TEST(RecurrenceExpansionTest, RulesOfDates)
{
    const std::optional<RecurrenceRule> rule = parseRecurrenceRule("FREQ=WEEKLY;BYDAY=MO,FR;COUNT=5");
    ASSERT_TRUE(rule);
    std::vector<std::string> starts;
    int64_t steps = 1000;
    // The true marks a rule of dates, whose instances come out at midnight. The window opens three
    // days before the start, and nothing may appear there.
    expandRecurrence(*rule, wallTimeOf(2024, 3, 4), true, wallTimeOf(2024, 3, 1), wallTimeOf(2024, 4, 1), steps,
                     [&](WallTime t) {
                         starts.push_back(stamp(t));
                         return true;
                     });
    // 4 March 2024 is a Monday and counts as the first of the five, so the count ends on Monday
    // the 18th, well before the window does.
    EXPECT_EQ(starts,
              (std::vector<std::string>{"20240304T000000", "20240308T000000", "20240311T000000", "20240315T000000",
                                        "20240318T000000"}));
}

TEST(RecurrenceExpansionTest, WorkIsBoundedByTheAllowance)
{
    // Rules that never make an instance, or must be counted from far back:
    // each ends within its allowance, over a window of thousands of years.
    const Rule cases[] = {
        {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", "20240101T000000"},
        {"FREQ=MINUTELY;BYMONTH=4;BYMONTHDAY=31", "20240101T000000"},
        {"FREQ=HOURLY;INTERVAL=24;BYHOUR=5", "20240101T000000"},
        {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30", "20240101T000000"},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-30", "20240101T000000"},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6", "20240101T000000"},
        {"FREQ=SECONDLY;COUNT=2000000000;BYMINUTE=0", "19700101T000000"},
    };
    // Six of the rules can never match: February has no 30th day and no 30th from the end, April
    // has no 31st, steps of 24 hours from midnight never reach 5:00, and no month has six Mondays.
    for (const Rule& c : cases) {
        SCOPED_TRACE(c.rrule);
        // The window holds about 2.9 million days, so a walk of one step a day cannot finish it on
        // this allowance. How a case ended is not checked, as a walk by months, fewer than 96,000
        // of them, could finish.
        const int64_t allowance = 200000;
        const Expansion e =
            expand(c.rrule, c.start, wallTimeOf(2024, 3, 4), wallTimeOf(9999, 12, 31), 1000000, allowance);
        EXPECT_TRUE(e.starts.empty() || std::string(c.rrule).find("COUNT") != std::string::npos);
        // -1 allows for the allowance being lowered once more at the moment it is found to be used
        // up.
        EXPECT_GE(e.stepsLeft, -1);
    }
    // One that never matches, walked over its whole window, needs about a
    // step a day, not one a second.
    const Expansion impossible = expand("FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", "20240101T000000",
                                        wallTimeOf(2024, 1, 1), wallTimeOf(2034, 1, 1), 10, 10000);
    // The ten years have 3653 days, so 10000 steps are enough at one or two a day, while a step a
    // second would use them up within the first three hours.
    EXPECT_EQ(impossible.end, RecurrenceEnd::finished);
    EXPECT_TRUE(impossible.starts.empty());
    // A rule of every second filtered to one a minute moves from one listed
    // second to the next: 30 days take a few steps a minute.
    const Expansion everyMinute = expand("FREQ=SECONDLY;BYSECOND=0", "20240301T000000", wallTimeOf(2024, 3, 4),
                                         wallTimeOf(2024, 4, 3), 1000000, 200000);
    EXPECT_EQ(everyMinute.end, RecurrenceEnd::finished);
    // 43200 minutes on 200000 steps leaves fewer than five steps for each; going second by second
    // would take 2,592,000.
    EXPECT_EQ(everyMinute.starts.size(), 30u * 1440u);
    // So does a count from years back on a rule of one minute an hour.
    const Expansion countedHourly = expand("FREQ=MINUTELY;COUNT=100000000;BYMINUTE=5", "20200101T000000",
                                           wallTimeOf(2024, 3, 4), wallTimeOf(2024, 3, 5), 1000000, 200000);
    EXPECT_EQ(countedHourly.end, RecurrenceEnd::finished);
    // One instance an hour at minute 5. The 1524 days before the window hold 36576 instances to
    // count, which fits the allowance, whereas their 2,194,560 minutes would not.
    EXPECT_EQ(countedHourly.starts.size(), 24u);

    const Expansion counted = expand("FREQ=SECONDLY;COUNT=2000000000;BYMINUTE=0", "19700101T000000",
                                     wallTimeOf(2024, 3, 4), wallTimeOf(2024, 3, 5), 10, 100000);
    // Even at one step an instance, 100000 steps cover fewer than 70 days of this rule. The
    // different end value lets a caller tell a list cut short from a complete one.
    EXPECT_EQ(counted.end, RecurrenceEnd::outOfSteps) << "walked from 1970 to count, until the allowance ran out";
}

TEST(RecurrenceExpansionTest, ValuesOutOfRangeMakeNothing)
{
    // A rule whose only listed values cannot occur has no instances (rather
    // than acting as if the list were not there).
    struct Case {
        RecurrenceRule rule;
        size_t expected;
    };
    // A rule left at its defaults acts as a daily one: 9:00 on 4, 5 and 6 March, three instances.
    // The variants below set fields directly, so their values reach the expansion without passing
    // through the parser.
    RecurrenceRule daily;
    RecurrenceRule badHours = daily;
    badHours.byHour = std::vector<int>{24, 99};
    RecurrenceRule someBad = daily;
    // 25 is dropped and 10 stays, giving 10:00 on three days. The start itself, at 9:00, does not
    // match and is not added, or there would be four.
    someBad.byHour = std::vector<int>{25, 10};
    RecurrenceRule zeroInterval = daily;
    // Zero has to act like an interval of one; taken literally it would never move on from the
    // first day.
    zeroInterval.interval = 0;
    const Case cases[] = {{daily, 3}, {badHours, 0}, {someBad, 3}, {zeroInterval, 3}};
    for (const Case& c : cases) {
        size_t seen = 0;
        int64_t steps = 1000;
        expandRecurrence(c.rule, wallTimeOf(2024, 3, 4, 9), false, wallTimeOf(2024, 3, 4), wallTimeOf(2024, 3, 7),
                         steps, [&](WallTime) {
                             ++seen;
                             return true;
                         });
        EXPECT_EQ(seen, c.expected);
    }
}
