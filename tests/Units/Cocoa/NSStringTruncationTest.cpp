/*
 * Checks text shortening with "..." against a width, and against the height of a wrapped box. For
 * widths, a slow reference removes one user-perceived character at a time and measures each
 * candidate; the function under test must give the same text across scripts, positions and widths.
 * Fixed-width cases then pin exact results, and edge cases cover fitting, tiny, null and NaN
 * input. The box test has no reference and instead checks that the result fits, is balanced and
 * could not keep one character more.
 */
#include "Units/Cocoa/NSStringUtilities.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSStringDrawing.h"

#include "CocoaTestSupport.h"

#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

using namespace NSStringUtilities;

using namespace CocoaTestSupport;

namespace {

// Gives null when the font is not installed. Null attributes are still valid for measuring, which
// then uses the system font, so only tests that need this very font have to check.
NSDictionary* fontAttributes(const char* name, double size)
{
    NSFont* font = NSFont::fontWithName(NSString::stringWithUTF8String(name), size);
    return font ? NSDictionary::dictionaryWithObject(font, NSFontAttributeName) : nullptr;
}

float widthOf(const QString& text, const NSDictionary* attributes)
{
    return NSStringDrawing::sizeWithAttributes(NSString::stringWithQString(text), attributes).width;
}

// The user-perceived characters, found over the whole text at once.
std::vector<QString> graphemes(const QString& text)
{
    // The finder reports the end of each character, and the piece since the previous boundary is
    // copied out. It answers -1 past the end, which stops the loop; an empty text gives no parts.
    std::vector<QString> parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (finder.toNextBoundary() > 0) {
        parts.push_back(text.mid(from, finder.position() - from));
        from = finder.position();
    }
    return parts;
}

// Shortening as a user would do it by hand: one character per step (the
// last, the one at count / 2, or the first), measuring each candidate, with
// "..." where the characters went missing.
QString oneAtATime(const QString& text, const NSDictionary* attributes, float maximum, SInt32 position)
{
    // With a NaN maximum this comparison is false, as is the one in the loop, so the text shrinks
    // to the bare dots.
    if (widthOf(text, attributes) <= maximum)
        return text;
    const std::vector<QString> characters = graphemes(text);
    // Holds the indices of the surviving characters in ascending order, so a jump between two
    // neighbours shows where something was removed.
    std::deque<size_t> kept;
    for (size_t i = 0; i < characters.size(); ++i)
        kept.push_back(i);
    QString candidate;
    while (!kept.empty()) {
        // In the middle case 12 characters lose index 6, then 5, then 7, then 4: the hole stays in
        // one piece and leaves 0 to 3 and 8 to 11. The next step takes 8, so the front half keeps
        // as many as the back or one more.
        if (position == kTruncateTail)
            kept.pop_back();
        else if (position == kTruncateHead)
            kept.pop_front();
        else
            kept.erase(kept.begin() + std::ptrdiff_t(kept.size() / 2));
        candidate.clear();
        // Limits the candidate to one set of dots.
        bool dotted = false;
        for (size_t i = 0; i < kept.size(); ++i) {
            // The dots go where the kept characters stop being neighbours.
            const bool gap = i == 0 ? kept[0] != 0 : kept[i] != kept[i - 1] + 1;
            if (gap && !dotted) {
                candidate += QStringLiteral("...");
                dotted = true;
            }
            candidate += characters[kept[i]];
        }
        // No gap was seen, so the removed characters were at the end, or nothing is left at all.
        // Both put the dots last.
        if (!dotted)
            candidate += QStringLiteral("...");
        // The joined candidate is measured as a whole, because kerning and joined letters make its
        // width differ from the sum of its characters. The first fit wins, which is the one with
        // the most characters kept.
        if (widthOf(candidate, attributes) <= maximum)
            break;
    }
    return candidate.isEmpty() ? QStringLiteral("...") : candidate;
}

// Chosen so that cutting by code unit or code point would show: combining marks, joined emoji,
// flags made of two code points, skin tones and Devanagari clusters. Right-to-left runs and a line
// break test the measuring.
const char* const kTexts[] = {
    "The quick brown fox jumps over the lazy dog",
    "Gr\u00FC\u00DFe aus K\u00F6ln \u2013 \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u2013 "
    "\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439",
    "e\u0301te\u0301 cafe\u0301 nai\u0308ve Z\u0351\u036B\u0343\u036A\u0302algo",
    "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and \u0645\u0631\u062D\u0628\u0627 "
    "\u0628\u0627\u0644\u0639\u0627\u0644\u0645",
    "\u6771\u4EAC\u90FD\u6E0B\u8C37\u533A\u795E\u5357\u4E00\u4E01\u76EE \u3053\u3093\u306B\u3061\u306F",
    "Family \U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 flags \U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"
    "\U0001F1EF\U0001F1F5 thumbs \U0001F44D\U0001F3FD done \u2764\uFE0F",
    "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E, \uD55C\uAD6D\uC5B4",
    "first line\nsecond line, which is longer",
};

}   // namespace

