#include "Platform/CalendarStore/CalEvent.h"

#include "Platform/CoreFoundation/NSArray.h"

NS_DEFINE_CLASS(CalEvent, CalCalendarItem)

using CalendarStoreDetail::assign;

CalEvent* CalEvent::event()
{
    return NSAutorelease(new CalEvent);
}

void CalEvent::setStartDate(NSDate* date)
{
    assign(m_startDate, date);
}

void CalEvent::setEndDate(NSDate* date)
{
    assign(m_endDate, date);
}

void CalEvent::setLocation(const NSString* location)
{
    CalendarStoreDetail::assignCopy(m_location, location);
}

void CalEvent::setAttendees(NSArray* attendees)
{
    assign(m_attendees, attendees);
}

void CalEvent::dealloc()
{
    NSRelease(m_startDate);
    NSRelease(m_endDate);
    NSRelease(m_location);
    NSRelease(m_attendees);
    CalCalendarItem::dealloc();
}
