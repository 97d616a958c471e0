// NSNumber / CFNumber and the booleans.
//
// A number keeps one of four stored types, as the platform does: small
// integers (8, 16, 32 bits) as SInt32, 64-bit integers as SInt64, and the two
// float sizes apart. CFNumberGetType answers the stored type. CFNumberGetValue
// converts to any requested type and answers true only when the conversion is
// exact. The booleans are an NSNumber subclass with their own CF type id.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

enum CFNumberType : CFIndex {
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
    kCFNumberCFIndexType = 14,
    kCFNumberNSIntegerType = 15,
    kCFNumberCGFloatType = 16,
    kCFNumberMaxType = 16,
};

class NSNumber : public NSObject {
    NS_DECLARE_CLASS(NSNumber, NSObject)
public:
    // The value at `valuePtr` read as `type`; an unknown type gives SInt32 0.
    NSNumber(CFNumberType type, const void* valuePtr);
    explicit NSNumber(int value);
    explicit NSNumber(long value);
    explicit NSNumber(long long value);
    explicit NSNumber(double value);
    explicit NSNumber(float value);

    // Convenience factories: autoreleased. numberWithBool answers the immortal booleans.
    static NSNumber* numberWithInt(int value);
    static NSNumber* numberWithLong(long value);
    static NSNumber* numberWithLongLong(long long value);
    static NSNumber* numberWithInteger(NSInteger value);
    static NSNumber* numberWithUnsignedInt(unsigned int value);   // stored as SInt64
    static NSNumber* numberWithUnsignedInteger(NSUInteger value);
    // Stored as SInt64; values past INT64_MAX keep their unsigned value (the
    // platform widens them) and convert to SInt64 as a lossy answer.
    static NSNumber* numberWithUnsignedLongLong(unsigned long long value);
    static NSNumber* numberWithFloat(float value);
    static NSNumber* numberWithDouble(double value);
    static NSNumber* numberWithBool(BOOL value);

    // C conversions; out-of-range floats saturate instead of being undefined.
    int intValue() const;
    long longValue() const;
    NSInteger integerValue() const;
    long long longLongValue() const;
    unsigned int unsignedIntValue() const;
    NSUInteger unsignedIntegerValue() const;
    unsigned long long unsignedLongLongValue() const;
    float floatValue() const;
    double doubleValue() const;
    BOOL boolValue() const;   // nonzero
    // Integers in decimal; floats in the shortest text that reads back to the same value.
    NSString* stringValue() const;   // autoreleased

    // Numeric order across stored types (and booleans as 0 and 1); NaN sorts first.
    NSComparisonResult compare(const NSNumber* other) const;
    BOOL isEqualToNumber(const NSNumber* other) const;

    CFNumberType storedType() const { return m_type; }
    bool isFloatType() const { return m_type == kCFNumberFloat32Type || m_type == kCFNumberFloat64Type; }
    // Converts into `type` at `valuePtr`; true when exact (see CFNumberGetValue).
    bool getValue(CFNumberType type, void* valuePtr) const;

    BOOL isEqual(const NSObject* other) const override;   // any NSNumber of the same value
    NSUInteger hash() const override;
    NSString* copyDescription() const override;   // the stringValue
    CFTypeID cfTypeID() const override;

protected:
    struct BooleanTag {};
    constexpr NSNumber(BooleanTag, bool value) : m_type(kCFNumberSInt32Type), m_int(value ? 1 : 0) {}
    ~NSNumber() override;

private:
    CFNumberType m_type;
    bool m_unsigned = false;   // an SInt64 past INT64_MAX, held as its unsigned bits
    union {
        int64_t m_int;   // SInt32 and SInt64
        double m_float;   // Float32 (exactly representable) and Float64
    };
};

using CFNumberRef = const NSNumber*;

CFTypeID CFNumberGetTypeID();
// +1. Types outside 1...16 give nil.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* valuePtr);
CFNumberType CFNumberGetType(CFNumberRef number);
CFIndex CFNumberGetByteSize(CFNumberRef number);
Boolean CFNumberIsFloatType(CFNumberRef number);
// Stores the value converted to `type` and answers true when nothing was lost:
// no truncation of a fraction, no overflow (the value then wraps or saturates),
// no lost float precision (a Float64 asked as Float32 stores the nearest float).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);
CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef other, void* context);

// --- Booleans ----------------------------------------------------------------

// The two boolean objects; never made by anyone else.
class NSCFBoolean : public NSNumber {
    NS_DECLARE_CLASS(NSCFBoolean, NSNumber)
public:
    constexpr explicit NSCFBoolean(bool value) : NSNumber(BooleanTag{}, value) {}

    NSString* copyDescription() const override;   // "1" or "0", as NSNumber's
    CFTypeID cfTypeID() const override;

protected:
    void dealloc() override;   // immortal: never freed
};

using CFBooleanRef = const NSCFBoolean*;

extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

CFTypeID CFBooleanGetTypeID();
Boolean CFBooleanGetValue(CFBooleanRef boolean);
