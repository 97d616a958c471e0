/*
 * Holds integers and floating-point values in one tagged object, converts them to any requested C
 * type, and orders, hashes and prints them so that equal values behave alike whatever type they
 * were stored as. Creation reduces the requested type to a storage kind, which fixes the stored
 * type and the union member in use; later code checks isFloatType before it reads that union. Most
 * accessors funnel through getValue, which also reports whether the conversion lost anything,
 * while equality rests on compare, and hash must agree with it. The two booleans are static
 * objects shared by every caller.
 */
#include "Platform/CoreFoundation/NSNumber.h"

#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

NS_DEFINE_CLASS(NSNumber, NSObject, NS_METHOD(NSNumber, "compare:", compare),
                NS_METHOD(NSNumber, "isEqualToNumber:", isEqualToNumber),
                NS_METHOD(NSNumber, "stringValue", stringValue), NS_METHOD(NSNumber, "intValue", intValue),
                NS_METHOD(NSNumber, "integerValue", integerValue), NS_METHOD(NSNumber, "boolValue", boolValue))

NS_DEFINE_CLASS(NSCFBoolean, NSNumber)

namespace {

using Int128 = __int128;

// What a requested type is, once the C types are resolved to their sizes (LP64).
enum class Kind { Int8, Int16, Int32, Int64, Float32, Float64, Invalid };

// Folds the C-named types onto fixed sizes, so the constructor and getValue need one case per
// size. A value outside the enumerators matches no case and falls out of the switch as Invalid.
Kind kindOf(CFNumberType type)
{
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return Kind::Int8;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return Kind::Int16;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return Kind::Int32;
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
        return Kind::Int64;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return Kind::Float32;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
        return Kind::Float64;
    }
    return Kind::Invalid;
}

// Writes the value even when it does not fit; only the return value tells the caller. As int8_t,
// 300 is 0x12C, so the low byte 0x2C is stored as 44 and the answer is false.
template <class T>
bool storeInteger(Int128 value, void* out)
{
    T result;
    bool exact = value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
    // Out of range wraps to the low bits, as a C cast does on the platform.
    result = static_cast<T>(static_cast<uint64_t>(value));
    std::memcpy(out, &result, sizeof result);
    return exact;
}

// Truncates toward zero and clamps, because casting an out-of-range double to an integer is
// undefined in C++. As int8_t, 127.9 stores 127 and answers false, 200.0 stores 127 and answers
// false, and NaN stores 0 and answers false.
template <class T>
bool storeIntegerFromFloat(double value, void* out)
{
    T result;
    bool exact;
    if (std::isnan(value)) {
        result = 0;
        exact = false;
    } else {
        double truncated = std::trunc(value);
        // The bounds as doubles: min is a power of two (exact); max + 1 is one too.
        constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
        // The maximum itself cannot serve as the bound: INT64_MAX has no exact double and would
        // round up to 2^63. Comparing with >= against max + 1 keeps 2^63 away from the cast below.
        constexpr double limit = -lowest;   // max + 1
        if (truncated < lowest) {
            result = std::numeric_limits<T>::min();
            exact = false;
        } else if (truncated >= limit) {
            result = std::numeric_limits<T>::max();
            exact = false;
        } else {
            result = static_cast<T>(truncated);
            // A dropped fraction is the only loss left here: 3.0 is exact, 3.5 stores 3 and is
            // not.
            exact = truncated == value;
        }
    }
    std::memcpy(out, &result, sizeof result);
    return exact;
}

// -1, 0, 1 for an integer against a double that is not NaN.
// The caller's value may not be aligned for its type.
template <class T>
T load(const void* valuePtr)
{
    T value;
    std::memcpy(&value, valuePtr, sizeof value);
    return value;
}

