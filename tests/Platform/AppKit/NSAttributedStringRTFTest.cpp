/*
 * Reads and writes attributed strings as RTF and RTFD and checks the text together with its
 * attributes. Three tests read fixture files written in different styles, one sends our own output
 * back through the reader, one feeds it damaged input, and one carries an image through a folder
 * and through flat data. The helpers find the attributes at a piece of text and pick out font,
 * alignment or colour. Objects from the init functions are handed to NSAutorelease, so the tests
 * do not release them.
 */
#include "Platform/AppKit/NSAttributedString.h"

#include "Platform/AppKit/NSBitmapImageRep.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSTextAttachment.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSFileWrapper.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace TextTest;

// Passes the length explicitly, so NUL bytes inside the text reach the reader.
NSData* dataOf(const std::string& text)
{
    return NSData::dataWithBytes(text.data(), text.size());
}

// The name is relative to the rtf folder of the fixtures. The result is autoreleased, and null
// when the reader refuses the file.
NSAttributedString* readFixture(const char* name)
{
    const std::string bytes = TestEnvironment::readFile(TestEnvironment::fixturePath(std::string("rtf/") + name));
    return NSAutorelease(NSAttributedString::initWithRTF(dataOf(bytes), nullptr));
}

// The run holding the first occurrence of the text.
NSDictionary* attributesOf(NSAttributedString* string, const char* text)
{
    // Looks at the first character of the first match, so the searched text must begin exactly
    // where the wanted run is.
    const NSRange found = string->string()->rangeOfString(NSString::stringWithUTF8String(text));
    EXPECT_NE(found.location, NSNotFound) << text;
    // A missing text is reported as a failure and answered with an empty dictionary, which avoids
    // indexing the string with NSNotFound.
    return found.location == NSNotFound ? NSDictionary::dictionary()
                                        : string->attributesAtIndex(found.location, nullptr);
}

// Null when the attribute is absent or is not a font.
NSFont* fontOf(NSDictionary* attributes)
{
    return dynamic_cast<NSFont*>(attributes->objectForKey(NSFontAttributeName));
}

// Text without a paragraph style counts as naturally aligned, so the caller need not tell the two
// apart.
NSTextAlignment alignmentOf(NSDictionary* attributes)
{
    auto* style = dynamic_cast<NSParagraphStyle*>(attributes->objectForKey(NSParagraphStyleAttributeName));
    return style ? style->alignment() : NSNaturalTextAlignment;
}

// Components run from 0 to 1 and are scaled to 255, with half a step of tolerance for rounding.
// The ASSERT leaves this helper only, and the calling test goes on.
void expectColour(NSDictionary* attributes, NSString* key, int red, int green, int blue)
{
    SCOPED_TRACE(attributes->description()->UTF8String());
    auto* colour = dynamic_cast<NSColor*>(attributes->objectForKey(key));
    ASSERT_NE(colour, nullptr);
    EXPECT_NEAR(colour->redComponent() * 255, red, 0.5);
    EXPECT_NEAR(colour->greenComponent() * 255, green, 0.5);
    EXPECT_NEAR(colour->blueComponent() * 255, blue, 0.5);
}

