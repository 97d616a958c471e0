/*
 * Checks the text view helpers for the whole range, the attributes at the caret and the size of
 * the text. Each test fills a view of its own and reads the results after changing the text or the
 * selection. The size is derived from caret positions, so it is smaller than the area the glyphs
 * cover.
 */
#include "Units/Cocoa/NSTextViewUtilities.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/CoreFoundation/NSDictionary.h"

#include <gtest/gtest.h>

namespace {

// Holds the one reference from new and releases it when the test leaves, also on an early return
// from a failed ASSERT. A copy would release the view twice.
struct TextView {
    TextView() : view(new NSTextView(NSMakeRect(0, 0, 300, 200))) {}
    ~TextView() { view->release(); }
    NSTextView* view;
};

double fontSizeAt(NSDictionary* attributes)
{
    auto* font = static_cast<NSFont*>(attributes->objectForKey(NSFontAttributeName));
    // No font gives -1, which matches none of the expected sizes.
    return font ? font->pointSize() : -1;
}

}   // namespace

TEST(NSTextViewUtilitiesTest, TheWholeRangeAndTheAttributesAtTheSelection)
{
    TextView text;
    EXPECT_EQ(NSTextViewUtilities::textAttributesForSelection(text.view)->count(), 0u) << "an empty text";
    EXPECT_EQ(NSTextViewUtilities::entireRange(text.view).length, 0u);

    text.view->setString("ab"_ns);
    NSTextStorage* storage = text.view->textStorage();
    // Two sizes on two characters make the font size tell which character was read.
    storage->addAttribute(NSFontAttributeName, NSFont::systemFontOfSize(10), NSMakeRange(0, 1));
    storage->addAttribute(NSFontAttributeName, NSFont::systemFontOfSize(20), NSMakeRange(1, 1));
    const NSRange whole = NSTextViewUtilities::entireRange(text.view);
    EXPECT_EQ(whole.location, 0u);
    EXPECT_EQ(whole.length, 2u);

    struct Case {
        NSUInteger caret;
        double size;
    };
    // Caret 2 equals the length, where no character starts, so the lookup has to step back to
    // character 1.
    for (const Case& c : {Case{0, 10}, Case{1, 20}, Case{2, 20}}) {
        SCOPED_TRACE(c.caret);
        text.view->setSelectedRange(NSMakeRange(c.caret, 0));
        EXPECT_EQ(fontSizeAt(NSTextViewUtilities::textAttributesForSelection(text.view)), c.size)
            << "the caret at the end reads the last character";
    }
}

TEST(NSTextViewUtilitiesTest, TheSizeIsTheWidestCaretAndTheTopOfTheLastLine)
{
    TextView text;
    // Without the inset the sizes come from the text alone and can be compared with zero.
    text.view->setTextContainerInset(NSMakeSize(0, 0));
    EXPECT_EQ(NSTextViewUtilities::textSize(text.view).width, 0) << "an empty text";
    EXPECT_EQ(NSTextViewUtilities::textSize(text.view).height, 0);

    text.view->setString("abc"_ns);
    EXPECT_EQ(NSTextViewUtilities::textHeight(text.view), 0) << "one line: its top";
    // The last character is "c", so this width reaches only to the caret after "ab".
    const float oneLine = NSTextViewUtilities::textWidth(text.view);
    EXPECT_GT(oneLine, 0) << "the caret before the last character";

    text.view->setString("abc\nd"_ns);
    const CGFloat lineHeight = text.view->layoutManager()->lineFragmentRectForGlyphAtIndex(0, nullptr).size.height;
    ASSERT_GT(lineHeight, 0);
    EXPECT_NEAR(NSTextViewUtilities::textHeight(text.view), lineHeight, 0.5)
        << "the top of the second line, not the text's height";
    // Now "d" is last, so the carets before it include the one after "abc", one character further
    // right than before.
    EXPECT_GT(NSTextViewUtilities::textWidth(text.view), oneLine) << "the caret after \"abc\", on the first line";
}
