/*
 * Measures and draws strings in two layers. The NSStringDrawing functions turn a string and its
 * attribute dictionary into text and spans; the TextLayoutQt functions lay these out and, when
 * drawing, work out where the top of the text goes. That top depends on whether the current
 * context is flipped, so each drawing call asks for it anew. widthWithCaretOffsets uses the same
 * unwrapped layout as sizeWithAttributes, so its width agrees with the measured one.
 */
#include "Platform/AppKit/NSStringDrawing.h"

#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/Qt/TextLayoutQt.h"

#include <cmath>

namespace TextLayoutQt {

namespace {

// No current context counts as unflipped.
bool currentIsFlipped()
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    return current && current->isFlipped();
}

CGSize sizeOf(const Layout& layout)
{
    return CGSizeMake(static_cast<CGFloat>(layout.width), static_cast<CGFloat>(layout.height));
}

}   // namespace

NSSize size(const QString& text, const std::vector<Span>& spans)
{
    return sizeOf(layout(text, spans, Options{}));
}

void drawAtPoint(const QString& text, const std::vector<Span>& spans, NSPoint point)
{
    // draw takes the top edge of the text: unflipped, a point at y 10 and a layout 14 high give
    // 24.
    const Layout laidOut = layout(text, spans, Options{});
    // Unflipped, the point is the lower left corner of the text.
    const CGFloat y = currentIsFlipped() ? point.y : static_cast<CGFloat>(point.y + laidOut.height);
    draw(laidOut, CGPointMake(point.x, y), nullptr);
}

void drawInRect(const QString& text, const std::vector<Span>& spans, NSRect rect)
{
    // A negative width becomes 0, so that it can't be taken for the -1 that boundingRect passes
    // when it has no width to wrap at. The rectangle itself also goes to draw, which drawWithRect
    // doesn't do.
    const Layout laidOut = layout(text, spans, Options{std::max<qreal>(0, rect.size.width), true});
    const CGFloat y = currentIsFlipped() ? rect.origin.y : rect.origin.y + rect.size.height;
    draw(laidOut, CGPointMake(rect.origin.x, y), &rect);
}

void drawWithRect(const QString& text, const std::vector<Span>& spans, NSRect rect, NSStringDrawingOptions options)
{
    const bool flipped = currentIsFlipped();
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        const Layout laidOut = layout(text, spans, Options{std::max<qreal>(0, rect.size.width), true});
        const CGFloat y = flipped ? rect.origin.y : rect.origin.y + rect.size.height;
        draw(laidOut, CGPointMake(rect.origin.x, y), nullptr);
        return;
    }
    // The origin is the first line's baseline.
    const Layout laidOut = layout(text, spans, Options{});
    // Moves from the baseline to the top of the first line: with the origin at y 50 and an ascent
    // of 11, the top is 61 unflipped and 39 flipped.
    const qreal ascent = laidOut.firstAscent;
    const CGFloat y = static_cast<CGFloat>(flipped ? rect.origin.y - ascent : rect.origin.y + ascent);
    draw(laidOut, CGPointMake(rect.origin.x, y), nullptr);
}

NSRect boundingRect(const QString& text, const std::vector<Span>& spans, NSSize size, NSStringDrawingOptions options)
{
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        // A width of zero or less means no wrapping width here, whereas the drawing functions
        // clamp a negative one to 0.
        const Options wrapping{size.width > 0 ? qreal(size.width) : -1, true};
        const CGSize used = sizeOf(layout(text, spans, wrapping));
        return CGRectMake(0, 0, used.width, used.height);
    }
    // Relative to a baseline at 0: a single line with ascent 11 and descent 3 gives y -3 and
    // height 14.
    const Layout laidOut = layout(text, spans, Options{});
    return CGRectMake(0, static_cast<CGFloat>(-laidOut.firstDescent), static_cast<CGFloat>(laidOut.width),
                      static_cast<CGFloat>(laidOut.height));
}

}   // namespace TextLayoutQt

namespace NSStringDrawing {

namespace {

// A null string reads as empty text. The empty one is static because a reference is returned;
// otherwise the reference belongs to the string, which must outlive its use.
const QString& textOf(const NSString* string)
{
    static const QString empty;
    return string ? string->qString() : empty;
}

}   // namespace

NSSize sizeWithAttributes(const NSString* string, const NSDictionary* attributes)
{
    const QString& text = textOf(string);
    return TextLayoutQt::size(text, TextLayoutQt::single(text, attributes));
}

void drawAtPoint(const NSString* string, NSPoint point, const NSDictionary* attributes)
{
    const QString& text = textOf(string);
    TextLayoutQt::drawAtPoint(text, TextLayoutQt::single(text, attributes), point);
}

void drawInRect(const NSString* string, NSRect rect, const NSDictionary* attributes)
{
    const QString& text = textOf(string);
    TextLayoutQt::drawInRect(text, TextLayoutQt::single(text, attributes), rect);
}

void drawWithRect(const NSString* string, NSRect rect, NSStringDrawingOptions options, const NSDictionary* attributes)
{
    const QString& text = textOf(string);
    TextLayoutQt::drawWithRect(text, TextLayoutQt::single(text, attributes), rect, options);
}

NSRect boundingRectWithSize(const NSString* string, NSSize size, NSStringDrawingOptions options,
                            const NSDictionary* attributes)
{
    const QString& text = textOf(string);
    return TextLayoutQt::boundingRect(text, TextLayoutQt::single(text, attributes), size, options);
}

}   // namespace NSStringDrawing

namespace NSStringDrawingDetail {

// For "ab\ncd" `offsets` gets 6 values: indexes 0 to 2 come from the first paragraph, the break
// copies index 2 to index 3, and the second paragraph then overwrites 3 with 0 and fills 4 and 5.
CGFloat widthWithCaretOffsets(const NSString* string, const NSDictionary* attributes, std::vector<CGFloat>& offsets)
{
    const QString& text = NSStringDrawing::textOf(string);
    const TextLayoutQt::Layout laidOut =
        TextLayoutQt::layout(text, TextLayoutQt::single(text, attributes), TextLayoutQt::Options{});
    // Old contents are replaced; the extra entry is for the caret after the last character.
    offsets.assign(size_t(text.size()) + 1, 0);
    // Paragraphs follow each other in the text, each after its break.
    qsizetype start = 0;
    for (const TextLayoutQt::Paragraph& paragraph : laidOut.paragraphs) {
        const QTextLayout& layout = *paragraph.layout;
        const qsizetype length = layout.text().size();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Measuring from the line's own start takes out any shift from alignment or indent.
            // The absolute value below covers right-to-left text, where x falls as the index
            // grows.
            const qreal edge = line.cursorToX(line.textStart());
            // The end index is included. Where another line starts at that same index, its pass
            // overwrites the value with 0.
            for (int at = line.textStart(); at <= line.textStart() + line.textLength(); ++at)
                if (start + at < qsizetype(offsets.size()))
                    offsets[size_t(start + at)] = static_cast<CGFloat>(std::abs(line.cursorToX(at) - edge));
        }
        // `at` counts within one paragraph, so `start` must move past its text and then its breaks
        // before the next one is read.
        start += length;
        // The break itself takes no width: its index keeps the line's end.
        while (start < text.size() &&
               (text[start] == u'\n' || text[start] == u'\r' || text[start] == QChar::ParagraphSeparator)) {
            // start is below text.size() here, so start + 1 is at most the last entry.
            offsets[size_t(start) + 1] = offsets[size_t(start)];
            ++start;
        }
    }
    return static_cast<CGFloat>(laidOut.width);
}

}   // namespace NSStringDrawingDetail
