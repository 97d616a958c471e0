/*
 * Checks the CFUtilities helpers for strings, data, collections, ranges, numbers and reference
 * counts. Two encodings meet here: the tests write expected texts as UTF-8, while ShortString and
 * the char literals given to CFSTR hold Mac Roman bytes, so sameText and utf8Of bring results onto
 * common ground. Many tests walk a table of cases under SCOPED_TRACE, which makes a failure name
 * its row. Ownership decides the cleanup: results of Copy and Create helpers are released or
 * adopted by a CFRef, Ptr blocks go to DisposePtr, and constant strings from CFSTR need no
 * release.
 */
#include "Units/Utilities/CFUtilities.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSBundle.h"
#include "Units/Utilities/ToolboxAll.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A +1 string of the UTF-8 text, held for the test.
CFRef<CFStringRef> makeString(const std::string& utf8)
{
    // Uses retain and not adopt because stringWithUTF8String hands out a string the caller does
    // not own; adopting it would release a reference nobody took.
    return CFRef<CFStringRef>::retain(NSString::stringWithUTF8String(utf8.c_str()));
}

bool sameText(CFStringRef a, const char* utf8)
{
    // The helper's CFStringCompare answers true for equal texts, unlike the CoreFoundation
    // function of that name, which returns an ordering. The test of a makes nil a plain failure.
    return a && CFUtilities::CFStringCompare(a, NSString::stringWithUTF8String(utf8));
}

std::string bytesOf(const ShortString& s)
{
    return s.str();
}

}   // namespace

TEST(CFUtilitiesTest, CFSTRInternsOneObjectPerText)
{
    // The checks compare addresses, not contents: a literal and a ShortString with the same bytes
    // must lead to the same object. The key ending in "kez" differs only in its last letter, so
    // the whole text has to count in the lookup.
    const CFStringRef a = CFUtilities::CFSTR("preference.key");
    EXPECT_EQ(a, CFUtilities::CFSTR(ShortString("preference.key")));
    EXPECT_NE(a, CFUtilities::CFSTR("preference.kez"));
    EXPECT_TRUE(sameText(a, "preference.key"));

    // Constant strings ignore retain and release.
    const CFIndex count = CFGetRetainCount(a);
    // Two releases without a retain would destroy an ordinary object. Only the unchanged count
    // matters here, not its value.
    CFRelease(a);
    CFRelease(a);
    EXPECT_EQ(CFGetRetainCount(a), count);
    EXPECT_TRUE(sameText(a, "preference.key"));
}

TEST(CFUtilitiesTest, CFSTREdges)
{
    // An empty ShortString gives a real string of length 0, so callers need no nil check for it.
    const CFStringRef empty = CFUtilities::CFSTR(ShortString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CFStringGetLength(empty), 0);

    // A zero byte ends the text.
    const CFStringRef cut = CFUtilities::CFSTR(ShortString(std::string_view("ab\0cd", 5)));
    EXPECT_TRUE(sameText(cut, "ab"));
    EXPECT_EQ(cut, CFUtilities::CFSTR("ab"));

    // 255 characters are the most a ShortString can hold, as its length is kept in one byte. CFSTR
    // must take them all, although the way back stops at 254.
    const std::string full(255, 'k');
    const CFStringRef long255 = CFUtilities::CFSTR(ShortString(full));
    EXPECT_EQ(CFStringGetLength(long255), 255);
    EXPECT_TRUE(sameText(long255, full.c_str()));
}

TEST(CFUtilitiesTest, CFSTRReadsHighBytesAsMacRoman)
{
    // In Mac Roman the single byte 0x8E is é, while the expected literal spells it with two UTF-8
    // bytes.
    EXPECT_TRUE(sameText(CFUtilities::CFSTR("caf\x8E"), "café"));
    EXPECT_TRUE(sameText(CFUtilities::CFSTR("\xA5\xD0\xFF"), "•–ˇ"));
}

TEST(CFUtilitiesTest, MacRomanRoundTripsEveryByte)
{
    // Bytes 1..254 (254 of them, the longest text that comes back whole), then 255.
    ShortString all;
    // Starts at 1 because a zero byte would end the text inside CFSTR. Each byte must map to a
    // character of its own and back, or the comparison below fails.
    for (int byte = 1; byte <= 254; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(bytesOf(CFStringToShortString(CFUtilities::CFSTR(all))), bytesOf(all));

    // Covers byte 255, which the loop had no room for.
    const ShortString last("\xFF\x80");
    EXPECT_EQ(CFStringToShortString(CFUtilities::CFSTR(last)), last);
}

TEST(CFUtilitiesTest, CFStringToShortStringLengths)
{
    struct Case {
        size_t length;
        size_t expected;
    };
    // The lengths sit on both sides of the limit: 254 comes back whole, while 255 already loses
    // its last character, even though a ShortString could hold it.
    constexpr Case kCases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 254}, {256, 254}, {1000, 254}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'q');
        const ShortString result = CFStringToShortString(makeString(text));
        EXPECT_EQ(result.str(), text.substr(0, c.expected));
    }
    // Nil is accepted and reads as an empty text.
    EXPECT_TRUE(CFStringToShortString(nullptr).empty());
}

