// An event query of the libical backend (see ICalCalendarSource.h for the
// calendars it reads).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ICalBackend {

class CalendarSource;
class ZoneResolver;

struct Attendee {
    std::optional<std::string> commonName;
};

// What every instance of one event shares.
struct EventDetails {
    std::optional<std::string> title;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    std::optional<std::string> url;
    std::optional<std::string> uid;
    // Absent when the event names no attendee.
    std::optional<std::vector<Attendee>> attendees;
};

// One event query: the instances (recurrences expanded, cancelled ones left
// out) of the calendars added to it that overlap [from, to), within the
// bounds of CalQueryLimits.h. Times are seconds since 1970-01-01 00:00 UTC;
// floating times and dates are taken in the zone named localZone (an Olson
// name; UTC when libical does not know it).
class EventQuery {
public:
    struct Instance {
        double start = 0;
        double end = 0;
        bool allDay = false;
        uint32_t event = 0;   // index of its EventDetails
        uint32_t calendar = 0;   // as given to addCalendar
        // Which instance of a recurring event this is, so that an override can
        // replace it: its day (all-day) or its start.
        double key = 0;
        uint8_t role = 0;
    };

    EventQuery(double from, double to, const std::string& localZone);
    ~EventQuery();
    EventQuery(const EventQuery&) = delete;
    EventQuery& operator=(const EventQuery&) = delete;

    // Reads the calendar's files, one at a time, and adds their instances.
    void addCalendar(const CalendarSource& source, uint32_t calendar);

    // In the order the calendars were added, then by file and event; each
    // recurring event's instances in start order.
    const std::vector<Instance>& instances() const { return m_instances; }
    const EventDetails& details(uint32_t event) const { return m_details[event]; }
    // True when a bound of CalQueryLimits.h cut the listing short.
    bool reachedLimit() const { return m_reachedLimit; }

    struct Reader;   // the per-file work, in the .cpp

private:
    friend struct Reader;

    double m_from;
    double m_to;
    std::vector<Instance> m_instances;
    std::vector<EventDetails> m_details;
    int64_t m_stepsLeft;
    bool m_reachedLimit = false;
    std::unique_ptr<ZoneResolver> m_zones;
};

}   // namespace ICalBackend
