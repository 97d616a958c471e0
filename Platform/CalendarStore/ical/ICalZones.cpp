#include "Platform/CalendarStore/ical/ICalZones.h"

#include <algorithm>
#include <cmath>

namespace ICalBackend {

double absolute(const icaltimetype& t, icaltimezone* zone)
{
    return static_cast<double>(icaltime_as_timet_with_zone(t, zone));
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

icaltimezone* ZoneResolver::zoneOf(icalcomponent* calendar, icalproperty* prop, const icaltimetype& t)
{
    if (t.is_date)
        return m_local;
    if (icaltime_is_utc(t))
        return m_utc;
    if (icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER)) {
        if (const char* tzid = icalparameter_get_tzid(param)) {
            if (icaltimezone* zone = forTzid(calendar, tzid))
                return zone;
        }
    }
    return m_local;
}

WallTime ZoneResolver::wallTimeAt(double instant, icaltimezone* zone) const
{
    instant = std::clamp(instant, kFirstInstant, kLastInstant);
    return wallTimeOf(icaltime_from_timet_with_zone(static_cast<time_t>(std::floor(instant)), 0, zone));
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

icaltimezone* ZoneResolver::forTzid(icalcomponent* calendar, const char* tzid)
{
    auto key = std::make_pair(calendar, std::string(tzid));
    auto found = m_fileZones.find(key);
    if (found != m_fileZones.end())
        return found->second;
    // (Not through the component iterators: the caller is walking the file with them.)
    icaltimezone* zone = icalcomponent_get_timezone(calendar, tzid);
    if (!zone) {
        auto builtin = m_builtin.find(key.second);
        if (builtin == m_builtin.end()) {
            icaltimezone* system = icaltimezone_get_builtin_timezone_from_tzid(tzid);
            if (!system)
                system = icaltimezone_get_builtin_timezone(tzid);
            builtin = m_builtin.emplace(key.second, system).first;
        }
        zone = builtin->second;
    }
    m_fileZones.emplace(std::move(key), zone);
    return zone;
}

}   // namespace ICalBackend
