#include "Platform/CalendarStore/ical/ICalEventQuery.h"

#include "Platform/CalendarStore/CalQueryLimits.h"
#include "Platform/CalendarStore/RecurrenceExpansion.h"
#include "Platform/CalendarStore/ical/ICalCalendarSource.h"
#include "Platform/CalendarStore/ical/ICalParsing.h"
#include "Platform/CalendarStore/ical/ICalZones.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ICalBackend {

using CalendarStoreDetail::RecurrenceEnd;
using CalendarStoreDetail::RecurrenceFrequency;
using CalendarStoreDetail::RecurrenceRule;

namespace {

constexpr double kSecondsPerDay = 86400.0;

// An event's start and its length, the way every instance shares them.
struct EventShape {
    icaltimetype start{};
    icaltimezone* zone = nullptr;
    bool allDay = false;
    int days = 1;   // all-day: instance length in days
    double seconds = 0;   // timed: instance length in seconds
};

// Whole days from one date to another (calendar dates, no zone involved).
int daysBetween(const icaltimetype& from, const icaltimetype& to)
{
    return static_cast<int>(std::clamp<int64_t>(dayNumberOf(to) - dayNumberOf(from), -4000000, 4000000));
}

bool shapeOf(icalcomponent* event, ZoneResolver& zones, EventShape& shape)
{
    icalproperty* startProp = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!startProp)
        return false;
    shape.start = icalproperty_get_dtstart(startProp);
    if (icaltime_is_null_time(shape.start) || !icaltime_is_valid_time(shape.start))
        return false;
    shape.allDay = shape.start.is_date;
    shape.zone = zones.zoneOf(startProp, shape.start);

    if (icalproperty* endProp = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(endProp);
        if (shape.allDay) {
            // A DATE end is exclusive; one on or before the start still means one day.
            shape.days = end.is_date ? std::max(daysBetween(shape.start, end), 1) : 1;
        } else if (!icaltime_is_null_time(end)) {
            shape.seconds = std::max(
                0.0, zones.absolute(end, zones.zoneOf(endProp, end)) - zones.absolute(shape.start, shape.zone));
        }
    } else if (icalproperty* durationProp = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype duration = icalproperty_get_duration(durationProp);
        if (duration.is_neg) {
            // Negative lengths mean none (a dated event still has its day).
        } else if (shape.allDay) {
            shape.days = static_cast<int>(std::clamp<int64_t>(int64_t(duration.weeks) * 7 + duration.days, 1, 4000000));
        } else {
            // In 64 bits: libical's own sum is an int, which a long DURATION overflows.
            shape.seconds = ((double(duration.weeks) * 7 + duration.days) * 24 + duration.hours) * 3600 +
                double(duration.minutes) * 60 + duration.seconds;
        }
    }
    // Without DTEND or DURATION a dated event lasts its day and a timed one no time.
    return true;
}

struct Span {
    double start;
    double end;
};

Span spanAt(const EventShape& shape, const icaltimetype& wall, ZoneResolver& zones)
{
    if (shape.allDay) {
        icaltimetype day = wall;
        day.is_date = 1;
        return {zones.absolute(day, zones.local()), zones.absolute(addDays(day, shape.days), zones.local())};
    }
    const double start = zones.absolute(wall, shape.zone);
    return {start, start + shape.seconds};
}

bool overlaps(const Span& span, double from, double to)
{
    if (span.start >= to)
        return false;
    // An instance of no length counts when it lies inside the range.
    return span.end > from || (span.end == span.start && span.start >= from);
}

bool isCancelled(icalcomponent* comp)
{
    icalproperty* p = icalcomponent_get_first_property(comp, ICAL_STATUS_PROPERTY);
    return p && icalproperty_get_status(p) == ICAL_STATUS_CANCELLED;
}

bool hasRecurrence(icalcomponent* event)
{
    return icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
        icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
}

// 0 Monday ... 6 Sunday, from libical's 1 Sunday ... 7 Saturday.
int weekdayFromLibical(int day)
{
    return (day + 5) % 7;
}