TEST(CFUtilitiesTest, CFStringToShortStringConvertsToMacRoman)
{
    const ShortString cafe = CFStringToShortString(makeString("café"));
    // Four bytes are expected: é takes two bytes in the UTF-8 input but one in Mac Roman.
    EXPECT_EQ(bytesOf(cafe), std::string("\x63\x61\x66\x8E"));
}

TEST(CFUtilitiesTest, CFStringToShortStringUnconvertibleCharacters)
{
    const std::string ideograph = "漢";   // one UTF-16 unit, not in Mac Roman
    const std::string emoji = "😀";   // two UTF-16 units
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The length in UTF-16 units picks the rule. 253 letters and an ideograph make 254 units,
    // still short, so nothing is returned; one more "b" makes 255, which is long, so the 253
    // letters before the ideograph are kept. With the emoji at 254 its two units lie on either
    // side of the limit, and neither half may appear in the result.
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
    // Compares addresses: PCFSTR is another name for the same function, so the conversion tests
    // above hold for it too.
    EXPECT_EQ(&CFUtilities::PCFSTR, &::CFStringToShortString);
    EXPECT_EQ(CFUtilities::PCFSTR(makeString("same")), ShortString("same"));
}

TEST(CFUtilitiesTest, CFNSTR)
{
    struct Case {
        SInt32 number;
        const char* text;
    };
    // INT32_MIN is the edge case: its positive counterpart does not fit in 32 bits, so converting
    // by negating first would overflow.
    constexpr Case kCases[] = {{-7, "-7"}, {0, "0"}, {42, "42"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // The same object is expected, not just the same text: number strings are interned
        // together with those of CFSTR, and so are not released here.
        EXPECT_EQ(CFUtilities::CFNSTR(c.number), CFUtilities::CFSTR(c.text));
        EXPECT_TRUE(sameText(CFUtilities::CFNSTR(c.number), c.text));
    }
}

TEST(CFUtilitiesTest, CFStringCompareIsLiteralAndNilIsUnequal)
{
    const auto text = makeString("Hello");
    const auto same = makeString("Hello");
    const auto upper = makeString("HELLO");
    const auto composed = makeString("\xC3\xA9");   // é as one character
    const auto decomposed = makeString("e\xCC\x81");   // e and a combining accent
    EXPECT_TRUE(CFUtilities::CFStringCompare(text, same));
    EXPECT_TRUE(CFUtilities::CFStringCompare(text, text));
    EXPECT_FALSE(CFUtilities::CFStringCompare(text, upper));
    // Both texts display as é, but one is a single unit and the other two. A literal comparison
    // does not normalise them, so they differ.
    EXPECT_FALSE(CFUtilities::CFStringCompare(composed, decomposed));
    // Even two nils are unequal, so a true answer also tells the caller that both strings exist.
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
    // Lengths count UTF-16 units, not bytes or visible characters: "héllo" is 5 although it has 6
    // UTF-8 bytes, and "a😀" is 1 + 2 = 3.
    constexpr Case kCases[] = {{"", 0}, {"abc", 3}, {"héllo", 5}, {"a😀", 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const CFRange range = CFUtilities::CFStringGetRange(makeString(c.text));
        EXPECT_EQ(range.location, 0);
        EXPECT_EQ(range.length, c.length);
    }
    EXPECT_EQ(CFUtilities::CFStringGetRange(nullptr).length, 0);

    const UInt8 bytes[] = {1, 2, 3};
    // CFDataCreate returns an owned reference, so adopt takes it over without adding another.
    const auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes, 3));
    EXPECT_EQ(CFUtilities::CFDataGetRange(data).location, 0);
    EXPECT_EQ(CFUtilities::CFDataGetRange(data).length, 3);
    EXPECT_EQ(CFUtilities::CFDataGetRange(nullptr).length, 0);
}

