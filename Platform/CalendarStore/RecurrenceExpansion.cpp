/*
 * Turns a recurrence rule and a start into the wall times that fall in a window, handing them to a
 * callback in time order. Time is cut into numbered periods of the rule's frequency. The expander
 * moves along them by the interval, collects the matching days or sub-daily moments, adds time
 * offsets, and sends each candidate through one gate that applies start, UNTIL, COUNT and window.
 * A step budget owned by the caller is drawn down on the way and ends the work when spent. The
 * date arithmetic counts days from 1970-01-01 and knows no time zones.
 */
#include "Platform/CalendarStore/RecurrenceExpansion.h"

#include <algorithm>
#include <array>
#include <limits>

namespace CalendarStoreDetail {

namespace {

// Rounds down where C++ division rounds towards zero, so that times before 1970 land in the right
// day or period: floorDiv(-7, 2) is -4, not -3. With the positive divisors used here, floorMod is
// never negative.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t floorMod(int64_t a, int64_t b)
{
    return a - floorDiv(a, b) * b;
}

// Rounds up by negating twice: ceilDiv(7, 2) is -floorDiv(-7, 2) = 4.
int64_t ceilDiv(int64_t a, int64_t b)
{
    return -floorDiv(-a, b);
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

int daysInYear(int year)
{
    return isLeapYear(year) ? 366 : 365;
}

// iCalendar dates end with the year 9999; nothing is made after it.
const WallTime kEndOfYears = wallTimeOf(10000, 1, 1);

// The values of a list that lie in [low, high], sorted, each once; zero is
// never valid where negative values count from the end.
template <class T>
std::optional<std::vector<T>> validated(const std::optional<std::vector<T>>& list, int low, int high, bool signedRange)
{
    // Absent and empty differ: nullopt is a part the rule does not have, an empty result is a part
    // with no valid value left.
    if (!list)
        return std::nullopt;
    std::vector<T> out;
    for (const T& value : *list) {
        if (signedRange ? (value != 0 && value >= -high && value <= high) : (value >= low && value <= high))
            out.push_back(value);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// What a candidate or a period tells run(): go on, nothing later can count, the visitor wants no
// more, or the budget is spent.
enum class Emit { more, done, stop, outOfSteps };

// Serves a single expansion. Candidates must reach emit() in increasing order, because the early
// ends at UNTIL and the window's end, and the dropping of repeated dates, rely on it. The rule,
// the step counter and the visitor are held by reference and must outlive the object.
class Expander {
public:
    // An interval of zero or less counts as 1, since the period would otherwise not advance. The
    // window includes its start but not its end.
    Expander(const RecurrenceRule& rule, WallTime start, bool dates, WallTime windowStart, WallTime windowEnd,
             int64_t& steps, const std::function<bool(WallTime)>& visit)
        : m_rule(rule),
          m_frequency(rule.frequency),
          m_interval(std::max(rule.interval, 1)),
          m_start(start),
          m_dates(dates),
          m_windowStart(windowStart),
          m_windowEnd(std::min(windowEnd, kEndOfYears)),
          m_steps(steps),
          m_visit(visit)
    {
    }

    RecurrenceEnd run()
    {
        if (!prepare() || m_windowEnd <= m_windowStart)
            return RecurrenceEnd::finished;
        const int64_t first = periodOf(m_start);
        m_firstPeriod = first;
        int64_t period = first;
        // Straight to the window, on the rule's own grid of periods.
        if (m_windowStart > m_start && (m_rule.count <= 0 || m_regular)) {
            // Every 2 days from day 0 with a window from day 9 gives k = 4 and resumes at day 8;
            // rounding down keeps a period that reaches into the window. With COUNT only regular
            // rules may jump, because there k skipped periods are exactly k instances. Here these
            // are days 0, 2, 4 and 6, so a COUNT of 4 is already used up.
            const int64_t k = floorDiv(periodOf(m_windowStart) - first, m_interval);
            if (k > 0) {
                period = first + k * m_interval;
                if (m_rule.count > 0) {
                    if (k >= m_rule.count)
                        return RecurrenceEnd::finished;
                    m_counted = k;
                }
            }
        }
        while (true) {
            // A period costs a step even when it yields nothing, so a rule that never matches
            // still ends.
            if (--m_steps < 0)
                return RecurrenceEnd::outOfSteps;
            const WallTime begins = firstWallTimeOf(period);
            // No candidate lies before its period begins, so this test ends the loop even where
            // the periods stay empty.
            if (begins >= m_windowEnd || (m_rule.until && begins > *m_rule.until))
                return RecurrenceEnd::finished;
            // The normal stride; expandSubDailyPeriod may move it further ahead.
            int64_t next = period + m_interval;
            const Emit result = subDaily() ? expandSubDailyPeriod(period, begins, next) : expandDayPeriod(period);
            switch (result) {
            case Emit::more:
                break;
            case Emit::done:
                return RecurrenceEnd::finished;
            case Emit::stop:
                return RecurrenceEnd::stopped;
            case Emit::outOfSteps:
                return RecurrenceEnd::outOfSteps;
            }
            period = next;
        }
    }

private:
    bool subDaily() const
    {
        return m_frequency == RecurrenceFrequency::secondly || m_frequency == RecurrenceFrequency::minutely ||
            m_frequency == RecurrenceFrequency::hourly;
    }

    // Fills in what the rule leaves to its start; false when it can make nothing.
    bool prepare()
    {
        const int64_t startDay = floorDiv(m_start, kSecondsPerWallDay);
        const int timeOfDay = static_cast<int>(m_start - startDay * kSecondsPerWallDay);
        int year, month, day;
        civilFromDays(startDay, year, month, day);
        const int weekday = weekdayOfDays(startDay);

        // Invalid values are dropped singly, so BYHOUR=9,25 works as 9. Only a part left with no
        // value at all makes the whole rule yield nothing.
        auto bySecond = validated(m_rule.bySecond, 0, 59, false);
        auto byMinute = validated(m_rule.byMinute, 0, 59, false);
        auto byHour = validated(m_rule.byHour, 0, 23, false);
        auto byMonth = validated(m_rule.byMonth, 1, 12, false);
        m_monthDays = validated(m_rule.byMonthDay, 1, 31, true);
        m_yearDays = validated(m_rule.byYearDay, 1, 366, true);
        // Week numbers belong to yearly rules only.
        if (m_frequency == RecurrenceFrequency::yearly)
            m_weekNumbers = validated(m_rule.byWeekNo, 1, 53, true);
        m_setPositions = validated(m_rule.bySetPos, 1, std::numeric_limits<int>::max() - 1, true);
        if (m_rule.byDay) {
            std::vector<RecurrenceRule::Weekday> days;
            for (const RecurrenceRule::Weekday& w : *m_rule.byDay) {
                if (w.day >= 0 && w.day <= 6 && w.position >= -53 && w.position <= 53)
                    days.push_back(w);
            }
            m_weekdays = std::move(days);
        }
        for (const auto* list :
             {&bySecond, &byMinute, &byHour, &byMonth, &m_monthDays, &m_yearDays, &m_weekNumbers, &m_setPositions}) {
            if (*list && (*list)->empty())
                return false;
        }
        if (m_weekdays && m_weekdays->empty())
            return false;

        // Regular means exactly one instance in each period, which lets run() count skipped
        // periods as instances. A monthly rule from the 31st is not regular, as it makes nothing
        // in February, and neither is a yearly one from 29 February.
        m_regular = !m_rule.bySecond && !m_rule.byMinute && !m_rule.byHour && !m_rule.byDay && !m_rule.byMonthDay &&
            !m_rule.byYearDay && !m_rule.byWeekNo && !m_rule.byMonth && !m_rule.bySetPos &&
            !(m_frequency == RecurrenceFrequency::monthly && day > 28) &&
            !(m_frequency == RecurrenceFrequency::yearly && month == 2 && day == 29) && !(m_dates && subDaily());

        // The parts a rule leaves out come from its start ("yearly" alone means
        // the start's month and day).
        if (!m_weekNumbers && !m_yearDays && !m_monthDays && !m_weekdays) {
            // BYMONTH alone does not prevent the filling in: yearly with BYMONTH=3 from 15 January
            // means each 15 March. Daily rules need nothing here, because their period is a single
            // day.
            if (m_frequency == RecurrenceFrequency::yearly) {
                if (!byMonth)
                    byMonth = std::vector<int>{month};
                m_monthDays = std::vector<int>{day};
            } else if (m_frequency == RecurrenceFrequency::monthly) {
                m_monthDays = std::vector<int>{day};
            } else if (m_frequency == RecurrenceFrequency::weekly) {
                m_weekdays = std::vector<RecurrenceRule::Weekday>{{weekday, 0}};
            }
        } else if (m_frequency == RecurrenceFrequency::yearly && m_weekNumbers && !m_yearDays && !m_monthDays &&
                   !m_weekdays) {
            // Week numbers alone would match all seven days of the week, so the start's weekday
            // picks one.
            m_weekdays = std::vector<RecurrenceRule::Weekday>{{weekday, 0}};
        }
        // The number in a BYDAY such as 2MO counts only in monthly and yearly rules: within the
        // month, or within the year when a yearly rule has no BYMONTH.
        m_positional = m_frequency == RecurrenceFrequency::monthly || m_frequency == RecurrenceFrequency::yearly;
        m_positionInMonth =
            m_frequency == RecurrenceFrequency::monthly || (m_frequency == RecurrenceFrequency::yearly && byMonth);
        if (byMonth) {
            m_months.emplace();
            for (int value : *byMonth)
                (*m_months)[value] = true;
        }
        // Day 0 was a Thursday, which is weekday 3 when Monday is 0. A Monday week start gives
        // floorMod(-3, 7) = 4, and day 4 is Monday, 5 January 1970.
        m_weekReference = floorMod(m_rule.weekStart - 3, 7);

        const std::vector<int> hours = byHour ? *byHour : std::vector<int>{timeOfDay / 3600};
        const std::vector<int> minutes = byMinute ? *byMinute : std::vector<int>{timeOfDay / 60 % 60};
        const std::vector<int> seconds = bySecond ? *bySecond : std::vector<int>{timeOfDay % 60};
        switch (m_frequency) {
        case RecurrenceFrequency::secondly:
            m_offsets = {0};
            break;
        case RecurrenceFrequency::minutely:
            m_offsets = seconds;
            break;
        case RecurrenceFrequency::hourly:
            for (int m : minutes)
                for (int s : seconds)
                    m_offsets.push_back(m * 60 + s);
            break;
        default:
            if (m_dates) {
                m_offsets = {0};
                break;
            }
            // Nested from hour to second over sorted lists, so the offsets come out in time order:
            // hours 9 and 17 with minutes 0 and 30 give 32400, 34200, 61200 and 63000.
            for (int h : hours)
                for (int m : minutes)
                    for (int s : seconds)
                        m_offsets.push_back(h * 3600 + m * 60 + s);
        }
        // Sub-daily rules filter by the parts they do not expand.
        if (subDaily()) {
            if (byHour)
                m_hours = maskOf<24>(*byHour);
            // An hourly rule has its BYMINUTE in m_offsets already. As a filter it would be
            // compared with the minute its period begins at, which is 0, and BYMINUTE=30 would
            // never match.
            if (m_frequency != RecurrenceFrequency::hourly && byMinute)
                m_minutes = maskOf<60>(*byMinute);
            if (m_frequency == RecurrenceFrequency::secondly && bySecond)
                m_seconds = maskOf<60>(*bySecond);
        }
        return true;
    }

    template <size_t N>
    static std::array<bool, N> maskOf(const std::vector<int>& values)
    {
        std::array<bool, N> mask{};
        for (int v : values)
            mask[static_cast<size_t>(v)] = true;
        return mask;
    }

    // The first value after `value` that the mask lists; N when none does.
    template <size_t N>
    static int64_t nextListed(const std::array<bool, N>& mask, int64_t value)
    {
        // Does not wrap round; N stands for the start of the next larger unit. With only hour 9
        // listed, hour 17 gives 24, and the caller's 24 - 17 = 7 hours lead to midnight.
        int64_t listed = value + 1;
        while (listed < static_cast<int64_t>(N) && !mask[static_cast<size_t>(listed)])
            ++listed;
        return listed;
    }

    // Numbers periods without gaps, so that adding the interval moves by whole periods. For a
    // monthly rule March 2024 is 2024 * 12 + 2 = 24290. firstWallTimeOf is the way back and has to
    // change together with this.
    int64_t periodOf(WallTime t) const
    {
        const int64_t day = floorDiv(t, kSecondsPerWallDay);
        int year, month, dayOfMonth;
        switch (m_frequency) {
        case RecurrenceFrequency::secondly:
            return t;
        case RecurrenceFrequency::minutely:
            return floorDiv(t, 60);
        case RecurrenceFrequency::hourly:
            return floorDiv(t, 3600);
        case RecurrenceFrequency::daily:
            return day;
        case RecurrenceFrequency::weekly:
            return floorDiv(day - m_weekReference, 7);
        case RecurrenceFrequency::monthly:
            civilFromDays(day, year, month, dayOfMonth);
            return int64_t(year) * 12 + (month - 1);
        case RecurrenceFrequency::yearly:
            civilFromDays(day, year, month, dayOfMonth);
            return year;
        }
        return day;
    }

    WallTime firstWallTimeOf(int64_t period) const
    {
        switch (m_frequency) {
        case RecurrenceFrequency::secondly:
            return period;
        case RecurrenceFrequency::minutely:
            return period * 60;
        case RecurrenceFrequency::hourly:
            return period * 3600;
        case RecurrenceFrequency::daily:
            return period * kSecondsPerWallDay;
        case RecurrenceFrequency::weekly:
            return (m_weekReference + 7 * period) * kSecondsPerWallDay;
        case RecurrenceFrequency::monthly:
            return wallTimeOf(static_cast<int>(floorDiv(period, 12)), static_cast<int>(floorMod(period, 12)) + 1, 1);
        case RecurrenceFrequency::yearly:
            // A large interval can carry the year number past the range of int. Any year after
            // 9999 ends run() anyway, so the upper clamp changes no result.
            return wallTimeOf(static_cast<int>(std::clamp<int64_t>(period, -100000, 100000)), 1, 1);
        }
        return period;
    }

    // The first period of the rule's grid at or after `target`, and after `period`.
    int64_t gridPeriodFrom(int64_t period, int64_t target) const
    {
        // A jump must stay on the rule's grid: with first period 10, interval 3 and target 15 it
        // lands on 16, not 15. Taking the maximum makes sure that the loop moves on even when the
        // target is not ahead.
        const int64_t aligned = m_firstPeriod + ceilDiv(target - m_firstPeriod, m_interval) * m_interval;
        return std::max(period + m_interval, aligned);
    }

    // A day has to pass each part the rule has; within one part a single matching value is enough.
    bool dayMatches(int64_t dayNumber) const
    {
        int year, month, day;
        civilFromDays(dayNumber, year, month, day);
        if (m_months && !(*m_months)[static_cast<size_t>(month)])
            return false;
        const int monthLength = daysInMonth(year, month);
        const int yearLength = daysInYear(year);
        const int yearDay = static_cast<int>(dayNumber - daysFromCivil(year, 1, 1)) + 1;
        if (m_weekNumbers) {
            int week, weeks;
            // Near New Year the week may belong to the neighbouring year, and weeks is then that
            // year's length. A negative number counts from the end: with 52 weeks, -1 means 52 + 1
            // - 1 = 52.
            weekNumberOf(dayNumber, year, week, weeks);
            if (!std::any_of(m_weekNumbers->begin(), m_weekNumbers->end(),
                             [&](int n) { return n > 0 ? week == n : week == weeks + 1 + n; }))
                return false;
        }
        if (m_yearDays && !std::any_of(m_yearDays->begin(), m_yearDays->end(), [&](int n) {
                return n > 0 ? yearDay == n : yearDay == yearLength + 1 + n;
            }))
            return false;
        if (m_monthDays && !std::any_of(m_monthDays->begin(), m_monthDays->end(), [&](int n) {
                return n > 0 ? day == n : day == monthLength + 1 + n;
            }))
            return false;
        if (m_weekdays) {
            const int weekday = weekdayOfDays(dayNumber);
            const bool any = std::any_of(m_weekdays->begin(), m_weekdays->end(), [&](const RecurrenceRule::Weekday& w) {
                if (w.day != weekday)
                    return false;
                // Position 0 means each such weekday in the period.
                if (w.position == 0 || !m_positional)
                    return true;
                const int index = m_positionInMonth ? day : yearDay;
                const int length = m_positionInMonth ? monthLength : yearLength;
                // In a month of 31 days the 15th is the (15 - 1) / 7 + 1 = third of its weekday,
                // and counted from the end the (31 - 15) / 7 + 1 = third as well, so both 3 and -3
                // match it.
                return w.position > 0 ? (index - 1) / 7 + 1 == w.position : (length - index) / 7 + 1 == -w.position;
            });
            if (!any)
                return false;
        }
        return true;
    }

    // Week 1 is the first week (from the rule's week start) with at least four
    // days of its year; the days before it belong to the year before.
    int64_t firstWeekStart(int year) const
    {
        const int64_t january1 = daysFromCivil(year, 1, 1);
        const int64_t weekStart = january1 - floorMod(weekdayOfDays(january1) - m_rule.weekStart, 7);
        // At most three days before 1 January leave at least four in the year. With weeks from
        // Monday, 1 January 1970 is a Thursday and week 1 begins on 29 December 1969; 1 January
        // 1971 is a Friday and week 1 begins on 4 January.
        return january1 - weekStart <= 3 ? weekStart : weekStart + 7;
    }

    void weekNumberOf(int64_t dayNumber, int year, int& week, int& weeks) const
    {
        // Finds the week-numbering year that holds the day, which can be the one before or after
        // its calendar year. 1970 runs from day -3 to day 368, so it has 371 / 7 = 53 weeks.
        int64_t begins = firstWeekStart(year);
        int64_t ends = firstWeekStart(year + 1);
        if (dayNumber < begins) {
            ends = begins;
            begins = firstWeekStart(year - 1);
        } else if (dayNumber >= ends) {
            begins = ends;
            ends = firstWeekStart(year + 2);
        }
        week = static_cast<int>((dayNumber - begins) / 7) + 1;
        weeks = static_cast<int>((ends - begins) / 7);
    }

    // The gate for every candidate. The order of the tests matters: times before the start do not
    // use up COUNT, but those between the start and the window do, so counting comes before the
    // window test.
    Emit emit(WallTime candidate)
    {
        if (--m_steps < 0)
            return Emit::outOfSteps;
        if (candidate < m_start)
            return Emit::more;
        if ((m_rule.until && candidate > *m_rule.until) || candidate >= m_windowEnd)
            return Emit::done;
        if (m_rule.count > 0) {
            if (m_counted >= m_rule.count)
                return Emit::done;
            ++m_counted;
        }
        if (candidate < m_windowStart)
            return Emit::more;
        if (m_dates) {
            // Several times on one day become the same date. Since they arrive in order, comparing
            // with the last one visited is enough to report it once.
            candidate = floorDiv(candidate, kSecondsPerWallDay) * kSecondsPerWallDay;
            if (m_lastVisited && *m_lastVisited == candidate)
                return Emit::more;
            m_lastVisited = candidate;
        }
        return m_visit(candidate) ? Emit::more : Emit::stop;
    }

    // The candidates of one period in time order: the matching days times the
    // offsets, or the ones BYSETPOS picks from that list.
    Emit emitSet(const std::vector<int64_t>& bases, const std::vector<int>& offsets)
    {
        if (!m_setPositions) {
            for (int64_t base : bases) {
                for (int offset : offsets) {
                    const Emit result = emit(base + offset);
                    if (result != Emit::more)
                        return result;
                }
            }
            return Emit::more;
        }
        // Positions refer to the full set of the period, including candidates before the start,
        // which emit() drops only afterwards.
        const int64_t size = static_cast<int64_t>(bases.size()) * static_cast<int64_t>(offsets.size());
        m_picked.clear();
        for (int position : *m_setPositions) {
            // Position 1 is index 0; with five candidates, -1 is index 5 - 1 = 4. Positions
            // outside the set pick nothing.
            const int64_t index = position > 0 ? position - 1 : size + position;
            if (index >= 0 && index < size)
                m_picked.push_back(index);
        }
        // Sorting restores time order, as negative positions sort first but pick late candidates.
        // Positions 1 and -1 pick the same one when the set has a single member, hence the removal
        // of duplicates.
        std::sort(m_picked.begin(), m_picked.end());
        m_picked.erase(std::unique(m_picked.begin(), m_picked.end()), m_picked.end());
        const int64_t perBase = static_cast<int64_t>(offsets.size());
        for (int64_t index : m_picked) {
            // Splits the index into day and offset: with three offsets a day, index 4 is the
            // second day's second time.
            const Emit result =
                emit(bases[static_cast<size_t>(index / perBase)] + offsets[static_cast<size_t>(index % perBase)]);
            if (result != Emit::more)
                return result;
        }
        return Emit::more;
    }

    Emit expandDayPeriod(int64_t period)
    {
        // The days examined run from firstDay up to, but not including, endDay.
        int64_t firstDay = 0, endDay = 0;
        int year = 0, month = 0;
        switch (m_frequency) {
        case RecurrenceFrequency::daily:
            firstDay = period;
            endDay = period + 1;
            break;
        case RecurrenceFrequency::weekly:
            firstDay = m_weekReference + 7 * period;
            endDay = firstDay + 7;
            break;
        case RecurrenceFrequency::monthly:
            year = static_cast<int>(floorDiv(period, 12));
            month = static_cast<int>(floorMod(period, 12)) + 1;
            // Saves testing each day of a month that BYMONTH excludes.
            if (m_months && !(*m_months)[static_cast<size_t>(month)])
                return Emit::more;
            firstDay = daysFromCivil(year, month, 1);
            endDay = firstDay + daysInMonth(year, month);
            break;
        case RecurrenceFrequency::yearly:
            year = static_cast<int>(period);
            firstDay = daysFromCivil(year, 1, 1);
            endDay = daysFromCivil(year + 1, 1, 1);
            break;
        default:
            return Emit::done;
        }
        m_days.clear();
        for (int64_t day = firstDay; day < endDay; ++day) {
            if (--m_steps < 0)
                return Emit::outOfSteps;
            if (m_frequency == RecurrenceFrequency::yearly && m_months) {
                // Whole months the rule leaves out cost one step.
                int y, m, d;
                civilFromDays(day, y, m, d);
                if (d == 1 && !(*m_months)[static_cast<size_t>(m)]) {
                    // Moves to the month's last day, and the loop's own increment then reaches the
                    // first of the next month. The test for d == 1 is enough because the year
                    // begins on a first.
                    day += daysInMonth(y, m) - 1;
                    continue;
                }
            }
            if (dayMatches(day))
                m_days.push_back(day * kSecondsPerWallDay);
        }
        return emitSet(m_days, m_offsets);
    }

    Emit expandSubDailyPeriod(int64_t period, WallTime begins, int64_t& next)
    {
        const int64_t day = floorDiv(begins, kSecondsPerWallDay);
        // Many periods share one day, so the costly calendar test is done once for each day and
        // remembered.
        if (!m_checkedDay || *m_checkedDay != day) {
            m_checkedDay = day;
            m_dayMatches = dayMatches(day);
        }
        if (!m_dayMatches) {
            // Goes to the first grid period at or after the next midnight, as nothing on this day
            // can match.
            next = gridPeriodFrom(period, periodOf((day + 1) * kSecondsPerWallDay));
            return Emit::more;
        }
        const int64_t timeOfDay = begins - day * kSecondsPerWallDay;
        // A period whose hour, minute or second the rule does not list moves
        // straight to the next one it lists: one step a period made a rule of
        // every minute, written as one of every second, run out of steps
        // within days, and a count from years back unreachable.
        const int64_t hour = timeOfDay / 3600, minute = timeOfDay / 60 % 60, second = timeOfDay % 60;
        // The larger unit is tested first, to make the longest jump. From 10:15:30 with only hour
        // 12 listed, the 930 seconds since the full hour come off and two hours are added, which
        // gives 12:00:00.
        if (m_hours && !(*m_hours)[static_cast<size_t>(hour)]) {
            next = gridPeriodFrom(period,
                                  periodOf(begins - timeOfDay % 3600 + (nextListed(*m_hours, hour) - hour) * 3600));
            return Emit::more;
        }
        if (m_minutes && !(*m_minutes)[static_cast<size_t>(minute)]) {
            next = gridPeriodFrom(period, periodOf(begins - second + (nextListed(*m_minutes, minute) - minute) * 60));
            return Emit::more;
        }
        if (m_seconds && !(*m_seconds)[static_cast<size_t>(second)]) {
            next = gridPeriodFrom(period, periodOf(begins + (nextListed(*m_seconds, second) - second)));
            return Emit::more;
        }
        // The base here is the beginning of the period itself, not of a day; the offsets for
        // sub-daily rules are relative to it.
        m_days.assign(1, begins);
        return emitSet(m_days, m_offsets);
    }

    const RecurrenceRule& m_rule;
    const RecurrenceFrequency m_frequency;
    const int64_t m_interval;
    const WallTime m_start;
    const bool m_dates;
    const WallTime m_windowStart;
    const WallTime m_windowEnd;
    // The caller's counter, drawn down across expansions that share it. It falls below zero when
    // spent, so a later expansion with it ends at its first step.
    int64_t& m_steps;
    const std::function<bool(WallTime)>& m_visit;

    int64_t m_firstPeriod = 0;
    // Instances since the start, including those before the window and those passed over by the
    // jump in run().
    int64_t m_counted = 0;
    bool m_regular = false;
    bool m_positional = false;
    bool m_positionInMonth = false;
    int64_t m_weekReference = 0;   // a day whose weekday is the week start
    // Indexed by month 1 to 12; element 0 is unused.
    std::optional<std::array<bool, 13>> m_months;
    std::optional<std::vector<int>> m_monthDays, m_yearDays, m_weekNumbers, m_setPositions;
    std::optional<std::vector<RecurrenceRule::Weekday>> m_weekdays;
    std::optional<std::array<bool, 24>> m_hours;
    std::optional<std::array<bool, 60>> m_minutes, m_seconds;
    std::vector<int> m_offsets;   // seconds after a day (or a sub-daily period) begins
    std::vector<int64_t> m_days;
    std::vector<int64_t> m_picked;
    std::optional<int64_t> m_checkedDay;
    bool m_dayMatches = false;
    std::optional<WallTime> m_lastVisited;
};

}   // namespace

// Years are taken to begin in March, which puts the leap day last, and are grouped in eras of 400
// years with 146097 days. For 1 January 1970 the year is 1969, in era 4 with year 369 and day 306;
// that makes 584388 + 135080 - 719468 = 0.
int64_t daysFromCivil(int year, int month, int day)
{
    // Howard Hinnant's days_from_civil.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil, also for days before 1970.
void civilFromDays(int64_t days, int& year, int& month, int& day)
{
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    // Month index 0 is March, so 10 and 11 are January and February, which belong to the next
    // civil year; the line below adds that year.
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

WallTime wallTimeOf(int year, int month, int day, int hour, int minute, int second)
{
    return daysFromCivil(year, month, day) * kSecondsPerWallDay + hour * 3600 + minute * 60 + second;
}

// Monday is 0 and Sunday 6. Day 0, a Thursday, gives 3, and day -1 gives 2.
int weekdayOfDays(int64_t days)
{
    return static_cast<int>(floorMod(days + 3, 7));
}

// The visitor returns false to stop early. What is left of the budget stays in steps, so that
// several rules can draw on one budget.
RecurrenceEnd expandRecurrence(const RecurrenceRule& rule, WallTime start, bool dates, WallTime windowStart,
                               WallTime windowEnd, int64_t& steps, const std::function<bool(WallTime)>& visit)
{
    return Expander(rule, start, dates, windowStart, windowEnd, steps, visit).run();
}

}   // namespace CalendarStoreDetail
