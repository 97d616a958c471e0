#include "Platform/CalendarStore/CalCalendarItem.h"

#include "Platform/CalendarStore/CalCalendar.h"
#include "Platform/CoreFoundation/NSURL.h"

NS_DEFINE_CLASS(CalCalendarItem, NSObject)

namespace CalendarStoreDetail {

void assignCopy(NSString*& slot, const NSString* value)
{
    NSString* old = slot;
    slot = value ? value->copy() : nullptr;
    NSRelease(old);
}

}   // namespace CalendarStoreDetail

using CalendarStoreDetail::assign;
using CalendarStoreDetail::assignCopy;

void CalCalendarItem::setCalendar(CalCalendar* calendar)
{
    assign(m_calendar, calendar);
}

void CalCalendarItem::setTitle(const NSString* title)
{
    assignCopy(m_title, title);
}

void CalCalendarItem::setNotes(const NSString* notes)
{
    assignCopy(m_notes, notes);
}

void CalCalendarItem::setUrl(NSURL* url)
{
    assign(m_url, url);
}

void CalCalendarItem::setUrlText(const NSString* text)
{
    assignCopy(m_urlText, text);
}

void CalCalendarItem::setUid(const NSString* uid)
{
    assignCopy(m_uid, uid);
}

void CalCalendarItem::dealloc()
{
    NSRelease(m_calendar);
    NSRelease(m_title);
    NSRelease(m_notes);
    NSRelease(m_url);
    NSRelease(m_urlText);
    NSRelease(m_uid);
    NSObject::dealloc();
}
