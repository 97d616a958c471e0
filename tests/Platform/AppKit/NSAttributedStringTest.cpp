/*
 * Checks attributed strings from the data up to the pixels. The first tests edit a string and
 * compare its runs, written out as text, after each step; a counting storage then shows when edits
 * are reported. The layout tests join a storage, a layout manager and containers, and compare
 * ranges and rectangles with what the font itself measures. The drawing tests paint into small
 * bitmaps through a scoped current context and read the pixels back once that scope has ended. The
 * last test does the same for colours and their conversions.
 */
#include "Platform/AppKit/NSAttributedString.h"

#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSTextContainer.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace TextTest;

// "text|..." for each run: the runs' texts and the value of one attribute.
std::string runsOf(const NSAttributedString* string, NSString* key)
{
    // A run without the key adds its bare text and one with it adds "=value", so "a|bc=1|def|" is
    // three runs of which the middle one has the attribute. The bars show where runs end, so two
    // neighbours that should have merged make the comparison fail.
    std::string out;
    string->enumerateAttributesInRange(NSMakeRange(0, string->length()), 0,
                                       [&](NSDictionary* attributes, NSRange range, BOOL*) {
                                           out += string->string()->substringWithRange(range)->UTF8String();
                                           if (NSObject* value = attributes->objectForKey(key))
                                               out += "=" + std::string(value->description()->UTF8String());
                                           out += "|";
                                       });
    return out;
}

TEST(NSAttributedStringTest, EditsKeepRunsMergedAndInheritAttributes)
{
    NSString* key = "k"_ns;
    auto* text = NSAutorelease(new NSMutableAttributedString("abcdef"_ns));
    // Setting characters 1 and 2 cuts the single run into three.
    text->addAttribute(key, NSNumber::numberWithInt(1), NSMakeRange(1, 2));
    EXPECT_EQ(runsOf(text, key), "a|bc=1|def|");
    // The new range touches "bc" and has an equal value, so "d" has to join that run instead of
    // standing beside it as "bc=1|d=1".
    text->addAttribute(key, NSNumber::numberWithInt(1), NSMakeRange(3, 1));
    EXPECT_EQ(runsOf(text, key), "a|bcd=1|ef|");
    // Inserted text takes the attributes of the character before it.
    text->replaceCharactersInRange(NSMakeRange(4, 0), "XY"_ns);
    EXPECT_EQ(runsOf(text, key), "a|bcdXY=1|ef|");
    // At index 0 there is no character before the insertion; the new text comes out without the
    // attribute and forms one run with "a".
    text->replaceCharactersInRange(NSMakeRange(0, 0), "_"_ns);
    EXPECT_EQ(runsOf(text, key), "_a|bcdXY=1|ef|");
    // The text is now "_abcdXYef", so the range covers "bcd". It takes in just the front of the
    // attributed run: "XY" keeps its value, and "bcd" merges with "_a".
    text->removeAttribute(key, NSMakeRange(2, 3));
    EXPECT_EQ(runsOf(text, key), "_abcd|XY=1|ef|");
    // Deletes "dXY", the whole attributed run with it. The plain runs on both sides now meet and
    // must become one.
    text->deleteCharactersInRange(NSMakeRange(4, 3));
    EXPECT_EQ(runsOf(text, key), "_abcef|");
    // Receives the extent of the run around index 0, which is the whole six characters after the
    // merge, although the attribute itself is absent.
    NSRange range{0, 0};
    EXPECT_EQ(text->attribute(key, 0, &range), nullptr);
    EXPECT_EQ(range.location, 0u);
    EXPECT_EQ(range.length, 6u);
    // Appending a string to itself.
    text->setAttributes(NSDictionary::dictionaryWithObject(NSNumber::numberWithInt(2), key), NSMakeRange(0, 2));
    // Source and target are the same object, so the runs must be taken as they were before the
    // text grew. The result has 12 characters and four runs, since the plain "bcef" meets the
    // attributed "_a" at the seam.
    text->appendAttributedString(text);
    EXPECT_EQ(runsOf(text, key), "_a=2|bcef|_a=2|bcef|");
    // The range starts inside one run and ends inside the next; both are cut to the part within
    // it.
    auto* part = text->attributedSubstringFromRange(NSMakeRange(1, 3));
    EXPECT_EQ(runsOf(part, key), "a=2|bc|");
    EXPECT_TRUE(part->isEqual(NSAutorelease(part->mutableCopy())));
    // The length is one past the last valid index, so asking for attributes there throws.
    EXPECT_THROW(text->attributesAtIndex(text->length(), nullptr), NSException);
    // 10 + 5 runs past the 12 characters. The range is refused with an exception and not shortened
    // to fit.
    EXPECT_THROW(text->deleteCharactersInRange(NSMakeRange(10, 5)), NSException);
}

