#include "Units/Utilities/UnixUtilities.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using namespace UnixUtilities;

namespace {

CFStringRef cf(const std::string& utf8)
{
    return NSString::stringWithUTF8String(utf8.c_str());
}

std::string utf8(CFStringRef text)
{
    return text ? std::string(text->UTF8String()) : std::string("(nil)");
}

struct Collected {
    std::vector<std::string> lines;
    size_t stopAfter = 0;   // 0: never stop
};

void collect(const char* line, bool& stop, void* userData)
{
    auto* collected = static_cast<Collected*>(userData);
    EXPECT_FALSE(stop);
    collected->lines.push_back(line);
    if (collected->stopAfter && collected->lines.size() >= collected->stopAfter)
        stop = true;
}

std::vector<std::string> lines(CFArrayRef array)
{
    std::vector<std::string> result;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        result.push_back(utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
    return result;
}

std::string copyOutput(const std::string& command)
{
    CFMutableStringRef text = ProcessCopy(cf(command));
    std::string result = utf8(text);
    if (text)
        CFRelease(text);
    return result;
}

}   // namespace

TEST(UnixUtilitiesTest, ReadersOfOneCommand)
{
    struct Case {
        const char* name;
        const char* command;
        const char* first;
        std::vector<std::string> lines;   // through the callback
        const char* whole;
        std::vector<std::string> split;   // ProcessCopyLines
    };
    const Case cases[] = {
        {"two lines", "printf 'a\\nb\\n'", "a", {"a", "b"}, "a\nb\n", {"a", "b", ""}},
        {"last line without line feed", "printf 'a\\nlast'", "a", {"a", "last"}, "a\nlast", {"a", "last"}},
        {"one character", "printf 'x'", "x", {"x"}, "x", {"x"}},
        {"empty lines", "printf '\\n\\nz\\n'", "", {"", "", "z"}, "\n\nz\n", {"", "", "z", ""}},
        {"beyond ASCII", "printf 'Grüße 😀\\n'", "Grüße 😀", {"Grüße 😀"}, "Grüße 😀\n", {"Grüße 😀", ""}},
        {"not UTF-8", "printf 'caf\\351\\n'", "caf\xE9", {"caf\xE9"}, "café\n", {"café", ""}},
        {"no output", "true", "", {}, "", {""}},
        {"no such command", "no-such-command-here 2>/dev/null", "", {}, "", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessRead(cf(c.command)).str(), c.first);
        EXPECT_EQ(ProcessRead(ShortString(c.command)).str(), c.first);
        Collected collected;
        ProcessRead(cf(c.command), collect, &collected);
        EXPECT_EQ(collected.lines, c.lines);
        EXPECT_EQ(copyOutput(c.command), c.whole);
        CFArrayRef split = ProcessCopyLines(cf(c.command));
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(lines(split), c.split);
        CFRelease(split);
    }
}

TEST(UnixUtilitiesTest, CallbackStopsTheRun)
{
    Collected collected;
    collected.stopAfter = 1;
    ProcessRead("printf 'a\\nb\\nc\\n'"_cf, collect, &collected);
    EXPECT_EQ(collected.lines, std::vector<std::string>{"a"});
    // A command that would go on for long ends when the pipe closes.
    Collected endless;
    endless.stopAfter = 2;
    ProcessRead("yes"_cf, collect, &endless);
    EXPECT_EQ(endless.lines, (std::vector<std::string>{"y", "y"}));
    EXPECT_EQ(ProcessRead("yes line"_cf).str(), "line");
}

TEST(UnixUtilitiesTest, ProcessOpenRunsACommandThatPrintsToItsEnd)
{
    const std::string marker = TestEnvironment::makeTemporaryFolder("unix") + "/done";
    ProcessOpen(cf("head -c 1000000 /dev/zero && touch " + QuoteArgument(marker)));
    EXPECT_EQ(::access(marker.c_str(), F_OK), 0);
    const std::string second = marker + "-2";
    ProcessOpen(("seq 1 100000; touch " + QuoteArgument(second)).c_str());
    EXPECT_EQ(::access(second.c_str(), F_OK), 0);
    const std::string third = marker + "-3";
    ProcessOpen(ShortString("seq 1 50000; touch " + QuoteArgument(third)));
    EXPECT_EQ(::access(third.c_str(), F_OK), 0);
}

TEST(UnixUtilitiesTest, LongLinesComeWhole)
{
    const std::string command = "head -c 30000 /dev/zero | tr '\\0' x; echo; echo end";
    Collected collected;
    ProcessRead(cf(command), collect, &collected);
    ASSERT_EQ(collected.lines.size(), 2u);
    EXPECT_EQ(collected.lines[0], std::string(30000, 'x'));
    EXPECT_EQ(ProcessRead(cf(command)).length(), 255u);

    ProcessStream stream = ProcessOpenStream(cf(command));
    CFStringRef line = nullptr;
    ASSERT_TRUE(ProcessReadStreamByLine(stream, line));
    EXPECT_EQ(CFStringGetLength(line), 30000);
    ProcessCloseStream(stream);
}

TEST(UnixUtilitiesTest, StreamByLine)
{
    ProcessStream stream = ProcessOpenStream("printf 'a\\nb\\n'"_cf);
    ASSERT_TRUE(IsProcessStreamOpen(stream));
    EXPECT_EQ(stream.text, nullptr);
    EXPECT_EQ(utf8(ProcessReadStreamByLine(stream)), "a");
    CFStringRef line = nullptr;
    EXPECT_TRUE(ProcessReadStreamByLine(stream, line));
    EXPECT_EQ(utf8(line), "b");
    EXPECT_EQ(ProcessReadStreamByLine(stream), nullptr);
    EXPECT_FALSE(ProcessReadStreamByLine(stream, line));
    EXPECT_EQ(utf8(stream.text), "b");   // the last line stays until the close
    ProcessCloseStream(stream);
    EXPECT_FALSE(IsProcessStreamOpen(stream));
    EXPECT_EQ(stream.text, nullptr);
    ProcessCloseStream(stream);   // a closed stream is left alone
    EXPECT_EQ(ProcessReadStreamByLine(stream), nullptr);
}

TEST(UnixUtilitiesTest, StreamBlocksEndOnCharacters)
{
    // 300 two-byte characters: 255 would end inside the 128th.
    ProcessStream stream = ProcessOpenStream("for i in $(seq 300); do printf 'é'; done"_cf);
    std::string joined;
    std::vector<CFIndex> sizes;
    testing::internal::CaptureStdout();
    CFStringRef block = nullptr;
    while (ProcessReadStream(stream, block)) {
        joined += utf8(block);
        sizes.push_back(CFStringGetLength(block));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "got 256 bytes\ngot 256 bytes\ngot 88 bytes\ngot 0 bytes\n");
    EXPECT_EQ(sizes, (std::vector<CFIndex>{128, 128, 44}));
    EXPECT_EQ(CFStringGetLength(stream.text), 44);   // the last block stays until the close
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += "é";
    EXPECT_EQ(joined, expected);
    ProcessCloseStream(stream);

    ProcessStream ascii = ProcessOpenStream("printf 'abc'"_cf);
    testing::internal::CaptureStdout();
    EXPECT_EQ(utf8(ProcessReadStream(ascii)), "abc");   // no character dropped
    EXPECT_EQ(ProcessReadStream(ascii), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "got 3 bytes\ngot 0 bytes\n");
    EXPECT_EQ(utf8(ascii.text), "abc");
    ProcessCloseStream(ascii);
}

TEST(UnixUtilitiesTest, CommandsThatCannotBeConverted)
{
    const UniChar lone[] = {u'e', u'c', u'h', u'o', u' ', 0xD800};
    CFStringRef broken = CFStringCreateWithCharacters(nullptr, lone, 6);
    for (CFStringRef command : {static_cast<CFStringRef>(nullptr), ""_cf, broken}) {
        EXPECT_EQ(ProcessCopy(command), nullptr);
        EXPECT_EQ(ProcessCopyLines(command), nullptr);
        EXPECT_TRUE(ProcessRead(command).empty());
        Collected collected;
        ProcessRead(command, collect, &collected);
        EXPECT_TRUE(collected.lines.empty());
        ProcessStream stream = ProcessOpenStream(command);
        EXPECT_FALSE(IsProcessStreamOpen(stream));
        ProcessOpen(command);
    }
    CFRelease(broken);
    EXPECT_EQ(copyOutput("printf '%s' 'Zürich'"), "Zürich");   // command lines go to the shell as UTF-8
}

TEST(UnixUtilitiesTest, QuotedArgumentsStayOneWord)
{
    const char* const texts[] = {"plain", "it's",        "$HOME", "`id`",       "$(id)", "a b", "line\nbreak", "", "'",
                                 "''",    "back\\slash", "*",     "\"double\"", "Grüße", "-n",  "a;b|c&d>e"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(copyOutput("printf '%s' " + QuoteArgument(text)), text);
        CFStringRef quoted = CopyQuotedArgument(cf(text));
        ASSERT_NE(quoted, nullptr);
        EXPECT_EQ(copyOutput("printf '%s|' " + utf8(quoted) + " " + utf8(quoted)),
                  std::string(text) + "|" + text + "|");
        CFRelease(quoted);
    }
    EXPECT_EQ(QuoteArgument("it's"), "'it'\\''s'");
    EXPECT_EQ(CopyQuotedArgument(nullptr), nullptr);
}