TEST(NSStringTruncationTest, EveryScriptAndPositionKeepsWholeCharactersAndEnds)
{
    NSDictionary* attributes = fontAttributes("DejaVuSans", 12);
    for (const char* utf8 : kTexts) {
        NSString* input = Str(utf8);
        const QString original = input->qString();
        const float full = widthOf(original, attributes);
        // A width of zero would make all the limits below zero and the comparison worthless.
        ASSERT_GT(full, 0);
        for (SInt32 position : {kTruncateTail, kTruncateMiddle, kTruncateHead}) {
            // Step 0 leaves no room, step 22 is about the full width, and 23 and 24 lie beyond it,
            // so both the shortened and the untouched result occur.
            for (int step = 0; step <= 24; ++step) {
                const float maximum = full * float(step) / 22;   // from nothing to more than the whole
                SCOPED_TRACE(testing::Message() << utf8 << " at " << position << " to " << maximum);
                NSString* got = stringByTruncating(input, attributes, maximum, position);
                ASSERT_NE(got, nullptr);
                // The reference result also passes through NSString, so both sides are converted
                // to text in the same way.
                EXPECT_EQ(text(got),
                          text(NSString::stringWithQString(oneAtATime(original, attributes, maximum, position))));
                const QString shown = got->qString();
                // An unshortened text carries no dots, so the checks below do not apply to it.
                if (shown == original)
                    continue;
                // The bare dots are the smallest answer and may be wider than the maximum.
                if (shown != QStringLiteral("...")) {
                    EXPECT_LE(widthOf(shown, attributes), maximum);
                }
                if (position == kTruncateTail)
                    EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
                else if (position == kTruncateHead)
                    EXPECT_TRUE(shown.startsWith(QStringLiteral("...")));
                else
                    EXPECT_TRUE(shown.contains(QStringLiteral("...")));
            }
        }
    }
}

TEST(NSStringTruncationTest, MiddleDotsStandWhereTheCharactersWereTakenOut)
{
    NSDictionary* mono = fontAttributes("DejaVuSansMono", 12);
    if (!mono)
        GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    // Every character as wide as a full stop: the width of n characters keeps n - 3 around the dots.
    const float ten = NSStringDrawing::sizeWithAttributes("abcdefghij"_ns, mono).width;
    const float eleven = NSStringDrawing::sizeWithAttributes("abcdefghijk"_ns, mono).width;
    // Eleven widths less three for the dots keep eight characters, four on each side. With ten,
    // seven are kept and the odd one goes to the front: four and three.
    EXPECT_EQ(text(stringByTruncating("abcdefghijkl"_ns, mono, eleven, kTruncateMiddle)), "abcd...ijkl");
    EXPECT_EQ(text(stringByTruncating("abcdefghijkl"_ns, mono, ten, kTruncateMiddle)), "abcd...jkl");
    EXPECT_EQ(text(stringByTruncating("abcdefghijkl"_ns, mono, ten, kTruncateTail)), "abcdefg...");
    EXPECT_EQ(text(stringByTruncating("abcdefghijkl"_ns, mono, ten, kTruncateHead)), "...fghijkl");
    // With the font alone, the same.
    NSFont* font = NSFont::fontWithName("DejaVuSansMono"_ns, 12);
    EXPECT_EQ(text(stringByTruncatingWithFont("abcdefghijkl"_ns, font, ten, kTruncateMiddle)), "abcd...jkl");
    EXPECT_EQ(sizeWithFont("abc"_ns, font).width, NSStringDrawing::sizeWithAttributes("abc"_ns, mono).width);
    // A null font measures like null attributes.
    EXPECT_EQ(sizeWithFont("abc"_ns, nullptr).height, NSStringDrawing::sizeWithAttributes("abc"_ns, nullptr).height);
}

