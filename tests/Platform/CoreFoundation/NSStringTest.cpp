/*
 * Checks the string class from bytes to files: encodings, characters, formatting, searching,
 * editing, number parsing and path handling. Small helpers turn C++ literals into string objects
 * and turn results back into standard strings and vectors, so failures print readable values. Most
 * tests run a table of cases through one or more methods, with a trace naming the case at fault.
 * Two notions of sameness run side by side: equality and hashing compare UTF-16 units, while
 * comparing and searching treat canonically equivalent text as the same unless a literal search is
 * asked for. Raised exceptions, null results and empty strings are distinct outcomes, and the
 * tables keep them apart.
 */
#include "Platform/CoreFoundation/NSString.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives null when the bytes are not valid UTF-8, so text with broken units has to come from str16
// instead.
NSString* str(const char* utf8)
{
    return NSString::stringWithUTF8String(utf8);
}

// Reads units up to a zero unit. It exists for text that valid UTF-8 cannot carry, such as a lone
// surrogate.
NSString* str16(const char16_t* units)
{
    return NSString::stringWithQString(QString::fromUtf16(units));
}

// A null string becomes "<nil>", which lets a table expect a null result as ordinary text and
// keeps it apart from an empty string.
std::string utf8(const NSString* s)
{
    return s ? std::string(s->UTF8String()) : std::string("<nil>");
}

// Null data and empty data both give an empty vector. A test that has to tell them apart must look
// at the pointer itself.
std::vector<uint8_t> bytesOf(const NSData* data)
{
    if (!data)
        return {};
    auto* p = static_cast<const uint8_t*>(data->bytes());
    return std::vector<uint8_t>(p, p + data->length());
}

// The elements are cast without a check, so the array must hold strings only.
std::vector<std::string> strings(const NSArray* array)
{
    std::vector<std::string> out;
    for (id element : *array)
        out.push_back(utf8(static_cast<NSString*>(element)));
    return out;
}

NSArray* arrayOf(std::initializer_list<const char*> texts)
{
    auto* array = NSMutableArray::array();
    for (const char* text : texts)
        array->addObject(str(text));
    return array;
}

}   // namespace

// --- Encodings ---------------------------------------------------------------

TEST(NSStringTest, MacRomanRoundTripsEveryByte)
{
    // The table is a bijection of the 256 bytes onto 256 characters, so every byte comes back.
    std::vector<uint8_t> all(256);
    for (int b = 0; b < 256; ++b)
        all[b] = uint8_t(b);
    // The create function hands its caller a reference. Adopting it takes that reference over
    // without another retain, so the wrapper's release is the one that balances it.
    CFRef<CFStringRef> text =
        CFRef<CFStringRef>::adopt(NSString::createWithBytes(all.data(), all.size(), NSMacOSRomanStringEncoding));
    ASSERT_TRUE(text);
    ASSERT_EQ(text->length(), 256u);
    EXPECT_EQ(bytesOf(text->dataUsingEncoding(NSMacOSRomanStringEncoding)), all);
    // Converting the bytes singly as well names the byte at fault and shows that the result does
    // not depend on its neighbours.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        uint8_t byte = uint8_t(b);
        CFRef<CFStringRef> one =
            CFRef<CFStringRef>::adopt(NSString::createWithBytes(&byte, 1, NSMacOSRomanStringEncoding));
        ASSERT_EQ(one->length(), 1u);
        EXPECT_EQ(bytesOf(one->dataUsingEncoding(NSMacOSRomanStringEncoding)), std::vector<uint8_t>{byte});
    }
}

// A round trip alone would also pass with two characters swapped in the table, since the same swap
// is undone on the way back. These fixed pairs pin down which character a byte stands for.
TEST(NSStringTest, MacRomanKnownCharacters)
{
    struct Case {
        uint8_t byte;
        char16_t character;
    };
    // At least one byte from each row of the upper half, and the ones people get wrong.
    const Case cases[] = {{0x41, u'A'},   {0x80, 0x00C4}, {0x8E, 0x00E9}, {0x9F, 0x00FC},
                          {0xA5, 0x2022}, {0xB9, 0x03C0}, {0xBD, 0x03A9}, {0xC9, 0x2026},
                          {0xCA, 0x00A0}, {0xD5, 0x2019}, {0xDB, 0x20AC}, {0xDE, 0xFB01},
                          {0xE5, 0x00C2}, {0xF0, 0xF8FF}, {0xF5, 0x0131}, {0xFF, 0x02C7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        CFRef<CFStringRef> one =
            CFRef<CFStringRef>::adopt(NSString::createWithBytes(&c.byte, 1, NSMacOSRomanStringEncoding));
        EXPECT_EQ(one->characterAtIndex(0), c.character);
    }
    // The first three letters are ASCII and keep their values; é becomes 0x8E, the same pair as in
    // the table above.
    EXPECT_EQ(bytesOf("café"_ns->dataUsingEncoding(NSMacOSRomanStringEncoding)),
              (std::vector<uint8_t>{0x63, 0x61, 0x66, 0x8E}));
}

TEST(NSStringTest, ConversionFailsWhereTheEncodingLacksACharacter)
{
    struct Case {
        NSString* text;
        NSStringEncoding encoding;
        bool convertible;
        NSUInteger bytes;   // when convertible
    };
    // The byte counts follow from the encodings. "日本" takes three bytes per character in UTF-8,
    // hence 6; "a😀" takes 1 + 4 = 5 there, and in UTF-16 three units of two bytes, hence 6. That
    // UTF-16 length leaves out the byte-order mark which dataUsingEncoding puts in front.
    const Case cases[] = {
        {str("plain"), NSASCIIStringEncoding, true, 5},
        {str("é"), NSASCIIStringEncoding, false, 0},
        {str("é"), NSISOLatin1StringEncoding, true, 1},
        {str("é"), NSMacOSRomanStringEncoding, true, 1},
        {str("€"), NSISOLatin1StringEncoding, false, 0},
        {str("€"), NSMacOSRomanStringEncoding, true, 1},
        {str("日本"), NSMacOSRomanStringEncoding, false, 0},
        {str("日本"), NSUTF8StringEncoding, true, 6},
        {str("a😀"), NSUTF8StringEncoding, true, 5},
        {str("a😀"), NSUTF16StringEncoding, true, 6},
        {str("a😀"), NSMacOSRomanStringEncoding, false, 0},
        {str16(u"x\xD800y"), NSUTF8StringEncoding, false, 0},   // a lone surrogate
        {str16(u"x\xD800y"), NSUTF16StringEncoding, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.text) + " in " + std::to_string(c.encoding));
        // The separate ways of asking have to agree on each case: where the text cannot be
        // converted, the length is 0 and the data is null.
        EXPECT_EQ(c.text->canBeConvertedToEncoding(c.encoding), c.convertible);
        EXPECT_EQ(c.text->lengthOfBytesUsingEncoding(c.encoding), c.bytes);
        EXPECT_EQ(c.text->dataUsingEncoding(c.encoding) != nullptr, c.convertible);
        // UTF-8 is left out of the C string check. A lone surrogate has no UTF-8 data, yet
        // UTF8String still answers with a replacement character, so the two need not agree there.
        if (c.encoding != NSUTF8StringEncoding) {
            EXPECT_EQ(c.text->cStringUsingEncoding(c.encoding) != nullptr, c.convertible);
        }
    }
}

