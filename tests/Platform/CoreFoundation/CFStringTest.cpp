/*
 * Checks CFString functions against tables of inputs and expected results: encoding conversion,
 * creation and copying, comparing and searching, edits in place, number parsing, line bounds and
 * constant strings. Small helpers build strings from UTF-8 and turn results back into std::string,
 * so expectations read as plain text. Positions and lengths count UTF-16 units, so an emoji takes
 * two, while buffer sizes count bytes. Results of Create functions go into an adopting CFRef,
 * which gives back the reference they carry. Constant strings are the exception to ordinary
 * ownership: they are shared per text and outlive any number of releases.
 */
#include "Platform/CoreFoundation/CFString.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using StringRef = CFRef<CFStringRef>;
using MutableRef = CFRef<CFMutableStringRef>;

// Text that is not valid UTF-8 gives an empty ref, since the create call returns null for it.
StringRef make(const char* utf8)
{
    return StringRef::adopt(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8));
}

// The 0 sets no limit on length. The temporary from make lives until the copy has been taken.
MutableRef makeMutable(const char* utf8)
{
    return MutableRef::adopt(CFStringCreateMutableCopy(nullptr, 0, make(utf8)));
}

// The placeholder turns a null string into a readable mismatch instead of a crash.
std::string utf8(CFStringRef s)
{
    return s ? std::string(s->UTF8String()) : std::string("<nil>");
}

// n copies of `unit`, with `special` at index `at` (none when at < 0).
StringRef repeated(char16_t unit, int n, int at = -1, char16_t special = 0)
{
    // Round brackets matter here: they ask for n copies of unit, where braces would list the two
    // values as elements. repeated(u'a', 300, 99, 0x65E5) gives 99 letters, one CJK character at
    // index 99, and 200 more letters.
    std::vector<UniChar> units(size_t(n), unit);
    if (at >= 0)
        units[size_t(at)] = special;
    return StringRef::adopt(CFStringCreateWithCharacters(nullptr, units.data(), n));
}

}   // namespace

// --- Encodings -----------------------------------------------------------------

TEST(CFStringTest, EncodingConstantsMapToFoundationsAndBack)
{
    struct Case {
        CFStringEncoding cf;
        NSStringEncoding ns;
    };
    const Case cases[] = {
        {kCFStringEncodingMacRoman, NSMacOSRomanStringEncoding},
        {kCFStringEncodingASCII, NSASCIIStringEncoding},
        {kCFStringEncodingUTF8, NSUTF8StringEncoding},
        {kCFStringEncodingISOLatin1, NSISOLatin1StringEncoding},
        {kCFStringEncodingUnicode, NSUnicodeStringEncoding},
        {kCFStringEncodingUTF16BE, NSUTF16BigEndianStringEncoding},
        {kCFStringEncodingNonLossyASCII, NSNonLossyASCIIStringEncoding},
    };
    // Each pair is checked in both directions, so an entry missing from one direction of the
    // mapping shows up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cf);
        EXPECT_EQ(CFStringConvertEncodingToNSStringEncoding(c.cf), c.ns);
        EXPECT_EQ(CFStringConvertNSStringEncodingToEncoding(c.ns), c.cf);
        EXPECT_TRUE(CFStringIsEncodingAvailable(c.cf));
    }
    EXPECT_EQ(kCFStringEncodingMacRoman, 0u);
    EXPECT_EQ(kCFStringEncodingUTF8, 0x08000100u);
    // An encoding without a Foundation number keeps its value under the top bit: 0x80000000 |
    // 0x0500 = 0x80000500. The reverse call takes the bit off again, while 12345, which lacks the
    // bit and matches nothing, gives the invalid id.
    EXPECT_EQ(CFStringConvertEncodingToNSStringEncoding(0x0500), 0x80000500UL);   // unknown: flagged, and back
    EXPECT_EQ(CFStringConvertNSStringEncodingToEncoding(0x80000500UL), 0x0500u);
    EXPECT_EQ(CFStringConvertNSStringEncodingToEncoding(12345), kCFStringEncodingInvalidId);
    EXPECT_FALSE(CFStringIsEncodingAvailable(0x0500));
    EXPECT_EQ(CFStringGetSystemEncoding(), kCFStringEncodingMacRoman);
    // Three bytes per unit is the worst case for UTF-8: characters beyond 16 bits take four bytes
    // but already count as two units. Ten units therefore need at most 30.
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUTF8), 30);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUnicode), 20);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingMacRoman), 10);
    // Three times this length does not fit in a CFIndex, so the answer is kCFNotFound rather than
    // a wrapped number.
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(LONG_MAX / 2, kCFStringEncodingUTF8), kCFNotFound);
}