template <size_t N>
std::optional<std::vector<int>> listOf(const short (&values)[N])
{
    if (values[0] == ICAL_RECURRENCE_ARRAY_MAX)
        return std::nullopt;
    std::vector<int> out;
    for (size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.push_back(values[i]);
    return out;
}

// The rule as written, but for its UNTIL.
RecurrenceRule ruleFromLibical(const icalrecurrencetype& r)
{
    RecurrenceRule rule;
    switch (r.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        rule.frequency = RecurrenceFrequency::secondly;
        break;
    case ICAL_MINUTELY_RECURRENCE:
        rule.frequency = RecurrenceFrequency::minutely;
        break;
    case ICAL_HOURLY_RECURRENCE:
        rule.frequency = RecurrenceFrequency::hourly;
        break;
    case ICAL_DAILY_RECURRENCE:
        rule.frequency = RecurrenceFrequency::daily;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        rule.frequency = RecurrenceFrequency::weekly;
        break;
    case ICAL_MONTHLY_RECURRENCE:
        rule.frequency = RecurrenceFrequency::monthly;
        break;
    default:
        rule.frequency = RecurrenceFrequency::yearly;
        break;
    }
    rule.interval = r.interval;
    rule.count = r.count;
    rule.weekStart = r.week_start == ICAL_NO_WEEKDAY ? 0 : weekdayFromLibical(r.week_start);
    rule.bySecond = listOf(r.by_second);
    rule.byMinute = listOf(r.by_minute);
    rule.byHour = listOf(r.by_hour);
    rule.byMonthDay = listOf(r.by_month_day);
    rule.byYearDay = listOf(r.by_year_day);
    rule.byWeekNo = listOf(r.by_week_no);
    rule.bySetPos = listOf(r.by_set_pos);
    if (auto months = listOf(r.by_month)) {
        for (int& m : *months)
            m = icalrecurrencetype_month_month(static_cast<short>(m));
        rule.byMonth = std::move(months);
    }
    if (auto days = listOf(r.by_day)) {
        std::vector<RecurrenceRule::Weekday> weekdays;
        for (int d : *days) {
            weekdays.push_back({weekdayFromLibical(icalrecurrencetype_day_day_of_week(static_cast<short>(d))),
                                icalrecurrencetype_day_position(static_cast<short>(d))});
        }
        rule.byDay = std::move(weekdays);
    }
    return rule;
}

// The rule with its UNTIL on the start's wall clock.
RecurrenceRule ruleOf(const icalrecurrencetype& r, const EventShape& shape, ZoneResolver& zones)
{
    RecurrenceRule rule = ruleFromLibical(r);
    if (!icaltime_is_null_time(r.until)) {
        const icaltimetype& u = r.until;
        if (u.is_date || !icaltime_is_utc(u)) {
            rule.until = wallTimeOf(u);   // a date's midnight, as libical reads it, or a time as written
        } else {
            // A UTC time on the clock the instances start on; that of a series
            // of dates is local midnight, so west of UTC a server's 23:00Z
            // (midnight in Berlin) ends the series the day before.
            rule.until = zones.wallTimeAt(zones.absolute(u, zones.utc()), shape.zone ? shape.zone : zones.local());
        }
    }
    return rule;
}

enum InstanceRole : uint8_t { kSingle = 0, kOfSeries = 1, kOverride = 2 };

}   // namespace

// The work of one calendar of a query: its files one at a time, and what an
// override or a cancellation in one file says about events of another.
struct EventQuery::Reader {
    Reader(EventQuery& q, ZoneResolver& z, uint32_t c, std::vector<std::string> f)
        : query(q),
          zones(z),
          calendar(c),
          firstInstance(q.m_instances.size()),
          files(std::move(f))
    {
    }