TEST(CFUtilitiesTest, CFDataCopyBytes)
{
    const UInt8 bytes[] = {0x10, 0x20, 0x30};
    const auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes, 3));

    // The copy is a Toolbox block that carries its own size. The caller owns it and must give it
    // to DisposePtr, not to CFRelease.
    Ptr whole = CFUtilities::CFDataCopyBytes(data);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(whole), 3);
    EXPECT_EQ(std::memcmp(whole, bytes, 3), 0);
    ToolboxAll::DisposePtr(whole);

    // A CFRange is a location and a length, so (1, 2) copies the two bytes 0x20 and 0x30.
    Ptr tail = CFUtilities::CFDataCopyBytes(data, CFRangeMake(1, 2));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(tail), 2);
    EXPECT_EQ(std::memcmp(tail, bytes + 1, 2), 0);
    ToolboxAll::DisposePtr(tail);

    // An empty range still gives a block (empty), not nil.
    Ptr none = CFUtilities::CFDataCopyBytes(data, CFRangeMake(3, 0));
    // Location 3 is exactly the end of the three bytes, which is allowed for a length of 0. One
    // step further, (4, 0), is refused in the next test.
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
    // The object's type is checked at run time: a string gives nil instead of having its memory
    // read as data.
    EXPECT_EQ(CFUtilities::CFDataCopyBytes(makeString("not data").get()), nullptr);
    EXPECT_EQ(CFUtilities::CFDataCopyBytes(makeString("not data").get(), CFRangeMake(0, 1)), nullptr);
    EXPECT_EQ(CFUtilities::CFDataCopyBytes(nullptr), nullptr);

    // Ranges that leave the data would read past its end.
    const CFRange kOutside[] = {{2, 2}, {4, 0}, {-1, 2}, {0, -1}, {1, LONG_MAX}};
    // With 3 bytes, (2, 2) would end at 4, and (4, 0) starts past the end although it is empty.
    // For (1, LONG_MAX) the sum of location and length overflows, so a check that simply adds the
    // two could let it through.
    for (const CFRange& range : kOutside) {
        SCOPED_TRACE(std::to_string(range.location) + "," + std::to_string(range.length));
        EXPECT_EQ(CFUtilities::CFDataCopyBytes(data, range), nullptr);
    }
}

TEST(CFUtilitiesTest, CFReleaseSafeReleasesOnce)
{
    const auto held = CFRef<CFStringRef>::adopt(NSString::createWithBytes("x", 1, NSUTF8StringEncoding));
    // This second reference stands for the one that variable will own; the plain assignment below
    // does not retain.
    CFRetain(held);
    ASSERT_EQ(CFGetRetainCount(held), 2);

    CFStringRef variable = held;
    CFUtilities::CFReleaseSafe(variable);
    // The helper also clears the caller's variable. That is why the second call finds nil and
    // leaves the count at 1.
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
    // A nil variable is a valid start: there is nothing to release, and a's count becomes 2, one
    // for its CFRef and one for variable.
    CFUtilities::CFRetainAndRelease(variable, a.get());
    EXPECT_EQ(variable, a.get());
    EXPECT_EQ(CFGetRetainCount(a), 2);

    // The object already held stays alive and stored, its count unchanged.
    CFUtilities::CFRetainAndRelease(variable, a.get());
    EXPECT_EQ(variable, a.get());
    EXPECT_EQ(CFGetRetainCount(a), 2);

    // Replacing moves one reference: a drops back to 1 and b rises to 2.
    CFUtilities::CFRetainAndRelease(variable, b.get());
    EXPECT_EQ(variable, b.get());
    EXPECT_EQ(CFGetRetainCount(a), 1);
    EXPECT_EQ(CFGetRetainCount(b), 2);

    // Storing nil only releases the old object, which leaves the variable empty and b with its
    // CFRef alone.
    CFUtilities::CFRetainAndRelease(variable, nullptr);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(CFGetRetainCount(b), 1);
}

TEST(CFUtilitiesTest, CFRetainAndReleaseKeepsTheLastReferenceAlive)
{
    // The variable holds the only reference: releasing first would free it.
    CFStringRef variable = NSString::createWithBytes("only", 4, NSUTF8StringEncoding);
    // Old and new are the same object with a count of 1, so the retain has to come before the
    // release.
    CFUtilities::CFRetainAndRelease(variable, variable);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(CFGetRetainCount(variable), 1);
    EXPECT_TRUE(sameText(variable, "only"));
    CFUtilities::CFReleaseSafe(variable);
}

TEST(CFUtilitiesTest, CFStringAppendPathComponent)
{
    // The helper puts the slash between folder and component itself. The result is not released
    // here, as it is not a Create or Copy function.
    const CFStringRef path = CFUtilities::CFStringAppendPathComponent(makeString("/themes/dark"), "corner.png");
    EXPECT_TRUE(sameText(path, "/themes/dark/corner.png"));
    EXPECT_EQ(CFUtilities::CFStringAppendPathComponent(nullptr, "x"), nullptr);

    // The component's bytes are Mac Roman, as CFSTR reads them.
    EXPECT_TRUE(sameText(CFUtilities::CFStringAppendPathComponent(makeString("/a"), "caf\x8E"), "/a/café"));
}

// --- The rest of the unit -----------------------------------------------------------

namespace {

std::string utf8Of(CFStringRef text)
{
    // Nil becomes a readable text, so a failed expectation prints it instead of crashing on the
    // call.
    return text ? text->UTF8String() : "(nil)";
}

// Returns a string the test does not own, so callers pass it on without releasing it; makeString
// above holds a reference instead.
CFStringRef text(const char* utf8)
{
    return NSString::stringWithUTF8String(utf8);
}

}   // namespace