TEST(CFStringTest, GetBytesConvertsAsFarAsItCan)
{
    // converted counts the UTF-16 units taken from the string and used counts the bytes produced.
    // The two differ as soon as a character needs more than one byte.
    struct Case {
        const char* name;
        StringRef text;
        CFRange range;
        CFStringEncoding encoding;
        UInt8 lossByte;
        CFIndex maxBufLen;
        CFIndex converted;
        CFIndex used;
    };
    // In "UTF-8 never split", a and é take 1 + 2 bytes and the next character needs 3, which would
    // make 6 against a limit of 4, so conversion stops at 2 units and 3 bytes. In "pair never
    // split" the emoji needs 4 bytes after 1, so it is left out whole rather than halved. A loss
    // byte lets the conversion run on past what the encoding lacks.
    const Case cases[] = {
        // The counted-string bridge: 254 of 300 units, stopping before a character Mac Roman lacks.
        {"stops at CJK", repeated(u'a', 300, 99, 0x65E5), {0, 254}, kCFStringEncodingMacRoman, 0, 254, 99, 99},
        {"whole when convertible", repeated(u'a', 300), {0, 254}, kCFStringEncodingMacRoman, 0, 254, 254, 254},
        {"CJK first", repeated(u'a', 10, 0, 0x65E5), {0, 10}, kCFStringEncodingMacRoman, 0, 254, 0, 0},
        {"loss byte", repeated(u'a', 300, 99, 0x65E5), {0, 254}, kCFStringEncodingMacRoman, '?', 254, 254, 254},
        {"buffer limit", repeated(u'a', 50), {0, 50}, kCFStringEncodingASCII, 0, 20, 20, 20},
        {"range inside", repeated(u'a', 50), {10, 5}, kCFStringEncodingASCII, 0, 100, 5, 5},
        {"UTF-8 never split", make("aé日"), {0, 3}, kCFStringEncodingUTF8, 0, 4, 2, 3},
        {"UTF-8 all", make("aé日"), {0, 3}, kCFStringEncodingUTF8, 0, 6, 3, 6},
        {"pair never split", make("a😀"), {0, 3}, kCFStringEncodingUTF8, 0, 4, 1, 1},
        {"pair whole", make("a😀"), {0, 3}, kCFStringEncodingUTF8, 0, 5, 3, 5},
        {"UTF-16", make("ab"), {0, 2}, kCFStringEncodingUnicode, 0, 3, 1, 2},
        {"bad range", make("ab"), {3, 1}, kCFStringEncodingASCII, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight bytes beyond the limit hold a known pattern, so a write past maxBufLen can be seen
        // without running off the vector.
        std::vector<UInt8> buffer(size_t(c.maxBufLen) + 8, 0xEE);
        // Starts at -1, so a call that leaves it unset is told apart from one that reports 0
        // bytes.
        CFIndex used = -1;
        CFIndex converted =
            CFStringGetBytes(c.text, c.range, c.encoding, c.lossByte, false, buffer.data(), c.maxBufLen, &used);
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(buffer[size_t(c.maxBufLen)], 0xEE);   // nothing written past the limit
    }

    StringRef text = repeated(u'a', 300, 99, 0x65E5);
    UInt8 buffer[254];
    // The used count is optional, and null is passed for it here. The neighbours of index 99 are
    // checked to show that the loss byte replaces just the one character.
    CFStringGetBytes(text, CFRangeMake(0, 254), kCFStringEncodingMacRoman, '?', false, buffer, 254, nullptr);
    EXPECT_EQ(buffer[98], 'a');
    EXPECT_EQ(buffer[99], '?');
    EXPECT_EQ(buffer[100], 'a');

    // A nil buffer measures.
    CFIndex needed = 0;
    EXPECT_EQ(CFStringGetBytes(make("aé日"), CFRangeMake(0, 3), kCFStringEncodingUTF8, 0, false, nullptr, 0, &needed),
              3);
    // 1 + 2 + 3 bytes for the three characters.
    EXPECT_EQ(needed, 6);

    // The external form of UTF-16 starts with a byte-order mark in the processor's order.
    UInt8 utf16[8] = {};
    // The mark adds two bytes to the output, 2 + 2 * 2 = 6, but not to the converted count, which
    // stays at the 2 units of the string.
    EXPECT_EQ(CFStringGetBytes(make("hi"), CFRangeMake(0, 2), kCFStringEncodingUnicode, 0, true, utf16, 8, &needed), 2);
    EXPECT_EQ(needed, 6);
    // FF FE is the mark as a little-endian processor writes it, and the low byte of each letter
    // comes first to match.
    EXPECT_EQ(std::vector<UInt8>(utf16, utf16 + 6), (std::vector<UInt8>{0xFF, 0xFE, 'h', 0, 'i', 0}));
}

TEST(CFStringTest, PascalAndCStrings)
{
    // Room for a length byte and the 255 characters it can count.
    Str255 pascal;
    ASSERT_TRUE(CFStringGetPascalString(make("café"), pascal, sizeof pascal, kCFStringEncodingMacRoman));
    // The first byte is the length, 4, and é is the single byte 0x8E in Mac Roman.
    EXPECT_EQ(std::vector<UInt8>(pascal, pascal + 5), (std::vector<UInt8>{4, 0x63, 0x61, 0x66, 0x8E}));
    EXPECT_FALSE(CFStringGetPascalString(make("日本"), pascal, sizeof pascal, kCFStringEncodingMacRoman));
    // A failed call leaves an empty Pascal string, not the length and text of the earlier one.
    EXPECT_EQ(pascal[0], 0);
    // 255 is the largest length one byte can hold, so 256 characters are refused outright instead
    // of being cut short.
    EXPECT_TRUE(CFStringGetPascalString(repeated(u'x', 255), pascal, sizeof pascal, kCFStringEncodingMacRoman));
    EXPECT_FALSE(CFStringGetPascalString(repeated(u'x', 256), pascal, sizeof pascal, kCFStringEncodingMacRoman));
    // Three characters need four bytes once the length byte is counted.
    EXPECT_FALSE(CFStringGetPascalString(make("abc"), pascal, 3, kCFStringEncodingMacRoman));

    // No terminating NUL: the leading 3 alone tells where the text ends.
    const unsigned char counted[] = {3, 'a', 0x8E, '!'};
    StringRef fromPascal =
        StringRef::adopt(CFStringCreateWithPascalString(nullptr, counted, kCFStringEncodingMacRoman));
    EXPECT_EQ(utf8(fromPascal), "aé!");

    // A buffer of length + 1 bytes holds the Mac Roman text, not the longer UTF-8 one.
    StringRef text = make("é!");
    // Mac Roman needs 2 bytes and a NUL, exactly 3. In UTF-8 é takes two bytes, so the same text
    // needs 4 and does not fit.
    char buffer[3];
    ASSERT_TRUE(CFStringGetCString(text, buffer, 3, kCFStringEncodingMacRoman));
    EXPECT_EQ(std::vector<UInt8>(buffer, buffer + 3), (std::vector<UInt8>{0x8E, '!', 0}));
    EXPECT_FALSE(CFStringGetCString(text, buffer, 3, kCFStringEncodingUTF8));
    // The earlier success left 0x8E here, so the zero shows that the failing call emptied the
    // buffer.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(CFStringGetCString(make("日"), buffer, 3, kCFStringEncodingASCII));

    // C3 announces a two-byte sequence, and a bracket cannot continue it, so the bytes are not
    // UTF-8 and no string is made.
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xC3(", kCFStringEncodingUTF8), nullptr);
    // 0x8E lies above 127 and is therefore not ASCII, though the same bytes read well as Mac Roman
    // just below.
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "a\x8E", kCFStringEncodingASCII), nullptr);
    StringRef roman = StringRef::adopt(CFStringCreateWithCString(nullptr, "a\x8E", kCFStringEncodingMacRoman));
    EXPECT_EQ(utf8(roman), "aé");
}

