/*
 * Lays out attributed text with one QTextLayout per paragraph and paints the result. layout()
 * walks the text paragraph by paragraph while a cursor over the spans supplies the attributes,
 * stacks the lines downwards from y = 0, and shifts centred and right-aligned lines in a second
 * pass, once the widest line is known. draw() later places the finished layout at an origin
 * through textTransform and measures nothing again. A paragraph carries either format ranges or,
 * when it is one plain run, a valid plainColour that draw() sets as the pen.
 */
#include "Platform/AppKit/Qt/TextLayoutQt.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSShadow.h"
#include "Platform/AppKit/Qt/NSColorQt.h"
#include "Platform/AppKit/Qt/NSFontQt.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace TextLayoutQt {

namespace {

// Tab stops every 28 points, as the platform's default paragraph style has.
constexpr qreal kTabStop = 28;

// A missing dictionary and an object of another class both give null, so callers need a single
// test.
template <class T>
T* value(const NSDictionary* attributes, NSString* name)
{
    return attributes ? dynamic_cast<T*>(attributes->objectForKey(name)) : nullptr;
}

const NSParagraphStyle* styleOf(const NSDictionary* attributes)
{
    auto* style = value<NSParagraphStyle>(attributes, NSParagraphStyleAttributeName);
    return style ? style : NSParagraphStyle::defaultParagraphStyle();
}

// U+2028 is not listed, so a line separator stays inside its paragraph's text.
bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The paragraph's text with its truncation applied: "…" replaces what does
// not fit the one line (single-format text only: the first run's font).
QString truncated(const QString& text, const QFont& font, qreal width, NSLineBreakMode mode)
{
    const Qt::TextElideMode elide = mode == NSLineBreakByTruncatingHead ? Qt::ElideLeft
        : mode == NSLineBreakByTruncatingMiddle                         ? Qt::ElideMiddle
                                                                        : Qt::ElideRight;
    return QFontMetricsF(font, NSFontQt::pointDevice()).elidedText(text, elide, width);
}

QFont fontOf(const NSDictionary* attributes)
{
    QFont font = NSFontQt::qFont(value<NSFont>(attributes, NSFontAttributeName));
    // Kerning travels in the font as absolute letter spacing, which is why isPlain need not look
    // at it.
    if (auto* kern = value<NSNumber>(attributes, NSKernAttributeName))
        font.setLetterSpacing(QFont::AbsoluteSpacing, kern->doubleValue());
    return font;
}

bool isSet(const NSDictionary* attributes, NSString* name)
{
    auto* number = value<NSNumber>(attributes, name);
    return number && number->intValue();
}

// Only a font and a colour, told from the attributes themselves:
// such a run needs no format built.
bool isPlain(const NSDictionary* attributes)
{
    return !value<NSColor>(attributes, NSBackgroundColorAttributeName) &&
        !isSet(attributes, NSUnderlineStyleAttributeName) && !isSet(attributes, NSStrikethroughStyleAttributeName) &&
        !isSet(attributes, NSSuperscriptAttributeName);
}

}   // namespace

QTextCharFormat charFormat(const NSDictionary* attributes)
{
    QTextCharFormat format;
    format.setFont(fontOf(attributes), QTextCharFormat::FontPropertiesAll);
    // The foreground is set even without a colour attribute, so a formatted run does not take on
    // the pen left by a plain paragraph in draw().
    format.setForeground(NSColorQt::qColor(value<NSColor>(attributes, NSForegroundColorAttributeName), Qt::black));
    if (auto* background = value<NSColor>(attributes, NSBackgroundColorAttributeName))
        format.setBackground(NSColorQt::qColor(background, Qt::transparent));
    if (auto* underline = value<NSNumber>(attributes, NSUnderlineStyleAttributeName);
        underline && underline->intValue())
        format.setFontUnderline(true);
    if (auto* strike = value<NSNumber>(attributes, NSStrikethroughStyleAttributeName); strike && strike->intValue())
        format.setFontStrikeOut(true);
    if (auto* colour = value<NSColor>(attributes, NSUnderlineColorAttributeName))
        format.setUnderlineColor(NSColorQt::qColor(colour, Qt::black));
    // Just the sign counts: 1 and 2 both raise the text, -1 lowers it, and 0 leaves the baseline
    // alone.
    if (auto* superscript = value<NSNumber>(attributes, NSSuperscriptAttributeName);
        superscript && superscript->intValue())
        format.setVerticalAlignment(superscript->intValue() > 0 ? QTextCharFormat::AlignSuperScript
                                                                : QTextCharFormat::AlignSubScript);
    return format;
}

std::vector<Span> spansOf(const NSAttributedString* string)
{
    std::vector<Span> spans;
    for (const NSAttributedString::Run& run : string->runs())
        spans.push_back(Span{static_cast<int>(run.length), run.attributes});
    return spans;
}