TEST(NSStringTest, LossyConversionUsesBaseLettersThenQuestionMarks)
{
    NSString* text = str("café 日 Ü");
    EXPECT_EQ(text->dataUsingEncoding(NSASCIIStringEncoding), nullptr);
    // With the lossy flag é and Ü fall back to their base letters, while 日 has none and becomes a
    // question mark. Without the flag, the line before, the same text gives null.
    NSData* lossy = text->dataUsingEncoding(NSASCIIStringEncoding, YES);
    ASSERT_NE(lossy, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(lossy->bytes()), lossy->length()), "cafe ? U");
    // A lone surrogate has no UTF-8 form; UTF8String gives U+FFFD rather than failing.
    EXPECT_EQ(utf8(str16(u"a\xDC00")), "a\xEF\xBF\xBD");
}

TEST(NSStringTest, InvalidUTF8GivesNil)
{
    struct Case {
        const char* name;
        const char* bytes;
    };
    // Each entry breaks one rule of UTF-8. C0 AF would decode to 0x2F, which fits in one byte; ED
    // A0 80 would be U+D800, a surrogate; F4 90 80 80 would be 0x110000, one past the last code
    // point. Being lenient with one of them would let two byte sequences mean the same text or
    // produce units that cannot be written back.
    const Case invalid[] = {
        {"lone continuation", "a\x80"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"truncated", "ab\xE2\x82"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"byte FF", "\xFF"},
        {"missing continuation", "\xC3("},
    };
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString::stringWithUTF8String(c.bytes), nullptr);
        EXPECT_EQ(NSString::stringWithCString(c.bytes, NSUTF8StringEncoding), nullptr);
    }
    EXPECT_EQ(NSString::stringWithUTF8String(nullptr), nullptr);
    // The bytes decode to U+1F600. Less 0x10000 that leaves 0xF600, whose upper ten bits are 0x3D
    // and lower ten 0x200, giving the pair D83D, DE00.
    NSString* emoji = str("\xF0\x9F\x98\x80!");
    ASSERT_NE(emoji, nullptr);
    EXPECT_EQ(emoji->length(), 3u);   // a surrogate pair and "!"
    EXPECT_EQ(emoji->characterAtIndex(0), 0xD83D);
    EXPECT_EQ(emoji->characterAtIndex(1), 0xDE00);
    EXPECT_EQ(str("\xEF\xBB\xBFhi")->length(), 2u);   // a UTF-8 byte-order mark is dropped
}

TEST(NSStringTest, UTF16DataCarriesAByteOrderMark)
{
    // Plain UTF-16 data is written little-endian behind the mark FF FE. The encoding that names
    // its byte order writes no mark, so the same two characters take 4 bytes rather than 6.
    EXPECT_EQ(bytesOf(str("hé")->dataUsingEncoding(NSUTF16StringEncoding)),
              (std::vector<uint8_t>{0xFF, 0xFE, 'h', 0, 0xE9, 0}));
    EXPECT_EQ(bytesOf(str("hé")->dataUsingEncoding(NSUTF16BigEndianStringEncoding)),
              (std::vector<uint8_t>{0, 'h', 0, 0xE9}));

    struct Case {
        std::vector<uint8_t> bytes;
        NSStringEncoding encoding;
        const char* text;   // nullptr: not valid
    };
    const Case cases[] = {
        {{0xFF, 0xFE, 'h', 0, 'i', 0}, NSUTF16StringEncoding, "hi"},
        {{0xFE, 0xFF, 0, 'h', 0, 'i'}, NSUTF16StringEncoding, "hi"},
        {{0, 'h', 0, 'i'}, NSUTF16StringEncoding, "hi"},   // no mark: big-endian
        {{'h', 0, 'i', 0}, NSUTF16LittleEndianStringEncoding, "hi"},
        {{0, 'h', 0}, NSUTF16StringEncoding, nullptr},
        {{'a', 0xE9}, NSISOLatin1StringEncoding, "aé"},
        {{'a', 0xE9}, NSASCIIStringEncoding, nullptr},
        {{'a', '\\', 'u', '0', '0', 'e', '9'}, NSNonLossyASCIIStringEncoding, "aé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "invalid");
        CFRef<CFStringRef> made =
            CFRef<CFStringRef>::adopt(NSString::createWithBytes(c.bytes.data(), c.bytes.size(), c.encoding));
        // Cases without a text expect creation to fail, and must leave the loop here because the
        // assertion below would end the whole test.
        if (!c.text) {
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(utf8(made), c.text);
    }
    // The backslash itself is doubled, so that a decoder can tell a literal one from the start of
    // an escape.
    EXPECT_EQ(bytesOf(str("é\\")->dataUsingEncoding(NSNonLossyASCIIStringEncoding)),
              (std::vector<uint8_t>{'\\', 'u', '0', '0', 'e', '9', '\\', '\\'}));
}

TEST(NSStringTest, CStringsAreCachedPerEncodingAndFollowMutations)
{
    NSString* text = str("é");
    const char* first = text->UTF8String();
    // The same address on a second call shows that the converted bytes are kept, not built anew.
    EXPECT_EQ(text->UTF8String(), first);
    const char* roman = text->cStringUsingEncoding(NSMacOSRomanStringEncoding);
    // Asking for a second encoding must not disturb the first buffer: roman and latin are read
    // together below, and first is read again after both.
    const char* latin = text->cStringUsingEncoding(NSISOLatin1StringEncoding);
    ASSERT_NE(roman, nullptr);
    ASSERT_NE(latin, nullptr);
    EXPECT_STREQ(roman, "\x8E");
    EXPECT_STREQ(latin, "\xE9");
    EXPECT_EQ(text->cStringUsingEncoding(NSMacOSRomanStringEncoding), roman);
    EXPECT_STREQ(first, "\xC3\xA9");

    NSMutableString* mutableText = NSMutableString::stringWithString("ab"_ns);
    // Both caches are filled before the edit on purpose. If an edit forgot to drop one of them,
    // the checks after appendString would still see "ab".
    EXPECT_STREQ(mutableText->UTF8String(), "ab");
    EXPECT_STREQ(mutableText->cStringUsingEncoding(NSASCIIStringEncoding), "ab");
    mutableText->appendString("c"_ns);
    EXPECT_STREQ(mutableText->UTF8String(), "abc");
    EXPECT_STREQ(mutableText->cStringUsingEncoding(NSASCIIStringEncoding), "abc");
    mutableText->appendString("é"_ns);
    // Once é is in the text there is no ASCII form, and the answer must be null rather than the
    // "abc" cached a moment ago.
    EXPECT_EQ(mutableText->cStringUsingEncoding(NSASCIIStringEncoding), nullptr);

    // Room for three characters and the closing zero, so "abc" just fits and "abcd" does not.
    char buffer[4];
    EXPECT_TRUE(str("abc")->getCString(buffer, 4, NSASCIIStringEncoding));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_FALSE(str("abcd")->getCString(buffer, 4, NSASCIIStringEncoding));   // no room for the zero
    EXPECT_FALSE(str("é")->getCString(buffer, 4, NSASCIIStringEncoding));
}

TEST(NSStringTest, CStringCachesAreSafeAcrossThreads)
{
    CFRef<CFStringRef> text = CFRef<CFStringRef>::adopt(new NSString(QStringLiteral("shared text é")));
    // Sized before the threads start. Each thread writes only its own index, so the vectors need
    // no lock and are never moved while in use.
    std::vector<const char*> utf8Pointers(8), romanPointers(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            utf8Pointers[i] = text->UTF8String();
            romanPointers[i] = text->cStringUsingEncoding(NSMacOSRomanStringEncoding);
        });
    // The joins must come before the checks, which read what the threads wrote.
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 0; i < 8; ++i) {
        // The threads must end up with one shared UTF-8 buffer, so the addresses are compared. For
        // Mac Roman only the contents are checked.
        EXPECT_EQ(utf8Pointers[i], utf8Pointers[0]);
        EXPECT_STREQ(romanPointers[i], "shared text \x8E");
    }
}

