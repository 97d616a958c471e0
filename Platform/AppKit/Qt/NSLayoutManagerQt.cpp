/*
 * Lays out a text storage with a private QTextDocument and shares its lines out to the text
 * containers. Each storage character takes exactly one document position, so character index,
 * glyph index and document position are the same number. Changes to the storage or the containers
 * only clear a valid flag; the next query calls layout(), which rebuilds the document and the list
 * of line entries. Queries and drawing then walk those entries, converting between a QTextLine's
 * own coordinates and those of its container.
 */
#include "Platform/AppKit/NSLayoutManager.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSShadow.h"
#include "Platform/AppKit/NSTextAttachment.h"
#include "Platform/AppKit/NSTextContainer.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/AppKit/Qt/NSColorQt.h"
#include "Platform/AppKit/Qt/NSFontQt.h"
#include "Platform/AppKit/Qt/TextDocumentLayout.h"
#include "Platform/AppKit/Qt/TextFormatQt.h"
#include "Platform/AppKit/Qt/TextLayoutQt.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>
#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSLayoutManager, NSObject)

namespace {

template <class T>
T* value(const NSDictionary* attributes, NSString* name)
{
    // A missing attribute and one of an unexpected class both come back as null, so callers need
    // only one test.
    return dynamic_cast<T*>(attributes->objectForKey(name));
}

}   // namespace

namespace TextFormatQt {

// The string drawing's format, and links as anchors.
QTextCharFormat charFormat(const NSDictionary* attributes)
{
    QTextCharFormat format = TextLayoutQt::charFormat(attributes);
    if (NSObject* link = attributes->objectForKey(NSLinkAttributeName)) {
        // A link of any class marks the text as an anchor; only a URL or a string also supplies
        // the address.
        format.setAnchor(true);
        if (auto* url = dynamic_cast<NSURL*>(link))
            format.setAnchorHref(url->absoluteString()->qString());
        else if (auto* text = dynamic_cast<NSString*>(link))
            format.setAnchorHref(text->qString());
    }
    return format;
}

QTextBlockFormat blockFormat(const NSDictionary* attributes, qreal width)
{
    QTextBlockFormat format;
    // Text without a paragraph style gets the default style, so the code below can read it without
    // further tests.
    const auto* style = value<NSParagraphStyle>(attributes, NSParagraphStyleAttributeName);
    if (!style)
        style = NSParagraphStyle::defaultParagraphStyle();
    switch (style->alignment()) {
    case NSRightTextAlignment:
        // AlignAbsolute keeps right as right; without it Qt swaps left and right in right-to-left
        // paragraphs.
        format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case NSCenterTextAlignment:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case NSJustifiedTextAlignment:
        format.setAlignment(Qt::AlignJustify);
        break;
    default:
        format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    }
    format.setLeftMargin(style->headIndent());
    // Qt counts the first line's indent from the left margin, not from the container's edge. A
    // head indent of 20 with a first line indent of 5 gives a margin of 20 and a text indent of
    // -15.
    format.setTextIndent(style->firstLineHeadIndent() - style->headIndent());
    // A negative tail indent is a distance from the right edge, so -10 gives a margin of 10. A
    // positive one is measured from the left: 250 in a width of 300 gives a margin of 50, and one
    // beyond the width gives 0.
    if (style->tailIndent() < 0)
        format.setRightMargin(-style->tailIndent());
    else if (style->tailIndent() > 0)
        format.setRightMargin(std::max<qreal>(0, width - style->tailIndent()));
    format.setTopMargin(style->paragraphSpacingBefore());
    format.setBottomMargin(style->paragraphSpacing());
    // A block format holds a single line height rule, so a minimum line height takes precedence
    // and line spacing counts only without one.
    if (style->minimumLineHeight() > 0)
        format.setLineHeight(style->minimumLineHeight(), QTextBlockFormat::MinimumHeight);
    else if (style->lineSpacing() > 0)
        format.setLineHeight(style->lineSpacing(), QTextBlockFormat::LineDistanceHeight);
    return format;
}

}   // namespace TextFormatQt

