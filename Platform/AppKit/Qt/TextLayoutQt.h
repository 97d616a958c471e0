// The typesetter behind string drawing and measuring: attributed text laid
// out paragraph by paragraph with QTextLayout, in a "text space" whose y
// grows down from the top of the first line, and drawn into a Core Graphics
// context through the Qt bridge.
#pragma once

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSParagraphStyle.h"

#include <QColor>
#include <QString>
#include <QTextLayout>
#include <QTransform>
#include <memory>
#include <vector>

class NSShadow;
class QPainter;

namespace TextLayoutQt {

// A run of characters with one attribute dictionary (not retained).
struct Span {
    int length;
    const NSDictionary* attributes;
};

struct Paragraph {
    std::unique_ptr<QTextLayout> layout;
    qreal top = 0;   // of its first line, in text space
    NSTextAlignment alignment = NSNaturalTextAlignment;
    QColor plainColour;   // valid when the paragraph is one plain run drawn with this pen
};

struct Layout {
    std::vector<Paragraph> paragraphs;
    qreal width = 0;   // the widest line, indents included
    qreal height = 0;   // of all lines and paragraph spacing
    qreal firstAscent = 0;   // the first line's baseline below the top
    qreal firstDescent = 0;
    const NSShadow* shadow = nullptr;   // the first character's, not retained
};

struct Options {
    qreal width = -1;   // -1: unlimited (no wrapping, alignment against the widest line)
    bool wrap = true;   // break lines at the width by the paragraph's mode
};

Layout layout(const QString& text, const std::vector<Span>& spans, const Options& options);

// Draws the layout into the current AppKit context with the text space's
// origin at `origin` in user space: upright and growing downwards in the
// context's flipped flag's sense. `clip`: clipped to that rectangle of user
// space when given. Nothing without a current context.
void draw(const Layout& layout, CGPoint origin, const CGRect* clip);

// The painter's world transform for text space at `origin` of user space
// (y down from there, flipped or not), from `userToDevice`, the painter's
// transform for user space; the origin moves to a whole device pixel when
// nothing rotates, which keeps glyph edges crisp.
QTransform textTransform(const QTransform& userToDevice, CGPoint origin, bool flipped);

// The character format of the attributes: font, kerning, colours, underline,
// strike-through and superscript.
QTextCharFormat charFormat(const NSDictionary* attributes);

// Spans of one dictionary over the whole text.
inline std::vector<Span> single(const QString& text, const NSDictionary* attributes)
{
    return {Span{static_cast<int>(text.size()), attributes}};
}

// Spans of an attributed string's runs.
std::vector<Span> spansOf(const NSAttributedString* string);

}   // namespace TextLayoutQt

// The string drawing calls of NSStringDrawing.h over spans (NSString's and
// NSAttributedString's forms share them).
namespace TextLayoutQt {

NSSize size(const QString& text, const std::vector<Span>& spans);
void drawAtPoint(const QString& text, const std::vector<Span>& spans, NSPoint point);
void drawInRect(const QString& text, const std::vector<Span>& spans, NSRect rect);
void drawWithRect(const QString& text, const std::vector<Span>& spans, NSRect rect, NSStringDrawingOptions options);
NSRect boundingRect(const QString& text, const std::vector<Span>& spans, NSSize size, NSStringDrawingOptions options);

}   // namespace TextLayoutQt
