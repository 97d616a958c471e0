// Times and zones of libical values, for the backend's files only.
#pragma once

#include "Platform/CalendarStore/RecurrenceExpansion.h"

#include <libical/ical.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ICalBackend {

using CalendarStoreDetail::WallTime;

// Queries are clamped to the years iCalendar can write, 1 to 9999.
constexpr double kFirstInstant = -62135596800.0;   // 0001-01-01 00:00 UTC
constexpr double kLastInstant = 253402300800.0;   // 10000-01-01 00:00 UTC

// A time's fields as written, on a clock without zone (a date is its midnight).
WallTime wallTimeOf(const icaltimetype& t);
// Days since 1970-01-01 of a time's date as written.
int64_t dayNumberOf(const icaltimetype& t);
// The wall time as a libical time of the same kind and zone as `like`.
icaltimetype icalTimeOf(WallTime wall, const icaltimetype& like, bool date);
icaltimetype addDays(icaltimetype date, int days);

// Time zones of one query: the local zone for floating times and dates, and
// the TZIDs resolved against the VTIMEZONEs of the calendar being read first,
// then libical's built-in (system zoneinfo) zones.
//
// Files exported by calendar programs each carry the definitions of the zones
// they name, and libical works a zone's changes out from its first year the
// first time it converts a time, through ICU: once per file, that was most of
// a listing's time. So the zones defined by files are shared by the whole
// query: two definitions are one zone when their TZID and their rules (the
// onsets, offsets, RRULEs and RDATEs of their observances) are the same, and
// a definition that differs from the others of its TZID is a zone of its own.
//
// And libical works a zone's changes out from the first onset of each of its
// rules, which some programs write as 1601. So a zone defined by a file
// starts, for libical, at the last change of each yearly rule before the
// first year the query converts a time of; an earlier year met later makes
// it start earlier (see coverFrom).
class ZoneResolver {
public:
    // An Olson name; UTC when libical does not know it.
    explicit ZoneResolver(const std::string& localZone);
    ~ZoneResolver();
    ZoneResolver(const ZoneResolver&) = delete;
    ZoneResolver& operator=(const ZoneResolver&) = delete;

    icaltimezone* local() const { return m_local; }
    icaltimezone* utc() const { return m_utc; }

    // Which definitions a file's TZIDs name is the file's own business.
    void beginFile();
    // A VTIMEZONE of the file's calendar (0, 1, ...), as written; the first
    // definition of a TZID in a calendar counts.
    void define(int calendar, std::string& text);
    // The calendar of the file whose values are being read.
    void useCalendar(int calendar) { m_calendar = calendar; }

    // The zone a property's value is in.
    icaltimezone* zoneOf(icalproperty* prop, const icaltimetype& t);
    // Seconds since 1970 of a time taken in `zone`.
    double absolute(const icaltimetype& t, icaltimezone* zone);
    // An instant on the wall clock of `zone`.
    WallTime wallTimeAt(double instant, icaltimezone* zone);

    // The day an exception written as a date-time means for a series
    // of dates. A date-time in a zone (or floating) names its own date. Some
    // servers write the local midnight of the day in UTC (23:00Z the day
    // before, in Berlin): a UTC time on the local midnight is that day, and
    // otherwise one a whole quarter of an hour after noon is taken as the
    // midnight of a zone east of UTC, so the next day.
    int64_t meantDay(const icaltimetype& t);

private:
    // A zone a file defines: its definition as read, the first year from
    // which the libical zone made of it is exact, and that year at its first
    // use (kNotYetUsed before it).
    static constexpr int kNotYetUsed = 100000;
    struct Defined {
        icalcomponent* definition;
        int from;
        int firstFrom;
    };

    icaltimezone* forTzid(const char* tzid);
    // The shared zone of a definition's text; nullptr when it defines none.
    icaltimezone* zoneOfDefinition(std::string& text);
    // Makes a zone a file defines exact for times from `year` on.
    void coverFrom(icaltimezone* zone, int year);
    void forget(icaltimezone* zone);

    icaltimezone* m_utc = nullptr;
    icaltimezone* m_local = nullptr;
    std::unordered_map<std::string, icaltimezone*> m_builtin;   // live as long as the process
    // Definitions by their text as written, and by their TZID and rules; the
    // zones are owned. Past a bound on distinct definitions (only a broken or
    // hostile folder has so many), a file's new ones live as long as the file.
    std::unordered_map<std::string, icaltimezone*> m_byText;
    std::unordered_map<std::string, icaltimezone*> m_byRules;
    std::vector<icaltimezone*> m_shared;
    std::vector<icaltimezone*> m_ofThisFile;
    std::unordered_map<icaltimezone*, Defined> m_defined;
    std::map<std::pair<int, std::string>, icaltimezone*> m_fileZones;
    int m_calendar = 0;
};

}   // namespace ICalBackend