    EventQuery& query;
    ZoneResolver& zones;
    uint32_t calendar;
    size_t firstInstance;
    std::vector<std::string> files;   // the calendar's
    uint32_t file = 0;   // the one being read
    std::optional<uint32_t> details;   // of the event being read, once it has an instance
    // Where each series was read, and how long its instances are (seconds,
    // or days for dates), by UID: an override of later instances that moves
    // them or makes them longer has its series read again (see finish()).
    struct SeriesPlace {
        uint32_t file;
        bool allDay;
        double length;
    };
    std::unordered_map<std::string, std::vector<SeriesPlace>> series;
    // The instances that overrides (RECURRENCE-ID) replace: their start and day, by UID.
    std::unordered_map<std::string, std::vector<std::pair<double, int64_t>>> overridden;
    std::unordered_set<std::string> cancelledSeries;
    // Overrides with RANGE=THISANDFUTURE: they change their instance and every
    // later one, by UID. An instance of a series of dates is known by its day.
    struct FromHereOn {
        double from;   // the start of the instance it names
        int64_t fromDay;
        bool cancelled;
        bool allDay;
        double shift;   // timed: how far it moves the instances' starts
        int64_t shiftDays;   // dates: how many days
        double seconds;   // timed: the new length
        int days;   // dates: the new length
        uint32_t details;
    };
    std::unordered_map<std::string, std::vector<FromHereOn>> fromHereOn;

    bool full() const { return query.m_instances.size() >= CalQueryLimits::kMaxInstancesPerQuery; }

    size_t room() const { return CalQueryLimits::kMaxInstancesPerQuery - query.m_instances.size(); }