TEST(NSStringTruncationTest, FittingTextsOtherPositionsAndTinyWidths)
{
    NSDictionary* attributes = fontAttributes("DejaVuSans", 12);
    // A mutable receiver lets the test tell a copy from the receiver itself, and shows whether
    // shortening changes its contents.
    NSMutableString* label = NSMutableString::stringWithString(Str("Battery 87% \U0001F50B"));
    const float full = NSStringDrawing::sizeWithAttributes(label, attributes).width;

    // A text that fits comes back as an immutable copy, the receiver untouched.
    NSString* fits = stringByTruncating(label, attributes, full, kTruncateTail);
    EXPECT_EQ(text(fits), text(label));
    EXPECT_NE(fits, label);
    EXPECT_FALSE(fits->isKindOfClass(NSMutableString::classObject()));

    // Positions beyond the three shorten nothing, and end.
    for (SInt32 position : {3, -1, 99}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(text(stringByTruncating(label, attributes, 10, position)), text(label));
    }
    // Narrower than the dots themselves: the dots alone.
    const float dots = NSStringDrawing::sizeWithAttributes("..."_ns, attributes).width;
    // NaN compares false with everything, so it counts as "does not fit" and must still come to an
    // end.
    for (float maximum : {0.0F, dots - 1, -5.0F, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(maximum);
        for (SInt32 position : {kTruncateTail, kTruncateMiddle, kTruncateHead})
            EXPECT_EQ(text(stringByTruncating(label, attributes, maximum, position)), "...");
    }
    EXPECT_EQ(text(label), "Battery 87% \U0001F50B");
    EXPECT_EQ(stringByTruncating(nullptr, attributes, 100, kTruncateTail), nullptr);
    // An empty text stays empty even for a negative width; there is nothing to replace by dots.
    EXPECT_EQ(text(stringByTruncating(""_ns, attributes, -1, kTruncateTail)), "");
    // Without attributes, the system font measures.
    NSString* shortened = stringByTruncating(label, nullptr, full / 2, kTruncateTail);
    EXPECT_TRUE(shortened->hasSuffix("..."_ns));
    // Half of the width in the other font serves merely as a limit here; what matters is that the
    // result fits when measured without attributes, as it was shortened.
    EXPECT_LE(NSStringDrawing::sizeWithAttributes(shortened, nullptr).width, full / 2);
}

TEST(NSStringTruncationTest, BoxTruncationTakesOutTheMiddleUntilTheTextFitsTheHeight)
{
    NSDictionary* attributes = fontAttributes("DejaVuSans", 12);
    NSString* paragraph = Str("Pendrels shows what each script prints on its standard output in a window on the "
                              "desktop, just below the icons, and refreshes it by a timer, a change of a watched "
                              "file, or a notification. \u00C9t\u00E9 \U0001F469\u200D\U0001F4BB done.");
    const NSSize box = NSMakeSize(160, 45);   // three lines of 12-point text
    // Wraps at the box's width with practically unlimited height, so the result is the height the
    // whole text needs.
    auto height = [&](const NSString* string) {
        return NSStringDrawing::boundingRectWithSize(string, NSMakeSize(box.width, 2147483648.0F),
                                                     NSStringDrawingUsesLineFragmentOrigin, attributes)
            .size.height;
    };
    // The paragraph has to overflow the box, or the shortening below would not run.
    ASSERT_GT(height(paragraph), box.height);
    NSString* got = stringByTruncatingWithBounds(paragraph, attributes, box);
    ASSERT_NE(got, nullptr);
    // Unlike the width version, a shortened result here is a mutable string.
    EXPECT_TRUE(got->isKindOfClass(NSMutableString::classObject()));
    EXPECT_LE(height(got), box.height);

    // The first and the last characters around the dots, as many before as after (or one more).
    const QString shown = got->qString();
    // The paragraph itself has no three dots in a row, so the first match is the inserted one.
    const qsizetype dots = shown.indexOf(QStringLiteral("..."));
    ASSERT_GE(dots, 0);
    const QString before = shown.left(dots), after = shown.mid(dots + 3);
    EXPECT_TRUE(paragraph->qString().startsWith(before));
    EXPECT_TRUE(paragraph->qString().endsWith(after));
    // Counted in whole characters, so the joined emoji is one. The sizes are made signed first,
    // since a longer back half would otherwise wrap around to a huge number.
    const auto ahead = qsizetype(graphemes(before).size()) - qsizetype(graphemes(after).size());
    EXPECT_TRUE(ahead == 0 || ahead == 1) << ahead;
    // One more character would not fit.
    const std::vector<QString> characters = graphemes(paragraph->qString());
    // Rebuilds the next larger candidate by the same split: for 7 characters, (7 + 1) / 2 = 4 come
    // from the front and 7 / 2 = 3 from the back. If this one fitted too, the result would have
    // been cut too far.
    const size_t kept = graphemes(before).size() + graphemes(after).size() + 1;
    QString longer;
    for (size_t i = 0; i < (kept + 1) / 2; ++i)
        longer += characters[i];
    longer += QStringLiteral("...");
    for (size_t i = characters.size() - kept / 2; i < characters.size(); ++i)
        longer += characters[i];
    EXPECT_GT(height(NSString::stringWithQString(longer)), box.height);

    // A text that fits is the receiver itself; no room at all leaves the dots.
    EXPECT_EQ(stringByTruncatingWithBounds(paragraph, attributes, NSMakeSize(2000, 2000)), paragraph);
    // With zero height even the dots do not fit, but they are still returned rather than an empty
    // text.
    EXPECT_EQ(text(stringByTruncatingWithBounds(paragraph, attributes, NSMakeSize(160, 0))), "...");
    EXPECT_EQ(stringByTruncatingWithBounds(nullptr, attributes, box), nullptr);
}
