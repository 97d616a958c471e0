/*
 * Pairs a copied title with shared ownership of the parsed source, and gives both up before the
 * base class deallocates.
 */
#include "Platform/CalendarStore/CalCalendar.h"

#include "Platform/CalendarStore/ical/ICalCalendarSource.h"

NS_DEFINE_CLASS(CalCalendar, NSObject)

CalCalendar::CalCalendar(const NSString* title, std::shared_ptr<const ICalBackend::CalendarSource> source)
    : m_title(title ? title->copy() : nullptr),
      m_source(std::move(source))
{
}

void CalCalendar::dealloc()
{
    NSRelease(m_title);
    m_source.reset();
    NSObject::dealloc();
}
