/*
 * Tests the CarbonUtilities calls, from memory blocks and number, text and colour conversions to
 * processes, sounds, icons, events, drags and opening URLs. Small helpers build blocks and file
 * references, and tables of cases run under SCOPED_TRACE so that a failure names its row. Where a
 * call would reach the desktop, a scoped object first puts a fake window system, sound player or
 * xdg-open in its place and undoes that in its destructor, so it has to be declared before the
 * calls it serves. Blocks, strings and events obtained by a test are given back by the same test.
 */
#include "Units/Utilities/CarbonUtilities.h"

#include "Platform/Carbon/LaunchServices.h"
#include "Platform/Carbon/Processes.h"
#include "Platform/Carbon/Sound.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "TestEnvironment.h"
#include "Units/Utilities/FSUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace CarbonUtilities;

namespace {

// The block holds the bytes without a terminating zero, so "abcdef" gives a block of size 6. The
// caller disposes of it.
Ptr blockOf(const std::string& bytes)
{
    return NewPtrCopy(bytes.data(), SInt32(bytes.size()));
}

// Takes the length from the block's own size rather than from a terminator, so zeros inside
// survive. It must be given a real block, not a local array.
std::string bytesOf(const void* block)
{
    return std::string(static_cast<const char*>(block), size_t(ToolboxAll::GetPtrSize(block)));
}

// The result of FSGetPathRef is dropped here, so a path that can't be resolved shows up only in
// the caller's checks. The tests therefore create the file before they ask for its reference.
FSRef refOf(const std::string& path)
{
    FSRef ref{};
    FSUtilities::FSGetPathRef(ShortString(path), ref);
    return ref;
}

}   // namespace

TEST(CarbonUtilitiesTest, ReleasingTouchesOnlyRealBlocksAndHandles)
{
    Ptr block = ToolboxAll::NewPtr(8);
    EXPECT_TRUE(IsPointerAllocated(block));
    // ReleasePtr takes the variable by reference and sets it to nil after freeing, which guards
    // against a second release.
    ReleasePtr(block);
    EXPECT_EQ(block, nullptr);

    // An array on the stack stands for memory that the Memory Manager never handed out: releasing
    // it must neither free it nor clear the variable.
    char local[8];
    char* notABlock = local;
    ReleasePtr(notABlock);
    EXPECT_EQ(notABlock, local);
    EXPECT_FALSE(IsPointerAllocated(local));
    EXPECT_FALSE(IsPointerAllocated(nullptr));
    // This test is weaker than IsPointerAllocated: the same local address passes here though it is
    // no block, and nil fails both.
    EXPECT_TRUE(IsObjectValid(local));
    EXPECT_FALSE(IsObjectValid(nullptr));

    Handle handle = NewHandle(4);
    ReleaseHandle(handle);
    EXPECT_EQ(handle, nullptr);
    Handle fake = reinterpret_cast<Handle>(local);
    ReleaseHandle(fake);
    EXPECT_EQ(fake, reinterpret_cast<Handle>(local));
}

TEST(CarbonUtilitiesTest, CopiesOfBlocksAndRanges)
{
    Ptr source = blockOf("abcdef");
    Ptr clone = CloneObject(source);
    EXPECT_EQ(bytesOf(clone), "abcdef");
    Ptr copy = CopyPointer(source);
    EXPECT_EQ(bytesOf(copy), "abcdef");

    struct Case {
        SInt32 offset, count;
        const char* expected;   // nil: no block
    };
    // A range has to lie wholly inside the six bytes. 4+3 would end at 7 and gives nil rather than
    // a shortened "ef", while 6+0 just touches the end and gives an empty block that is not nil.
    // 7+0 already starts too far out.
    const Case cases[] = {{0, 3, "abc"},   {1, 3, "bcd"},    {3, 3, "def"},    {6, 0, ""},
                          {4, 3, nullptr}, {-1, 2, nullptr}, {0, -1, nullptr}, {7, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.count));
        Ptr range = NewPtrCopyRange(source, c.offset, c.count);
        if (!c.expected) {
            EXPECT_EQ(range, nullptr);
            continue;
        }
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(bytesOf(range), c.expected);
        ToolboxAll::DisposePtr(range);
    }
    // A local array has no block size to check a range against, so both copying calls answer nil.
    char local[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(NewPtrCopyRange(local, 0, 2), nullptr);
    EXPECT_EQ(CloneObject(local), nullptr);

    // SwapPointer replaces a pointer that is no block with a new block holding a copy of the given
    // length, here three of the four bytes.
    char* swapped = local;
    SwapPointer(swapped, 3);
    ASSERT_NE(swapped, local);
    EXPECT_EQ(bytesOf(swapped), "wxy");
    char* kept = swapped;
    // The pointer is a block by now, so the call leaves it alone, even though the count of 2
    // differs from its size.
    SwapPointer(swapped, 2);
    EXPECT_EQ(swapped, kept);

    // These are four separate blocks. The variable kept has the same address as swapped, so
    // listing it too would free that block twice.
    for (Ptr p : {source, clone, copy, swapped})
        ToolboxAll::DisposePtr(p);
}