// --- Characters, equality, copies ----------------------------------------------

TEST(NSStringTest, LengthsCountUTF16Units)
{
    NSString* text = str("a😀é");
    EXPECT_EQ(text->length(), 4u);
    UniChar units[4];
    text->getCharacters(units, NSMakeRange(0, 4));
    EXPECT_EQ(units[1], 0xD83D);
    EXPECT_EQ(units[3], 0x00E9);
    EXPECT_THROW(text->characterAtIndex(4), NSException);
    // The range ends at 2 + 3 = 5, one past the four units. An index equal to the length, as in
    // the line above, is out of range too.
    EXPECT_THROW(text->getCharacters(units, NSMakeRange(2, 3)), NSException);
    // The first two units are "a" and half of the emoji. Making a string from units does not look
    // for broken pairs, so it has length 2.
    EXPECT_EQ(NSString::stringWithCharacters(units, 2)->length(), 2u);
    EXPECT_EQ(NSString::string()->length(), 0u);
}

TEST(NSStringTest, ComposedCharacterSequencesAreWholeGraphemes)
{
    struct Case {
        const char* text;
        NSUInteger index;
        NSRange expected;
    };
    // Indexes and ranges are in UTF-16 units. The two flags take four units each, so index 5 falls
    // in the second, {4, 4}. Woman, joiner and girl take 2 + 1 + 2 units, and index 3 inside the
    // girl still gives the whole sequence, {0, 5}. The second literal is split before "b" because
    // the hex escape would otherwise swallow that letter as another digit.
    const Case cases[] = {
        {"abc", 1, {1, 1}},
        {"a\xF0\x9F\x98\x80"
         "b",
         2,
         {1, 2}},   // the low half of a surrogate pair
        {"e\xCC\x81\xCC\xA3x", 2, {0, 3}},   // e with two combining marks
        {"x\r\ny", 1, {1, 2}},   // CR LF is one
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 3, {0, 5}},   // woman ZWJ girl
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 2, {0, 4}},   // thumbs up, skin tone
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 5, {4, 4}},   // DE FR
        {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 1, {0, 3}},   // Hangul jamo L V T
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NSRange got = str(c.text)->rangeOfComposedCharacterSequenceAtIndex(c.index);
        EXPECT_EQ(got.location, c.expected.location);
        EXPECT_EQ(got.length, c.expected.length);
    }
    EXPECT_THROW(str("ab")->rangeOfComposedCharacterSequenceAtIndex(2), NSException);
    // A virama stays with its consonant (newer Unicode also joins the conjunct to what follows).
    const NSRange virama = str("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87")
                               ->rangeOfComposedCharacterSequenceAtIndex(3);
    // The virama is unit 3 and its consonant unit 2, so the range must start at 2 and reach at
    // least 4. Only a lower bound is set, since the end depends on the Unicode version.
    EXPECT_EQ(virama.location, 2u);
    EXPECT_GE(virama.location + virama.length, 4u);

    // Far into a long run of flags, pairs still count from the run's start.
    std::string flags = "x";
    for (int i = 0; i < 100; ++i)
        flags += "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";   // DE
    // The run is 401 units long: the "x", then 100 flags of four units, starting at 1, 5, 9 and so
    // on. Index 300 belongs to the flag at 297, and index 302 to the one at 301. Pairing from the
    // wrong end of the run, or from a cut-off point inside it, would join the halves of
    // neighbouring flags.
    NSString* run = str(flags.c_str());
    for (NSUInteger index : {1u, 300u, 302u, 399u, 400u}) {
        SCOPED_TRACE(index);
        const NSRange got = run->rangeOfComposedCharacterSequenceAtIndex(index);
        EXPECT_EQ(got.length, 4u);
        EXPECT_EQ((got.location - 1) % 4, 0u);
        EXPECT_LE(got.location, index);
        EXPECT_GT(got.location + got.length, index);
    }
    // Walking a text character by character covers it.
    NSString* mixed = str("Gr\xC3\xBC\xC3\x9F"
                          "e \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB e\xCC\x81 \xD7\xA9\xD7\x9C");
    // The twelve steps are the five letters of "Grüße", a space, the joined emoji, a space, the e
    // with its accent, a space and two Hebrew letters. A range that starts anywhere but at the
    // current position stops the test, since the rest of the walk would mean nothing.
    NSUInteger at = 0, steps = 0;
    while (at < mixed->length()) {
        const NSRange got = mixed->rangeOfComposedCharacterSequenceAtIndex(at);
        ASSERT_EQ(got.location, at);
        at += got.length;
        ++steps;
    }
    EXPECT_EQ(steps, 12u);
}

// Equality is stricter than compare, which by default calls é and e with a combining accent the
// same. Code that needs canonical equivalence has to use compare, not isEqual. A mutable and an
// immutable string with the same units are equal in both directions and so must hash alike.
TEST(NSStringTest, EqualityIsLiteralAcrossKindsAndHashFollowsIt)
{
    NSString* plain = str("abc");
    NSMutableString* mutableText = NSMutableString::stringWithString("abc"_ns);
    EXPECT_TRUE(plain->isEqual(mutableText));
    EXPECT_TRUE(mutableText->isEqual(plain));
    EXPECT_TRUE(plain->isEqual("abc"_ns));
    EXPECT_EQ(plain->hash(), mutableText->hash());
    EXPECT_EQ(plain->hash(), "abc"_ns->hash());
    EXPECT_FALSE(plain->isEqual(str("abd")));
    EXPECT_FALSE(plain->isEqual(nullptr));
    EXPECT_FALSE(plain->isEqualToString(nullptr));
    // Canonically equivalent but different units: not equal.
    EXPECT_FALSE(str("é")->isEqual(str("e\xCC\x81")));
    EXPECT_EQ(plain->cfTypeID(), kCFTypeIDString);
    EXPECT_EQ(mutableText->cfTypeID(), kCFTypeIDString);
}