// Counts the reports of edits and passes each on to the base class, so the storage still does its
// own processing.
class CountingStorage : public NSTextStorage {
public:
    using NSTextStorage::NSTextStorage;
    int edits = 0;

protected:
    void edited(NSRange range, NSInteger change) override
    {
        ++edits;
        NSTextStorage::edited(range, change);
    }
};

TEST(NSAttributedStringTest, EditingBracketsReportOnce)
{
    auto* storage = NSAutorelease(new CountingStorage("one"_ns));
    storage->beginEditing();
    // Index 3 is the end of "one", so this appends. Together with the attribute change below it
    // makes two edits inside one bracket.
    storage->replaceCharactersInRange(NSMakeRange(3, 0), " two"_ns);
    storage->addAttribute(NSFontAttributeName, NSFont::systemFontOfSize(14), NSMakeRange(0, 3));
    EXPECT_EQ(storage->edits, 0);
    storage->endEditing();
    // The two bracketed changes arrive as one report, made when the bracket closes.
    EXPECT_EQ(storage->edits, 1);
    // Outside a bracket a change is reported at once, which brings the count to 2.
    storage->replaceCharactersInRange(NSMakeRange(0, 0), ">"_ns);
    EXPECT_EQ(storage->edits, 2);
}

TEST(NSAttributedStringTest, TheLayoutManagerFillsItsContainersAndDraws)
{
    REQUIRE_TEXT_FONTS();
    NSFont* font = sans(12);
    const CGFloat line = font->defaultLineHeightForFont();
    auto* storage = NSAutorelease(
        new NSTextStorage("First line of text\nsecond\nthird paragraph"_ns, attributes(font, NSColor::blackColor())));
    auto* manager = NSAutorelease(new NSLayoutManager);
    // Room for two lines only.
    auto* container = NSAutorelease(new NSTextContainer(NSMakeSize(200, line * 2 + 1)));
    manager->addTextContainer(container);
    storage->addLayoutManager(manager);
    EXPECT_EQ(manager->textStorage(), storage);
    // Glyph and character indexes coincide for this plain text, so the ranges below can be counted
    // in characters: 19 for the first line with its newline and 7 for the second make 26. A third
    // line would need a height of three lines and is left out.
    const NSRange laid = manager->glyphRangeForTextContainer(container);
    EXPECT_EQ(laid.location, 0u);
    EXPECT_EQ(laid.length, 26u);   // "First line of text\nsecond\n"
    NSUInteger count = 0;
    // Characters 6 to 9 are "line". They lie on one line and so give a single rectangle; a range
    // across a line break could need more.
    const NSRect* rects = manager->rectArrayForCharacterRange(NSMakeRange(6, 4), NSMakeRange(0, 0), container, &count);
    ASSERT_EQ(count, 1u);
    // "line" after the padding and "First ".
    EXPECT_NEAR(rects[0].origin.x, 5 + font->widthOfString("First "_ns), 1);
    EXPECT_NEAR(rects[0].size.width, font->widthOfString("line"_ns), 1);
    EXPECT_EQ(rects[0].origin.y, 0);
    // Glyph 20 is the "e" of "second". Its fragment starts one line down and spans the container's
    // full width of 200, however short the text is.
    const NSRect second = manager->lineFragmentRectForGlyphAtIndex(20, nullptr);
    EXPECT_EQ(second.origin.y, line);
    EXPECT_EQ(second.size.width, 200);
    const NSRect used = manager->usedRectForTextContainer(container);
    // The used rectangle is as wide as the longest line's text, without the padding of 5 at the
    // sides.
    EXPECT_NEAR(used.size.width, font->widthOfString("First line of text"_ns), 1);
    EXPECT_EQ(used.size.height, 2 * line);
    // The point lies half a unit past the padding and 2 below the top of the second line, so it
    // hits the "s" at index 19.
    EXPECT_EQ(manager->characterIndexForPoint(NSMakePoint(5.5F, line + 2), container, nullptr), 19u);

    // Edits reach the layout: the third paragraph now fits, and text flows into a second container.
    storage->deleteCharactersInRange(NSMakeRange(0, 19));
    // Without its first 19 characters the text is "second" and "third paragraph", two lines that
    // the container can hold in full.
    EXPECT_EQ(manager->glyphRangeForTextContainer(container).length, storage->length());
    auto* overflow = NSAutorelease(new NSTextContainer(NSMakeSize(200, 1000)));
    manager->addTextContainer(overflow);
    storage->replaceCharactersInRange(NSMakeRange(0, 0), "a\nb\n"_ns);
    // The inserted "a" and "b" lines, 4 characters with their newlines, now fill the first
    // container and push the older text on to index 4 in the second.
    EXPECT_EQ(manager->glyphRangeForTextContainer(container).length, 4u);
    EXPECT_EQ(manager->glyphRangeForTextContainer(overflow).location, 4u);

    // Drawn in a flipped context from the container's top left.
    auto bitmap = CFRef<CGContextRef>::adopt(PixelTest::makeContext(200, 40));
    {
        CurrentContext current(bitmap, true);
        manager->drawGlyphsForGlyphRange(manager->glyphRangeForTextContainer(container), NSMakePoint(0, 0));
    }
    const Ink ink = inkOf(bitmap);
    ASSERT_FALSE(ink.empty());
    // Drawing starts at x 0, so the left edge of the ink shows the container's padding of 5.
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.top, 4);
    // Text that belongs to the second container must not show up below the two lines drawn here.
    EXPECT_LE(ink.bottom, int(2 * line));
}