TEST(NSAttributedStringRTFTest, ReadsAWordProcessorsFile)
{
    // The checks below name DejaVu faces, so the result depends on the test fonts.
    REQUIRE_TEXT_FONTS();
    NSAttributedString* text = readFixture("wordpad.rtf");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->string()->UTF8String(),
                 "Centred title\nPlain, italic, underlined and red text.\nRight \u20AC euro and caf\u00E9\n");
    NSDictionary* title = attributesOf(text, "Centred");
    EXPECT_STREQ(fontOf(title)->fontName()->UTF8String(), "DejaVuSerif-Bold");
    EXPECT_EQ(fontOf(title)->pointSize(), 16);
    EXPECT_EQ(alignmentOf(title), NSCenterTextAlignment);
    // The traits are a bit mask, so the italic bit is tested by itself and other traits do not
    // matter.
    EXPECT_TRUE(fontOf(attributesOf(text, "italic"))->traits() & NSItalicFontMask);
    EXPECT_FALSE(fontOf(attributesOf(text, "Plain"))->traits() & NSItalicFontMask);
    EXPECT_EQ(fontOf(attributesOf(text, "Plain"))->pointSize(), 11);
    auto* underline =
        dynamic_cast<NSNumber*>(attributesOf(text, "underlined")->objectForKey(NSUnderlineStyleAttributeName));
    ASSERT_NE(underline, nullptr);
    EXPECT_EQ(underline->intValue(), NSUnderlineStyleSingle);
    expectColour(attributesOf(text, "red text"), NSForegroundColorAttributeName, 255, 0, 0);
    // The search for "red text" above looks at its "r"; this one looks at the "t" after it.
    // Together they show that the colour ends with the word and does not run on.
    EXPECT_EQ(attributesOf(text, "text.")->objectForKey(NSForegroundColorAttributeName), nullptr);
    EXPECT_EQ(alignmentOf(attributesOf(text, "Right")), NSRightTextAlignment);
    expectColour(attributesOf(text, "euro"), NSForegroundColorAttributeName, 0, 77, 187);
}

TEST(NSAttributedStringRTFTest, ReadsAnOfficeSuitesFileWithCodePagesFieldsAndInfo)
{
    REQUIRE_TEXT_FONTS();
    const std::string bytes = TestEnvironment::readFile(TestEnvironment::fixturePath("rtf/writer.rtf"));
    // Filled by the reader with the document's own properties, such as title and author, apart
    // from the attributes of the text.
    NSDictionary* document = nullptr;
    auto* text = NSAutorelease(NSAttributedString::initWithRTF(dataOf(bytes), &document));
    ASSERT_NE(text, nullptr);
    // The second line holds Polish letters outside Latin-1, so it comes out right only if the
    // file's encoding is honoured.
    EXPECT_STREQ(
        text->string()->UTF8String(),
        "Indented bold and struck words.\nZa\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144\nlink\n");
    ASSERT_NE(document, nullptr);
    EXPECT_STREQ(static_cast<NSString*>(document->objectForKey(NSTitleDocumentAttribute))->UTF8String(), "Sample");
    EXPECT_STREQ(static_cast<NSString*>(document->objectForKey(NSAuthorDocumentAttribute))->UTF8String(), "Writer");
    EXPECT_TRUE(static_cast<NSString*>(document->objectForKey(NSDocumentTypeDocumentAttribute))
                    ->isEqualToString(NSRTFTextDocumentType));
    NSDictionary* indented = attributesOf(text, "Indented");
    auto* style = dynamic_cast<NSParagraphStyle*>(indented->objectForKey(NSParagraphStyleAttributeName));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->headIndent(), 36);
    // Both indents are measured from the margin, so the first line begins 18 points to the left of
    // the lines after it.
    EXPECT_EQ(style->firstLineHeadIndent(), 18);
    EXPECT_STREQ(fontOf(attributesOf(text, "bold"))->fontName()->UTF8String(), "DejaVuSans-Bold");
    EXPECT_NE(attributesOf(text, "struck")->objectForKey(NSStrikethroughStyleAttributeName), nullptr);
    expectColour(attributesOf(text, "struck"), NSForegroundColorAttributeName, 0, 128, 0);
    // The three paragraphs have different alignments, which shows that a paragraph's settings do
    // not leak into the next.
    EXPECT_EQ(alignmentOf(attributesOf(text, "Za")), NSJustifiedTextAlignment);
    auto* link = dynamic_cast<NSString*>(attributesOf(text, "link")->objectForKey(NSLinkAttributeName));
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->UTF8String(), "https://example.org/");
    EXPECT_EQ(alignmentOf(attributesOf(text, "link")), NSCenterTextAlignment);
}

