/*
 * Pins the results of the counted-string helpers, mostly through tables of inputs and expected
 * texts. A ShortString holds at most 255 bytes, and several tests push past that to see where a
 * result is cut. The helpers do not share one convention for positions: some count from 1, others
 * from 0, and some return a CFRange whose length field is really an end position, so a change to
 * one must be checked against its own cases. Functions that split a text give a CFArray, which
 * take turns into plain strings, with "(nil)" standing for no result.
 */
#include "Units/Utilities/ShortStringUtilities.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFSet.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TextArrayTestSupport.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/ToolboxAll.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ShortStringUtilities;

namespace {

using Texts = std::vector<std::string>;

// Goes through std::string to get a text of any length up to the limit, for the tests at the edge
// of 255 bytes.
ShortString filled(char c, size_t count)
{
    return ShortString(std::string(count, c));
}

// Runs a function that prints and returns what it wrote, including the line end.
std::string captured(void (*write)(const ShortString&), const ShortString& text)
{
    testing::internal::CaptureStdout();
    write(text);
    return testing::internal::GetCapturedStdout();
}

}   // namespace

TEST(ShortStringUtilitiesTest, AppendingStopsAt255Bytes)
{
    // One byte below the limit: 'b' becomes byte 255 and 'c' is dropped without an error. Index
    // 255 is the last character because characters are indexed from 1.
    ShortString text = filled('a', 254);
    AppendStringCharacter(text, 'b');
    EXPECT_EQ(text.length(), 255u);
    AppendStringCharacter(text, 'c');
    EXPECT_EQ(text.length(), 255u);
    EXPECT_EQ(text[255], 'b');

    struct Case {
        const char* text;
        SInt16 limit;
        bool dropFront;
        const char* result;
    };
    // At the limit, dropFront decides which character is lost: "abcd" becomes "bcde" when it is
    // true, and keeps "abcd" when it is false. Below the limit the flag makes no difference.
    const Case kCases[] = {{"abcd", 4, true, "bcde"}, {"abcd", 4, false, "abcd"}, {"abc", 4, false, "abce"},
                           {"abc", 4, true, "abce"},  {"", 1, true, "e"},         {"x", 1, true, "e"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ShortString value = c.text;
        AppendStringCharacterWithLimit(value, c.limit, c.dropFront, 'e');
        EXPECT_EQ(value, ShortString(c.result));
    }

    ShortString joined;
    // The delimiter goes in front of the new part even when the text is still empty, hence the
    // leading slash in "/a::b".
    JoinStrings(joined, "a", "/");
    JoinStrings(joined, "b", "::");
    EXPECT_EQ(joined, ShortString("/a::b"));
    // 200 characters doubled would be 400 bytes, so the result is cut at 255.
    EXPECT_EQ(ReplaceStringCharacter(filled('x', 200), 'x', "ab").length(), 255u);
}

TEST(ShortStringUtilitiesTest, WriteLnShowsInvisibleCharacters)
{
    // A tab is shown as "/t" and a space as "/s"; carriage return and line feed appear below as #
    // and their decimal code.
    EXPECT_EQ(captured(WriteLn_ASCII, "\t A"), "/t/sA\n");
    EXPECT_EQ(captured(WriteLn_ASCII, "a\r\nb"), "a#13#10b\n");
    // 100 times "#13" is 300 bytes, cut to 255, and the line end makes 256.
    EXPECT_EQ(captured(WriteLn_ASCII, filled('\r', 100)).size(), 256u) << "cut at 255 bytes";
}

TEST(ShortStringUtilitiesTest, Tests)
{
    EXPECT_TRUE(StringStartsWith("hello", ""));
    EXPECT_TRUE(StringStartsWith("hello", "he"));
    EXPECT_FALSE(StringStartsWith("he", "hello"));
    // True only when something other than white space is present.
    EXPECT_FALSE(StringContainsCharacters(" \t\r\n"));
    EXPECT_TRUE(StringContainsCharacters("  x"));
    EXPECT_TRUE(StringIsWrapped("(a)", '(', ')'));
    EXPECT_TRUE(StringIsWrapped("\"", '"', '"')) << "one character can be both";
    EXPECT_FALSE(StringIsWrapped("", '(', ')'));

    struct NumberCase {
        const char* text;
        bool number;
    };
    // Looks at the characters only and not at their order, so "" and "--.." pass while an exponent
    // or a space fails. A true result does not mean that the text can be converted.
    const NumberCase kNumbers[] = {{"", true},   {"-1.5", true}, {"--..", true},
                                   {"42", true}, {"1e5", false}, {" 1", false}};
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringIsNumber(c.text), c.number);
    }

    // The range is read as a first and a last position, not as a start and a length: the second
    // must be greater than the first, so 5 to 5 is refused.
    EXPECT_TRUE(IsValidRange(CFRangeMake(2, 5)));
    EXPECT_FALSE(IsValidRange(CFRangeMake(5, 5)));
    EXPECT_FALSE(IsValidRange(CFRangeMake(-1, 5)));

    struct OrderCase {
        const char* a;
        const char* b;
        bool before;
    };
    // Case is ignored and just the shared length is compared, so "ab" and "abc" come before each
    // other in neither direction. Bytes 0x80 and 0x8A are the two cases of one Mac Roman letter;
    // they compare equal, and x before y decides.
    const OrderCase kOrders[] = {{"Apple", "banana", true}, {"banana", "Apple", false}, {"ab", "abc", false},
                                 {"abc", "ab", false},      {"ABC", "abc", false},      {"\x80x", "\x8Ay", true}};
    for (const OrderCase& c : kOrders) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(CompareStringAlphaOrder(c.a, c.b), c.before);
    }
    // The sum of the byte values: 65 + 66.
    EXPECT_EQ(CalculateStringValue("AB"), 131);
    EXPECT_EQ(CalculateStringValue(""), 0);
}

