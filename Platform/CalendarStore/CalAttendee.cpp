/*
 * Keeps its own copy of an attendee's name and releases it on deallocation.
 */
#include "Platform/CalendarStore/CalAttendee.h"

NS_DEFINE_CLASS(CalAttendee, NSObject)

CalAttendee::CalAttendee(const NSString* commonName) : m_commonName(commonName ? commonName->copy() : nullptr) {}

void CalAttendee::dealloc()
{
    NSRelease(m_commonName);
    NSObject::dealloc();
}