TEST(CFStringTest, CreateWithBytesAndExternalRepresentation)
{
    const UInt8 bigEndian[] = {0, 'h', 0, 'i'};
    const UInt8 littleEndian[] = {'h', 0, 'i', 0};
    const UInt8 marked[] = {0xFE, 0xFF, 0, 'h', 0, 'i'};
    // The last argument says whether the bytes are an external form. Unmarked external UTF-16 is
    // read as big-endian, while unmarked internal bytes are taken in the processor's order.
    EXPECT_EQ(utf8(StringRef::adopt(CFStringCreateWithBytes(nullptr, bigEndian, 4, kCFStringEncodingUnicode, true))),
              "hi");
    EXPECT_EQ(
        utf8(StringRef::adopt(CFStringCreateWithBytes(nullptr, littleEndian, 4, kCFStringEncodingUnicode, false))),
        "hi");
    // The mark FE FF is obeyed and dropped even though the flag is false, so the text is two units
    // long and not three.
    EXPECT_EQ(utf8(StringRef::adopt(CFStringCreateWithBytes(nullptr, marked, 6, kCFStringEncodingUnicode, false))),
              "hi");
    // Five bytes are not a whole number of UTF-16 units, so nothing is created.
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, marked, 5, kCFStringEncodingUnicode, true), nullptr);
    const UInt8 withZero[] = {'a', 0, 'b'};
    StringRef zero = StringRef::adopt(CFStringCreateWithBytes(nullptr, withZero, 3, kCFStringEncodingASCII, false));
    // The length comes from the byte count, so the zero in the middle is kept as a character.
    EXPECT_EQ(CFStringGetLength(zero), 3);

    auto data =
        CFRef<CFDataRef>::adopt(CFStringCreateExternalRepresentation(nullptr, make("hé"), kCFStringEncodingUnicode, 0));
    ASSERT_TRUE(data);
    // A two-byte mark and two units of two bytes each. The mark is what lets the read below pick
    // the right byte order, and it does not come back as part of the text.
    EXPECT_EQ(CFDataGetLength(data), 6);
    EXPECT_EQ(CFDataGetBytePtr(data)[0], 0xFF);
    StringRef back = StringRef::adopt(CFStringCreateWithBytes(nullptr, CFDataGetBytePtr(data), CFDataGetLength(data),
                                                              kCFStringEncodingUnicode, true));
    EXPECT_EQ(utf8(back), "hé");
    // With 0 as the loss byte, one character that cannot be converted makes the whole call fail.
    // The '*' in the next call takes its place instead.
    EXPECT_EQ(CFStringCreateExternalRepresentation(nullptr, make("日"), kCFStringEncodingMacRoman, 0), nullptr);
    auto lossy = CFRef<CFDataRef>::adopt(
        CFStringCreateExternalRepresentation(nullptr, make("a日"), kCFStringEncodingMacRoman, '*'));
    // The data has no terminating NUL, so the length 2 is given explicitly.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(lossy)), 2), "a*");
}

