/*
 * Exercises the property list reader, writer, deep copy, validity check and file helpers through
 * both their CF and NS entry points. Most tests build a small object graph, or XML text by hand,
 * pass it through xmlOf, parse or roundTrip, and compare the result by value, type or exact bytes.
 * CF Create results are put in an adopting CFRef or released by hand, while the objects from the
 * NS convenience constructors are left unreleased. The binary fixture supplies inputs the writer
 * does not produce, and serves again, cut short, as malformed input.
 */
#include "Platform/CoreFoundation/CFPropertyList.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNull.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSPropertyListSerialization.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

#include "TestEnvironment.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <plist/plist.h>

namespace {

// The caller doesn't own the result: the tests never release it, and DeepNesting retains one
// before keeping it in a CFRef.
NSString* ns(const char* utf8)
{
    return NSString::stringWithUTF8String(utf8);
}

NSNumber* integer(long long value)
{
    return NSNumber::numberWithLongLong(value);
}

// Stores a float-type number even for a whole value, and that type, not the value, is what makes
// the writer choose a real element over an integer one.
NSNumber* real(double value)
{
    return NSNumber::numberWithDouble(value);
}

// Copies the bytes out, so the text outlives a temporary CFRef passed in. Null data becomes
// "(nil)" rather than "", which keeps a failed write or a missing value from passing as empty
// data.
std::string bytesOf(CFDataRef data)
{
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string("(nil)");
}

NSData* dataOf(std::string_view bytes)
{
    return NSData::dataWithBytes(bytes.data(), bytes.size());
}

// Takes over the reference that the Create call returns, so nothing has to be released by hand. A
// graph that can't be written gives an empty ref, which the failure tests check as false.
CFRef<CFDataRef> xmlOf(CFTypeRef plist)
{
    return CFRef<CFDataRef>::adopt(CFPropertyListCreateXMLData(nullptr, plist));
}

// For input that should parse. An error only records a non-fatal failure here, and the result may
// still be empty, so callers assert on it before looking inside.
CFRef<CFPropertyListRef> parse(CFDataRef data, CFOptionFlags options = kCFPropertyListImmutable)
{
    CFStringRef error = nullptr;
    auto result = CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateFromXMLData(nullptr, data, options, &error));
    EXPECT_EQ(error, nullptr) << (error ? error->UTF8String() : "");
    // The error string belongs to the caller and has to be released even though the test has
    // already failed.
    if (error)
        CFRelease(error);
    return result;
}

// Writes to XML and reads back with the immutable option. If writing fails it returns an empty ref
// instead of handing null data to the parser, so the failure is reported at the writing step.
CFRef<CFPropertyListRef> roundTrip(CFTypeRef plist)
{
    auto xml = xmlOf(plist);
    EXPECT_TRUE(xml);
    return xml ? parse(xml) : CFRef<CFPropertyListRef>();
}

// Casts without a type check, so the argument must really be a dictionary. The result is borrowed
// from that dictionary and stays valid only while it is alive. Calls nest to reach inner values,
// as in valueFor(valueFor(back, "inner"), "off").
CFTypeRef valueFor(CFTypeRef dictionary, const char* key)
{
    return static_cast<CFTypeRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(dictionary), ns(key)));
}

const std::string kFixture = std::string(PENDRELS_SOURCE_DIR) + "/tests/fixtures/plist/every-kind.bplist";

// Compares representations because == is too weak here: -0.0 == 0.0 is true although the sign bit
// differs, and a lost sign would go unnoticed.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

using TestEnvironment::readFile;

TEST(CFPropertyListTest, RealsReadBackBitIdentical)
{
    // These are values that careless text conversion damages: fractions with no finite binary
    // form, both zeros, the smallest denormal, the extremes and the infinities.
    // 123456789012345678.0 lies above 2^53, where doubles are 16 apart here, so it really holds
    // 123456789012345680.
    const double values[] = {0.1,
                             1.0 / 3,
                             1e300,
                             -1e-300,
                             -0.0,
                             0.0,
                             1.0,
                             -2.5,
                             123456789012345678.0,
                             std::numeric_limits<double>::denorm_min(),
                             DBL_MIN,
                             DBL_MAX,
                             -DBL_MAX,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double value : values) {
        SCOPED_TRACE(value);
        auto back = roundTrip(NSArray::arrayWithObject(real(value)));
        ASSERT_TRUE(back);
        // The dynamic cast turns a value of the wrong class into null, so the assertion below
        // stops the test before the number is used.
        auto* number = dynamic_cast<const NSNumber*>(static_cast<const NSArray*>(back.get())->objectAtIndex(0));
        ASSERT_NE(number, nullptr);
        // Matters most for 0.0 and 1.0, which could otherwise come back as integers with an equal
        // value.
        EXPECT_TRUE(number->isFloatType());
        EXPECT_TRUE(sameBits(number->doubleValue(), value)) << number->doubleValue();
    }
    // NaN is tested apart from the table because only being NaN is required of it, not the same
    // bit pattern.
    auto nan = roundTrip(NSArray::arrayWithObject(real(std::nan(""))));
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(
        static_cast<const NSNumber*>(static_cast<const NSArray*>(nan.get())->objectAtIndex(0))->doubleValue()));

    // The long form other writers use reads to the same bits.
    auto longForm = parse(dataOf("<plist><real>0.10000000000000001</real></plist>"));
    // Here the root object is the number itself; a property list needn't have a container at the
    // top.
    ASSERT_TRUE(longForm);
    EXPECT_TRUE(sameBits(static_cast<const NSNumber*>(longForm.get())->doubleValue(), 0.1));
    // The writer uses the short text that still reads back to the same double, so 0.1 must not
    // come out with 17 digits.
    EXPECT_EQ(bytesOf(xmlOf(real(0.1))).find("<real>0.1</real>") != std::string::npos, true);
}

