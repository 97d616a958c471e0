// NSTimeZone: a named time zone (an Olson name such as "Europe/Berlin") and
// the system time zone, backed by ICU's zone data.
//
// The system time zone comes from $TZ when it is set (":Area/City" and paths
// into a zoneinfo folder name their zone; the empty value is UTC, as POSIX
// says), else from the /etc/localtime link, else /etc/timezone, else ICU's
// own host detection. A name ICU does not know (a POSIX rule such as
// "CET-1CEST") is replaced by what ICU detects for the host, or "GMT".
// Like the platform, the answer is kept until resetSystemTimeZone.
#pragma once

#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSString.h"

#include <string>

class NSTimeZone : public NSObject {
    NS_DECLARE_CLASS(NSTimeZone, NSObject)
public:
    // Not owned by the caller; valid until resetSystemTimeZone (retain to keep it longer).
    static NSTimeZone* systemTimeZone();
    static void resetSystemTimeZone();
    // The zone the process uses by default: the one set with
    // setDefaultTimeZone, else the system time zone. Not owned by the caller;
    // valid until the next setDefaultTimeZone or resetSystemTimeZone.
    static NSTimeZone* defaultTimeZone();
    // Retains the zone; nil goes back to following the system time zone.
    static void setDefaultTimeZone(NSTimeZone* timeZone);
    // Autoreleased; nil for a name ICU does not know.
    static NSTimeZone* timeZoneWithName(const NSString* name);

    NSString* name() const { return m_name; }
    // Offset from UTC at that moment, daylight saving included.
    NSInteger secondsFromGMTForDate(const NSDate* date) const;

    // The zone name the rules above take from the environment, before the check
    // against ICU's names (for tests).
    static std::string systemTimeZoneNameFromEnvironment();

    NSString* copyDescription() const override;

protected:
    void dealloc() override;

private:
    explicit NSTimeZone(const NSString* name);
    NSString* m_name;
};
