// CalCalendar: one calendar of the store, a `.ics` file or a folder of them
// (see CalCalendarStore.h for where its title comes from).
#pragma once

#include "Platform/CoreFoundation/NSString.h"

#include <memory>

namespace ICalBackend {
class CalendarSource;
}

class CalCalendar : public NSObject {
    NS_DECLARE_CLASS(CalCalendar, NSObject)
public:
    NSString* title() const { return m_title; }

    // The store's side: the parsed file or folder behind the calendar.
    CalCalendar(const NSString* title, std::shared_ptr<const ICalBackend::CalendarSource> source);
    const ICalBackend::CalendarSource* source() const { return m_source.get(); }

protected:
    void dealloc() override;

private:
    NSString* m_title;
    std::shared_ptr<const ICalBackend::CalendarSource> m_source;
};