TEST(NSStringTest, CopiesFollowMutability)
{
    NSString* plain = NSString::stringWithQString(QStringLiteral("text"));
    // The count is read rather than assumed, because only the difference made by copy matters
    // here.
    NSUInteger count = plain->retainCount();
    NSString* copy = plain->copy();
    EXPECT_EQ(copy, plain);
    EXPECT_EQ(plain->retainCount(), count + 1);
    copy->release();

    NSMutableString* mutableText = NSMutableString::stringWithString("text"_ns);
    NSString* frozen = mutableText->copy();
    EXPECT_NE(frozen, mutableText);
    EXPECT_TRUE(frozen->isMemberOfClass(NSString::classObject()));
    mutableText->appendString("!"_ns);
    EXPECT_EQ(utf8(frozen), "text");
    // This call also adds a reference to frozen, which is why two releases follow: one for the
    // first copy and one for this one.
    EXPECT_EQ(frozen->copy(), frozen);   // an immutable copy copies as itself
    frozen->release();
    frozen->release();

    NSMutableString* thawed = plain->mutableCopy();
    thawed->appendString("?"_ns);
    EXPECT_EQ(utf8(plain), "text");
    EXPECT_EQ(utf8(thawed), "text?");
    thawed->release();

    // The copy form returns a reference that the caller must release, while description() below
    // returns the same object with nothing to release.
    NSString* description = plain->copyDescription();
    EXPECT_EQ(description, plain);
    description->release();
    EXPECT_EQ(plain->description(), plain);
}

TEST(NSStringTest, MethodsAnswerByName)
{
    NSString* text = str("abc");
    EXPECT_EQ(reinterpret_cast<intptr_t>(text->performSelector(sel_registerName("length"))), 3);
    // The negative result has to survive the trip through a pointer-sized return value with its
    // sign, so it is read back as a signed integer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(text->performSelector(sel_registerName("compare:"), str("abd"))), -1);
    auto* upper = static_cast<NSString*>(text->performSelector(sel_registerName("uppercaseString")));
    EXPECT_EQ(utf8(upper), "ABC");
    // The edit methods are registered on the mutable class only, so an immutable string must not
    // claim to have them.
    EXPECT_TRUE(NSMutableString::string()->respondsToSelector(sel_registerName("appendString:")));
    EXPECT_FALSE(text->respondsToSelector(sel_registerName("appendString:")));
}

// --- Formatting ----------------------------------------------------------------