TEST(ShortStringUtilitiesTest, PositionsAndSearches)
{
    // The two results count differently. The first is the number of spaces before the text, 2,
    // though 'a' is character 3; the second is the position of 'b' counted from 1. A text of
    // spaces alone gives 0.
    EXPECT_EQ(GetFirstCharacter("  ab  "), 2);
    EXPECT_EQ(GetLastCharacter("  ab  "), 4);
    EXPECT_EQ(GetFirstCharacter("   "), 0);
    EXPECT_EQ(GetLastCharacter(""), 0);
    EXPECT_EQ(FindStringCharacter("a.b.c", '.', 1), 2);
    // The search includes the start position and the result counts from the beginning of the text,
    // so 0 is free to mean not found.
    EXPECT_EQ(FindStringCharacter("a.b.c", '.', 3), 4);
    EXPECT_EQ(FindStringCharacter("a.b.c", 'x', 1), 0);
    // The length field holds the position of the matching closing character: the outer pair is at
    // 2 and 8, and the inner pair at 4 and 6 is passed over.
    const CFRange delimiters = GetStringDelimiterRange("f(a(b)c)d", 1, '(', ')');
    EXPECT_EQ(delimiters.location, 2);
    EXPECT_EQ(delimiters.length, 8);

    // Here the location counts from 0 and the length is a true length. Since 0 is a valid place,
    // not found is -1.
    CFRange found = StringFind("hello", "ll", 0);
    EXPECT_EQ(found.location, 2);
    EXPECT_EQ(found.length, 2);
    found = StringFind("hello", "x", 0);
    EXPECT_EQ(found.location, -1);
    EXPECT_EQ(found.length, 0);
    EXPECT_EQ(StringFind("HELLO", "ll", kCFCompareCaseInsensitive).location, 2);
}

