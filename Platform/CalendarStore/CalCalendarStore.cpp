/*
 * Turns calendar files into platform-style objects. calendars() scans the folder once and keeps
 * the list until the path changes; a caller puts calendars from that list into a predicate and
 * hands it to one of the two query methods. These reduce the predicate's list to distinct
 * calendars, let the ICalBackend classes do the reading, and copy the plain results into new
 * CalEvent or CalTask objects. The store itself keeps only the scanned list, its path and the
 * limit flag of the last event query.
 */
#include "Platform/CalendarStore/CalCalendarStore.h"

#include "Platform/CalendarStore/CalAttendee.h"
#include "Platform/CalendarStore/ical/ICalCalendarSource.h"
#include "Platform/CalendarStore/ical/ICalEventQuery.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSTimeZone.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

NS_DEFINE_CLASS(CalPredicate, NSObject)
NS_DEFINE_CLASS(CalCalendarStore, NSObject)

namespace {

// Autoreleased; nil for no text. Bytes that are not UTF-8 become U+FFFD.
NSString* stringFrom(const std::optional<std::string>& text)
{
    // Text that is present but empty becomes an empty string, not nil.
    if (!text)
        return nullptr;
    return NSString::stringWithQString(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
}

NSURL* urlFrom(const NSString* text)
{
    return text ? NSURL::URLWithString(text) : nullptr;
}

NSDate* dateFrom(double secondsSince1970)
{
    return NSDate::dateWithTimeIntervalSince1970(secondsSince1970);
}

double secondsSince1970(const NSDate* date)
{
    return date->timeIntervalSince1970();
}

// The predicate's calendars, each once, in order.
std::vector<CalCalendar*> distinctCalendars(const NSArray* calendars)
{
    // Two entries count as the same calendar only when they are the same object; equal titles do
    // not matter. Null entries, objects of another class and calendars without a source are
    // skipped. The pointers are not retained, so the predicate's array must stay alive while they
    // are in use.
    std::vector<CalCalendar*> result;
    std::set<const NSObject*> seen;
    if (!calendars)
        return result;
    for (id object : *calendars) {
        auto* calendar = static_cast<CalCalendar*>(object);
        if (object && object->isKindOfClass(CalCalendar::classObject()) && calendar->source() &&
            seen.insert(object).second)
            result.push_back(calendar);
    }
    return result;
}

std::string localZoneName()
{
    return NSTimeZone::systemTimeZone()->name()->UTF8String();
}

}   // namespace

// The array is copied so that later changes to a caller's mutable array do not alter the
// predicate. Task predicates pass null for both dates.
CalPredicate::CalPredicate(Kind kind, const NSDate* start, const NSDate* end, const NSArray* calendars)
    : m_kind(kind),
      m_start(NSRetain(const_cast<NSDate*>(start))),
      m_end(NSRetain(const_cast<NSDate*>(end))),
      m_calendars(calendars ? calendars->copy() : nullptr)
{
}

void CalPredicate::dealloc()
{
    NSRelease(m_start);
    NSRelease(m_end);
    NSRelease(m_calendars);
    NSObject::dealloc();
}

CalCalendarStore* CalCalendarStore::defaultCalendarStore()
{
    // Made on the first call; the reference from new is kept for the life of the program.
    static CalCalendarStore* const store = new CalCalendarStore;
    return store;
}

void CalCalendarStore::dealloc()
{
    NSRelease(m_folder);
    NSRelease(m_fixedPath);
    NSRelease(m_calendars);
    NSObject::dealloc();
}

NSString* CalCalendarStore::calendarFolder()
{
    const char* chosen = std::getenv("AGENDRIX_CALENDARS");
    // An empty variable counts as unset.
    if (chosen && *chosen)
        return NSString::stringWithUTF8String(chosen);
    // The XDG rule: a relative XDG_DATA_HOME is to be ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return NSString::stringWithFormat("%s/calendars", data);
    const char* home = std::getenv("HOME");
    return NSString::stringWithFormat("%s/.local/share/calendars", home ? home : "");
}

CalCalendarStore* CalCalendarStore::calendarStoreWithPath(const NSString* path)
{
    auto* store = new CalCalendarStore;
    // A null path is stored as an empty string, because calendars() takes a null m_fixedPath to
    // mean the user's calendar folder.
    store->m_fixedPath = path ? path->copy() : NSString::string()->copy();
    return NSAutorelease(store);
}

NSArray* CalCalendarStore::calendars()
{
    // Without a fixed path the folder is worked out on each call, so a change of the environment
    // variables leads to a new scan.
    NSString* folder = m_fixedPath ? m_fixedPath : calendarFolder();
    if (m_calendars && m_folder && m_folder->isEqualToString(folder))
        return m_calendars;

    auto* calendars = new NSMutableArray;
    for (auto& source : ICalBackend::CalendarSource::scanFolder(folder->UTF8String())) {
        std::shared_ptr<const ICalBackend::CalendarSource> shared(std::move(source));
        auto* calendar = new CalCalendar(stringFrom(shared->title()), shared);
        calendars->addObject(calendar);
        // The array holds its own reference, so the one from new is given back.
        calendar->release();
    }
    // The old list goes only after the new one is complete. A caller that wants an earlier list to
    // outlive a rescan has to retain it.
    NSRelease(m_calendars);
    NSRelease(m_folder);
    m_calendars = calendars;
    m_folder = folder->copy();
    return m_calendars;
}

CalPredicate* CalCalendarStore::eventPredicateWithStartDate(const NSDate* start, const NSDate* end,
                                                            const NSArray* calendars)
{
    return NSAutorelease(new CalPredicate(CalPredicate::Kind::events, start, end, calendars));
}

CalPredicate* CalCalendarStore::taskPredicateWithCalendars(const NSArray* calendars)
{
    return NSAutorelease(new CalPredicate(CalPredicate::Kind::tasks, nullptr, nullptr, calendars));
}

CalPredicate* CalCalendarStore::taskPredicateWithUncompletedTasks(const NSArray* calendars)
{
    return NSAutorelease(new CalPredicate(CalPredicate::Kind::uncompletedTasks, nullptr, nullptr, calendars));
}

NSArray* CalCalendarStore::eventsWithPredicate(const CalPredicate* predicate)
{
    if (!predicate || predicate->kind() != CalPredicate::Kind::events || !predicate->startDate() ||
        !predicate->endDate())
        return nullptr;
    // The position in this vector is the number given to addCalendar, and it comes back as
    // instance.calendar below. The vector must therefore not change between the two loops.
    const std::vector<CalCalendar*> calendars = distinctCalendars(predicate->calendars());
    ICalBackend::EventQuery query(secondsSince1970(predicate->startDate()), secondsSince1970(predicate->endDate()),
                                  localZoneName());
    for (size_t i = 0; i < calendars.size(); ++i)
        query.addCalendar(*calendars[i]->source(), static_cast<uint32_t>(i));
    // Read after the last calendar is added, so that it covers the whole query. A predicate
    // refused above leaves the earlier value in place.
    m_lastQueryReachedLimit = query.reachedLimit();

    // The instances of one event share its texts.
    struct Shared {
        NSString* title = nullptr;
        NSString* location = nullptr;
        NSString* notes = nullptr;
        NSURL* url = nullptr;
        NSString* urlText = nullptr;
        NSString* uid = nullptr;
        NSArray* attendees = nullptr;
        bool made = false;
    };
    std::vector<Shared> shared;
    // Builds an event's texts when its first instance turns up and reuses them for the others. The
    // returned reference holds only until the next call, since resize may move the elements.
    auto sharedOf = [&](uint32_t index) -> const Shared& {
        if (shared.size() <= index)
            shared.resize(index + 1);
        Shared& s = shared[index];
        // A flag is needed because every text may rightly be nil.
        if (s.made)
            return s;
        const ICalBackend::EventDetails& d = query.details(index);
        s.title = stringFrom(d.title);
        s.location = stringFrom(d.location);
        s.notes = stringFrom(d.notes);
        // The text is set first because the URL is made from it; when that fails, url stays nil
        // and the text is still reported.
        s.urlText = stringFrom(d.url);
        s.url = urlFrom(s.urlText);
        s.uid = stringFrom(d.uid);
        if (d.attendees) {
            auto* attendees = NSMutableArray::array();
            for (const ICalBackend::Attendee& a : *d.attendees) {
                auto* attendee = new CalAttendee(stringFrom(a.commonName));
                attendees->addObject(attendee);
                attendee->release();
            }
            s.attendees = attendees;
        }
        s.made = true;
        return s;
    };

    // Carries the start as a plain number so that sorting need not ask the event's date object.
    struct Found {
        double start;
        CalEvent* event;
    };
    std::vector<Found> found;
    found.reserve(query.instances().size());
    for (const ICalBackend::EventQuery::Instance& instance : query.instances()) {
        const Shared& s = sharedOf(instance.event);
        CalEvent* event = CalEvent::event();
        event->setCalendar(calendars[instance.calendar]);
        event->setTitle(s.title);
        event->setLocation(s.location);
        event->setNotes(s.notes);
        event->setUrl(s.url);
        event->setUrlText(s.urlText);
        event->setUid(s.uid);
        event->setStartDate(dateFrom(instance.start));
        event->setEndDate(dateFrom(instance.end));
        event->setIsAllDay(instance.allDay);
        event->setAttendees(s.attendees);
        found.push_back({instance.start, event});
    }
    // Stable, so that instances with equal starts stay in the order the query found them.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.start < b.start; });

    auto* events = NSMutableArray::arrayWithCapacity(found.size());
    for (const Found& f : found)
        events->addObject(f.event);
    return events;
}

NSArray* CalCalendarStore::tasksWithPredicate(const CalPredicate* predicate)
{
    if (!predicate || predicate->kind() == CalPredicate::Kind::events)
        return nullptr;
    // Both task kinds take the same path; this flag is their only difference.
    const bool uncompletedOnly = predicate->kind() == CalPredicate::Kind::uncompletedTasks;
    const std::string zone = localZoneName();

    auto* tasks = NSMutableArray::array();
    for (CalCalendar* calendar : distinctCalendars(predicate->calendars())) {
        for (const ICalBackend::Task& t : calendar->source()->tasks(zone)) {
            if (uncompletedOnly && t.isCompleted)
                continue;
            CalTask* task = CalTask::task();
            task->setCalendar(calendar);
            task->setTitle(stringFrom(t.title));
            task->setNotes(stringFrom(t.notes));
            NSString* urlText = stringFrom(t.url);
            task->setUrl(urlFrom(urlText));
            task->setUrlText(urlText);
            task->setUid(stringFrom(t.uid));
            task->setPriority(t.priority);
            // Tested as an optional, not as a number: a due time of 0 seconds is a real date in
            // 1970.
            task->setDueDate(t.due ? dateFrom(*t.due) : nullptr);
            task->setIsCompleted(t.isCompleted);
            task->setCompletedDate(t.completed ? dateFrom(*t.completed) : nullptr);
            tasks->addObject(task);
        }
    }
    return tasks;
}