TEST(CFPropertyListTest, IntegersStayIntegersAndRealsStayReals)
{
    // The last value, 2^53 + 1 = 9007199254740993, has no exact double. If the reader or writer
    // went through floating point it would return as 9007199254740992.
    const long long values[] = {0, 1, -1, 42, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN, 1LL << 53, (1LL << 53) + 1};
    for (long long value : values) {
        SCOPED_TRACE(value);
        auto back = roundTrip(integer(value));
        ASSERT_TRUE(back);
        auto number = static_cast<CFNumberRef>(back.get());
        ASSERT_EQ(CFGetTypeID(number), CFNumberGetTypeID());
        EXPECT_FALSE(CFNumberIsFloatType(number));
        // Even 0 and 1 must report the 64-bit type; the reader doesn't pick a narrower type to
        // suit the value.
        EXPECT_EQ(CFNumberGetType(number), kCFNumberSInt64Type);
        SInt64 read = 0;
        EXPECT_TRUE(CFNumberGetValue(number, kCFNumberSInt64Type, &read));
        EXPECT_EQ(read, value);
    }

    // The element name alone decides the type: the text "5" gives an integer in the first element
    // and a float number in the second.
    auto whole = parse(dataOf("<plist><array><integer>5</integer><real>5</real><real>5.0</real></array></plist>"));
    ASSERT_TRUE(whole);
    auto* array = static_cast<const NSArray*>(whole.get());
    EXPECT_FALSE(static_cast<const NSNumber*>(array->objectAtIndex(0))->isFloatType());
    EXPECT_TRUE(static_cast<const NSNumber*>(array->objectAtIndex(1))->isFloatType());
    EXPECT_TRUE(static_cast<const NSNumber*>(array->objectAtIndex(2))->isFloatType());
    // Writing drops the ".0", so the two reals become identical text, yet both keep their real tag
    // and would read back as floats.
    std::string text = bytesOf(xmlOf(whole));
    EXPECT_NE(text.find("\t<integer>5</integer>\n\t<real>5</real>\n\t<real>5</real>\n"), std::string::npos) << text;

    // A 32-bit float number is written as the double it holds.
    float single = 0.1f;
    // 0.1f widens to about 0.10000000149, not to 0.1, so the expected value is double(single)
    // rather than the literal 0.1.
    auto fromFloat = roundTrip(CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat32Type, &single)));
    EXPECT_TRUE(sameBits(static_cast<const NSNumber*>(fromFloat.get())->doubleValue(), double(single)));

    // Past INT64_MAX the 64 bits are kept (there is no unsigned 64-bit CFNumber).
    auto big = parse(dataOf("<plist><integer>18446744073709551615</integer></plist>"));
    ASSERT_TRUE(big);
    EXPECT_FALSE(static_cast<const NSNumber*>(big.get())->isFloatType());
    // 18446744073709551615 is 2^64 - 1, all 64 bits set, which reads as -1 when taken as signed.
    EXPECT_EQ(static_cast<const NSNumber*>(big.get())->longLongValue(), -1);
}

TEST(CFPropertyListTest, StringsKeepTextAndEscapes)
{
    // Each text aims at one way to lose content: "&amp;" would shrink to "&" if unescaped twice, a
    // raw return can become a newline under XML line-end rules, and outer spaces could be trimmed.
    // The empty string must come back as a value, not as a missing one.
    const char* texts[] = {"",
                           "plain",
                           "a & b < c > d \" e ' f",
                           "&amp; is not unescaped twice",
                           "]]> and <![CDATA[ stay text",
                           "tab\tline\nreturn\rend",
                           "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                           "  leading and trailing spaces  "};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Putting the text in the key as well sends it through key escaping. The prefix gives the
        // key some content even when the text is empty.
        NSString* key = ns((std::string("key ") + text).c_str());
        auto back = roundTrip(NSDictionary::dictionaryWithObject(ns(text), key));
        ASSERT_TRUE(back);
        auto* dictionary = static_cast<const NSDictionary*>(back.get());
        ASSERT_EQ(dictionary->count(), 1u);
        // Looks at the stored key itself by iterating, so damage to the key shows up separately
        // from damage to the value.
        EXPECT_TRUE(static_cast<const NSString*>(*dictionary->begin())->isEqualToString(key));
        EXPECT_EQ(std::string(static_cast<NSString*>(dictionary->objectForKey(key))->UTF8String()), text);
    }
    // Reading back can't show how the text was escaped, since a matching fault in reader and
    // writer would cancel out, so the written form is checked directly.
    std::string text = bytesOf(xmlOf(ns("a&b<c>d")));
    EXPECT_NE(text.find("<string>a&amp;b&lt;c&gt;d</string>"), std::string::npos) << text;
}