TEST(NSAttributedStringRTFTest, ReadsTheEditorFormWithPostScriptNames)
{
    REQUIRE_TEXT_FONTS();
    NSAttributedString* text = readFixture("textedit.rtf");
    ASSERT_NE(text, nullptr);
    // The text ends without a line break, unlike the two other fixtures; the reader must not add
    // one.
    EXPECT_STREQ(text->string()->UTF8String(), "Blue text\nMono bold centred");
    NSDictionary* blue = attributesOf(text, "Blue");
    EXPECT_STREQ(fontOf(blue)->fontName()->UTF8String(), "DejaVuSans");
    EXPECT_EQ(fontOf(blue)->pointSize(), 13);
    expectColour(blue, NSForegroundColorAttributeName, 30, 60, 200);
    NSDictionary* mono = attributesOf(text, "Mono");
    EXPECT_STREQ(fontOf(mono)->fontName()->UTF8String(), "DejaVuSansMono-Bold");
    EXPECT_EQ(alignmentOf(mono), NSCenterTextAlignment);
}

TEST(NSAttributedStringRTFTest, OurWriterReadsBackWithFontsStylesColoursAndAlignment)
{
    REQUIRE_TEXT_FONTS();
    auto* text = NSAutorelease(new NSMutableAttributedString(""_ns));
    // Adds one run with its own attributes, which gives the writer changes of font, colour and
    // paragraph style to express.
    auto append = [&](const char* piece, NSDictionary* attributes) {
        auto* part = NSAutorelease(new NSAttributedString(NSString::stringWithUTF8String(piece), attributes));
        text->appendAttributedString(part);
    };
    auto* right = NSAutorelease(new NSMutableParagraphStyle);
    right->setAlignment(NSRightTextAlignment);
    right->setHeadIndent(10);
    right->setFirstLineHeadIndent(20);
    NSMutableDictionary* first = NSMutableDictionary::dictionary();
    first->setObject(NSFont::fontWithName("DejaVuSerif-Bold"_ns, 18), NSFontAttributeName);
    first->setObject(NSColor::colorWithCalibratedRed(0.2F, 0.4F, 0.6F, 1), NSForegroundColorAttributeName);
    first->setObject(right, NSParagraphStyleAttributeName);
    // Braces and backslashes are RTF's own syntax, so the writer has to escape them or the reader
    // would take them for groups and control words.
    append("Heading {with} \\braces\\\n", first);
    NSMutableDictionary* second = NSMutableDictionary::dictionary();
    second->setObject(sans(11)->fontWithTraits(NSItalicFontMask), NSFontAttributeName);
    second->setObject(NSNumber::numberWithInt(NSUnderlineStyleSingle), NSUnderlineStyleAttributeName);
    second->setObject(NSColor::yellowColor(), NSBackgroundColorAttributeName);
    // Goes beyond ASCII on purpose: an accented letter, Japanese, and an emoji above U+FFFF, which
    // takes two UTF-16 units, followed by a tab.
    append("\u00DCber \u65E5\u672C \U0001F600\ttab", second);

    NSData* rtf = text->RTFFromRange(NSMakeRange(0, text->length()), nullptr);
    ASSERT_NE(rtf, nullptr);
    auto* back = NSAutorelease(NSAttributedString::initWithRTF(rtf, nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->string()->isEqualToString(text->string())) << back->string()->UTF8String();
    NSDictionary* heading = back->attributesAtIndex(0, nullptr);
    EXPECT_TRUE(fontOf(heading)->isEqual(first->objectForKey(NSFontAttributeName)));
    // The components 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153.
    expectColour(heading, NSForegroundColorAttributeName, 51, 102, 153);
    auto* style = dynamic_cast<NSParagraphStyle*>(heading->objectForKey(NSParagraphStyleAttributeName));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->alignment(), NSRightTextAlignment);
    EXPECT_EQ(style->headIndent(), 10);
    EXPECT_EQ(style->firstLineHeadIndent(), 20);
    NSDictionary* body = attributesOf(back, "Über");
    // The italic trait of the sans font shows up as the face named Oblique.
    EXPECT_STREQ(fontOf(body)->fontName()->UTF8String(), "DejaVuSans-Oblique");
    EXPECT_EQ(fontOf(body)->pointSize(), 11);
    EXPECT_NE(body->objectForKey(NSUnderlineStyleAttributeName), nullptr);
    expectColour(body, NSBackgroundColorAttributeName, 255, 255, 0);
    // A range of it, and an empty one.
    auto* part =
        NSAutorelease(NSAttributedString::initWithRTF(text->RTFFromRange(NSMakeRange(2, 5), nullptr), nullptr));
    ASSERT_NE(part, nullptr);
    // Five characters from index 2 of "Heading" leave out "He".
    EXPECT_STREQ(part->string()->UTF8String(), "ading");
    auto* none =
        NSAutorelease(NSAttributedString::initWithRTF(text->RTFFromRange(NSMakeRange(0, 0), nullptr), nullptr));
    ASSERT_NE(none, nullptr);
    // An empty range still gives a valid document, which reads back as an empty string and not as
    // null.
    EXPECT_EQ(none->length(), 0u);
    // Starting at 1 with the full length reaches one character past the end, and the writer
    // answers null instead of shortening the range.
    EXPECT_EQ(text->RTFFromRange(NSMakeRange(1, text->length()), nullptr), nullptr);
}

