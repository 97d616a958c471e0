#include "Platform/CalendarStore/ical/ICalZones.h"

#include "Platform/CalendarStore/ical/ICalParsing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace ICalBackend {

namespace {

// libical works out a zone's changes up to the year 2582 and, for any later
// time, works them all out again at every call (some 20 ms): a small file
// whose instances end centuries ahead took minutes, and gave winter time all
// year there. Later times are taken back by whole 400-year cycles, after which
// the calendar repeats exactly (weekdays and leap years), and moved forward
// again by the days of those cycles.
constexpr int kLastExpandedYear = 2582;
constexpr int kCycleYears = 400;

// Up to 2582, libical works out twenty years past what it was last asked, and
// each time from the zone's first change on: a series that walks year by year
// into the future would have it start again every twenty years. The first
// time a zone meets a year past this, its changes are worked out to 2582 at once.
constexpr int kWorkedOutAheadYear = 2050;

bool pastExpandedYears(int year, icaltimezone* zone)
{
    return year > kLastExpandedYear && zone && zone != icaltimezone_get_utc_timezone();
}

void workOutAhead(int year, icaltimezone* zone)
{
    if (year <= kWorkedOutAheadYear || !zone || zone == icaltimezone_get_utc_timezone())
        return;
    // A zone freed and made again at the same address only loses its head start.
    static std::mutex lock;
    static std::unordered_set<const icaltimezone*> done;
    std::lock_guard<std::mutex> hold(lock);
    if (!done.insert(zone).second)
        return;
    icaltimetype last = icaltime_null_time();
    last.year = kLastExpandedYear;
    last.month = 12;
    last.day = 31;
    icaltime_as_timet_with_zone(last, zone);
}

// The year in 2183-2582 that `year` is taken back to.
int expandedYear(int year)
{
    return year - kCycleYears * ((year - kLastExpandedYear + kCycleYears - 1) / kCycleYears);
}

}   // namespace

double absolute(const icaltimetype& t, icaltimezone* zone)
{
    workOutAhead(t.year, zone);
    if (!pastExpandedYears(t.year, zone))
        return static_cast<double>(icaltime_as_timet_with_zone(t, zone));
    icaltimetype earlier = t;
    earlier.year = expandedYear(t.year);
    const int64_t days = CalendarStoreDetail::daysFromCivil(t.year, t.month, t.day) -
        CalendarStoreDetail::daysFromCivil(earlier.year, t.month, t.day);
    return static_cast<double>(icaltime_as_timet_with_zone(earlier, zone)) + static_cast<double>(days) * 86400.0;
}

WallTime wallTimeOf(const icaltimetype& t)
{
    return CalendarStoreDetail::wallTimeOf(t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                                           t.is_date ? 0 : t.second);
}

int64_t dayNumberOf(const icaltimetype& t)
{
    return CalendarStoreDetail::daysFromCivil(t.year, t.month, t.day);
}

icaltimetype icalTimeOf(WallTime wall, const icaltimetype& like, bool date)
{
    const int64_t day = wall >= 0 ? wall / 86400 : -((-wall + 86399) / 86400);
    const int64_t timeOfDay = wall - day * 86400;
    icaltimetype t = like;
    CalendarStoreDetail::civilFromDays(day, t.year, t.month, t.day);
    t.is_date = date;
    t.hour = date ? 0 : static_cast<int>(timeOfDay / 3600);
    t.minute = date ? 0 : static_cast<int>(timeOfDay / 60 % 60);
    t.second = date ? 0 : static_cast<int>(timeOfDay % 60);
    return t;
}

icaltimetype addDays(icaltimetype date, int days)
{
    icaltime_adjust(&date, days, 0, 0, 0);
    return date;
}
ZoneResolver::ZoneResolver(const std::string& localZone)
{
    m_utc = icaltimezone_get_utc_timezone();
    m_local = localZone == "UTC" || localZone == "GMT" ? m_utc : icaltimezone_get_builtin_timezone(localZone.c_str());
    if (!m_local)
        m_local = m_utc;
}

