/*
 * Covers how numbers are stored, converted, compared and printed, together with the boolean and
 * null singletons. Numbers are built through CFNumberCreate or the NSNumber factories and read
 * back through either interface, since both work on the same objects. Most checks are tables whose
 * rows sit at the edges where a type loses range or precision. A common theme is that comparison,
 * equality and hash go by numeric value, while conversion and text also depend on the stored type.
 */
#include "Platform/CoreFoundation/NSNumber.h"

#include "Platform/CoreFoundation/NSNull.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The pointer must refer to a value of the C type that the number type names, because the create
// call reads that many bytes from it. The returned wrapper owns the new reference, so callers need
// no release.
CFRef<CFNumberRef> makeNumber(CFNumberType type, const void* value)
{
    return CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, type, value));
}

CFRef<CFNumberRef> makeInt64(int64_t value)
{
    return makeNumber(kCFNumberSInt64Type, &value);
}

CFRef<CFNumberRef> makeDouble(double value)
{
    return makeNumber(kCFNumberFloat64Type, &value);
}

CFRef<CFNumberRef> makeFloat(float value)
{
    return makeNumber(kCFNumberFloat32Type, &value);
}

}   // namespace

TEST(NSNumberTest, StoredTypeFollowsTheSizeOfTheRequestedType)
{
    // The created type is what the caller asks for, and the stored type is what the number reports
    // afterwards. Integers below 32 bits widen to SInt32, and the C-named types map to the fixed
    // type of the same size.
    struct Case {
        CFNumberType created;
        CFNumberType stored;
        CFIndex byteSize;
    };
    const Case cases[] = {
        {kCFNumberSInt8Type, kCFNumberSInt32Type, 4},     {kCFNumberSInt16Type, kCFNumberSInt32Type, 4},
        {kCFNumberSInt32Type, kCFNumberSInt32Type, 4},    {kCFNumberSInt64Type, kCFNumberSInt64Type, 8},
        {kCFNumberFloat32Type, kCFNumberFloat32Type, 4},  {kCFNumberFloat64Type, kCFNumberFloat64Type, 8},
        {kCFNumberCharType, kCFNumberSInt32Type, 4},      {kCFNumberShortType, kCFNumberSInt32Type, 4},
        {kCFNumberIntType, kCFNumberSInt32Type, 4},       {kCFNumberLongType, kCFNumberSInt64Type, 8},
        {kCFNumberLongLongType, kCFNumberSInt64Type, 8},  {kCFNumberFloatType, kCFNumberFloat32Type, 4},
        {kCFNumberDoubleType, kCFNumberFloat64Type, 8},   {kCFNumberCFIndexType, kCFNumberSInt64Type, 8},
        {kCFNumberNSIntegerType, kCFNumberSInt64Type, 8}, {kCFNumberCGFloatType, kCFNumberFloat64Type, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.created);
        // One zeroed buffer serves every row: eight bytes hold the widest type, and the alignment
        // suits it too.
        alignas(8) unsigned char buffer[8] = {};
        buffer[0] = 7;   // 7 in the low byte reads as 7 for every little-endian integer size
        // A floating-point 7 has a different bit pattern from the integer, so the buffer is
        // refilled in the right format before it is read.
        if (c.stored == kCFNumberFloat32Type) {
            float v = 7;
            std::memcpy(buffer, &v, sizeof v);
        } else if (c.stored == kCFNumberFloat64Type) {
            double v = 7;
            std::memcpy(buffer, &v, sizeof v);
        }
        auto number = makeNumber(c.created, buffer);
        ASSERT_TRUE(number);
        EXPECT_EQ(CFNumberGetType(number), c.stored);
        EXPECT_EQ(CFNumberGetByteSize(number), c.byteSize);
        EXPECT_EQ(CFNumberIsFloatType(number) != 0,
                  c.stored == kCFNumberFloat32Type || c.stored == kCFNumberFloat64Type);
        EXPECT_EQ(number->intValue(), 7);
    }

    // Valid type codes run from 1 to 16, so 0 and 17 are the nearest invalid ones on each side;
    // both give null instead of a number.
    int zero = 0;
    EXPECT_EQ(CFNumberCreate(nullptr, static_cast<CFNumberType>(0), &zero), nullptr);
    EXPECT_EQ(CFNumberCreate(nullptr, static_cast<CFNumberType>(17), &zero), nullptr);
}

