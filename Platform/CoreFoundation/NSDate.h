// NSDate / CFDate: a point in time as seconds since the reference date,
// 2001-01-01 00:00:00 UTC.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
constexpr NSTimeInterval NSTimeIntervalSince1970 = kCFAbsoluteTimeIntervalSince1970;

// The system clock (wall time, not monotonic), or the virtual time of a test
// (SystemClock.h).
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

class NSDate : public NSObject {
    NS_DECLARE_CLASS(NSDate, NSObject)
public:
    explicit NSDate(CFAbsoluteTime time) : m_time(time) {}
    NSDate();   // now

    // Convenience factories: autoreleased.
    static NSDate* date();
    static NSDate* dateWithTimeIntervalSinceNow(NSTimeInterval interval);
    static NSDate* dateWithTimeIntervalSince1970(NSTimeInterval interval);
    static NSDate* dateWithTimeIntervalSinceReferenceDate(NSTimeInterval interval);
    // The platform's far ends: 4001-01-01 and 0001-01-01 of the Julian calendar
    // (0000-12-30 in the proleptic Gregorian calendar that descriptions use).
    static NSDate* distantFuture();
    static NSDate* distantPast();

    NSTimeInterval timeIntervalSinceReferenceDate() const { return m_time; }
    NSTimeInterval timeIntervalSince1970() const;
    NSTimeInterval timeIntervalSinceNow() const;
    NSTimeInterval timeIntervalSinceDate(const NSDate* other) const;   // receiver minus other
    NSDate* dateByAddingTimeInterval(NSTimeInterval interval) const;   // autoreleased

    NSComparisonResult compare(const NSDate* other) const;
    // The receiver when the two are the same time.
    NSDate* earlierDate(const NSDate* other) const;
    NSDate* laterDate(const NSDate* other) const;
    BOOL isEqualToDate(const NSDate* other) const;

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    // "2001-01-01 00:00:00 +0000", in UTC as the platform prints dates.
    NSString* copyDescription() const override;
    CFTypeID cfTypeID() const override;

protected:
    ~NSDate() override;

private:
    CFAbsoluteTime m_time;
};

using CFDateRef = const NSDate*;

CFTypeID CFDateGetTypeID();
CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime time);   // +1
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date);
CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef date, CFDateRef other);
CFComparisonResult CFDateCompare(CFDateRef date, CFDateRef other, void* context);
