// XML property lists as other writers and hostile files make them: markup
// around the value, entities and CDATA, nesting past the limit in every form a
// tag can take, and malformed markup.
#include "Platform/CoreFoundation/CFPropertyList.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// The size travels with the pointer, so a NUL byte inside the text reaches the reader instead of
// ending the data. The <array\0> checks depend on that.
NSData* dataOf(const std::string& bytes)
{
    return NSData::dataWithBytes(bytes.data(), bytes.size());
}

// The value read, or nullptr; a failure must come with a corrupt-data error.
CFRef<CFPropertyListRef> read(const std::string& bytes)
{
    CFErrorRef error = nullptr;
    // A Create call hands over one reference. adopt takes it without retaining again, so the
    // CFRef's release balances it.
    auto value =
        CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateWithData(nullptr, dataOf(bytes), 0, nullptr, &error));
    // Checks both directions at once: a value together with an error fails, and so does a null
    // result that leaves the error unset.
    EXPECT_EQ(!value, error != nullptr);
    if (error) {
        EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListReadCorruptError);
        // The error handed back through the out parameter belongs to the caller, so it is released
        // here whether or not the code matched.
        CFRelease(error);
    }
    return value;
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    // Reserved up front because the deep cases append 200000 copies, which would otherwise
    // reallocate again and again.
    out.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

NSString* ns(const char* utf8)
{
    return NSString::stringWithUTF8String(utf8);
}