TEST(NSStringTest, FormatHandlesPrintfConversionsAndObjects)
{
    NSObject* object = NSAutorelease(new NSObject);
    struct Case {
        NSString* got;
        std::string expected;
    };
    // Narrow lengths cut the value down: 300 as %hhd is 300 - 256 = 44, and 70000 as %hu is 70000
    // - 65536 = 4464. The byte 8E is not valid UTF-8 on its own and comes out as é, its Mac Roman
    // reading. A star takes its width from the arguments, and a negative one, here -3, means
    // left-aligned in 3. Numbered arguments can be used twice and in another order. Null prints as
    // "(null)" for strings and objects but as 0x0 for pointers.
    const Case cases[] = {
        {NSString::stringWithFormat("%d|%5d|%-5d|%05d|%+d|%i", 42, 42, 42, 42, 42, -3), "42|   42|42   |00042|+42|-3"},
        {NSString::stringWithFormat("%u %x %X %o %#x", 4294967295u, 255, 255, 8, 255), "4294967295 ff FF 10 0xff"},
        {NSString::stringWithFormat("%ld %lld %lu %zu %hhd %hu", -5L, -6LL, 7UL, size_t(8), 300, 70000),
         "-5 -6 7 8 44 4464"},
        {NSString::stringWithFormat("%jd %td %qd", intmax_t(-3), ptrdiff_t(4), 5LL), "-3 4 5"},
        {NSString::stringWithFormat("%.2f %e %g %5.1f %Lf", 3.14159, 1234.5, 0.0001, 2.26, 1.5L),
         "3.14 1.234500e+03 0.0001   2.3 1.500000"},
        {NSString::stringWithFormat("%s|%s|%.3s|%-6s|%s", "café", static_cast<const char*>(nullptr), "abcdef", "ab",
                                    "\x8E"),
         "café|(null)|abc|ab    |é"},
        {NSString::stringWithFormat("%@ and %@", "x"_ns, static_cast<NSObject*>(nullptr)), "x and (null)"},
        {NSString::stringWithFormat("%5@|%-5@|", "ab"_ns, "cd"_ns), "   ab|cd   |"},
        {NSString::stringWithFormat("%p %p", static_cast<void*>(nullptr), reinterpret_cast<void*>(0x1f)), "0x0 0x1f"},
        {NSString::stringWithFormat("100%% %c%C", 'A', 0x20AC), "100% A€"},
        {NSString::stringWithFormat("%2$@ %1$@ %2$@", "a"_ns, "b"_ns), "b a b"},
        {NSString::stringWithFormat("%2$d-%1$s", "one", 2), "2-one"},
        {NSString::stringWithFormat("%*d|%-*d|%.*f|%*d", 4, 7, 3, 8, 1, 2.26, -3, 1), "   7|8  |2.3|1  "},
        {NSString::stringWithFormat("%S", u"wide"), "wide"},
        {NSString::stringWithFormat("a%yb%"), "a%yb%"},   // unknown conversions stay as written
        {NSString::stringWithFormat("%@", str("日本")), "日本"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(utf8(c.got), c.expected);
    }
    // The object's address is unknown beforehand, so only the start is compared. The first angle
    // bracket comes from the format, the second from the description.
    EXPECT_TRUE(NSString::stringWithFormat("<%@>", object)->hasPrefix("<<NSObject: 0x"_ns));

    NSMutableString* built = NSMutableString::string();
    built->appendFormat("%d-%@", 1, "x"_ns);
    built->appendFormat("%s", "!");
    EXPECT_EQ(utf8(built), "1-x!");
    EXPECT_EQ(utf8(str("n=")->stringByAppendingFormat("%03d", 7)), "n=007");
    CFRef<CFStringRef> owned = CFRef<CFStringRef>::adopt(NSString::createWithFormat("%d", 5));
    // The create form returns an object with a single reference, and the wrapper takes over
    // exactly that one.
    EXPECT_EQ(owned->retainCount(), 1u);
}

// --- Comparing and finding -------------------------------------------------------

TEST(NSStringTest, CompareOptions)
{
    struct Case {
        const char* a;
        const char* b;
        NSStringCompareOptions options;
        NSComparisonResult expected;
    };
    // Plain order puts "file2" after "file10" because 2 is greater than 1 as a character; the
    // numeric option compares 2 with 10 instead. The underscore sorts before "a" only because
    // folding goes to lower case, as it would come after a capital A. With forced ordering, "Abc"
    // and "abc" tie when case is ignored, and the tie is then broken by the units themselves.
    const Case cases[] = {
        {"abc", "abd", 0, NSOrderedAscending},
        {"abc", "ABC", 0, NSOrderedDescending},
        {"abc", "ABC", NSCaseInsensitiveSearch, NSOrderedSame},
        {"_", "a", NSCaseInsensitiveSearch, NSOrderedAscending},   // folds to lower case
        {"file2", "file10", 0, NSOrderedDescending},
        {"file2", "file10", NSNumericSearch, NSOrderedAscending},
        {"file010", "file10", NSNumericSearch, NSOrderedSame},
        {"v1.10.2", "v1.9.9", NSNumericSearch, NSOrderedDescending},
        {"é", "e\xCC\x81", 0, NSOrderedSame},   // canonical equivalence by default
        {"é", "e\xCC\x81", NSLiteralSearch, NSOrderedDescending},
        {"résumé", "resume", NSDiacriticInsensitiveSearch, NSOrderedSame},
        {"\xEF\xBC\xA1\xEF\xBC\xA2", "ab", NSWidthInsensitiveSearch | NSCaseInsensitiveSearch, NSOrderedSame},
        {"a", "ab", 0, NSOrderedAscending},
        {"", "", 0, NSOrderedSame},
        {"Abc", "abc", NSCaseInsensitiveSearch | NSForcedOrderingSearch, NSOrderedAscending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " options " + std::to_string(c.options));
        EXPECT_EQ(str(c.a)->compare(str(c.b), c.options), c.expected);
        // Swapping the two strings must flip the sign, and leaves a tie a tie. Sorting relies on
        // this.
        EXPECT_EQ(str(c.b)->compare(str(c.a), c.options), NSComparisonResult(-c.expected));
    }
    EXPECT_EQ(str("a")->compare(nullptr), NSOrderedDescending);
    // The range applies to the receiver alone: units 2 to 4 of "xxabc" are compared with the whole
    // of "abc". The next line's range ends at 5 in a text of 3, and raises.
    EXPECT_EQ(str("xxabc")->compare(str("abc"), 0, NSMakeRange(2, 3)), NSOrderedSame);
    EXPECT_THROW(str("abc")->compare(str("a"), 0, NSMakeRange(2, 3)), NSException);
    EXPECT_EQ(str("B")->caseInsensitiveCompare(str("a")), NSOrderedDescending);
    EXPECT_EQ(str("b")->localizedCaseInsensitiveCompare(str("B")), NSOrderedSame);
}

TEST(NSStringTest, RangeOfStringOptions)
{
    struct Case {
        const char* text;
        const char* needle;
        NSStringCompareOptions options;
        NSUInteger location;   // NSNotFound when absent
        NSUInteger length;
    };
    // Lengths are those of the text found, not of the needle: the composed "café" has 4 units but
    // covers 5 in decomposed text. An anchored search looks only at the start, or only at the end
    // when combined with backwards. The "e" is not found in a decomposed é because a match may not
    // split a character from its accent. An empty needle is never found.
    const Case cases[] = {
        {"hello world", "o", 0, 4, 1},
        {"hello world", "o", NSBackwardsSearch, 7, 1},
        {"hello", "HEL", NSCaseInsensitiveSearch, 0, 3},
        {"hello", "HEL", 0, NSNotFound, 0},
        {"hello", "ell", NSAnchoredSearch, NSNotFound, 0},
        {"hello", "hel", NSAnchoredSearch, 0, 3},
        {"hello", "llo", NSAnchoredSearch | NSBackwardsSearch, 2, 3},
        {"hello", "hel", NSAnchoredSearch | NSBackwardsSearch, NSNotFound, 0},
        {"hello", "", 0, NSNotFound, 0},
        {"hi", "high", 0, NSNotFound, 0},
        {"cafe\xCC\x81 ok", "café", 0, 0, 5},   // decomposed text, composed needle
        {"cafe\xCC\x81 ok", "café", NSLiteralSearch, NSNotFound, 0},
        {"café", "e", 0, NSNotFound, 0},   // only whole characters match
        {"cafe\xCC\x81", "e", 0, NSNotFound, 0},
        {"café", "E", NSDiacriticInsensitiveSearch | NSCaseInsensitiveSearch, 3, 1},
        {"a😀b", "b", 0, 3, 1},
        {"a😀b", "😀", 0, 1, 2},
        {"ÉCOLE école", "école", NSCaseInsensitiveSearch | NSBackwardsSearch, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle + " options " + std::to_string(c.options));
        NSRange found = str(c.text)->rangeOfString(str(c.needle), c.options);
        EXPECT_EQ(found.location, c.location);
        EXPECT_EQ(found.length, c.length);
    }
    // Locations count from the start of the whole string even when the search is limited: the
    // range covers units 5 to 10, and the "o" is reported at 7. The next search fails because "lo"
    // needs unit 4, which lies outside its range.
    NSRange limited = str("hello world")->rangeOfString(str("o"), 0, NSMakeRange(5, 6));
    EXPECT_EQ(limited.location, 7u);
    EXPECT_EQ(str("hello")->rangeOfString(str("lo"), 0, NSMakeRange(0, 4)).location, NSNotFound);
    EXPECT_THROW(str("abc")->rangeOfString(nullptr), NSException);
}

// Here case is ignored without any option, unlike in rangeOfString. A null or empty needle is
// simply not contained, whereas rangeOfString raises on null.
TEST(NSStringTest, ContainsStringIgnoresCase)
{
    EXPECT_TRUE(str("Hello World")->containsString(str("WORLD")));
    EXPECT_TRUE(str("Straße")->containsString(str("STRA")));
    EXPECT_FALSE(str("Hello")->containsString(str("")));
    EXPECT_FALSE(str("Hello")->containsString(nullptr));
    EXPECT_FALSE(str("Hello")->containsString(str("help")));
    EXPECT_TRUE(str("Résumé")->hasPrefix(str("Ré")));
    EXPECT_FALSE(str("Résumé")->hasPrefix(str("ré")));   // prefixes are literal
    EXPECT_FALSE(str("abc")->hasPrefix(str("")));
    EXPECT_TRUE(str("abc")->hasSuffix(str("bc")));
    EXPECT_FALSE(str("abc")->hasSuffix(nullptr));
}

// --- Derived strings and edits ---------------------------------------------------

TEST(NSStringTest, DerivedStrings)
{
    NSString* text = str("Hello, World");
    EXPECT_EQ(utf8(text->substringFromIndex(7)), "World");
    EXPECT_EQ(utf8(text->substringToIndex(5)), "Hello");
    EXPECT_EQ(utf8(text->substringWithRange(NSMakeRange(7, 3))), "Wor");
    // The text has 12 units. Starting at 12 is allowed and gives an empty string, while 13 raises.
    EXPECT_EQ(utf8(text->substringFromIndex(12)), "");
    EXPECT_THROW(text->substringFromIndex(13), NSException);
    EXPECT_THROW(text->substringWithRange(NSMakeRange(10, 3)), NSException);
    EXPECT_EQ(utf8(text->stringByAppendingString(str("!"))), "Hello, World!");
    EXPECT_THROW(text->stringByAppendingString(nullptr), NSException);
    EXPECT_EQ(utf8(text->stringByReplacingOccurrencesOfString(str("o"), str("0"))), "Hell0, W0rld");
    // Only the first five units are searched, so the "l" in "World" stays.
    EXPECT_EQ(utf8(text->stringByReplacingOccurrencesOfString(str("L"), str("_"), NSCaseInsensitiveSearch,
                                                              NSMakeRange(0, 5))),
              "He__o, World");
    // An empty target matches nowhere, so the text comes back unchanged instead of gaining an "x"
    // between letters.
    EXPECT_EQ(utf8(text->stringByReplacingOccurrencesOfString(str(""), str("x"))), "Hello, World");
    EXPECT_EQ(utf8(text->stringByReplacingCharactersInRange(NSMakeRange(0, 5), str("Bye"))), "Bye, World");
    EXPECT_EQ(utf8(str(" \t\n x y \r\n")->stringByTrimmingWhitespace()), "x y");
    // Upper-casing can lengthen the text: ß becomes SS, turning 6 characters into 7. Code must not
    // assume equal lengths.
    EXPECT_EQ(utf8(str("straße")->uppercaseString()), "STRASSE");
    EXPECT_EQ(utf8(str("ÀBC")->lowercaseString()), "àbc");
    // Words start after white space only, so "bar" behind the hyphen stays small, while "él"
    // behind the tab gets a capital. The other letters are lowered, as in "wORLD".
    EXPECT_EQ(utf8(str("hello wORLD foo-bar\tél")->capitalizedString()), "Hello World Foo-bar\tÉl");
}

// Every hit of one replacement is found in one look at the text: the
// results must be those of a search started again after each hit.
TEST(NSStringTest, ReplacingEveryOccurrenceKeepsTheSearchOptions)
{
    struct Case {
        const char* name;
        const char* text;
        const char* target;
        NSStringCompareOptions options;
        const char* expected;
    };
    // The search direction shows where hits overlap. In "aaa" the target "aa" fits at 0 and at 1:
    // forwards takes 0 and leaves the last letter, "Xa", while backwards takes 1 and leaves the
    // first, "aX". An anchored search replaces a single hit, even though another follows directly.
    const Case cases[] = {
        {"canonically equal forms", "e\u0301 \u00e9 e\u0301x", "\u00e9", 0, "X X Xx"},
        {"only whole characters", "e\u0301e", "e", 0, "e\u0301X"},
        {"literal units only", "e\u0301 \u00e9", "\u00e9", NSLiteralSearch, "e\u0301 X"},
        {"decomposed text at the start only", "\u00e9 aa aa", "a", 0, "\u00e9 XX XX"},
        {"from the end", "aaa", "aa", NSBackwardsSearch, "aX"},
        {"from the start", "aaa", "aa", 0, "Xa"},
        {"from the end, decomposed", "\u00e9\u00e9\u00e9", "e\u0301e\u0301", NSBackwardsSearch, "\u00e9X"},
        {"width-insensitive", "\uff21A\uff41", "A", NSWidthInsensitiveSearch | NSCaseInsensitiveSearch, "XXX"},
        {"anchored takes one", "abab", "ab", NSAnchoredSearch, "Xab"},
        {"anchored at the end", "abab", "ab", NSAnchoredSearch | NSBackwardsSearch, "abX"},
        {"diacritics ignored", "\u00e9e\u0301e", "e", NSDiacriticInsensitiveSearch, "XXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSString* text = str(c.text);
        NSString* replaced = text->stringByReplacingOccurrencesOfString(str(c.target), str("X"), c.options,
                                                                        NSMakeRange(0, text->length()));
        EXPECT_EQ(utf8(replaced), c.expected);
        // The edit in place must give the same text as the method that returns a new string, so it
        // is compared with that result. mutableCopy hands over a reference, hence the release
        // below.
        NSMutableString* mutableText = text->mutableCopy();
        mutableText->replaceOccurrencesOfString(str(c.target), str("X"), c.options, NSMakeRange(0, text->length()));
        EXPECT_TRUE(mutableText->isEqualToString(replaced));
        mutableText->release();
    }
}

TEST(NSStringTest, ComponentsSeparatedByString)
{
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> expected;
    };
    // Each separator adds one piece, so three commas in "a,b,,c" give four, one of them empty, and
    // a comma at the end leaves an empty last piece. Empty text still gives one empty piece, not
    // an empty array. An empty separator splits nothing.
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}}, {"a,b,", ",", {"a", "b", ""}}, {"", ",", {""}}, {"abc", ",", {"abc"}},
        {"a::b", "::", {"a", "b"}},           {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(strings(str(c.text)->componentsSeparatedByString(str(c.separator))), c.expected);
    }
}