ZoneResolver::~ZoneResolver()
{
    beginFile();
    for (icaltimezone* zone : m_shared)
        icaltimezone_free(zone, 1);
}

void ZoneResolver::beginFile()
{
    m_fileZones.clear();
    for (icaltimezone* zone : m_ofThisFile)
        icaltimezone_free(zone, 1);
    m_ofThisFile.clear();
    m_calendar = 0;
}

void ZoneResolver::define(int calendar, std::string& text)
{
    if (icaltimezone* zone = zoneOfDefinition(text)) {
        if (const char* tzid = icaltimezone_get_tzid(zone))
            m_fileZones.emplace(std::make_pair(calendar, std::string(tzid)), zone);
    }
}

namespace {

// Distinct definitions a query shares; real folders have a few dozen at most.
constexpr size_t kMostSharedZones = 64;
constexpr size_t kMostSharedTexts = 4 * kMostSharedZones;

// What makes a definition's zone: its TZID and, for each observance, its kind,
// onset, offsets, RRULEs and RDATEs, in any order. Names, comments and dates
// of last change are left out.
std::string rulesKey(icalcomponent* definition, const char* tzid)
{
    std::vector<std::string> observances;
    for (icalcomponent* c = icalcomponent_get_first_component(definition, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(definition, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        std::vector<std::string> lines;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
            switch (icalproperty_isa(p)) {
            case ICAL_DTSTART_PROPERTY:
            case ICAL_TZOFFSETFROM_PROPERTY:
            case ICAL_TZOFFSETTO_PROPERTY:
            case ICAL_RRULE_PROPERTY:
            case ICAL_RDATE_PROPERTY:
                if (char* line = icalproperty_as_ical_string_r(p)) {
                    lines.emplace_back(line);
                    std::free(line);
                }
                break;
            default:
                break;
            }
        }
        std::sort(lines.begin(), lines.end());
        std::string observance = kind == ICAL_XDAYLIGHT_COMPONENT ? "DAYLIGHT\n" : "STANDARD\n";
        for (const std::string& line : lines)
            observance += line;
        observances.push_back(std::move(observance));
    }
    std::sort(observances.begin(), observances.end());
    std::string key = tzid;
    for (const std::string& observance : observances)
        key += '\0' + observance;
    return key;
}

// libical works out every change of a zone from its first onset on, up to
// the years it is asked about (2582 at most), without a bound: an observance
// that recurs every minute took it hours. A definition whose observances
// change more often than a real zone's ever do (one or two a year, since 1601
// at the earliest) is refused.
constexpr size_t kMostChangesOfAnObservance = 4000;
constexpr int64_t kStepsToCountChanges = 200000;

bool changesAsAZoneDoes(icalcomponent* definition)
{
    const WallTime end = CalendarStoreDetail::wallTimeOf(kLastExpandedYear + 1, 1, 1);
    for (icalcomponent* c = icalcomponent_get_first_component(definition, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(definition, ICAL_ANY_COMPONENT)) {
        icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        const icaltimetype start = startProp ? icalproperty_get_dtstart(startProp) : icaltime_null_time();
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            const char* text = icalproperty_get_value_as_string(p);
            const std::optional<CalendarStoreDetail::RecurrenceRule> rule =
                text ? CalendarStoreDetail::parseRecurrenceRule(text) : std::nullopt;
            if (!rule || icaltime_is_null_time(start))
                continue;
            size_t changes = 0;
            int64_t steps = kStepsToCountChanges;
            const WallTime first = wallTimeOf(start);
            const CalendarStoreDetail::RecurrenceEnd result =
                CalendarStoreDetail::expandRecurrence(*rule, first, false, first, end, steps, [&](WallTime) {
                    return ++changes <= kMostChangesOfAnObservance;
                });
            if (result != CalendarStoreDetail::RecurrenceEnd::finished)
                return false;
        }
    }
    return true;
}

}   // namespace

icaltimezone* ZoneResolver::zoneOfDefinition(std::string& text)
{
    auto known = m_byText.find(text);
    if (known != m_byText.end())
        return known->second;
    std::string parsedText = text;
    icalcomponent* definition = parseComponent(parsedText, ICAL_VTIMEZONE_COMPONENT);
    if (!definition)
        return nullptr;
    icaltimezone* zone = nullptr;
    icalproperty* tzidProp = icalcomponent_get_first_property(definition, ICAL_TZID_PROPERTY);
    const char* tzid = tzidProp ? icalproperty_get_tzid(tzidProp) : nullptr;
    if (!tzid || !*tzid || !changesAsAZoneDoes(definition)) {
        icalcomponent_free(definition);
    } else {
        const std::string key = rulesKey(definition, tzid);
        auto same = m_byRules.find(key);
        if (same != m_byRules.end()) {
            zone = same->second;
            icalcomponent_free(definition);
        } else {
            zone = icaltimezone_new();
            // The zone owns the component once it takes it.
            if (!icaltimezone_set_component(zone, definition)) {
                icaltimezone_free(zone, 1);
                icalcomponent_free(definition);
                zone = nullptr;
            } else if (m_shared.size() < kMostSharedZones) {
                m_shared.push_back(zone);
                m_byRules.emplace(key, zone);
            } else {
                m_ofThisFile.push_back(zone);
                return zone;
            }
        }
    }
    if (m_byText.size() < kMostSharedTexts)
        m_byText.emplace(text, zone);
    return zone;
}

icaltimezone* ZoneResolver::zoneOf(icalproperty* prop, const icaltimetype& t)
{
    if (t.is_date)
        return m_local;
    if (icaltime_is_utc(t))
        return m_utc;
    if (icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER)) {
        if (const char* tzid = icalparameter_get_tzid(param)) {
            if (icaltimezone* zone = forTzid(tzid))
                return zone;
        }
    }
    return m_local;
}

