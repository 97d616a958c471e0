// The Qt side of NSFont: a QFont resolved at 72 dots per inch, so one point
// of the font is one unit of user space on any device, and its metrics.
#pragma once

#include "Platform/AppKit/NSFont.h"

#include <QFont>
#include <QFontMetricsF>
#include <optional>

class QPaintDevice;

struct NSFont::Impl {
    QFont font;
    std::optional<QFontMetricsF> metrics;   // only with a GUI application
    qreal lineHeight = 0;
};

namespace NSFontQt {

// A paint device of 72 dots per inch: layouts made for it measure in points.
QPaintDevice* pointDevice();
// Whether Qt's fonts can be used (they need a QGuiApplication).
bool haveFonts();
// The font of an NSFont; the system font of 12 points for nil.
const QFont& qFont(const NSFont* font);
// A family and style at a size in points, resolved at 72 dpi.
QFont makeFont(const QString& family, const QString& style, int weight, int slant, double size, bool embolden,
               bool slanted);

}   // namespace NSFontQt
