// Text attributes to Qt's text formats and back: what the layout manager
// lays out and what the text view's editor shows and hands back.
#pragma once

#include "Platform/AppKit/NSAttributedString.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class NSColor;
class NSFont;

namespace TextFormatQt {

QTextCharFormat charFormat(const NSDictionary* attributes);
QTextBlockFormat blockFormat(const NSDictionary* attributes, qreal width);

// The installed face closest to the Qt font: its family's face by style
// name, else the family's with the font's weight and slant (autoreleased;
// nil when the family is not installed).
NSFont* fontOf(const QFont& font);
// Attributes of the formats, over `base` (may be nil): font, foreground and
// background colours, underline, strikethrough, link and the paragraph's
// alignment. Autoreleased.
NSDictionary* attributesOf(const QTextCharFormat& character, const QTextBlockFormat& block, const NSDictionary* base);

}   // namespace TextFormatQt
