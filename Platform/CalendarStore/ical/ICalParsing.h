// Reading iCalendar files with libical, for the backend's files only.
#pragma once

#include <libical/ical.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ICalBackend {

// libical reports errors through icalerrno; only its "fatal" mode prints to
// standard error or aborts, and a bad file must cost nothing but itself.
void prepareLibical();

// The whole file into `text` (for small files beside the calendars).
bool readFile(const std::string& path, std::string& text);

// The top-level components of one calendar file, read piece by piece so that
// a large file is never in memory whole (nor parsed whole): a block of the
// file at a time, and one component's text (a VEVENT with its alarms, say) is
// all that is parsed at once.
class CalendarFile {
public:
    // A component at the top of one of the file's VCALENDARs (0, 1, ... in
    // file order): its name upper-cased and its lines, each ending in CRLF.
    // The text may be changed by the visitor. A calendar's own properties come
    // as a piece without a name when its END:VCALENDAR is read.
    struct Piece {
        int calendar;
        const std::string& name;
        std::string& text;
    };

    explicit CalendarFile(const std::string& path);
    ~CalendarFile();
    CalendarFile(const CalendarFile&) = delete;
    CalendarFile& operator=(const CalendarFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Visits the components named `only` and every calendar's properties from
    // the start of the file until the visitor answers false; the text of other
    // components is not kept. False when the file cannot be read or holds no
    // VCALENDAR.
    bool forEachPiece(const std::string& only, const std::function<bool(const Piece&)>& visit);

private:
    bool nextLine(std::string_view& line);
    bool rewind();

    int m_fd = -1;
    std::string m_buffer;
    size_t m_at = 0;   // the next unread byte of the buffer
    size_t m_end = 0;   // the end of what the buffer holds
    bool m_endOfFile = false;
    bool m_holdsStart = true;   // the buffer still holds the file from its first byte
    size_t m_blockSize = 4096;   // what the next read asks for
};

// Parses one piece's text (blanks ending a text kept, see propertyText); the
// component is owned by the caller, nullptr when libical makes none of the kind.
icalcomponent* parseComponent(std::string& text, icalcomponent_kind kind);

// Calls definition(calendar, text) for each VTIMEZONE of the file, then, for
// each component of the kind, component(calendar, parsed) until it answers
// false; each parsed component is freed after the call. The definitions come
// first wherever the file writes them. False when the file cannot be read or
// holds no calendar.
bool readComponentsOfFile(const std::string& path, icalcomponent_kind kind,
                          const std::function<void(int, std::string&)>& definition,
                          const std::function<bool(int, icalcomponent*)>& component);

// The text, or nullopt for none.
std::optional<std::string> text(const char* value);
// A property's text, unescaped (a written "\," reads ","); nullopt when the
// component has none. SUMMARY, DESCRIPTION and LOCATION keep the blanks that
// end them, which libical's parser alone would drop.
std::optional<std::string> propertyText(icalcomponent* comp, icalproperty_kind kind);
// The first X-WR-CALNAME of the file's calendars; nullopt when it names none
// or is no calendar file (`readable` then false).
std::optional<std::string> calendarNameOfFile(const std::string& path, bool& readable);

}   // namespace ICalBackend
