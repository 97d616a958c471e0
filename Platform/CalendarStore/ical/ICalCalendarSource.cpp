/*
 * Turns paths of the file system into calendars and reads their tasks. scanFolder walks the folder
 * and hands what looks like a calendar to open, which settles its title and keeps only that and
 * the path. A later call of tasks lists the files afresh through files, streams their VTODO
 * components through the shared reader and copies each into a plain record. One zone resolver
 * serves a whole call of tasks, and it must be told of each new file and calendar before a time is
 * converted.
 */
#include "Platform/CalendarStore/ical/ICalCalendarSource.h"

#include "Platform/CalendarStore/ical/ICalParsing.h"
#include "Platform/CalendarStore/ical/ICalZones.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace ICalBackend {

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// examined is neither a folder nor a file.
bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool hasICSExtension(const std::string& name)
{
    // The name must be longer than the extension, which also keeps the subtraction from going
    // below zero: "a.ics" passes, a bare ".ics" does not. Case is ignored.
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".ics") == 0;
}

// Visible entries of a folder in byte order, so the store's order does not
// depend on the file system's.
std::vector<std::string> sortedEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened reads as an empty one, so callers need no error path.
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        // This drops "." and ".." too, which would otherwise lead the scan back into the same
        // folder or its parent.
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // Text of blanks alone becomes empty, which open treats like no display name.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A displayname entry is enough, so a collection still without events is listed. A sub-folder that
// merely has a name ending in .ics does not count.
bool folderIsCalendar(const std::string& folder)
{
    for (const std::string& name : sortedEntries(folder)) {
        if (name == "displayname" || (hasICSExtension(name) && isRegularFile(folder + "/" + name)))
            return true;
    }
    return false;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}   // namespace

std::vector<std::string> CalendarSource::files() const
{
    if (!m_isFolder)
        return {m_path};
    std::vector<std::string> files;
    for (const std::string& entry : sortedEntries(m_path)) {
        if (hasICSExtension(entry))
            files.push_back(m_path + "/" + entry);
    }
    return files;
}

std::unique_ptr<CalendarSource> CalendarSource::open(const std::string& path)
{
    std::unique_ptr<CalendarSource> source(new CalendarSource);
    source->m_path = path;
    const std::string name = baseName(path);
    // A folder gives a calendar whatever it holds; scanFolder tests it with folderIsCalendar
    // first. Its title is the displayname text, else the first name found in its files, else the
    // folder's own name.
    if (isDirectory(path)) {
        source->m_isFolder = true;
        std::string displayName;
        if (readFile(path + "/displayname", displayName))
            displayName = trimmed(displayName);
        if (!displayName.empty()) {
            source->m_title = displayName;
            return source;
        }
        // The first name a file gives.
        for (const std::string& file : source->files()) {
            bool readable = false;
            if (std::optional<std::string> title = calendarNameOfFile(file, readable)) {
                source->m_title = *title;
                return source;
            }
        }
        source->m_title = name;
        return source;
    }
    bool readable = false;
    const std::optional<std::string> title = calendarNameOfFile(path, readable);
    // Unlike a folder, a single file can be refused here; one that is readable but gives no name
    // is kept.
    if (!readable)
        return nullptr;
    // Without a name inside, "work.ics" is titled "work"; a file with another extension keeps its
    // full name.
    source->m_title = title ? *title : name.substr(0, name.size() - (hasICSExtension(name) ? 4 : 0));
    return source;
}

std::vector<std::unique_ptr<CalendarSource>> CalendarSource::scanFolder(const std::string& folder)
{
    std::vector<std::unique_ptr<CalendarSource>> sources;
    // A path naming a file is tried whatever its extension.
    if (isRegularFile(folder)) {
        if (std::unique_ptr<CalendarSource> source = open(folder))
            sources.push_back(std::move(source));
        return sources;
    }
    // The lambda takes itself as an argument because it cannot name itself. A calendar folder is
    // not searched further. Others are entered only from depth 0, so account/collection is found
    // but nothing deeper, and a loop of links ends as well.
    auto scan = [&](auto&& self, const std::string& dir, int depth) -> void {
        for (const std::string& entry : sortedEntries(dir)) {
            const std::string path = dir + "/" + entry;
            std::unique_ptr<CalendarSource> source;
            if (isDirectory(path)) {
                if (folderIsCalendar(path))
                    source = open(path);
                else if (depth < 1)
                    self(self, path, depth + 1);
            } else if (hasICSExtension(entry) && isRegularFile(path)) {
                source = open(path);
            }
            if (source)
                sources.push_back(std::move(source));
        }
    };
    scan(scan, folder, 0);
    return sources;
}

namespace {

// Reads the first property of the kind as an instant; a missing property or a null time gives
// nullopt. The zone comes from the property itself.
std::optional<double> timeOf(icalcomponent* comp, icalproperty_kind kind, ZoneResolver& zones)
{
    icalproperty* prop = icalcomponent_get_first_property(comp, kind);
    if (!prop)
        return std::nullopt;
    const icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(prop));
    if (icaltime_is_null_time(t))
        return std::nullopt;
    return zones.absolute(t, zones.zoneOf(prop, t));
}

}   // namespace

std::vector<Task> CalendarSource::tasks(const std::string& localZone) const
{
    std::vector<Task> out;
    ZoneResolver zones(localZone);
    auto define = [&](int calendar, std::string& text) { zones.define(calendar, text); };
    for (const std::string& path : files()) {
        // Tells the resolver that a new file starts, before the reader passes it that file's zone
        // definitions through define.
        zones.beginFile();
        readComponentsOfFile(path, ICAL_VTODO_COMPONENT, define, [&](int calendar, icalcomponent* todo) {
            // Must come before the timeOf calls below, which look up zones for the calendar
            // selected here.
            zones.useCalendar(calendar);
            // An override of a recurring task is the same task again; a
            // cancelled task is left out, as cancelled events are.
            if (icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY))
                return true;
            icalproperty* status = icalcomponent_get_first_property(todo, ICAL_STATUS_PROPERTY);
            if (status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED)
                return true;
            Task task;
            task.title = propertyText(todo, ICAL_SUMMARY_PROPERTY);
            task.notes = propertyText(todo, ICAL_DESCRIPTION_PROPERTY);
            task.url = propertyText(todo, ICAL_URL_PROPERTY);
            task.uid = propertyText(todo, ICAL_UID_PROPERTY);
            // A negative value becomes 0 (none) before the cast; -1 would otherwise turn into a
            // huge unsigned number.
            if (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY))
                task.priority = static_cast<unsigned>(std::max(0, icalproperty_get_priority(p)));
            task.due = timeOf(todo, ICAL_DUE_PROPERTY, zones);
            task.completed = timeOf(todo, ICAL_COMPLETED_PROPERTY, zones);
            // Any one of three signs makes a task completed: a COMPLETED time, the status, or a
            // percentage of 100 or more. A task at 100 percent without a COMPLETED time is thus
            // completed while its completed field stays empty.
            bool done = task.completed.has_value();
            if (status)
                done = done || icalproperty_get_status(status) == ICAL_STATUS_COMPLETED;
            if (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY))
                done = done || icalproperty_get_percentcomplete(p) >= 100;
            task.isCompleted = done;
            out.push_back(std::move(task));
            return true;
        });
    }
    return out;
}

}   // namespace ICalBackend