// Containers alone use up the depth: kCFPropertyListMaxDepth of them around a <true/> still read,
// so neither the innermost value nor the <plist> wrapper counts as a level. One more container is
// refused.
TEST(CFPropertyListXMLReaderTest, NestingPastTheLimitIsRefusedInEveryTagForm)
{
    // The opening and closing text are kept apart so that each can be repeated on its own side of
    // the innermost value. The dictionary form needs a key in its opening text, because every
    // nested dictionary is the value of the one around it.
    struct Form {
        const char* name;
        std::string open;
        std::string close;
    };
    // A closing tag need not copy the spacing or attributes of its opening tag. In the attribute
    // form the > inside the quotes belongs to the value and must not end the tag.
    const Form forms[] = {
        {"plain", "<array>", "</array>"},
        {"space", "<array >", "</array >"},
        {"tab", "<array\t>", "</array>"},
        {"attribute", "<array a=\"x>y\">", "</array>"},
        {"dictionary", "<dict><key>k</key>", "</dict>"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        // nest(2) in the plain form gives <plist><array><array><true/></array></array></plist>.
        auto nest = [&](int levels) {
            return "<plist>" + repeated(form.open, levels) + "<true/>" + repeated(form.close, levels) + "</plist>";
        };
        EXPECT_TRUE(read(nest(kCFPropertyListMaxDepth)));
        EXPECT_FALSE(read(nest(kCFPropertyListMaxDepth + 1)));
        // Far past the limit, the refusal has to come from the depth check before the nesting can
        // use up the stack.
        EXPECT_FALSE(read(nest(200000)));
    }
    // A tag name followed by a NUL byte is no tag at all, however deep.
    EXPECT_FALSE(read(repeated(std::string("<array\0>", 8), 200000)));
    // The explicit length is needed because a std::string made from the bare literal would stop at
    // the NUL. It counts 7 for <plist>, 8 for the tag with its NUL, and 8 for each of the two
    // closing tags, 31 in all.
    EXPECT_FALSE(read(std::string("<plist><array\0></array></plist>", 31)));
}

// The first part wraps one and the same string, x, in different markup, so a single comparison
// serves every case. The second part reads one dictionary that gathers the spellings of text, data
// and numbers.
TEST(CFPropertyListXMLReaderTest, MarkupAroundTheValueIsSkipped)
{
    // The ]> inside the quoted entity value must not end the doctype, nor the > in a>b its tag.
    // Text after </plist> is ignored even when it is broken markup, and &#x78; is 0x78, the letter
    // x.
    const std::pair<const char*, std::string> cases[] = {
        {"bare value", "<string>x</string>"},
        {"declaration and comments",
         "<?xml version=\"1.0\"?>\n<!-- a -->\n<plist><!-- b --><string>x</string></plist>"},
        {"doctype with a subset",
         "<!DOCTYPE plist [ <!ENTITY e \"]>\"> ]><plist version=\"1.0\"><string>x</string></plist>"},
        {"attributes", "<plist version='1.0' x=\"a>b\"><string a=\"1\">x</string ></plist>"},
        {"what follows the root", "<plist><string>x</string></plist>trailing <junk"},
        {"cdata", "<string><![CDATA[x]]></string>"},
        {"entity", "<string>&#x78;</string>"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // The CFRef that read returns lives until the whole expression ends, so the value is still
        // held while CFEqual looks at it.
        EXPECT_TRUE(CFEqual(read(text), "x"_cf));
    }

    // Adjacent literals join into one document. The base64 text is broken by newlines and tabs,
    // which must be skipped, and <key/> with <string/> stores an empty string under an empty key.
    auto plist = read("<plist><dict>"
                      "<key>entities</key><string>&lt;&amp;&gt;&quot;&apos;&#233;&#x1F600;</string>"
                      "<key>cdata</key><string>a<![CDATA[<b>&amp;]]>c</string>"
                      "<key/><string/>"
                      "<key>data</key><data/>"
                      "<key>base64</key><data>\n\taGVs\n\tbG8=\n</data>"
                      "<key>hex</key><integer>0x1F</integer>"
                      "<key>spaced</key><integer> -12 </integer>"
                      "<key>plus</key><real>+1.5</real>"
                      "<key>infinity</key><real>-Infinity</real>"
                      "<key>tiny</key><real>1e-400</real>"
                      "<key>yes</key><true></true>"
                      "</dict></plist>");
    ASSERT_TRUE(plist);
    // The cast is unchecked. It relies on the root being a dict, and the assertion before it stops
    // the test when nothing was read.
    auto* dictionary = static_cast<const NSDictionary*>(plist.get());
    auto value = [&](const char* key) { return static_cast<CFTypeRef>(dictionary->objectForKey(ns(key))); };
    // U+00E9 is C3 A9 in UTF-8. U+1F600 is F0 9F 98 80, and lies beyond 16 bits, so the reference
    // has to become a surrogate pair in the string.
    EXPECT_TRUE(CFEqual(value("entities"), ns("<&>\"'\xC3\xA9\xF0\x9F\x98\x80")));
    // Text on both sides of the CDATA section joins it in one string, and &amp; inside the section
    // stays five characters.
    EXPECT_TRUE(CFEqual(value("cdata"), ns("a<b>&amp;c")));
    EXPECT_TRUE(CFEqual(value(""), ns("")));
    // An empty <data/> gives an object of length 0, not a missing value.
    EXPECT_EQ(static_cast<const NSData*>(value("data"))->length(), 0u);
    EXPECT_TRUE(CFEqual(value("base64"), NSData::dataWithBytes("hello", 5)));
    EXPECT_EQ(static_cast<const NSNumber*>(value("hex"))->longLongValue(), 31);
    EXPECT_EQ(static_cast<const NSNumber*>(value("spaced"))->longLongValue(), -12);
    EXPECT_EQ(static_cast<const NSNumber*>(value("plus"))->doubleValue(), 1.5);
    EXPECT_EQ(static_cast<const NSNumber*>(value("infinity"))->doubleValue(), -INFINITY);
    // 1e-400 is smaller than the least positive double, so it underflows to zero and is accepted
    // rather than refused.
    EXPECT_EQ(static_cast<const NSNumber*>(value("tiny"))->doubleValue(), 0.0);
    // Compared by address: a boolean reads as the shared constant, and <true></true> counts the
    // same as <true/>.
    EXPECT_EQ(value("yes"), kCFBooleanTrue);
}

TEST(CFPropertyListXMLReaderTest, TextThatBeginsWithUFEFFKeepsIt)
{
    // Inside a list U+FEFF is a character like any other, in keys and values,
    // spelled out or as an entity; written again it reads back the same.
    auto plist = read("<plist><dict><key>\xEF\xBB\xBF"
                      "k</key><string>\xEF\xBB\xBF"
                      "v</string>"
                      "<key>entity</key><string>&#xFEFF;</string></dict></plist>");
    ASSERT_TRUE(plist);
    auto* dictionary = static_cast<const NSDictionary*>(plist.get());
    const QString mark(QChar(0xFEFF));
    // The lookup key carries the mark as well. Had the reader dropped it, the entry would sit
    // under plain k and this lookup would miss it.
    EXPECT_TRUE(CFEqual(dictionary->objectForKey(NSString::stringWithQString(mark + "k")),
                        NSString::stringWithQString(mark + "v")));
    EXPECT_TRUE(CFEqual(dictionary->objectForKey(ns("entity")), NSString::stringWithQString(mark)));
    auto xml = CFRef<CFDataRef>::adopt(CFPropertyListCreateXMLData(nullptr, plist));
    ASSERT_TRUE(xml);
    // The written bytes go back through read, which also checks that the second pass reports no
    // error, and the whole dictionary is compared.
    EXPECT_TRUE(CFEqual(read(std::string(static_cast<const char*>(xml->bytes()), xml->length())), plist));
}

// Each input must give null together with the corrupt-data error that read insists on, so a silent
// failure does not pass either.
TEST(CFPropertyListXMLReaderTest, MalformedMarkupGivesNil)
{
    // Text is refused before the root though it is ignored after </plist>. D800 is half of a
    // surrogate pair and 110000 is one past the last code point, 10FFFF. In the unterminated tag
    // the quote stays open, so the > belongs to the attribute value.
    const std::pair<const char*, std::string> cases[] = {
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"text before the root", "x<string>x</string>"},
        {"text between elements", "<array>x<true/></array>"},
        {"unterminated comment", "<!-- <string>x</string>"},
        {"unterminated doctype", "<!DOCTYPE plist [ <string>x</string>"},
        {"mismatched closing tag", "<array></dict>"},
        {"unclosed array", "<plist><array><true/></plist>"},
        {"closing tag first", "</array>"},
        {"empty plist tag", "<plist/>"},
        {"plist inside a value", "<array><plist><true/></plist></array>"},
        {"two values in plist", "<plist><true/><false/></plist>"},
        {"key outside a dictionary", "<array><key>k</key></array>"},
        {"two keys", "<dict><key>a</key><key>b</key><true/></dict>"},
        {"key without a value", "<dict><key>a</key></dict>"},
        {"element inside a string", "<string>a<b/>c</string>"},
        {"unterminated cdata", "<string><![CDATA[x</string>"},
        {"unterminated string", "<string>x"},
        {"surrogate reference", "<string>&#xD800;</string>"},
        {"reference past Unicode", "<string>&#x110000;</string>"},
        {"empty reference", "<string>&#;</string>"},
        {"bad base64", "<data>aGVs*G8=</data>"},
        {"integer with text", "<integer>12abc</integer>"},
        {"empty integer", "<integer/>"},
        {"sign alone", "<integer>-</integer>"},
        {"bad real", "<real>1.2.3</real>"},
        {"double sign", "<real>--1</real>"},
        {"bad date", "<date>yesterday</date>"},
        {"true with content", "<true>1</true>"},
        {"unterminated tag", "<array a=\"x>"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(read(text));
    }
}

}   // namespace