TEST(ShortStringUtilitiesTest, FindStringWordKeepsItsConventions)
{
    struct Case {
        const char* text;
        const char* word;
        ParseOptions options;
        CFIndex location;
        CFIndex length;
    };
    // The location counts from 1, the length field is an end position, and 0 with 0 means nothing
    // was found. In "abd abc" the match begun at 1 fails at 'd', starts again at 5 and ends with
    // the text at 7.
    const Case kCases[] = {
        {"word", "word", 0, 1, 4},   // the whole text
        {"xay", "a", 0, 2, 3},   // one character: its position and the next
        {"x abc y", "abc", 0, 0, 0},   // a longer word only with partial results
        {"x abc y", "abc", kReturnPartialResults, 3, 7},   // end two past its last character
        {"x abc", "abc", kReturnPartialResults, 3, 5},   // at the end of the text: its last position
        {"abd abc", "abc", kReturnPartialResults, 5, 7},   // a failed match is dropped and restarts
        {"nothing", "z", 0, 0, 0},
        {"", "a", 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.word);
        const CFRange range = FindStringWord(c.text, c.word, nullptr, c.options);
        EXPECT_EQ(range.location, c.location);
        EXPECT_EQ(range.length, c.length);
    }

    // Characters outside the set are passed over, or end the search when strict.
    const void* members[] = {CFUtilities::CFSTR("a"), CFUtilities::CFSTR("b")};
    CFSetRef set = CFSetCreate(nullptr, members, 2, &kCFTypeSetCallBacks);
    // The dashes are skipped even inside a word, so 'a' at 2 and 'b' at 4 match "ab" as if they
    // were neighbours.
    EXPECT_EQ(FindStringWord("-a-b", "ab", set, kReturnPartialResults).location, 2);
    // When strict, the 'x' ends the search before 'b' is reached. In the next line 'b' is found
    // before the dash can end it.
    EXPECT_EQ(FindStringWord("x-b", "b", set, kStrictCharacterSet).location, 0);
    EXPECT_EQ(FindStringWord("b-x", "b", set, kStrictCharacterSet).location, 1);
    CFRelease(set);

    // A 255-byte word matched to its end never reads past the word.
    const ShortString word = filled('w', 255);
    EXPECT_EQ(FindStringWord(word, word, nullptr, 0).length, 255);
    EXPECT_EQ(FindStringWord(filled('w', 255), filled('w', 254), nullptr, kReturnPartialResults).location, 1);
}

TEST(ShortStringUtilitiesTest, Slices)
{
    // Both positions count from 1 and are included. A last position before the first gives
    // nothing, and one past the end is clipped.
    EXPECT_EQ(GetStringRange("abcdef", 2, 4), ShortString("bcd"));
    EXPECT_EQ(GetStringRange("abcdef", 4, 2), ShortString(""));
    EXPECT_EQ(GetStringRange("abc", 2, 9), ShortString("bc"));
    // The source is a std::string, so positions above 255 can be reached; the result is still a
    // counted string and is cut at 255.
    EXPECT_EQ(GetExtendedStringRange(std::string(400, 'q') + "end", 401, 403), ShortString("end"));
    EXPECT_EQ(GetExtendedStringRange(std::string(600, 'q'), 1, 600).length(), 255u);
    // The opposite of GetStringRange: the characters from 2 to 3 are removed. A start past the end
    // removes nothing.
    EXPECT_EQ(SliceString("abcdef", 2, 3), ShortString("adef"));
    EXPECT_EQ(SliceString("abc", 5, 9), ShortString("abc"));

    ShortString text = "abcdef";
    // These calls change the text in place, so each expectation builds on the one before.
    // ShrinkString takes characters from the end, TrimStringBounds from both ends: "abcd", "bc",
    // then empty.
    ShrinkString(text, 2);
    EXPECT_EQ(text, ShortString("abcd"));
    TrimStringBounds(text, 1);
    EXPECT_EQ(text, ShortString("bc"));
    TrimStringBounds(text, 1);
    EXPECT_EQ(text, ShortString(""));

    struct TruncateCase {
        SInt16 count;
        SInt16 mode;
        const char* result;
    };
    // Mode 1 keeps the first characters and mode 0 the last; mode 2 gives an empty text. A count
    // above the length keeps the whole text.
    const TruncateCase kTruncations[] = {{2, 1, "ab"}, {2, 0, "ef"}, {2, 2, ""}, {9, 0, "abcdef"}, {9, 1, "abcdef"}};
    for (const TruncateCase& c : kTruncations) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(TruncateString("abcdef", c.count, c.mode), ShortString(c.result));
    }

    struct AffixCase {
        const char* text;
        char delimiter;
        const char* prefix;
        const char* suffix;
        const char* withoutPrefix;
        const char* withoutSuffix;
    };
    // The prefix ends at the first delimiter and the suffix starts after the last. Cutting off the
    // prefix leaves the delimiter, ".tar.gz", while cutting off the suffix takes it too,
    // "archive.tar". Without a delimiter both parts are empty and nothing is cut. An empty suffix,
    // as in "name.", also leaves the text whole, dot included.
    const AffixCase kAffixes[] = {
        {"key=value", '=', "key", "value", "=value", "key"},
        {"archive.tar.gz", '.', "archive", "gz", ".tar.gz", "archive.tar"},
        {"README", '.', "", "", "README", "README"},
        {".profile", '.', "", "profile", ".profile", ""},
        {"name.", '.', "name", "", ".", "name."},
    };
    for (const AffixCase& c : kAffixes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetStringPrefix(c.text, c.delimiter), ShortString(c.prefix));
        EXPECT_EQ(GetStringSuffix(c.text, c.delimiter), ShortString(c.suffix));
        EXPECT_EQ(SliceStringPrefix(c.text, c.delimiter), ShortString(c.withoutPrefix));
        EXPECT_EQ(SliceStringSuffix(c.text, c.delimiter), ShortString(c.withoutSuffix));
    }
    // Returns what follows the first delimiter at or after the start: from 1 that is the one at 2,
    // from 3 the one at 4.
    EXPECT_EQ(GetRangeAtChar("a=b=c", '=', 1), ShortString("b=c"));
    EXPECT_EQ(GetRangeAtChar("a=b=c", '=', 3), ShortString("c"));
    EXPECT_EQ(GetRangeAtChar("abc", '=', 1), ShortString(""));

    // Looks backward from the position, which is included, and skips spaces until it meets a word.
    EXPECT_EQ(GetTrailingWord("ab cd  ", 7), ShortString("cd"));
    EXPECT_EQ(GetTrailingWord("ab cd  ", 2), ShortString("ab"));
    // Looks forward at what comes after the position, so from 2 it gives the next word and not the
    // rest of "ab". After 5 there are only spaces.
    EXPECT_EQ(GetLeadingWord("ab cd  ", 2), ShortString("cd"));
    EXPECT_EQ(GetLeadingWord("ab cd  ", 5), ShortString(""));
}

