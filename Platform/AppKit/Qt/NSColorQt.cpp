/*
 * Translates colours between the AppKit side and Qt. systemColor looks a catalogue name up in a
 * fixed table and reads the matching role from the application's palette, or the table's own value
 * when no GUI application exists. qColor goes the other way and turns a colour object into a
 * QColor for drawing. Neither keeps any state, so a palette change shows at the next call.
 */
#include "Platform/AppKit/Qt/NSColorQt.h"

#include "Platform/AppKit/NSColor.h"

#include <QGuiApplication>
#include <QPalette>
#include <QString>
#include <algorithm>

namespace {

// Ties one catalogue name to the palette group and role that supply it.
struct Entry {
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    unsigned fallback;   // 0xRRGGBBAA of the light palette
};

// Several names share a role and so look alike under a GUI application, though their fallbacks
// differ: selectedControlColor and alternateSelectedControlColor both read the active Highlight,
// but fall back to 0xB3D7FFFF and 0x0063E1FF.
constexpr Entry kEntries[] = {
    {"controlColor", QPalette::Active, QPalette::Button, 0xEFEFEFFF},
    {"controlBackgroundColor", QPalette::Active, QPalette::Base, 0xFFFFFFFF},
    {"controlTextColor", QPalette::Active, QPalette::ButtonText, 0x000000FF},
    {"disabledControlTextColor", QPalette::Disabled, QPalette::ButtonText, 0x808080FF},
    {"textColor", QPalette::Active, QPalette::Text, 0x000000FF},
    {"textBackgroundColor", QPalette::Active, QPalette::Base, 0xFFFFFFFF},
    {"selectedTextColor", QPalette::Active, QPalette::HighlightedText, 0x000000FF},
    {"selectedTextBackgroundColor", QPalette::Active, QPalette::Highlight, 0xB3D7FFFF},
    {"selectedControlColor", QPalette::Active, QPalette::Highlight, 0xB3D7FFFF},
    {"selectedControlTextColor", QPalette::Active, QPalette::HighlightedText, 0x000000FF},
    {"alternateSelectedControlColor", QPalette::Active, QPalette::Highlight, 0x0063E1FF},
    {"alternateSelectedControlTextColor", QPalette::Active, QPalette::HighlightedText, 0xFFFFFFFF},
    {"secondarySelectedControlColor", QPalette::Inactive, QPalette::Highlight, 0xDCDCDCFF},
    {"windowBackgroundColor", QPalette::Active, QPalette::Window, 0xECECECFF},
    {"windowFrameColor", QPalette::Active, QPalette::Dark, 0xAAAAAAFF},
    {"gridColor", QPalette::Active, QPalette::Mid, 0xCCCCCCFF},
    {"headerColor", QPalette::Active, QPalette::Button, 0xFFFFFFFF},
    {"headerTextColor", QPalette::Active, QPalette::ButtonText, 0x000000FF},
    {"highlightColor", QPalette::Active, QPalette::Light, 0xFFFFFFFF},
    {"shadowColor", QPalette::Active, QPalette::Shadow, 0x000000FF},
    {"keyboardFocusIndicatorColor", QPalette::Active, QPalette::Highlight, 0x3B99FCFF},
    // The background of source lists and of the grids shown like them.
    {"_sourceListBackgroundColor", QPalette::Active, QPalette::Window, 0xDEE4EAFF},
};

}   // namespace

namespace NSColorQt {

bool systemColor(const QString& name, CGFloat rgba[4])
{
    for (const Entry& entry : kEntries) {
        // The match is exact and case-sensitive. For a name that is not in the table the loop runs
        // out and rgba is left untouched.
        if (name != QLatin1String(entry.name))
            continue;
        // QColor wants the alpha in the top byte, so it moves there from the bottom: 0xB3D7FFFF
        // becomes 0xFFB3D7FF.
        QColor colour = QColor::fromRgba(((entry.fallback & 0xFF) << 24) | (entry.fallback >> 8));
        // The palette belongs to QGuiApplication. With no application object, or a plain
        // QCoreApplication, the cast gives null and the fallback stands.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            colour = QGuiApplication::palette().color(entry.group, entry.role);
        rgba[0] = static_cast<CGFloat>(colour.redF());
        rgba[1] = static_cast<CGFloat>(colour.greenF());
        rgba[2] = static_cast<CGFloat>(colour.blueF());
        rgba[3] = static_cast<CGFloat>(colour.alphaF());
        return true;
    }
    return false;
}

QColor qColor(const NSColor* color, const QColor& forNil)
{
    if (!color)
        return forNil;
    CGFloat rgba[4];
    color->getDrawingRGBA(rgba);
    // Components outside the range are cut to its ends, so 1.2 becomes 1 and -0.1 becomes 0.
    return QColor::fromRgbF(std::clamp<float>(rgba[0], 0, 1), std::clamp<float>(rgba[1], 0, 1),
                            std::clamp<float>(rgba[2], 0, 1), std::clamp<float>(rgba[3], 0, 1));
}

}   // namespace NSColorQt