// --- Creating and copying -------------------------------------------------------

TEST(CFStringTest, CopiesAndSubstrings)
{
    StringRef text = make("hello");
    StringRef copy = StringRef::adopt(CFStringCreateCopy(nullptr, text));
    // Copying an immutable string gives the same object with one more reference, hence a retain
    // count of 2.
    EXPECT_EQ(copy.get(), text.get());
    EXPECT_EQ(CFGetRetainCount(text), 2);

    MutableRef mutableText = makeMutable("abc");
    StringRef frozen = StringRef::adopt(CFStringCreateCopy(nullptr, mutableText));
    // A mutable string has to be copied for real, or the append below would change the copy too.
    // The casts bring two different pointer types to one that can be compared.
    EXPECT_NE(static_cast<const void*>(frozen.get()), static_cast<const void*>(mutableText.get()));
    CFStringAppend(mutableText, make("d"));
    EXPECT_EQ(utf8(frozen), "abc");

    StringRef part = StringRef::adopt(CFStringCreateWithSubstring(nullptr, text, CFRangeMake(1, 3)));
    EXPECT_EQ(utf8(part), "ell");
    EXPECT_EQ(CFStringGetTypeID(), CFGetTypeID(text));
    EXPECT_EQ(CFStringGetTypeID(), CFGetTypeID(mutableText));
    // The emoji is a surrogate pair, so two characters make three units, and index 1 gives the
    // first half of the pair.
    EXPECT_EQ(CFStringGetLength(make("a😀")), 3);
    EXPECT_EQ(CFStringGetCharacterAtIndex(make("a😀"), 1), 0xD83D);
    // An index past the end answers 0.
    EXPECT_EQ(CFStringGetCharacterAtIndex(make("a"), 5), 0);

    const UniChar* units = CFStringGetCharactersPtr(text);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units[0], u'h');
    UniChar buffer[3];
    CFStringGetCharacters(text, CFRangeMake(2, 3), buffer);
    // The range starts at 2 and takes 3 units, l, l and o, which land at the start of the buffer.
    EXPECT_EQ(buffer[2], u'o');

    const char* ptr = CFStringGetCStringPtr(text, kCFStringEncodingMacRoman);
    ASSERT_NE(ptr, nullptr);
    EXPECT_STREQ(ptr, "hello");
    // The pointer call may answer null, and callers must be ready for that: here it does so for a
    // mutable string and for text the encoding cannot express.
    EXPECT_EQ(CFStringGetCStringPtr(mutableText, kCFStringEncodingMacRoman), nullptr);
    EXPECT_EQ(CFStringGetCStringPtr(make("日"), kCFStringEncodingMacRoman), nullptr);
}