Layout layout(const QString& text, const std::vector<Span>& spans, const Options& options)
{
    Layout result;
    const NSDictionary* firstAttributes = spans.empty() ? nullptr : spans.front().attributes;
    result.shadow = value<NSShadow>(firstAttributes, NSShadowAttributeName);
    if (text.isEmpty())
        return result;
    // The attributes at each position, through the spans.
    size_t spanIndex = 0;
    int spanEnd = spans.empty() ? int(text.size()) : spans[0].length;
    // The cursor moves forward only, so positions must be asked for in rising order. It also
    // leaves spanEnd at the end of the current span, which the run loop reads right after: with
    // spans of 3 and 4 characters, position 3 moves to the second span and sets spanEnd to 7. The
    // lengths must cover the whole text, as the run loop advances by them.
    auto attributesAt = [&](int position) -> const NSDictionary* {
        while (spanIndex + 1 < spans.size() && position >= spanEnd)
            spanEnd += spans[++spanIndex].length;
        return spans.empty() ? nullptr : spans[spanIndex].attributes;
    };

    qreal y = 0;
    int start = 0;
    bool firstLine = true;
    const bool bounded = options.width >= 0;
    while (start <= text.size()) {
        int end = start;
        while (end < text.size() && !isBreak(text[end]))
            ++end;
        // CR LF is one break of two characters: in "a\r\nb" the first paragraph ends at 1 and the
        // next starts at 3. A value of 0 means the text ended without a break, so this paragraph
        // is the last.
        const int breakLength =
            end < text.size() ? ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1) : 0;
        // A break at the very end ends the last paragraph; it starts no new one.
        if (start == text.size() && start > 0)
            break;

        // An empty paragraph gets the attributes of its own break character, which give it its
        // font and style.
        const NSDictionary* paragraphAttributes = attributesAt(start);
        const NSParagraphStyle* style = styleOf(paragraphAttributes);
        QString paragraphText = text.mid(start, end - start);
        QList<QTextLayout::FormatRange> formats;
        // One plain run (the common case) is drawn with the layout's font and
        // the pen's colour: no formats to build and read back.
        QColor plainColour;
        QFont baseFont;
        {
            int position = start;
            while (position < end) {
                const NSDictionary* attributes = attributesAt(position);
                const int runEnd = std::min(end, spanEnd);
                if (position == start && runEnd == end && isPlain(attributes)) {
                    baseFont = fontOf(attributes);
                    plainColour =
                        NSColorQt::qColor(value<NSColor>(attributes, NSForegroundColorAttributeName), Qt::black);
                    break;
                }
                formats.append({position - start, runEnd - position, charFormat(attributes)});
                position = runEnd;
            }
        }
        if (!plainColour.isValid())
            baseFont = formats.isEmpty() ? fontOf(paragraphAttributes) : formats.first().format.font();
        const NSLineBreakMode mode = style->lineBreakMode();
        // Relies on the order of the enum, in which the three truncating modes come last.
        const bool truncates = mode >= NSLineBreakByTruncatingHead;
        const qreal head = style->headIndent(), firstHead = style->firstLineHeadIndent();
        const qreal tail = style->tailIndent();
        // A positive tail indent is a distance from the left edge; zero or a negative one counts
        // from the right. With a width of 200, a tail of 150 gives 150 and -20 gives 180.
        // Unbounded text gets a huge width instead.
        qreal available = bounded ? options.width : 1e9;
        if (bounded && tail > 0)
            available = tail;
        else if (bounded)
            available = options.width + tail;
        // Text with several formats is left whole, because cutting it would put the ranges out of
        // step; it still stays on one line, since `wraps` is false below. A lone range is set to
        // the elided text's length.
        if (bounded && options.wrap && truncates && formats.size() <= 1) {
            paragraphText = truncated(paragraphText, baseFont, std::max<qreal>(0, available - firstHead), mode);
            if (!formats.isEmpty())
                formats.first().length = int(paragraphText.size());
        }

        auto paragraph = std::make_unique<QTextLayout>(paragraphText, baseFont, NSFontQt::pointDevice());
        QTextOption option;
        option.setTabStopDistance(kTabStop);
        const bool wraps = bounded && options.wrap && !truncates && mode != NSLineBreakByClipping;
        option.setWrapMode(!wraps                                  ? QTextOption::NoWrap
                               : mode == NSLineBreakByCharWrapping ? QTextOption::WrapAnywhere
                                                                   : QTextOption::WrapAtWordBoundaryOrAnywhere);
        const NSTextAlignment alignment = style->alignment();
        if (alignment == NSJustifiedTextAlignment && bounded)
            option.setAlignment(Qt::AlignJustify);
        paragraph->setTextOption(option);
        if (!plainColour.isValid())
            paragraph->setFormats(formats);
        // Keeps the shaped text after endLayout, so that drawing need not shape it again.
        paragraph->setCacheEnabled(true);

        y += style->paragraphSpacingBefore();
        const qreal paragraphTop = y;
        paragraph->beginLayout();
        bool firstOfParagraph = true;
        std::vector<QTextLine> lines;
        for (;;) {
            QTextLine line = paragraph->createLine();
            if (!line.isValid())
                break;
            line.setLeadingIncluded(true);
            const qreal indent = firstOfParagraph ? firstHead : head;
            line.setLineWidth(std::max<qreal>(1, available - indent));
            qreal height = line.height();
            // The multiple applies first, then the minimum, then the maximum, so the maximum wins
            // a conflict: a 16-point line with a multiple of 1.5 becomes 24, and a maximum of 20
            // brings it down to 20.
            if (style->lineHeightMultiple() > 0)
                height *= style->lineHeightMultiple();
            if (style->minimumLineHeight() > 0)
                height = std::max<qreal>(height, style->minimumLineHeight());
            if (style->maximumLineHeight() > 0)
                height = std::min<qreal>(height, style->maximumLineHeight());
            // The baseline sits as far above the line's bottom as the font's descent.
            line.setPosition(QPointF(indent, y + height - line.height()));
            if (firstLine) {
                // The extra height goes above the text: a line raised from 16 to 20 sits 4 lower,
                // and the first baseline moves down by the same 4.
                result.firstAscent = height - line.height() + line.ascent();
                result.firstDescent = line.descent();
                firstLine = false;
            }
            y += height + style->lineSpacing();
            lines.push_back(line);
            firstOfParagraph = false;
        }
        paragraph->endLayout();
        if (paragraphText.isEmpty() && lines.empty())
            y += QFontMetricsF(baseFont, NSFontQt::pointDevice()).height();
        // Alignment against the line width (or the widest line when unbounded: a second pass below).
        for (QTextLine& line : lines)
            result.width = std::max(result.width, line.x() + line.naturalTextWidth());
        y += style->paragraphSpacing();
        result.paragraphs.push_back(Paragraph{std::move(paragraph), paragraphTop, alignment, plainColour});
        start = end + breakLength;
        if (breakLength == 0)
            break;
    }
    // The last line's spacing below is not part of the text.
    result.height = std::max<qreal>(0, y);
    for (Paragraph& paragraph : result.paragraphs) {
        if (paragraph.alignment == NSLeftTextAlignment || paragraph.alignment == NSNaturalTextAlignment ||
            paragraph.alignment == NSJustifiedTextAlignment)
            continue;
        QTextLayout& l = *paragraph.layout;
        for (int i = 0; i < l.lineCount(); ++i) {
            QTextLine line = l.lineAt(i);
            // Bounded lines align in their own width, others against the widest line. With a width
            // of 200, no indent and 120 of text, `free` is 80: a centred line moves by 40, a
            // right-aligned one by 80.
            const qreal right = bounded ? line.x() + line.width() : result.width;
            const qreal free = right - line.x() - line.naturalTextWidth();
            const qreal shift = paragraph.alignment == NSCenterTextAlignment ? free / 2 : free;
            line.setPosition(QPointF(line.x() + shift, line.y()));
        }
    }
    return result;
}