TEST(CarbonUtilitiesTest, ByteRangesCountOffsetsFromTheFirstByteAndStayInsideTheBlocks)
{
    struct Case {
        SInt32 offset, count;
        const char* written;
    };
    // Offset 1 is the second byte; counts are cut at the destination's end.
    const Case writes[] = {{0, 2, "XY...."}, {1, 2, ".XY..."}, {4, 5, "....XY"}, {6, 1, "......"}, {-1, 2, "......"}};
    for (const Case& c : writes) {
        SCOPED_TRACE(c.written);
        Ptr destination = blockOf("......");
        // The source is a literal of four characters with no block size to stop at, so the count
        // is capped at 4 here. For {4, 5} that asks for four bytes, of which two fit behind offset
        // 4, giving "....XY".
        WriteByteRange(destination, "XYZW", c.offset, std::min(c.count, 4));
        EXPECT_EQ(bytesOf(destination), c.written);
        ToolboxAll::DisposePtr(destination);
    }

    Ptr source = blockOf("abcdef");
    // Here the end of the source sets the limit: {4, 9} finds two bytes after offset 4 and copies
    // "ef", and {6, 1} starts at the end and copies nothing. The dots that remain show that the
    // rest of the destination is not padded.
    const Case reads[] = {{0, 2, "ab.."}, {1, 2, "bc.."}, {4, 9, "ef.."}, {6, 1, "...."}};
    for (const Case& c : reads) {
        SCOPED_TRACE(c.written);
        // The fifth byte is the terminator that EXPECT_STREQ relies on. An array has no block size
        // to limit the copy, so no row may deliver more than four bytes.
        char destination[5] = "....";
        CopyByteRange(source, c.offset, c.count, destination);
        EXPECT_STREQ(destination, c.written);
    }
    // A block as destination is not overrun.
    Ptr small = blockOf("..");
    CopyByteRange(source, 0, 6, small);
    EXPECT_EQ(bytesOf(small), "ab");
    ToolboxAll::DisposePtr(small);
    ToolboxAll::DisposePtr(source);
}