// Compares without turning the integer into a double, which would round large values and make
// neighbours look equal. The two range checks also catch the infinities, so the cast of the floor
// is defined; a NaN would pass both, so compare must rule it out first.
int compareIntegerToFloat(Int128 integer, double value)
{
    if (value >= 18446744073709551616.0)   // 2^64: past every integer we hold
        return -1;
    if (value < -9223372036854775808.0)
        return 1;
    // Using the floor makes the sign of the fraction irrelevant. For 3 against 3.5 the floor is 3,
    // the wholes match and the leftover fraction gives -1; for -3 against -3.5 the floor is -4, so
    // the integer is greater and the result is 1.
    double floor = std::floor(value);
    auto whole = static_cast<Int128>(floor);
    if (integer != whole)
        return integer < whole ? -1 : 1;
    return floor < value ? -1 : 0;
}

// Each step can be undone (xor with a shifted copy, multiplication by an odd constant), so
// different 64-bit inputs keep different results while NSUInteger is 64 bits wide.
NSUInteger mixHash(uint64_t bits)
{
    bits ^= bits >> 31;
    bits *= 0x7fb5d329728ea185ULL;
    bits ^= bits >> 27;
    return static_cast<NSUInteger>(bits);
}

// The shortest %g text that reads back to the same value, written out in
// full below 1e15 as the platform writes it ("10", not "1e+01").
void formatFloat(char* buffer, size_t size, double value, bool single)
{
    // Seventeen significant digits are enough to read any double back, so a number always returns
    // from inside the loop. NaN never equals itself; it runs through every precision and leaves
    // the last text in the buffer.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, size, "%.*g", precision, value);
        // A Float32 is tested as a float, otherwise the digits of its widened double would show:
        // 0.1f prints as "0.1", not "0.10000000149011612".
        if (single ? std::strtof(buffer, nullptr) == static_cast<float>(value)
                   : std::strtod(buffer, nullptr) == value) {
            const double magnitude = std::fabs(value);
            if (std::isfinite(value) && magnitude >= 1 && magnitude < 1e15 && std::strchr(buffer, 'e')) {
                // %g switches to an exponent when the precision is below the count of integer
                // digits, so the precision is raised to that count. 1200 first matches as
                // "1.2e+03" at precision 2; with 4 digits it becomes "1200".
                const int digits = int(std::floor(std::log10(magnitude))) + 1;
                std::snprintf(buffer, size, "%.*g", std::max(precision, digits), value);
            }
            return;
        }
    }
}

// Immortal and never destroyed: a union member's destructor is not run at exit.
union BooleanStorage {
    NSCFBoolean value;
    constexpr explicit BooleanStorage(bool flag) : value(flag) {}
    ~BooleanStorage() {}
};

// Constant initialization lets other static initializers use the booleans, whatever order the
// translation units start in.
constinit BooleanStorage g_true{true};
constinit BooleanStorage g_false{false};

[[maybe_unused]] const bool kBooleansImmortal = [] {
    g_true.value.makeImmortal();
    g_false.value.makeImmortal();
    return true;
}();

}   // namespace

constinit const CFBooleanRef kCFBooleanTrue = &g_true.value;
constinit const CFBooleanRef kCFBooleanFalse = &g_false.value;

// --- NSNumber ------------------------------------------------------------------

NSNumber::NSNumber(CFNumberType type, const void* valuePtr) : m_type(kCFNumberSInt32Type), m_int(0)
{
    // The integer cases up to 32 bits keep the SInt32 type set in the initializer list, so
    // CFNumberGetType does not report the narrower type asked for. Invalid leaves the number at 0.
    switch (kindOf(type)) {
    case Kind::Int8:
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): an SInt8 number is signed and extends as such.
        m_int = load<int8_t>(valuePtr);
        break;
    case Kind::Int16:
        m_int = load<int16_t>(valuePtr);
        break;
    case Kind::Int32:
        m_int = load<int32_t>(valuePtr);
        break;
    case Kind::Int64:
        m_type = kCFNumberSInt64Type;
        m_int = load<int64_t>(valuePtr);
        break;
    case Kind::Float32:
        m_type = kCFNumberFloat32Type;
        m_float = load<float>(valuePtr);
        break;
    case Kind::Float64:
        m_type = kCFNumberFloat64Type;
        m_float = load<double>(valuePtr);
        break;
    case Kind::Invalid:
        break;
    }
}

