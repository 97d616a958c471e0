// The libical backend of the calendar store: finds the calendars of the
// calendar folder and answers task queries with plain records (event queries:
// ICalEventQuery.h). Only the files of this folder include libical; the store
// turns the records into CalEvent and CalTask objects.
//
// Layout read (the one calendar sync tools write): every `.ics` file directly
// in the folder is one calendar; every sub-folder holding `.ics` files (or a
// `displayname` file) is one calendar made of all its files. A sub-folder with
// neither is searched one level further, so account/collection trees work.
// Hidden entries are skipped, and so is a file that holds no VCALENDAR; a
// component libical cannot read is left out.
//
// Nothing parsed is kept but the time-zone definitions of the files (shared
// by the query, ICalZones.h): a query reads a file in blocks, parses, expands
// and frees one component at a time and holds only what it lists, so a folder
// of thousands of files, or one large file, costs little more memory than an
// empty folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ICalBackend {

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

// One calendar: a file, or a folder of files. Only its place and title are
// kept; its files are read again by each query.
class CalendarSource {
public:
    CalendarSource(const CalendarSource&) = delete;
    CalendarSource& operator=(const CalendarSource&) = delete;

    // The calendars of a folder, in name order; a path naming one file gives
    // that file as the only calendar. A missing folder has none.
    static std::vector<std::unique_ptr<CalendarSource>> scanFolder(const std::string& folder);
    // One file or one folder as a calendar; nullptr when it holds no calendar.
    static std::unique_ptr<CalendarSource> open(const std::string& path);

    const std::string& title() const { return m_title; }
    const std::string& path() const { return m_path; }

    // The `.ics` files of the calendar, in name order.
    std::vector<std::string> files() const;

    // Every task, completed or not, in file order; cancelled ones are left out. Floating times and dates
    // are taken in the zone named localZone (an Olson name).
    std::vector<Task> tasks(const std::string& localZone) const;

private:
    CalendarSource() = default;

    std::string m_path;
    std::string m_title;
    bool m_isFolder = false;
};

}   // namespace ICalBackend