WallTime ZoneResolver::wallTimeAt(double instant, icaltimezone* zone) const
{
    auto seconds = static_cast<int64_t>(std::floor(std::clamp(instant, kFirstInstant, kLastInstant)));
    const int64_t day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int year, month, dayOfMonth;
    CalendarStoreDetail::civilFromDays(day, year, month, dayOfMonth);
    workOutAhead(year, zone);
    if (!pastExpandedYears(year, zone))
        return wallTimeOf(icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, zone));
    // As in absolute(): the same instant of an earlier cycle, moved forward again.
    const int64_t shift = (day - CalendarStoreDetail::daysFromCivil(expandedYear(year), month, dayOfMonth)) * 86400;
    return wallTimeOf(icaltime_from_timet_with_zone(static_cast<time_t>(seconds - shift), 0, zone)) + shift;
}

int64_t ZoneResolver::meantDay(const icaltimetype& t) const
{
    const int64_t day = dayNumberOf(t);
    if (t.is_date || !icaltime_is_utc(t))
        return day;
    const WallTime local = wallTimeAt(absolute(t, m_utc), m_local);
    if (local % 86400 == 0)
        return local / 86400;
    const int timeOfDay = t.hour * 3600 + t.minute * 60 + t.second;
    return timeOfDay % 900 == 0 && timeOfDay > 12 * 3600 ? day + 1 : day;
}

icaltimezone* ZoneResolver::forTzid(const char* tzid)
{
    std::pair<int, std::string> key(m_calendar, tzid);
    auto defined = m_fileZones.find(key);
    if (defined != m_fileZones.end())
        return defined->second;
    auto builtin = m_builtin.find(key.second);
    if (builtin == m_builtin.end()) {
        icaltimezone* system = icaltimezone_get_builtin_timezone_from_tzid(tzid);
        if (!system)
            system = icaltimezone_get_builtin_timezone(tzid);
        builtin = m_builtin.emplace(key.second, system).first;
    }
    return builtin->second;
}

}   // namespace ICalBackend