NSNumber::NSNumber(int value) : m_type(kCFNumberSInt32Type), m_int(value) {}
NSNumber::NSNumber(long value) : m_type(kCFNumberSInt64Type), m_int(value) {}
NSNumber::NSNumber(long long value) : m_type(kCFNumberSInt64Type), m_int(value) {}
NSNumber::NSNumber(double value) : m_type(kCFNumberFloat64Type), m_float(value) {}
NSNumber::NSNumber(float value) : m_type(kCFNumberFloat32Type), m_float(value) {}

NSNumber::~NSNumber() = default;

NSNumber* NSNumber::numberWithInt(int value)
{
    return NSAutorelease(new NSNumber(value));
}

NSNumber* NSNumber::numberWithLong(long value)
{
    return NSAutorelease(new NSNumber(value));
}

NSNumber* NSNumber::numberWithLongLong(long long value)
{
    return NSAutorelease(new NSNumber(value));
}

NSNumber* NSNumber::numberWithInteger(NSInteger value)
{
    return NSAutorelease(new NSNumber(value));
}

NSNumber* NSNumber::numberWithUnsignedInt(unsigned int value)
{
    // Widened first, so 4294967295 stays positive instead of becoming -1.
    return NSAutorelease(new NSNumber(static_cast<long long>(value)));
}

NSNumber* NSNumber::numberWithUnsignedInteger(NSUInteger value)
{
    return numberWithUnsignedLongLong(value);
}

NSNumber* NSNumber::numberWithUnsignedLongLong(unsigned long long value)
{
    auto number = new NSNumber(static_cast<long long>(value));
    // The cast keeps the 64 bits but may turn the sign: 2^63 is held as INT64_MIN with the flag
    // set, while 5 leaves it clear. Readers of m_int that care about magnitude must check this
    // flag.
    number->m_unsigned = value > static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    return NSAutorelease(number);
}

NSNumber* NSNumber::numberWithFloat(float value)
{
    return NSAutorelease(new NSNumber(value));
}

NSNumber* NSNumber::numberWithDouble(double value)
{
    return NSAutorelease(new NSNumber(value));
}

NSNumber* NSNumber::numberWithBool(BOOL value)
{
    // Nothing is allocated, so results can be compared by address with kCFBooleanTrue and
    // kCFBooleanFalse. The const_cast only fits the factory's return type.
    return const_cast<NSCFBoolean*>(value ? kCFBooleanTrue : kCFBooleanFalse);
}

// An inexact conversion still fills the output; only an Invalid type leaves it untouched. The
// accessors below rely on this when they pass an uninitialized local and ignore the answer.
bool NSNumber::getValue(CFNumberType type, void* valuePtr) const
{
    Kind kind = kindOf(type);
    if (!isFloatType()) {
        // 128 bits hold both the signed and the unsigned 64-bit range, so later checks need no
        // separate unsigned path.
        Int128 value = m_unsigned ? static_cast<Int128>(static_cast<uint64_t>(m_int)) : static_cast<Int128>(m_int);
        switch (kind) {
        case Kind::Int8:
            return storeInteger<int8_t>(value, valuePtr);
        case Kind::Int16:
            return storeInteger<int16_t>(value, valuePtr);
        case Kind::Int32:
            return storeInteger<int32_t>(value, valuePtr);
        case Kind::Int64:
            return storeInteger<int64_t>(value, valuePtr);
        case Kind::Float32: {
            auto result = static_cast<float>(value);
            std::memcpy(valuePtr, &result, sizeof result);
            // Converting back exposes rounding: 16777217 becomes 16777216 as a float and answers
            // false. The wide type matters here, since INT64_MAX rounds to 2^63, which would
            // overflow int64_t.
            return static_cast<Int128>(result) == value;
        }
        case Kind::Float64: {
            auto result = static_cast<double>(value);
            std::memcpy(valuePtr, &result, sizeof result);
            return static_cast<Int128>(result) == value;
        }
        case Kind::Invalid:
            return false;
        }
        return false;
    }
    double value = m_float;
    switch (kind) {
    case Kind::Int8:
        return storeIntegerFromFloat<int8_t>(value, valuePtr);
    case Kind::Int16:
        return storeIntegerFromFloat<int16_t>(value, valuePtr);
    case Kind::Int32:
        return storeIntegerFromFloat<int32_t>(value, valuePtr);
    case Kind::Int64:
        return storeIntegerFromFloat<int64_t>(value, valuePtr);
    case Kind::Float32: {
        float result;
        bool exact;
        // A finite value beyond the float range becomes an infinity and counts as lossy, whereas a
        // stored infinity takes the other branch and is exact.
        if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
            result = value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
            exact = false;
        } else {
            result = static_cast<float>(value);
            // NaN needs its own test because it would fail the equality check and be reported as
            // lost.
            exact = std::isnan(value) || static_cast<double>(result) == value;
        }
        std::memcpy(valuePtr, &result, sizeof result);
        return exact;
    }
    case Kind::Float64:
        std::memcpy(valuePtr, &value, sizeof value);
        return true;
    case Kind::Invalid:
        return false;
    }
    return false;
}