TEST(ShortStringUtilitiesTest, Transformations)
{
    // Mac Roman accented letters change case; letters without a Mac Roman
    // partner (sharp s 0xA7, dotless i 0xF5) stay.
    EXPECT_EQ(LowercaseString("AbC\x80\x84"), ShortString("abc\x8A\x96"));   // Ä -> ä, Ñ -> ñ
    EXPECT_EQ(UppercaseString("abc\x8A\x8E\xA7\xF5"), ShortString("ABC\x80\x83\xA7\xF5"));   // ä -> Ä, é -> É
    EXPECT_EQ(ReverseString("abc"), ShortString("cba"));
    EXPECT_EQ(CompactString(" a\tb\r\nc "), ShortString("abc"));
    // This call and the next are complements: letters, digits and the underscore are kept by the
    // first and removed by the second.
    EXPECT_EQ(StripWordSymbolCharacters("a-b_c!9"), ShortString("ab_c9"));
    EXPECT_EQ(StripWordAlphaCharacters("a-b_c!9"), ShortString("-!"));
    const void* members[] = {CFUtilities::CFSTR("a"), CFUtilities::CFSTR("!")};
    CFSetRef set = CFSetCreate(nullptr, members, 2, &kCFTypeSetCallBacks);
    // The set lists the characters to keep, not those to strip.
    EXPECT_EQ(StripWordWithCharacterSet("a-b!a", set), ShortString("a!a"));
    CFRelease(set);
    EXPECT_EQ(ReplaceStringCharacter("a.b.c", '.', "::"), ShortString("a::b::c"));
    EXPECT_EQ(StringReplace("one two one", "one", "1", 0), ShortString("1 two 1"));
    EXPECT_EQ(StringReplace("One", "one", "1", kCFCompareCaseInsensitive), ShortString("1"));
    EXPECT_EQ(StringReplace("abc", "x", "y", 0), ShortString("abc"));
    // 400 bytes would be needed. The limit is 254 here, one less than for ReplaceStringCharacter.
    EXPECT_EQ(StringReplace(filled('a', 200), "a", "bb", 0).length(), 254u) << "a long result keeps 254";
    // Writes over the text from its start and does not lengthen it: "WXYZ" over two characters
    // leaves "WX".
    EXPECT_EQ(WriteToString("abcdef", "XY", 4), ShortString("XYcdef"));
    EXPECT_EQ(WriteToString("ab", "WXYZ", 1), ShortString("WX"));
    // One tab for each tab in the text, wherever it stands, not only for those at the front.
    EXPECT_EQ(GetTabIndent("\ta\tb\t"), ShortString("\t\t\t"));

    struct TrimCase {
        const char* text;
        char character;
        const char* result;
    };
    // Only the ends are trimmed. A text made of nothing but the character is returned whole and
    // not emptied.
    const TrimCase kTrims[] = {
        {"  a b  ", ' ', "a b"}, {"   ", ' ', "   "}, {"", ' ', ""}, {"xxaxx", 'x', "a"}, {"a", 'x', "a"}};
    for (const TrimCase& c : kTrims) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrimString(c.text, c.character), ShortString(c.result));
    }
    EXPECT_EQ(TrimWhiteSpace(" \t x\n"), ShortString(" x")) << "the space after the tab stays";
    EXPECT_EQ(TrimWhiteSpace("\n\nx"), ShortString("x"));
}

