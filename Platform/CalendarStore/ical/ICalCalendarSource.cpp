#include "Platform/CalendarStore/ical/ICalCalendarSource.h"

#include <libical/ical.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace ICalBackend {

namespace {

// Bounds the work one recurrence rule may cause (a rule of every second over
// years would otherwise run for hours).
constexpr int kMaxIterationsPerRule = 200000;
constexpr double kSecondsPerDay = 86400.0;

// libical reports errors through icalerrno; only its "fatal" mode prints to
// standard error or aborts, and a bad file must cost nothing but itself.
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
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    text.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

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
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".ics") == 0;
}

// Visible entries of a folder in byte order, so the store's order does not
// depend on the file system's.
std::vector<std::string> sortedEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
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
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool folderIsCalendar(const std::string& folder)
{
    for (const std::string& name : sortedEntries(folder)) {
        if (name == "displayname" || (hasICSExtension(name) && isRegularFile(folder + "/" + name)))
            return true;
    }
    return false;
}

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

template <class F>
void forEachComponent(icalcomponent* calendar, icalcomponent_kind kind, F&& f)
{
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, kind); c;
         c = icalcomponent_get_next_component(calendar, kind))
        f(c);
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
        return text(icalvalue_get_text(value));
    case ICAL_URI_VALUE:
        return text(icalvalue_get_uri(value));
    default:
        return text(icalvalue_as_ical_string(value));
    }
}

// Time zones of one query: the local zone for floating times and dates, and
// the TZIDs resolved against the file's VTIMEZONEs first, then libical's
// built-in (system zoneinfo) zones.
class Zones {
public:
    explicit Zones(const std::string& localZone)
    {
        m_utc = icaltimezone_get_utc_timezone();
        m_local =
            localZone == "UTC" || localZone == "GMT" ? m_utc : icaltimezone_get_builtin_timezone(localZone.c_str());
        if (!m_local)
            m_local = m_utc;
    }

    icaltimezone* local() const { return m_local; }

    // The zone a property's value is in.
    icaltimezone* zoneOf(icalcomponent* calendar, icalproperty* prop, const icaltimetype& t)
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

private:
    icaltimezone* forTzid(icalcomponent* calendar, const char* tzid)
    {
        auto key = std::make_pair(calendar, std::string(tzid));
        auto found = m_cache.find(key);
        if (found != m_cache.end())
            return found->second;
        icaltimezone* zone = icalcomponent_get_timezone(calendar, tzid);
        if (!zone)
            zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
        if (!zone)
            zone = icaltimezone_get_builtin_timezone(tzid);
        m_cache.emplace(std::move(key), zone);
        return zone;
    }

    icaltimezone* m_utc = nullptr;
    icaltimezone* m_local = nullptr;
    std::map<std::pair<icalcomponent*, std::string>, icaltimezone*> m_cache;
};

double absolute(const icaltimetype& t, icaltimezone* zone)
{
    return static_cast<double>(icaltime_as_timet_with_zone(t, zone));
}

// Whole days from one date to another (calendar dates, no zone involved).
int daysBetween(icaltimetype from, icaltimetype to)
{
    from.is_date = to.is_date = 1;
    from.zone = to.zone = nullptr;
    return static_cast<int>(std::lround((icaltime_as_timet(to) - icaltime_as_timet(from)) / kSecondsPerDay));
}

icaltimetype addDays(icaltimetype date, int days)
{
    icaltime_adjust(&date, days, 0, 0, 0);
    return date;
}

// An event's start and its length, the way every instance shares them.
struct EventShape {
    icaltimetype start{};
    icaltimezone* zone = nullptr;
    bool allDay = false;
    int days = 1;   // all-day: instance length in days
    double seconds = 0;   // timed: instance length in seconds
};

bool shapeOf(icalcomponent* calendar, icalcomponent* event, Zones& zones, EventShape& shape)
{
    icalproperty* startProp = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!startProp)
        return false;
    shape.start = icalproperty_get_dtstart(startProp);
    if (icaltime_is_null_time(shape.start) || !icaltime_is_valid_time(shape.start))
        return false;
    shape.allDay = shape.start.is_date;
    shape.zone = zones.zoneOf(calendar, startProp, shape.start);

    if (icalproperty* endProp = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(endProp);
        if (shape.allDay) {
            // A DATE end is exclusive; one on or before the start still means one day.
            shape.days = end.is_date ? std::max(daysBetween(shape.start, end), 1) : 1;
        } else if (!icaltime_is_null_time(end)) {
            shape.seconds =
                std::max(0.0, absolute(end, zones.zoneOf(calendar, endProp, end)) - absolute(shape.start, shape.zone));
        }
    } else if (icalproperty* durationProp = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype duration = icalproperty_get_duration(durationProp);
        if (shape.allDay)
            shape.days = std::max(static_cast<int>(duration.weeks * 7 + duration.days), 1);
        else
            shape.seconds = std::max(0, icaldurationtype_as_int(duration));
    }
    // Without DTEND or DURATION a dated event lasts its day and a timed one no time.
    return true;
}

struct Instance {
    double start;
    double end;
};

