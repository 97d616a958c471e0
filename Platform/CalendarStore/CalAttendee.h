// CalAttendee: one person invited to an event (an iCalendar ATTENDEE).
#pragma once

#include "Platform/CoreFoundation/NSString.h"

class CalAttendee : public NSObject {
    NS_DECLARE_CLASS(CalAttendee, NSObject)
public:
    // The store's side; nil when the attendee has no common name (CN).
    explicit CalAttendee(const NSString* commonName);

    NSString* commonName() const { return m_commonName; }

protected:
    void dealloc() override;

private:
    NSString* m_commonName;
};
