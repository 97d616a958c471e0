/*
 * Runs real commands and tasks to check how their output bytes become strings, and tries the
 * matcher that collects regular-expression groups. Texts turns the resulting arrays into vectors
 * so that whole results can be compared at once. The two ways of reading output differ when there
 * is none: execute returns an empty string, readStandardOutput returns null.
 */
#include "Units/Cocoa/NSStringProcessUtilities.h"

#include "Units/Cocoa/NSStringRegularExpressionUtilities.h"

#include "CocoaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CocoaTestSupport;

namespace {

// The cast is unchecked, so every element must be an NSString.
std::vector<std::string> Texts(const NSArray* array)
{
    std::vector<std::string> texts;
    for (id element : *array)
        texts.push_back(static_cast<NSString*>(element)->UTF8String());
    return texts;
}

}   // namespace

TEST(NSStringProcessUtilitiesTest, ExecuteCollectsTheWholeOutput)
{
    using namespace NSStringProcessUtilities;
    // The final newline leaves an empty last element. Carriage return and line feed each end a
    // line, so the pair in the next check gives an empty string between a and b.
    EXPECT_EQ(Texts(executeWithResults(Str("printf 'one\\ntwo\\n'"))), (std::vector<std::string>{"one", "two", ""}));
    EXPECT_EQ(Texts(executeWithResults(Str("printf 'a\\r\\nb'"))), (std::vector<std::string>{"a", "", "b"}));

    // A two-byte character straddling byte 1023 and 1024 of the output.
    const std::string expected = std::string(1022, 'x') + "\xC3\xA9" + std::string(10, 'y');
    // printf pads to 1022 spaces and tr turns them into x, which makes the two-byte character
    // bytes 1023 and 1024. A reader that decoded each block by itself could break it at such a
    // boundary.
    NSMutableString* output = execute(Str("printf '%1022s' '' | tr ' ' x; printf '\\303\\251'; printf yyyyyyyyyy"));
    EXPECT_EQ(std::string(output->UTF8String()), expected);

    // A byte that is no UTF-8 is read as ISO Latin 1 rather than dropping the output.
    EXPECT_STREQ(execute(Str("printf 'caf\\351'"))->UTF8String(), "caf\xC3\xA9");

    EXPECT_EQ(execute(Str("exit 3"))->length(), 0u);
    EXPECT_EQ(execute(Str("no-such-command-anywhere 2>/dev/null"))->length(), 0u);
    EXPECT_EQ(execute(nullptr)->length(), 0u);
}

TEST(NSStringProcessUtilitiesTest, ReadStandardOutputOfATask)
{
    NSTask* task = NSAutorelease(new NSTask);
    task->setLaunchPath("/bin/echo"_ns);
    task->setArguments(NSArray::arrayWithObjects({"hello"_ns, "w\xC3\xB6rld"_ns}));
    NSString* output = NSTaskUtilities::readStandardOutput(task);
    ASSERT_NE(output, nullptr);
    EXPECT_STREQ(output->UTF8String(), "hello w\xC3\xB6rld\n");
    // The call returns only once the task has ended.
    EXPECT_FALSE(task->isRunning());

    NSTask* quiet = NSAutorelease(new NSTask);
    quiet->setLaunchPath("/bin/true"_ns);
    EXPECT_EQ(NSTaskUtilities::readStandardOutput(quiet), nullptr);
}

// Output from outside: bytes that are not UTF-8, and more than is kept.
TEST(NSStringProcessUtilitiesTest, ReadStandardOutputIsLenientAndBounded)
{
    NSTask* latin = NSAutorelease(new NSTask);
    latin->setLaunchPath("/bin/sh"_ns);
    // Holds one byte that is not UTF-8 and one valid two-byte character. Both must come out as the
    // same letter, so the fallback works byte by byte; rereading everything as Latin 1 would turn
    // the valid one into two characters.
    latin->setArguments(NSArray::arrayWithObjects({"-c"_ns, "printf 'caf\\351 \\303\\251'"_ns}));
    NSString* read = NSTaskUtilities::readStandardOutput(latin);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->UTF8String(), "caf\xC3\xA9 \xC3\xA9");

    // A writer that never stops: ended once the limit is read.
    NSTask* endless = NSAutorelease(new NSTask);
    endless->setLaunchPath("/usr/bin/yes"_ns);
    testing::internal::CaptureStdout();
    NSString* kept = NSTaskUtilities::readStandardOutput(endless);
    // The capture is ended before the assertion, which may leave the test early.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->length(), NSTaskUtilities::kStandardOutputLimit);
    EXPECT_FALSE(endless->isRunning());
    // rfind limited to position 0 is a test for a prefix; the rest of the message is left open.
    EXPECT_EQ(printed.rfind("Warning: the output of /usr/bin/yes passed ", 0), 0u) << printed;
}

TEST(NSStringRegularExpressionUtilitiesTest, CapturesOfAnchoredMatches)
{
    using NSStringRegularExpressionUtilities::matchesWithExpression;
    struct Case {
        const char* subject;
        const char* pattern;
        std::vector<std::string> expected;
    };
    // Groups of successive matches go into one flat list. In the second row the optional semicolon
    // belongs to the match, so the next match can start right behind it and all three pairs are
    // found.
    const std::vector<Case> cases = {
        {"key=value", "(\\w+)=(\\w+)", {"key", "value"}},
        {"a=1;b=2;c=3", "(\\w)=(\\d);?", {"a", "1", "b", "2", "c", "3"}},
        {"x a=1", "(\\w)=(\\d)", {}},   // anchored: the first match must start the text
        {"a=1 b=2", "(\\w)=(\\d)", {"a", "1"}},   // and the next one must follow at once
        {"Key=1", "(key)=(\\d)", {}},   // case-sensitive
        {"ab", "(a)(x)?b", {"a", ""}},   // a group that took no part
        {"caf\xC3\xA9-\xE2\x82\xAC", "(\\w+)-(.)", {"caf\xC3\xA9", "\xE2\x82\xAC"}},
        {"abc", "abc", {}},   // no groups
        {"abc", "(", {}},   // an invalid pattern
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        // Anything printed on the way, as for the invalid pattern, is caught and dropped to keep
        // the test log readable.
        testing::internal::CaptureStdout();
        NSArray* result = matchesWithExpression(Str(c.subject), c.pattern);
        testing::internal::GetCapturedStdout();
        // No match, no groups and an invalid pattern all give an empty array, not null.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(Texts(result), c.expected);
    }
}
