/*
 * Adds dates, place, attendees and the all-day flag to the common item. The store creates one
 * through event() and fills it with the setters.
 */
#include "Platform/CalendarStore/CalEvent.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/RetainedSlot.h"

NS_DEFINE_CLASS(CalEvent, CalCalendarItem)

CalEvent* CalEvent::event()
{
    return NSAutorelease(new CalEvent);
}

void CalEvent::setStartDate(NSDate* date)
{
    assignRetained(m_startDate, date);
}

void CalEvent::setEndDate(NSDate* date)
{
    assignRetained(m_endDate, date);
}

void CalEvent::setLocation(const NSString* location)
{
    assignCopied(m_location, location);
}

void CalEvent::setAttendees(NSArray* attendees)
{
    assignRetained(m_attendees, attendees);
}

// Releases the event's own objects before the base class releases the common ones and ends the
// object.
void CalEvent::dealloc()
{
    NSRelease(m_startDate);
    NSRelease(m_endDate);
    NSRelease(m_location);
    NSRelease(m_attendees);
    CalCalendarItem::dealloc();
}