TEST(CarbonUtilitiesTest, NumbersAndSizes)
{
    // Bytes turn into k at 1024, but k turns into M only above 1024k: 1048576 stays "1024k" and
    // 1025 * 1024 becomes "1M". Fractions are dropped, so 2147483647, just under 2048M, reads
    // "2047M".
    const std::pair<SInt32, const char*> sizes[] = {{1023, "1023b"},      {1024, "1k"}, {1048576, "1024k"},
                                                    {1025 * 1024, "1M"},  {0, "0b"},    {-5, "-5b"},
                                                    {2147483647, "2047M"}};
    for (const auto& [bytes, text] : sizes) {
        SCOPED_TRACE(text);
        EXPECT_EQ(GetMemoryString(bytes), ShortString(text));
    }
    // Despite the name, values go to the nearest half, up or down. The two ties fit rounding the
    // doubled value to even: 1.25 doubles to 2.5, goes to 2 and gives 1.0, while 1.75 doubles to
    // 3.5, goes to 4 and gives 2.0.
    const std::pair<float, float> rounds[] = {{1.2f, 1.0f}, {1.3f, 1.5f}, {1.25f, 1.0f}, {1.75f, 2.0f}, {-0.3f, -0.5f}};
    for (const auto& [value, rounded] : rounds) {
        SCOPED_TRACE(value);
        EXPECT_EQ(RoundDown(value), rounded);
    }
    // The tolerance is exclusive: a difference of exactly 0.5 counts as unequal, one of 0.4 as
    // equal.
    EXPECT_FALSE(FloatEquals(1.0, 1.5, 0.5));
    EXPECT_TRUE(FloatEquals(1.0, 1.4, 0.5));

    // The number at the start is read and text after it is ignored, as in "2.5kg". Text with no
    // number in front gives 0 rather than an error, and in the long row the digits behind the
    // zeros don't reach the result.
    const std::pair<const char*, float> floats[] = {{"", 0.0f},
                                                    {"2.5kg", 2.5f},
                                                    {"-3", -3.0f},
                                                    {"+1e2", 100.0f},
                                                    {"  7.25", 7.25f},
                                                    {"x1", 0.0f},
                                                    {"0000000000000000000000000000000123", 0.0f}};
    for (const auto& [text, value] : floats) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StringToFloat(ShortString(text)), value);
    }
    EXPECT_EQ(StringToNumber(ShortString("-42")), -42);
    EXPECT_EQ(StrN(ShortString("17")), 17);
    EXPECT_EQ(NSTR(-7), ShortString("-7"));
}

TEST(CarbonUtilitiesTest, RandomNumbersCoverTheWholeRangeEvenly)
{
    struct Case {
        SInt32 minimum, maximum;
    };
    // The ranges include zero, negative bounds, a single value and a reversed pair, 5 and 2, which
    // has to work like 2 to 5.
    for (const Case c : {Case{0, 6}, Case{1, 6}, Case{-3, 3}, Case{-10, -5}, Case{5, 2}, Case{4, 4}}) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        const SInt32 low = std::min(c.minimum, c.maximum), high = std::max(c.minimum, c.maximum);
        std::map<SInt32, int> seen;
        // The number of draws grows with the range, so that the expected count per value stays at
        // 700. For 0 to 6 that is 4900 draws with a standard deviation of about 24 per value,
        // which puts the limit of 500 some eight deviations away: a fair generator practically
        // never fails.
        const int draws = 700 * (high - low + 1);
        for (int i = 0; i < draws; ++i) {
            const SInt32 r = GetRandomNumber(c.minimum, c.maximum);
            // ASSERT ends the test at the first value out of range instead of reporting thousands
            // of them.
            ASSERT_GE(r, low);
            ASSERT_LE(r, high);
            ++seen[r];
        }
        // The draws are already known to lie in the range, so as many different values as the
        // range is wide means that none was missed.
        EXPECT_EQ(SInt32(seen.size()), high - low + 1) << "every value, the maximum included";
        for (const auto& [value, count] : seen)
            EXPECT_GT(count, 500) << value;   // 700 expected: far from any bias
    }
}

TEST(CarbonUtilitiesTest, FourCharacterCodes)
{
    // The first character lands in the highest byte: 'a' is 0x61 and leads the number.
    EXPECT_EQ(FCCToInteger(ShortString("abcd")), 0x61626364u);
    EXPECT_EQ(FCC(ShortString("abcd")), 0x61626364u);
    EXPECT_EQ(FCCToString(0x61626364u), ShortString("abcd"));
    // Short codes are filled with zero bytes on the right, and longer ones are cut after four
    // characters.
    EXPECT_EQ(FCCToInteger(ShortString("ab")), 0x61620000u);
    EXPECT_EQ(FCCToInteger(ShortString("abcdef")), 0x61626364u);
    // The way back gives four characters even when some are zero, so the length must not be taken
    // from a terminator. ShortString counts its characters from 1.
    const ShortString zeros = FCCToString(0x61000062u);
    ASSERT_EQ(zeros.length(), 4u);
    EXPECT_EQ(zeros[1], 'a');
    EXPECT_EQ(zeros[2], 0);
    EXPECT_EQ(zeros[4], 'b');
}