namespace {

using TextFormatQt::blockFormat;
using TextFormatQt::charFormat;

QRectF toQt(NSRect rect)
{
    return QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

NSRect toNS(const QRectF& rect)
{
    return NSMakeRect(static_cast<CGFloat>(rect.x()), static_cast<CGFloat>(rect.y()),
                      static_cast<CGFloat>(rect.width()), static_cast<CGFloat>(rect.height()));
}

}   // namespace

NSLayoutManager::NSLayoutManager() : m_impl(std::make_unique<Impl>()) {}

NSLayoutManager::~NSLayoutManager()
{
    for (NSTextContainer* container : m_containers) {
        // A container may outlive this object through someone else's reference, so its back
        // pointer is cleared before the release.
        container->setLayoutManager(nullptr);
        NSRelease(container);
    }
}

void NSLayoutManager::setTextStorage(NSTextStorage* storage)
{
    // The storage is kept as a plain pointer with no retain here, so it must outlive its use by
    // this object or be replaced first.
    m_storage = storage;
    m_impl->valid = false;
}

void NSLayoutManager::addTextContainer(NSTextContainer* container)
{
    if (!container)
        return;
    // The order of adding is the order in which layout() fills the containers. Each is held by one
    // reference, given back on removal or in the destructor.
    m_containers.push_back(NSRetain(container));
    container->setLayoutManager(this);
    m_impl->valid = false;
}

void NSLayoutManager::removeTextContainerAtIndex(NSUInteger index)
{
    if (index >= m_containers.size())
        NSException::raise(NSRangeException, "-[NSLayoutManager removeTextContainerAtIndex:]: index %lu beyond bounds",
                           static_cast<unsigned long>(index));
    // The pointer is taken out before the erase because the container is still needed for clearing
    // its back pointer and for the release.
    NSTextContainer* container = m_containers[index];
    m_containers.erase(m_containers.begin() + std::ptrdiff_t(index));
    container->setLayoutManager(nullptr);
    NSRelease(container);
    m_impl->valid = false;
}

void NSLayoutManager::textStorageEdited(NSRange, NSInteger)
{
    // The edited range isn't used: any edit discards the whole layout, which is rebuilt at the
    // next query.
    m_impl->valid = false;
}

void NSLayoutManager::invalidateLayoutForCharacterRange(NSRange charRange, NSRange* actualCharRange)
{
    m_impl->valid = false;
    // The range reported runs from the given location to the end of the text: location 4 of 10
    // characters gives {4, 6}. The inner min keeps the subtraction from wrapping when the location
    // lies past the end, giving length 0.
    if (actualCharRange)
        *actualCharRange =
            NSMakeRange(charRange.location, numberOfGlyphs() - std::min(charRange.location, numberOfGlyphs()));
}

NSUInteger NSLayoutManager::numberOfGlyphs() const
{
    // One glyph is counted per character, whatever the font does with ligatures, and the range
    // conversions below depend on it.
    return m_storage ? m_storage->length() : 0;
}

// Returns the current layout, rebuilding it if something has changed. References into the result,
// and the lines' QTextBlocks, hold only until the next rebuild, because the document they point
// into is replaced.
NSLayoutManager::Impl& NSLayoutManager::layout()
{
    Impl& impl = *m_impl;
    if (impl.valid)
        return impl;
    // Set before the work starts, so the early return below also counts as a finished layout, and
    // a nested call during the build returns instead of starting another one.
    impl.valid = true;
    impl.lines.clear();
    // Both lists get one entry per container even when nothing is laid out, so lookups by
    // container index stay within bounds.
    impl.containerRanges.assign(m_containers.size(), NSMakeRange(0, 0));
    impl.usedRects.assign(m_containers.size(), QRectF());
    impl.shadow = nullptr;
    impl.document = std::make_unique<QTextDocument>();
    QTextDocument& document = *impl.document;
    // Qt's default margin would shift every line; the container's padding is added to the line
    // entries instead.
    document.setDocumentMargin(0);
    // The layout must measure at the same 72 dots per inch as the fonts, or widths and line
    // heights would not be in points.
    document.documentLayout()->setPaintDevice(NSFontQt::pointDevice());
    document.setUndoRedoEnabled(false);
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(28);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    if (!m_storage || m_containers.empty())
        return impl;
    const NSTextContainer* first = m_containers.front();
    const qreal padding = first->lineFragmentPadding();
    // Qt lays text out in 26.6 fixed point, which a container of unbounded
    // width (2^31, or FLT_MAX) overflows into a negative width that breaks
    // after every character.
    constexpr qreal kWidestLayout = 1 << 24;
    // The first container's width sets the wrapping for the whole text, including lines that land
    // in later containers. A container 200 wide with a padding of 5 gives 190, and the lower bound
    // of 1 covers containers narrower than their padding.
    const qreal width = std::clamp<qreal>(first->containerSize().width - 2 * padding, 1, kWidestLayout);
    document.setTextWidth(width);

    // Paragraph by paragraph; each storage character is one document position.
    QTextCursor cursor(&document);
    const QString& text = m_storage->string()->qString();
    bool firstBlock = true;
    int attachments = 0;
    m_storage->enumerateAttributesInRange(
        NSMakeRange(0, m_storage->length()), 0, [&](NSDictionary* attributes, NSRange range, BOOL*) {
            // The first shadow found in the text is kept and later applied to everything drawn.
            if (!impl.shadow)
                impl.shadow = value<NSShadow>(attributes, NSShadowAttributeName);
            const QTextCharFormat format = charFormat(attributes);
            // A new QTextDocument already has one empty block, so the first paragraph formats that
            // block instead of inserting another, which would shift all positions by one.
            if (firstBlock) {
                cursor.setBlockFormat(blockFormat(attributes, width));
                cursor.setBlockCharFormat(format);
                firstBlock = false;
            }
            QString pending;
            // Characters gather in pending and go in as one insertion per stretch. It must be
            // flushed before a break or an image, or the text would land after it.
            auto flush = [&] {
                if (!pending.isEmpty())
                    cursor.insertText(pending, format);
                pending.clear();
            };
            for (NSUInteger i = range.location; i < range.location + range.length; ++i) {
                const QChar c = text[qsizetype(i)];
                // True only for the return of a return and line feed pair. "a\r\nb" becomes a at
                // 0, a zero-width space at 1, the break at 2 and b at 3, the same indexes as in
                // the storage.
                const bool crlf = c == u'\r' && qsizetype(i) + 1 < text.size() && text[qsizetype(i) + 1] == u'\n';
                if ((c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) && !crlf) {
                    flush();
                    // A new block belongs to the paragraph after the break, so its format comes
                    // from the next character. A break at the very end has none and uses its own
                    // attributes.
                    const NSUInteger next = i + 1 < m_storage->length() ? i + 1 : i;
                    cursor.insertBlock(blockFormat(m_storage->attributesAtIndex(next, nullptr), width), format);
                } else if (crlf) {
                    // One position each: the return becomes a zero-width space, the line feed the break.
                    pending += QChar(0x200B);
                } else if (c == QChar(NSAttachmentCharacter)) {
                    flush();
                    auto* attachment = value<NSTextAttachment>(attributes, NSAttachmentAttributeName);
                    NSImage* image = attachment ? attachment->image() : nullptr;
                    CGImageRef pixels = image ? image->CGImageForProposedRect(nullptr, nullptr, nullptr) : nullptr;
                    if (pixels) {
                        // The counter gives each image its own resource name within this document;
                        // a repeated name would replace the earlier picture.
                        const QString name = QStringLiteral("attachment:%1").arg(++attachments);
                        document.addResource(QTextDocument::ImageResource, QUrl(name), CGImageGetQImage(pixels));
                        QTextImageFormat imageFormat;
                        imageFormat.merge(format);
                        imageFormat.setName(name);
                        // The image's size in user space is used, not its pixel count, so a
                        // picture with more pixels doesn't take more room.
                        imageFormat.setWidth(image->size().width);
                        imageFormat.setHeight(image->size().height);
                        cursor.insertImage(imageFormat);
                    } else {
                        // An attachment without a picture still has to fill one position, or later
                        // indexes would be off by one.
                        pending += QChar(0x200B);
                    }
                } else {
                    pending += c;
                }
            }
            flush();
        });

    // The document's lines, shared out to the containers by height.
    QAbstractTextDocumentLayout* documentLayout = document.documentLayout();
    size_t container = 0;
    qreal containerTop = 0;
    NSUInteger position = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = documentLayout->blockBoundingRect(block);
        QTextLayout* blockLayout = block.layout();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            // The line's y is relative to its block; adding the block's top gives its place in the
            // whole document.
            const qreal top = blockRect.top() + line.y();
            const qreal height = line.height();
            // Into the next container when this one is full.
            while (container + 1 < m_containers.size() &&
                   top + height - containerTop > m_containers[container]->containerSize().height + 0.01)
                containerTop = top, ++container;
            // Reached once no further container can take the line. In a last container 100 high, a
            // line from 90 to 104 ends the layout, and the text from there on gets no entry. In an
            // earlier container the same line would move on: containerTop becomes 90 and its y
            // becomes 0. The 0.01 absorbs rounding.
            const qreal limit = m_containers[container]->containerSize().height;
            if (top + height - containerTop > limit + 0.01 && container + 1 >= m_containers.size())
                goto done;
            Impl::Line entry;
            entry.block = block;
            entry.lineNumber = i;
            // Block position plus offset in the block is also the index in the storage.
            entry.start = NSUInteger(block.position() + line.textStart());
            entry.length = NSUInteger(line.textLength());
            // The block's break belongs to its last line.
            if (i == blockLayout->lineCount() - 1 && block.next().isValid())
                entry.length += 1;
            entry.container = container;
            const qreal y = top - containerTop;
            // The fragment spans the container's full width, while the used rectangle covers just
            // the text, moved right by the padding the document doesn't know about.
            entry.rect = QRectF(0, y, m_containers[container]->containerSize().width, height);
            entry.used = QRectF(padding + blockRect.left() + line.x(), y, line.naturalTextWidth(), height);
            impl.lines.push_back(entry);
            NSRange& range = impl.containerRanges[container];
            // A length of 0 means no line has been counted for this container yet, so its range
            // starts here; later lines only extend it.
            if (range.length == 0)
                range.location = entry.start;
            range.length = entry.start + entry.length - range.location;
            // The used area starts at the padding, not at an indented line's text, and grows to
            // the rightmost text edge.
            impl.usedRects[container] = impl.usedRects[container].isNull()
                ? QRectF(padding, y, line.naturalTextWidth() + blockRect.left() + line.x(), height)
                : impl.usedRects[container].united(QRectF(padding, y, entry.used.right() - padding, height));
            position = entry.start + entry.length;
        }
    }
