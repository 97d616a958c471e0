/*
 * Builds the QFont behind an NSFont and answers its metrics from it. The first request creates the
 * Impl, which resolves family, style, weight, slant and size against the point device, and later
 * requests reuse it. Without a GUI application no metrics are made, and each measuring method
 * falls back to a fixed proportion of the point size.
 */
#include "Platform/AppKit/Qt/NSFontQt.h"

#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QTextLayout>
#include <cmath>

namespace {

// Each bound is the highest value of its step, so 80 gives Normal, 81 to 100 Medium and 200 Bold.
// The tests must stay in ascending order.
QFont::Weight qtWeight(int fcWeight)
{
    // fontconfig's scale to Qt's (both named after the same CSS steps).
    if (fcWeight <= 0)
        return QFont::Thin;
    if (fcWeight <= 40)
        return QFont::ExtraLight;
    if (fcWeight <= 50)
        return QFont::Light;
    if (fcWeight <= 80)
        return QFont::Normal;
    if (fcWeight <= 100)
        return QFont::Medium;
    if (fcWeight <= 180)
        return QFont::DemiBold;
    if (fcWeight <= 200)
        return QFont::Bold;
    if (fcWeight <= 205)
        return QFont::ExtraBold;
    return QFont::Black;
}

}   // namespace

namespace NSFontQt {

QPaintDevice* pointDevice()
{
    return CGQtPointPaintDevice();
}

bool haveFonts()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QFont makeFont(const QString& family, const QString& style, int weight, int slant, double size, bool embolden,
               bool slanted)
{
    QFont font;
    font.setFamilies({family});
    // Qt matches a style name ahead of weight and italic, so naming the style here would defeat a
    // requested bold or slant.
    if (!style.isEmpty() && !embolden && !slanted)
        font.setStyleName(style);
    font.setWeight(embolden ? QFont::Bold : qtWeight(weight));
    font.setItalic(slanted || slant != 0);
    font.setPointSizeF(size);
    font.setKerning(true);
    // The copy is bound to the point device's resolution, which makes a point size equal user
    // space units.
    return QFont(font, pointDevice());
}

const QFont& qFont(const NSFont* font)
{
    if (!font) {
        // Retained once and kept in a static, so the returned reference stays valid.
        static NSFont* fallback = NSRetain(NSFont::systemFontOfSize(NSFont::kDefaultPointSize));
        font = fallback;
    }
    return font->impl().font;
}

}   // namespace NSFontQt

NSFont::Impl& NSFont::impl() const
{
    if (!m_impl) {
        auto impl = std::make_unique<Impl>();
        impl->font = NSFontQt::makeFont(m_family->qString(), m_style->qString(), m_weight, m_slant, m_size,
                                        m_emboldened, m_slanted);
        if (NSFontQt::haveFonts()) {
            impl->metrics.emplace(impl->font, NSFontQt::pointDevice());
            // The line height is measured from a real laid-out line with its leading, so that it
            // agrees with lines made by QTextLayout.
            QTextLayout layout(QStringLiteral("X"), impl->font, NSFontQt::pointDevice());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLeadingIncluded(true);
            layout.endLayout();
            impl->lineHeight = line.height();
        } else {
            // A 12 point font gives 14.4, rounded up to 15.
            impl->lineHeight = std::ceil(m_size * 1.2);
        }
        m_impl = std::move(impl);
    }
    return *m_impl;
}

CGFloat NSFont::ascender() const
{
    const Impl& i = impl();
    return static_cast<CGFloat>(i.metrics ? i.metrics->ascent() : m_size * 0.95);
}

CGFloat NSFont::descender() const
{
    const Impl& i = impl();
    // Qt's descent is a positive distance, while this one is negative below the baseline: -3 for
    // 12 points in the fallback.
    return static_cast<CGFloat>(i.metrics ? -i.metrics->descent() : -m_size * 0.25);
}

CGFloat NSFont::leading() const
{
    const Impl& i = impl();
    return static_cast<CGFloat>(i.metrics ? i.metrics->leading() : 0);
}

CGFloat NSFont::capHeight() const
{
    const Impl& i = impl();
    return static_cast<CGFloat>(i.metrics ? i.metrics->capHeight() : m_size * 0.7);
}

CGFloat NSFont::xHeight() const
{
    const Impl& i = impl();
    return static_cast<CGFloat>(i.metrics ? i.metrics->xHeight() : m_size * 0.5);
}

CGFloat NSFont::defaultLineHeightForFont() const
{
    return static_cast<CGFloat>(impl().lineHeight);
}

CGFloat NSFont::widthOfString(const NSString* text) const
{
    if (!text)
        return 0;
    const Impl& i = impl();
    // The fallback counts 0.55 of the size per character: ten characters at 12 points give 66.
    return static_cast<CGFloat>(i.metrics ? i.metrics->horizontalAdvance(text->qString())
                                          : text->length() * m_size * 0.55);
}
