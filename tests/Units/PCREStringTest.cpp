/*
 * Checks three PCREStringUtilities functions: a plain match test, a match that hands back its
 * groups, and a replacement of group texts. The last two run over tables of cases, each traced
 * under its pattern so that a failure names the row. Group arrays are turned into standard strings
 * before they are compared with the expected lists.
 */
#include "Units/PCREString.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cast is unchecked, so the array may hold NSString elements only.
std::vector<std::string> texts(const NSArray* array)
{
    std::vector<std::string> result;
    for (NSUInteger i = 0; i < array->count(); ++i)
        result.push_back(static_cast<const NSString*>(array->objectAtIndex(i))->UTF8String());
    return result;
}

}   // namespace

TEST(PCREStringTest, RegexIsCaseless)
{
    EXPECT_TRUE(PCREStringUtilities::regex("HELLO World"_ns, "hello"));
    EXPECT_FALSE(PCREStringUtilities::regex("HELLO World"_ns, "bye"));
}

TEST(PCREStringTest, RegexWithMatchesGivesEmptyElementThenOnePerGroup)
{
    struct Case {
        const char* pattern;
        const char* subject;
        bool matches;
        // Element 0 is an empty string, not the whole match. A group that took no part keeps its
        // place: for (a)|(b) on "b" group 1 is empty and group 2 stays at index 2.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"(\\d+)-(\\d+)", "call 12-345 now", true, {"", "12", "345"}},
        {"no groups", "No Groups here", true, {""}},
        {"(a)|(b)", "b", true, {"", "", "b"}},
        {"(ß+)", "Straße", true, {"", "ß"}},
        {"(\\d+)", "none", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The out pointer starts as a non-null junk value, so the nullptr check after a failed
        // match proves that the function itself cleared it.
        NSMutableArray* matches = reinterpret_cast<NSMutableArray*>(1);
        EXPECT_EQ(PCREStringUtilities::regexWithMatches(NSString::stringWithUTF8String(c.subject), c.pattern, &matches),
                  c.matches);
        if (!c.matches) {
            EXPECT_EQ(matches, nullptr);
            continue;
        }
        ASSERT_NE(matches, nullptr);
        EXPECT_EQ(texts(matches), c.expected);
    }
    // The array is optional: with nullptr the call still reports the match.
    EXPECT_TRUE(PCREStringUtilities::regexWithMatches("12-3"_ns, "(\\d+)", nullptr));
}

TEST(PCREStringTest, ReplacingGroups)
{
    struct Case {
        const char* pattern;
        const char* subject;
        const char* replacement;
        const char* expected;   // nullptr: no match
    };
    // Just the group texts are exchanged, and the rest of the match stays: "12-345" with "#" gives
    // "#-#", dash included. "many" is longer than the digits it replaces, so the second group must
    // still be found after the text has grown. The empty group in a()b marks a spot where text is
    // inserted.
    const Case cases[] = {
        {"(\\d+)-(\\d+)", "a 12-345 b", "#", "a #-# b"},
        {"(\\d+)-(\\d+)", "a 1-2 b", "many", "a many-many b"},
        {"(\\w+)@(\\w+)", "mail joe@example now", "", "mail @ now"},
        {"((\\d)\\d)", "x12y", "N", "xNy"},   // the outer group wins
        {"(x)?(y)", "ay", "Z", "aZ"},   // a group without part is skipped
        {"a()b", "ab", "-", "a-b"},
        {"no groups", "no groups", "X", "no groups"},
        {"(z)", "abc", "X", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        NSString* result = PCREStringUtilities::stringByReplacingStringWithPattern(
            NSString::stringWithUTF8String(c.subject), c.pattern, NSString::stringWithUTF8String(c.replacement));
        // A null result means no match, while a match without groups gives back the subject's
        // text.
        if (!c.expected) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result->UTF8String(), c.expected);
    }
}
