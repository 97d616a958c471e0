// The desktop palette behind the "System" catalogue colours.
#pragma once

#include "Platform/CoreGraphics/CGBase.h"

#include <QColor>

class NSColor;
class QString;

namespace NSColorQt {

// Straight RGBA of the named system colour; false for a name the catalogue
// does not have. From the application's palette with a GUI application,
// else from a fixed light palette.
bool systemColor(const QString& name, CGFloat rgba[4]);

// The one conversion of our colours for Qt: the straight RGBA the colour
// draws with (getDrawingRGBA: black for a pattern colour or an unknown named
// one), each component clamped to 0...1. nil draws nothing, so it comes out
// transparent, unless the caller names its own default (text with no colour
// is black).
QColor qColor(const NSColor* color, const QColor& forNil = Qt::transparent);

}   // namespace NSColorQt
