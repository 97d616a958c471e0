/*
 * Runs real shell commands through UnixUtilities and compares what comes back: first lines, lines
 * handed to a callback, whole texts, split arrays, and streams read by line or by block. Commands
 * start as UTF-8, and results are turned back into std::string, so that bytes and NULs compare
 * exactly. The later tests use commands that never end, or end late, or leave a job holding the
 * pipe. For these a guard object has the shell write its process ID to a file and kills that
 * process group afterwards, while time bounds show that no reader waited for the end.
 */
#include "Units/Utilities/UnixUtilities.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace UnixUtilities;

namespace {

// Goes through c_str(), so the text ends at its first NUL. The callers use the result without
// releasing it.
CFStringRef cf(const std::string& utf8)
{
    return NSString::stringWithUTF8String(utf8.c_str());
}

// The whole text as UTF-8, NUL characters included.
std::string utf8(CFStringRef text)
{
    // UTF8String() would give a C string, which loses everything after a NUL; the rows with NUL
    // bytes need the whole text. Nil becomes "(nil)", so an absent text fails a comparison instead
    // of crashing the test.
    return text ? text->qString().toStdString() : std::string("(nil)");
}

// Passed to ProcessRead as userData and filled by collect, so it has to live until that call
// returns.
struct Collected {
    std::vector<std::string> lines;
    size_t stopAfter = 0;   // 0: never stop
};

void collect(const char* line, size_t length, bool& stop, void* userData)
{
    auto* collected = static_cast<Collected*>(userData);
    // stop has to arrive false: only this function sets it, and after that no further line should
    // come.
    EXPECT_FALSE(stop);
    EXPECT_EQ(line[length], '\0') << "zero-terminated after its length";
    // Copies by length, not up to the terminator, because a line may hold NUL bytes itself.
    collected->lines.emplace_back(line, length);
    if (collected->stopAfter && collected->lines.size() >= collected->stopAfter)
        stop = true;
}

// Unlike take, leaves the array to the caller to release, and keeps NUL bytes inside the elements.
std::vector<std::string> lines(CFArrayRef array)
{
    std::vector<std::string> result;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        result.push_back(utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
    return result;
}

// The text from ProcessCopy belongs to the caller, so it is released here once copied; nil is let
// through and gives "(nil)".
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
        std::string first;   // bytes
        std::vector<std::string> lines;   // through the callback, bytes
        std::string whole;   // as text, in UTF-8
        // Split at each line feed, so output that ends in one has an empty last element, and no
        // output gives a single empty element. The callback reports neither.
        std::vector<std::string> split;   // ProcessCopyLines
    };
    // Backslashes are doubled for C++, so the shell's printf receives \n or \351 and makes the
    // byte itself. Octal 351 is 0xE9, which is é in Latin-1 but not valid UTF-8 alone: first and
    // lines keep the raw byte, whole and split hold the converted character.
    const Case cases[] = {
        {"two lines", "printf 'a\\nb\\n'", "a", {"a", "b"}, "a\nb\n", {"a", "b", ""}},
        {"last line without line feed", "printf 'a\\nlast'", "a", {"a", "last"}, "a\nlast", {"a", "last"}},
        {"one character", "printf 'x'", "x", {"x"}, "x", {"x"}},
        {"empty lines", "printf '\\n\\nz\\n'", "", {"", "", "z"}, "\n\nz\n", {"", "", "z", ""}},
        {"beyond ASCII", "printf 'Grüße 😀\\n'", "Grüße 😀", {"Grüße 😀"}, "Grüße 😀\n", {"Grüße 😀", ""}},
        {"Latin-1", "printf 'caf\\351\\n'", "caf\xE9", {"caf\xE9"}, "café\n", {"café", ""}},
        // Only the stray byte reads as Latin-1; the UTF-8 around it stays UTF-8.
        {"mixed",
         "printf 'caf\\303\\251 \\377\\n'",
         "caf\xC3\xA9 \xFF",
         {"caf\xC3\xA9 \xFF"},
         "café ÿ\n",
         {"café ÿ", ""}},
        {"NUL bytes",
         "printf 'a\\000b\\n\\000\\n'",
         std::string("a\0b", 3),
         {std::string("a\0b", 3), std::string(1, '\0')},
         std::string("a\0b\n\0\n", 6),
         {std::string("a\0b", 3), std::string(1, '\0'), ""}},
        {"no output", "true", "", {}, "", {""}},
        {"no such command", "no-such-command-here 2>/dev/null", "", {}, "", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reader runs the command again, so a row needs a command whose output is the same
        // every time.
        EXPECT_EQ(ProcessRead(cf(c.command)).str(), c.first);
        EXPECT_EQ(ProcessRead(ShortString(c.command)).str(), c.first);
        Collected collected;
        ProcessRead(cf(c.command), collect, &collected);
        EXPECT_EQ(collected.lines, c.lines);
        EXPECT_EQ(copyOutput(c.command), c.whole);
        CFArrayRef split = ProcessCopyLines(cf(c.command));
        // Stops the test here, as lines() cannot count the elements of a nil array.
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
    // The first line is the whole answer, so this returns although the command itself would print
    // forever.
    EXPECT_EQ(ProcessRead("yes line"_cf).str(), "line");
}

TEST(UnixUtilitiesTest, ProcessOpenRunsACommandThatPrintsToItsEnd)
{
    const std::string marker = TestEnvironment::makeTemporaryFolder("unix") + "/done";
    // A million bytes are far more than a pipe usually holds, so head could not finish unless
    // someone read its output. The file after && appears only if head succeeded.
    ProcessOpen(cf("head -c 1000000 /dev/zero && touch " + QuoteArgument(marker)));
    // Looked for right after the call, so ProcessOpen must have waited for the command.
    EXPECT_EQ(::access(marker.c_str(), F_OK), 0);
    const std::string second = marker + "-2";
    ProcessOpen(("seq 1 100000; touch " + QuoteArgument(second)).c_str());
    EXPECT_EQ(::access(second.c_str(), F_OK), 0);
    const std::string third = marker + "-3";
    // As a ShortString the command, with the path in it, has to fit into 255 bytes.
    ProcessOpen(ShortString("seq 1 50000; touch " + QuoteArgument(third)));
    EXPECT_EQ(::access(third.c_str(), F_OK), 0);
}

TEST(UnixUtilitiesTest, LongLinesComeInPiecesThatEndAtACharacter)
{
    // The longest piece is one byte shorter than the buffer, which leaves room for the zero that
    // collect checks after each line.
    const size_t piece = kStreamBufferSize - 1;
    struct Case {
        const char* name;
        std::string command;
        std::vector<std::string> pieces;   // through the callback and the stream
        std::string first;   // ProcessRead
    };
    std::string e;
    for (int i = 0; i < 20000; ++i)
        e += "é";
    // An odd piece size would end inside the 12288th é: that one moves to the next piece.
    const size_t firstE = piece / 2 * 2;
    // 127 characters of two bytes make 254 bytes. A 255th byte would be half an é, so ProcessRead
    // has to stop one byte short of its limit.
    std::string e255;
    for (int i = 0; i < 127; ++i)
        e255 += "é";
    // The long lines have 30000 and 40000 bytes, and both rows expect exactly two pieces, so a
    // piece must be shorter than 30000 bytes and at least half of 40000. The "end" line shows that
    // reading goes on normally after a line in pieces.
    const Case cases[] = {
        {"ASCII",
         "head -c 30000 /dev/zero | tr '\\0' x; echo; echo end",
         {std::string(piece, 'x'), std::string(30000 - piece, 'x'), "end"},
         std::string(255, 'x')},
        {"two-byte characters",
         "for i in $(seq 20000); do printf 'é'; done; echo",
         {e.substr(0, firstE), e.substr(firstE)},
         e255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collected collected;
        ProcessRead(cf(c.command), collect, &collected);
        EXPECT_EQ(collected.lines, c.pieces);
        EXPECT_EQ(ProcessRead(cf(c.command)).str(), c.first);

        ProcessStream stream = ProcessOpenStream(cf(c.command));
        std::vector<std::string> read;
        CFStringRef line = nullptr;
        // Each line is copied at once and not released: the stream keeps its current text and
        // replaces it on the next read.
        while (ProcessReadStreamByLine(stream, line))
            read.push_back(utf8(line));
        EXPECT_EQ(read, c.pieces);
        ProcessCloseStream(stream);
    }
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
    // Both forms report the end, one with nil and the other with false.
    EXPECT_EQ(ProcessReadStreamByLine(stream), nullptr);
    EXPECT_FALSE(ProcessReadStreamByLine(stream, line));
    EXPECT_EQ(utf8(stream.text), "b");   // the last line stays until the close
    ProcessCloseStream(stream);
    EXPECT_FALSE(IsProcessStreamOpen(stream));
    EXPECT_EQ(stream.text, nullptr);
    ProcessCloseStream(stream);   // a closed stream is left alone
    // Reading after the close gives nil, just as at the end of the output.
    EXPECT_EQ(ProcessReadStreamByLine(stream), nullptr);
}

TEST(UnixUtilitiesTest, StreamBlocksEndOnCharacters)
{
    // 300 two-byte characters: a block of 255 bytes would end inside one.
    ProcessStream stream = ProcessOpenStream("for i in $(seq 300); do printf 'é'; done"_cf);
    std::string joined, expectedPrinted;
    // ProcessReadStream prints the size of each block to standard output. The loop builds the same
    // lines itself, for the comparison after it.
    testing::internal::CaptureStdout();
    CFStringRef block = nullptr;
    size_t lastLength = 0;
    while (ProcessReadStream(stream, block)) {
        const std::string bytes = utf8(block);
        joined += bytes;
        lastLength = static_cast<size_t>(CFStringGetLength(block));
        // 256 rather than 255 leaves room for the byte that completes a split é: 128 characters of
        // two bytes.
        EXPECT_LE(bytes.size(), 256u);
        EXPECT_EQ(bytes.size(), 2 * lastLength) << "only whole characters";
        expectedPrinted += "got " + std::to_string(bytes.size()) + " bytes\n";
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The read that finds the end prints as well, so there is one line more than the loop had
    // rounds.
    EXPECT_EQ(out, expectedPrinted + "got 0 bytes\n");
    EXPECT_EQ(static_cast<size_t>(CFStringGetLength(stream.text)), lastLength)
        << "the last block stays until the close";
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += "é";
    EXPECT_EQ(joined, expected);
    ProcessCloseStream(stream);

    ProcessStream ascii = ProcessOpenStream("printf 'abc'"_cf);
    // googletest allows one capture of standard output at a time; the first one ended when its
    // text was fetched above.
    testing::internal::CaptureStdout();
    EXPECT_EQ(utf8(ProcessReadStream(ascii)), "abc");   // no character dropped
    EXPECT_EQ(ProcessReadStream(ascii), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "got 3 bytes\ngot 0 bytes\n");
    EXPECT_EQ(utf8(ascii.text), "abc");
    ProcessCloseStream(ascii);
}

TEST(UnixUtilitiesTest, CommandsThatCannotBeConverted)
{
    // 0xD800 is the first half of a surrogate pair with no second half, so the text has no UTF-8
    // form and cannot become a command line.
    const UniChar lone[] = {u'e', u'c', u'h', u'o', u' ', 0xD800};
    CFStringRef broken = CFStringCreateWithCharacters(nullptr, lone, 6);
    // Nil, empty and unconvertible commands are treated alike: each reader gives its own empty
    // answer, and the stream stays closed.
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
    // Unquoted, many of these would be split, expanded or taken as shell syntax. The empty text
    // matters too: it must still arrive as an argument.
    const char* const texts[] = {"plain", "it's",        "$HOME", "`id`",       "$(id)", "a b", "line\nbreak", "", "'",
                                 "''",    "back\\slash", "*",     "\"double\"", "Grüße", "-n",  "a;b|c&d>e"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(copyOutput("printf '%s' " + QuoteArgument(text)), text);
        CFStringRef quoted = CopyQuotedArgument(cf(text));
        ASSERT_NE(quoted, nullptr);
        // printf repeats its format for each argument, so two words give "a b|a b|". Quoting that
        // fell apart would add bars, and a lost empty argument would drop one.
        EXPECT_EQ(copyOutput("printf '%s|' " + utf8(quoted) + " " + utf8(quoted)),
                  std::string(text) + "|" + text + "|");
        CFRelease(quoted);
    }
    // A single quote cannot stand inside single quotes: the quoted part is closed after it, an
    // escaped quote follows, and a new quoted part opens for s.
    EXPECT_EQ(QuoteArgument("it's"), "'it'\\''s'");
    EXPECT_EQ(CopyQuotedArgument(nullptr), nullptr);
}

namespace {

// A hostile command with a note of its process group (the shell leads one),
// so that what it leaves running can be ended after each row.
struct HostileCommand {
    // $$ is the shell's own process ID. It is written before body runs, so it is on file even if
    // body never ends, and it goes to the file, so the output is that of body alone.
    explicit HostileCommand(const char* body)
        : pidFile(TestEnvironment::makeTemporaryFolder("hostile") + "/pid"),
          line("echo $$ > " + QuoteArgument(pidFile) + "; " + body)
    {
    }
    ~HostileCommand()
    {
        const pid_t group = std::atoi(TestEnvironment::readFile(pidFile).c_str());
        // atoi gives 0 for a text without a number, and killpg with 0 would signal the test's own
        // process group.
        if (group > 0)
            ::killpg(group, SIGKILL);
    }
    // Reads the file afresh, so call it once the command has printed something; by then the ID has
    // been written.
    pid_t shell() const { return std::atoi(TestEnvironment::readFile(pidFile).c_str()); }
    CFStringRef command() const { return cf(line); }

    // Has to stay declared before line: members are initialized in this order, and line is built
    // from pidFile.
    std::string pidFile;
    std::string line;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// waitid with WNOWAIT looks without collecting: ECHILD means the shell is
// no child of ours any more, neither running nor a zombie.
bool reapedWithin(pid_t pid, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        siginfo_t info{};
        // WNOHANG makes each look return at once, so the loop polls every 10 ms. Without WNOWAIT
        // this call would reap the shell itself and so bring about the very result it tests for.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD)
            return true;
        if (secondsSince(start) > seconds)
            return false;
        ::usleep(10000);
    }
}

// Far below the 30 s the slow rows would take if anything waited for them.
constexpr double kBound = 8;

const char* const kYes = "yes";
// Holds no line feed, so no line ever ends and only a full buffer can give a piece.
const char* const kZeros = "cat /dev/zero";
const char* const kBackgroundJob = "sleep 30 & echo hi";   // the job keeps the pipe open
const char* const kSlowEnd = "echo hi; sleep 30";   // the answer comes long before the end

}   // namespace

TEST(UnixUtilitiesTest, ReadersReturnOnceTheyHaveTheirAnswer)
{
    struct Case {
        const char* command;
        std::string first;
        std::vector<std::string> firstPiece;   // the callback, stopping after one
        std::string streamLine;
    };
    const std::string zeros(kStreamBufferSize - 1, '\0');
    // For the zeros each reader stops at its own limit: 255 bytes for ProcessRead, one full piece
    // for the callback and for the stream.
    const Case cases[] = {
        {kYes, "y", {"y"}, "y"},
        {kZeros, std::string(255, '\0'), {zeros}, zeros},
        {kBackgroundJob, "hi", {"hi"}, "hi"},
        {kSlowEnd, "hi", {"hi"}, "hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        {
            // Each reader has its own guard in its own scope, so its command is killed before the
            // next one starts.
            HostileCommand command(c.command);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(ProcessRead(command.command()).str(), c.first);
            EXPECT_LT(secondsSince(start), kBound);
        }
        {
            HostileCommand command(c.command);
            const auto start = std::chrono::steady_clock::now();
            Collected collected;
            collected.stopAfter = 1;
            ProcessRead(command.command(), collect, &collected);
            EXPECT_EQ(collected.lines, c.firstPiece);
            EXPECT_LT(secondsSince(start), kBound);
        }
        {
            HostileCommand command(c.command);
            const auto start = std::chrono::steady_clock::now();
            ProcessStream stream = ProcessOpenStream(command.command());
            EXPECT_EQ(utf8(ProcessReadStreamByLine(stream)), c.streamLine);
            ProcessCloseStream(stream);
            // Measured after the close, which must not wait for the running command either.
            EXPECT_LT(secondsSince(start), kBound);
        }
        {
            HostileCommand command(c.command);
            const auto start = std::chrono::steady_clock::now();
            ProcessStream stream = ProcessOpenStream(command.command());
            testing::internal::CaptureStdout();
            CFStringRef block = ProcessReadStream(stream);
            const std::string printed = testing::internal::GetCapturedStdout();
            ASSERT_NE(block, nullptr);
            const std::string bytes = utf8(block);
            // How much a block holds depends on what was in the pipe at that moment, so only its
            // first byte is fixed, and the printed size is compared with the block itself.
            EXPECT_EQ(bytes.substr(0, 1), c.first.substr(0, 1));
            EXPECT_EQ(printed, "got " + std::to_string(bytes.size()) + " bytes\n");
            ProcessCloseStream(stream);
            EXPECT_LT(secondsSince(start), kBound);
        }
    }
}

TEST(UnixUtilitiesTest, TheOutputEndsWithTheShellNotWithItsBackgroundJob)
{
    // One clock for all four parts: together they must stay below the bound, while waiting for a
    // single sleep would take 30 s.
    const auto start = std::chrono::steady_clock::now();
    {
        HostileCommand command(kBackgroundJob);
        Collected collected;
        ProcessRead(command.command(), collect, &collected);
        EXPECT_EQ(collected.lines, std::vector<std::string>{"hi"});
    }
    {
        HostileCommand command(kBackgroundJob);
        EXPECT_EQ(copyOutput(command.line), "hi\n");
    }
    {
        HostileCommand command(kBackgroundJob);
        ProcessStream stream = ProcessOpenStream(command.command());
        EXPECT_EQ(utf8(ProcessReadStreamByLine(stream)), "hi");
        // The end must be reported while the background job still holds the pipe open, so it
        // cannot come from an end of file.
        EXPECT_EQ(ProcessReadStreamByLine(stream), nullptr);
        ProcessCloseStream(stream);
    }
    {
        HostileCommand command(kBackgroundJob);
        ProcessOpen(command.command());
    }
    EXPECT_LT(secondsSince(start), kBound);
}

TEST(UnixUtilitiesTest, WholeOutputIsCapped)
{
    struct Case {
        const char* command;
        char fill;
    };
    const Case cases[] = {{kYes, 'y'}, {kZeros, '\0'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        HostileCommand command(c.command);
        const auto start = std::chrono::steady_clock::now();
        testing::internal::CaptureStdout();
        CFMutableStringRef text = ProcessCopy(command.command());
        // Gives nothing back, yet needs the same cap, or it would never return from an endless
        // command.
        ProcessOpen(command.command());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_LT(secondsSince(start), kBound);
        ASSERT_NE(text, nullptr);
        // The output is only y, line feeds or NULs, one byte to a character, so the length in
        // characters equals the cap in bytes.
        EXPECT_EQ(static_cast<size_t>(CFStringGetLength(text)), kMaxOutputBytes);
        const std::string whole = utf8(text);
        CFRelease(text);
        EXPECT_EQ(whole[0], c.fill);
        // yes prints y and a line feed in turn, so an even number of bytes ends with the line
        // feed.
        EXPECT_EQ(whole.back(), c.fill == 'y' ? '\n' : '\0');
        // One line from each routine.
        const std::string warning = "Warning: the output of the shell command \"" + command.line + "\" passed " +
            std::to_string(kMaxOutputBytes) + " bytes; the rest was dropped.\n";
        EXPECT_EQ(printed, warning + warning);
    }
}

TEST(UnixUtilitiesTest, NothingWaitsForACommandOnceItIsLetGo)
{
    // The shell of an abandoned command is reaped once it ends, with no one waiting.
    HostileCommand command(kSlowEnd);
    // Returns while the shell is still in its sleep, which is what leaves a running child behind.
    EXPECT_EQ(ProcessRead(command.command()).str(), "hi");
    const pid_t shell = command.shell();
    // Keeps a 0 away from killpg, which would then signal the test's own group.
    ASSERT_GT(shell, 0);
    ::killpg(shell, SIGKILL);
    EXPECT_TRUE(reapedWithin(shell, kBound)) << "the shell is left a zombie";
}