done:
    (void)position;
    return impl;
}

NSRange NSLayoutManager::glyphRangeForTextContainer(NSTextContainer* container)
{
    // The layout must be current before the lookup, since it sizes containerRanges to match
    // m_containers. A container that isn't in the list gets an empty range.
    Impl& impl = layout();
    for (size_t i = 0; i < m_containers.size(); ++i)
        if (m_containers[i] == container)
            return impl.containerRanges[i];
    return NSMakeRange(0, 0);
}

NSRange NSLayoutManager::glyphRangeForCharacterRange(NSRange charRange, NSRange* actualCharRange)
{
    const NSUInteger count = numberOfGlyphs();
    const NSUInteger start = std::min(charRange.location, count);
    // Clamped by subtraction, so a huge length can't overflow: {8, 5} in a text of 10 gives {8,
    // 2}, and a location past the end gives {10, 0}.
    const NSRange range = NSMakeRange(start, std::min(charRange.length, count - start));
    if (actualCharRange)
        *actualCharRange = range;
    return range;
}

NSRange NSLayoutManager::characterRangeForGlyphRange(NSRange glyphRange, NSRange* actualGlyphRange)
{
    return glyphRangeForCharacterRange(glyphRange, actualGlyphRange);
}

void NSLayoutManager::ensureLayoutForTextContainer(NSTextContainer*)
{
    // The text is laid out for all containers at once, so the argument makes no difference.
    layout();
}