TEST(CFUtilitiesTest, LocalizedTextsReplaceMarkersInOrder)
{
    // A key that has no entry in the table comes back as its own text. The later cases rely on
    // this, using their keys as the format.
    CFStringRef missing = CFUtilities::CFCopyLocalizedString("No such key in the table");
    EXPECT_EQ(utf8Of(missing), "No such key in the table");
    CFRelease(missing);

    struct Case {
        const char* key;
        std::vector<const char*> arguments;
        const char* result;
    };
    // The number in a marker picks the argument, so "^2^1" with x and y gives "yx". Markers
    // without a matching argument stay as written: with one argument that holds for ^3, for ^0
    // since counting starts at 1, and for ^01, which is not read as ^1.
    const Case kCases[] = {
        {"Copied ^1 of ^2", {"a", "b"}, "Copied a of b"},
        {"Copied ^1 of ^2", {"a"}, "Copied a of ^2"},
        {"^2^1", {"x", "y"}, "yx"},
        {"^10", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "j"},   // all the digits
        {"^1 and ^2", {"file ^2.txt", "b"}, "file ^2.txt and b"},   // inserted text is not searched again
        {"^1 then ^2", {nullptr, "b"}, "^1 then b"},   // a nil argument leaves its marker
        {"^3 ^0 ^01", {"a"}, "^3 ^0 ^01"},
        {"plain", {}, "plain"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        std::vector<CFStringRef> arguments;
        for (const char* argument : c.arguments)
            arguments.push_back(argument ? text(argument) : nullptr);
        CFMutableStringRef result = nullptr;
        // An initializer list has its length fixed in the source, so the vector cannot be passed
        // on directly. A row may have 0, 1, 2 or 10 arguments: the default branch reads elements 0
        // to 9, so another count needs its own case here.
        switch (arguments.size()) {
        case 0:
            result = CFUtilities::CFCopyLocalizedString(c.key, {});
            break;
        case 1:
            result = CFUtilities::CFCopyLocalizedString(c.key, {arguments[0]});
            break;
        case 2:
            result = CFUtilities::CFCopyLocalizedString(c.key, {arguments[0], arguments[1]});
            break;
        default:
            result = CFUtilities::CFCopyLocalizedString(c.key,
                                                        {arguments[0], arguments[1], arguments[2], arguments[3],
                                                         arguments[4], arguments[5], arguments[6], arguments[7],
                                                         arguments[8], arguments[9]});
        }
        EXPECT_EQ(utf8Of(result), c.result);
        CFRelease(result);
    }
    // Unlike the Copy variant, this result is not owned by the caller and is not released.
    EXPECT_EQ(utf8Of(CFUtilities::CFLocalizedString("Copied ^1", {text("z")})), "Copied z");
}

TEST(CFUtilitiesTest, CollectionConversions)
{
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(dictionary, text("b"), text("2"));
    CFDictionarySetValue(dictionary, text("a"), text("1"));
    CFMutableArrayRef keys = nullptr, values = nullptr;
    // Fills two parallel arrays: the value at an index belongs to the key at the same index. The
    // pairs are expected in the order they were set, b before a.
    CFUtilities::CFDictionaryCreateIndexedCopy(dictionary, keys, values);
    ASSERT_EQ(CFArrayGetCount(keys), 2);
    EXPECT_EQ(utf8Of(static_cast<CFStringRef>(CFArrayGetValueAtIndex(keys, 0))), "b");
    EXPECT_EQ(utf8Of(static_cast<CFStringRef>(CFArrayGetValueAtIndex(values, 0))), "2");
    EXPECT_EQ(utf8Of(static_cast<CFStringRef>(CFArrayGetValueAtIndex(values, 1))), "1");
    CFRelease(keys);
    CFRelease(values);
    // The call overwrites both variables, so the first pair had to be released before it. A nil
    // dictionary still creates two arrays, both empty, which need their own release.
    CFUtilities::CFDictionaryCreateIndexedCopy(nullptr, keys, values);
    EXPECT_EQ(CFArrayGetCount(keys) + CFArrayGetCount(values), 0);
    CFRelease(keys);
    CFRelease(values);

    // The two equal x strings collapse into one member, so three elements become a set of 2, and
    // the array made from it has 2 as well.
    const void* elements[] = {text("x"), text("y"), text("x")};
    CFArrayRef array = CFArrayCreate(nullptr, elements, 3, &kCFTypeArrayCallBacks);
    CFMutableSetRef set = CFUtilities::CFSetCreateCopyFromArray(array);
    EXPECT_EQ(CFSetGetCount(set), 2);
    CFMutableArrayRef back = CFUtilities::CFArrayCreateCopyFromSet(set);
    EXPECT_EQ(CFArrayGetCount(back), 2);
    CFRelease(back);
    CFRelease(set);
    CFRelease(array);

    SInt32 number = 1;
    CFNumberRef one = CFNumberCreate(nullptr, kCFNumberSInt32Type, &number);
    EXPECT_EQ(CFUtilities::CFArrayCompareAlphaOrder(text("a"), text("b"), nullptr), kCFCompareLessThan);
    EXPECT_EQ(CFUtilities::CFArrayCompareAlphaOrder(text("b"), text("a"), nullptr), kCFCompareGreaterThan);
    EXPECT_EQ(CFUtilities::CFArrayCompareAlphaOrder(text("a"), text("a"), nullptr), kCFCompareEqualTo);
    // With a number on either side the answer is less-than whichever way round, so the order
    // carries meaning only between two strings.
    EXPECT_EQ(CFUtilities::CFArrayCompareAlphaOrder(text("a"), one, nullptr), kCFCompareLessThan);
    EXPECT_EQ(CFUtilities::CFArrayCompareAlphaOrder(one, text("a"), nullptr), kCFCompareLessThan);

    // Pointer values come back only into a buffer that holds them.
    const UInt8 bytes[] = {1, 2, 3, 4};
    CFDataRef data = CFDataCreate(nullptr, bytes, 4);
    CFDictionarySetValue(dictionary, text("data"), data);
    CFDictionarySetValue(dictionary, text("number"), one);
    // The 9s are there to show that a refused call leaves the buffer untouched: 4 bytes do not fit
    // into 3, and no part of them is copied.
    UInt8 buffer[4] = {9, 9, 9, 9};
    EXPECT_FALSE(CFUtilities::CFDictionaryGetPointerValue(dictionary, text("data"), buffer, 3));
    EXPECT_EQ(buffer[0], 9);
    EXPECT_FALSE(CFUtilities::CFDictionaryGetPointerValue(dictionary, text("missing"), buffer, 4));
    // The key exists, but its value is a number and not data, which counts as a failure like a
    // missing key.
    EXPECT_FALSE(CFUtilities::CFDictionaryGetPointerValue(dictionary, text("number"), buffer, 4));
    EXPECT_TRUE(CFUtilities::CFDictionaryGetPointerValue(dictionary, text("data"), buffer, 4));
    EXPECT_EQ(buffer[3], 4);
    CFRelease(data);
    CFRelease(one);
    CFRelease(dictionary);
}

TEST(CFUtilitiesTest, StringSearchesAndBuilding)
{
    EXPECT_TRUE(CFUtilities::CFStringFind(text("Hello"), text("ell")));
    EXPECT_FALSE(CFUtilities::CFStringFind(text("Hello"), text("ELL")));
    // An empty search text is never found, and an empty list of texts below finds nothing either.
    EXPECT_FALSE(CFUtilities::CFStringFind(text("Hello"), text("")));
    EXPECT_TRUE(CFUtilities::CFStringFind(text("Hello"), ShortString("lo")));
    // One match in the list is enough: "x" is absent, but "H" is found.
    EXPECT_TRUE(CFUtilities::CFStringFind(text("Hello"), {text("x"), text("H")}));
    EXPECT_FALSE(CFUtilities::CFStringFind(text("Hello"), std::initializer_list<CFStringRef>{}));

    CFMutableStringRef mutableText = CFStringCreateMutableCopy(nullptr, 0, text("a-b-c"));
    EXPECT_EQ(CFUtilities::CFStringFindAndReplace(mutableText, text("-"), text("+")), 2);
    EXPECT_EQ(utf8Of(mutableText), "a+b+c");
    // The line feed goes after the added text, not before it. As "a+b+c" has no line feed yet, "d"
    // continues the same line.
    CFUtilities::CFStringAppendLine(mutableText, text("d"));
    CFUtilities::CFStringWriteLn(mutableText, "e");
    EXPECT_EQ(utf8Of(mutableText), "a+b+cd\ne\n");
    // Empties the string first, so that the length checked below counts only what WriteLn adds.
    CFStringReplaceAll(mutableText, text(""));
    CFUtilities::CFStringWriteLn(mutableText, ShortString(std::string(255, 'z')));
    EXPECT_EQ(CFStringGetLength(mutableText), 255) << "no room for the line feed";
    CFRelease(mutableText);

    CFURLRef a = CFURLCreateWithString(nullptr, text("http://x/a"), nullptr);
    CFURLRef b = CFURLCreateWithString(nullptr, text("http://x/A"), nullptr);
    EXPECT_TRUE(CFUtilities::CFURLCompareCFURLRefs(a, a));
    // The addresses differ only in the letter case of the path, which is enough to make them
    // unequal.
    EXPECT_FALSE(CFUtilities::CFURLCompareCFURLRefs(a, b));
    EXPECT_FALSE(CFUtilities::CFURLCompareCFURLRefs(a, nullptr));
    CFRelease(a);
    CFRelease(b);

    CFStringRef roman = CFUtilities::CFStringCreateWithShortString("caf\x8E");
    EXPECT_EQ(utf8Of(roman), "café");
    CFRelease(roman);
    CFStringRef number = CFUtilities::CFStringCreateWithInteger(-42);
    EXPECT_EQ(utf8Of(number), "-42");
    CFRelease(number);
    double real = 3.7;
    CFNumberRef value = CFNumberCreate(nullptr, kCFNumberDoubleType, &real);
    // The fraction is cut off, not rounded: 3.7 gives 3. The text made from the same number below
    // keeps it.
    EXPECT_EQ(CFUtilities::CFNumberGetValue(value), 3);
    CFStringRef described = CFUtilities::CFStringCreateFromNumber(value);
    EXPECT_EQ(utf8Of(described), "3.7");
    CFRelease(described);
    CFRelease(value);
    EXPECT_EQ(CFUtilities::CFNumberGetValue(nullptr), 0);
}

TEST(CFUtilitiesTest, ShortStringRangeAndIndexes)
{
    struct Case {
        const char* text;
        CFIndex first;
        CFIndex last;
        const char* result;
    };
    // The range's two numbers act as first and last position, counted from 1, and the second also
    // limits the length of the whole text. "hell" has 4 characters, more than 3, so it gives
    // nothing; "help" fits in 4 and gives positions 2 to 4. Starting at 0 yields six bytes, the
    // length byte 5 and then the five letters.
    const Case kCases[] = {
        {"hello", 1, 5, "hello"},     {"hell", 2, 3, ""},
        {"help", 2, 4, "elp"},        {"hello", 2, 9, "ello"},   // cut to the text
        {"hello", 1, 4, ""},   // more characters than the range's length
        {"日本", 1, 5, ""},   // not Mac Roman
        {"hello", 0, 5, "\x05hello"},   // position 0 is the length byte
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CFUtilities::CFStringToShortStringRange(text(c.text), CFRangeMake(c.first, c.last)),
                  ShortString(c.result));
    }
    EXPECT_EQ(CFUtilities::CFStringToShortStringRange(nullptr, CFRangeMake(1, 5)), ShortString(""));

    struct IndexCase {
        const char* text;
        SInt32 index;
        SInt32 result;
    };
    // The index is held between 0 and the last character: 9 becomes 4 for five characters and -3
    // becomes 0. An empty string gives 0 and not -1.
    const IndexCase kIndexes[] = {{"abcde", 9, 4}, {"abcde", -3, 0}, {"abcde", 2, 2}, {"", 5, 0}};
    for (const IndexCase& c : kIndexes) {
        SCOPED_TRACE(c.index);
        // A copy is needed because the helper changes its argument as well as returning the
        // result, and the table is const.
        SInt32 index = c.index;
        EXPECT_EQ(CFUtilities::CFStringConstrainIndex(text(c.text), index), c.result);
        EXPECT_EQ(index, c.result);
    }
}

