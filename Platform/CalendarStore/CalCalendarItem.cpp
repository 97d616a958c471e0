/*
 * Stores the properties common to events and tasks through the slot helpers, so that each field
 * owns one reference, which dealloc gives back.
 */
#include "Platform/CalendarStore/CalCalendarItem.h"

#include "Platform/CalendarStore/CalCalendar.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreFoundation/RetainedSlot.h"

NS_DEFINE_CLASS(CalCalendarItem, NSObject)

void CalCalendarItem::setCalendar(CalCalendar* calendar)
{
    assignRetained(m_calendar, calendar);
}

void CalCalendarItem::setTitle(const NSString* title)
{
    assignCopied(m_title, title);
}

void CalCalendarItem::setNotes(const NSString* notes)
{
    assignCopied(m_notes, notes);
}

void CalCalendarItem::setUrl(NSURL* url)
{
    assignRetained(m_url, url);
}

// Kept apart from the URL object, because the text remains when no NSURL could be made from it.
void CalCalendarItem::setUrlText(const NSString* text)
{
    assignCopied(m_urlText, text);
}

void CalCalendarItem::setUid(const NSString* uid)
{
    assignCopied(m_uid, uid);
}

// Subclasses release their own fields first and end with this call.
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