TEST(CarbonUtilitiesTest, ColoursKeepSixteenBitsAndAlphaIsOpaque)
{
    // Each channel keeps its low sixteen bits instead of being clamped: -1 becomes 0xFFFF, where
    // clamping would give 0.
    const RGBColor color = SetRGBColor(0x1FFFF, 32768, -1);
    EXPECT_EQ(color.red, 0xFFFF);
    EXPECT_EQ(color.green, 32768);
    EXPECT_EQ(color.blue, 0xFFFF);
    EXPECT_TRUE(CompareRGBColor(color, RGBColor{0xFFFF, 32768, 0xFFFF}));
    EXPECT_FALSE(CompareRGBColor(color, RGBColor{0xFFFF, 32767, 0xFFFF}));

    // Channels are divided by 65535, so 32768 comes out slightly above one half, at about
    // 0.500008. RGBColor carries no alpha, hence the fixed 1.
    const ATSURGBAlphaColor atsu = RGBColorToATSUColor(RGBColor{65535, 32768, 0});
    EXPECT_FLOAT_EQ(atsu.red, 1.0f);
    EXPECT_NEAR(atsu.green, 0.50001, 1e-5);
    EXPECT_FLOAT_EQ(atsu.blue, 0.0f);
    EXPECT_FLOAT_EQ(atsu.alpha, 1.0f);

    // The product is truncated: 0.5 * 65535 is 32767.5 and becomes 32767. The alpha of 0.2 has no
    // place in an RGBColor and is lost.
    const RGBColor back = ATSUColorToRGBColor(ATSURGBAlphaColor{1.0f, 0.5f, 0.0f, 0.2f});
    EXPECT_EQ(back.red, 65535);
    EXPECT_EQ(back.green, 32767);
    EXPECT_EQ(back.blue, 0);
    // Values above 1 wrap rather than saturate: 1.5 * 65535 truncates to 98302, and its low
    // sixteen bits are 32766.
    EXPECT_EQ(ATSUColorToRGBColor(ATSURGBAlphaColor{1.5f, -0.0f, std::nanf(""), 1}).red, UInt16(98302));
}

TEST(CarbonUtilitiesTest, UnicodeBlocksAreAlwaysTheCallers)
{
    NSAutoreleaseScope pool;
    CFStringRef text = CFStringCreateWithCString(nullptr, "Grüße", kCFStringEncodingUTF8);
    UniChar* characters = CreateUnicodeString(text);
    ASSERT_TRUE(IsPointerAllocated(characters));
    // Five characters of two bytes each. There is no terminating zero, so the block's size is the
    // only record of the text's length.
    EXPECT_EQ(ToolboxAll::GetPtrSize(characters), 10);
    EXPECT_EQ(characters[2], u'ü');
    EXPECT_EQ(UStrP(characters), CFStringToShortString(text));
    ToolboxAll::DisposePtr(characters);
    CFRelease(text);

    // The literal is split because a hex escape swallows all hex digits that follow: written
    // together, the 'b' would become part of the escape.
    Ptr fromPascal = CreateUnicodeStringP(ShortString("\x8A"
                                                      "b"),
                                          kCFStringEncodingMacRoman);   // 'ä' in Mac Roman
    ASSERT_NE(fromPascal, nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(fromPascal), 4);
    EXPECT_EQ(reinterpret_cast<UniChar*>(fromPascal)[0], u'ä');
    ToolboxAll::DisposePtr(fromPascal);

    // Without a terminator or a block size the length can't be known, so the result is an empty
    // string.
    const UniChar notABlock[2] = {u'h', u'i'};
    EXPECT_TRUE(UnicodeStringToShortString(notABlock).empty());
    EXPECT_EQ(CFDataGetRange(nullptr).length, 0);
}

TEST(CarbonUtilitiesTest, VersionsShareOneScale)
{
    // On this scale 10.7 counts as 17, which is 10 plus 7.
    EXPECT_EQ(MacOSVersion(10, 7), 17);
    EXPECT_GE(MacOSVersion(), 0);
    EXPECT_GE(MacOSFullVersion(), MacOSVersion());
}