TEST(CFUtilitiesTest, LineEndingsLookAtWholeUnits)
{
    struct Case {
        const char* text;
        bool startsWithEnding;
        UniChar firstEnding;
    };
    // An empty text counts as starting with an ending, yet has no ending character, hence 0. In
    // "ab\r\n" the first of the two is reported, 13. The low bytes of U+010D and U+010A equal CR
    // and LF, so a check of single bytes would be fooled by them.
    const Case kCases[] = {
        {"", true, 0},     {"\nabc", true, 10},   {"\rabc", true, 13},
        {"abc", false, 0}, {"ab\r\n", false, 13}, {"čĊ", false, 0},   // U+010D and U+010A are no CR and LF
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CFUtilities::CFStringIsLineEnding(text(c.text)), c.startsWithEnding);
        EXPECT_EQ(CFUtilities::CFStringGetLineEnding(text(c.text)), c.firstEnding);
    }
    // The offset counts from 0: 1 is the line feed itself and 2 is the "b" after it.
    EXPECT_TRUE(CFUtilities::CFStringLineBreakOffset(text("a\nb"), 1));
    EXPECT_FALSE(CFUtilities::CFStringLineBreakOffset(text("a\nb"), 2));
    EXPECT_FALSE(CFUtilities::CFStringLineBreakOffset(text("a\nb"), 9)) << "outside the string";
}