TEST(CFPropertyListTest, DataAndDatesRoundTrip)
{
    // Holds every byte value once, including zero, so treating data as a C string anywhere would
    // cut it short.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // Lengths 0 to 4 cover the base64 endings: 1 byte needs two padding signs, 2 need one, 3 need
    // none. Around 51 bytes the text is 68 characters with no padding, while 50 bytes end with one
    // padding sign and 52 with two, making 72 characters.
    for (size_t length : {0, 1, 2, 3, 4, 50, 51, 52, 256}) {
        SCOPED_TRACE(length);
        NSData* data = dataOf(std::string_view(all).substr(0, length));
        // Two arrays put the data two levels deep, so its base64 text is indented and the reader
        // has to skip that white space.
        auto back = roundTrip(NSArray::arrayWithObject(NSArray::arrayWithObject(data)));
        ASSERT_TRUE(back);
        auto* inner = static_cast<const NSArray*>(static_cast<const NSArray*>(back.get())->objectAtIndex(0));
        EXPECT_TRUE(data->isEqual(inner->objectAtIndex(0)));
    }

    struct DateCase {
        double time;
        const char* text;
        double readBack;
    };
    // Times are seconds from the start of 2001 in UTC. The text holds whole seconds, rounded down
    // rather than toward zero: 123.75 becomes 00:02:03 and reads as 123, while -0.25 becomes
    // 23:59:59 on the day before and reads as -1. The 4e9 rows lie outside a signed 32-bit count
    // of seconds.
    const DateCase dates[] = {
        {0, "2001-01-01T00:00:00Z", 0},       {-1, "2000-12-31T23:59:59Z", -1},   {123.75, "2001-01-01T00:02:03Z", 123},
        {-0.25, "2000-12-31T23:59:59Z", -1},  {1e9, "2032-09-09T01:46:40Z", 1e9}, {4e9, "2127-10-04T07:06:40Z", 4e9},
        {-4e9, "1874-03-31T16:53:20Z", -4e9},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(c.text);
        NSDate* date = NSDate::dateWithTimeIntervalSinceReferenceDate(c.time);
        std::string text = bytesOf(xmlOf(date));
        EXPECT_NE(text.find(std::string("<date>") + c.text + "</date>"), std::string::npos) << text;
        auto back = parse(dataOf(text));
        ASSERT_TRUE(back);
        ASSERT_EQ(CFGetTypeID(back), CFDateGetTypeID());
        EXPECT_EQ(CFDateGetAbsoluteTime(static_cast<CFDateRef>(back.get())), c.readBack);
    }
    // NaN has no calendar form, so the whole write is refused and xmlOf returns an empty ref.
    EXPECT_FALSE(xmlOf(NSDate::dateWithTimeIntervalSinceReferenceDate(std::nan(""))));
}

TEST(CFPropertyListTest, NestedContainersRoundTripInOrder)
{
    // Keys go in out of alphabetical order on purpose, so a writer or reader that sorted them
    // would fail the order check further down.
    NSMutableDictionary* root = NSMutableDictionary::dictionary();
    root->setObject(ns("last inserted first"), ns("zeta"));
    root->setObject(integer(1), ns("alpha"));
    root->setObject(NSArray::arrayWithObjects({ns("x"), integer(2), NSNumber::numberWithBool(YES),
                                               NSDictionary::dictionary(), NSArray::array()}),
                    ns("mixed"));
    NSMutableDictionary* inner = NSMutableDictionary::dictionary();
    inner->setObject(NSNumber::numberWithBool(NO), ns("off"));
    inner->setObject(NSDate::dateWithTimeIntervalSinceReferenceDate(86400), ns("when"));
    inner->setObject(dataOf("bytes"), ns("blob"));
    root->setObject(inner, ns("inner"));
    root->setObject(real(2.5), ns("middle"));
    // Removing a key and setting it again moves it to the end, which is why "alpha" comes last in
    // the expected order although it was first set second.
    root->removeObjectForKey(ns("alpha"));
    root->setObject(integer(7), ns("alpha"));

    auto back = roundTrip(root);
    ASSERT_TRUE(back);
    EXPECT_TRUE(CFEqual(back, root));
    const char* order[] = {"zeta", "mixed", "inner", "middle", "alpha"};
    size_t i = 0;
    for (id key : *static_cast<const NSDictionary*>(back.get())) {
        // Stops before order is read past its end if extra keys appear; the count check after the
        // loop catches missing ones.
        ASSERT_LT(i, std::size(order));
        EXPECT_STREQ(static_cast<NSString*>(key)->UTF8String(), order[i++]);
    }
    EXPECT_EQ(i, std::size(order));
    // These compare pointers, not values: a boolean has to come back as the shared constant
    // object, so a number holding 0 or 1 would not pass.
    EXPECT_EQ(valueFor(valueFor(back, "inner"), "off"), kCFBooleanFalse);
    EXPECT_EQ(static_cast<const NSArray*>(valueFor(back, "mixed"))->objectAtIndex(2), kCFBooleanTrue);

    // The same objects always give the same bytes.
    EXPECT_EQ(bytesOf(xmlOf(root)), bytesOf(xmlOf(back)));
}