    uint32_t detailsOf(icalcomponent* event)
    {
        if (details)
            return *details;
        EventDetails d;
        d.title = propertyText(event, ICAL_SUMMARY_PROPERTY);
        d.location = propertyText(event, ICAL_LOCATION_PROPERTY);
        d.notes = propertyText(event, ICAL_DESCRIPTION_PROPERTY);
        d.url = propertyText(event, ICAL_URL_PROPERTY);
        d.uid = propertyText(event, ICAL_UID_PROPERTY);
        if (icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY)) {
            std::vector<Attendee> attendees;
            for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p;
                 p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
                Attendee a;
                if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
                    a.commonName = text(icalparameter_get_cn(cn));
                attendees.push_back(std::move(a));
            }
            d.attendees = std::move(attendees);
        }
        query.m_details.push_back(std::move(d));
        details = static_cast<uint32_t>(query.m_details.size() - 1);
        return *details;
    }

    bool add(icalcomponent* event, const Span& span, bool allDay, double key, InstanceRole role)
    {
        if (full()) {
            query.m_reachedLimit = true;
            return false;
        }
        Instance instance;
        instance.start = span.start;
        instance.end = span.end;
        instance.allDay = allDay;
        instance.event = detailsOf(event);
        instance.calendar = calendar;
        instance.key = key;
        instance.role = role;
        query.m_instances.push_back(instance);
        return true;
    }

    void readFile(uint32_t index, const std::function<void(icalcomponent*)>& read)
    {
        file = index;
        zones.beginFile();
        readComponentsOfFile(
            files[index], ICAL_VEVENT_COMPONENT, [&](int calendar, std::string& text) { zones.define(calendar, text); },
            [&](int calendar, icalcomponent* event) {
                zones.useCalendar(calendar);
                details.reset();
                read(event);
                return !full();
            });
    }

    void readAll()
    {
        for (uint32_t i = 0; i < files.size(); ++i) {
            if (full()) {
                query.m_reachedLimit = true;
                break;
            }
            readFile(i, [&](icalcomponent* event) { readEvent(event); });
        }
    }

    void readEvent(icalcomponent* event)
    {
        EventShape shape;
        if (!shapeOf(event, zones, shape))
            return;
        const char* uid = icalcomponent_get_uid(event);
        const bool cancelled = isCancelled(event);
        if (icalproperty* rid = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
            // An override replaces one instance of its series; a cancelled one
            // leaves that instance out.
            const icaltimetype t = icalproperty_get_recurrenceid(rid);
            if (uid && !icaltime_is_null_time(t)) {
                const double from = zones.absolute(t, zones.zoneOf(rid, t));
                const int64_t fromDay = zones.meantDay(t);
                overridden[uid].emplace_back(from, fromDay);
                icalparameter* range = icalproperty_get_first_parameter(rid, ICAL_RANGE_PARAMETER);
                if (range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE) {
                    fromHereOn[uid].push_back(
                        {from, fromDay, cancelled, shape.allDay, zones.absolute(shape.start, shape.zone) - from,
                         dayNumberOf(shape.start) - fromDay, shape.seconds, shape.days, detailsOf(event)});
                }
            }
            if (cancelled)
                return;
            const Span span = spanAt(shape, shape.start, zones);
            if (overlaps(span, query.m_from, query.m_to))
                add(event, span, shape.allDay, 0, kOverride);
            return;
        }
        if (cancelled) {
            if (uid)
                cancelledSeries.insert(uid);
            return;
        }
        if (hasRecurrence(event)) {
            if (uid) {
                std::vector<SeriesPlace>& places = series[uid];
                if (places.empty() || places.back().file != file)
                    places.push_back({file, shape.allDay, shape.allDay ? shape.days : shape.seconds});
            }
            readSeries(event, shape, query.m_from, query.m_to);
            return;
        }
        const Span span = spanAt(shape, shape.start, zones);
        if (overlaps(span, query.m_from, query.m_to))
            add(event, span, shape.allDay, 0, kSingle);
    }

    // The instances that overlap [from, to): the query's range, or a wider
    // one where an override will move them.
    void readSeries(icalcomponent* event, const EventShape& shape, double from, double to)
    {
        // EXDATEs: by day for a series of dates (and for a DATE on a timed
        // series), else by start.
        std::set<double> excludedStarts;
        std::set<int64_t> excludedDays;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype t = icalproperty_get_exdate(p);
            if (icaltime_is_null_time(t))
                continue;
            if (shape.allDay)
                excludedDays.insert(zones.meantDay(t));
            else if (t.is_date)
                excludedDays.insert(dayNumberOf(t));
            else
                excludedStarts.insert(zones.absolute(t, zones.zoneOf(p, t)));
        }

        // By start: DTSTART, rules and RDATEs may name the same instance. Only
        // the earliest ones are kept when the event has too many.
        struct Found {
            Span span;
            double key;
        };
        std::map<double, Found> found;
        const size_t capacity = std::min(CalQueryLimits::kMaxInstancesPerEvent, room());
        // False once the instance lies after every kept one of a full event.
        auto consider = [&](const icaltimetype& wall, const Span& span) {
            if (!overlaps(span, from, to))
                return true;
            const int64_t day = dayNumberOf(wall);
            if (shape.allDay
                    ? excludedDays.count(day) > 0
                    : (excludedStarts.count(span.start) > 0 || (!excludedDays.empty() && excludedDays.count(day) > 0)))
                return true;
            if (found.size() >= capacity && !found.count(span.start)) {
                query.m_reachedLimit = true;
                if (capacity == 0 || span.start >= found.rbegin()->first)
                    return false;
                found.erase(std::prev(found.end()));
            }
            found.emplace(span.start, Found{span, shape.allDay ? static_cast<double>(day) : span.start});
            return true;
        };

        consider(shape.start, spanAt(shape, shape.start, zones));

        const double length = shape.allDay ? shape.days * kSecondsPerDay : shape.seconds;
        const WallTime start = wallTimeOf(shape.start);
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype r = icalproperty_get_rrule(p);
            if (r.freq == ICAL_NO_RECURRENCE)
                continue;
            const RecurrenceRule rule = ruleOf(r, shape, zones);
            const bool subDaily = rule.frequency == RecurrenceFrequency::secondly ||
                rule.frequency == RecurrenceFrequency::minutely || rule.frequency == RecurrenceFrequency::hourly;
            // The range on the start's wall clock, with room for the offsets
            // of its zone changing in between.
            icaltimezone* wallZone = shape.allDay || !shape.zone ? zones.local() : shape.zone;
            const WallTime margin = subDaily && !shape.allDay ? 3 * 3600 : 86400;
            const WallTime windowStart = zones.wallTimeAt(from - length, wallZone) - margin;
            const WallTime windowEnd = zones.wallTimeAt(to, wallZone) + margin;

            int64_t steps = std::min(CalQueryLimits::kMaxRecurrenceStepsPerRule, query.m_stepsLeft);
            const int64_t allowance = steps;
            const RecurrenceEnd end = CalendarStoreDetail::expandRecurrence(
                rule, start, shape.allDay, windowStart, windowEnd, steps, [&](WallTime wall) {
                    const icaltimetype t = icalTimeOf(wall, shape.start, shape.allDay);
                    return consider(t, spanAt(shape, t, zones));
                });
            query.m_stepsLeft -= allowance - std::max<int64_t>(steps, 0);
            if (end == RecurrenceEnd::outOfSteps)
                query.m_reachedLimit = true;
        }

        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            icaltimetype wall = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
            if (icaltime_is_null_time(wall))
                continue;
            if (shape.allDay) {
                icaltimetype day = shape.start;
                CalendarStoreDetail::civilFromDays(zones.meantDay(wall), day.year, day.month, day.day);
                consider(day, spanAt(shape, day, zones));
            } else {
                const double at = zones.absolute(wall, zones.zoneOf(p, wall));
                consider(wall, Span{at, at + shape.seconds});
            }
        }

        for (const auto& [at, f] : found) {
            if (!add(event, f.span, shape.allDay, f.key, kOfSeries))
                break;
        }
    }

    // The override with RANGE=THISANDFUTURE that governs an instance of a
    // series: the latest one at or before it.
    const FromHereOn* governing(const Instance& instance, const std::string& uid) const
    {
        auto found = fromHereOn.find(uid);
        if (found == fromHereOn.end())
            return nullptr;
        const FromHereOn* best = nullptr;
        for (const FromHereOn& f : found->second) {
            const bool covers =
                instance.allDay ? static_cast<double>(f.fromDay) <= instance.key : f.from <= instance.key;
            if (covers && (!best || (instance.allDay ? f.fromDay > best->fromDay : f.from > best->from)))
                best = &f;
        }
        return best;
    }

    // Moves an instance as the override says; false when it is cancelled or
    // no longer meets the range.
    bool applyFromHereOn(Instance& instance, const FromHereOn& f)
    {
        if (f.cancelled)
            return false;
        instance.event = f.details;
        if (f.allDay != instance.allDay) {
            // A change of kind moves nothing.
        } else if (instance.allDay) {
            icaltimetype day = icaltime_null_time();   // (libical's null date has no midnight)
            day.is_date = 1;
            CalendarStoreDetail::civilFromDays(static_cast<int64_t>(instance.key) + f.shiftDays, day.year, day.month,
                                               day.day);
            instance.start = zones.absolute(day, zones.local());
            instance.end = zones.absolute(addDays(day, f.days), zones.local());
        } else {
            instance.start += f.shift;
            instance.end = instance.start + f.seconds;
        }
        return overlaps(Span{instance.start, instance.end}, query.m_from, query.m_to);
    }

    // A series was read for the instances that meet the range; where an
    // override moves its later instances, or makes them longer, some that lay
    // outside come into the range. Such series are read again, each over the
    // range that holds them, before the overrides are applied.
    void readMovedSeriesAgain()
    {
        struct Widening {
            double before = 0;
            double after = 0;
        };
        std::map<uint32_t, std::unordered_map<std::string, Widening>> byFile;
        for (const auto& [uid, overrides] : fromHereOn) {
            auto placed = series.find(uid);
            if (placed == series.end())
                continue;
            for (const SeriesPlace& place : placed->second) {
                Widening w;
                for (const FromHereOn& f : overrides) {
                    if (f.cancelled || f.allDay != place.allDay)
                        continue;
                    const double shift = f.allDay ? static_cast<double>(f.shiftDays) * kSecondsPerDay : f.shift;
                    const double longer =
                        f.allDay ? (f.days - place.length) * kSecondsPerDay : f.seconds - place.length;
                    w.before = std::max(w.before, shift + longer);
                    w.after = std::max(w.after, -shift);
                }
                if (w.before > 0 || w.after > 0) {
                    Widening& known = byFile[place.file][uid];
                    known.before = std::max(known.before, w.before);
                    known.after = std::max(known.after, w.after);
                }
            }
        }
        if (byFile.empty())
            return;
        std::unordered_set<std::string> again;
        for (const auto& [index, uids] : byFile) {
            for (const auto& entry : uids)
                again.insert(entry.first);
        }
        auto& all = query.m_instances;
        all.erase(std::remove_if(all.begin() + static_cast<std::ptrdiff_t>(firstInstance), all.end(),
                                 [&](const Instance& instance) {
                                     const std::optional<std::string>& uid = query.m_details[instance.event].uid;
                                     return instance.role == kOfSeries && uid && again.count(*uid) > 0;
                                 }),
                  all.end());
        for (const auto& entry : byFile) {
            const std::unordered_map<std::string, Widening>& uids = entry.second;
            readFile(entry.first, [&](icalcomponent* event) {
                const char* uid = icalcomponent_get_uid(event);
                auto wanted = uid ? uids.find(uid) : uids.end();
                if (wanted == uids.end() || isCancelled(event) || !hasRecurrence(event) ||
                    icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
                    return;
                EventShape shape;
                if (shapeOf(event, zones, shape)) {
                    readSeries(event, shape, std::max(query.m_from - wanted->second.before, kFirstInstant),
                               std::min(query.m_to + wanted->second.after, kLastInstant));
                }
            });
        }
    }

    // What overrides and cancellations said about this calendar's series.
    void finish()
    {
        if (overridden.empty() && cancelledSeries.empty())
            return;
        readMovedSeriesAgain();
        // False for an instance that goes; one that stays may be moved.
        const auto keep = [&](Instance& instance) {
            const std::optional<std::string>& uid = query.m_details[instance.event].uid;
            if (!uid)
                return true;
            if (instance.role == kOverride)
                return cancelledSeries.count(*uid) == 0;
            if (instance.role != kOfSeries)
                return true;
            auto found = overridden.find(*uid);
            if (found == overridden.end())
                return true;
            if (std::any_of(found->second.begin(), found->second.end(), [&](const std::pair<double, int64_t>& o) {
                    return instance.allDay ? static_cast<double>(o.second) == instance.key : o.first == instance.key;
                }))
                return false;
            // (A series read again over a wider range has instances outside it.)
            const FromHereOn* f = governing(instance, *uid);
            return f ? applyFromHereOn(instance, *f)
                     : overlaps(Span{instance.start, instance.end}, query.m_from, query.m_to);
        };
        auto& all = query.m_instances;
        size_t kept = firstInstance;
        for (size_t i = firstInstance; i < all.size(); ++i) {
            if (keep(all[i]))
                all[kept++] = all[i];
        }
        all.resize(kept);
    }
};