TEST(CFUtilitiesTest, ResourcePathsOfTheMainBundle)
{
    CFStringRef path = CFUtilities::CFBundleGetResourcePath("image.png");
    ASSERT_TRUE(path);
    // Built from the bundle's own resource folder, so the test does not depend on where it is run.
    const std::string expected = std::string(NSBundle::mainBundle()->resourcePath()->UTF8String()) + "/image.png";
    EXPECT_EQ(utf8Of(path), expected);
    CFStringRef copy = CFUtilities::CFBundleCopyResourcePath("image.png");
    EXPECT_EQ(utf8Of(copy), expected);
    EXPECT_EQ(CFGetRetainCount(copy), 1) << "the caller's only reference, its pool drained";
    CFRelease(copy);
}

TEST(CFUtilitiesTest, RangesAndLimits)
{
    testing::internal::CaptureStdout();
    CFUtilities::CFRangeShow(CFRangeMake(3, 7));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "3, 7\n");

    struct EmptyCase {
        CFIndex location, length;
        bool result;
    };
    for (const EmptyCase& c :
         {EmptyCase{0, 0, false}, EmptyCase{0, 5, true}, EmptyCase{5, 3, false}, EmptyCase{2, 2, true}}) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(CFUtilities::CFRangeEmpty(CFRangeMake(c.location, c.length)), c.result);
    }
    struct BoundsCase {
        CFIndex location, length;
        UInt32 bound;
        bool valid;
    };
    // The end may equal the bound but not pass it: 2 + 3 = 5 is valid for 5 and not for 4. A
    // negative length is refused even where the sum would fit, as in 3 - 2 = 1.
    for (const BoundsCase& c : {BoundsCase{2, 3, 5, true}, BoundsCase{2, 3, 4, false}, BoundsCase{-1, 1, 5, false},
                                BoundsCase{3, -2, 5, false}, BoundsCase{0, 0, 0, true}}) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(CFUtilities::CFRangeValidBounds(CFRangeMake(c.location, c.length), c.bound), c.valid);
    }
    struct ConstrainCase {
        CFIndex location, length;
        UInt32 bound;
        CFIndex newLocation, newLength;
    };
    // (3, 10) would end at 13, so with a bound of 8 its length is cut to 5. A location past the
    // bound stays at 10 and only the length drops to 0. A negative location moves to 0 while the
    // length stays 4, so the end moves along with it.
    for (const ConstrainCase& c : {ConstrainCase{3, 10, 8, 3, 5}, ConstrainCase{10, 2, 8, 10, 0},
                                   ConstrainCase{-2, 4, 8, 0, 4}, ConstrainCase{1, 2, 8, 1, 2}}) {
        SCOPED_TRACE(c.location);
        const CFRange range = CFUtilities::CFRangeConstrain(CFRangeMake(c.location, c.length), c.bound);
        EXPECT_EQ(range.location, c.newLocation);
        EXPECT_EQ(range.length, c.newLength);
    }
    const CFLimit limit = CFUtilities::CFLimitMake(1, 2);
    EXPECT_EQ(limit.first, 1);
    EXPECT_EQ(limit.second, 2);
    EXPECT_FALSE(CFUtilities::CFLimitEmpty(limit));
    EXPECT_TRUE(CFUtilities::CFLimitEmpty(CFUtilities::CFLimitMake(0, 0)));
    EXPECT_TRUE(CFUtilities::CFLimitFloatEmpty(CFUtilities::CFLimitFloatMake(0, 0)));
    // A half must count as not empty; turning the values into integers before the check would lose
    // it.
    EXPECT_FALSE(CFUtilities::CFLimitFloatEmpty(CFUtilities::CFLimitFloatMake(0, 0.5f)));
}

