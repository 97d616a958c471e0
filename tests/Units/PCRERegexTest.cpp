/*
 * Checks PCRE2 matching on Core Foundation strings, through the one-shot REGEX calls on a shared
 * instance and through TPCRERegex objects that keep pattern, subject and options between matches.
 * Both fill a match array whose element 0 is an empty placeholder, with the groups from index 1. A
 * group has its text, cut to 255 bytes, and its range, which counts UTF-16 units of the subject
 * and is not cut. Later tests cover limits on matching steps, ownership of copied substrings and
 * use from several threads.
 */
#include "Units/PCRERegex.h"

#include "ObjectModelTestSupport.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using ObjectModelTest::CaptureStdout;

namespace {

// Expected result for one group. An unset group differs from an empty one: "a()b" on "ab" gives a
// group at location 1 with length 0, while an unset one has kCFNotFound.
struct Group {
    std::optional<std::string> text;   // none: the group took no part
    CFIndex location = kCFNotFound;
    CFIndex length = 0;
};
const Group kUnset{};

struct Case {
    const char* name;
    std::string pattern;
    std::string subject;   // UTF-8
    bool matches;
    std::vector<Group> groups;
};

// The string belongs to the autorelease pool, so callers don't release it.
CFStringRef makeString(const std::string& utf8)
{
    return NSString::stringWithUTF8String(utf8.c_str());
}

std::string repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Takes the groups without the placeholder: expected group i is compared with element i + 1.
void expectGroups(const PCREMatchesArray& matches, const std::vector<Group>& groups)
{
    // A failed ASSERT leaves this helper, which protects the indexing below from a short array.
    ASSERT_EQ(matches.size(), groups.size() + 1);
    EXPECT_TRUE(matches[0].text.empty());
    EXPECT_EQ(matches[0].range.location, 0);
    EXPECT_EQ(matches[0].range.length, 0);
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE("group " + std::to_string(i + 1));
        const Group& expected = groups[i];
        if (!expected.text.has_value()) {
            EXPECT_EQ(matches[i + 1].range.location, kCFNotFound);
            EXPECT_EQ(matches[i + 1].range.length, 0);
            EXPECT_TRUE(matches[i + 1].text.empty());
            continue;
        }
        EXPECT_EQ(matches[i + 1].text.str(), *expected.text);
        EXPECT_EQ(matches[i + 1].range.location, expected.location);
        EXPECT_EQ(matches[i + 1].range.length, expected.length);
    }
}

}   // namespace

