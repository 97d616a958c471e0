/*
 * Numbers the lines of a text view in a vertical ruler beside it. lineStarts splits the text into
 * lines, and both the ruler's width and the drawing are derived from its result, so the two agree
 * on the line count. The result is not kept: updateThickness and each draw scan the whole text
 * again. Nothing here observes the text, so whoever changes it has to call updateThickness.
 */
#include "Units/Cocoa/Controls/LineNumberRulerView.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSTextView.h"

#include <cmath>

NS_DEFINE_CLASS(TLineNumberRulerView, NSRulerView);

namespace {

constexpr CGFloat kMargin = 5;
constexpr double kNumberSize = 10;

// Measuring and drawing share these attributes, so the width worked out for the ruler fits the
// digits drawn in it.
NSDictionary* numberAttributes()
{
    auto* paragraph = NSAutorelease(new NSMutableParagraphStyle);
    paragraph->setAlignment(NSRightTextAlignment);
    return NSDictionary::dictionary({{NSFontAttributeName, NSFont::userFixedPitchFontOfSize(kNumberSize)},
                                     {NSForegroundColorAttributeName, NSColor::grayColor()},
                                     {NSParagraphStyleAttributeName, paragraph}});
}

}   // namespace

TLineNumberRulerView::TLineNumberRulerView(NSScrollView* scrollView) : NSRulerView(scrollView, NSVerticalRuler)
{
    if (scrollView)
        setClientView(scrollView->documentView());
    setRuleThickness(thicknessForLines(1));
}

std::vector<NSUInteger> TLineNumberRulerView::lineStarts(const NSString* text)
{
    std::vector<NSUInteger> starts{0};
    const NSUInteger length = text ? text->length() : 0;
    for (NSUInteger i = 0; i < length; ++i) {
        const UniChar c = text->characterAtIndex(i);
        // A CR LF pair is one break, counted at its LF: "a\r\nb" gives 0 and 3, while "a\rb" gives
        // 0 and 2.
        if (c == '\n' || c == 0x2029 || (c == '\r' && !(i + 1 < length && text->characterAtIndex(i + 1) == '\n')))
            starts.push_back(i + 1);
    }
    return starts;
}

CGFloat TLineNumberRulerView::thicknessForLines(NSUInteger count) const
{
    // Counts below 10 are measured as 10, so going from 9 to 10 lines does not change the width. A
    // measured width of 12.4 becomes ceil(12.4 + 10) = 23.
    const NSString* widest =
        NSString::stringWithFormat("%lu", static_cast<unsigned long>(std::max<NSUInteger>(count, 10)));
    const NSSize size = NSStringDrawing::sizeWithAttributes(widest, numberAttributes());
    return CGFloat(std::ceil(double(size.width) + 2 * kMargin));
}

void TLineNumberRulerView::updateThickness()
{
    NSTextView* text = textView();
    const CGFloat wanted = thicknessForLines(text ? lineStarts(text->string()).size() : 1);
    if (wanted != ruleThickness())
        setRuleThickness(wanted);
    // Redraws even when the width stays the same, since an edit can move or add lines without
    // adding a digit.
    invalidateHashMarks();
}

NSTextView* TLineNumberRulerView::textView() const
{
    NSView* client = clientView();
    return client && client->isKindOfClass(NSTextView::classObject()) ? static_cast<NSTextView*>(client) : nullptr;
}

void TLineNumberRulerView::drawHashMarksAndLabelsInRect(NSRect rect)
{
    NSTextView* text = textView();
    if (!text)
        return;
    NSString* string = text->string();
    const std::vector<NSUInteger> starts = lineStarts(string);
    NSDictionary* attributes = numberAttributes();
    // Where the editor shows each line, moved into the ruler beside the
    // visible part of the text (both flipped).
    const CGFloat offset = -text->visibleRect().origin.y;
    NSFont* numberFont = NSFont::userFixedPitchFontOfSize(kNumberSize);
    const CGFloat numberHeight = numberFont->defaultLineHeightForFont();
    NSLayoutManager* layout = text->layoutManager();
    for (size_t line = 0; line < starts.size(); ++line) {
        const NSRect fragment = text->displayedLineRectForCharacter(starts[line]);
        if (fragment.size.height <= 0)
            continue;
        const CGFloat top = fragment.origin.y + offset;
        // Lines run downwards, so the first one below the dirty rectangle ends the loop, while
        // those above it are merely skipped.
        if (top > NSMaxY(rect))
            break;
        if (top + fragment.size.height < rect.origin.y)
            continue;
        // Each number stands on its line's baseline.
        const CGFloat baseline = layout && starts[line] < string->length()
            ? layout->locationForGlyphAtIndex(starts[line]).y
            : (text->font() ? text->font()->ascender() : numberFont->ascender());
        // An empty last line starts at the string's length, where there is no character to ask the
        // layout about, so a font ascender serves as its baseline. The box puts the number's own
        // ascender on the baseline: top 40, baseline 12 and ascender 9 give y = 43.
        const NSRect box =
            NSMakeRect(0, top + baseline - numberFont->ascender(), ruleThickness() - kMargin, numberHeight);
        NSStringDrawing::drawInRect(NSString::stringWithFormat("%lu", static_cast<unsigned long>(line + 1)), box,
                                    attributes);
    }
}
