// CalCalendarStore: the user's calendars, events and tasks, read from the
// calendar folder with libical (ical/ICalCalendarSource.h has the details).
//
// The folder is $AGENDRIX_CALENDARS when set, else $XDG_DATA_HOME/calendars,
// else ~/.local/share/calendars. Each `.ics` file in it is one calendar, and
// each sub-folder of `.ics` files (a synced collection) is one calendar. A
// calendar's title is the X-WR-CALNAME of its file; for a folder, the text of
// its `displayname` file, else the first X-WR-CALNAME of its files; else the
// file name without `.ics` or the folder name. Files that hold no calendar,
// and events or tasks libical cannot read, are left out without a word.
// Calendars come in name order.
//
// A query reads the calendars' files again, one at a time, and keeps only
// what it answers. Cancelled events, instances and tasks (STATUS:CANCELLED)
// are left out. Its size and work are bounded (CalQueryLimits.h).
//
// Differences from the platform: the store reads the files, it does not watch
// them (it finds the calendars again only when the folder's path changes); it
// cannot save; and a predicate is a CalPredicate that only the store reads.
#pragma once

#include "Platform/CalendarStore/CalCalendar.h"
#include "Platform/CalendarStore/CalEvent.h"
#include "Platform/CalendarStore/CalTask.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDate.h"

// What a query asks for: the events of a time range, or tasks.
class CalPredicate : public NSObject {
    NS_DECLARE_CLASS(CalPredicate, NSObject)
public:
    enum class Kind { events, tasks, uncompletedTasks };
    CalPredicate(Kind kind, const NSDate* start, const NSDate* end, const NSArray* calendars);

    Kind kind() const { return m_kind; }
    NSDate* startDate() const { return m_start; }
    NSDate* endDate() const { return m_end; }
    NSArray* calendars() const { return m_calendars; }

protected:
    void dealloc() override;

private:
    Kind m_kind;
    NSDate* m_start;
    NSDate* m_end;
    NSArray* m_calendars;
};

class CalCalendarStore : public NSObject {
    NS_DECLARE_CLASS(CalCalendarStore, NSObject)
public:
    // The shared store, over the calendar folder; not owned by the caller.
    static CalCalendarStore* defaultCalendarStore();
    // Autoreleased: a store over the calendars of one folder, or over one
    // `.ics` file as its only calendar (not on the platform; for tools).
    static CalCalendarStore* calendarStoreWithPath(const NSString* path);

    // CalCalendars in name order; not owned by the caller.
    NSArray* calendars();

    // Autoreleased predicates.
    // The events (each instance of a recurring one) that overlap start..end,
    // in the given calendars. An end before the start finds nothing.
    static CalPredicate* eventPredicateWithStartDate(const NSDate* start, const NSDate* end, const NSArray* calendars);
    static CalPredicate* taskPredicateWithCalendars(const NSArray* calendars);
    static CalPredicate* taskPredicateWithUncompletedTasks(const NSArray* calendars);

    // Autoreleased arrays. Events in start order (equal starts keep the order of
    // the calendars, then of the files); tasks in the order of the calendars and
    // files. A calendar named twice counts once. nil for a predicate of the
    // other kind.
    NSArray* eventsWithPredicate(const CalPredicate* predicate);
    NSArray* tasksWithPredicate(const CalPredicate* predicate);
    // Whether the last event query met a bound of CalQueryLimits.h and so
    // answered fewer events than the calendars hold (not on the platform).
    BOOL lastQueryReachedLimit() const { return m_lastQueryReachedLimit; }

    // The calendar folder the store reads (the rule above).
    static NSString* calendarFolder();

protected:
    void dealloc() override;

private:
    CalCalendarStore() = default;
    NSString* m_fixedPath = nullptr;   // calendarStoreWithPath's; else the calendar folder
    NSString* m_folder = nullptr;
    NSArray* m_calendars = nullptr;
    BOOL m_lastQueryReachedLimit = NO;
};
