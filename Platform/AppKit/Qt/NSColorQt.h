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

// The colour as Qt draws it (each component clamped to 0...1); the fallback for nil.
QColor qColor(const NSColor* color, const QColor& fallback);

}   // namespace NSColorQt