Instance instanceAt(const EventShape& shape, const icaltimetype& wall, Zones& zones)
{
    if (shape.allDay) {
        icaltimetype day = wall;
        day.is_date = 1;
        return {absolute(day, zones.local()), absolute(addDays(day, shape.days), zones.local())};
    }
    const double start = absolute(wall, shape.zone);
    return {start, start + shape.seconds};
}

bool overlaps(const Instance& instance, double from, double to)
{
    if (instance.start >= to)
        return false;
    // An instance of no length counts when it lies inside the range.
    return instance.end > from || (instance.end == instance.start && instance.start >= from);
}

Occurrence describe(icalcomponent* event, const Instance& instance, bool allDay)
{
    Occurrence o;
    o.title = propertyText(event, ICAL_SUMMARY_PROPERTY);
    o.location = propertyText(event, ICAL_LOCATION_PROPERTY);
    o.notes = propertyText(event, ICAL_DESCRIPTION_PROPERTY);
    o.url = propertyText(event, ICAL_URL_PROPERTY);
    o.uid = propertyText(event, ICAL_UID_PROPERTY);
    o.start = instance.start;
    o.end = instance.end;
    o.allDay = allDay;
    if (icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY)) {
        std::vector<Attendee> attendees;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
            Attendee a;
            if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
                a.commonName = text(icalparameter_get_cn(cn));
            attendees.push_back(std::move(a));
        }
        o.attendees = std::move(attendees);
    }
    return o;
}

// The starts of the instances that a master's overrides (RECURRENCE-ID) replace, by UID.
using Overrides = std::unordered_map<std::string, std::set<double>>;

struct Exclusions {
    std::set<double> starts;
    std::set<std::tuple<int, int, int>> dates;   // DATE exclusions of a timed event

    bool excludes(const icaltimetype& wall, double start) const
    {
        return starts.count(start) || (!dates.empty() && dates.count({wall.year, wall.month, wall.day}));
    }
};

Exclusions exclusionsOf(icalcomponent* calendar, icalcomponent* event, const EventShape& shape, Zones& zones,
                        const Overrides& overrides)
{
    Exclusions ex;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_exdate(p);
        if (icaltime_is_null_time(t))
            continue;
        if (t.is_date && !shape.allDay)
            ex.dates.insert({t.year, t.month, t.day});
        else
            ex.starts.insert(absolute(t, zones.zoneOf(calendar, p, t)));
    }
    if (const char* uid = icalcomponent_get_uid(event)) {
        auto found = overrides.find(uid);
        if (found != overrides.end())
            ex.starts.insert(found->second.begin(), found->second.end());
    }
    return ex;
}

void expandRecurring(icalcomponent* calendar, icalcomponent* event, const EventShape& shape, Zones& zones,
                     const Overrides& overrides, double from, double to, std::vector<Occurrence>& out)
{
    const Exclusions ex = exclusionsOf(calendar, event, shape, zones, overrides);
    std::map<double, Instance> found;   // by start: DTSTART, rules and RDATEs may name the same instance
    auto consider = [&](const icaltimetype& wall, const Instance& instance) {
        if (overlaps(instance, from, to) && !ex.excludes(wall, instance.start))
            found.emplace(instance.start, instance);
    };

    consider(shape.start, instanceAt(shape, shape.start, zones));

    const double length = shape.allDay ? shape.days * kSecondsPerDay : shape.seconds;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.freq == ICAL_NO_RECURRENCE)
            continue;
        icalrecur_iterator* it = icalrecur_iterator_new(rule, shape.start);
        if (!it)
            continue;
        // Skip ahead to the range where the rule allows it (a COUNT must be counted
        // from the start). The margin covers the instance length and a day of
        // zone offsets.
        const double skipTo = from - length - 2 * kSecondsPerDay;
        if (rule.count == 0 && skipTo > instanceAt(shape, shape.start, zones).start) {
            icaltimetype target = icaltime_from_timet_with_zone(static_cast<time_t>(skipTo), shape.allDay,
                                                                shape.zone ? shape.zone : zones.local());
            target.zone = shape.start.zone;
            icalrecur_iterator_set_start(it, target);
        }
        for (int i = 0; i < kMaxIterationsPerRule; ++i) {
            icaltimetype wall = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(wall))
                break;
            wall.is_date = shape.allDay;
            const Instance instance = instanceAt(shape, wall, zones);
            if (instance.start >= to)
                break;
            consider(wall, instance);
        }
        icalrecur_iterator_free(it);
    }

    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icaltimetype wall = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (icaltime_is_null_time(wall))
            continue;
        Instance instance;
        if (shape.allDay) {
            instance = instanceAt(shape, wall, zones);
        } else {
            const double start = absolute(wall, zones.zoneOf(calendar, p, wall));
            instance = {start, start + shape.seconds};
        }
        consider(wall, instance);
    }

    for (const auto& [start, instance] : found)
        out.push_back(describe(event, instance, shape.allDay));
}

bool hasRecurrence(icalcomponent* event)
{
    return icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
        icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
}