TEST(NSStringTest, MutableEdits)
{
    NSMutableString* text = NSMutableString::stringWithCapacity(8);
    text->appendString(str("world"));
    text->insertString(str("hello "), 0);
    text->appendQString(QStringLiteral("!"));
    EXPECT_EQ(utf8(text), "hello world!");
    // Takes out the six units of " world", from the space at 5 up to but not including the
    // exclamation mark.
    text->deleteCharactersInRange(NSMakeRange(5, 6));
    EXPECT_EQ(utf8(text), "hello!");
    text->replaceCharactersInRange(NSMakeRange(0, 1), str("J"));
    EXPECT_EQ(utf8(text), "Jello!");
    // Inserting at an index equal to the length is allowed and appends.
    text->insertString(str("?"), text->length());
    EXPECT_EQ(utf8(text), "Jello!?");
    text->setString(str("a-b-c-d"));
    EXPECT_EQ(text->replaceOccurrencesOfString(str("-"), str("+"), 0, NSMakeRange(0, text->length())), 3u);
    EXPECT_EQ(utf8(text), "a+b+c+d");

    struct Case {
        const char* text;
        const char* target;
        const char* replacement;
        NSStringCompareOptions options;
        NSRange range;   // location NSNotFound: the whole string
        const char* expected;
        NSUInteger count;
    };
    // With the range {1, 2} only the middle two letters of "aaaa" change. In "a.b" the replacement
    // contains the target itself; inserted text is not searched again, so the count is 1 and the
    // edit ends.
    const Case cases[] = {
        {"Foo foo FOO", "foo", "x", NSCaseInsensitiveSearch, {NSNotFound, 0}, "x x x", 3},
        {"aaaa", "a", "b", 0, {1, 2}, "abba", 2},
        {"aaa", "aa", "b", 0, {NSNotFound, 0}, "ba", 1},
        {"aaa", "aa", "b", NSBackwardsSearch, {NSNotFound, 0}, "ab", 1},
        {"abab", "ab", "x", NSAnchoredSearch, {NSNotFound, 0}, "xab", 1},
        {"abc", "z", "y", 0, {NSNotFound, 0}, "abc", 0},
        {"a.b", ".", "..", 0, {NSNotFound, 0}, "a..b", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" / ") + c.target);
        NSMutableString* edited = NSMutableString::stringWithString(str(c.text));
        // NSNotFound as a location stands for the whole string and can be resolved only here, once
        // the string and its length exist.
        NSRange range = c.range.location == NSNotFound ? NSMakeRange(0, edited->length()) : c.range;
        EXPECT_EQ(edited->replaceOccurrencesOfString(str(c.target), str(c.replacement), c.options, range), c.count);
        EXPECT_EQ(utf8(edited), c.expected);
    }

    EXPECT_THROW(text->deleteCharactersInRange(NSMakeRange(5, 5)), NSException);
    EXPECT_THROW(text->insertString(str("x"), 99), NSException);
    EXPECT_THROW(text->appendString(nullptr), NSException);
    EXPECT_THROW(text->replaceCharactersInRange(NSMakeRange(0, 1), nullptr), NSException);
    // The text has 7 units, so a range ending at 10 and an index of 99 are both out of bounds.
    // After the four failed edits it must be just as before: a rejected edit leaves no partial
    // change.
    EXPECT_EQ(utf8(text), "a+b+c+d");
}