// Neighbouring dictionaries reorder, shorten, extend and empty the key list, and one key is a
// prefix of another. A reader that carried keys over from the preceding dictionary would return
// wrong names or counts.
TEST(CFPropertyListTest, DictionariesOfChangingShapeReadExactly)
{
    // Records usually repeat their keys in order; these do not.
    const std::vector<std::vector<std::string>> shapes = {
        {"a", "b", "c"}, {"b", "a"}, {"a", "b", "c", "d"}, {"ab", "a"}, {}, {"a"}, {"c", "b", "a", "\xC3\xA9"}};
    std::string xml = "<plist version=\"1.0\"><array>";
    // Each key maps to a one-entry dictionary holding the same key and its position, so {"b", "a"}
    // becomes b to {b: 0} and a to {a: 1}. The inner dictionaries also come between the outer keys
    // while those are being read.
    for (const auto& keys : shapes) {
        xml += "<dict>";
        for (size_t i = 0; i < keys.size(); ++i)
            xml += "<key>" + keys[i] + "</key><dict><key>" + keys[i] + "</key><integer>" + std::to_string(i) +
                "</integer></dict>";
        xml += "</dict>";
    }
    xml += "</array></plist>";
    auto plist = parse(dataOf(xml));
    ASSERT_TRUE(plist);
    auto* array = static_cast<const NSArray*>(plist.get());
    ASSERT_EQ(array->count(), shapes.size());
    for (size_t n = 0; n < shapes.size(); ++n) {
        SCOPED_TRACE(n);
        auto* dictionary = static_cast<const NSDictionary*>(array->objectAtIndex(n));
        // Equal counts are required before the walk, since the loop below indexes shapes[n] once
        // for each key it meets.
        ASSERT_EQ(dictionary->count(), shapes[n].size());
        size_t i = 0;
        for (id key : *dictionary) {
            const std::string& expected = shapes[n][i];
            EXPECT_EQ(static_cast<NSString*>(key)->UTF8String(), expected);
            // Looks the key up at both levels, so lookup is tested as well as iteration order; the
            // position found must match the key's place in the shape.
            CFTypeRef inner = valueFor(valueFor(dictionary, expected.c_str()), expected.c_str());
            EXPECT_TRUE(CFEqual(inner, integer(static_cast<long long>(i))));
            ++i;
        }
    }
}

TEST(CFPropertyListTest, WritesTheStandardFormExactly)
{
    // Insertion order fixes output order, so moving any of these calls means moving the matching
    // line in the expected text.
    NSMutableDictionary* root = NSMutableDictionary::dictionary();
    root->setObject(ns("a&b"), ns("name"));
    root->setObject(integer(3), ns("count"));
    root->setObject(real(0.5), ns("ratio"));
    root->setObject(NSNumber::numberWithBool(YES), ns("on"));
    root->setObject(NSArray::array(), ns("list"));
    root->setObject(NSDictionary::dictionary(), ns("map"));
    root->setObject(dataOf("hello"), ns("bytes"));
    root->setObject(NSDate::dateWithTimeIntervalSinceReferenceDate(0), ns("when"));
    root->setObject(
        NSArray::arrayWithObjects({ns("x"), NSDictionary::dictionaryWithObject(NSNumber::numberWithBool(NO), ns("k"))}),
        ns("nested"));
    // Pins down details that a round trip would not notice: tabs for indentation, short tags for
    // empty containers, data text on its own line at the depth of its tag, and a newline after the
    // closing tag.
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "\t<key>name</key>\n\t<string>a&amp;b</string>\n"
        "\t<key>count</key>\n\t<integer>3</integer>\n"
        "\t<key>ratio</key>\n\t<real>0.5</real>\n"
        "\t<key>on</key>\n\t<true/>\n"
        "\t<key>list</key>\n\t<array/>\n"
        "\t<key>map</key>\n\t<dict/>\n"
        "\t<key>bytes</key>\n\t<data>\n\taGVsbG8=\n\t</data>\n"
        "\t<key>when</key>\n\t<date>2001-01-01T00:00:00Z</date>\n"
        "\t<key>nested</key>\n\t<array>\n\t\t<string>x</string>\n\t\t<dict>\n\t\t\t<key>k</key>\n\t\t\t<false/>\n"
        "\t\t</dict>\n\t</array>\n"
        "</dict>\n"
        "</plist>\n";
    std::string ours = bytesOf(xmlOf(root));
    EXPECT_EQ(ours, expected);

    // libplist, given the same tree, writes the same bytes (long data lines included).
    root->setObject(dataOf(std::string(200, 'x')), ns("long"));
    ours = bytesOf(xmlOf(root));
    // Starts as null because the return value of the parse isn't examined; a tree that is still
    // null is how failure shows.
    plist_t tree = nullptr;
    plist_from_xml(ours.data(), static_cast<uint32_t>(ours.size()), &tree);
    ASSERT_NE(tree, nullptr);
    char* theirs = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree, &theirs, &length);
    EXPECT_EQ(ours, std::string(theirs, length));
    // The text was allocated by libplist and goes back through its own free function; the
    // comparison above works on a copy.
    plist_to_xml_free(theirs);
    plist_free(tree);
}