std::optional<double> timeOf(icalcomponent* calendar, icalcomponent* comp, icalproperty_kind kind, Zones& zones)
{
    icalproperty* prop = icalcomponent_get_first_property(comp, kind);
    if (!prop)
        return std::nullopt;
    const icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(prop));
    if (icaltime_is_null_time(t))
        return std::nullopt;
    return absolute(t, zones.zoneOf(calendar, prop, t));
}

icalcomponent* parseText(const std::string& text)
{
    prepareLibical();
    icalcomponent* root = icalparser_parse_string(text.c_str());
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

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}   // namespace

CalendarSource::~CalendarSource()
{
    for (icalcomponent* root : m_roots)
        icalcomponent_free(root);
}

bool CalendarSource::addFile(const std::string& file)
{
    std::string content;
    if (!readFile(file, content))
        return false;
    icalcomponent* root = parseText(content);
    if (!root)
        return false;
    m_roots.push_back(root);
    return true;
}

std::unique_ptr<CalendarSource> CalendarSource::open(const std::string& path)
{
    std::unique_ptr<CalendarSource> source(new CalendarSource);
    source->m_path = path;
    const std::string name = baseName(path);
    if (isDirectory(path)) {
        for (const std::string& entry : sortedEntries(path)) {
            const std::string file = path + "/" + entry;
            if (hasICSExtension(entry) && isRegularFile(file))
                source->addFile(file);
        }
        std::string displayName;
        if (readFile(path + "/displayname", displayName))
            displayName = trimmed(displayName);
        if (!displayName.empty()) {
            source->m_title = displayName;
        } else {
            std::optional<std::string> title;
            for (icalcomponent* root : source->m_roots) {
                if ((title = calendarName(root)))
                    break;
            }
            source->m_title = title ? *title : name;
        }
        return source;
    }
    if (!source->addFile(path))
        return nullptr;
    const std::optional<std::string> title = calendarName(source->m_roots.front());
    source->m_title = title ? *title : name.substr(0, name.size() - (hasICSExtension(name) ? 4 : 0));
    return source;
}

std::vector<std::unique_ptr<CalendarSource>> CalendarSource::scanFolder(const std::string& folder)
{
    std::vector<std::unique_ptr<CalendarSource>> sources;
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

std::vector<Occurrence> CalendarSource::eventsBetween(double from, double to, const std::string& localZone) const
{
    std::vector<Occurrence> out;
    if (to < from)
        return out;
    Zones zones(localZone);

    // Overrides first: a master's expansion leaves out the instances they replace.
    Overrides overrides;
    for (icalcomponent* root : m_roots) {
        forEachCalendar(root, [&](icalcomponent* calendar) {
            forEachComponent(calendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent* event) {
                icalproperty* rid = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
                const char* uid = icalcomponent_get_uid(event);
                if (!rid || !uid)
                    return;
                const icaltimetype t = icalproperty_get_recurrenceid(rid);
                if (!icaltime_is_null_time(t))
                    overrides[uid].insert(absolute(t, zones.zoneOf(calendar, rid, t)));
            });
        });
    }

    for (icalcomponent* root : m_roots) {
        forEachCalendar(root, [&](icalcomponent* calendar) {
            forEachComponent(calendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent* event) {
                EventShape shape;
                if (!shapeOf(calendar, event, zones, shape))
                    return;
                const bool isOverride = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
                if (!isOverride && hasRecurrence(event)) {
                    expandRecurring(calendar, event, shape, zones, overrides, from, to, out);
                    return;
                }
                const Instance instance = instanceAt(shape, shape.start, zones);
                if (overlaps(instance, from, to))
                    out.push_back(describe(event, instance, shape.allDay));
            });
        });
    }
    return out;
}

std::vector<Task> CalendarSource::tasks(const std::string& localZone) const
{
    std::vector<Task> out;
    Zones zones(localZone);
    for (icalcomponent* root : m_roots) {
        forEachCalendar(root, [&](icalcomponent* calendar) {
            forEachComponent(calendar, ICAL_VTODO_COMPONENT, [&](icalcomponent* todo) {
                // An override of a recurring task is the same task again.
                if (icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY))
                    return;
                Task task;
                task.title = propertyText(todo, ICAL_SUMMARY_PROPERTY);
                task.notes = propertyText(todo, ICAL_DESCRIPTION_PROPERTY);
                task.url = propertyText(todo, ICAL_URL_PROPERTY);
                task.uid = propertyText(todo, ICAL_UID_PROPERTY);
                if (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY))
                    task.priority = static_cast<unsigned>(std::max(0, icalproperty_get_priority(p)));
                task.due = timeOf(calendar, todo, ICAL_DUE_PROPERTY, zones);
                task.completed = timeOf(calendar, todo, ICAL_COMPLETED_PROPERTY, zones);
                bool done = task.completed.has_value();
                if (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_STATUS_PROPERTY))
                    done = done || icalproperty_get_status(p) == ICAL_STATUS_COMPLETED;
                if (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY))
                    done = done || icalproperty_get_percentcomplete(p) >= 100;
                task.isCompleted = done;
                out.push_back(std::move(task));
            });
        });
    }
    return out;
}

}   // namespace ICalBackend
