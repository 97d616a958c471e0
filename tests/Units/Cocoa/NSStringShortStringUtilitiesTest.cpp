/*
 * Checks the bridge between NSString and a byte string of at most 255 bytes, then the dictionary
 * lookups built on such keys. Texts go from NSString to ShortString and back, with cuts, character
 * boundaries, object identity and ownership checked on the way. The last test feeds one dictionary
 * of mixed value types through each typed getter, so a conversion and its fallback sit side by
 * side in a table row. The tests share no state.
 */
#include "Units/Cocoa/NSStringShortStringUtilities.h"

#include "Units/Cocoa/NSDictionaryShortStringHelpers.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include "CocoaTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace NSStringShortStringUtilities;

using namespace CocoaTestSupport;

namespace {

// A null result from decoding marks malformed UTF-8, so a character cut in half shows up here even
// when the byte count looks right.
bool validUTF8(const ShortString& text)
{
    return NSString::stringWithUTF8String(text.str().c_str()) != nullptr;
}

}   // namespace

TEST(NSStringShortStringUtilitiesTest, ShortUTF8StringCutsAt255BytesOnACharacterBoundary)
{
    struct Case {
        std::string text;
        size_t length;
    };
    const std::string euro = "\xE2\x82\xAC";   // three bytes
    const std::string emoji = "\xF0\x9F\x98\x80";   // four bytes
    // The lengths follow from dropping a character that would cross byte 255. 253 + 4 bytes is
    // 257, so the emoji goes and 253 remain; 251 + 4 is exactly 255, so the emoji stays and only
    // the "g" is lost.
    const Case cases[] = {
        {std::string(300, 'a'), 255},
        {"", 0},
        {std::string(255, 'b'), 255},
        {std::string(253, 'c') + euro, 253},   // bytes 254 to 256: the whole character goes
        {std::string(252, 'd') + euro, 255},   // ends exactly at byte 255
        {std::string(253, 'e') + emoji, 253},
        {std::string(251, 'f') + emoji + "g", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        const ShortString result = shortUTF8String(Str(c.text));
        EXPECT_EQ(result.length(), c.length);
        EXPECT_EQ(result.view(), std::string_view(c.text).substr(0, c.length));
        EXPECT_TRUE(validUTF8(result));
    }
    EXPECT_TRUE(shortUTF8String(nullptr).empty());
}

TEST(NSStringShortStringUtilitiesTest, StringWithShortStringRoundTripsAndKeepsTheClass)
{
    const ShortString text("caf\xC3\xA9 \xE2\x82\xAC");
    NSString* string = stringWithShortString(text);
    EXPECT_STREQ(string->UTF8String(), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(shortUTF8String(string), text);
    // Without a class argument the result is immutable; the overload below takes the class to
    // create.
    EXPECT_FALSE(string->isKindOfClass(NSMutableString::classObject()));

    NSString* mutableOne = stringWithShortString(NSMutableString::classObject(), "abc");
    ASSERT_TRUE(mutableOne->isKindOfClass(NSMutableString::classObject()));
    static_cast<NSMutableString*>(mutableOne)->appendString("d"_ns);
    EXPECT_STREQ(mutableOne->UTF8String(), "abcd");
    EXPECT_STREQ(constantString("abc")->UTF8String(), "abc") << "the constant is not changed by the copy";

    // A zero byte ends the text, as it ends a constant string.
    EXPECT_STREQ(stringWithShortString(ShortString("ab\0cd", 5))->UTF8String(), "ab");
    // This compares pointers, not contents: equal texts must give the same object, which is why
    // the append above must not reach the constant.
    EXPECT_EQ(constantString("key"), constantString("key")) << "one constant per text";

    NSString* made = initWithShortString("init");
    EXPECT_STREQ(made->UTF8String(), "init");
    // The init form hands the caller one reference, so the test has to release it.
    EXPECT_EQ(made->retainCount(), 1u);
    made->release();
}

TEST(NSStringShortStringUtilitiesTest, SmallComparisons)
{
    EXPECT_EQ(charAtIndex(Str("\xC3\xA9"), 0), 0xE9);
    // U+0141 comes back as 0x41: only the low eight bits of the UTF-16 unit survive, so different
    // characters can give the same result.
    EXPECT_EQ(charAtIndex(Str("\xC5\x81"), 0), 0x41);
    // The index equal to the length is already out of range and throws.
    EXPECT_THROW(charAtIndex(Str("a"), 1), NSException);

    EXPECT_TRUE(isEmpty(Str("")));
    EXPECT_FALSE(isEmpty(Str(" ")));

    // The match is case-sensitive and covers the whole text; a shared beginning is not enough.
    EXPECT_TRUE(compareWithShortString(Str("Name"), "Name"));
    EXPECT_FALSE(compareWithShortString(Str("Name"), "name"));
    EXPECT_FALSE(compareWithShortString(Str("Name"), "Names"));
}

TEST(NSDictionaryShortStringHelpersTest, TypedLookupsAnswerTheEmptyValueForAWrongType)
{
    using namespace NSDictionaryShortStringHelpers;
    NSDictionary* settings = NSDictionary::dictionary({
        {"count"_ns, NSNumber::numberWithInt(7)},
        {"ratio"_ns, NSNumber::numberWithDouble(0.5)},
        {"flag"_ns, NSNumber::numberWithBool(YES)},
        {"name"_ns, "Clock"_ns},
        {"numberText"_ns, "42"_ns},
        {"empty"_ns, ""_ns},
        {"nested"_ns, NSDictionary::dictionary()},
        {"list"_ns, NSArray::array()},
    });

    // Presence is what counts: a key holding an empty string is set, and a null dictionary has no
    // keys.
    EXPECT_TRUE(isSet(settings, "empty"));
    EXPECT_FALSE(isSet(settings, "missing"));
    EXPECT_FALSE(isSet(nullptr, "count"));

    struct Case {
        const char* key;
        SInt32 integer;
        float real;
        bool boolean;
        const char* text;
    };
    // Numbers convert among themselves, so 0.5 gives integer 0 but boolean true. Numeric text such
    // as "42" is parsed, yet a number is not turned into text: "count" gives an empty string.
    const Case cases[] = {
        {"count", 7, 7.0f, true, ""},
        {"ratio", 0, 0.5f, true, ""},
        {"flag", 1, 1.0f, true, ""},
        {"name", 0, 0.0f, false, "Clock"},
        {"numberText", 42, 42.0f, true, "42"},
        {"nested", 0, 0.0f, false, ""},   // a user's file with a dictionary where a number belongs
        {"list", 0, 0.0f, false, ""},
        {"missing", 0, 0.0f, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(NSDictionaryShortStringHelpers_intForKey(settings, c.key), c.integer);
        EXPECT_FLOAT_EQ(NSDictionaryShortStringHelpers_floatForKey(settings, c.key), c.real);
        EXPECT_EQ(NSDictionaryShortStringHelpers_boolForKey(settings, c.key), c.boolean);
        EXPECT_EQ(NSDictionaryShortStringHelpers_stringForKey(settings, c.key), ShortString(c.text));
    }
    // The object comes back unconverted. The comparison is by address, so it relies on equal
    // literals being one object.
    EXPECT_EQ(NSDictionaryShortStringHelpers_objForKey(settings, "name"), "Clock"_ns);
    EXPECT_EQ(NSDictionaryShortStringHelpers_objForKey(settings, "missing"), nullptr);
}
