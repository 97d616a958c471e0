#include "Platform/CoreGraphics/Qt/CGContextQt.h"

#include "Platform/CoreGraphics/CGBlur.h"
#include "Platform/CoreGraphics/Qt/CGImageQt.h"

#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(CGContext, NSObject)

using namespace CGContextQt;

CGContext::CGContext(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CGContext::~CGContext() = default;

CFTypeID CGContext::cfTypeID() const
{
    return kCFTypeIDCGContext;
}

namespace CGContextQt {

QPainter::CompositionMode compositionMode(CGBlendMode mode)
{
    switch (mode) {
    case kCGBlendModeMultiply:
        return QPainter::CompositionMode_Multiply;
    case kCGBlendModeScreen:
        return QPainter::CompositionMode_Screen;
    case kCGBlendModeOverlay:
        return QPainter::CompositionMode_Overlay;
    case kCGBlendModeDarken:
        return QPainter::CompositionMode_Darken;
    case kCGBlendModeLighten:
        return QPainter::CompositionMode_Lighten;
    case kCGBlendModeColorDodge:
        return QPainter::CompositionMode_ColorDodge;
    case kCGBlendModeColorBurn:
        return QPainter::CompositionMode_ColorBurn;
    case kCGBlendModeSoftLight:
        return QPainter::CompositionMode_SoftLight;
    case kCGBlendModeHardLight:
        return QPainter::CompositionMode_HardLight;
    case kCGBlendModeDifference:
        return QPainter::CompositionMode_Difference;
    case kCGBlendModeExclusion:
        return QPainter::CompositionMode_Exclusion;
    case kCGBlendModeClear:
        return QPainter::CompositionMode_Clear;
    case kCGBlendModeCopy:
        return QPainter::CompositionMode_Source;
    case kCGBlendModeSourceIn:
        return QPainter::CompositionMode_SourceIn;
    case kCGBlendModeSourceOut:
        return QPainter::CompositionMode_SourceOut;
    case kCGBlendModeSourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case kCGBlendModeDestinationOver:
        return QPainter::CompositionMode_DestinationOver;
    case kCGBlendModeDestinationIn:
        return QPainter::CompositionMode_DestinationIn;
    case kCGBlendModeDestinationOut:
        return QPainter::CompositionMode_DestinationOut;
    case kCGBlendModeDestinationAtop:
        return QPainter::CompositionMode_DestinationAtop;
    case kCGBlendModeXOR:
        return QPainter::CompositionMode_Xor;
    case kCGBlendModePlusLighter:
        return QPainter::CompositionMode_Plus;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QColor toQColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    auto clamp = [](CGFloat v) { return std::isnan(v) ? 0.0F : std::clamp<CGFloat>(v, 0, 1); };
    return QColor::fromRgbF(clamp(red), clamp(green), clamp(blue), clamp(alpha));
}

}   // namespace CGContextQt

CGContext::Impl::Impl(QPainter* painter, QTransform baseTransform) : basePainter(painter), base(baseTransform)
{
    states.emplace_back();
    if (basePainter) {
        basePainter->setWorldTransform(base);
        applyHints();
    }
}

CGContext::Impl::~Impl()
{
    layers.clear();
    if (ownPainter.isActive())
        ownPainter.end();
    bitmap = QImage();
    if (releaseData)
        releaseData(releaseInfo, data);
    NSRelease(space);
}

QRectF CGContext::Impl::visibleRect()
{
    QPainter& p = painter();
    QPaintDevice* device = p.device();
    QRectF all(0, 0, device->width(), device->height());
    if (!layers.empty())
        all = QRectF(QPointF(0, 0), layers.back()->image.deviceIndependentSize());
    if (!p.hasClipping())
        return all;
    return p.worldTransform().mapRect(p.clipBoundingRect()).intersected(all);
}

void CGContext::Impl::setCTM(const CGAffineTransform& ctm)
{
    state().ctm = ctm;
    state().ctmQ = CGPathQt::toQTransform(ctm);
    painter().setWorldTransform(userToTarget());
}

void CGContext::Impl::applyHints()
{
    QPainter& p = painter();
    const GState& s = state();
    p.setRenderHint(QPainter::Antialiasing, s.antialias && allowsAntialias);
    p.setRenderHint(QPainter::SmoothPixmapTransform, s.interpolation != kCGInterpolationNone);
    p.setOpacity(s.alpha);
    p.setCompositionMode(compositionMode(s.blendMode));
}

void CGContext::Impl::save()
{
    states.push_back(states.back());
    painter().save();
}

void CGContext::Impl::restore()
{
    const size_t floor = layers.empty() ? 1 : layers.back()->stateDepth + 1;
    if (states.size() <= floor)
        return;
    states.pop_back();
    painter().restore();
}

void CGContext::Impl::beginLayer(const QRectF* userRect)
{
    QPainter& parent = painter();
    QRectF area = visibleRect();
    if (userRect)
        area = area.intersected(userToTarget().mapRect(*userRect));
    const QRect pixels = area.toAlignedRect();
    auto layer = std::make_unique<Layer>();
    layer->stateDepth = states.size();
    layer->origin = pixels.topLeft();
    const qreal ratio = parent.device()->devicePixelRatioF();
    layer->image = QImage((pixels.size() * ratio).expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    layer->image.setDevicePixelRatio(ratio);
    layer->image.fill(Qt::transparent);
    layer->base = currentBase() * QTransform::fromTranslate(-pixels.x(), -pixels.y());
    layer->painter.begin(&layer->image);
    if (parent.hasClipping()) {
        const QPainterPath clip = parent.worldTransform().map(parent.clipPath());
        layer->painter.setClipPath(clip.translated(-pixels.x(), -pixels.y()));
    }
    if (pixels.isEmpty())
        layer->painter.setClipRect(QRect());
    states.push_back(states.back());
    GState& s = states.back();
    s.alpha = 1;
    s.blendMode = kCGBlendModeNormal;
    s.shadow = Shadow();
    layers.push_back(std::move(layer));
    painter().setWorldTransform(userToTarget());
    applyHints();
}

void CGContext::Impl::endLayer()
{
    if (layers.empty())
        return;
    std::unique_ptr<Layer> layer = std::move(layers.back());
    layers.pop_back();
    layer->painter.end();
    states.resize(layer->stateDepth);
    const QRectF bounds(layer->origin, layer->image.deviceIndependentSize());
    if (bounds.isEmpty())
        return;
    const QImage& image = layer->image;
    const QPointF origin = layer->origin;
    paint(bounds, [this, &image, origin](QPainter& p, const QTransform& toPainter) {
        p.setWorldTransform(toPainter);
        p.drawImage(origin, image);
        p.setWorldTransform(userToTarget() * toPainter);
    });
}

QBrush CGContext::Impl::fillBrush()
{
    const GState& s = state();
    if (s.fillPatternSpace && s.fillPattern)
        return patternBrush(s.fillPattern, s.fillColor);
    return QBrush(s.fillColor);
}

QPen CGContext::Impl::strokePen()
{
    const GState& s = state();
    QBrush brush =
        s.strokePatternSpace && s.strokePattern ? patternBrush(s.strokePattern, s.strokeColor) : QBrush(s.strokeColor);
    QPen pen(brush, s.lineWidth);
    pen.setCapStyle(s.cap == kCGLineCapRound ? Qt::RoundCap : s.cap == kCGLineCapSquare ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(s.join == kCGLineJoinRound       ? Qt::RoundJoin
                         : s.join == kCGLineJoinBevel ? Qt::BevelJoin
                                                      : Qt::SvgMiterJoin);
    // Qt measures the miter from the joint, in half the platform's unit.
    pen.setMiterLimit(s.miterLimit / 2);
    if (!s.dash.empty()) {
        // Qt's dashes are in line widths.
        const qreal unit = s.lineWidth > 0 ? s.lineWidth : 1;
        QList<qreal> pattern;
        for (qreal length : s.dash)
            pattern << std::max<qreal>(length / unit, 1e-3);
        if (pattern.size() % 2 == 1)
            pattern << pattern;
        pen.setDashPattern(pattern);
        pen.setDashOffset(s.dashPhase / unit);
    }
    if (s.lineWidth <= 0)
        pen.setWidthF(0);   // the thinnest line the surface shows
    return pen;
}

QBrush CGContext::Impl::patternBrush(CGPatternRef pattern, const QColor& tint)
{
    if (!pattern->isColored())
        return QBrush(tint);
    // The cell at the scale the pattern matrix gives it, in whole pixels.
    const CGAffineTransform m = pattern->matrix();
    const qreal sx = std::max(1e-3, std::hypot(double(m.a), double(m.b)));
    const qreal sy = std::max(1e-3, std::hypot(double(m.c), double(m.d)));
    const int width = std::clamp(static_cast<int>(std::lround(pattern->xStep() * sx)), 1, 4096);
    const int height = std::clamp(static_cast<int>(std::lround(pattern->yStep() * sy)), 1, 4096);
    auto rgb = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    auto cell =
        CFRef<CGContextRef>::adopt(CGBitmapContextCreate(nullptr, size_t(width), size_t(height), 8, 0, rgb,
                                                         kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little));
    if (!cell)
        return QBrush(Qt::NoBrush);
    CGContextScaleCTM(cell, static_cast<CGFloat>(width / pattern->xStep()),
                      static_cast<CGFloat>(height / pattern->yStep()));
    CGContextClipToRect(cell, pattern->bounds());
    pattern->callbacks().drawPattern(pattern->info(), cell);
    QImage tile = cell->impl().bitmap.copy();
    // Tile pixels -> pattern space (y-up) -> default user space -> current user space.
    const QTransform toPattern(qreal(pattern->xStep()) / width, 0, 0, -qreal(pattern->yStep()) / height, 0,
                               pattern->yStep());
    QBrush brush(tile);
    brush.setTransform(toPattern * CGPathQt::toQTransform(m) * state().ctmQ.inverted());
    return brush;
}

void CGContext::Impl::paintShadow(const QRectF& bounds, const Draw& draw)
{
    const Shadow& shadow = state().shadow;
    QPainter& p = painter();
    const QTransform& b = currentBase();
    const QPointF offset = b.map(QPointF(shadow.offset.width, shadow.offset.height)) - b.map(QPointF(0, 0));
    const double sigma = std::max<double>(shadow.blur, 0) / 2;
    // Large blurs work on a smaller copy: the blur hides the lost detail.
    const int factor = sigma >= 6 ? std::min(8, static_cast<int>(sigma / 3)) : 1;
    const double extent = CGBlurDetail::blurExtent(sigma / factor) * factor + factor;
    const QRectF visible = visibleRect();
    QRectF area = bounds.adjusted(-extent, -extent, extent, extent)
                      .intersected(visible.translated(-offset).adjusted(-extent, -extent, extent, extent));
    if (area.isEmpty())
        return;
    QRect pixels = area.toAlignedRect();
    const QSize size((pixels.width() + factor - 1) / factor, (pixels.height() + factor - 1) / factor);
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter m(&mask);
        m.setRenderHints(p.renderHints());
        m.setOpacity(p.opacity());
        const QTransform toMask =
            QTransform::fromTranslate(-pixels.x(), -pixels.y()) * QTransform::fromScale(1.0 / factor, 1.0 / factor);
        m.setWorldTransform(userToTarget() * toMask);
        draw(m, toMask);
    }
    CGBlurDetail::gaussianBlur(mask.bits(), mask.width(), mask.height(), mask.bytesPerLine(), 1, sigma / factor);
    // The mask coloured: premultiplied shadow colour times coverage.
    QImage coloured(size, QImage::Format_ARGB32_Premultiplied);
    const QRgb premultiplied = qPremultiply(shadow.color.rgba());
    const uint32_t ca = qAlpha(premultiplied), cr = qRed(premultiplied), cg = qGreen(premultiplied),
                   cb = qBlue(premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(coloured.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const uint32_t a = in[x];
            out[x] = qRgba(int((cr * a + 127) / 255), int((cg * a + 127) / 255), int((cb * a + 127) / 255),
                           int((ca * a + 127) / 255));
        }
    }
    const QTransform saved = p.worldTransform();
    const qreal opacity = p.opacity();
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    p.setWorldTransform(QTransform());
    p.setOpacity(1);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(pixels.x() + offset.x(), pixels.y() + offset.y(), size.width() * factor, size.height() * factor),
                coloured);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.setOpacity(opacity);
    p.setWorldTransform(saved);
}

void CGContext::Impl::fillPath(Qt::FillRule rule)
{
    QPainterPath device = std::move(path);
    path = QPainterPath();
    if (device.isEmpty())
        return;
    device.setFillRule(rule);
    const QBrush brush = fillBrush();
    const QTransform deviceBase = currentBase();
    const QRectF bounds = deviceBase.mapRect(device.controlPointRect());
    paint(bounds, [&](QPainter& p, const QTransform& toPainter) {
        p.setWorldTransform(deviceBase * toPainter);
        p.setPen(Qt::NoPen);
        if (brush.style() == Qt::TexturePattern) {
            QBrush deviceBrush = brush;
            deviceBrush.setTransform(brush.transform() * state().ctmQ);
            p.setBrush(deviceBrush);
        } else {
            p.setBrush(brush);
        }
        p.drawPath(device);
        p.setWorldTransform(userToTarget() * toPainter);
    });
}

void CGContext::Impl::strokePath()
{
    QPainterPath device = std::move(path);
    path = QPainterPath();
    if (device.isEmpty())
        return;
    const QTransform& ctm = state().ctmQ;
    if (!ctm.isInvertible())
        return;
    const QPainterPath user = ctm.isIdentity() ? device : ctm.inverted().map(device);
    const QPen pen = strokePen();
    const QTransform toTarget = userToTarget();
    const qreal scale = std::sqrt(std::fabs(toTarget.determinant()));
    const qreal reach =
        pen.widthF() / 2 * std::max<qreal>(1, pen.joinStyle() == Qt::SvgMiterJoin ? pen.miterLimit() : 1);
    const QRectF bounds = toTarget.mapRect(user.controlPointRect())
                              .adjusted(-reach * scale - 1, -reach * scale - 1, reach * scale + 1, reach * scale + 1);
    paint(bounds, [&](QPainter& p, const QTransform&) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(user);
    });
}

void CGContext::Impl::clip(const QPainterPath& userPath)
{
    painter().setClipPath(userPath, Qt::IntersectClip);
}