TEST(CFStringTest, FormatWithObjectsAndNumbers)
{
    StringRef name = make("disk");
    // name.get() passes the bare pointer, because %@ reads an object pointer from the variable
    // arguments and not a CFRef. %% prints one percent sign.
    StringRef made = StringRef::adopt(
        CFStringCreateWithFormat(nullptr, nullptr, "%@ has %d files (%.1f%%) at %s"_cf, name.get(), 12, 99.5, "/tmp"));
    EXPECT_EQ(utf8(made), "disk has 12 files (99.5%) at /tmp");
    // A null object prints as (null) instead of failing.
    StringRef nothing =
        StringRef::adopt(CFStringCreateWithFormat(nullptr, nullptr, "[%@]"_cf, static_cast<CFTypeRef>(nullptr)));
    EXPECT_EQ(utf8(nothing), "[(null)]");
    // The numbers choose the argument whatever the order in the text: %2$@ takes the name and
    // %1$ld takes 7.
    StringRef positional =
        StringRef::adopt(CFStringCreateWithFormat(nullptr, nullptr, "%2$@/%1$ld"_cf, 7L, name.get()));
    EXPECT_EQ(utf8(positional), "disk/7");
    StringRef wide = StringRef::adopt(CFStringCreateWithFormat(nullptr, nullptr, "é %@ ☕"_cf, make("日本").get()));
    EXPECT_EQ(utf8(wide), "é 日本 ☕");

    MutableRef text = makeMutable("n=");
    // %05.1f rounds 3.14159 to 3.1 and fills with zeros to a width of 5, which gives 003.1.
    CFStringAppendFormat(text, nullptr, "%05.1f|%lu"_cf, 3.14159, 42UL);
    EXPECT_EQ(utf8(text), "n=003.1|42");
}