TEST(CFUtilitiesTest, ContentsCopies)
{
    Ptr units = CFUtilities::CFStringCopyUnicodeString(text("aé"));
    ASSERT_TRUE(units);
    // Two UTF-16 units of two bytes each make 4, so the block has no terminating zero and its
    // length must be taken from GetPtrSize.
    ASSERT_EQ(ToolboxAll::GetPtrSize(units), 4);
    const UniChar* characters = reinterpret_cast<const UniChar*>(units);
    EXPECT_EQ(characters[0], u'a');
    EXPECT_EQ(characters[1], u'é');
    ToolboxAll::DisposePtr(units);
    Ptr empty = CFUtilities::CFStringCopyUnicodeString(text(""));
    EXPECT_TRUE(empty) << "an empty block, not nil";
    EXPECT_EQ(ToolboxAll::GetPtrSize(empty), 0);
    ToolboxAll::DisposePtr(empty);
    CFDataRef data = CFUtilities::CFStringCopyData(text("ab"));
    // Again two bytes per character, which leaves no room for a byte order mark or a terminator.
    EXPECT_EQ(CFDataGetLength(data), 4);
    CFRelease(data);

    struct CStringCase {
        const char* text;
        CFStringEncoding encoding;
        const char* bytes;   // nullptr: nil
        size_t size;
    };
    // The sizes include a closing zero: "é!" is 2 bytes in Mac Roman plus 1. In UTF-8 it would
    // need 3 plus 1, more than one byte for each character, and the result is nil, while "ab"
    // fits. An empty string also gives nil, unlike CFStringCopyUnicodeString.
    const CStringCase kCases[] = {{"é!", kCFStringEncodingMacRoman, "\x8E!", 3},
                                  {"é!", kCFStringEncodingUTF8, nullptr, 0},
                                  {"ab", kCFStringEncodingUTF8, "ab", 3},
                                  {"", kCFStringEncodingMacRoman, nullptr, 0},
                                  {"日", kCFStringEncodingMacRoman, nullptr, 0}};
    for (const CStringCase& c : kCases) {
        SCOPED_TRACE(c.text);
        Ptr block = CFUtilities::CFStringCopyCString(text(c.text), c.encoding);
        if (!c.bytes) {
            EXPECT_FALSE(block);
            continue;
        }
        ASSERT_TRUE(block);
        EXPECT_EQ(ToolboxAll::GetPtrSize(block), static_cast<SInt32>(c.size));
        // The size counts the literal's own terminating zero, so this also checks that the block
        // is terminated.
        EXPECT_EQ(std::memcmp(block, c.bytes, c.size), 0);
        ToolboxAll::DisposePtr(block);
    }

    const UInt8 bytes[] = {1, 2, 3, 4, 5};
    CFDataRef source = CFDataCreate(nullptr, bytes, 5);
    CFMutableDataRef target = CFDataCreateMutable(nullptr, 0);
    CFUtilities::CFDataAppendData(target, source);
    // A source that is not data is ignored, so the length stays at the 5 bytes of the first call.
    CFUtilities::CFDataAppendData(target, text("not data"));
    EXPECT_EQ(CFDataGetLength(target), 5);
    // Location 1 and length 3 select the bytes 2, 3 and 4, in a new object the caller must
    // release.
    CFDataRef middle = CFUtilities::CFDataCreateWithDataRange(nullptr, source, CFRangeMake(1, 3));
    ASSERT_TRUE(middle);
    EXPECT_EQ(CFDataGetLength(middle), 3);
    EXPECT_EQ(CFDataGetBytePtr(middle)[0], 2);
    CFRelease(middle);
    EXPECT_FALSE(CFUtilities::CFDataCreateWithDataRange(nullptr, text("x"), CFRangeMake(0, 1)));
    EXPECT_FALSE(CFUtilities::CFDataCreateWithDataRange(nullptr, source, CFRangeMake(3, 5)));
    UInt8 buffer[5] = {};
    // The size is checked before anything is copied: 5 bytes do not fit into 4, so the buffer
    // keeps its zeros.
    EXPECT_FALSE(CFUtilities::CFDataGetBytes(source, buffer, 4)) << "does not fit";
    EXPECT_EQ(buffer[0], 0);
    EXPECT_TRUE(CFUtilities::CFDataGetBytes(source, buffer, 5));
    EXPECT_EQ(buffer[4], 5);
    CFRelease(target);
    CFRelease(source);
}