// The text system lays runs out as string drawing measures them.
TEST(NSAttributedStringTest, TheLayoutManagerAgreesWithStringMeasuring)
{
    REQUIRE_TEXT_FONTS();
    auto* text = NSAutorelease(
        new NSMutableAttributedString("Mixed runs of text"_ns, attributes(sans(12), NSColor::blackColor())));
    // Sets "runs" at 18 points between two stretches at 12, so widths add up over three runs and
    // the larger font decides the line's height.
    text->addAttribute(NSFontAttributeName, sans(18), NSMakeRange(6, 4));
    const NSSize measured = text->size();
    auto* storage = NSAutorelease(new NSTextStorage(text));
    auto* manager = NSAutorelease(new NSLayoutManager);
    // 400 is far wider than the text, so it stays on one line as in the plain measurement.
    auto* container = NSAutorelease(new NSTextContainer(NSMakeSize(400, 100)));
    container->setLineFragmentPadding(0);
    manager->addTextContainer(container);
    storage->addLayoutManager(manager);
    // The returned range is not needed. The call makes the manager lay the container out, which
    // has to happen before its used rectangle is read.
    manager->glyphRangeForTextContainer(container);
    const NSRect used = manager->usedRectForTextContainer(container);
    EXPECT_NEAR(used.size.width, measured.width, 1);
    EXPECT_NEAR(used.size.height, measured.height, 1);
}