TEST(CFStringTest, SeparatingAndCombining)
{
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    };
    // A separator at the very end leaves an empty last piece, and empty text gives one empty piece
    // rather than none. Joining can restore the exact text because of both.
    const Case cases[] = {
        {"a\nb\n", "\n", {"a", "b", ""}},
        {"one", "\n", {"one"}},
        {"", "\n", {""}},
        {"a, b, c", ", ", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto array =
            CFRef<CFArrayRef>::adopt(CFStringCreateArrayBySeparatingStrings(nullptr, make(c.text), make(c.separator)));
        ASSERT_TRUE(array);
        std::vector<std::string> pieces;
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            pieces.push_back(utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
        EXPECT_EQ(pieces, c.pieces);
        // Combining the pieces with the same separator must undo the split.
        StringRef joined = StringRef::adopt(CFStringCreateByCombiningStrings(nullptr, array, make(c.separator)));
        EXPECT_EQ(utf8(joined), c.text);
    }
}

// --- Comparing and finding --------------------------------------------------------

TEST(CFStringTest, CompareFlags)
{
    struct Case {
        const char* a;
        const char* b;
        CFStringCompareFlags flags;
        CFComparisonResult expected;
    };
    // Without flags the units decide: 9 sorts above 1, so item9 comes after item10 until the
    // numeric flag compares 9 with 10. A composed é, U+00E9, is likewise above the plain e that
    // starts the decomposed form, and the two are equal once the nonliteral flag is set.
    const Case cases[] = {
        {"abc", "abc", 0, kCFCompareEqualTo},
        {"abc", "ABC", 0, kCFCompareGreaterThan},
        {"abc", "ABC", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"item9", "item10", 0, kCFCompareGreaterThan},
        {"item9", "item10", kCFCompareNumerically, kCFCompareLessThan},
        {"é", "e\xCC\x81", 0, kCFCompareGreaterThan},   // literal by default in CF
        {"é", "e\xCC\x81", kCFCompareNonliteral, kCFCompareEqualTo},
        {"Éa", "ea", kCFCompareDiacriticInsensitive | kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"a", "b", kCFCompareBackwards | kCFCompareAnchored, kCFCompareLessThan},   // no effect on comparing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CFStringCompare(make(c.a), make(c.b), c.flags), c.expected);
    }
    // The range applies to the first string, where 3 units from index 2 are abc. With 4 units it
    // is abcx, which is longer than abc and therefore greater.
    EXPECT_EQ(CFStringCompareWithOptions(make("xxabcxx"), make("ABC"), CFRangeMake(2, 3), kCFCompareCaseInsensitive),
              kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompareWithOptions(make("xxabcxx"), make("abc"), CFRangeMake(2, 4), 0), kCFCompareGreaterThan);
    EXPECT_EQ(CFStringCompare(make("b"), make("a"), kCFCompareLocalized), kCFCompareGreaterThan);
}

TEST(CFStringTest, FindWithOptions)
{
    // The words start at 0, 4, 8 and 12, and the length is 15; the expected locations below refer
    // to these.
    StringRef text = make("One two ONE two");
    CFRange found = CFStringFind(text, make("two"), 0);
    EXPECT_EQ(found.location, 4);
    EXPECT_EQ(found.length, 3);
    // Searching backwards gives the last match, still located from the start of the string.
    found = CFStringFind(text, make("two"), kCFCompareBackwards);
    EXPECT_EQ(found.location, 12);
    found = CFStringFind(text, make("one"), 0);
    EXPECT_EQ(found.location, kCFNotFound);
    // A miss gives kCFNotFound with length 0.
    EXPECT_EQ(found.length, 0);
    found = CFStringFind(text, make("one"), kCFCompareCaseInsensitive | kCFCompareBackwards);
    EXPECT_EQ(found.location, 8);
    // An empty string is not found anywhere, rather than matching at 0.
    EXPECT_EQ(CFStringFind(text, make(""), 0).location, kCFNotFound);

    CFRange result{};
    EXPECT_TRUE(CFStringFindWithOptions(text, make("o"), CFRangeMake(3, 10), kCFCompareCaseInsensitive, &result));
    // The location counts from the start of the string and not of the range: the o of the first
    // two is at 6, 3 units into the range.
    EXPECT_EQ(result.location, 6);
    // A match must lie wholly inside the range. ONE takes up 8 to 10, and the range ends after
    // index 9.
    EXPECT_FALSE(CFStringFindWithOptions(text, make("ONE"), CFRangeMake(0, 10), 0, &result));
    // Anchored means the match has to begin where the range begins, so One at 0 is found and two
    // at 4 is not.
    EXPECT_TRUE(CFStringFindWithOptions(text, make("One"), CFRangeMake(0, 15), kCFCompareAnchored, &result));
    EXPECT_FALSE(CFStringFindWithOptions(text, make("two"), CFRangeMake(0, 15), kCFCompareAnchored, &result));

    EXPECT_TRUE(CFStringHasPrefix(text, make("One")));
    EXPECT_FALSE(CFStringHasPrefix(text, make("one")));
    EXPECT_TRUE(CFStringHasSuffix(text, make("two")));
    // An empty suffix answers false, in line with the search for an empty string, and so does a
    // null prefix.
    EXPECT_FALSE(CFStringHasSuffix(text, make("")));
    EXPECT_FALSE(CFStringHasPrefix(text, nullptr));
}

TEST(CFStringTest, FindAndReplaceCountsReplacements)
{
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        CFRange range;   // location -1: the whole string
        CFStringCompareFlags flags;
        const char* expected;
        CFIndex count;
    };
    // In "aaaa" the range covers the middle two letters, so the outer ones stay. The last case
    // shows that matching knows nothing of longer placeholders: ^1 is also found inside ^10,
    // giving a0 and a count of 2.
    const Case cases[] = {
        {"Copied ^1 of ^2", "^1", "a", {-1, 0}, 0, "Copied a of ^2", 1},
        {"x-x-x", "x", "yy", {-1, 0}, 0, "yy-yy-yy", 3},
        {"X-x-X", "x", "o", {-1, 0}, 0, "X-o-X", 1},
        {"X-x-X", "x", "o", {-1, 0}, kCFCompareCaseInsensitive, "o-o-o", 3},
        {"aaaa", "a", "", {1, 2}, 0, "aa", 2},
        {"abc", "d", "e", {-1, 0}, 0, "abc", 0},
        {"^10 ^1", "^1", "a", {-1, 0}, 0, "a0 a", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MutableRef text = makeMutable(c.text);
        // A location of -1 in the table stands for the whole string, whose length is known only
        // after it has been built.
        CFRange range = c.range.location < 0 ? CFRangeMake(0, CFStringGetLength(text)) : c.range;
        EXPECT_EQ(CFStringFindAndReplace(text, make(c.find), make(c.replacement), range, c.flags), c.count);
        EXPECT_EQ(utf8(text), c.expected);
    }
}

// --- Changing ----------------------------------------------------------------------

TEST(CFStringTest, MutableEdits)
{
    MutableRef text = MutableRef::adopt(CFStringCreateMutable(nullptr, 0));
    CFStringAppend(text, make("hello"));
    // The r after \x8E is not a hex digit, so the escape ends there. A following letter from a to
    // f would be taken into it.
    CFStringAppendCString(text, " w\x8Erld", kCFStringEncodingMacRoman);
    EXPECT_EQ(utf8(text), "hello wérld");
    CFStringAppendCString(text, " \x8E", kCFStringEncodingASCII);   // not ASCII: nothing appended
    EXPECT_EQ(utf8(text), "hello wérld");
    // One plain character, then the two halves of a surrogate pair, which show up as one emoji in
    // UTF-8.
    const UniChar units[] = {u'!', 0xD83D, 0xDE00};
    CFStringAppendCharacters(text, units, 3);
    EXPECT_EQ(utf8(text), "hello wérld!😀");
    const unsigned char counted[] = {2, '<', '>'};
    CFStringAppendPascalString(text, counted, kCFStringEncodingMacRoman);
    EXPECT_EQ(utf8(text), "hello wérld!😀<>");

    CFStringReplaceAll(text, make("0123456789"));
    CFStringInsert(text, 0, make("["));
    // By now the text is 11 units long, so index 11 is the very end, which is a valid place to
    // insert.
    CFStringInsert(text, 11, make("]"));
    EXPECT_EQ(utf8(text), "[0123456789]");
    // Removes the five units from index 1, the digits 0 to 4.
    CFStringDelete(text, CFRangeMake(1, 5));
    EXPECT_EQ(utf8(text), "[56789]");
    CFStringReplace(text, CFRangeMake(1, 2), make("-"));
    EXPECT_EQ(utf8(text), "[-789]");
    // Out-of-range edits do nothing rather than crash.
    CFStringDelete(text, CFRangeMake(4, 10));
    // The text has 6 units. The delete just above asks for 10 from index 4 and is dropped whole,
    // not trimmed to the 2 that exist; the insert at 99 and the replacement at -1 are dropped as
    // well.
    CFStringInsert(text, 99, make("x"));
    CFStringReplace(text, CFRangeMake(-1, 1), make("x"));
    EXPECT_EQ(utf8(text), "[-789]");

    CFStringReplaceAll(text, make("hello wORLD élan"));
    // A null locale is accepted by all three case changes, and they reach beyond ASCII, as the
    // accented letter shows.
    CFStringUppercase(text, nullptr);
    EXPECT_EQ(utf8(text), "HELLO WORLD ÉLAN");
    CFStringLowercase(text, nullptr);
    EXPECT_EQ(utf8(text), "hello world élan");
    CFStringCapitalize(text, nullptr);
    EXPECT_EQ(utf8(text), "Hello World Élan");

    CFStringReplaceAll(text, make("xxabcxxx"));
    CFStringTrim(text, make("x"));
    EXPECT_EQ(utf8(text), "abc");
    CFStringReplaceAll(text, make("ababcab"));
    // The trim string is taken off as often as it recurs: twice at the front and once at the end,
    // which leaves c.
    CFStringTrim(text, make("ab"));
    EXPECT_EQ(utf8(text), "c");
    CFStringReplaceAll(text, make(" \t\r\n text \n"));
    CFStringTrimWhitespace(text);
    EXPECT_EQ(utf8(text), "text");
}

TEST(CFStringTest, NumericValues)
{
    struct Case {
        const char* text;
        SInt32 intValue;
        double doubleValue;
    };
    // Leading spaces are skipped and reading stops at the first character that is no part of a
    // number. In "-0.5e2" the integer stops at the point and gives 0, so it is not simply the
    // double, -50, cut short. Values one past either end of 32 bits are held at INT32_MAX and
    // INT32_MIN.
    const Case cases[] = {
        {"42", 42, 42.0},
        {"  -7 apples", -7, -7.0},
        {"apples 7", 0, 0.0},
        {"", 0, 0.0},
        {"3.9", 3, 3.9},
        {"-0.5e2", 0, -50.0},
        {"+12", 12, 12.0},
        {"2147483648", INT32_MAX, 2147483648.0},
        {"-2147483649", INT32_MIN, -2147483649.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CFStringGetIntValue(make(c.text)), c.intValue);
        EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(make(c.text)), c.doubleValue);
    }
    // A null string counts as 0.
    EXPECT_EQ(CFStringGetIntValue(nullptr), 0);
}