namespace {

// Answers the Process Manager as a window manager would: two processes
// with windows, front first.
class FakeWindows final : public ProcessesDetail::WindowSystem {
public:
    bool available() override { return true; }
    std::vector<pid_t> processesFrontFirst() override { return owners; }
    // The first owner is also the active process, so the order of owners decides who is in front.
    // 0 stands for none.
    pid_t activeProcess() override { return owners.empty() ? 0 : owners.front(); }
    // Reports success without reordering owners, so the front process changes only when a test
    // assigns a new list.
    bool activate(pid_t) override { return true; }
    bool isHidden(pid_t pid) override { return hidden.count(pid) != 0; }
    bool setHidden(pid_t pid, bool hide) override
    {
        if (hide)
            hidden.insert(pid);
        else
            hidden.erase(pid);
        return true;
    }
    // Front first. A process that is not in the list counts as having no windows.
    std::vector<pid_t> owners;
    std::set<pid_t> hidden;
};

class ScopedWindows {
public:
    // The member is constructed before this body runs and destroyed after the destructor's body,
    // so the installed pointer refers to a living object for as long as it is set.
    ScopedWindows() { ProcessesDetail::setWindowSystemForTesting(&windows); }
    ~ScopedWindows() { ProcessesDetail::setWindowSystemForTesting(nullptr); }
    FakeWindows windows;
};

// Returns once the child runs `sleep`: its name is the program's only after
// the exec, which a slow machine may not have reached yet. The pipe closes
// on the exec (close-on-exec) or at the child's exit.
pid_t startSleeper()
{
    int ready[2];
    // Close-on-exec on both ends is what turns a successful exec into the signal the parent waits
    // for.
    if (pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    // If the fork fails, the parent's read meets the end of the pipe at once and -1 is returned,
    // which the caller's ASSERT_GT catches.
    const pid_t child = fork();
    if (child == 0) {
        // The 30 seconds outlast the test, yet let the child end by itself if the test stops
        // before quitting it.
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        // Reached only if the exec failed. _exit skips the exit handlers and stream buffers
        // inherited from the test process, which would otherwise run or be flushed twice.
        _exit(127);
    }
    // The parent has to close its own writing end first: while it is open, the read below would
    // never see the end of the pipe.
    close(ready[1]);
    char byte;
    // Nobody writes to the pipe, so read returns 0 once the last writing end is closed. Only an
    // interruption by a signal repeats it.
    while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {}
    close(ready[0]);
    return child;
}

}   // namespace

TEST(CarbonUtilitiesTest, ProcessesThroughTheWindowManager)
{
    NSAutoreleaseScope pool;
    ScopedWindows scoped;
    const pid_t other = startSleeper();
    ASSERT_GT(other, 0);
    // The sleeper owns the front window and the test process the one behind it, which the front
    // and background checks below depend on.
    scoped.windows.owners = {other, getpid()};

    const ProcessSerialNumber self = GetCurrentProcess();
    const ProcessSerialNumber sleeper = FindProcessWithPID(UInt32(other));
    EXPECT_EQ(self.lowLongOfPSN, UInt32(getpid()));
    EXPECT_TRUE(ProcessIsRunning(sleeper));
    EXPECT_TRUE(ProcessIsFront(sleeper));
    EXPECT_FALSE(ProcessIsFront(self));
    // kCurrentProcess is a placeholder that matches the caller's real serial number, so the
    // comparison is more than one of equal fields.
    EXPECT_TRUE(CompareProcess(self, ProcessSerialNumber{0, kCurrentProcess}));
    EXPECT_FALSE(CompareProcess(self, sleeper));
    EXPECT_FALSE(CompareProcess(self, ProcessSerialNumber{0, 0}));
    EXPECT_FALSE(ProcessIsBackground(self));

    // Hiding ends in FakeWindows::setHidden, which just notes the process id, so no real window is
    // touched.
    ProcessHideOthers(self);
    EXPECT_TRUE(ProcessIsHidden(sleeper));
    EXPECT_FALSE(ProcessIsHidden(self));

    ProcessSerialNumber found{};
    CFStringRef name = CFStringCreateWithCString(nullptr, "sleep", kCFStringEncodingUTF8);
    EXPECT_TRUE(FindProcessWithName(name, found));
    EXPECT_EQ(found.lowLongOfPSN, UInt32(other));
    CFRelease(name);
    CFStringRef nobody = CFStringCreateWithCString(nullptr, "no such program", kCFStringEncodingUTF8);
    // found still holds the sleeper from the search above, so this also shows that a failed search
    // clears it.
    EXPECT_FALSE(FindProcessWithName(nobody, found));
    EXPECT_EQ(found.lowLongOfPSN, 0u);
    CFRelease(nobody);

    CFStringRef path = CopyProcessBundlePath(sleeper);
    ASSERT_NE(path, nullptr);
    FSRef bundle = FSUtilities::FSGetPathRef(path);
    EXPECT_TRUE(FindProcessWithBundle(bundle, found));
    EXPECT_EQ(found.lowLongOfPSN, UInt32(other));
    CFRelease(path);

    // A process without windows is a background one.
    scoped.windows.owners = {getpid()};
    EXPECT_TRUE(ProcessIsBackground(sleeper));

    EXPECT_EQ(QuitProcess(sleeper), noErr);
    int status = 0;
    // Waits for the child to end and reaps it. Until then a dead child keeps its process id as a
    // zombie and could still be taken for a running one.
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(ProcessIsRunning(sleeper));
    EXPECT_NE(QuitProcess(sleeper), noErr);
}

namespace {

class RecordingPlayer final : public SoundDetail::Player {
public:
    // The prefix tells events from files, so one list can keep both in the order of the calls.
    void playEvent(const std::string& id) override { played.push_back("event:" + id); }
    void playFile(const std::string& path) override { played.push_back(path); }
    std::vector<std::string> played;
};

class ScopedPlayer {
public:
    ScopedPlayer() { SoundDetail::setPlayerForTesting(&player); }
    ~ScopedPlayer() { SoundDetail::setPlayerForTesting(nullptr); }
    RecordingPlayer player;
};

}   // namespace

TEST(CarbonUtilitiesTest, AlertSoundsGoToTheSoundService)
{
    NSAutoreleaseScope pool;
    ScopedPlayer scoped;
    Beep();
    ASSERT_EQ(scoped.player.played, std::vector<std::string>{"event:bell"});

    const std::string data = TestEnvironment::makeRealTemporaryFolder("sounds");
    const std::string sounds = data + "/sounds/freedesktop/stereo";
    // The content need not be audio, as RecordingPlayer only notes the path.
    TestEnvironment::writeFile(data + "/ping.oga", "not really sound");
    ASSERT_EQ(system(("mkdir -p " + sounds).c_str()), 0);
    TestEnvironment::writeFile(sounds + "/bell.oga", "not really sound");
    // Sounds given by name are looked up below this folder, in sounds/freedesktop/stereo, so the
    // variable has to be set before those calls.
    setenv("XDG_DATA_DIRS", data.c_str(), 1);

    // A file reference is played from wherever it lies, outside the sound theme too. The names
    // further down need the theme folder, and one not found there adds nothing to the list.
    PlayAlertSound(refOf(data + "/ping.oga"));
    PlayAlertSound(FSRef{});   // names nothing: no sound
    PlayAlertSound(ShortString("bell.oga"));
    PlayAlertSound(ShortString("missing.oga"));
    const std::vector<std::string> expected{"event:bell", data + "/ping.oga", sounds + "/bell.oga"};
    EXPECT_EQ(scoped.player.played, expected);
    unsetenv("XDG_DATA_DIRS");
}

TEST(CarbonUtilitiesTest, SystemIconsAndRegisteredFiles)
{
    NSAutoreleaseScope pool;
    // The icon is the return value, while the error code is left in Err, which must be read before
    // another call changes it.
    IconRef folder = GetSystemIcon(FOUR_CHAR_CODE("fldr"));
    EXPECT_EQ(Err, noErr);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(IconsDetail::themeName(folder), "folder");
    EXPECT_EQ(RetainIconRef(folder), folder);
    // One release is for the reference from GetSystemIcon, the other for the one added by
    // RetainIconRef.
    ReleaseIconRef(folder);
    ReleaseIconRef(folder);
    EXPECT_EQ(GetSystemIcon(FOUR_CHAR_CODE("zzzz")), nullptr);
    EXPECT_EQ(Err, noSuchIconErr);

    const std::string folderPath = TestEnvironment::makeRealTemporaryFolder("icons");
    // These three bytes are no valid image, yet loading is expected to give an icon, so it does
    // not depend on the content being decoded.
    TestEnvironment::writeFile(folderPath + "/mark.png", "png");
    IconRef file = LoadIconRef(refOf(folderPath + "/mark.png"));
    ASSERT_NE(file, nullptr);
    ReleaseIconRef(file);
    CFStringRef path = CFStringCreateWithCString(nullptr, (folderPath + "/mark.png").c_str(), kCFStringEncodingUTF8);
    file = LoadIconRef(path);
    EXPECT_NE(file, nullptr);
    ReleaseIconRef(file);
    CFRelease(path);
    EXPECT_EQ(LoadIconRef(FSRef{}), nullptr);
    EXPECT_EQ(LoadIconFromResource(ShortString("no such icon.png")), nullptr);
    EXPECT_EQ(
        RegisterIconRef(FOUR_CHAR_CODE("test"), FOUR_CHAR_CODE("test"), ShortString("nothing"), ShortString("png")),
        nullptr);
}

TEST(CarbonUtilitiesTest, CommandParametersAndCommandEvents)
{
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &event), noErr);
    const UInt32 value = 0xCAFEF00D;
    SetEventParameter(event, FOUR_CHAR_CODE("valu"), typeUInt32, sizeof value, &value);

    UInt32 read = 0;
    EXPECT_EQ(GetCommandParameter(event, FOUR_CHAR_CODE("valu"), typeUInt32, sizeof read, &read), noErr);
    EXPECT_EQ(read, value);
    // A failure leaves the destination alone.
    UInt32 untouched = 7;
    EXPECT_NE(GetCommandParameter(event, FOUR_CHAR_CODE("none"), typeUInt32, sizeof untouched, &untouched), noErr);
    EXPECT_EQ(untouched, 7u);
    // A negative size is refused with paramErr even though the parameter exists.
    EXPECT_EQ(GetCommandParameter(event, FOUR_CHAR_CODE("valu"), typeUInt32, -1, &read), paramErr);
    ReleaseEvent(event);

    // Filled in through the handler's user data pointer, because a lambda that serves as a plain
    // function pointer can't capture variables.
    struct Seen {
        UInt32 command = 0;
        int count = 0;
    } seen;
    const EventTypeSpec spec{kEventClassCommand, kEventCommandProcess};
    EventHandlerRef handler = nullptr;
    ASSERT_EQ(InstallEventHandler(
                  GetApplicationEventTarget(),
                  [](EventHandlerCallRef, EventRef e, void* data) -> OSStatus {
                      HICommand command{};
                      GetEventParameter(e, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                                        &command);
                      auto* s = static_cast<Seen*>(data);
                      s->command = command.commandID;
                      ++s->count;
                      // noErr marks the command as handled, and SendHICommand then leaves noErr in
                      // Err.
                      return noErr;
                  },
                  1, &spec, &seen, &handler),
              noErr);
    SendHICommand(GetApplicationEventTarget(), FOUR_CHAR_CODE("abou"));
    EXPECT_EQ(Err, noErr);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.command, FOUR_CHAR_CODE("abou"));
    // The handler holds the address of the local variable seen, so it has to be removed before
    // that goes out of scope.
    RemoveEventHandler(handler);
}