NSRect NSLayoutManager::usedRectForTextContainer(NSTextContainer* container)
{
    Impl& impl = layout();
    for (size_t i = 0; i < m_containers.size(); ++i)
        if (m_containers[i] == container)
            return toNS(impl.usedRects[i]);
    return NSZeroRect;
}

NSRect NSLayoutManager::extraLineFragmentRect()
{
    Impl& impl = layout();
    if (!m_storage || impl.lines.empty())
        return NSZeroRect;
    const QString& text = m_storage->string()->qString();
    const bool endsWithBreak =
        text.isEmpty() || text.back() == u'\n' || text.back() == u'\r' || text.back() == QChar::ParagraphSeparator;
    const Impl::Line& last = impl.lines.back();
    // A final break leaves an empty last block whose line has length 0 and starts at the end of
    // the text. "a\n" gives the lines {0, 2} and {2, 0}, and the second is the extra one. If the
    // containers filled up earlier, the last entry starts before the end and there is no extra
    // line.
    if (!endsWithBreak || last.length != 0 || last.start != m_storage->length())
        return NSZeroRect;
    return toNS(last.rect);
}

NSRect NSLayoutManager::boundingRectForGlyphRange(NSRange glyphRange, NSTextContainer* container)
{
    NSUInteger count = 0;
    const NSRect* rects = rectArrayForCharacterRange(glyphRange, glyphRange, container, &count);
    QRectF box;
    for (NSUInteger i = 0; i < count; ++i)
        box = box.isNull() ? toQt(rects[i]) : box.united(toQt(rects[i]));
    return toNS(box);
}

