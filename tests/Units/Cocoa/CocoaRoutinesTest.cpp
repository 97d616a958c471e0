/*
 * Checks the marker replacement, range clamping and debug printing of CocoaUtilities. The first
 * two tests run tables of cases, each under a trace that identifies the failing row. The last one
 * captures the standard streams around the calls and looks at what was written.
 */
#include "Units/Cocoa/CocoaDebugPrinting.h"
#include "Units/Cocoa/CocoaLocalizedStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Passes null through, so a case can list nullptr to stand for a nil argument.
NSString* Str(const char* text)
{
    return text ? NSString::stringWithUTF8String(text) : nullptr;
}

}   // namespace

TEST(CocoaUtilitiesTest, LocalizedTextsReplaceMarkersInOnePass)
{
    // No string table has these keys, so each comes back as itself.
    struct Case {
        const char* key;
        std::vector<const char*> arguments;
        const char* expected;
    };
    // In the second case the inserted "report ^2.txt" keeps its ^2, because inserted text is not
    // searched again. A nil argument leaves its marker in place, and "^12" is not read as ^1
    // followed by a 2.
    const Case cases[] = {
        {"Cannot open ^1.", {"clock.pendrel"}, "Cannot open clock.pendrel."},
        {"^1 moved to ^2", {"report ^2.txt", "Trash"}, "report ^2.txt moved to Trash"},
        {"^1 moved to ^2", {nullptr, "Trash"}, "^1 moved to Trash"},
        {"Only ^1", {"one", "two", "three"}, "Only one"},
        {"^2 before ^1", {"a", "b"}, "b before a"},
        {"^12 and ^3", {"x"}, "^12 and ^3"},
        {"No markers", {}, "No markers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<const NSString*> arguments;
        for (const char* argument : c.arguments)
            arguments.push_back(Str(argument));
        NSString* result = nullptr;
        // A braced list has its length fixed in the source, so each argument count needs its own
        // call. The last branch passes exactly three, which is the most a case may hold.
        switch (arguments.size()) {
        case 0:
            result = CocoaUtilities::NSLocalizedString(Str(c.key), {});
            break;
        case 1:
            result = CocoaUtilities::NSLocalizedString(Str(c.key), {arguments[0]});
            break;
        case 2:
            result = CocoaUtilities::NSLocalizedString(Str(c.key), {arguments[0], arguments[1]});
            break;
        default:
            result = CocoaUtilities::NSLocalizedString(Str(c.key), {arguments[0], arguments[1], arguments[2]});
        }
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result->UTF8String(), c.expected);
    }
    EXPECT_STREQ(CocoaUtilities::NSLocalizedString("Plain key"_ns)->UTF8String(), "Plain key");
}

TEST(CocoaUtilitiesTest, RangeConstrainNeverWraps)
{
    struct Case {
        NSRange range;
        UInt32 length;
        NSRange expected;
    };
    // The location is clamped first, then the length to what remains: {5, 10} in 8 keeps 5 and
    // gets 8 - 5 = 3, while {12, 4} moves to 8 with nothing left.
    const Case cases[] = {
        {{5, 10}, 8, {5, 3}},
        {{12, 4}, 8, {8, 0}},
        {{2, 3}, 8, {2, 3}},
        {{0, 0}, 0, {0, 0}},
        // Sums past 32 and 64 bits: the old arithmetic wrapped and kept a huge length.
        {{3, 0xFFFFFFFFu}, 10, {3, 7}},
        {{0xFFFFFFF0u, 0x20}, 0xFFFFFFFFu, {0xFFFFFFF0u, 0xF}},
        {{1, ULONG_MAX}, 5, {1, 4}},
        {{ULONG_MAX, ULONG_MAX}, 5, {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.location) + "," + std::to_string(c.range.length));
        const NSRange result = CocoaUtilities::NSRangeConstrain(c.range, c.length);
        EXPECT_EQ(result.location, c.expected.location);
        EXPECT_EQ(result.length, c.expected.length);
    }
}

TEST(CocoaUtilitiesTest, DebugPrinting)
{
    testing::internal::CaptureStdout();
    CocoaUtilities::NSShow(NSMakeRange(3, 12));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "location: 3, length: 12\n");

    // The range went to standard output, but these two calls write to standard error. The logged
    // line has a prefix ending in "]", so the test searches for the text instead of comparing the
    // whole output.
    testing::internal::CaptureStderr();
    CocoaUtilities::NSShow("shown"_ns);
    CocoaUtilities::NSLog("100% %s %@ done");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("shown\n"), std::string::npos);
    EXPECT_NE(err.find("] 100% %s %@ done\n"), std::string::npos) << "logged literally, not as a format: " << err;
}
