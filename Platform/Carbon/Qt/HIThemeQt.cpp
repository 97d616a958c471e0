/*
 * Measures and draws themed text and sets themed fill colours through Qt. Both text calls build a
 * QTextLayout from the same font choice and paint device and run it through one layout helper, so
 * a size measured at some width matches what is drawn in a box of that width. Text is drawn in the
 * context's current fill colour, so the fill has to be set before the draw call. Nothing is kept
 * between calls.
 */
#include "Platform/Carbon/HITheme.h"

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>
#include <cmath>

namespace {

// Qt's font database and palette need a QGuiApplication; with a plain QCoreApplication, or none,
// the callers fall back to fixed defaults.
bool haveGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QFont themeFont(ThemeFontID id)
{
    QFont font = haveGui() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont();
    // Theme fonts not named in the switch keep 13 points, regular weight.
    qreal size = 13;
    bool bold = false;
    switch (id) {
    case kThemeSmallSystemFont:
        size = 11;
        break;
    case kThemeSmallEmphasizedSystemFont:
        size = 11;
        bold = true;
        break;
    case kThemeViewsFont:
    case kThemeApplicationFont:
        size = 12;
        break;
    case kThemeEmphasizedSystemFont:
        bold = true;
        break;
    case kThemeLabelFont:
        size = 10;
        break;
    default:
        break;
    }
    font.setPointSizeF(size);
    font.setBold(bold);
    // The copy takes its resolution from the bridge's paint device instead of the screen, so point
    // sizes give the same metrics when measuring and drawing.
    return QFont(font, CGQtPointPaintDevice());
}

QString textOf(CFTypeRef string)
{
    // An object that is not an NSString counts as empty text, not as an error.
    auto* text = dynamic_cast<const NSString*>(string);
    return text ? text->qString() : QString();
}

// Wide enough for any text on one line, and well inside Qt's fixed-point range.
constexpr qreal kOneLine = 1e6;

// Lays the text out in lines at the width (0: one line); answers the size.
QSizeF layOut(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0, widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Must come before height() is read, or the gap between lines is missing from the running
        // y.
        line.setLeadingIncluded(true);
        // A line is only filled once it has a width: one line takes all the text.
        line.setLineWidth(width > 0 ? width : kOneLine);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // The natural width is the text's own extent; the width set on the line would make a
        // one-line layout report a million units.
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(widest, y);
}

}   // namespace

OSStatus HIThemeSetFill(ThemeBrush brush, void*, CGContextRef context, HIThemeOrientation)
{
    if (!context)
        return paramErr;
    QColor colour;
    // Without a GUI application the highlight colours come from a palette Qt derives from this
    // light grey.
    const QPalette palette = haveGui() ? QGuiApplication::palette() : QPalette(QColor(0xEF, 0xEF, 0xEF));
    switch (brush) {
    case kThemeBrushBlack:
        colour = Qt::black;
        break;
    case kThemeBrushWhite:
        colour = Qt::white;
        break;
    case kThemeBrushSecondaryHighlightColor:
        colour = palette.color(QPalette::Inactive, QPalette::Highlight);
        break;
    case kThemeBrushAlternatePrimaryHighlightColor:
    case kThemeBrushPrimaryHighlightColor:
        colour = palette.color(QPalette::Active, QPalette::Highlight);
        break;
    default:
        // An unknown brush leaves the context's fill as it was.
        return paramErr;
    }
    CGContextSetRGBFillColor(context, static_cast<CGFloat>(colour.redF()), static_cast<CGFloat>(colour.greenF()),
                             static_cast<CGFloat>(colour.blueF()), static_cast<CGFloat>(colour.alphaF()));
    return noErr;
}

OSStatus HIThemeGetTextDimensions(CFTypeRef string, float width, HIThemeTextInfo* info, float* outWidth,
                                  float* outHeight, float* outBaseline)
{
    if (!string || !info)
        return paramErr;
    QTextLayout layout(textOf(string), themeFont(info->fontID), CGQtPointPaintDevice());
    const QSizeF size = layOut(layout, width);
    if (outWidth)
        *outWidth = static_cast<float>(size.width());
    if (outHeight)
        *outHeight = static_cast<float>(size.height());
    // The baseline is counted from the first line's bottom, upwards as negative: a descent of 3
    // gives -3.
    if (outBaseline)
        *outBaseline = layout.lineCount() ? -static_cast<float>(layout.lineAt(0).descent()) : 0;
    return noErr;
}

OSStatus HIThemeDrawTextBox(CFTypeRef string, const HIRect* bounds, HIThemeTextInfo* info, CGContextRef context,
                            HIThemeOrientation orientation)
{
    if (!string || !bounds || !info || !context)
        return paramErr;
    // A box with negative width or height becomes the same area with positive sizes, which the
    // wrapping and flushness sums rely on.
    const CGRect box = CGRectStandardize(*bounds);
    auto layout = std::make_shared<QTextLayout>(textOf(string), themeFont(info->fontID), CGQtPointPaintDevice());
    const QSizeF size = layOut(*layout, box.size.width);
    const QColor colour = CGContextGetFillQColor(context);
    CGContextDrawWithQPainter(context, box, [&](QPainter& p) {
        // Text space: y down from the box's top.
        QTransform toText = orientation == kHIThemeOrientationInverted
            ? QTransform(1, 0, 0, -1, box.origin.x, box.origin.y + box.size.height)
            : QTransform::fromTranslate(box.origin.x, box.origin.y);
        // Text space is applied first, then the painter's own transform. Inverted, with the box at
        // y 100 and 20 high, text y 0 lands on 120 and text y 20 on 100.
        p.setWorldTransform(toText * p.worldTransform());
        p.setClipRect(QRectF(0, 0, box.size.width, box.size.height), Qt::IntersectClip);
        // Negative when the text is taller than the box: 30 in 20 gives -10, so centred text
        // starts at -5 and loses 5 at each end to the clip.
        const qreal freeY = box.size.height - size.height();
        const qreal top = info->verticalFlushness == 1 ? freeY / 2 : info->verticalFlushness == 2 ? freeY : 0;
        p.setPen(colour);
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            const qreal freeX = box.size.width - line.naturalTextWidth();
            const qreal left = info->horizontalFlushness == 1 ? freeX / 2 : info->horizontalFlushness == 2 ? freeX : 0;
            // draw() adds the line's own position, so its y from the layout stacks the lines below
            // top, while its x is taken out again.
            line.draw(&p, QPointF(left - line.x(), top));
        }
    });
    return noErr;
}