TEST(CFStringTest, LineBounds)
{
    StringRef text = make("one\r\ntwo\nthree");
    struct Case {
        CFRange range;
        CFIndex begin;
        CFIndex end;
        CFIndex contentsEnd;
    };
    // The line ends are at 3 and 4 (\r\n) and at 8 (\n), and the length is 14. end lies after the
    // line end and contentsEnd before it, so they meet on the last line, which has none. Location
    // 4 falls between \r and \n and still belongs to the first line, because the pair is one line
    // end. The range {2, 5} touches two lines and yields the start of the first and the end of the
    // second.
    const Case cases[] = {
        {{0, 0}, 0, 5, 3}, {{1, 1}, 0, 5, 3}, {{3, 0}, 0, 5, 3},    {{4, 0}, 0, 5, 3},
        {{5, 0}, 5, 9, 8}, {{2, 5}, 0, 9, 8}, {{10, 0}, 9, 14, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.location);
        // -1 is not a valid answer, so a value the call failed to set stands out.
        CFIndex begin = -1, end = -1, contentsEnd = -1;
        CFStringGetLineBounds(text, c.range, &begin, &end, &contentsEnd);
        EXPECT_EQ(begin, c.begin);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(contentsEnd, c.contentsEnd);
    }
}

// --- Constant strings ----------------------------------------------------------------

