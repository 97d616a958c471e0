// The libical backend of the calendar store: reads the calendar folder into
// calendar sources and answers event and task queries with plain records. Only
// ICalCalendarSource.cpp includes libical; the store turns the records into
// CalEvent and CalTask objects.
//
// Layout read (the one calendar sync tools write): every `.ics` file directly
// in the folder is one calendar; every sub-folder holding `.ics` files (or a
// `displayname` file) is one calendar made of all its files. A sub-folder with
// neither is searched one level further, so account/collection trees work.
// Hidden entries are skipped. A file that libical cannot read is skipped.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct icalcomponent_impl;

namespace ICalBackend {

struct Attendee {
    std::optional<std::string> commonName;
};

// Times are seconds since 1970-01-01 00:00 UTC.
struct Occurrence {
    std::optional<std::string> title;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    std::optional<std::string> url;
    std::optional<std::string> uid;
    double start = 0;
    double end = 0;
    bool allDay = false;
    // Absent when the event names no attendee.
    std::optional<std::vector<Attendee>> attendees;
};

struct Task {
    std::optional<std::string> title;
    std::optional<std::string> notes;
    std::optional<std::string> url;
    std::optional<std::string> uid;
    unsigned priority = 0;   // iCalendar PRIORITY as written: 0 none, 1 highest ... 9 lowest
    std::optional<double> due;
    std::optional<double> completed;
    bool isCompleted = false;
};

// One calendar: a file, or a folder of files. Parsed once, when scanned.
class CalendarSource {
public:
    CalendarSource(const CalendarSource&) = delete;
    CalendarSource& operator=(const CalendarSource&) = delete;
    ~CalendarSource();

    // The calendars of a folder, in name order. A missing folder has none.
    static std::vector<std::unique_ptr<CalendarSource>> scanFolder(const std::string& folder);
    // One file or one folder as a calendar; nullptr when it holds no calendar.
    static std::unique_ptr<CalendarSource> open(const std::string& path);

    const std::string& title() const { return m_title; }
    const std::string& path() const { return m_path; }

    // The instances (recurrences expanded) that overlap [from, to), in file
    // order. Floating times and dates are taken in the zone named localZone
    // (an Olson name; UTC when libical does not know it).
    std::vector<Occurrence> eventsBetween(double from, double to, const std::string& localZone) const;
    // Every task, completed or not, in file order.
    std::vector<Task> tasks(const std::string& localZone) const;

private:
    CalendarSource() = default;
    bool addFile(const std::string& file);

    std::string m_path;
    std::string m_title;
    std::vector<icalcomponent_impl*> m_roots;   // owned VCALENDAR components
};

}   // namespace ICalBackend