TEST(ShortStringUtilitiesTest, Components)
{
    struct Case {
        const char* text;
        Texts components;
    };
    // Empty components are dropped, unlike in FSExplodePath, and fewer than two that remain give
    // "(nil)". The "0" checks that a component is not taken for an empty one.
    const Case kCases[] = {{"a/b", {"a", "b"}}, {"abc", {"(nil)"}},       {"a/", {"(nil)"}},
                           {"/a", {"(nil)"}},   {"//a//b//", {"a", "b"}}, {"/a/0/b", {"a", "0", "b"}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(take(ExplodeString(c.text, '/')), c.components);
    }
    // A text without the delimiter counts as 0 components, not 1, which is why asking for
    // component 1 of "abc" below gives an empty text.
    EXPECT_EQ(CountStringComponents("abc", '/'), 0);
    EXPECT_EQ(CountStringComponents("a/b/c", '/'), 3);
    EXPECT_EQ(GetStringComponentAtIndex("a/b/c", '/', 2), ShortString("b"));
    EXPECT_EQ(GetStringComponentAtIndex("abc", '/', 1), ShortString(""));

    CFArrayRef two = ExplodeString("a,b", ',');
    // Entries count from 1. Zero, a number past the end and a null array all give an empty text,
    // so callers need no check of their own.
    EXPECT_EQ(GetStringAtIndex(two, 0), ShortString(""));
    EXPECT_EQ(GetStringAtIndex(two, 3), ShortString(""));
    EXPECT_EQ(GetStringAtIndex(two, 2), ShortString("b"));
    EXPECT_EQ(GetStringAtIndex(nullptr, 1), ShortString(""));
    // The delimiter goes before each entry, the first included, so joining does not simply undo
    // the split. A start of 0 is out of range and gives nothing.
    EXPECT_EQ(ImplodeString(two, ',', 1, 2), ShortString(",a,b"));
    EXPECT_EQ(ImplodeString(two, ',', 0, 2), ShortString(""));
    CFRelease(two);

    struct TrimCase {
        const char* text;
        SInt16 front;
        SInt16 back;
        const char* result;
    };
    // Components are dropped from the front and the back, and what remains is joined with a
    // delimiter before each, so "a/b/c" gains a leading slash. Removing the only component of
    // "/abc" leaves the slash, while "abc" has no delimiter and is not touched.
    const TrimCase kTrims[] = {{"/a/b/c", 1, 0, "/b/c"},
                               {"a/b/c", 0, 1, "/a/b"},
                               {"/abc", 1, 0, "/"},
                               {"abc", 1, 0, "abc"},
                               {"/a/b/c", 0, 0, "/a/b/c"}};
    for (const TrimCase& c : kTrims) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrimStringComponents(c.text, c.front, c.back, '/'), ShortString(c.result));
    }
    ShortString packed = "x:y:z";
    // Replaces the text with components 2 to 3, each with its delimiter in front. Without a
    // delimiter the text stays as it is.
    GetStringDelimiterPack(packed, ':', 2, 3);
    EXPECT_EQ(packed, ShortString(":y:z"));
    packed = "xyz";
    GetStringDelimiterPack(packed, ':', 1, 1);
    EXPECT_EQ(packed, ShortString("xyz"));
}

