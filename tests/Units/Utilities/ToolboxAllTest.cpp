/*
 * Checks the ToolboxAll helpers: sized memory blocks, moving and clearing bytes, the tick and
 * microsecond clocks, number text, constant strings, releasing and seeding. The tests call the
 * routines directly and share no state. One helper object writes a tag to a log when it is freed,
 * so the release tests can read from the log what was freed and in which order. Some memory checks
 * only bite under AddressSanitizer, where a write past a block or a second free ends the run. The
 * clock and seeding tests pause briefly because they compare values taken at different times.
 */
#include "Units/Utilities/ToolboxAll.h"

#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the order in which objects are freed.
class DeallocRecorder : public NSObject {
public:
    DeallocRecorder(std::vector<int>& log, int tag) : m_log(log), m_tag(tag) {}

protected:
    void dealloc() override
    {
        // Logs before calling the base class, since the members may be gone once that returns.
        m_log.push_back(m_tag);
        NSObject::dealloc();
    }

private:
    // A reference, because the tests read the log after the object is gone; the vector must
    // outlive the recorder.
    std::vector<int>& m_log;
    int m_tag;
};

}   // namespace

TEST(ToolboxAllTest, BlocksKnowTheirSize)
{
    // 1 and 17 are not multiples of the alignment checked below, so the size reported must be the
    // one asked for, not a rounded one.
    for (UInt32 size : {0u, 1u, 17u, 4096u, 1u << 20}) {
        SCOPED_TRACE(size);
        Ptr block = ToolboxAll::NewPtr(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(ToolboxAll::GetPtrSize(block), static_cast<SInt32>(size));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
        std::memset(block, 0xAB, size);   // the whole block is ours (ASan checks)
        ToolboxAll::DisposePtr(block);
    }
}

TEST(ToolboxAllTest, EmptyBlocksAreDistinctValidBlocks)
{
    Ptr a = ToolboxAll::NewPtr(0);
    Ptr b = ToolboxAll::NewPtr(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both blocks are alive here; with equal addresses the two disposals below would free one
    // block twice.
    EXPECT_NE(a, b);
    EXPECT_EQ(ToolboxAll::GetPtrSize(a), 0);
    ToolboxAll::DisposePtr(a);
    ToolboxAll::DisposePtr(b);
}

TEST(ToolboxAllTest, SizesPastTheSignedRangeGiveNil)
{
    // GetPtrSize could not report them.
    EXPECT_EQ(ToolboxAll::NewPtr(0x80000000u), nullptr);
    // The refused sizes start here at 0x80000000 = 2147483648, one more than an SInt32 can hold,
    // and end at the largest UInt32.
    EXPECT_EQ(ToolboxAll::NewPtr(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(nullptr), 0);
    ToolboxAll::DisposePtr(nullptr);
}

TEST(ToolboxAllTest, ReleasePtrFreesOnceAndClearsTheVariable)
{
    Ptr block = ToolboxAll::NewPtr(8);
    ASSERT_NE(block, nullptr);
    ToolboxAll::ReleasePtr(block);
    EXPECT_EQ(block, nullptr);
    ToolboxAll::ReleasePtr(block);   // finds nil: a second free would trip ASan
    EXPECT_EQ(block, nullptr);

    // A pointer type other than Ptr goes in without a cast, and the caller's own variable must
    // become nil.
    auto* characters = reinterpret_cast<UniChar*>(ToolboxAll::NewPtr(4));
    ToolboxAll::ReleasePtr(characters);
    EXPECT_EQ(characters, nullptr);
}

TEST(ToolboxAllTest, BlockMoveHandlesOverlapBothWays)
{
    struct Case {
        size_t source;
        size_t destination;
        // Signed, so a negative count can be passed; taken as a size_t, -4 would be a huge length.
        SInt32 count;
        const char* expected;
    };
    // In the first row "abcdef" lands on offset 2, giving "ab" + "abcdef" + "ij". A plain loop
    // from the front would read bytes it had already overwritten and give "ababababij".
    constexpr Case kCases[] = {
        {0, 2, 6, "ababcdefij"},   // forward overlap
        {2, 0, 6, "cdefghghij"},   // backward overlap
        {0, 5, 5, "abcdeabcde"},   // disjoint
        {0, 3, 0, "abcdefghij"},   // nothing
        {0, 3, -4, "abcdefghij"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        char buffer[] = "abcdefghij";
        ToolboxAll::BlockMove(buffer + c.source, buffer + c.destination, c.count);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(ToolboxAllTest, BlockZero)
{
    char buffer[] = "abcdef";
    ToolboxAll::BlockZero(buffer + 1, 3);
    // Compares by length, because the zeros written over b, c and d would end a string comparison
    // after the a.
    EXPECT_EQ(std::memcmp(buffer, "a\0\0\0ef", 6), 0);
    ToolboxAll::BlockZero(buffer, 0);
    ToolboxAll::BlockZero(buffer, -1);
    EXPECT_EQ(buffer[0], 'a');
}

TEST(ToolboxAllTest, MicrosecondsWrapAroundKeepsDifferences)
{
    // 10 before and 5 after the wrap become 4294967286 and 5. The later value is smaller, yet 5 -
    // 4294967286 in 32 bits is 15, the true distance.
    const UInt64 beforeWrap = (UInt64{1} << 32) - 10;
    const UInt64 afterWrap = (UInt64{1} << 32) + 5;
    const UInt32 before = ToolboxAll::MicrosecondsFromCount(beforeWrap);
    const UInt32 after = ToolboxAll::MicrosecondsFromCount(afterWrap);
    EXPECT_LT(after, before);
    EXPECT_EQ(static_cast<UInt32>(after - before), 15u);
    // Only the low 32 bits stay: the leading 1 is bit 32 and drops out.
    EXPECT_EQ(ToolboxAll::MicrosecondsFromCount(0x1'2345'6789ull), 0x2345'6789u);
}

TEST(ToolboxAllTest, ClocksFollowTheMonotonicClock)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Sixty ticks a second. The division comes last so that fractions count: half a second gives
    // 500000000 * 60 / 1000000000 = 30.
    const UInt64 expectedTicks =
        static_cast<UInt64>(now.tv_sec) * 60 + static_cast<UInt64>(now.tv_nsec) * 60 / 1'000'000'000;
    const UInt32 ticks = ToolboxAll::Ticks();
    // The expected count was taken first, so Ticks may be up to two ahead. A value behind it would
    // wrap to a huge unsigned number and fail.
    EXPECT_LE(static_cast<UInt32>(ticks - static_cast<UInt32>(expectedTicks)), 2u);

    const UInt32 start = ToolboxAll::Microseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const UInt32 elapsed = ToolboxAll::Microseconds() - start;
    EXPECT_GE(elapsed, 3000u);
    // Very loose, so that a busy machine does not fail the test; the lower bound is firm because
    // sleep_for waits at least the time given.
    EXPECT_LT(elapsed, 10'000'000u);
}

TEST(ToolboxAllTest, NumberText)
{
    struct Case {
        SInt32 number;
        const char* text;
    };
    // INT32_MIN is the edge case: its magnitude 2147483648 does not fit an SInt32, so negating it
    // before making digits would overflow.
    constexpr Case kCases[] = {
        {-12, "-12"}, {0, "0"}, {7, "7"}, {1000, "1000"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToolboxAll::NSTR(c.number), ShortString(c.text));
        EXPECT_EQ(ToolboxAll::StrN(ToolboxAll::NSTR(c.number)), c.number);
    }
}

TEST(ToolboxAllTest, StrNReadsAsStringToNumDoes)
{
    struct Case {
        const char* text;
        SInt32 number;
    };
    // Digits gather as value * 10 + low four bits: "2:" gives 2 * 10 + 10 = 30, and "1-2" gives (1
    // * 10 + 13) * 10 + 2 = 232. 4294967297 is 2^32 + 1, which leaves 1.
    constexpr Case kCases[] = {
        {"-12", -12},
        {"0", 0},
        {"+5", 5},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"", 0},
        {"-", 0},
        {"007", 7},
        // Not validated: each character gives its low four bits as a digit.
        {" 7", 7},   // a space counts as 0
        {"2:", 30},   // ':' is 0x3A, digit value 10
        {"1-2", 232},   // a sign past the first character is a digit ('-' is 0x2D: 13)
        {"2147483648", INT32_MIN},   // overflow wraps in 32 bits
        {"4294967297", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToolboxAll::StrN(c.text), c.number);
    }
}

TEST(ToolboxAllTest, ConstantStringsAreTheCFUtilitiesRoutines)
{
    EXPECT_EQ(&ToolboxAll::CFSTR, &CFUtilities::CFSTR);
    EXPECT_EQ(&ToolboxAll::CFStringToShortString, &::CFStringToShortString);
    // Pointers are compared, so the same text must give the very same string object.
    EXPECT_EQ(ToolboxAll::CFSTR("key"), CFUtilities::CFSTR("key"));
}

TEST(ToolboxAllTest, CFReleaseSkipsNilAndReleasesInOrder)
{
    std::vector<int> log;
    auto* first = new DeallocRecorder(log, 1);
    auto* second = new DeallocRecorder(log, 2);
    auto* third = new DeallocRecorder(log, 3);

    ToolboxAll::CFRelease();
    ToolboxAll::CFRelease(static_cast<CFTypeRef>(nullptr));
    EXPECT_TRUE(log.empty());

    // The argument order 2, 1, 3 differs from the order of creation, so the log shows which one
    // counts. A nil in between must not stop the rest.
    ToolboxAll::CFRelease(second, nullptr, first, static_cast<CFStringRef>(nullptr), third);
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
}

TEST(ToolboxAllTest, CFReleaseDropsOneReferenceEach)
{
    std::vector<int> log;
    auto* object = new DeallocRecorder(log, 1);
    // Now two references: the first CFRelease must leave the object alive, the second must free
    // it.
    object->retain();
    ToolboxAll::CFRelease(object);
    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_TRUE(log.empty());
    ToolboxAll::CFRelease(object);
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST(ToolboxAllTest, InitializeSeedsTheGenerator)
{
    auto draw = [] {
        std::array<int, 4> values{};
        for (int& v : values)
            v = std::rand();
        return values;
    };
    // srand(1) gives the sequence that rand has when nothing was seeded, so a draw that still
    // matches it means Initialize did not seed.
    std::srand(1);
    const auto unseeded = draw();
    ToolboxAll::Initialize();
    const auto first = draw();
    // Without the pause both calls could see the same time and seed alike.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    ToolboxAll::Initialize();
    const auto second = draw();
    EXPECT_NE(first, unseeded);
    EXPECT_NE(first, second) << "seeds taken at different times differ";
}
