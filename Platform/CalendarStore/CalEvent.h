// CalEvent: one occurrence of an event. A recurring event gives one CalEvent
// per instance, each with that instance's dates.
//
// An all-day event starts at local midnight of its first day and ends at
// local midnight after its last day (iCalendar's exclusive DTEND).
#pragma once

#include "Platform/CalendarStore/CalCalendarItem.h"
#include "Platform/CoreFoundation/NSDate.h"

class NSArray;

class CalEvent : public CalCalendarItem {
    NS_DECLARE_CLASS(CalEvent, CalCalendarItem)
public:
    CalEvent() = default;
    static CalEvent* event();   // autoreleased, every property nil or NO

    NSDate* startDate() const { return m_startDate; }
    NSDate* endDate() const { return m_endDate; }
    BOOL isAllDay() const { return m_isAllDay; }
    NSString* location() const { return m_location; }
    // CalAttendees; nil when the event names none.
    NSArray* attendees() const { return m_attendees; }

    void setStartDate(NSDate* date);
    void setEndDate(NSDate* date);
    void setIsAllDay(BOOL allDay) { m_isAllDay = allDay; }
    void setLocation(const NSString* location);
    // Read-only on the platform; the store fills it from the file.
    void setAttendees(NSArray* attendees);

protected:
    void dealloc() override;

private:
    NSDate* m_startDate = nullptr;
    NSDate* m_endDate = nullptr;
    BOOL m_isAllDay = NO;
    NSString* m_location = nullptr;
    NSArray* m_attendees = nullptr;
};