TEST(PCRERegexTest, PatternsSubjectsAndGroups)
{
    // 70,000 units is more than 16 bits can count, so an offset cut to that size would show.
    const std::string longX = repeated("x", 70000);
    // Each é is two bytes in UTF-8. The 255-byte limit would split the 128th, so 127 are kept,
    // while the range still reports all 200.
    const std::string accents = repeated("é", 200);
    // The locations can be counted by hand: in "a😀 word" the emoji takes two units, so "word"
    // starts at 1 + 2 + 1 = 4. In the long subject the digits follow 70,000 x's and "id=", hence
    // 70003.
    const std::vector<Case> cases = {
        {"no groups", "abc", "xxABCxx", true, {}},
        {"no match", "z", "abc", false, {}},
        {"two groups", "(\\d+)-(\\d+)", "id 12-345 end", true, {{"12", 3, 2}, {"345", 6, 3}}},
        {"first alternative unset", "(a)|(b)", "b", true, {kUnset, {"b", 0, 1}}},
        {"optional group unset", "(x)?(y)", "y", true, {kUnset, {"y", 0, 1}}},
        {"trailing group unset", "(a)(b)?", "a", true, {{"a", 0, 1}, kUnset}},
        {"empty group", "a()b", "ab", true, {{"", 1, 0}}},
        {"caseless non-ASCII", "(äö)", "XÄÖY", true, {{"ÄÖ", 1, 2}}},
        {"ranges in UTF-16 units", "(ü+)", "Grüße", true, {{"ü", 2, 1}}},
        {"after a surrogate pair", "😀 (\\w+)", "a😀 word", true, {{"word", 4, 4}}},
        {"subject over 64 KB", "id=(\\d+)", longX + "id=42", true, {{"42", 70003, 2}}},
        {"group over 64 KB", "^(x+)$", longX, true, {{repeated("x", 255), 0, 70000}}},
        {"long capture cut to 255 bytes", "(q+)", repeated("q", 300), true, {{repeated("q", 255), 0, 300}}},
        {"UTF-8 cut at a character (127 of them, 254 bytes)", "(é+)", accents, true, {{repeated("é", 127), 0, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PCREMatchesArray matches;
        EXPECT_EQ(PCRERegex::REGEX(c.pattern, makeString(c.subject), matches), c.matches);
        // The overload without an array must give the same answer.
        EXPECT_EQ(PCRERegex::REGEX(c.pattern, makeString(c.subject)), c.matches);
        if (c.matches)
            expectGroups(matches, c.groups);
        else
            EXPECT_EQ(matches.size(), 1u);
    }
}

TEST(PCRERegexTest, EmptyOrNilSubjectAnswersFalse)
{
    // Starts with three elements to show that a refused subject still resets the array to one.
    PCREMatchesArray matches(3);
    // "a*" matches any text at all, so only the subject test can refuse.
    EXPECT_FALSE(PCRERegex::REGEX("a*", ""_cf));
    EXPECT_FALSE(PCRERegex::REGEX("a*", nullptr));
    EXPECT_FALSE(PCRERegex::REGEX("a*", nullptr, matches));
    EXPECT_EQ(matches.size(), 1u);
}

TEST(PCRERegexTest, PatternThatDoesNotCompileWarnsAndNeverMatches)
{
    TPCRERegex* regex = nullptr;
    // Creation returns an object even when the pattern is bad; the failure shows in the warning
    // and in IsCompiled().
    const std::string out = CaptureStdout([&] { regex = TPCRERegex::Create(ShortString("(ab")); });
    // rfind with position 0 tests for a prefix. The rest of the line isn't compared, apart from
    // its final newline.
    EXPECT_EQ(out.rfind("Warning: PCRE failed: (ab (", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    EXPECT_FALSE(regex->IsCompiled());
    PCREMatchesArray matches;
    EXPECT_FALSE(regex->MatchWithSubject("ab"_cf));
    EXPECT_FALSE(regex->MatchWithSubject("ab"_cf, matches));
    regex->Release();

    bool result = true;
    // The subject equals the pattern, so a fallback to plain text search would wrongly answer
    // true.
    const std::string shared = CaptureStdout([&] { result = PCRERegex::REGEX("[", "["_cf); });
    EXPECT_FALSE(result);
    EXPECT_NE(shared.find("Warning: PCRE failed: ["), std::string::npos);
}

TEST(PCRERegexTest, StoredSubjectOptionsAndEncoding)
{
    TPCRERegex* regex = TPCRERegex::Create(ShortString("(b+)"), "aBBc"_cf);
    EXPECT_EQ(regex->GetOptions(), TPCRERegex::kDefaultOptions);
    PCREMatchesArray matches;
    // Without arguments the stored pattern and subject are used. The default options ignore case,
    // so "(b+)" finds "BB".
    EXPECT_TRUE(regex->Match());
    regex->Study();   // JIT where the library has it; the results stay the same
    EXPECT_TRUE(regex->Match(matches));
    expectGroups(matches, {{"BB", 1, 2}});
    // The stored subject stays until a subject argument replaces it.
    EXPECT_TRUE(CFStringCompare(regex->GetSubject(), "aBBc"_cf, 0) == kCFCompareEqualTo);

    regex->SetOptions(0);   // case-sensitive from the next SetExpression on
    // Still true, because the compiled pattern keeps the options it was compiled with.
    // SetExpression then compiles "(b+)" anew with case respected, and "aBBc" no longer matches.
    EXPECT_TRUE(regex->Match());
    regex->SetExpression("(b+)");
    EXPECT_FALSE(regex->Match());
    // This form replaces both the pattern and the stored subject.
    EXPECT_TRUE(regex->Match("(B+)", "xBx"_cf, matches));
    expectGroups(matches, {{"B", 1, 1}});

    // Mac Roman subject bytes, offsets one to one.
    regex->SetOptions(0);
    regex->SetEncoding(kCFStringEncodingMacRoman);
    EXPECT_TRUE(regex->Match("(\x8E+)", "caf\u00E9\u00E9s"_cf, matches));   // 0x8E is é in Mac Roman
    // The group text stays in Mac Roman bytes and isn't turned into UTF-8. Each é is one byte
    // here, so byte and unit offsets agree: 3 and length 2.
    expectGroups(matches, {{"\x8E\x8E", 3, 2}});
    // A subject the encoding cannot hold warns and does not match.
    const std::string out = CaptureStdout([&] { EXPECT_FALSE(regex->MatchWithSubject("日本"_cf)); });
    EXPECT_EQ(out, "Warning: PCRE failed to copy subject string.\n");
    regex->Release();
}

TEST(PCRERegexTest, CopyHasPatternAndSubject)
{
    TPCRERegex* regex = TPCRERegex::Create(ShortString("(\\d+)"), "abc 42"_cf);
    auto* copy = static_cast<TPCRERegex*>(regex->Copy());
    // The original goes first, so the copy must hold its pattern and subject independently of it.
    regex->Release();
    EXPECT_EQ(copy->GetPattern().str(), "(\\d+)");
    PCREMatchesArray matches;
    EXPECT_TRUE(copy->Match(matches));
    expectGroups(matches, {{"42", 4, 2}});
    copy->Release();
}

TEST(PCRERegexTest, RepeatCollectsEveryMatch)
{
    TPCRERegex* regex = TPCRERegex::Create(ShortString("(\\d)"));
    regex->SetRepeat(true);
    PCREMatchesArray matches;
    EXPECT_TRUE(regex->MatchWithSubject("1a2b3"_cf, matches));
    // Groups of successive matches are appended to the one array: three matches of one group each,
    // plus the placeholder, make four elements.
    expectGroups(matches, {{"1", 0, 1}, {"2", 2, 1}, {"3", 4, 1}});
    // Empty matches move on one character at a time, ending at the end.
    regex->SetExpression("(x*)");
    // The steps go from 0 to 1 to 2, the end. Although é is two bytes in UTF-8, it counts as one
    // step, so no match starts inside a character.
    EXPECT_TRUE(regex->MatchWithSubject("aé"_cf, matches));
    expectGroups(matches, {{"", 0, 0}, {"", 1, 0}, {"", 2, 0}});
    // Turning repeat off needs no new SetExpression; the next match stops after the first hit.
    regex->SetRepeat(false);
    EXPECT_TRUE(regex->MatchWithSubject("1a2b3"_cf, matches));
    expectGroups(matches, {{"", 0, 0}});
    regex->Release();
}

TEST(PCRERegexTest, MatchesThatNeedTooManyStepsFail)
{
    // (a?){n}a{n} against n a's tries up to 2^n ways: for 5 that is quick,
    // for 22 it takes millions of steps, which PCRE2's own limit would allow.
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat);
        TPCRERegex* regex = TPCRERegex::Create(ShortString("^(a?){5}a{5}$"));
        regex->SetRepeat(repeat);
        PCREMatchesArray matches;
        EXPECT_TRUE(regex->MatchWithSubject(makeString(repeated("a", 5)), matches));
        regex->SetExpression("^(a?){22}a{22}$");
        EXPECT_FALSE(regex->MatchWithSubject(makeString(repeated("a", 22)), matches));
        // Giving up looks like any other failed match: false, and the placeholder alone.
        EXPECT_EQ(matches.size(), 1u);
        regex->Release();
    }
}

TEST(PCRERegexTest, RepeatedMatchingStopsWhenItsStepsAreSpent)
{
    TPCRERegex* regex = TPCRERegex::Create(ShortString("(\\d)"));
    regex->SetRepeat(true);
    PCREMatchesArray matches;
    // Matches that take few steps are all found, even over a long subject.
    EXPECT_TRUE(regex->MatchWithSubject(makeString(repeated("1a", 20000)), matches));
    // One group for each of the 20,000 digits, plus the placeholder.
    EXPECT_EQ(matches.size(), 20001u);
    // 8,192 steps for each of a thousand matches: the budget of the 13 KB
    // subject is spent after about a hundred of them, which are kept.
    regex->SetExpression("(a?){12}a{12}");
    // Running out of steps after some matches still answers true, unlike a first match that
    // exceeds its limit.
    EXPECT_TRUE(regex->MatchWithSubject(makeString(repeated(repeated("a", 12) + "b", 1000)), matches));
    // The bounds are loose on purpose of leaving the exact stopping point open; all thousand
    // matches would give 1001 elements.
    EXPECT_GT(matches.size(), 50u);
    EXPECT_LT(matches.size(), 1001u);   // element 0 and one group a match
    regex->Release();
}

TEST(PCRERegexTest, CopyStringsReleaseAndShow)
{
    CFStringRef subject = "tel 12-345"_cf;
    PCREMatchesArray matches;
    ASSERT_TRUE(PCRERegex::REGEX("(\\d+)-(\\d+)(x)?", subject, matches));
    // Fills each substring from the subject by the stored ranges, so it needs the same subject
    // that was matched.
    PCRERegex::RegexMatchesCopyStrings(subject, matches);
    ASSERT_EQ(matches.size(), 4u);
    // The placeholder gets an empty string, while a group that took no part gets null.
    ASSERT_NE(matches[0].substring, nullptr);
    EXPECT_EQ(CFStringGetLength(matches[0].substring), 0);
    EXPECT_TRUE(CFStringCompare(matches[1].substring, "12"_cf, 0) == kCFCompareEqualTo);
    EXPECT_TRUE(CFStringCompare(matches[2].substring, "345"_cf, 0) == kCFCompareEqualTo);
    EXPECT_EQ(matches[3].substring, nullptr);   // took no part

    // The listing leaves out the placeholder and shows an unset group as a blank entry.
    EXPECT_EQ(CaptureStdout([&] { PCRERegex::RegexMatchesShow(matches); }), "#1: 12\n#2: 345\n#3: \n");
    // Gives up the copied strings and blanks the elements, but keeps the array's size.
    PCRERegex::RegexMatchesRelease(matches);
    for (const PCREMatch& element : matches) {
        EXPECT_EQ(element.substring, nullptr);
        EXPECT_TRUE(element.text.empty());
        EXPECT_EQ(element.range.length, 0);
    }

    ASSERT_TRUE(PCRERegex::REGEX("tel", subject, matches));
    // The pattern did match, but it has no groups, and the listing goes by groups.
    EXPECT_EQ(CaptureStdout([&] { PCRERegex::RegexMatchesShow(matches); }), "No matches\n");
    // A new match drops substrings an earlier copy left in the array.
    PCRERegex::RegexMatchesCopyStrings(subject, matches);
    EXPECT_TRUE(PCRERegex::REGEX("(t)", subject, matches));
    EXPECT_EQ(matches[0].substring, nullptr);
}

TEST(PCRERegexTest, ShowVectorsDumpsOffsets)
{
    TPCRERegex* regex = TPCRERegex::Create(ShortString("(b)"));
    ASSERT_TRUE(regex->MatchWithSubject("ab"_cf));
    // The argument counts offset pairs, so 2 prints four numbers: start and end of the whole
    // match, then of group 1. Both are 1 and 2, since "b" is the second character.
    EXPECT_EQ(CaptureStdout([&] { regex->ShowVectors(2); }), "matches: 1\n#0: 1\n#1: 2\n#2: 1\n#3: 2\n");
    regex->Release();
}

TEST(PCRERegexTest, CopyCStringSizesForTheEncodedText)
{
    size_t length = 0;
    // The length counts encoded bytes without the terminator: 1 for a, 2 for é and 4 for the
    // emoji. The string has just four UTF-16 units, so a buffer sized by those would be too small.
    char* bytes = PCRERegex::CFStringCopyCString("aé😀"_cf, kCFStringEncodingUTF8, &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, 7u);
    EXPECT_STREQ(bytes, "aé😀");
    // The caller owns the buffer and releases it with free, not delete.
    std::free(bytes);
    // A character the encoding lacks gives null and not a replacement character.
    EXPECT_EQ(PCRERegex::CFStringCopyCString("é"_cf, kCFStringEncodingASCII), nullptr);
    EXPECT_EQ(PCRERegex::CFStringCopyCString(nullptr, kCFStringEncodingUTF8), nullptr);
}

TEST(PCRERegexTest, LockedSharedInstanceServesThreads)
{
    ASSERT_TRUE(PCRERegex::REGEX("a", "a"_cf));   // the shared instance exists before the threads run
    // Locking is switched on before the first thread starts and off after the last has joined, so
    // the setting doesn't change while the instance is in use.
    PCRERegex::SetSharedInstanceLocking(true);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            // Each thread looks for its own number, 1000 to 1003, so a result mixed up with
            // another thread's would be counted as wrong.
            const std::string digits = std::to_string(1000 + t);
            for (int i = 0; i < 200; ++i) {
                PCREMatchesArray matches;
                const std::string text = "n=" + digits;
                // No autorelease pool on these threads: an owned string.
                CFStringRef subject = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
                // The size test comes before matches[1] is read: the placeholder plus one group
                // makes two.
                if (!PCRERegex::REGEX("n=(\\d+)", subject, matches) || matches.size() != 2 ||
                    matches[1].text.str() != digits)
                    ++wrong;
                CFRelease(subject);
            }
        });
    for (auto& thread : threads)
        thread.join();
    PCRERegex::SetSharedInstanceLocking(false);
    EXPECT_EQ(wrong, 0);
}