QTransform textTransform(const QTransform& userToDevice, CGPoint origin, bool flipped)
{
    QTransform toText = QTransform::fromTranslate(origin.x, origin.y);
    // Qt applies the left factor first: the flip turns the text's downward y about its top, then
    // the translation moves that top to the origin.
    if (!flipped)
        toText = QTransform::fromScale(1, -1) * toText;
    QTransform world = toText * userToDevice;
    // Without rotation or shear, the text's corner is moved to a whole device pixel: (10.4, 20.6)
    // is shifted by (-0.4, 0.4) to (10, 21). The shift is multiplied on the right so that it
    // counts in device units.
    if (world.type() <= QTransform::TxScale) {
        const QPointF at = world.map(QPointF(0, 0));
        world = world * QTransform::fromTranslate(std::round(at.x()) - at.x(), std::round(at.y()) - at.y());
    }
    return world;
}

void draw(const Layout& layout, CGPoint origin, const CGRect* clip)
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!current || layout.paragraphs.empty())
        return;
    CGContextRef port = current->graphicsPort();
    const bool flipped = current->isFlipped();
    CGContextSaveGState(port);
    if (clip)
        CGContextClipToRect(port, *clip);
    if (layout.shadow)
        layout.shadow->set();
    // The origin is the text's top left either way. With y up the box reaches down from it: an
    // origin of 100 and a height of 30 start the box at 70.
    const CGFloat top = static_cast<CGFloat>(flipped ? origin.y : origin.y - layout.height);
    const CGRect bounds = CGRectMake(origin.x, top, static_cast<CGFloat>(std::max<qreal>(layout.width, 1)),
                                     static_cast<CGFloat>(std::max<qreal>(layout.height, 1)));
    CGContextDrawWithQPainter(port, bounds, [&](QPainter& p) {
        p.setWorldTransform(textTransform(p.worldTransform(), origin, flipped));
        for (const Paragraph& paragraph : layout.paragraphs) {
            if (paragraph.plainColour.isValid())
                p.setPen(paragraph.plainColour);
            // The lines already hold their place from the text's top, so the offset is zero;
            // adding the paragraph's own top would count it twice.
            paragraph.layout->draw(&p, QPointF(0, 0));
        }
    });
    CGContextRestoreGState(port);
}

}   // namespace TextLayoutQt
