// The store's own expansion of iCalendar recurrence rules (RRULE), on plain
// values so that it needs no parser.
//
// A rule steps on the wall clock of its event's start (a clock without zone or
// summer time), as iCalendar rules do: "every day at 9:00" stays at 9:00 across
// a summer-time change. The caller turns each wall time into an instant.
//
// Why not libical's iterator: skipping it ahead restarts the rhythm of a rule
// with an INTERVAL (an hourly one lists the wrong hours), and some rules that
// never match keep it looping inside one call for hours. Here every rule jumps
// straight to the range by arithmetic on its periods, keeping its phase, and
// its work is bounded by an allowance of steps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CalendarStoreDetail {

// Seconds since 1970-01-01 00:00 of the proleptic Gregorian calendar, on a
// clock without zone or summer time.
using WallTime = int64_t;
constexpr int64_t kSecondsPerWallDay = 86400;

// Days since 1970-01-01 of a calendar date, and back.
int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(int64_t days, int& year, int& month, int& day);
WallTime wallTimeOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// 0 Monday ... 6 Sunday.
int weekdayOfDays(int64_t days);

enum class RecurrenceFrequency { secondly, minutely, hourly, daily, weekly, monthly, yearly };

// A rule as written. An absent list is nullopt; a list of values that are all
// out of their range is an empty list, and such a rule has no instances.
struct RecurrenceRule {
    struct Weekday {
        int day = 0;   // 0 Monday ... 6 Sunday
        int position = 0;   // 0 every such day; 1 the first, -1 the last ... of the month or year
    };

    RecurrenceFrequency frequency = RecurrenceFrequency::daily;
    int interval = 1;
    int count = 0;   // 0: no COUNT
    std::optional<WallTime> until;   // inclusive, on the start's wall clock
    int weekStart = 0;   // 0 Monday ... 6 Sunday
    std::optional<std::vector<int>> bySecond, byMinute, byHour;
    std::optional<std::vector<Weekday>> byDay;
    std::optional<std::vector<int>> byMonthDay, byYearDay, byWeekNo, byMonth, bySetPos;
};

enum class RecurrenceEnd {
    finished,   // the rule or the window ended
    stopped,   // the visitor asked to stop
    outOfSteps,   // the allowance ran out first
};

// Reads the text of an RRULE value (with the backend's parser), its UNTIL
// taken as written on the start's wall clock; nullopt when it is no rule.
std::optional<RecurrenceRule> parseRecurrenceRule(const std::string& text);

// Visits, in time order, the start of each instance that the rule makes from
// `start` (the event's DTSTART on its wall clock) and that lies in
// [windowStart, windowEnd). The start itself is visited only when the rule
// makes it. For a rule of dates (an all-day event) the times of day are left
// out and every instance is a midnight.
//
// `steps` is the allowance of work (periods, days and candidates looked at);
// it is lowered by what was used. A COUNT is counted from the start, so such a
// rule is walked from there unless each of its periods holds exactly one
// instance.
RecurrenceEnd expandRecurrence(const RecurrenceRule& rule, WallTime start, bool dates, WallTime windowStart,
                               WallTime windowEnd, int64_t& steps, const std::function<bool(WallTime)>& visit);

}   // namespace CalendarStoreDetail