TEST(NSAttributedStringRTFTest, MalformedInputReadsWhatItCanWithoutCrashing)
{
    // One damaged document with the text expected from it; the name appears in the trace when a
    // check fails.
    struct Case {
        const char* name;
        std::string rtf;
        const char* text;   // nullptr: nil
    };
    // The groups are balanced, but "deep" lies too far down to be kept. The expected "ab" shows
    // that the reader still finds its way back to the text after them.
    const std::string deep = "{\\rtf1 a" + std::string(10000, '{') + "deep" + std::string(10000, '}') + "b}";
    // These groups are never closed, so the reader has to stop at the end of the input; the "x"
    // inside them is dropped.
    const std::string unclosedDeep = "{\\rtf1 start" + std::string(100000, '{') + "x";
    const Case cases[] = {
        {"not RTF", "plain text", nullptr},
        {"empty", "", nullptr},
        {"just the opening", "{\\rtf", ""},
        {"unbalanced closing", "{\\rtf1 one}} two}", "one"},
        {"never closed", "{\\rtf1 {\\b bold {\\i both", "bold both"},
        {"10,000-deep nesting", deep, "ab"},
        {"100,000 opened groups", unclosedDeep, "start"},
        {"truncated hex escape", "{\\rtf1 caf\\'e", "caf"},
        {"hex escape without digits", "{\\rtf1 a\\'zz}", "azz"},
        {"truncated unicode escape", "{\\rtf1 x\\u", "x"},
        {"huge unicode value", "{\\rtf1 \\u99999999?y}", nullptr},
        {"truncated control word", "{\\rtf1 text\\pa", "text"},
        {"backslash at the end", "{\\rtf1 text\\", "text"},
        {"binary data past the end", "{\\rtf1 a\\bin99999 xyz", "a"},
        {"negative binary length", "{\\rtf1 a\\bin-5 b}", "ab"},
        {"font table never closed", "{\\rtf1{\\fonttbl\\f0 Broken", ""},
        {"colour beyond the table", "{\\rtf1{\\colortbl;\\red1;}\\cf99 c\\cb-4 d}", "cd"},
        {"huge font size", "{\\rtf1\\fs999999999 big}", "big"},
        {"skip count beyond the text", "{\\rtf1\\uc16\\u65 xy}", "A"},
        {"ignorable unknown destination", "{\\rtf1 a{\\*\\unknown {nested} stuff}b}", "ab"},
        {"NUL bytes", std::string("{\\rtf1 a\0b}", 11), "ab"},
        // No text in RTF, and nothing the writer could give back: only tabs stay.
        {"control characters", "{\\rtf1 a\\'00b\\u1?c\x1e\t\\tab d\\u13?e\\'1f}", "abc\t\tde"},
        {"attachment character without a graphic", "{\\rtf1 a\\uc0\\u65532 b}", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* read = NSAutorelease(NSAttributedString::initWithRTF(dataOf(c.rtf), nullptr));
        // A null text has two meanings. For these two names the reader must return null; for the
        // huge unicode value the result must exist, but its content is left open.
        if (!c.text && (std::string(c.name) == "not RTF" || std::string(c.name) == "empty")) {
            EXPECT_EQ(read, nullptr);
            continue;
        }
        ASSERT_NE(read, nullptr);
        if (c.text) {
            EXPECT_STREQ(read->string()->UTF8String(), c.text);
        }
    }
    // Null data is answered with null, like input that is not RTF.
    EXPECT_EQ(NSAttributedString::initWithRTF(nullptr, nullptr), nullptr);
}

TEST(NSAttributedStringRTFTest, RTFDFoldersCarryTheirAttachments)
{
    REQUIRE_TEXT_FONTS();
    // A 4 x 3 image file as the attachment.
    auto* picture = NSAutorelease(new NSImage(NSMakeSize(4, 3)));
    // Drawing goes into the image between lockFocus and unlockFocus, so the fill must stay inside
    // the pair.
    picture->lockFocus();
    NSColor::redColor()->setFill();
    CGContextFillRect(NSGraphicsContext::currentContext()->graphicsPort(), CGRectMake(0, 0, 4, 3));
    picture->unlockFocus();
    NSData* png = picture->bitmapRepresentation()->representationUsingType(NSPNGFileType, nullptr);
    ASSERT_NE(png, nullptr);
    NSFileWrapper* file = NSAutorelease(NSFileWrapper::initRegularFileWithContents(png));
    // The name under which the image is expected among the folder's files further down.
    file->setPreferredFilename("dot.png"_ns);
    auto* attachment = NSAutorelease(new NSTextAttachment(file));

    auto* text = NSAutorelease(new NSMutableAttributedString(NSString::stringWithUTF8String("Before \uFFFC after"),
                                                             attributes(sans(12), NSColor::blackColor())));
    // "Before " has seven characters, so the placeholder U+FFFC is at index 7. The attachment has
    // to be on that character, and is looked for there again after reading.
    text->addAttribute(NSAttachmentAttributeName, attachment, NSMakeRange(7, 1));
    NSFileWrapper* folder = text->RTFDFileWrapperFromRange(NSMakeRange(0, text->length()), nullptr);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(folder->isDirectory());
    // The text is stored as TXT.rtf beside the attached file.
    EXPECT_NE(folder->fileWrappers()->objectForKey("TXT.rtf"_ns), nullptr);
    EXPECT_NE(folder->fileWrappers()->objectForKey("dot.png"_ns), nullptr);

    // Written to disk and read back as a folder, and as data.
    const std::string path = TestEnvironment::makeTemporaryFolder("rtfd") + "/Note.rtfd";
    NSURL* url = NSURL::fileURLWithPath(NSString::stringWithUTF8String(path.c_str()));
    ASSERT_TRUE(folder->writeToURL(url, 0, nullptr, nullptr));
    // The first pass reads the folder from disk by its path, the second the same content as one
    // block of data; both must give the same string and picture.
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "folder" : "data");
        NSAttributedString* back = form == 0
            ? NSAutorelease(NSAttributedString::initWithPath(NSString::stringWithUTF8String(path.c_str()), nullptr))
            : NSAutorelease(NSAttributedString::initWithRTFD(
                  text->RTFDFromRange(NSMakeRange(0, text->length()), nullptr), nullptr));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->string()->isEqualToString(text->string())) << back->string()->UTF8String();
        auto* read = dynamic_cast<NSTextAttachment*>(
            back->attributesAtIndex(7, nullptr)->objectForKey(NSAttachmentAttributeName));
        ASSERT_NE(read, nullptr);
        // Finding an image of 4 by 3 shows that the file's content came through, and not merely
        // the placeholder character.
        ASSERT_NE(read->image(), nullptr);
        EXPECT_EQ(read->image()->size().width, 4);
        EXPECT_EQ(read->image()->size().height, 3);
    }
}

}   // namespace