TEST(ShortStringUtilitiesTest, SliceResultsArrayAndChunks)
{
    CFArrayRef array = ExplodeString("a b c d e", ' ');
    // Removes entries 2 to 3, counted from 1 and both included.
    SliceResultsArray(array, 2, 3);
    EXPECT_EQ(take(array), (Texts{"a", "d", "e"}));
    array = ExplodeString("a b c d e", ' ');
    // The result is the entries before the first position followed by those after the last: before
    // 4 come a, b, c and after 2 come c, d, e.
    SliceResultsArray(array, 4, 2);   // first above last: the middle twice
    EXPECT_EQ(take(array), (Texts{"a", "b", "c", "c", "d", "e"}));
    CFArrayRef none = nullptr;
    SliceResultsArray(none, 1, 2);
    EXPECT_EQ(none, nullptr);

    // The last chunk may be shorter, and an exact multiple adds no empty one. A text shorter than
    // a chunk, or a chunk size of 0, gives no result.
    EXPECT_EQ(take(ChunkString("abcdefg", 3)), (Texts{"abc", "def", "g"}));
    EXPECT_EQ(take(ChunkString("abcdef", 3)), (Texts{"abc", "def"}));
    EXPECT_EQ(take(ChunkString("ab", 3)), Texts{"(nil)"});
    EXPECT_EQ(take(ChunkString("abcdef", 0)), Texts{"(nil)"});
}

TEST(ShortStringUtilitiesTest, NestedDelimiters)
{
    struct Case {
        const char* text;
        SInt16 start;
        Texts groups;
    };
    // Groups are listed in the order in which they open, so an outer group comes before those
    // inside it. An empty group counts, one that is never closed does not, and the start position
    // skips the groups before it.
    const Case kCases[] = {
        {"a(b(c)d)e", 1, {"b(c)d", "c"}},
        {"(x)(y)", 1, {"x", "y"}},
        {"()", 1, {""}},
        {"no groups", 1, {"(nil)"}},
        {"(a)(b)", 4, {"b"}},
        {"))(a)", 1, {"a"}},   // a closing character with no open group is ignored
        {"(a", 1, {"(nil)"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(take(GetStringNestedDelimiter(c.text, c.start, '(', ')')), c.groups);
    }
    // Deeper than 32 levels: the outer 32 are recorded, nothing is written
    // past the stack.
    const ShortString deep = filled('(', 40) + "x" + filled(')', 40);
    // There are 40 levels, and the group at level n still holds 40 - n pairs: 39 for the first and
    // 8 for the 32nd, the last one recorded.
    const Texts groups = take(GetStringNestedDelimiter(deep, 1, '(', ')'));
    ASSERT_EQ(groups.size(), 32u);
    EXPECT_EQ(groups.front(), std::string(39, '(') + "x" + std::string(39, ')'));
    EXPECT_EQ(groups.back(), std::string(8, '(') + "x" + std::string(8, ')'));
}

TEST(ShortStringUtilitiesTest, Expressions)
{
    // The star captures what lies between the literal parts on either side of it: between 'a' and
    // 'c' in "abbc" that is "bb".
    EXPECT_EQ(take(GetStringExpression("a*c", true, "abbc", 1, 0)), Texts{"bb"});
    EXPECT_EQ(take(GetStringExpression("<*>", true, "<x>", 1, 0)), Texts{"x"});
    // Ignoring white space lets "k=" match "k =" and also keeps the space before the v out of the
    // capture.
    EXPECT_EQ(take(GetStringExpression("k=*", true, "k = v", 1, kIgnoreWhiteSpace)), Texts{"v"});
    // The text matches, but a pattern without a star has nothing to capture.
    EXPECT_EQ(take(GetStringExpression("abc", true, "abc", 1, 0)), Texts{"(nil)"});
    // Word matching: the star ends where the text's next word is the pattern's.
    EXPECT_EQ(take(GetStringExpression("the * sat", false, "the cat sat", 1, 0)), Texts{"cat"});
}

TEST(ShortStringUtilitiesTest, PointerArraysOwnTheirBlocks)
{
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kPointerArrayCallBacks);
    Ptr block = ToolboxAll::NewPtr(sizeof(PositionRecord));
    // The array stores the pointer itself and takes over the block, so the test must not dispose
    // of it as well.
    CFArrayAppendValue(array, block);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), block);
    CFRelease(array);   // frees the block (the sanitizer reports a leak otherwise)
    // Equal records compare as greater, so the result cannot be used to tell whether two records
    // are the same.
    PositionRecord a{1, 2}, b{3, 4};
    EXPECT_EQ(SortNestedResultsToLinear(&a, &b, nullptr), kCFCompareLessThan);
    EXPECT_EQ(SortNestedResultsToLinear(&b, &a, nullptr), kCFCompareGreaterThan);
    EXPECT_EQ(SortNestedResultsToLinear(&a, &a, nullptr), kCFCompareGreaterThan) << "never 0";
}