TEST(CFPropertyListTest, ReadsTheBinaryFixture)
{
    std::string bytes = readFile(kFixture);
    // Requires more than the eight characters of "bplist00", so an empty or bare file stops the
    // test here instead of failing in a less clear way.
    ASSERT_GT(bytes.size(), 8u);
    // Starts with a format the fixture doesn't have, so the check below proves that the reader
    // filled it in.
    CFPropertyListFormat format = kCFPropertyListOpenStepFormat;
    CFErrorRef error = nullptr;
    auto plist = CFRef<CFPropertyListRef>::adopt(
        CFPropertyListCreateWithData(nullptr, dataOf(bytes), kCFPropertyListImmutable, &format, &error));
    ASSERT_TRUE(plist);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(format, kCFPropertyListBinaryFormat_v1_0);
    ASSERT_EQ(CFGetTypeID(plist), CFDictionaryGetTypeID());

    // A missing key or a value of another class gives a placeholder that matches none of the
    // expected strings, so the failure shows in the comparison instead of as a crash.
    auto text = [&](const char* key) {
        auto* string = dynamic_cast<const NSString*>(valueFor(plist, key));
        return string ? std::string(string->UTF8String()) : std::string("(not a string)");
    };
    auto number = [&](const char* key) { return dynamic_cast<const NSNumber*>(valueFor(plist, key)); };
    // NaN equals nothing, itself included, so a missing or mistyped date fails whichever time it
    // is compared with.
    auto time = [&](const char* key) {
        auto* date = dynamic_cast<const NSDate*>(valueFor(plist, key));
        return date ? date->timeIntervalSinceReferenceDate() : std::nan("");
    };

    EXPECT_EQ(text("string"), "plain & <escaped>");
    EXPECT_EQ(text("unicode"), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(text("empty string"), "");
    EXPECT_EQ(number("integer")->longLongValue(), 42);
    EXPECT_EQ(number("negative")->longLongValue(), -7);
    EXPECT_EQ(number("int64 min")->longLongValue(), INT64_MIN);
    EXPECT_EQ(number("int64 max")->longLongValue(), INT64_MAX);
    EXPECT_EQ(number("uint64 max")->longLongValue(), -1);   // the 64 bits, see CFPropertyList.h
    for (const char* key : {"integer", "int64 min", "uint64 max"})
        EXPECT_EQ(CFNumberGetType(number(key)), kCFNumberSInt64Type) << key;
    EXPECT_TRUE(sameBits(number("real")->doubleValue(), 0.1));
    EXPECT_TRUE(sameBits(number("negative zero")->doubleValue(), -0.0));
    EXPECT_TRUE(sameBits(number("huge")->doubleValue(), 1e300));
    EXPECT_TRUE(sameBits(number("denormal")->doubleValue(), std::numeric_limits<double>::denorm_min()));
    EXPECT_EQ(valueFor(plist, "true"), kCFBooleanTrue);
    EXPECT_EQ(valueFor(plist, "false"), kCFBooleanFalse);
    EXPECT_EQ(time("date"), 0.0);
    EXPECT_EQ(time("far date"), 3138438645.0);
    // Unlike the XML form, binary dates keep fractions of a second. The XML round trip at the end
    // therefore expects these two as 86400 and -86402, each rounded down.
    EXPECT_EQ(time("date fraction"), 86400.25);
    EXPECT_EQ(time("date before"), -86401.5);

    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(bytesOf(static_cast<CFDataRef>(valueFor(plist, "data"))), all);
    // Passes only for a real, empty data object, because bytesOf returns "(nil)" for a missing
    // one.
    EXPECT_EQ(bytesOf(static_cast<CFDataRef>(valueFor(plist, "empty data"))), "");

    auto* nested = dynamic_cast<const NSArray*>(valueFor(plist, "nested"));
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->count(), 3u);
    auto* a = dynamic_cast<const NSArray*>(valueFor(nested->objectAtIndex(0), "a"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEqual(NSArray::arrayWithObjects({integer(1), ns("two")})));
    EXPECT_TRUE(nested->objectAtIndex(1)->isEqual(NSArray::array()));
    EXPECT_TRUE(nested->objectAtIndex(2)->isEqual(NSDictionary::dictionary()));

    // A keyed-archive UID reads as its XML form.
    EXPECT_TRUE(CFEqual(valueFor(plist, "uid"), NSDictionary::dictionaryWithObject(integer(7), ns("CF$UID"))));

    // Written as XML and read back, everything but the UID's type is kept.
    auto again = roundTrip(plist);
    ASSERT_TRUE(again);
    // Builds the expected value from a mutable copy of the parsed list with the two fractional
    // dates rounded down. The lambda returns an owned copy, which adopt takes over, and plist
    // itself stays unchanged.
    EXPECT_TRUE(CFEqual(again, CFRef<CFPropertyListRef>::adopt([&] {
                            CFMutableDictionaryRef copy =
                                CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(plist.get()));
                            // XML dates keep whole seconds.
                            for (const char* key : {"date fraction", "date before"})
                                CFDictionarySetValue(
                                    copy, ns(key),
                                    NSDate::dateWithTimeIntervalSinceReferenceDate(std::floor(time(key))));
                            return copy;
                        }())));
}

