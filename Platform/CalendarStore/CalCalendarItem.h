// CalCalendarItem: what events and tasks share. Every property may be nil;
// the setters retain (strings are copied).
#pragma once

#include "Platform/CoreFoundation/NSString.h"

class CalCalendar;
class NSURL;

class CalCalendarItem : public NSObject {
    NS_DECLARE_CLASS(CalCalendarItem, NSObject)
public:
    CalCalendar* calendar() const { return m_calendar; }
    NSString* title() const { return m_title; }
    NSString* notes() const { return m_notes; }
    NSURL* url() const { return m_url; }
    NSString* uid() const { return m_uid; }
    // The URL as the file writes it, also where that is no valid URL and url()
    // is nil; nil when the item names none (not on the platform).
    NSString* urlText() const { return m_urlText; }

    void setCalendar(CalCalendar* calendar);
    void setTitle(const NSString* title);
    void setNotes(const NSString* notes);
    void setUrl(NSURL* url);
    void setUrlText(const NSString* text);
    // The platform assigns the UID itself; the store sets the file's.
    void setUid(const NSString* uid);

protected:
    CalCalendarItem() = default;
    void dealloc() override;

private:
    CalCalendar* m_calendar = nullptr;
    NSString* m_title = nullptr;
    NSString* m_notes = nullptr;
    NSURL* m_url = nullptr;
    NSString* m_urlText = nullptr;
    NSString* m_uid = nullptr;
};
