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

// The zones worked out to 2582. A zone freed and made again at the same
// address only loses its head start.
std::mutex g_workedOutLock;
std::unordered_set<const icaltimezone*> g_workedOut;

void workOutAhead(int year, icaltimezone* zone)
{
    if (year <= kWorkedOutAheadYear || !zone || zone == icaltimezone_get_utc_timezone())
        return;
    std::lock_guard<std::mutex> hold(g_workedOutLock);
    if (!g_workedOut.insert(zone).second)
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

// A zone whose changes libical forgot: it is worked out ahead again when it
// meets a late year.
void forgetWorkedOut(const icaltimezone* zone)
{
    std::lock_guard<std::mutex> hold(g_workedOutLock);
    g_workedOut.erase(zone);
}

}   // namespace

double ZoneResolver::absolute(const icaltimetype& t, icaltimezone* zone)
{
    coverFrom(zone, pastExpandedYears(t.year, zone) ? expandedYear(t.year) : t.year);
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
        forget(zone);
}

void ZoneResolver::beginFile()
{
    m_fileZones.clear();
    for (icaltimezone* zone : m_ofThisFile)
        forget(zone);
    m_ofThisFile.clear();
    m_calendar = 0;
}

void ZoneResolver::forget(icaltimezone* zone)
{
    auto defined = m_defined.find(zone);
    if (defined != m_defined.end()) {
        icalcomponent_free(defined->second.definition);
        m_defined.erase(defined);
    }
    forgetWorkedOut(zone);
    icaltimezone_free(zone, 1);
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

// A yearly rule that picks at most one day a year, at one time of day (a
// month and a weekday's position in it, say, as real zones' rules do), makes
// fewer changes up to 2582 than the bound, without counting them.
bool atMostOneChangeAYear(const CalendarStoreDetail::RecurrenceRule& rule)
{
    auto most = [](const auto& list, size_t n) { return !list || list->size() <= n; };
    if (rule.frequency != CalendarStoreDetail::RecurrenceFrequency::yearly || !most(rule.bySecond, 1) ||
        !most(rule.byMinute, 1) || !most(rule.byHour, 1) || rule.bySetPos || rule.byYearDay || rule.byWeekNo ||
        !most(rule.byMonth, 1))
        return false;
    if (!rule.byDay)
        return most(rule.byMonthDay, 1) && (rule.byMonth || !rule.byMonthDay);
    return rule.byMonth && rule.byDay->size() == 1 && rule.byDay->front().position != 0;
}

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
            if (!rule || icaltime_is_null_time(start) || atMostOneChangeAYear(*rule))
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

// The UTC offset an observance changes from, in seconds.
int offsetFrom(icalcomponent* observance)
{
    icalproperty* p = icalcomponent_get_first_property(observance, ICAL_TZOFFSETFROM_PROPERTY);
    return p ? icalproperty_get_tzoffsetfrom(p) : 0;
}

// A copy of a definition whose yearly rules each begin with their last change
// before `year` (only a rule without COUNT, the only one of its observance).
// From that change on the copy makes the same changes, so it is exact for
// times from `year` on, and libical has fewer years to work out.
icalcomponent* startingFrom(icalcomponent* definition, int year)
{
    icalcomponent* copy = icalcomponent_new_clone(definition);
    const WallTime cut = CalendarStoreDetail::wallTimeOf(year, 1, 1);
    for (icalcomponent* c = icalcomponent_get_first_component(copy, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(copy, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        icalproperty* ruleProp = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        if ((kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) || !startProp || !ruleProp ||
            icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
            continue;
        const icaltimetype start = icalproperty_get_dtstart(startProp);
        const icalrecurrencetype r = icalproperty_get_rrule(ruleProp);
        const char* text = icalproperty_get_value_as_string(ruleProp);
        std::optional<CalendarStoreDetail::RecurrenceRule> rule =
            text ? CalendarStoreDetail::parseRecurrenceRule(text) : std::nullopt;
        if (!rule || rule->frequency != CalendarStoreDetail::RecurrenceFrequency::yearly || rule->count > 0 ||
            rule->interval > 100 || icaltime_is_null_time(start) || start.is_date)
            continue;
        // libical takes a UTC UNTIL on the clock of the offset changed from.
        if (rule->until && !icaltime_is_null_time(r.until) && icaltime_is_utc(r.until))
            *rule->until += offsetFrom(c);
        const WallTime first = wallTimeOf(start);
        const WallTime end = rule->until ? std::min(cut, *rule->until + 1) : cut;
        if (end <= first)
            continue;
        const WallTime span = int64_t(rule->interval + 1) * 366 * CalendarStoreDetail::kSecondsPerWallDay;
        std::optional<WallTime> last;
        int64_t steps = 100000;
        CalendarStoreDetail::expandRecurrence(*rule, first, false, std::max(first, end - span), end, steps,
                                              [&](WallTime onset) {
                                                  last = onset;
                                                  return true;
                                              });
        if (last && *last > first)
            icalproperty_set_dtstart(startProp, icalTimeOf(*last, start, false));
    }
    return copy;
}

}   // namespace

void ZoneResolver::coverFrom(icaltimezone* zone, int year)
{
    auto defined = m_defined.find(zone);
    if (defined == m_defined.end())
        return;
    Defined& d = defined->second;
    if (year > d.from)
        return;
    // A year before it, for the times of its first hours in other zones. Each
    // time an earlier year is met, libical works the changes out again from
    // the new start: it moves back at least twice as far as it did so far
    // (20 years the first time), so that is done a few times at most.
    int from = year - 1;
    if (d.from == kNotYetUsed)
        d.firstFrom = from;
    else
        from = std::min(from, d.from - std::max(20, d.firstFrom - d.from));
    icalcomponent* copy = startingFrom(d.definition, from);
    if (!icaltimezone_set_component(zone, copy)) {
        icalcomponent_free(copy);
        return;
    }
    forgetWorkedOut(zone);
    d.from = from;
}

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
            // The zone owns a copy once it takes it; until its first use
            // (coverFrom) that copy starts where the definition does.
            zone = icaltimezone_new();
            icalcomponent* copy = icalcomponent_new_clone(definition);
            if (!icaltimezone_set_component(zone, copy)) {
                icaltimezone_free(zone, 1);
                icalcomponent_free(copy);
                icalcomponent_free(definition);
                zone = nullptr;
            } else {
                m_defined.emplace(zone, Defined{definition, kNotYetUsed, kNotYetUsed});
                if (m_shared.size() >= kMostSharedZones) {
                    m_ofThisFile.push_back(zone);
                    return zone;
                }
                m_shared.push_back(zone);
                m_byRules.emplace(key, zone);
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

WallTime ZoneResolver::wallTimeAt(double instant, icaltimezone* zone)
{
    auto seconds = static_cast<int64_t>(std::floor(std::clamp(instant, kFirstInstant, kLastInstant)));
    const int64_t day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int year, month, dayOfMonth;
    CalendarStoreDetail::civilFromDays(day, year, month, dayOfMonth);
    coverFrom(zone, pastExpandedYears(year, zone) ? expandedYear(year) : year);
    workOutAhead(year, zone);
    if (!pastExpandedYears(year, zone))
        return wallTimeOf(icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, zone));
    // As in absolute(): the same instant of an earlier cycle, moved forward again.
    const int64_t shift = (day - CalendarStoreDetail::daysFromCivil(expandedYear(year), month, dayOfMonth)) * 86400;
    return wallTimeOf(icaltime_from_timet_with_zone(static_cast<time_t>(seconds - shift), 0, zone)) + shift;
}

int64_t ZoneResolver::meantDay(const icaltimetype& t)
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
