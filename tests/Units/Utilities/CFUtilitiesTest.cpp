#include "Units/Utilities/CFUtilities.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/Utilities/ToolboxAll.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A +1 string of the UTF-8 text, held for the test.
CFRef<CFStringRef> makeString(const std::string& utf8)
{
    return CFRef<CFStringRef>::retain(NSString::stringWithUTF8String(utf8.c_str()));
}

bool sameText(CFStringRef a, const char* utf8)
{
    return a && CFUtilities::CFStringCompare(a, NSString::stringWithUTF8String(utf8));
}

std::string bytesOf(const ShortString& s)
{
    return s.str();
}

} // namespace

TEST(CFUtilitiesTest, CFSTRInternsOneObjectPerText)
{
    const CFStringRef a = CFUtilities::CFSTR("preference.key");
    EXPECT_EQ(a, CFUtilities::CFSTR(ShortString("preference.key")));
    EXPECT_NE(a, CFUtilities::CFSTR("preference.kez"));
    EXPECT_TRUE(sameText(a, "preference.key"));

    // Constant strings ignore retain and release.
    const CFIndex count = CFGetRetainCount(a);
    CFRelease(a);
    CFRelease(a);
    EXPECT_EQ(CFGetRetainCount(a), count);
    EXPECT_TRUE(sameText(a, "preference.key"));
}

TEST(CFUtilitiesTest, CFSTREdges)
{
    const CFStringRef empty = CFUtilities::CFSTR(ShortString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CFStringGetLength(empty), 0);

    // A zero byte ends the text.
    const CFStringRef cut = CFUtilities::CFSTR(ShortString(std::string_view("ab\0cd", 5)));
    EXPECT_TRUE(sameText(cut, "ab"));
    EXPECT_EQ(cut, CFUtilities::CFSTR("ab"));

    const std::string full(255, 'k');
    const CFStringRef long255 = CFUtilities::CFSTR(ShortString(full));
    EXPECT_EQ(CFStringGetLength(long255), 255);
    EXPECT_TRUE(sameText(long255, full.c_str()));
}

TEST(CFUtilitiesTest, CFSTRReadsHighBytesAsMacRoman)
{
    EXPECT_TRUE(sameText(CFUtilities::CFSTR("caf\x8E"), "café"));
    EXPECT_TRUE(sameText(CFUtilities::CFSTR("\xA5\xD0\xFF"), "•–ˇ"));
}

TEST(CFUtilitiesTest, MacRomanRoundTripsEveryByte)
{
    // Bytes 1..254 (254 of them, the longest text that comes back whole), then 255.
    ShortString all;
    for (int byte = 1; byte <= 254; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(bytesOf(CFStringToShortString(CFUtilities::CFSTR(all))), bytesOf(all));

    const ShortString last("\xFF\x80");
    EXPECT_EQ(CFStringToShortString(CFUtilities::CFSTR(last)), last);
}

TEST(CFUtilitiesTest, CFStringToShortStringLengths)
{
    struct Case {
        size_t length;
        size_t expected;
    };
    constexpr Case kCases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 254}, {256, 254}, {1000, 254}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'q');
        const ShortString result = CFStringToShortString(makeString(text));
        EXPECT_EQ(result.str(), text.substr(0, c.expected));
    }
    EXPECT_TRUE(CFStringToShortString(nullptr).empty());
}

TEST(CFUtilitiesTest, CFStringToShortStringConvertsToMacRoman)
{
    const ShortString cafe = CFStringToShortString(makeString("café"));
    EXPECT_EQ(bytesOf(cafe), std::string("\x63\x61\x66\x8E"));
}

