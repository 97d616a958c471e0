/*
 * Holds a string of at most 255 bytes, stored behind a length byte, to its rules: how text is cut
 * on the way in, how indices map to bytes, and how growing, joining, comparing and hashing treat
 * bytes past the end. The tests build their own strings and share nothing, so they can run in any
 * order. Many expectations go through equality or str(), so a break in either shows up in several
 * tests at once.
 */
#include "Platform/CoreFoundation/ShortString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

TEST(ShortStringTest, ConstructionCutsAt255Bytes)
{
    struct Case {
        size_t inputLength;
        size_t expected;
    };
    // 254, 255 and 256 stand on either side of the cut: 255 bytes are kept whole, 256 lose one.
    constexpr Case kCases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {1000, 255}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.inputLength);
        const std::string input(c.inputLength, 'x');
        EXPECT_EQ(ShortString(input).length(), c.expected);
        EXPECT_EQ(ShortString(std::string_view(input)).length(), c.expected);
        EXPECT_EQ(ShortString(input.c_str()).length(), c.expected);
        EXPECT_EQ(ShortString(input).str(), input.substr(0, c.expected));
    }
    // The cast picks the const char* constructor, where null must give the empty string instead of
    // being read.
    EXPECT_TRUE(ShortString(static_cast<const char*>(nullptr)).empty());
}

TEST(ShortStringTest, PositionsCountFromOneAndZeroIsTheLengthByte)
{
    ShortString s("abc");
    EXPECT_EQ(s[0], 3);
    EXPECT_EQ(s[1], 'a');
    EXPECT_EQ(s[3], 'c');
    // pascal() starts at the length byte and data() one past it, so index 0 is 3 in one and 'a' in
    // the other.
    EXPECT_EQ(s.pascal()[0], 3);
    EXPECT_EQ(s.data()[0], 'a');

    s[2] = 'X';
    EXPECT_EQ(s, ShortString("aXc"));
}

TEST(ShortStringTest, EmbeddedZeroBytesAreText)
{
    // The count of 5 is needed: built from the bare literal, the view would end at the zero byte
    // and hold only "ab".
    const ShortString s(std::string_view("ab\0cd", 5));
    EXPECT_EQ(s.length(), 5u);
    EXPECT_EQ(s[3], 0);
    EXPECT_NE(s, ShortString("ab"));
}

TEST(ShortStringTest, SetLengthKeepsBytesAndCutsAt255)
{
    ShortString s("abcdef");
    s.setLength(2);
    EXPECT_EQ(s, ShortString("ab"));
    // Growing again shows the bytes written before, as a Pascal short string does.
    s.setLength(4);
    EXPECT_EQ(s, ShortString("abcd"));

    ShortString filled;
    // Writing by index leaves the length at 0; the text counts only once setLength(2) covers it.
    filled[1] = 'h';
    filled[2] = 'i';
    filled.setLength(2);
    EXPECT_EQ(filled, ShortString("hi"));

    filled.setLength(300);
    EXPECT_EQ(filled.length(), 255u);
    EXPECT_EQ(filled[255], 0) << "a fresh string is zero past its text";
}

TEST(ShortStringTest, FromPascal)
{
    // The leading 3 decides how much is read, so the 'w' must not show up.
    const unsigned char pascal[] = {3, 'x', 'y', 'z', 'w'};
    EXPECT_EQ(ShortString::fromPascal(pascal), ShortString("xyz"));
    EXPECT_TRUE(ShortString::fromPascal(nullptr).empty());

    const ShortString s("round trip");
    EXPECT_EQ(ShortString::fromPascal(s.pascal()), s);
}

TEST(ShortStringTest, ConcatenationCutsAt255)
{
    const ShortString a(std::string(200, 'a'));
    const ShortString b(std::string(100, 'b'));
    const ShortString joined = a + b;
    EXPECT_EQ(joined.length(), 255u);
    // 200 bytes leave room for 55 of the 100 b's: the left side stays whole, the right is cut.
    EXPECT_EQ(joined.str(), std::string(200, 'a') + std::string(55, 'b'));

    ShortString full(std::string(255, 'z'));
    full += 'q';
    full += ShortString("more");
    EXPECT_EQ(full.str(), std::string(255, 'z'));

    EXPECT_EQ(ShortString("ab") + 'c', ShortString("abc"));
    EXPECT_EQ('x' + ShortString("yz"), ShortString("xyz"));
    EXPECT_EQ("pre" + ShortString("fix"), ShortString("prefix"));
    EXPECT_EQ(ShortString("a") + "b" + "c", ShortString("abc"));

    ShortString self("ab");
    // Source and target are one object, so the append must go by the length from before it began:
    // two bytes added, four in all.
    self += self;
    EXPECT_EQ(self, ShortString("abab"));
}

TEST(ShortStringTest, ComparisonIsByteWise)
{
    struct Case {
        const char* a;
        const char* b;
        int order;   // sign of a <=> b
    };
    constexpr Case kCases[] = {
        {"", "", 0},        {"", "a", -1},   {"abc", "abc", 0}, {"ab", "abc", -1},
        {"abc", "abd", -1}, {"b", "abc", 1}, {"B", "a", -1},   // upper case sorts first in ASCII
        {"\x8E", "z", 1},   // bytes above 127 compare as unsigned
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const ShortString a(c.a), b(c.b);
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(b<a, c.order> 0);
    }
    EXPECT_TRUE(ShortString("abc") == "abc");
    EXPECT_TRUE("abc" == ShortString("abc"));
}

TEST(ShortStringTest, EqualityIgnoresBytesPastTheLength)
{
    ShortString a("abcdef");
    a.setLength(3);
    EXPECT_EQ(a, ShortString("abc"));
    // The buffer still holds "def" past the length, so a hash over all of it would tell equal
    // strings apart and break map lookups.
    EXPECT_EQ(std::hash<ShortString>()(a), std::hash<ShortString>()(ShortString("abc")));
}

TEST(ShortStringTest, WorksAsMapKeyAndSorts)
{
    std::unordered_map<ShortString, int> map;
    map["one"] = 1;
    map[ShortString("two")] = 2;
    map["one"] = 11;
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("one"), 11);

    std::vector<ShortString> list{"pear", "apple", "Zebra", "app"};
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<ShortString>{"Zebra", "app", "apple", "pear"}));
}

TEST(ShortStringTest, ConversionsAndIteration)
{
    const ShortString s("hello");
    EXPECT_EQ(s.str(), "hello");
    EXPECT_EQ(static_cast<std::string>(s), "hello");
    EXPECT_EQ(s.view(), "hello");
    EXPECT_EQ(std::string(s.begin(), s.end()), "hello");
    EXPECT_EQ(testing::PrintToString(s), "hello");
}
