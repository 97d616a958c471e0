#include "Platform/CalendarStore/ical/ICalParsing.h"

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

icalcomponent* parseText(std::string& text)
{
    prepareLibical();
    keepTrailingBlanks(text);
    icalcomponent* root;
    {
        QuietStandardError quiet;
        root = icalparser_parse_string(text.c_str());
    }
    if (!root)
        return nullptr;
    const icalcomponent_kind kind = icalcomponent_isa(root);
    if (kind == ICAL_VCALENDAR_COMPONENT)
        return root;
    if (kind == ICAL_XROOT_COMPONENT && icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT))
        return root;
    icalcomponent_free(root);
    return nullptr;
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

std::optional<std::string> calendarName(icalcomponent* root)
{
    std::optional<std::string> name;
    forEachCalendar(root, [&](icalcomponent* calendar) {
        if (name)
            return;
        for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
            const char* xname = icalproperty_get_x_name(p);
            if (xname && strcasecmp(xname, "X-WR-CALNAME") == 0) {
                if (const char* value = icalproperty_get_x(p)) {
                    name = std::string(value);
                    return;
                }
            }
        }
    });
    return name;
}

}   // namespace ICalBackend