TEST(CarbonUtilitiesTest, DragWalks)
{
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    // Two flavors with the same reference, 11, make one item, so the drag has two items. The
    // lookups below use their positions, 1 and 2, and not these references.
    AddDragItemFlavor(drag, 11, FOUR_CHAR_CODE("TEXT"), "one", 3, 0);
    AddDragItemFlavor(drag, 11, FOUR_CHAR_CODE("utf8"), "uno", 3, 0);
    AddDragItemFlavor(drag, 22, FOUR_CHAR_CODE("hfs "), "file", 4, 0);

    EXPECT_TRUE(DragContainsFlavor(drag, FOUR_CHAR_CODE("hfs ")));
    EXPECT_FALSE(DragContainsFlavor(drag, FOUR_CHAR_CODE("none")));

    struct Case {
        SInt16 item;
        FlavorType type;
        const char* data;   // nil: none
    };
    // Type 0 asks for an item's first flavor: item 1 gives "one", its TEXT data. Positions start
    // at 1, so 0 and 3 are both outside and give nil, as does a type the item lacks.
    const Case cases[] = {{1, FOUR_CHAR_CODE("utf8"), "uno"},   {1, 0, "one"},   {2, 0, "file"},
                          {2, FOUR_CHAR_CODE("TEXT"), nullptr}, {3, 0, nullptr}, {0, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Ptr block = DragGetFlavorData(drag, c.item, c.type);
        if (!c.data) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(bytesOf(block), c.data);
        ToolboxAll::DisposePtr(block);
    }

    std::vector<std::string> visited;
    DragApplyFunction(
        drag,
        [](FlavorType type, Ptr data, void* user) {
            static_cast<std::vector<std::string>*>(user)->push_back(FCCToString(type).str() + "=" + bytesOf(data));
        },
        &visited);
    // Items come in the order they were added, and so do the flavors within each. The type code
    // keeps its trailing space, hence "hfs =".
    const std::vector<std::string> expected{"TEXT=one", "utf8=uno", "hfs =file"};
    EXPECT_EQ(visited, expected);
    DisposeDrag(drag);
}

namespace {

// A fake xdg-open that records its arguments, one a line, first on PATH.
class FakeOpener {
public:
    FakeOpener()
    {
        m_folder = TestEnvironment::makeRealTemporaryFolder("bin");
        m_log = m_folder + "/log";
        TestEnvironment::writeFile(m_folder + "/xdg-open",
                                   "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + m_log + "\"\n");
        // Without the execute bit a search along PATH would pass over the script.
        chmod((m_folder + "/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        m_savedPath = path ? path : "";
        // The fake's folder goes in front so that it wins over an installed xdg-open, and the old
        // entries stay so that other programs are still found.
        setenv("PATH", (m_folder + ":" + m_savedPath).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", m_savedPath.c_str(), 1); }
    // The opener runs as a process of its own, so the log may appear after the call has returned.
    // This polls for up to 300 times 10 ms, about three seconds, and returns an empty string if
    // nothing was written.
    std::string arguments()
    {
        for (int i = 0; i < 300 && TestEnvironment::readFile(m_log).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return TestEnvironment::readFile(m_log);
    }
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder, m_log, m_savedPath;
};

}   // namespace

TEST(CarbonUtilitiesTest, OpeningURLs)
{
    NSAutoreleaseScope pool;
    FakeOpener opener;
    EXPECT_EQ(LSOpenURL(ShortString("https://example.org/a?b=c")), noErr);
    // The URL arrives as a single argument, with its '?' and '=' untouched.
    EXPECT_EQ(opener.arguments(), "https://example.org/a?b=c\n");
    // The cast picks the CFStringRef overload, for which nil is an error.
    EXPECT_EQ(LSOpenURL(CFStringRef(nullptr)), -1);
    EXPECT_EQ(LSOpenURL(ShortString("")), -1);
    EXPECT_EQ(LSOpenURLWithApplication(nullptr, FSRef{}), -1);
}

TEST(CarbonUtilitiesTest, OpeningWithAnApplication)
{
    NSAutoreleaseScope pool;
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("app");
    const std::string log = folder + "/log";
    // This script needs no place on PATH, as the application is named by its file reference.
    TestEnvironment::writeFile(folder + "/viewer",
                               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + log + "\"\n");
    chmod((folder + "/viewer").c_str(), 0755);
    TestEnvironment::writeFile(folder + "/doc.txt", "text");
    EXPECT_EQ(LSOpenWithApplication(refOf(folder + "/doc.txt"), refOf(folder + "/viewer")), noErr);
    CFStringRef url = CFStringCreateWithCString(nullptr, "https://example.org/", kCFStringEncodingUTF8);
    EXPECT_EQ(LSOpenURLWithApplication(url, refOf(folder + "/viewer")), noErr);
    CFRelease(url);
    std::string seen;
    // Both calls start separate processes that append to one log, so this waits for two complete
    // lines, for at most about three seconds. They may arrive in either order, which is why the
    // checks below search for each line instead of comparing the whole text.
    for (int i = 0; i < 300; ++i) {
        seen = TestEnvironment::readFile(log);
        if (std::count(seen.begin(), seen.end(), '\n') == 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(seen.find(folder + "/doc.txt\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("https://example.org/\n"), std::string::npos) << seen;

    FSRef item{};
    EXPECT_EQ(LSGetLoginItemFSRef(ShortString("No Such Helper.app"), item), fnfErr);
}