// --- Numeric values --------------------------------------------------------------

TEST(NSStringTest, NumericValues)
{
    struct Case {
        const char* text;
        int intValue;
        double doubleValue;
        bool boolValue;
    };
    // Parsing skips leading white space, reads as far as the text makes sense and ignores the
    // rest. "1e3" is 1 as an int, which stops at the letter, but 1000 as a double; "1e" has no
    // exponent digits and stays 1. "0x1F" stops after its zero. "YES" and "true" are true though
    // their number is 0, while ".5" is false though its double is not zero. Ints beyond the range
    // stop at INT_MAX or INT_MIN instead of wrapping.
    const Case cases[] = {
        {"  42abc", 42, 42.0, true},
        {"-17", -17, -17.0, true},
        {"+8", 8, 8.0, true},
        {"abc", 0, 0.0, false},
        {"", 0, 0.0, false},
        {"3.75", 3, 3.75, true},
        {"\t\n 12", 12, 12.0, true},
        {"1e3", 1, 1000.0, true},
        {"1e", 1, 1.0, true},
        {".5", 0, 0.5, false},
        {"0", 0, 0.0, false},
        {"007", 7, 7.0, true},
        {"YES", 0, 0.0, true},
        {"true", 0, 0.0, true},
        {"no", 0, 0.0, false},
        {"0x1F", 0, 0.0, false},
        {"- 5", 0, 0.0, false},
        {"2147483647", INT_MAX, 2147483647.0, true},
        {"99999999999", INT_MAX, 99999999999.0, true},
        {"-99999999999", INT_MIN, -99999999999.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NSString* text = str(c.text);
        EXPECT_EQ(text->intValue(), c.intValue);
        EXPECT_DOUBLE_EQ(text->doubleValue(), c.doubleValue);
        EXPECT_EQ(text->boolValue(), c.boolValue);
    }
    // The wider type holds the value that intValue clamps. It clamps at its own limit in turn, as
    // the 20-digit number shows.
    EXPECT_EQ(str("99999999999")->longLongValue(), 99999999999LL);
    EXPECT_EQ(str("-99999999999999999999")->longLongValue(), LLONG_MIN);
    EXPECT_EQ(str("123456789012")->integerValue(), 123456789012L);
    EXPECT_FLOAT_EQ(str("0.25")->floatValue(), 0.25f);
    // A double that is too large becomes infinity rather than the largest finite value, unlike the
    // integer results.
    EXPECT_TRUE(std::isinf(str("1e999")->doubleValue()));
}

// --- Paths -----------------------------------------------------------------------

TEST(NSStringTest, PathComponentRules)
{
    struct Case {
        const char* path;
        const char* last;
        const char* extension;
        const char* deletingLast;
        const char* deletingExtension;
    };
    // Slashes at the end do not count, so "/tmp/" behaves like "/tmp". A dot starts an extension
    // only with a name before it and text after it, so ".bashrc" and "name." have none and are
    // left whole. "/scratch..tiff" loses just ".tiff" and keeps its first dot. Deleting the last
    // component of a bare name gives an empty string, but from "/" it gives "/" again.
    const Case cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch"},
        {"/tmp/scratch", "scratch", "", "/tmp", "/tmp/scratch"},
        {"/tmp/", "tmp", "", "/", "/tmp"},
        {"/tmp", "tmp", "", "/", "/tmp"},
        {"/a/b/", "b", "", "/a", "/a/b"},
        {"scratch///", "scratch", "", "", "scratch"},
        {"/", "/", "", "/", "/"},
        {"//", "/", "", "/", "/"},
        {"", "", "", "", ""},
        {"a.tar.gz", "a.tar.gz", "gz", "", "a.tar"},
        {".bashrc", ".bashrc", "", "", ".bashrc"},
        {"/tmp/.hidden", ".hidden", "", "/tmp", "/tmp/.hidden"},
        {"/scratch..tiff", "scratch..tiff", "tiff", "/", "/scratch."},
        {"scratch.bundle/", "scratch.bundle", "bundle", "", "scratch"},
        {"name.", "name.", "", "", "name."},
        {"/tmp/dir.d/file", "file", "", "/tmp/dir.d", "/tmp/dir.d/file"},
        {"//a//b", "b", "", "/a", "/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NSString* path = str(c.path);
        EXPECT_EQ(utf8(path->lastPathComponent()), c.last);
        EXPECT_EQ(utf8(path->pathExtension()), c.extension);
        EXPECT_EQ(utf8(path->stringByDeletingLastPathComponent()), c.deletingLast);
        EXPECT_EQ(utf8(path->stringByDeletingPathExtension()), c.deletingExtension);
    }
}

TEST(NSStringTest, PathAppendingRules)
{
    struct Case {
        const char* base;
        const char* component;
        const char* expected;
    };
    // The parts are joined with exactly one slash whatever either side brings, and runs of slashes
    // inside them shrink to one. An empty component adds nothing but still tidies the base:
    // "/tmp/" becomes "/tmp".
    const Case components[] = {
        {"/tmp", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/tmp/", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/", "scratch.tiff", "/scratch.tiff"},
        {"", "scratch.tiff", "scratch.tiff"},
        {"/tmp//", "a//b/", "/tmp/a/b"},
        {"/tmp", "", "/tmp"},
        {"/tmp/", "", "/tmp"},
        {"/tmp", "/x", "/tmp/x"},
        {"a", "b", "a/b"},
        {"/", "", "/"},
        {"", "", ""},
    };
    for (const Case& c : components) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.component);
        EXPECT_EQ(utf8(str(c.base)->stringByAppendingPathComponent(str(c.component))), c.expected);
    }
    // The extension is added behind an existing one, not put in its place, and slashes at the end
    // of the base go first: "/tmp/" gives "/tmp.tiff". The result is null, shown as "<nil>", when
    // the extension contains a slash or the base has no name to carry it, as with "" and "/".
    const Case extensions[] = {
        {"/tmp/scratch.old", "tiff", "/tmp/scratch.old.tiff"},
        {"/tmp/scratch.", "tiff", "/tmp/scratch..tiff"},
        {"/tmp/", "tiff", "/tmp.tiff"},
        {"scratch", "tiff", "scratch.tiff"},
        {"scratch", "a/b", "<nil>"},
        {"", "tiff", "<nil>"},
        {"/", "tiff", "<nil>"},
    };
    for (const Case& c : extensions) {
        SCOPED_TRACE(std::string(c.base) + " . " + c.component);
        EXPECT_EQ(utf8(str(c.base)->stringByAppendingPathExtension(str(c.component))), c.expected);
    }
    EXPECT_THROW(str("/tmp")->stringByAppendingPathComponent(nullptr), NSException);
}

