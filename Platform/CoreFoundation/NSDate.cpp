/*
 * Represents a point in time as one double, the seconds from the reference date, and offers it
 * both as object methods and as CF functions that forward to the same object. The factories
 * convert their argument to that base and autorelease the new object, while CFDateCreate hands its
 * object to the caller at +1. Comparison, equality and hashing work on the double itself. Calendar
 * fields appear just in the description, which goes through the 1970 epoch and gmtime_r.
 */
#include "Platform/CoreFoundation/NSDate.h"

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/SystemClock.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

NS_DEFINE_CLASS(NSDate, NSObject, NS_METHOD(NSDate, "compare:", compare),
                NS_METHOD(NSDate, "isEqualToDate:", isEqualToDate))

namespace {

// The platform's values: 4001-01-01 and Julian 0001-01-01, UTC.
constexpr CFAbsoluteTime kDistantFuture = 63113904000.0;
// 730,487 days before the reference date, two more than the 730,485 days (five 400-year Gregorian
// cycles) to the far future. Those two days are the Julian calendar's offset in year 1.
constexpr CFAbsoluteTime kDistantPast = -63114076800.0;

}   // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent()
{
    return SystemClock::absoluteTime();
}

NSDate::NSDate() : m_time(CFAbsoluteTimeGetCurrent()) {}

NSDate::~NSDate() = default;

NSDate* NSDate::date()
{
    return NSAutorelease(new NSDate);
}

NSDate* NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval interval)
{
    return NSAutorelease(new NSDate(CFAbsoluteTimeGetCurrent() + interval));
}

NSDate* NSDate::dateWithTimeIntervalSince1970(NSTimeInterval interval)
{
    // Shifts from the 1970 epoch to the reference date: an interval of 978307200 becomes a stored
    // time of 0.
    return NSAutorelease(new NSDate(interval - kCFAbsoluteTimeIntervalSince1970));
}

NSDate* NSDate::dateWithTimeIntervalSinceReferenceDate(NSTimeInterval interval)
{
    return NSAutorelease(new NSDate(interval));
}

NSDate* NSDate::distantFuture()
{
    return dateWithTimeIntervalSinceReferenceDate(kDistantFuture);
}

NSDate* NSDate::distantPast()
{
    return dateWithTimeIntervalSinceReferenceDate(kDistantPast);
}

NSTimeInterval NSDate::timeIntervalSince1970() const
{
    return m_time + kCFAbsoluteTimeIntervalSince1970;
}

NSTimeInterval NSDate::timeIntervalSinceNow() const
{
    // Positive for a date still to come. The clock is read on each call, so two calls on one date
    // can differ.
    return m_time - CFAbsoluteTimeGetCurrent();
}

NSTimeInterval NSDate::timeIntervalSinceDate(const NSDate* other) const
{
    // The other date must not be null here, nor in compare; the equality and earlier/later methods
    // do accept null.
    return m_time - other->m_time;
}

NSDate* NSDate::dateByAddingTimeInterval(NSTimeInterval interval) const
{
    return NSAutorelease(new NSDate(m_time + interval));
}

NSComparisonResult NSDate::compare(const NSDate* other) const
{
    if (m_time < other->m_time)
        return NSOrderedAscending;
    if (m_time > other->m_time)
        return NSOrderedDescending;
    return NSOrderedSame;
}

NSDate* NSDate::earlierDate(const NSDate* other) const
{
    // The strict comparison keeps the receiver on a tie, and a null argument also yields the
    // receiver. The result is one of the two existing objects, not retained for the caller.
    return const_cast<NSDate*>(other && other->m_time < m_time ? other : this);
}

NSDate* NSDate::laterDate(const NSDate* other) const
{
    return const_cast<NSDate*>(other && other->m_time > m_time ? other : this);
}

BOOL NSDate::isEqualToDate(const NSDate* other) const
{
    return other && other->m_time == m_time;
}

BOOL NSDate::isEqual(const NSObject* other) const
{
    // The cast gives null for a null argument or an object of another class, so both compare
    // unequal.
    auto date = dynamic_cast<const NSDate*>(other);
    return date && isEqualToDate(date);
}

NSUInteger NSDate::hash() const
{
    return std::hash<double>()(m_time + 0.0);   // + 0.0 folds -0.0 into 0.0, which compare equal
}

NSString* NSDate::copyDescription() const
{
    // Rounds down, not toward zero, so that times before 1970 fall in the right second: -0.5
    // becomes -1, printed as 1969-12-31 23:59:59, where a plain cast would give 0.
    double seconds = std::floor(m_time + kCFAbsoluteTimeIntervalSince1970);
    struct tm parts;
    std::memset(&parts, 0, sizeof parts);
    // Past a few hundred billion years gmtime gives up; so do we.
    bool valid = std::isfinite(seconds) && std::fabs(seconds) < 1e16;
    // The range is tested before the cast because converting a NaN, an infinity or a double too
    // large for the integer type is undefined in C++.
    auto time = valid ? static_cast<time_t>(seconds) : 0;
    char buffer[64];
    if (!valid || !gmtime_r(&time, &parts))
        return NSRetain(NSString::stringWithUTF8String("(invalid date)"));
    // The year is widened before 1900 is added, so a tm_year near the top of int cannot overflow.
    // A tm_year of 101 prints as 2001.
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d %02d:%02d:%02d +0000",
                  static_cast<long long>(parts.tm_year) + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return NSRetain(NSString::stringWithUTF8String(buffer));
}

CFTypeID NSDate::cfTypeID() const
{
    return kCFTypeIDDate;
}

CFTypeID CFDateGetTypeID()
{
    return kCFTypeIDDate;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime time)
{
    return new NSDate(time);
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date)
{
    return date->timeIntervalSinceReferenceDate();
}

CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef date, CFDateRef other)
{
    return date->timeIntervalSinceDate(other);
}

CFComparisonResult CFDateCompare(CFDateRef date, CFDateRef other, void*)
{
    return date->compare(other);
}