TEST(NSAttributedStringTest, DrawingAttributedRunsKeepsEachRunsColour)
{
    REQUIRE_TEXT_FONTS();
    auto* text =
        NSAutorelease(new NSMutableAttributedString("RRRR BBBB"_ns, attributes(sans(14), NSColor::redColor())));
    text->addAttribute(NSForegroundColorAttributeName, NSColor::blueColor(), NSMakeRange(5, 4));
    auto bitmap = CFRef<CGContextRef>::adopt(PixelTest::makeContext(120, 24));
    {
        CurrentContext current(bitmap, false);
        text->drawAtPoint(NSMakePoint(2, 2));
    }
    int red = 0, blue = 0;
    for (size_t x = 0; x < 120; ++x)
        for (size_t y = 0; y < 24; ++y) {
            // The limits accept nearly solid red or blue and drop the blended pixels at the
            // glyphs' edges. The halves overlap, red left of 50 and blue right of 40, so the exact
            // width of the font does not matter.
            const PixelTest::RGBA p = PixelTest::pixel(bitmap, x, y);
            if (p.a > 200 && p.r > 200 && p.b < 50)
                red += x < 50;
            if (p.a > 200 && p.b > 200 && p.r < 50)
                blue += x > 40;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    const NSSize size = text->size();
    // A colour change splits the text into runs but must not alter its width.
    EXPECT_NEAR(size.width, sans(14)->widthOfString("RRRR BBBB"_ns), 0.5);
}

TEST(NSColorTest, SetsThePortsColoursAndResolvesSystemColours)
{
    auto bitmap = CFRef<CGContextRef>::adopt(PixelTest::makeContext(4, 4));
    {
        CurrentContext current(bitmap, false);
        NSColor::colorWithCalibratedWhite(1, 0.5F)->setFill();
        CGContextFillRect(bitmap, CGRectMake(0, 0, 2, 4));
        NSColor::colorWithDeviceCyan(1, 0, 0, 0, 1)->set();
        CGContextFillRect(bitmap, CGRectMake(2, 0, 2, 4));
    }
    // Pixels hold colour multiplied by alpha: white at half alpha is 255 * 0.5, about 128, in all
    // four channels. The tolerance of 1 allows for rounding.
    EXPECT_TRUE(PixelTest::near(PixelTest::pixel(bitmap, 0, 0), PixelTest::RGBA{128, 128, 128, 128}, 1));
    EXPECT_EQ(PixelTest::pixel(bitmap, 3, 0), (PixelTest::RGBA{0, 255, 255, 255}));
    // A system colour keeps its catalogue space and converts to the palette's colour.
    NSColor* text = NSColor::textColor();
    EXPECT_TRUE(text->colorSpaceName()->isEqualToString(NSNamedColorSpace));
    EXPECT_STREQ(text->colorNameComponent()->UTF8String(), "textColor");
    EXPECT_NE(text->colorUsingColorSpaceName(NSCalibratedRGBColorSpace), nullptr);
    // A colour from an unknown catalogue has nothing to convert to, and the answer is null, not a
    // substitute colour.
    EXPECT_EQ(NSColor::colorWithCatalogName("Other"_ns, "x"_ns)->colorUsingColorSpaceName(NSCalibratedRGBColorSpace),
              nullptr);
    EXPECT_EQ(NSColor::clearColor()->alphaComponent(), 0);
    // Half of the way from red to blue leaves 1 * 0.5 of the red and adds 1 * 0.5 of the blue.
    NSColor* half = NSColor::redColor()->blendedColorWithFraction(0.5F, NSColor::blueColor());
    EXPECT_FLOAT_EQ(half->redComponent(), 0.5F);
    EXPECT_FLOAT_EQ(half->blueComponent(), 0.5F);
    EXPECT_FLOAT_EQ(NSColor::redColor()->colorWithAlphaComponent(0.25F)->alphaComponent(), 0.25F);
    // White is a grey-scale colour without a red component; it must be converted to an RGB space
    // before one is asked for.
    EXPECT_THROW(NSColor::whiteColor()->redComponent(), NSException);
}

}   // namespace