TEST(CFPropertyListTest, MalformedInputGivesNilAndAnError)
{
    std::string fixture = readFile(kFixture);
    struct Case {
        const char* name;
        std::string bytes;
        // Applies to the CFErrorRef call only; the older call reports a string, which is merely
        // checked for being non-empty.
        CFIndex code;
    };
    // The two binary rows differ in kind: "bplist00" announces a version the reader handles, so
    // bad contents count as corrupt, while "bplist15" is rejected for its version with a code of
    // its own.
    const Case cases[] = {
        {"empty", "", kCFPropertyListReadCorruptError},
        {"text", "not a property list", kCFPropertyListReadCorruptError},
        {"unclosed dict", "<plist><dict><key>a</key><integer>1</integer></plist>", kCFPropertyListReadCorruptError},
        {"unclosed string", "<plist><string>x</plist>", kCFPropertyListReadCorruptError},
        {"unknown element", "<plist><array><foo/></array></plist>", kCFPropertyListReadCorruptError},
        {"value without key", "<plist><dict><string>x</string></dict></plist>", kCFPropertyListReadCorruptError},
        {"bad entity", "<plist><string>&bogus;</string></plist>", kCFPropertyListReadCorruptError},
        {"empty plist", "<plist></plist>", kCFPropertyListReadCorruptError},
        {"binary garbage", "bplist00 this is not a binary list", kCFPropertyListReadCorruptError},
        {"binary version", "bplist15" + std::string(40, '\0'), kCFPropertyListReadUnknownVersionError},
        {"truncated binary", fixture.substr(0, fixture.size() / 2), kCFPropertyListReadCorruptError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each input goes through both entry points. Both hand the caller an error to release, a
        // string here and a CFErrorRef below.
        CFStringRef errorString = nullptr;
        CFPropertyListRef plist =
            CFPropertyListCreateFromXMLData(nullptr, dataOf(c.bytes), kCFPropertyListImmutable, &errorString);
        EXPECT_EQ(plist, nullptr);
        ASSERT_NE(errorString, nullptr);
        EXPECT_GT(errorString->length(), 0u);
        CFRelease(errorString);

        CFErrorRef error = nullptr;
        // Passing null for the format is allowed when the caller doesn't need it.
        EXPECT_EQ(CFPropertyListCreateWithData(nullptr, dataOf(c.bytes), 0, nullptr, &error), nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(CFErrorGetCode(error), c.code);
        EXPECT_TRUE(CFEqual(CFErrorGetDomain(error), "NSCocoaErrorDomain"_cf));
        CFRelease(error);
    }
    // Null data gives null, and the error pointer may be null too.
    EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, nullptr, 0, nullptr), nullptr);

    // Every cut of a binary list fails cleanly or reads a value, never crashes.
    for (size_t length = 0; length < fixture.size(); ++length) {
        CFPropertyListRef plist =
            CFPropertyListCreateWithData(nullptr, dataOf(fixture.substr(0, length)), 0, nullptr, nullptr);
        if (plist)
            CFRelease(plist);
    }
}

