/*
 * Works out the host's time zone name, checks it against ICU and answers GMT offsets for named
 * zones. The system zone is resolved on first use from the TZ variable, the /etc/localtime link,
 * /etc/timezone and finally ICU's own detection, then cached until it is reset. A default zone,
 * once set, takes precedence over the system one. One mutex guards both globals. An object stores
 * just the name, so an ICU zone is built anew for each offset query.
 */
#include "Platform/Foundation/NSTimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <unistd.h>

NS_DEFINE_CLASS(NSTimeZone, NSObject)

namespace {

std::mutex g_systemTimeZoneLock;
NSTimeZone* g_systemTimeZone = nullptr;
NSTimeZone* g_defaultTimeZone = nullptr;   // set by setDefaultTimeZone only

// "/usr/share/zoneinfo/Europe/Berlin" and "../usr/share/zoneinfo/posix/Europe/Berlin"
// name "Europe/Berlin"; other text is taken as it is.
std::string zoneNameFromPath(const std::string& path)
{
    const std::string marker = "zoneinfo/";
    const size_t at = path.rfind(marker);
    if (at == std::string::npos)
        return path;
    std::string name = path.substr(at + marker.size());
    for (const char* prefix : {"posix/", "right/"}) {
        if (name.rfind(prefix, 0) == 0)
            name.erase(0, std::char_traits<char>::length(prefix));
    }
    return name;
}

bool icuKnows(const std::string& name)
{
    // ICU answers an unrecognised name with its unknown zone, not with null, so the comparison
    // below is what rejects a bad name.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    return zone && *zone != icu::TimeZone::getUnknown();
}

std::string icuHostZoneName()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    std::string name;
    if (zone && *zone != icu::TimeZone::getUnknown()) {
        icu::UnicodeString id;
        zone->getID(id).toUTF8String(name);
    }
    return name;
}

}   // namespace

NSTimeZone::NSTimeZone(const NSString* name) : m_name(name->copy()) {}

void NSTimeZone::dealloc()
{
    NSRelease(m_name);
    NSObject::dealloc();
}

std::string NSTimeZone::systemTimeZoneNameFromEnvironment()
{
    if (const char* tz = std::getenv("TZ")) {
        std::string value = tz;
        if (!value.empty() && value[0] == ':')
            value.erase(0, 1);
        // A TZ that is set but empty, or just ":", means UTC and ends the search; ":Europe/Berlin"
        // gives "Europe/Berlin".
        return value.empty() ? std::string("UTC") : zoneNameFromPath(value);
    }
    char link[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t n = readlink("/etc/localtime", link, sizeof link - 1);
    if (n > 0)
        return zoneNameFromPath(std::string(link, static_cast<size_t>(n)));
    std::ifstream file("/etc/timezone");
    std::string line;
    if (file && std::getline(file, line) && !line.empty())
        return line;
    return icuHostZoneName();
}

NSTimeZone* NSTimeZone::systemTimeZone()
{
    std::lock_guard<std::mutex> lock(g_systemTimeZoneLock);
    if (!g_systemTimeZone) {
        std::string name = systemTimeZoneNameFromEnvironment();
        if (!icuKnows(name))
            name = icuHostZoneName();
        // ICU names a host zone it could not place after TZ itself, with a fixed offset.
        if (name.empty() || !icuKnows(name))
            name = "GMT";
        g_systemTimeZone = new NSTimeZone(NSString::stringWithUTF8String(name.c_str()));
    }
    return g_systemTimeZone;
}

void NSTimeZone::resetSystemTimeZone()
{
    std::lock_guard<std::mutex> lock(g_systemTimeZoneLock);
    NSRelease(std::exchange(g_systemTimeZone, nullptr));
}

NSTimeZone* NSTimeZone::defaultTimeZone()
{
    {
        // The lock must be dropped before systemTimeZone, which takes the same non-recursive
        // mutex.
        std::lock_guard<std::mutex> lock(g_systemTimeZoneLock);
        if (g_defaultTimeZone)
            return g_defaultTimeZone;
    }
    return systemTimeZone();
}

void NSTimeZone::setDefaultTimeZone(NSTimeZone* timeZone)
{
    std::lock_guard<std::mutex> lock(g_systemTimeZoneLock);
    // The new zone is retained before the old one is released, so setting the current default
    // again cannot free it.
    NSTimeZone* old = std::exchange(g_defaultTimeZone, NSRetain(timeZone));
    NSRelease(old);
}

NSTimeZone* NSTimeZone::timeZoneWithName(const NSString* name)
{
    if (!name || !icuKnows(name->UTF8String()))
        return nullptr;
    return NSAutorelease(new NSTimeZone(name));
}

NSInteger NSTimeZone::secondsFromGMTForDate(const NSDate* date) const
{
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(m_name->UTF8String())));
    // ICU counts milliseconds from 1970, NSDate seconds from 2001: an interval of 0 becomes
    // 978307200000. A nil date means the start of 1970, not now.
    const UDate when = date ? (date->timeIntervalSinceReferenceDate() + kCFAbsoluteTimeIntervalSince1970) * 1000.0 : 0;
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // false marks the time as UTC, not local. Both offsets come back in milliseconds: Berlin in
    // summer gives 3600000 + 3600000, so 7200 seconds.
    zone->getOffset(when, false, raw, dst, status);
    return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

NSString* NSTimeZone::copyDescription() const
{
    return NSRetain(m_name);
}