TEST(CFUtilitiesTest, CFStringToShortStringUnconvertibleCharacters)
{
    const std::string ideograph = "漢";   // one UTF-16 unit, not in Mac Roman
    const std::string emoji = "😀";       // two UTF-16 units
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case kCases[] = {
        // Short strings convert whole or not at all.
        {"short with ideograph", "abcd" + ideograph + "fghi", ""},
        {"short starting with ideograph", ideograph + "abc", ""},
        {"short with emoji", "ab" + emoji, ""},
        {"254 with ideograph last", std::string(253, 'a') + ideograph, ""},
        // Long strings stop at the first unconvertible character.
        {"300 with ideograph at 100", std::string(99, 'a') + ideograph + std::string(200, 'b'), std::string(99, 'a')},
        {"long starting with ideograph", ideograph + std::string(300, 'b'), ""},
        {"long with ideograph past 254", std::string(254, 'a') + ideograph, std::string(254, 'a')},
        {"long with ideograph at 254", std::string(253, 'a') + ideograph + "b", std::string(253, 'a')},
        {"long with emoji at 254", std::string(253, 'a') + emoji + "bb", std::string(253, 'a')},
        {"long Mac Roman", std::string(260, 'x') + "é", std::string(254, 'x')},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bytesOf(CFStringToShortString(makeString(c.text))), c.expected);
    }
}

TEST(CFUtilitiesTest, PCFSTRIsCFStringToShortString)
{
    EXPECT_EQ(&CFUtilities::PCFSTR, &::CFStringToShortString);
    EXPECT_EQ(CFUtilities::PCFSTR(makeString("same")), ShortString("same"));
}

TEST(CFUtilitiesTest, CFNSTR)
{
    struct Case {
        SInt32 number;
        const char* text;
    };
    constexpr Case kCases[] = {{-7, "-7"}, {0, "0"}, {42, "42"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CFUtilities::CFNSTR(c.number), CFUtilities::CFSTR(c.text));
        EXPECT_TRUE(sameText(CFUtilities::CFNSTR(c.number), c.text));
    }
}

TEST(CFUtilitiesTest, CFStringCompareIsLiteralAndNilIsUnequal)
{
    const auto text = makeString("Hello");
    const auto same = makeString("Hello");
    const auto upper = makeString("HELLO");
    const auto composed = makeString("\xC3\xA9");     // é as one character
    const auto decomposed = makeString("e\xCC\x81");  // e and a combining accent
    EXPECT_TRUE(CFUtilities::CFStringCompare(text, same));
    EXPECT_TRUE(CFUtilities::CFStringCompare(text, text));
    EXPECT_FALSE(CFUtilities::CFStringCompare(text, upper));
    EXPECT_FALSE(CFUtilities::CFStringCompare(composed, decomposed));
    EXPECT_FALSE(CFUtilities::CFStringCompare(nullptr, nullptr));
    EXPECT_FALSE(CFUtilities::CFStringCompare(text, nullptr));
    EXPECT_FALSE(CFUtilities::CFStringCompare(nullptr, text));
}

TEST(CFUtilitiesTest, Ranges)
{
    struct Case {
        const char* text;
        CFIndex length;
    };
    constexpr Case kCases[] = {{"", 0}, {"abc", 3}, {"héllo", 5}, {"a😀", 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const CFRange range = CFUtilities::CFStringGetRange(makeString(c.text));
        EXPECT_EQ(range.location, 0);
        EXPECT_EQ(range.length, c.length);
    }
    EXPECT_EQ(CFUtilities::CFStringGetRange(nullptr).length, 0);

    const UInt8 bytes[] = {1, 2, 3};
    const auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes, 3));
    EXPECT_EQ(CFUtilities::CFDataGetRange(data).location, 0);
    EXPECT_EQ(CFUtilities::CFDataGetRange(data).length, 3);
    EXPECT_EQ(CFUtilities::CFDataGetRange(nullptr).length, 0);
}

TEST(CFUtilitiesTest, CFDataCopyBytes)
{
    const UInt8 bytes[] = {0x10, 0x20, 0x30};
    const auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes, 3));

    Ptr whole = CFUtilities::CFDataCopyBytes(data);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(whole), 3);
    EXPECT_EQ(std::memcmp(whole, bytes, 3), 0);
    ToolboxAll::DisposePtr(whole);

    Ptr tail = CFUtilities::CFDataCopyBytes(data, CFRangeMake(1, 2));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(tail), 2);
    EXPECT_EQ(std::memcmp(tail, bytes + 1, 2), 0);
    ToolboxAll::DisposePtr(tail);

    // An empty range still gives a block (empty), not nil.
    Ptr none = CFUtilities::CFDataCopyBytes(data, CFRangeMake(3, 0));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(none), 0);
    ToolboxAll::DisposePtr(none);

    const auto empty = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, nullptr, 0));
    Ptr emptyBlock = CFUtilities::CFDataCopyBytes(empty);
    ASSERT_NE(emptyBlock, nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(emptyBlock), 0);
    ToolboxAll::DisposePtr(emptyBlock);
}

