/*
 * Feeds raw bytes to the strings-file parser and checks the dictionary or the error text that
 * comes back. Inputs go through parse, and entriesOf flattens the resulting table into ordered
 * pairs that can be compared with a literal list. The UTF-16 cases first build their bytes with
 * utf16, and the rejection cases expect a null table together with a message naming the problem or
 * its line.
 */
#include "Platform/CoreFoundation/CFStringsFile.h"

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::u16string, std::u16string>>;

// The table as pairs in insertion order, for comparison.
Entries entriesOf(const NSDictionary* table)
{
    // A vector rather than a map, so a table holding the right pairs in the wrong order still
    // fails the comparison.
    Entries entries;
    for (id key : *table) {
        auto* value = static_cast<NSString*>(table->objectForKey(key));
        entries.emplace_back(static_cast<NSString*>(key)->qString().toStdU16String(),
                             value->qString().toStdU16String());
    }
    return entries;
}

// The autorelease pool owns the table, so callers must not release it, and a failed parse comes
// through as null. The size is passed along because UTF-16 input contains zero bytes.
NSDictionary* parse(const std::string& bytes, std::string* error = nullptr)
{
    return NSAutorelease(CFStringsFile::createTable(bytes.data(), bytes.size(), error));
}

std::string utf16(const std::u16string& text, bool bigEndian, bool withMark)
{
    // For example, U+00E9 becomes the bytes 00 E9 in big-endian order and E9 00 in little-endian
    // order.
    std::string bytes;
    auto put = [&](char16_t unit) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    // The mark goes through the same helper as the text, so its own byte order announces that of
    // the rest: FE FF or FF FE.
    if (withMark)
        put(0xFEFF);
    for (char16_t unit : text)
        put(unit);
    return bytes;
}

struct Case {
    const char* name;
    std::string text;
    Entries expected;
};

TEST(CFStringsFileTest, ReadsTheTableForms)
{
    // Raw literals let the backslashes reach the parser instead of the C++ compiler. In the octal
    // case \101 is 65, "A", and \061 is 49, "1"; an escape stops after three digits, so the last 0
    // is plain text. \UD83D\UDE00 is a surrogate pair that must join into the single character
    // U+1F600.
    const Case cases[] = {
        {"plain", "\"a\" = \"b\";", {{u"a", u"b"}}},
        {"empty file", "", {}},
        {"comments", "/* header\n * more */\n\"a\" = /* inside */ \"b\"; // trailing\n// last line", {{u"a", u"b"}}},
        {"escapes",
         R"("k" = "line\nnext\ttab \"quoted\" back\\slash \'single\'";)",
         {{u"k", u"line\nnext\ttab \"quoted\" back\\slash 'single'"}}},
        {"unicode escapes", R"("e" = "caf\U00e9 \UD83D\UDE00";)", {{u"e", u"caf\u00e9 \U0001F600"}}},
        {"short unicode escape ends at a non-hex digit", R"("e" = "\U41z";)", {{u"e", u"Az"}}},
        {"octal escape", R"("o" = "\101\0610";)", {{u"o", u"A10"}}},
        {"unquoted words", "greeting = Hello.World-1;", {{u"greeting", u"Hello.World-1"}}},
        {"key without value", "\"same\";", {{u"same", u"same"}}},
        {"braces", "{ \"a\" = \"1\"; b = \"2\"; }", {{u"a", u"1"}, {u"b", u"2"}}},
        {"repeated key keeps its place, takes the last value",
         "\"a\" = \"1\"; \"b\" = \"2\"; \"a\" = \"3\";",
         {{u"a", u"3"}, {u"b", u"2"}}},
        {"UTF-8 text and mark",
         "\xEF\xBB\xBF\"gr\xC3\xBC\xC3\x9F\" = \"\xE2\x82\xAC\";",
         {{u"gr\u00fc\u00df", u"\u20ac"}}},
        {"single quotes", "'a' = 'it\"s';", {{u"a", u"it\"s"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        NSDictionary* table = parse(c.text, &error);
        // Stops here on a null table, since entriesOf would dereference it.
        ASSERT_NE(table, nullptr) << error;
        EXPECT_EQ(entriesOf(table), c.expected);
    }
}

TEST(CFStringsFileTest, ReadsUTF16)
{
    // The text starts with an ASCII character, so without a mark the position of its zero byte
    // still shows the order: 2F 00 against 00 2F.
    const std::u16string text = u"/* c */ \"k\u00e9y\" = \"v\u00e2lue \U0001F600\";";
    const Entries expected = {{u"k\u00e9y", u"v\u00e2lue \U0001F600"}};
    struct Form {
        const char* name;
        bool bigEndian;
        bool withMark;
    };
    for (Form form : {Form{"little-endian with mark", false, true}, Form{"big-endian with mark", true, true},
                      Form{"little-endian without mark", false, false}, Form{"big-endian without mark", true, false}}) {
        SCOPED_TRACE(form.name);
        NSDictionary* table = parse(utf16(text, form.bigEndian, form.withMark));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(entriesOf(table), expected);
    }
}

TEST(CFStringsFileTest, RejectsBrokenTablesWithTheLine)
{
    struct Bad {
        const char* name;
        std::string text;
        const char* errorPart;
    };
    const Bad cases[] = {
        {"missing semicolon", "\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";", "line 3"},
        {"unterminated string", "\"a\" = \"b\";\n\n\"c\" = \"d;\n", "unterminated string at line 3"},
        {"unterminated comment", "\"a\" = \"b\"; /* never closed", "unterminated comment"},
        {"missing value", "\"a\" = ;", "line 1"},
        {"stray character", "\"a\" = \"b\"; #", "unexpected character"},
        {"unclosed brace", "{ \"a\" = \"b\";", "missing \"}\""},
        {"text after brace", "{ \"a\" = \"b\"; } \"c\";", "after"},
        {"invalid UTF-8", "\"a\" = \"\xC3\x28\";", "UTF"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(parse(c.text, &error), nullptr);
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

}   // namespace
