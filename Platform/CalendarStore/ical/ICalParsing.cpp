#include "Platform/CalendarStore/ical/ICalParsing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ICalBackend {

namespace {

// libical's parser drops the blanks at the end of every content line, also
// where they end a text value as written. The texts an event shows get a
// marker after such blanks before parsing, and lose it again when read. (A
// control character cannot stand in iCalendar text, so the marker never meets
// one that was written.) A calendar's name is left as libical reads it:
// calendars are chosen by names given with their blanks trimmed, so a name
// ending in blanks could never be chosen.
constexpr char kBlankKeeper = '\x01';

bool isKeptTextProperty(const char* line, size_t length)
{
    static constexpr const char* kNames[] = {"SUMMARY", "DESCRIPTION", "LOCATION"};
    for (const char* name : kNames) {
        const size_t n = std::strlen(name);
        if (length > n && strncasecmp(line, name, n) == 0 && (line[n] == ':' || line[n] == ';'))
            return true;
    }
    return false;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

void keepTrailingBlanks(std::string& text)
{
    std::vector<size_t> marks;
    bool kept = false;   // the logical line being read is a kept text property
    size_t valueEnd = 0;   // where its text ends so far
    auto finishLine = [&] {
        if (kept && valueEnd > 0 && isBlank(text[valueEnd - 1]))
            marks.push_back(valueEnd);
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        size_t contentEnd = end;
        if (contentEnd > at && text[contentEnd - 1] == '\r')
            --contentEnd;
        if (at < contentEnd && isBlank(text[at])) {
            // A folded continuation: its first blank is the fold, not text.
            if (contentEnd - at > 1)
                valueEnd = contentEnd;
        } else {
            finishLine();
            kept = isKeptTextProperty(text.data() + at, contentEnd - at);
            valueEnd = contentEnd;
        }
        at = next;
    }
    finishLine();
    if (marks.empty())
        return;
    std::string marked;
    marked.reserve(text.size() + marks.size());
    size_t from = 0;
    for (size_t mark : marks) {
        marked.append(text, from, mark - from);
        marked += kBlankKeeper;
        from = mark;
    }
    marked.append(text, from, std::string::npos);
    text.swap(marked);
}

std::optional<std::string> keptText(const char* value)
{
    if (!value)
        return std::nullopt;
    std::string out(value);
    if (out.size() >= 2 && out.back() == kBlankKeeper && isBlank(out[out.size() - 2]))
        out.pop_back();
    return out;
}

// libical's parser prints some warnings on standard error ("Encountered END
// before BEGIN"), with no switch to turn them off, and the calendar tool
// writes nothing there: the parse runs with standard error on /dev/null.
class QuietStandardError {
public:
    QuietStandardError()
    {
        std::fflush(stderr);
        static const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0)
            return;
        m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (m_saved >= 0)
            ::dup2(null, STDERR_FILENO);
    }
    ~QuietStandardError()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

}   // namespace

void prepareLibical()
{
    static const bool prepared = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)prepared;
}

bool readFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    size_t capacity = 4096;
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        capacity = static_cast<size_t>(info.st_size) + 1;
    text.resize(capacity);
    size_t used = 0;
    bool ok = true;
    while (true) {
        if (used == text.size())
            text.resize(text.size() * 2);
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(used);
    return ok;
}

namespace {

// What is read of a file at a time, and what a calendar's own properties may
// take (they name the calendar; a file that writes megabytes of them is
// broken, and the rest are left out).
constexpr size_t kBlockSize = 256 * 1024;
constexpr size_t kMostCalendarProperties = 64 * 1024;

// The name after "BEGIN:" or "END:" at the start of a line, upper-cased and
// without the blanks that end it; empty for any other line.
std::string componentNameAfter(std::string_view line, std::string_view keyword)
{
    if (line.size() <= keyword.size() || strncasecmp(line.data(), keyword.data(), keyword.size()) != 0)
        return std::string();
    std::string_view name = line.substr(keyword.size());
    while (!name.empty() && isBlank(name.back()))
        name.remove_suffix(1);
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return upper;
}

void appendLine(std::string& text, std::string_view line)
{
    text.append(line);
    text += "\r\n";
}

}   // namespace

CalendarFile::CalendarFile(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A small file takes one read into a buffer of its size.
    struct stat info;
    if (m_fd >= 0 && fstat(m_fd, &info) == 0 && info.st_size >= 0)
        m_blockSize = std::min(kBlockSize, static_cast<size_t>(info.st_size) + 1);
}

CalendarFile::~CalendarFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CalendarFile::nextLine(std::string_view& line)
{
    while (true) {
        const char* begin = m_buffer.data() + m_at;
        if (const void* newline = std::memchr(begin, '\n', m_end - m_at)) {
            const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - begin);
            line = std::string_view(begin, length);
            m_at += length + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return true;
        }
        if (m_endOfFile) {
            if (m_at == m_end)
                return false;
            line = std::string_view(begin, m_end - m_at);
            m_at = m_end;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return true;
        }
        // Keep the start of the line and read the next block behind it; a
        // line longer than a block makes the buffer grow.
        if (m_at > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_at, m_end - m_at);
            m_end -= m_at;
            m_at = 0;
            m_holdsStart = false;
        }
        if (m_end == m_buffer.size())
            m_buffer.resize(m_end + m_blockSize);
        m_blockSize = kBlockSize;
        ssize_t n;
        do
            n = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            m_endOfFile = true;
        else
            m_end += static_cast<size_t>(n);
    }
}

bool CalendarFile::rewind()
{
    m_at = 0;
    if (m_holdsStart)
        return true;
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        return false;
    m_end = 0;
    m_endOfFile = false;
    m_holdsStart = true;
    return true;
}