const NSRect* NSLayoutManager::rectArrayForCharacterRange(NSRange charRange, NSRange, NSTextContainer* container,
                                                          NSUInteger* rectCount)
{
    Impl& impl = layout();
    // The result lives in m_rects and is overwritten by the next call, including one made through
    // boundingRectForGlyphRange, so callers must copy what they want to keep.
    m_rects.clear();
    const NSUInteger end = charRange.location + charRange.length;
    for (const Impl::Line& line : impl.lines) {
        if (m_containers[line.container] != container)
            continue;
        const NSUInteger from = std::max(line.start, charRange.location);
        const NSUInteger to = std::min(line.start + line.length, end);
        // An empty range still gives a rectangle of width 0 on the line that holds its location,
        // as for a caret. Otherwise lines outside the range are skipped.
        if (from >= to && !(charRange.length == 0 && from == charRange.location && from < line.start + line.length))
            continue;
        const QTextLine textLine = line.block.layout()->lineAt(line.lineNumber);
        const int blockStart = line.block.position();
        // cursorToX answers in the block's coordinates; this is the distance from there to the
        // container's.
        const qreal offset = line.used.left() - textLine.x();
        const qreal x0 = textLine.cursorToX(int(from) - blockStart) + offset;
        // The paragraph break counts in the line's length but has no place in the QTextLine. For
        // all of "abc\n" the end 4 is cut back to 3, the right edge of c.
        const qreal x1 = to > from
            ? textLine.cursorToX(std::min<int>(int(to) - blockStart, textLine.textStart() + textLine.textLength())) +
                offset
            : x0;
        // In right-to-left text the end lies left of the start, so the smaller x and the absolute
        // width are used.
        m_rects.push_back(toNS(QRectF(std::min(x0, x1), line.rect.top(), std::fabs(x1 - x0), line.rect.height())));
    }
    if (rectCount)
        *rectCount = m_rects.size();
    return m_rects.data();
}

NSRect NSLayoutManager::lineFragmentRectForGlyphAtIndex(NSUInteger glyphIndex, NSRange* effectiveGlyphRange)
{
    for (const Impl::Line& line : layout().lines)
        if (glyphIndex >= line.start && glyphIndex < line.start + line.length) {
            if (effectiveGlyphRange)
                *effectiveGlyphRange = NSMakeRange(line.start, line.length);
            return toNS(line.rect);
        }
    return NSZeroRect;
}

NSRect NSLayoutManager::lineFragmentUsedRectForGlyphAtIndex(NSUInteger glyphIndex, NSRange* effectiveGlyphRange)
{
    for (const Impl::Line& line : layout().lines)
        if (glyphIndex >= line.start && glyphIndex < line.start + line.length) {
            if (effectiveGlyphRange)
                *effectiveGlyphRange = NSMakeRange(line.start, line.length);
            return toNS(line.used);
        }
    return NSZeroRect;
}

NSPoint NSLayoutManager::locationForGlyphAtIndex(NSUInteger glyphIndex)
{
    for (const Impl::Line& line : layout().lines)
        if (glyphIndex >= line.start && glyphIndex < line.start + line.length) {
            const QTextLine textLine = line.block.layout()->lineAt(line.lineNumber);
            const qreal x =
                textLine.cursorToX(int(glyphIndex) - line.block.position()) + line.used.left() - textLine.x();
            // x is in the container's coordinates, while y is the baseline's distance below the
            // top of the line fragment.
            return NSMakePoint(static_cast<CGFloat>(x), static_cast<CGFloat>(textLine.ascent()));
        }
    return NSZeroPoint;
}

