// Times and zones of libical values, for the backend's files only.
#pragma once

#include "Platform/CalendarStore/RecurrenceExpansion.h"

#include <libical/ical.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace ICalBackend {

using CalendarStoreDetail::WallTime;

// Queries are clamped to the years iCalendar can write, 1 to 9999.
constexpr double kFirstInstant = -62135596800.0;   // 0001-01-01 00:00 UTC
constexpr double kLastInstant = 253402300800.0;   // 10000-01-01 00:00 UTC

// Seconds since 1970 of a time taken in `zone`.
double absolute(const icaltimetype& t, icaltimezone* zone);
// A time's fields as written, on a clock without zone (a date is its midnight).
WallTime wallTimeOf(const icaltimetype& t);
// Days since 1970-01-01 of a time's date as written.
int64_t dayNumberOf(const icaltimetype& t);
// The wall time as a libical time of the same kind and zone as `like`.
icaltimetype icalTimeOf(WallTime wall, const icaltimetype& like, bool date);
icaltimetype addDays(icaltimetype date, int days);

// Time zones of one query: the local zone for floating times and dates, and
// the TZIDs resolved against the file's VTIMEZONEs first, then libical's
// built-in (system zoneinfo) zones.
class ZoneResolver {
public:
    // An Olson name; UTC when libical does not know it.
    explicit ZoneResolver(const std::string& localZone);

    icaltimezone* local() const { return m_local; }
    icaltimezone* utc() const { return m_utc; }

    // A file's own zones die with it.
    void beginFile() { m_fileZones.clear(); }

    // The zone a property's value is in.
    icaltimezone* zoneOf(icalcomponent* calendar, icalproperty* prop, const icaltimetype& t);
    // An instant on the wall clock of `zone`.
    WallTime wallTimeAt(double instant, icaltimezone* zone) const;

    // The day an exception or end written as a date-time means for a series
    // of dates. A date-time in a zone (or floating) names its own date. Some
    // servers write the local midnight of the day in UTC (23:00Z the day
    // before, in Berlin): a UTC time on the local midnight is that day, and
    // otherwise one a whole quarter of an hour after noon is taken as the
    // midnight of a zone east of UTC, so the next day.
    int64_t meantDay(const icaltimetype& t) const;

private:
    icaltimezone* forTzid(icalcomponent* calendar, const char* tzid);

    icaltimezone* m_utc = nullptr;
    icaltimezone* m_local = nullptr;
    std::unordered_map<std::string, icaltimezone*> m_builtin;   // live as long as the process
    std::map<std::pair<icalcomponent*, std::string>, icaltimezone*> m_fileZones;
};

}   // namespace ICalBackend