TEST(CFPropertyListTest, TextEncodingsAndTrailingZero)
{
    const std::string body = "<plist version=\"1.0\"><string>\xC3\xA9t\xC3\xA9</string></plist>";
    // Encodes the same body by hand: a byte-order mark, then each 16-bit unit as two bytes in the
    // chosen order. U+00E9 becomes E9 00 in little endian and 00 E9 in big endian.
    auto utf16 = [&](bool little) {
        QString text = QString::fromUtf8(("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body).c_str());
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (QChar c : text) {
            char low = static_cast<char>(c.unicode() & 0xFF), high = static_cast<char>(c.unicode() >> 8);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    // The zero byte is added as a counted string because a plain "\0" literal would append
    // nothing. All rows must decode to the same text.
    const std::pair<const char*, std::string> cases[] = {
        {"utf-8", body},
        {"trailing zero byte", body + std::string(1, '\0')},
        {"utf-8 byte-order mark", "\xEF\xBB\xBF" + body},
        {"utf-16 little endian", utf16(true)},
        {"utf-16 big endian", utf16(false)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        auto plist = parse(dataOf(bytes));
        ASSERT_TRUE(plist);
        EXPECT_TRUE(CFEqual(plist, ns("\xC3\xA9t\xC3\xA9")));
    }
}

TEST(CFPropertyListTest, DeepNesting)
{
    const int depth = 1000;
    std::string xml = "<plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i)
        xml += "<array>";
    xml += "<string>bottom</string>";
    for (int i = 0; i < depth; ++i)
        xml += "</array>";
    xml += "</plist>";
    auto plist = parse(dataOf(xml));
    ASSERT_TRUE(plist);
    CFTypeRef node = plist;
    int levels = 0;
    // Follows the first element down until something other than an array turns up; counting the
    // steps shows that no level was dropped or merged.
    while (CFGetTypeID(node) == CFArrayGetTypeID()) {
        node = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(node), 0));
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_TRUE(CFEqual(node, "bottom"_cf));
    // Writing, comparing and deep copying also descend the whole tree, so each has to cope with
    // 1000 levels as the parser does.
    auto again = roundTrip(plist);
    EXPECT_TRUE(CFEqual(again, plist));
    auto copy =
        CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateDeepCopy(nullptr, plist, kCFPropertyListMutableContainers));
    EXPECT_TRUE(CFEqual(copy, plist));

    // Far deeper input is refused before it can exhaust the stack.
    std::string hostile = "<plist>";
    // None of these dictionaries is closed, so an error is due in any case; what counts is that
    // the call returns with one at a depth of 200000.
    for (int i = 0; i < 200000; ++i)
        hostile += "<dict><key>k</key>";
    CFStringRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, dataOf(hostile), 0, &error), nullptr);
    ASSERT_NE(error, nullptr);
    CFRelease(error);

    // So is writing a graph nested past the limit.
    CFRef<CFTypeRef> tower = CFRef<CFTypeRef>::retain(ns("top"));
    for (int i = 0; i < kCFPropertyListMaxDepth + 10; ++i)
        tower = CFRef<CFTypeRef>::adopt(new NSArray({tower.get()}));
    EXPECT_FALSE(xmlOf(tower));
}

TEST(CFPropertyListTest, MutabilityOptions)
{
    const char* xml =
        "<plist version=\"1.0\"><dict><key>list</key><array><string>s</string>"
        "<dict><key>d</key><data>AAE=</data></dict></array><key>name</key><string>n</string></dict></plist>";
    struct Case {
        CFOptionFlags option;
        bool mutableContainers;
        bool mutableLeaves;
    };
    // Leaves are mutable only when containers are too, so three rows cover the options tested.
    const Case cases[] = {{kCFPropertyListImmutable, false, false},
                          {kCFPropertyListMutableContainers, true, false},
                          {kCFPropertyListMutableContainersAndLeaves, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Parsing with an option and deep copying an immutable list with the same option must give
        // the same mutability throughout.
        for (bool viaCopy : {false, true}) {
            SCOPED_TRACE(viaCopy ? "deep copy" : "parse");
            auto immutable = parse(dataOf(xml));
            auto plist = viaCopy
                ? CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateDeepCopy(nullptr, immutable, c.option))
                : parse(dataOf(xml), c.option);
            ASSERT_TRUE(plist);
            EXPECT_TRUE(CFEqual(plist, immutable));
            auto* root = static_cast<const NSObject*>(plist.get());
            // valueFor returns a const pointer; the cast allows the list to be changed further
            // down, which happens only in the rows with mutable containers.
            auto* list = const_cast<NSObject*>(valueFor(plist, "list"));
            auto* inner = static_cast<const NSArray*>(list)->objectAtIndex(1);
            auto* string = static_cast<const NSArray*>(list)->objectAtIndex(0);
            auto* data = valueFor(inner, "d");
            EXPECT_EQ(root->isKindOfClass(NSMutableDictionary::classObject()), c.mutableContainers);
            EXPECT_EQ(list->isKindOfClass(NSMutableArray::classObject()), c.mutableContainers);
            EXPECT_EQ(inner->isKindOfClass(NSMutableDictionary::classObject()), c.mutableContainers);
            EXPECT_EQ(string->isKindOfClass(NSMutableString::classObject()), c.mutableLeaves);
            EXPECT_EQ(data->isKindOfClass(NSMutableData::classObject()), c.mutableLeaves);
            EXPECT_EQ(valueFor(plist, "name")->isKindOfClass(NSMutableString::classObject()), c.mutableLeaves);
            if (c.mutableLeaves)
                static_cast<NSMutableString*>(string)->appendString(ns("+"));
            if (c.mutableContainers) {
                static_cast<NSMutableArray*>(list)->addObject(ns("added"));
                // If the copy shared its list with the source, both would change together and
                // still compare equal, so the difference shows that they are separate.
                EXPECT_FALSE(CFEqual(plist, immutable));
            }
        }
    }
}

TEST(CFPropertyListTest, DeepCopyMakesNewContainers)
{
    // Holds one immutable and one mutable string, because the copy treats the two differently even
    // under the same option.
    NSMutableArray* leaves = NSMutableArray::arrayWithObjects({ns("a"), NSMutableString::stringWithString(ns("b"))});
    NSMutableDictionary* root = NSMutableDictionary::dictionary();
    root->setObject(leaves, ns("leaves"));
    auto copy = CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateDeepCopy(nullptr, root, kCFPropertyListImmutable));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), static_cast<CFTypeRef>(root));
    EXPECT_TRUE(CFEqual(copy, root));
    auto* copiedLeaves = static_cast<const NSArray*>(valueFor(copy, "leaves"));
    EXPECT_NE(copiedLeaves, leaves);
    EXPECT_FALSE(copiedLeaves->isKindOfClass(NSMutableArray::classObject()));
    EXPECT_EQ(copiedLeaves->objectAtIndex(0), leaves->objectAtIndex(0));   // immutable leaves are shared
    EXPECT_NE(copiedLeaves->objectAtIndex(1), leaves->objectAtIndex(1));   // mutable ones are copied
    // The immutable option applies to leaves too: a mutable string is copied into an immutable one
    // with the same text.
    EXPECT_FALSE(copiedLeaves->objectAtIndex(1)->isKindOfClass(NSMutableString::classObject()));
    // The source is changed after copying, once in the container and once in a leaf. The copy must
    // keep its two elements and the text "b".
    leaves->addObject(ns("c"));
    static_cast<NSMutableString*>(leaves->objectAtIndex(1))->appendString(ns("!"));
    EXPECT_EQ(copiedLeaves->count(), 2u);
    EXPECT_TRUE(copiedLeaves->objectAtIndex(1)->isEqual(ns("b")));

    // NSNull isn't a property list type, and one such value deep in the graph makes the whole copy
    // fail rather than be left out.
    root->setObject(NSNull::null(), ns("null"));
    EXPECT_EQ(CFPropertyListCreateDeepCopy(nullptr, root, kCFPropertyListImmutable), nullptr);
}