TEST(NSNumberTest, GetValueAnswersTrueExactlyWhenTheConversionIsExact)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Selects which helper builds the number, and so which stored type the conversion starts from.
    enum class Source { Int64, Float32, Float64 };
    struct Case {
        const char* name;
        Source source;
        double value;   // the stored value (Int64 sources take it as an integer)
        CFNumberType asked;
        // This is the expected return value, not a sign that nothing was written: an inexact
        // conversion still stores its result, as the rows with both false and a checked value
        // show.
        bool exact;
        double expected;   // what lands in the out value, read back as a double
        // False where the row leaves the output unchecked. That includes NaN, which never compares
        // equal, even to itself.
        bool checkValue;
    };
    // Examples of the rules: 300 is 256 + 44, so its low byte reads as 44; 2^40 has 32 zero low
    // bits, so SInt32 gets 0; 2^24+1 needs 25 significant bits, one more than a float has, and
    // rounds to 16777216. Powers of two such as 2^40 fit a float exactly despite their size. 3.7
    // loses its fraction and gives 3, but 3.0 converts exactly.
    const Case cases[] = {
        {"300 as SInt8 wraps", Source::Int64, 300, kCFNumberSInt8Type, false, 44, true},
        {"300 as SInt16", Source::Int64, 300, kCFNumberSInt16Type, true, 300, true},
        {"-1 as SInt8", Source::Int64, -1, kCFNumberCharType, true, -1, true},
        {"2^40 as SInt32", Source::Int64, 1099511627776.0, kCFNumberSInt32Type, false, 0, true},
        {"2^40 as Float32", Source::Int64, 1099511627776.0, kCFNumberFloat32Type, true, 1099511627776.0, true},
        {"2^24+1 as Float32", Source::Int64, 16777217, kCFNumberFloat32Type, false, 16777216, true},
        {"2^24 as Float32", Source::Int64, 16777216, kCFNumberFloatType, true, 16777216, true},
        {"2^24+1 as Float64", Source::Int64, 16777217, kCFNumberFloat64Type, true, 16777217, true},
        {"Float64 0.1 as Float32", Source::Float64, 0.1, kCFNumberFloat32Type, false, static_cast<float>(0.1), true},
        {"Float64 0.5 as Float32", Source::Float64, 0.5, kCFNumberFloat32Type, true, 0.5, true},
        {"Float64 1e300 as Float32", Source::Float64, 1e300, kCFNumberFloat32Type, false, INFINITY, true},
        {"Float64 NaN as Float32", Source::Float64, kNaN, kCFNumberFloat32Type, true, 0, false},
        {"Float32 0.1 as Float64", Source::Float32, 0.1, kCFNumberFloat64Type, true, static_cast<float>(0.1), true},
        {"Float32 0.1 as Float32", Source::Float32, 0.1, kCFNumberFloatType, true, static_cast<float>(0.1), true},
        {"3.7 as SInt32 truncates", Source::Float64, 3.7, kCFNumberSInt32Type, false, 3, true},
        {"-3.7 as SInt32 truncates", Source::Float64, -3.7, kCFNumberIntType, false, -3, true},
        {"3.0 as SInt32", Source::Float64, 3.0, kCFNumberSInt32Type, true, 3, true},
        {"3.0 as SInt8", Source::Float32, 3.0, kCFNumberSInt8Type, true, 3, true},
        {"1e10 as SInt32", Source::Float64, 1e10, kCFNumberSInt32Type, false, 0, false},
        {"1e10 as SInt64", Source::Float64, 1e10, kCFNumberSInt64Type, true, 1e10, true},
        {"NaN as SInt32", Source::Float64, kNaN, kCFNumberSInt32Type, false, 0, false},
        {"1e10 as CFIndex", Source::Float64, 1e10, kCFNumberCFIndexType, true, 1e10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFRef<CFNumberRef> number;
        switch (c.source) {
        case Source::Int64:
            // The integer rows use values that a double holds exactly, so keeping them in the
            // table's double field loses nothing before this cast.
            number = makeInt64(static_cast<int64_t>(c.value));
            break;
        case Source::Float32:
            number = makeFloat(static_cast<float>(c.value));
            break;
        case Source::Float64:
            number = makeDouble(c.value);
            break;
        }
        // Eight aligned bytes have room for any type asked for in the table.
        alignas(8) unsigned char out[8] = {};
        EXPECT_EQ(CFNumberGetValue(number, c.asked, out) != 0, c.exact);
        if (!c.checkValue)
            continue;
        double got = 0;
        // The output has to be read back at the width that was asked for, since a narrow
        // conversion fills only the first bytes of the buffer. The result is then widened to
        // double for one common comparison.
        switch (c.asked) {
        case kCFNumberSInt8Type:
        case kCFNumberCharType:
            got = *reinterpret_cast<int8_t*>(out);
            break;
        case kCFNumberSInt16Type:
            got = *reinterpret_cast<int16_t*>(out);
            break;
        case kCFNumberSInt32Type:
        case kCFNumberIntType:
            got = *reinterpret_cast<int32_t*>(out);
            break;
        case kCFNumberSInt64Type:
        case kCFNumberCFIndexType:
            got = static_cast<double>(*reinterpret_cast<int64_t*>(out));
            break;
        case kCFNumberFloat32Type:
        case kCFNumberFloatType:
            got = *reinterpret_cast<float*>(out);
            break;
        // Among the types in the table, only Float64 gets here.
        default:
            got = *reinterpret_cast<double*>(out);
            break;
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(NSNumberTest, WideUnsignedValuesStayUnsigned)
{
    NSNumber* big = NSNumber::numberWithUnsignedLongLong(std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(big->unsignedLongLongValue(), std::numeric_limits<uint64_t>::max());
    // The type reported is the signed 64-bit one although the value does not fit it, so the type
    // alone cannot tell a caller that a signed read will work. The return value of
    // CFNumberGetValue does, and here it is false.
    EXPECT_EQ(CFNumberGetType(big), kCFNumberSInt64Type);
    int64_t asSigned = 0;
    EXPECT_FALSE(CFNumberGetValue(big, kCFNumberSInt64Type, &asSigned));
    // In 64 bits this value has the same pattern as -1. Comparing as signed would sort it below
    // the largest int64_t and make it equal to -1, so both checks guard against dropping the
    // unsigned reading.
    EXPECT_EQ(big->compare(NSNumber::numberWithLongLong(std::numeric_limits<int64_t>::max())), NSOrderedDescending);
    EXPECT_FALSE(big->isEqual(NSNumber::numberWithInt(-1)));
    // 4000000000 is above the int32_t limit of 2147483647, so unsigned int needs 64-bit storage.
    // The next line shows that the type decides this and not the value, since even 1 is stored
    // that way.
    EXPECT_TRUE(NSNumber::numberWithUnsignedInt(4000000000u)->isEqual(NSNumber::numberWithLongLong(4000000000LL)));
    EXPECT_EQ(CFNumberGetType(NSNumber::numberWithUnsignedInt(1)), kCFNumberSInt64Type);
}

TEST(NSNumberTest, EqualityIsNumericAcrossStoredTypes)
{
    struct Case {
        const char* name;
        NSNumber* a;
        NSNumber* b;
        bool equal;
    };
    // The 2^53+1 row rules out comparing by converting to double: 9007199254740993 would round to
    // 9007199254740992 and look equal. The float 0.1 is about 0.100000001490116 when widened, so
    // it differs from the double 0.1, while 0.5 is exact in both.
    const Case cases[] = {
        {"int 3 and double 3.0", NSNumber::numberWithInt(3), NSNumber::numberWithDouble(3.0), true},
        {"long long and int", NSNumber::numberWithLongLong(-12), NSNumber::numberWithInt(-12), true},
        {"float 0.5 and double 0.5", NSNumber::numberWithFloat(0.5f), NSNumber::numberWithDouble(0.5), true},
        {"float 0.1 and double 0.1", NSNumber::numberWithFloat(0.1f), NSNumber::numberWithDouble(0.1), false},
        {"2^53+1 and its nearest double", NSNumber::numberWithLongLong((1LL << 53) + 1),
         NSNumber::numberWithDouble(9007199254740992.0), false},
        {"3 and 3.5", NSNumber::numberWithInt(3), NSNumber::numberWithDouble(3.5), false},
        {"YES and 1", NSNumber::numberWithBool(YES), NSNumber::numberWithInt(1), true},
        {"NO and 0.0", NSNumber::numberWithBool(NO), NSNumber::numberWithDouble(0.0), true},
        {"0.0 and -0.0", NSNumber::numberWithDouble(0.0), NSNumber::numberWithDouble(-0.0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->isEqual(c.b), c.equal);
        // Both directions are tried because the receiver's stored type could otherwise choose a
        // different comparison path.
        EXPECT_EQ(c.b->isEqual(c.a), c.equal);
        EXPECT_EQ(c.a->isEqualToNumber(c.b), c.equal);
        EXPECT_EQ(CFNumberCompare(c.a, c.b, nullptr) == kCFCompareEqualTo, c.equal);
        // Only equal numbers must share a hash; unequal ones may collide, so nothing is claimed
        // about them.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash());
        }
    }
    // A zero is neither the null object nor a null pointer.
    EXPECT_FALSE(NSNumber::numberWithInt(0)->isEqual(kCFNull));
    EXPECT_FALSE(NSNumber::numberWithInt(0)->isEqual(nullptr));
}

TEST(NSNumberTest, CompareOrdersAllValues)
{
    // Ascending: NaN sorts first, then by value whatever the stored type.
    NSNumber* ordered[] = {
        NSNumber::numberWithDouble(std::nan("")),
        NSNumber::numberWithDouble(-INFINITY),
        NSNumber::numberWithLongLong(std::numeric_limits<int64_t>::min()),
        NSNumber::numberWithDouble(-2.5),
        NSNumber::numberWithInt(-2),
        NSNumber::numberWithFloat(0.25f),
        NSNumber::numberWithBool(YES),
        NSNumber::numberWithDouble(1.0000001),
        NSNumber::numberWithLongLong((1LL << 53) + 1),
        NSNumber::numberWithLongLong(std::numeric_limits<int64_t>::max()),
        NSNumber::numberWithDouble(9223372036854775808.0),
        NSNumber::numberWithUnsignedLongLong(std::numeric_limits<uint64_t>::max()),
        NSNumber::numberWithDouble(INFINITY),
    };
    const size_t count = sizeof ordered / sizeof ordered[0];
    for (size_t i = 0; i < count; ++i) {
        // The inner loop starts at 0, so each pair is compared in both directions and each value
        // with itself. On the diagonal NaN must give NSOrderedSame, unlike the C operators, or
        // sorting would have no consistent order.
        for (size_t j = 0; j < count; ++j) {
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            NSComparisonResult expected = i < j ? NSOrderedAscending : i > j ? NSOrderedDescending : NSOrderedSame;
            EXPECT_EQ(ordered[i]->compare(ordered[j]), expected);
        }
    }
}

TEST(NSNumberTest, GettersConvertLikeC)
{
    NSNumber* number = NSNumber::numberWithDouble(3.7);
    EXPECT_EQ(number->intValue(), 3);
    EXPECT_EQ(number->longLongValue(), 3);
    // The stored double is rounded to the nearest float, which is the same value as the literal
    // 3.7f.
    EXPECT_EQ(number->floatValue(), 3.7f);
    EXPECT_TRUE(number->boolValue());
    EXPECT_FALSE(NSNumber::numberWithDouble(0.0)->boolValue());
    EXPECT_EQ(NSNumber::numberWithDouble(-1e30)->intValue(), std::numeric_limits<int>::min());   // saturates
    EXPECT_EQ(NSNumber::numberWithInt(-5)->doubleValue(), -5.0);
    EXPECT_EQ(NSNumber::numberWithLongLong(1LL << 40)->intValue(), 0);   // low bits, as a C cast
    EXPECT_EQ(NSNumber::numberWithInteger(-9)->integerValue(), -9);
}

TEST(NSNumberTest, StringValueIsTheShortestExactText)
{
    struct Case {
        NSNumber* number;
        const char* text;
    };
    // The stored type sets how many digits are needed: 0.1 is enough to identify the float, but
    // the same value held as a double takes 17 digits. Whole values print without a decimal point,
    // and the switch to an exponent falls between 1e14 and 1e15. The unsigned maximum prints in
    // full, not as -1.
    const Case cases[] = {
        {NSNumber::numberWithInt(42), "42"},
        {NSNumber::numberWithLongLong(-7), "-7"},
        {NSNumber::numberWithDouble(0.1), "0.1"},
        {NSNumber::numberWithFloat(0.1f), "0.1"},
        {NSNumber::numberWithDouble(static_cast<float>(0.1)), "0.10000000149011612"},
        {NSNumber::numberWithDouble(1.0 / 3.0), "0.3333333333333333"},
        {NSNumber::numberWithDouble(2.0), "2"},
        {NSNumber::numberWithDouble(10.0), "10"},
        {NSNumber::numberWithDouble(-2500.0), "-2500"},
        {NSNumber::numberWithFloat(300.0f), "300"},
        {NSNumber::numberWithDouble(1e14), "100000000000000"},
        {NSNumber::numberWithDouble(1e15), "1e+15"},
        {NSNumber::numberWithDouble(1e20), "1e+20"},
        {NSNumber::numberWithUnsignedLongLong(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {NSNumber::numberWithBool(YES), "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.number->stringValue()->UTF8String(), c.text);
        EXPECT_STREQ(c.number->description()->UTF8String(), c.text);
    }
}

TEST(NSNumberTest, BooleansAreNumbersWithTheirOwnTypeID)
{
    EXPECT_NE(CFBooleanGetTypeID(), CFNumberGetTypeID());
    EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
    EXPECT_EQ(CFGetTypeID(kCFBooleanFalse), CFBooleanGetTypeID());
    EXPECT_EQ(CFGetTypeID(NSNumber::numberWithInt(1)), CFNumberGetTypeID());
    // The relation goes one way: a boolean is a kind of NSNumber, but a number holding 1 is not a
    // boolean. The type IDs are therefore what separates the two.
    EXPECT_TRUE(kCFBooleanTrue->isKindOfClass(NSNumber::classObject()));
    EXPECT_FALSE(NSNumber::numberWithInt(1)->isKindOfClass(NSCFBoolean::classObject()));

    // These compare addresses: the factory returns the shared constants, so no second true or
    // false object appears here.
    EXPECT_EQ(NSNumber::numberWithBool(YES), kCFBooleanTrue);
    EXPECT_EQ(NSNumber::numberWithBool(NO), kCFBooleanFalse);
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_EQ(kCFBooleanTrue->intValue(), 1);
    EXPECT_TRUE(kCFBooleanTrue->boolValue());

    // Immortal: extra releases do not free them.
    for (int i = 0; i < 5; ++i)
        CFRelease(kCFBooleanTrue);
    CFRetain(kCFBooleanFalse);
    EXPECT_TRUE(kCFBooleanTrue->isImmortal());
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    // One object had five releases and the other one retain, yet the counts match, so retain and
    // release leave no trace on immortal objects.
    EXPECT_EQ(kCFBooleanTrue->retainCount(), kCFBooleanFalse->retainCount());
}

TEST(NSNumberTest, NullIsOneImmortalObject)
{
    // Pointer identity is what lets callers test for null with ==, with no need for isEqual.
    EXPECT_EQ(NSNull::null(), kCFNull);
    EXPECT_EQ(CFGetTypeID(kCFNull), CFNullGetTypeID());
    EXPECT_EQ(CFNullGetTypeID(), static_cast<CFTypeID>(kCFTypeIDNull));
    // No retain matches these two releases; the checks after them still use the object, which has
    // to stay alive.
    CFRelease(kCFNull);
    CFRelease(kCFNull);
    EXPECT_TRUE(kCFNull->isImmortal());
    EXPECT_TRUE(CFEqual(kCFNull, NSNull::null()));
    EXPECT_STREQ(kCFNull->description()->UTF8String(), "<null>");
}
