#include "Platform/CoreFoundation/LenientUTF8Decoder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The expected text, written as UTF-8 for reading ease (Qt drops a leading
// byte-order mark; the decoder keeps it).
QString text(const std::string& utf8)
{
    const std::string mark = "\xEF\xBB\xBF";
    if (utf8.compare(0, mark.size(), mark) == 0)
        return QChar(0xFEFF) + text(utf8.substr(mark.size()));
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string hex(const std::string& bytes)
{
    std::string out;
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        out += digits;
    }
    return out;
}

struct Case {
    std::string bytes;
    std::string expected;   // UTF-8 of the expected text
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"plain ASCII", "plain ASCII"},
        {"caf\xC3\xA9 \xFF", "café ÿ"},   // only the stray byte is Latin-1
        {"caf\xE9", "café"},   // Latin-1 text reads right
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xF0\x9F\x98\x80",
         "Grüße 😀"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},   // NUL is a character
        {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},   // a byte-order mark is kept
        {"\xC0\xAF", "À¯"},   // overlong
        {"\xE0\x80\xAF", "à\xC2\x80¯"},   // overlong three-byte form
        {"\xED\xA0\x80", "í\xC2\xA0\xC2\x80"},   // an encoded surrogate
        {"\xF4\x90\x80\x80", "ô\xC2\x90\xC2\x80\xC2\x80"},   // above U+10FFFF
        {"\xF5\x80", "õ\xC2\x80"},   // never a lead byte
        {"\x80\xBF", "\xC2\x80¿"},   // continuation bytes alone
        {"\xE2\x82", "â\xC2\x82"},   // cut at the end
        {"\xE2\x82x", "â\xC2\x82x"},   // cut in the middle
        {"\xE2\x82\xAC", "€"},
        {"\xF0\x9F\x98\xE2\x82\xAC", "ð\xC2\x9F\xC2\x98€"},   // a cut character before a whole one
    };
    return table;
}

}   // namespace

TEST(LenientUTF8DecoderTest, ValidUTF8AsUTF8AndEveryOtherByteAsLatin1)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(hex(c.bytes));
        EXPECT_EQ(LenientUTF8Decoder::decodeAll(c.bytes.data(), c.bytes.size()), text(c.expected));
    }
}

TEST(LenientUTF8DecoderTest, TextDoesNotDependOnWherePiecesAreCut)
{
    for (const Case& c : cases()) {
        const std::string bytes = "<" + c.bytes + ">";
        const QString whole = text("<" + c.expected + ">");
        // Every cut into two pieces, and one byte at a time.
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            SCOPED_TRACE(hex(bytes) + "cut at " + std::to_string(cut));
            LenientUTF8Decoder decoder;
            QString out;
            decoder.decode(bytes.data(), cut, out);
            decoder.decode(bytes.data() + cut, bytes.size() - cut, out);
            decoder.finish(out);
            EXPECT_EQ(out, whole);
        }
        SCOPED_TRACE(hex(bytes) + "byte by byte");
        LenientUTF8Decoder decoder;
        QString out;
        for (char byte : bytes)
            decoder.decode(&byte, 1, out);
        decoder.finish(out);
        EXPECT_EQ(out, whole);
    }
}

TEST(LenientUTF8DecoderTest, CutTextDropsOrKeepsItsLastCharacter)
{
    LenientUTF8Decoder decoder;
    QString out;
    decoder.decode("ab\xF0\x9F\x98", 5, out);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(decoder.pendingLength(), 3u);
    QString dropped = out;
    LenientUTF8Decoder copy = decoder;
    copy.finish(dropped, true);
    EXPECT_EQ(dropped, "ab");
    decoder.finish(out);
    EXPECT_EQ(out, text("abð\xC2\x9F\xC2\x98"));
    EXPECT_EQ(decoder.pendingLength(), 0u);
}

TEST(LenientUTF8DecoderTest, IncompleteTail)
{
    struct Tail {
        std::string bytes;
        size_t tail;
        size_t missing;
    };
    const Tail tails[] = {
        {"abc", 0, 0},           {"a\xC3", 1, 1},        {"a\xC3\xA9", 0, 0}, {"a\xE2\x82", 2, 1},
        {"a\xF0\x9F\x98", 3, 1}, {"a\xF0", 1, 3},        {"a\xE0\x80", 0, 0},   // can never become a character
        {"a\xFF", 0, 0},         {"\x80\x80\x80", 0, 0}, {"", 0, 0},
    };
    for (const Tail& t : tails) {
        SCOPED_TRACE(hex(t.bytes));
        size_t missing = 99;
        EXPECT_EQ(LenientUTF8Decoder::incompleteTail(t.bytes.data(), t.bytes.size(), &missing), t.tail);
        EXPECT_EQ(missing, t.missing);
    }
}