TEST(CFUtilitiesTest, StoredNumberReaders)
{
    struct Case {
        const char* name;
        // Holds a reference, so the objects made for the table live as long as its rows.
        CFRef<CFTypeRef> value;
        bool exact;
        SInt32 integer;
        Float32 single;
    };
    // The value is passed by address, so its C type must have the size the number type names; that
    // is why the rows below convert each value explicitly.
    auto number = [](CFNumberType type, const auto& v) {
        return CFRef<CFTypeRef>::adopt(CFNumberCreate(nullptr, type, &v));
    };
    // Exact means that the value is whole and fits in 32 bits, whatever type it is stored as: the
    // double 4.0 passes, 2.5 does not. 1 << 40 is 1099511627776, too large for SInt32, but as a
    // power of two it is exact as a float.
    const Case kCases[] = {
        {"nil", CFRef<CFTypeRef>(), false, 0, 0.0f},
        {"a string", CFRef<CFTypeRef>::retain(text("7")), false, 0, 0.0f},
        {"32-bit 7", number(kCFNumberSInt32Type, SInt32(7)), true, 7, 7.0f},
        {"64-bit -3", number(kCFNumberSInt64Type, SInt64(-3)), true, -3, -3.0f},
        {"64-bit beyond 32 bits", number(kCFNumberSInt64Type, SInt64(1) << 40), false, 0, 1099511627776.0f},
        {"float 2.5", number(kCFNumberFloat32Type, Float32(2.5f)), false, 0, 2.5f},
        {"double 0.1 reads as the nearest float", number(kCFNumberFloat64Type, Float64(0.1)), false, 0, 0.1f},
        {"double 4", number(kCFNumberFloat64Type, Float64(4.0)), true, 4, 4.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 to show that a failed read sets the variable to 0 and does not leave it
        // alone.
        SInt32 integer = -1;
        EXPECT_EQ(CFUtilities::CFExactIntegerOf(c.value.get(), integer), c.exact);
        EXPECT_EQ(integer, c.integer);
        // Falls back to 0 where the exact read fails, so 2.5 gives 0 here, whereas
        // CFNumberGetValue cuts 3.7 to 3.
        EXPECT_EQ(CFUtilities::CFIntegerOf(c.value.get()), c.integer);
        EXPECT_EQ(CFUtilities::CFFloatOf(c.value.get()), c.single);
    }
}