int NSNumber::intValue() const
{
    int32_t value;
    getValue(kCFNumberSInt32Type, &value);
    return value;
}

long NSNumber::longValue() const
{
    return longLongValue();
}

NSInteger NSNumber::integerValue() const
{
    return longLongValue();
}

long long NSNumber::longLongValue() const
{
    int64_t value;
    getValue(kCFNumberSInt64Type, &value);
    return value;
}

unsigned int NSNumber::unsignedIntValue() const
{
    // Keeps the low 32 bits of the 64-bit result, so -1 gives 4294967295.
    return static_cast<unsigned int>(unsignedLongLongValue());
}

NSUInteger NSNumber::unsignedIntegerValue() const
{
    return unsignedLongLongValue();
}

unsigned long long NSNumber::unsignedLongLongValue() const
{
    if (!isFloatType())
        return static_cast<uint64_t>(m_int);
    // Handles the range between 2^63 and 2^64, which the signed conversion would clamp. Negative
    // values go through longLongValue instead: -1.5 becomes -1 and then 2^64 - 1.
    if (m_float >= 0 && m_float < 18446744073709551616.0)
        return static_cast<unsigned long long>(m_float);
    return static_cast<unsigned long long>(longLongValue());
}

float NSNumber::floatValue() const
{
    float value;
    getValue(kCFNumberFloat32Type, &value);
    return value;
}

double NSNumber::doubleValue() const
{
    double value;
    getValue(kCFNumberFloat64Type, &value);
    return value;
}

BOOL NSNumber::boolValue() const
{
    return isFloatType() ? m_float != 0 : m_int != 0;
}

NSString* NSNumber::stringValue() const
{
    return NSAutorelease(copyDescription());
}

// Picks the comparison by the stored kinds: two integers in 128 bits, mixed pairs through
// compareIntegerToFloat, two floats directly. The other number is dereferenced at once, so it must
// not be null.
NSComparisonResult NSNumber::compare(const NSNumber* other) const
{
    auto order = [](int c) { return c < 0 ? NSOrderedAscending : c > 0 ? NSOrderedDescending : NSOrderedSame; };
    auto integer = [](const NSNumber* n) {
        return n->m_unsigned ? static_cast<Int128>(static_cast<uint64_t>(n->m_int)) : static_cast<Int128>(n->m_int);
    };
    if (!isFloatType() && !other->isFloatType()) {
        Int128 a = integer(this), b = integer(other);
        return order(a < b ? -1 : a > b ? 1 : 0);
    }
    // NaN is settled before any numeric comparison. Two NaNs count as the same, which gives
    // containers a consistent order and lets a NaN be found again as a key.
    bool aNaN = isFloatType() && std::isnan(m_float);
    bool bNaN = other->isFloatType() && std::isnan(other->m_float);
    if (aNaN || bNaN)
        return order(aNaN == bNaN ? 0 : aNaN ? -1 : 1);
    if (!isFloatType())
        return order(compareIntegerToFloat(integer(this), other->m_float));
    // The helper takes the integer first, so the operands are swapped and the sign is turned back.
    if (!other->isFloatType())
        return order(-compareIntegerToFloat(integer(other), m_float));
    return order(m_float < other->m_float ? -1 : m_float > other->m_float ? 1 : 0);
}