TEST(NSStringTest, PathComponentsSplitAndJoin)
{
    struct Case {
        const char* path;
        std::vector<std::string> components;
    };
    // A slash at the start and one at the end both become a component of their own, so the array
    // can tell "/usr/bin/" from "/usr/bin". Doubled slashes in the middle add nothing.
    const Case cases[] = {
        {"tmp/scratch", {"tmp", "scratch"}},
        {"/tmp/scratch", {"/", "tmp", "scratch"}},
        {"/usr/bin/", {"/", "usr", "bin", "/"}},
        {"/usr//bin", {"/", "usr", "bin"}},
        {"/", {"/"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(strings(str(c.path)->pathComponents()), c.components);
    }
    EXPECT_EQ(utf8(NSString::pathWithComponents(arrayOf({"/", "tmp", "scratch"}))), "/tmp/scratch");
    EXPECT_EQ(utf8(NSString::pathWithComponents(arrayOf({"tmp", "scratch"}))), "tmp/scratch");
    // Joining drops the slash at the end, so splitting "/usr/bin/" and joining it again gives
    // "/usr/bin". The first "/" is kept without being doubled.
    EXPECT_EQ(utf8(NSString::pathWithComponents(arrayOf({"/", "usr", "bin", "/"}))), "/usr/bin");
    EXPECT_EQ(utf8(NSString::pathWithComponents(arrayOf({"/"}))), "/");
    EXPECT_EQ(utf8(NSString::pathWithComponents(arrayOf({}))), "");
}

TEST(NSStringTest, TildeAndStandardizedPaths)
{
    const std::string home = TestEnvironment::root() + "/home";   // the test main's HOME
    struct Case {
        std::string path;
        std::string expanded;
        std::string standardized;
        bool absolute;
    };
    // Expanding only touches a leading tilde: "/a/./b//c/" passes through as it is, while
    // "~/docs/" also loses its last slash. A user that does not exist leaves the path unchanged.
    // Standardizing resolves ".." in absolute paths, "/a/b/../c" to "/a/c", and stops at the root,
    // but keeps it in a relative path. Paths that begin with a tilde count as absolute, even for
    // the unknown user.
    const Case cases[] = {
        {"~", home, home, true},
        {"~/docs/", home + "/docs", home + "/docs", true},
        {"~/x/..", home + "/x/..", home, true},
        {"/x/~", "/x/~", "/x/~", true},
        {"~nosuchuser4711/x", "~nosuchuser4711/x", "~nosuchuser4711/x", true},
        {"/a/./b//c/", "/a/./b//c/", "/a/b/c", true},
        {"/a/b/../c", "/a/b/../c", "/a/c", true},
        {"/..", "/..", "/", true},
        {"a/../b/.", "a/../b/.", "a/../b", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NSString* path = str(c.path.c_str());
        EXPECT_EQ(utf8(path->stringByExpandingTildeInPath()), c.expanded);
        EXPECT_EQ(utf8(path->stringByStandardizingPath()), c.standardized);
        EXPECT_EQ(path->isAbsolutePath(), c.absolute);
    }
    EXPECT_EQ(utf8(str((home + "/docs/").c_str())->stringByAbbreviatingWithTildeInPath()), "~/docs");
    EXPECT_EQ(utf8(str(home.c_str())->stringByAbbreviatingWithTildeInPath()), "~");
    // This path starts with the same characters as the home folder but lies beside it. The match
    // has to end at a slash or at the end of the path, or the result would be "~x".
    EXPECT_EQ(utf8(str((home + "x").c_str())->stringByAbbreviatingWithTildeInPath()), home + "x");
    EXPECT_EQ(utf8(str("/elsewhere")->stringByAbbreviatingWithTildeInPath()), "/elsewhere");
}

// --- Files -----------------------------------------------------------------------

TEST(NSStringTest, FilesRoundTripInTheirEncoding)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("strings");
    NSString* text = str("café ☕\nline");
    NSString* utf16Path = str((folder + "/utf16.txt").c_str());
    ASSERT_TRUE(text->writeToFile(utf16Path, YES, NSUTF16StringEncoding));
    // Starts at 0 so that the encoding checked below must have come from the read, which works it
    // out from the file and reports it.
    NSStringEncoding used = 0;
    NSString* read = NSString::stringWithContentsOfFile(utf16Path, &used);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(used, NSUTF16StringEncoding);
    EXPECT_TRUE(read->isEqualToString(text));

    NSString* utf8Path = str((folder + "/utf8.txt").c_str());
    ASSERT_TRUE(text->writeToFile(utf8Path, NO, NSUTF8StringEncoding));
    EXPECT_TRUE(NSString::stringWithContentsOfFile(utf8Path, &used)->isEqualToString(text));
    EXPECT_EQ(used, NSUTF8StringEncoding);
    EXPECT_TRUE(NSString::stringWithContentsOfFile(utf8Path, NSUTF8StringEncoding)->isEqualToString(text));
    // Naming an encoding turns detection off: the file is sound UTF-8, but as ASCII it cannot be
    // read and gives null.
    EXPECT_EQ(NSString::stringWithContentsOfFile(utf8Path, NSASCIIStringEncoding), nullptr);

    NSString* romanPath = str((folder + "/roman.txt").c_str());
    EXPECT_FALSE(text->writeToFile(romanPath, YES, NSMacOSRomanStringEncoding));   // ☕ has no Mac Roman byte
    // Uses the path of the write that was just refused, with text that has a Mac Roman form.
    ASSERT_TRUE(str("café")->writeToFile(romanPath, YES, NSMacOSRomanStringEncoding));
    EXPECT_EQ(utf8(NSString::stringWithContentsOfFile(romanPath, NSMacOSRomanStringEncoding)), "café");
    // Detection does not fall back to Mac Roman, so a reader of such a file has to name the
    // encoding, as the line above does.
    EXPECT_EQ(NSString::stringWithContentsOfFile(romanPath, &used), nullptr);   // 0x8E alone is not UTF-8

    // A file that does not exist gives null, not an exception, so callers have to check the
    // result.
    EXPECT_EQ(NSString::stringWithContentsOfFile(str((folder + "/missing").c_str()), NSUTF8StringEncoding), nullptr);
}
