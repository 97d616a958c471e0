/*
 * Checks the small NSString helpers: numbers to text, loose integer detection, searching, cutting
 * by length, splitting at a separator and trimming a prefix. Besides the resulting text, several
 * cases compare pointers, because a helper with nothing to change hands back the receiver itself.
 * Lengths count UTF-16 units, and cuts must not leave half of a surrogate pair.
 */
#include "Units/Cocoa/NSStringUtilities.h"

#include "Platform/CoreFoundation/NSArray.h"

#include "CocoaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace NSStringUtilities;

using namespace CocoaTestSupport;

TEST(NSStringUtilitiesTest, NumberTexts)
{
    EXPECT_EQ(text(stringWithInteger(0)), "0");
    EXPECT_EQ(text(stringWithInteger(-42)), "-42");
    // The smallest value has no positive counterpart in 32 bits, so formatting by negating first
    // would overflow.
    EXPECT_EQ(text(stringWithInteger(INT32_MIN)), "-2147483648");

    struct Case {
        float value;
        const char* expected;
    };
    // 0.1f must not show its binary error, while 16777216 needs all eight digits; a fixed
    // six-digit format would turn it into an exponent form.
    const Case cases[] = {
        {0.1f, "0.1"},    {1.5f, "1.5"}, {-2.25f, "-2.25"},         {100.0f, "100"},
        {1e20f, "1e+20"}, {0.0f, "0"},   {16777216.0f, "16777216"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(text(stringWithFloat(c.value)), c.expected);
    }
    // Whatever the digits, the text reads back as the same float.
    for (float value : {3.14159265f, 1.0f / 3.0f, 123456.789f, 1e-30f}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(std::strtof(stringWithFloat(value)->UTF8String(), nullptr), value);
    }
    // NaN is unequal to itself, so it cannot join the read-back loop and is checked by its text.
    EXPECT_EQ(text(stringWithFloat(std::numeric_limits<float>::quiet_NaN())), "nan");
}

TEST(NSStringUtilitiesTest, IsInteger)
{
    // This is no strict check of digits: "12abc" passes on its leading number, and zero passes as
    // "0" but not as "00".
    const std::pair<const char*, bool> cases[] = {
        {"0", true}, {"12", true}, {"12abc", true}, {"-3", true}, {"abc", false}, {"00", false}, {"", false},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(isInteger(Str(input)), expected);
    }
}

TEST(NSStringUtilitiesTest, SearchesAndSlices)
{
    // The search ignores case.
    EXPECT_TRUE(containsString(Str("xabcx"), Str("ABC")));
    EXPECT_FALSE(containsString(Str("xabx"), Str("abc")));

    EXPECT_EQ(text(stringWithMaximumLength(Str("abcdef"), 5)), "abcde");
    NSString* five = Str("abcde");
    // A text within the limit comes back as the same object, not a copy.
    EXPECT_EQ(stringWithMaximumLength(five, 5), five);
    EXPECT_EQ(text(stringByTruncatingCharacters(Str("abcdef"), 5)), "abcde...");
    // The limit applies to the kept characters and the dots come on top: 5 + 3 = 8.
    EXPECT_EQ(stringByTruncatingCharacters(Str("abcdef"), 5)->length(), 8u);
    EXPECT_EQ(text(stringByTruncatingCharacters(Str("abc"), 5)), "abc");
    EXPECT_THROW(stringWithMaximumLength(five, -1), NSException);

    // U+1F600 is two UTF-16 units: a cut between them keeps neither.
    NSString* smiley = Str("ab\xF0\x9F\x98\x80");
    EXPECT_EQ(text(stringWithMaximumLength(smiley, 3)), "ab");
    EXPECT_EQ(text(stringByTruncatingCharacters(smiley, 3)), "ab...");
    EXPECT_EQ(text(stringWithMaximumLength(smiley, 4)), "ab\xF0\x9F\x98\x80");

    EXPECT_TRUE(isReturnKey(Str("\n")));
    EXPECT_FALSE(isReturnKey(Str("\r")));
    EXPECT_FALSE(isReturnKey(Str("\n\n")));
}

TEST(NSStringUtilitiesTest, ComponentAndPrefix)
{
    struct Case {
        const char* text;
        const char* separator;
        const char* expected;
    };
    // A value is returned only when the separator occurs exactly once: "a=b=c" and "plain" both
    // give null, shown as "(nil)". "key=" has its separator, so it gives an empty string instead.
    const Case cases[] = {
        {"key=value", "=", "value"},    {"key=", "=", ""}, {"a=b=c", "=", "(nil)"}, {"plain", "=", "(nil)"},
        {"name: Clock", ": ", "Clock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text(component(Str(c.text), c.separator)), c.expected);
    }

    // Only one occurrence of the prefix is removed, so the second slash stays.
    EXPECT_EQ(text(stringByTrimmingPrefix(Str("//path"), Str("/"))), "/path");
    NSString* other = Str("path");
    EXPECT_EQ(stringByTrimmingPrefix(other, Str("/")), other);

    NSMutableString* mutableText = NSMutableString::stringWithString(Str("text"));
    NSMutableStringUtilities::deleteAllCharacters(mutableText);
    EXPECT_EQ(mutableText->length(), 0u);
    // The conversion changes the type alone; the address stays the same.
    EXPECT_EQ(static_cast<const void*>(cfType(other)), static_cast<const void*>(other));
}