EventQuery::EventQuery(double from, double to, const std::string& localZone)
    : m_from(std::clamp(from, kFirstInstant, kLastInstant)),
      m_to(std::clamp(to, kFirstInstant, kLastInstant)),
      m_stepsLeft(CalQueryLimits::kMaxRecurrenceStepsPerQuery),
      m_zones(std::make_unique<ZoneResolver>(localZone))
{
}

EventQuery::~EventQuery() = default;

void EventQuery::addCalendar(const CalendarSource& source, uint32_t calendar)
{
    if (m_to < m_from)
        return;
    Reader reader(*this, *m_zones, calendar, source.files());
    reader.readAll();
    reader.finish();
}

}   // namespace ICalBackend

namespace CalendarStoreDetail {

std::optional<RecurrenceRule> parseRecurrenceRule(const std::string& text)
{
    ICalBackend::prepareLibical();
    const icalrecurrencetype r = icalrecurrencetype_from_string(text.c_str());
    if (r.freq == ICAL_NO_RECURRENCE)
        return std::nullopt;
    RecurrenceRule rule = ICalBackend::ruleFromLibical(r);
    if (!icaltime_is_null_time(r.until))
        rule.until = ICalBackend::wallTimeOf(r.until);
    return rule;
}

}   // namespace CalendarStoreDetail