TEST(CFUtilitiesTest, CFDataCopyBytesRefusesWhatItCannotCopy)
{
    const UInt8 bytes[] = {1, 2, 3};
    const auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes, 3));
    EXPECT_EQ(CFUtilities::CFDataCopyBytes(makeString("not data").get()), nullptr);
    EXPECT_EQ(CFUtilities::CFDataCopyBytes(makeString("not data").get(), CFRangeMake(0, 1)), nullptr);
    EXPECT_EQ(CFUtilities::CFDataCopyBytes(nullptr), nullptr);

    // Ranges that leave the data would read past its end.
    const CFRange kOutside[] = {{2, 2}, {4, 0}, {-1, 2}, {0, -1}, {1, LONG_MAX}};
    for (const CFRange& range : kOutside) {
        SCOPED_TRACE(std::to_string(range.location) + "," + std::to_string(range.length));
        EXPECT_EQ(CFUtilities::CFDataCopyBytes(data, range), nullptr);
    }
}

TEST(CFUtilitiesTest, CFReleaseSafeReleasesOnce)
{
    const auto held = CFRef<CFStringRef>::adopt(NSString::createWithBytes("x", 1, NSUTF8StringEncoding));
    CFRetain(held);
    ASSERT_EQ(CFGetRetainCount(held), 2);

    CFStringRef variable = held;
    CFUtilities::CFReleaseSafe(variable);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(CFGetRetainCount(held), 1);
    CFUtilities::CFReleaseSafe(variable);
    EXPECT_EQ(CFGetRetainCount(held), 1);
}

TEST(CFUtilitiesTest, CFRetainAndRelease)
{
    const auto a = CFRef<CFStringRef>::adopt(NSString::createWithBytes("a", 1, NSUTF8StringEncoding));
    const auto b = CFRef<CFStringRef>::adopt(NSString::createWithBytes("b", 1, NSUTF8StringEncoding));

    CFStringRef variable = nullptr;
    CFUtilities::CFRetainAndRelease(variable, a.get());
    EXPECT_EQ(variable, a.get());
    EXPECT_EQ(CFGetRetainCount(a), 2);

    // The object already held stays alive and stored, its count unchanged.
    CFUtilities::CFRetainAndRelease(variable, a.get());
    EXPECT_EQ(variable, a.get());
    EXPECT_EQ(CFGetRetainCount(a), 2);

    CFUtilities::CFRetainAndRelease(variable, b.get());
    EXPECT_EQ(variable, b.get());
    EXPECT_EQ(CFGetRetainCount(a), 1);
    EXPECT_EQ(CFGetRetainCount(b), 2);

    CFUtilities::CFRetainAndRelease(variable, nullptr);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(CFGetRetainCount(b), 1);
}

TEST(CFUtilitiesTest, CFRetainAndReleaseKeepsTheLastReferenceAlive)
{
    // The variable holds the only reference: releasing first would free it.
    CFStringRef variable = NSString::createWithBytes("only", 4, NSUTF8StringEncoding);
    CFUtilities::CFRetainAndRelease(variable, variable);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(CFGetRetainCount(variable), 1);
    EXPECT_TRUE(sameText(variable, "only"));
    CFUtilities::CFReleaseSafe(variable);
}

TEST(CFUtilitiesTest, CFStringAppendPathComponent)
{
    const CFStringRef path = CFUtilities::CFStringAppendPathComponent(makeString("/themes/dark"), "corner.png");
    EXPECT_TRUE(sameText(path, "/themes/dark/corner.png"));
    EXPECT_EQ(CFUtilities::CFStringAppendPathComponent(nullptr, "x"), nullptr);

    // The component's bytes are Mac Roman, as CFSTR reads them.
    EXPECT_TRUE(sameText(CFUtilities::CFStringAppendPathComponent(makeString("/a"), "caf\x8E"), "/a/café"));
}
