// Reading iCalendar files with libical, for the backend's files only.
#pragma once

#include <libical/ical.h>

#include <optional>
#include <string>

namespace ICalBackend {

// libical reports errors through icalerrno; only its "fatal" mode prints to
// standard error or aborts, and a bad file must cost nothing but itself.
void prepareLibical();

// The whole file into `text`, whose buffer is reused from file to file.
bool readFile(const std::string& path, std::string& text);

// The file's VCALENDAR (or the XROOT holding several), owned by the caller;
// nullptr when libical finds no calendar in it. `text` is changed on the way.
// Texts keep the blanks that end them (see propertyText).
icalcomponent* parseText(std::string& text);

// Frees a parsed file when it goes out of scope.
struct ParsedFile {
    icalcomponent* root = nullptr;
    ~ParsedFile()
    {
        if (root)
            icalcomponent_free(root);
    }
};

// The VCALENDARs of a parsed root: itself, or the children of the XROOT that
// libical makes when a file holds several.
template <class F>
void forEachCalendar(icalcomponent* root, F&& f)
{
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        f(root);
        return;
    }
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        f(c);
}

// The components of one kind, until f answers false.
template <class F>
void forEachComponent(icalcomponent* calendar, icalcomponent_kind kind, F&& f)
{
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, kind); c;
         c = icalcomponent_get_next_component(calendar, kind)) {
        if (!f(c))
            return;
    }
}

// Reads and parses one file, calls f(calendar, component) for each of its
// components of the kind until f answers false, and frees it. False when the
// file cannot be read or holds no calendar.
template <class F>
bool forEachComponentOfFile(const std::string& path, std::string& buffer, icalcomponent_kind kind, F&& f)
{
    if (!readFile(path, buffer))
        return false;
    ParsedFile file{parseText(buffer)};
    if (!file.root)
        return false;
    bool more = true;
    forEachCalendar(file.root, [&](icalcomponent* calendar) {
        if (more)
            forEachComponent(calendar, kind, [&](icalcomponent* component) { return more = f(calendar, component); });
    });
    return true;
}

// The text, or nullopt for none.
std::optional<std::string> text(const char* value);
// A property's text, unescaped (a written "\," reads ","); nullopt when the
// component has none. SUMMARY, DESCRIPTION and LOCATION keep the blanks that
// end them, which libical's parser alone would drop.
std::optional<std::string> propertyText(icalcomponent* comp, icalproperty_kind kind);
// The first X-WR-CALNAME of the file's calendars.
std::optional<std::string> calendarName(icalcomponent* root);

}   // namespace ICalBackend