TEST(CFPropertyListTest, ValidityAndInvalidGraphs)
{
    NSDictionary* valid = NSDictionary::dictionary(
        {{ns("s"), ns("x")}, {ns("n"), integer(1)}, {ns("a"), NSArray::arrayWithObject(dataOf("d"))}});
    EXPECT_TRUE(CFPropertyListIsValid(valid, kCFPropertyListXMLFormat_v1_0));
    // Being valid for a format doesn't mean it can be written: the Serialization test expects
    // writing a valid list as binary to be refused.
    EXPECT_TRUE(CFPropertyListIsValid(valid, kCFPropertyListBinaryFormat_v1_0));
    EXPECT_FALSE(CFPropertyListIsValid(valid, kCFPropertyListOpenStepFormat));   // numbers
    EXPECT_TRUE(NSPropertyListSerialization::propertyList(valid, NSPropertyListXMLFormat_v1_0));

    // dictionaryWithObject takes the value first, so in the "number key" row the integer is the
    // key. The dictionary itself accepts that, but a property list needs string keys.
    const std::pair<const char*, const NSObject*> invalid[] = {
        {"null value", NSArray::arrayWithObject(NSNull::null())},
        {"url value", NSDictionary::dictionaryWithObject(NSURL::URLWithString(ns("http://x/")), ns("u"))},
        {"number key", NSDictionary::dictionaryWithObject(ns("v"), integer(1))},
        {"nil", nullptr},
    };
    for (const auto& [name, plist] : invalid) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CFPropertyListIsValid(plist, kCFPropertyListXMLFormat_v1_0));
        // The same graph must be refused by the validity check, by the XML writer and by the
        // general writer, and the last one also has to say why.
        EXPECT_FALSE(xmlOf(plist));
        CFErrorRef error = nullptr;
        EXPECT_EQ(CFPropertyListCreateData(nullptr, plist, kCFPropertyListXMLFormat_v1_0, 0, &error), nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListWriteInvalidError);
        CFRelease(error);
    }
}

TEST(CFPropertyListTest, Serialization)
{
    NSDictionary* plist = NSDictionary::dictionaryWithObject(NSArray::arrayWithObject(ns("v")), ns("k"));
    CFErrorRef error = nullptr;
    NSData* data = NSPropertyListSerialization::dataWithPropertyList(plist, NSPropertyListXMLFormat_v1_0, 0, &error);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(bytesOf(data), bytesOf(xmlOf(plist)));

    // Starts as binary, the wrong answer for this data, so the later check shows that the reader
    // set it.
    NSPropertyListFormat format = NSPropertyListBinaryFormat_v1_0;
    id back = NSPropertyListSerialization::propertyListWithData(data, NSPropertyListMutableContainers, &format, &error);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(format, NSPropertyListXMLFormat_v1_0);
    EXPECT_TRUE(back->isEqual(plist));
    EXPECT_TRUE(back->isKindOfClass(NSMutableDictionary::classObject()));

    // Writing in binary form is refused with the invalid-write code, although the same list was
    // written as XML above.
    EXPECT_EQ(NSPropertyListSerialization::dataWithPropertyList(plist, NSPropertyListBinaryFormat_v1_0, 0, &error),
              nullptr);
    ASSERT_NE(error, nullptr);   // autoreleased
    EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListWriteInvalidError);
    // Reuses the error variable without releasing the earlier error, which isn't owned here. The
    // code checked below is a read code, so it can't be the old one left in place.
    EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(dataOf("junk"), 0, nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListReadCorruptError);
    EXPECT_NE(std::string(error->description()->UTF8String()).find("Code=3840"), std::string::npos);
}

TEST(CFPropertyListTest, FileRoundTrips)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("plist");
    // A space and an accented letter test path handling. The literal is split because a hex escape
    // takes in every hex digit that follows, so "\xA9" joined to "fs" would be read as \xA9f.
    NSString* path = ns((folder +
                         "/Pr\xC3\xA9"
                         "fs file.plist")
                            .c_str());
    NSDictionary* plist = NSDictionary::dictionaryWithObject(integer(1), ns("version"));
    // The second pass writes over the file from the first, so the direct write is tested on an
    // existing file.
    for (BOOL atomically : {YES, NO}) {
        SCOPED_TRACE(atomically);
        ASSERT_TRUE(NSPropertyListWriteToFile(plist, path, atomically));
        id back = NSPropertyListReadFromFile(path, kCFPropertyListMutableContainersAndLeaves);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(plist));
        EXPECT_TRUE(back->isKindOfClass(NSMutableDictionary::classObject()));
        // Ties the file helper to the XML writer: the bytes on disk must be exactly those the
        // writer returns.
        EXPECT_EQ(readFile(path->UTF8String()), bytesOf(xmlOf(plist)));
    }
    // An atomic write replaces the file and leaves nothing else in the folder.
    NSDictionary* second = NSDictionary::dictionaryWithObject(integer(2), ns("version"));
    ASSERT_TRUE(NSPropertyListWriteToFile(second, path, YES));
    EXPECT_TRUE(NSPropertyListReadFromFile(path, 0)->isEqual(second));
    int entries = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            entries += std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..");
        closedir(dir);
    }
    EXPECT_EQ(entries, 1);

    // An invalid list writes nothing and keeps the old file.
    EXPECT_FALSE(NSPropertyListWriteToFile(NSArray::arrayWithObject(NSNull::null()), path, YES));
    EXPECT_TRUE(NSPropertyListReadFromFile(path, 0)->isEqual(second));
    // A missing parent folder isn't created; the write reports failure both with and without the
    // atomic option.
    EXPECT_FALSE(NSPropertyListWriteToFile(plist, ns((folder + "/missing/x.plist").c_str()), YES));
    EXPECT_FALSE(NSPropertyListWriteToFile(plist, ns((folder + "/missing/x.plist").c_str()), NO));

    EXPECT_EQ(NSPropertyListReadFromFile(ns((folder + "/none.plist").c_str()), 0), nullptr);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(folder + "/junk.plist") << "<plist><dict>";
    EXPECT_EQ(NSPropertyListReadFromFile(ns((folder + "/junk.plist").c_str()), 0), nullptr);
    EXPECT_EQ(NSPropertyListReadFromFile(nullptr, 0), nullptr);
}

}   // namespace