bool CalendarFile::forEachPiece(const std::string& only, const std::function<bool(const Piece&)>& visit)
{
    if (m_fd < 0 || !rewind())
        return false;
    const std::string noName;
    std::string properties, name, text;
    std::vector<std::string> open;   // the components open inside the piece
    bool keep = false;   // the piece is one the visitor wants
    int calendars = 0;
    bool inCalendar = false;
    std::string_view line;
    bool first = true;
    // The piece being read ends; false when the visitor had enough.
    auto finishPiece = [&] {
        open.clear();
        const bool more = !keep || visit(Piece{calendars - 1, name, text});
        name.clear();
        text.clear();
        return more;
    };
    auto finishCalendar = [&] {
        inCalendar = false;
        const bool more = visit(Piece{calendars - 1, noName, properties});
        properties.clear();
        return more;
    };
    while (nextLine(line)) {
        // A byte-order mark before the first line, as some programs write, is no text.
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        first = false;
        if (!inCalendar) {
            if (componentNameAfter(line, "BEGIN:") == "VCALENDAR") {
                inCalendar = true;
                ++calendars;
            }
            continue;
        }
        if (open.empty()) {
            std::string begins = componentNameAfter(line, "BEGIN:");
            if (!begins.empty()) {
                name = begins;
                keep = name == only;
                open.push_back(std::move(begins));
                if (keep)
                    appendLine(text, line);
            } else if (componentNameAfter(line, "END:") == "VCALENDAR") {
                if (!finishCalendar())
                    return true;
            } else if (properties.size() + line.size() < kMostCalendarProperties) {
                appendLine(properties, line);
            }
            continue;
        }
        if (std::string begins = componentNameAfter(line, "BEGIN:"); !begins.empty()) {
            open.push_back(std::move(begins));
            if (keep)
                appendLine(text, line);
            continue;
        }
        const std::string ends = componentNameAfter(line, "END:");
        if (ends == "VCALENDAR") {
            // A component left open ends with its calendar, as libical ends it.
            if (!finishPiece() || !finishCalendar())
                return true;
            continue;
        }
        if (keep)
            appendLine(text, line);
        if (ends.empty())
            continue;
        // An END closes the innermost component of its name and those inside it.
        auto match = std::find(open.rbegin(), open.rend(), ends);
        if (match != open.rend())
            open.erase(std::prev(match.base()), open.end());
        if (open.empty() && !finishPiece())
            return true;
    }
    if (!open.empty() && !finishPiece())
        return true;
    if (inCalendar)
        finishCalendar();
    return calendars > 0;
}

icalcomponent* parseComponent(std::string& text, icalcomponent_kind kind)
{
    prepareLibical();
    keepTrailingBlanks(text);
    icalcomponent* component;
    {
        QuietStandardError quiet;
        component = icalparser_parse_string(text.c_str());
    }
    if (component && icalcomponent_isa(component) != kind) {
        icalcomponent_free(component);
        return nullptr;
    }
    return component;
}

bool readComponentsOfFile(const std::string& path, icalcomponent_kind kind,
                          const std::function<void(int, std::string&)>& definition,
                          const std::function<bool(int, icalcomponent*)>& component)
{
    CalendarFile file(path);
    if (!file.isOpen())
        return false;
    const std::string wanted = icalcomponent_kind_to_string(kind);
    const bool readable = file.forEachPiece("VTIMEZONE", [&](const CalendarFile::Piece& piece) {
        if (!piece.name.empty())
            definition(piece.calendar, piece.text);
        return true;
    });
    if (!readable)
        return false;
    file.forEachPiece(wanted, [&](const CalendarFile::Piece& piece) {
        if (piece.name.empty())
            return true;
        icalcomponent* parsed = parseComponent(piece.text, kind);
        if (!parsed)
            return true;
        const bool more = component(piece.calendar, parsed);
        icalcomponent_free(parsed);
        return more;
    });
    return true;
}

std::optional<std::string> text(const char* value)
{
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> propertyText(icalcomponent* comp, icalproperty_kind kind)
{
    icalproperty* prop = icalcomponent_get_first_property(comp, kind);
    if (!prop)
        return std::nullopt;
    // The typed getters answer the text unescaped (a written "\," reads ",").
    icalvalue* value = icalproperty_get_value(prop);
    if (!value)
        return std::nullopt;
    switch (icalvalue_isa(value)) {
    case ICAL_TEXT_VALUE:
        return keptText(icalvalue_get_text(value));
    case ICAL_URI_VALUE:
        return text(icalvalue_get_uri(value));
    default:
        return keptText(icalvalue_as_ical_string(value));
    }
}

std::optional<std::string> calendarNameOfFile(const std::string& path, bool& readable)
{
    std::optional<std::string> name;
    CalendarFile file(path);
    readable = file.forEachPiece(std::string(), [&](const CalendarFile::Piece& piece) {
        if (!piece.name.empty() || !strcasestr(piece.text.c_str(), "X-WR-CALNAME"))
            return true;
        // Only the calendar's own properties are parsed for it.
        std::string text = "BEGIN:VCALENDAR\r\n" + piece.text + "END:VCALENDAR\r\n";
        icalcomponent* calendar = parseComponent(text, ICAL_VCALENDAR_COMPONENT);
        if (!calendar)
            return true;
        for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p && !name;
             p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
            const char* xname = icalproperty_get_x_name(p);
            if (xname && strcasecmp(xname, "X-WR-CALNAME") == 0) {
                if (const char* value = icalproperty_get_x(p))
                    name = std::string(value);
            }
        }
        icalcomponent_free(calendar);
        return !name;
    });
    return name;
}

}   // namespace ICalBackend