BOOL NSNumber::isEqualToNumber(const NSNumber* other) const
{
    return other && compare(other) == NSOrderedSame;
}

BOOL NSNumber::isEqual(const NSObject* other) const
{
    if (other == this)
        return true;
    // The cast yields null for nil and for objects of other classes. Booleans derive from
    // NSNumber, so the number 1 equals kCFBooleanTrue.
    auto number = dynamic_cast<const NSNumber*>(other);
    return number && compare(number) == NSOrderedSame;
}

NSUInteger NSNumber::hash() const
{
    // Equal values hash alike across stored types: integral values by their
    // integer, the rest by their bits as a double.
    if (!isFloatType())
        return mixHash(static_cast<uint64_t>(m_int));
    // All NaNs compare as the same whatever their payload bits, so they must share one hash.
    if (std::isnan(m_float))
        return mixHash(0x7ff8000000000000ULL);
    // The range is the one stored integers can cover, so 5.0 hashes as the integer 5 and -0.0 as
    // 0. It also keeps the infinities out of the casts.
    if (std::trunc(m_float) == m_float && m_float >= -9223372036854775808.0 && m_float < 18446744073709551616.0) {
        // A negative double cannot be cast straight to an unsigned type, so it passes through
        // int64_t, giving -1.0 the same bits as the integer -1.
        if (m_float < 0)
            return mixHash(static_cast<uint64_t>(static_cast<int64_t>(m_float)));
        return mixHash(static_cast<uint64_t>(m_float));
    }
    uint64_t bits;
    std::memcpy(&bits, &m_float, sizeof bits);
    return mixHash(bits);
}

NSString* NSNumber::copyDescription() const
{
    char buffer[64];
    if (!isFloatType())
        std::snprintf(buffer, sizeof buffer, m_unsigned ? "%llu" : "%lld", static_cast<long long>(m_int));
    else
        formatFloat(buffer, sizeof buffer, m_float, m_type == kCFNumberFloat32Type);
    // The caller owns the returned reference; stringValue balances it with an autorelease.
    return NSRetain(NSString::stringWithUTF8String(buffer));
}

CFTypeID NSNumber::cfTypeID() const
{
    return kCFTypeIDNumber;
}

// --- CFNumber ------------------------------------------------------------------

CFTypeID CFNumberGetTypeID()
{
    return kCFTypeIDNumber;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr)
{
    // Refused here because the constructor would turn an unknown type into 0 and would read
    // through a null pointer.
    if (kindOf(type) == Kind::Invalid || !valuePtr)
        return nullptr;
    return new NSNumber(type, valuePtr);
}

CFNumberType CFNumberGetType(CFNumberRef number)
{
    return number->storedType();
}

CFIndex CFNumberGetByteSize(CFNumberRef number)
{
    CFNumberType type = number->storedType();
    // Sizes follow the stored type, not the one given at creation: a number made from an SInt8
    // answers 4.
    return type == kCFNumberSInt32Type || type == kCFNumberFloat32Type ? 4 : 8;
}

Boolean CFNumberIsFloatType(CFNumberRef number)
{
    return number->isFloatType();
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr)
{
    return number->getValue(type, valuePtr);
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef other, void*)
{
    return number->compare(other);
}

// --- Booleans ------------------------------------------------------------------

NSString* NSCFBoolean::copyDescription() const
{
    return NSRetain(NSString::stringWithUTF8String(boolValue() ? "1" : "0"));
}

// This id is what tells a boolean from the number 1 or 0, since the two compare equal and print
// the same.
CFTypeID NSCFBoolean::cfTypeID() const
{
    return kCFTypeIDBoolean;
}

// The booleans sit in static storage, which must never be handed to delete.
void NSCFBoolean::dealloc() {}

CFTypeID CFBooleanGetTypeID()
{
    return kCFTypeIDBoolean;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
    return boolean->boolValue();
}