NSUInteger NSLayoutManager::characterIndexForPoint(NSPoint point, NSTextContainer* container, CGFloat* fraction)
{
    Impl& impl = layout();
    const Impl::Line* best = nullptr;
    for (const Impl::Line& line : impl.lines) {
        if (m_containers[line.container] != container)
            continue;
        // Remembers the latest line of this container, so a point below all of them falls on the
        // last one, and a point above them on the first.
        best = &line;
        if (point.y < line.rect.bottom())
            break;
    }
    if (fraction)
        *fraction = 0;
    if (!best)
        return 0;
    const QTextLine textLine = best->block.layout()->lineAt(best->lineNumber);
    const qreal x = point.x - (best->used.left() - textLine.x());
    // Picks the nearest gap between characters, as for an insertion point: a click on the right
    // half of a character gives the index after it.
    const int cursor = textLine.xToCursor(x, QTextLine::CursorBetweenCharacters);
    return std::min<NSUInteger>(NSUInteger(best->block.position() + cursor), numberOfGlyphs());
}

NSUInteger NSLayoutManager::glyphIndexForPoint(NSPoint point, NSTextContainer* container, CGFloat* fraction)
{
    Impl& impl = layout();
    for (const Impl::Line& line : impl.lines) {
        // The first line whose bottom lies below the point is used, so a point above the text
        // counts as on the first line.
        if (m_containers[line.container] != container || point.y >= line.rect.bottom())
            continue;
        const QTextLine textLine = line.block.layout()->lineAt(line.lineNumber);
        const qreal x = point.x - (line.used.left() - textLine.x());
        const int cursor = textLine.xToCursor(x, QTextLine::CursorOnCharacter);
        // Unlike characterIndexForPoint, this finds the character under the point. The index is
        // held to the line's last character, so a point far to the right stays on this line; an
        // empty line gives its start.
        const NSUInteger index = std::min<NSUInteger>(NSUInteger(line.block.position() + cursor),
                                                      line.start + (line.length ? line.length - 1 : 0));
        if (fraction) {
            // How far across the character the point lies: with edges at 10 and 20, x = 13 gives
            // 0.3. Without a positive width the result is 0, which avoids a division by zero.
            const qreal left = textLine.cursorToX(int(index) - line.block.position());
            const qreal right = textLine.cursorToX(int(index) + 1 - line.block.position());
            *fraction = right > left ? static_cast<CGFloat>(std::clamp((x - left) / (right - left), 0.0, 1.0)) : 0;
        }
        return index;
    }
    // Below all lines of the container the answer is the last glyph of the text, or 0 when there
    // is none.
    return numberOfGlyphs() ? numberOfGlyphs() - 1 : 0;
}

void NSLayoutManager::drawBackgroundForGlyphRange(NSRange, NSPoint)
{
    // Background colours of the text are painted with its glyphs.
}

void NSLayoutManager::drawGlyphsForGlyphRange(NSRange glyphRange, NSPoint origin)
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!current || !m_storage)
        return;
    Impl& impl = layout();
    const NSUInteger end = glyphRange.location + glyphRange.length;
    std::vector<const Impl::Line*> lines;
    qreal bottom = 0, right = 0;
    for (const Impl::Line& line : impl.lines)
        if (line.start < end && line.start + line.length > glyphRange.location) {
            lines.push_back(&line);
            bottom = std::max(bottom, line.rect.bottom());
            right = std::max(right, line.rect.right());
        }
    if (lines.empty())
        return;
    CGContextRef port = current->graphicsPort();
    const bool flipped = current->isFlipped();
    // The saved state confines the shadow to this text.
    CGContextSaveGState(port);
    if (impl.shadow)
        impl.shadow->set();
    // In a flipped context the text runs from origin.y towards larger y, otherwise towards smaller
    // y. With an origin of 100 and a bottom of 40 the area is 100 to 140, or 60 to 100.
    const CGRect bounds = CGRectMake(origin.x, flipped ? origin.y : static_cast<CGFloat>(origin.y - bottom),
                                     static_cast<CGFloat>(right), static_cast<CGFloat>(bottom));
    CGContextDrawWithQPainter(port, bounds, [&](QPainter& p) {
        p.setWorldTransform(TextLayoutQt::textTransform(p.worldTransform(), origin, flipped));
        for (const Impl::Line* line : lines) {
            const QTextLine textLine = line->block.layout()->lineAt(line->lineNumber);
            // The line at its place in the container: its own y replaced by the container's.
            const QPointF at(line->used.left() - textLine.x(), line->rect.top() - textLine.y());
            // draw() adds the line's own position to the point given, which is why that position
            // was subtracted above.
            textLine.draw(&p, at);
        }
    });
    CGContextRestoreGState(port);
}

CGFloat NSLayoutManager::defaultLineHeightForFont(const NSFont* font) const
{
    return font ? font->defaultLineHeightForFont() : 0;
}