TEST(CFStringTest, ConstantStringsAreInternedAndImmortal)
{
    CFStringRef first = __CFStringMakeConstantString("key.name");
    // An array has its own address, so finding the same object shows that constants are looked up
    // by text and not by pointer.
    char copy[] = "key.name";
    EXPECT_EQ(__CFStringMakeConstantString(copy), first);   // same text, same object
    EXPECT_NE(__CFStringMakeConstantString("key.size"), first);
    EXPECT_EQ(utf8(first), "key.name");

    // The largest count marks the object as immortal. The ten releases below would destroy an
    // ordinary string, and here the text must still be readable afterwards.
    EXPECT_EQ(CFGetRetainCount(first), CFIndex(UINT_MAX));
    for (int i = 0; i < 10; ++i)
        CFRelease(first);
    CFRetain(first);
    EXPECT_EQ(utf8(first), "key.name");
    EXPECT_EQ(utf8(__CFStringMakeConstantString("key.name")), "key.name");

    CFStringRef empty = __CFStringMakeConstantString("");
    EXPECT_EQ(CFStringGetLength(empty), 0);
    EXPECT_EQ(__CFStringMakeConstantString(""), empty);

    // Bytes above 127 are Mac Roman; the UTF-8 literals live in their own table.
    CFStringRef roman = __CFStringMakeConstantString("caf\x8E");
    EXPECT_EQ(utf8(roman), "café");
    EXPECT_TRUE(CFEqual(roman, "café"_cf));
    // Equal in content but two objects, since each table makes its own. Code that compares
    // constants by address must not mix the two kinds.
    EXPECT_NE(roman, "café"_cf);
    EXPECT_EQ("café"_cf, "café"_cf);
    EXPECT_EQ(CFStringGetLength("café"_cf), 4);
    EXPECT_TRUE("café"_ns->isImmortal());
    // The length is passed along, so the NUL inside counts as a character.
    EXPECT_EQ(CFStringGetLength(NSConstantUTF8String("a\0b", 3)), 3);

    // CFStringCreateCopy of a constant hands back the constant.
    StringRef copied = StringRef::adopt(CFStringCreateCopy(nullptr, roman));
    EXPECT_EQ(copied.get(), roman);
}

TEST(CFStringTest, ConstantStringsAreInternedAcrossThreads)
{
    constexpr int kThreads = 8;
    constexpr int kTexts = 200;
    // Every slot exists before the threads start. Each thread writes to its own row, so the writes
    // need no lock.
    std::vector<std::vector<CFStringRef>> seen(kThreads, std::vector<CFStringRef>(kTexts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            // 7 and 200 share no factor, so (i * 7 + t) % 200 visits each text exactly once per
            // thread. The start is shifted by t: thread 0 asks for 0, 7, 14 and thread 1 for 1, 8,
            // 15, so the threads meet the same texts at different moments.
            for (int i = 0; i < kTexts; ++i) {
                std::string text = "thread.key." + std::to_string((i * 7 + t) % kTexts);
                // text is gone after this turn, so the table needs its own copy of the characters
                // for later lookups to match.
                seen[size_t(t)][size_t((i * 7 + t) % kTexts)] = __CFStringMakeConstantString(text.c_str());
            }
        });
    // Joining first makes the plain reads of seen below sound.
    for (auto& thread : threads)
        thread.join();
    std::set<CFStringRef> distinct;
    for (int i = 0; i < kTexts; ++i) {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][size_t(i)], seen[0][size_t(i)]);
        distinct.insert(seen[0][size_t(i)]);
    }
    // The loop has shown that all threads got the same object for a text; the 200 distinct
    // addresses show that no two texts share one.
    EXPECT_EQ(distinct.size(), size_t(kTexts));
}
