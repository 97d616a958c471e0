// The context's backend: a QPainter on a QImage (bitmap contexts) or on a
// painter handed in (CGQtBridge.h), the graphics-state stack and the
// transparency layers. The painter mirrors the state: every SaveGState is a
// QPainter::save, and CTM, alpha, blend mode and render hints are set on the
// painter as they change. The current path is kept in device space.
#pragma once

#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/Qt/CGPathQt.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <functional>
#include <memory>
#include <vector>

namespace CGContextQt {

struct Shadow {
    CGSize offset;
    CGFloat blur = 0;
    QColor color;   // invalid: no shadow
    bool isOn() const { return color.isValid() && color.alpha() > 0; }
};

struct GState {
    CGAffineTransform ctm = CGAffineTransformIdentity;
    QTransform ctmQ;
    QColor fillColor = Qt::black;
    QColor strokeColor = Qt::black;
    CFRef<CGPatternRef> fillPattern;   // with a pattern space
    CFRef<CGPatternRef> strokePattern;
    bool fillPatternSpace = false;
    bool strokePatternSpace = false;
    qreal lineWidth = 1;
    CGLineCap cap = kCGLineCapButt;
    CGLineJoin join = kCGLineJoinMiter;
    qreal miterLimit = 10;
    std::vector<qreal> dash;
    qreal dashPhase = 0;
    CGFloat flatness = 0.5F;
    CGFloat alpha = 1;
    CGBlendMode blendMode = kCGBlendModeNormal;
    bool antialias = true;
    CGInterpolationQuality interpolation = kCGInterpolationDefault;
    Shadow shadow;
    CGAffineTransform textMatrix = CGAffineTransformIdentity;
    // The clip's bounds in the current painter's pixels (kept here because
    // asking the painter for them is slow); infinite without a clip.
    QRectF clipBounds{-1e9, -1e9, 2e9, 2e9};
    bool clipped = false;
};

// An offscreen layer of a transparency-layer bracket (or the painter of a
// shadow mask). Not movable: the painter points at the image.
struct Layer {
    QImage image;
    QPainter painter;
    QPoint origin;   // in the pixels of the surface below
    QTransform base;   // device space -> the layer's pixels
    size_t stateDepth = 0;   // the state stack's size before the layer began
};

QPainter::CompositionMode compositionMode(CGBlendMode mode);
QColor toQColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
inline QRectF toQRect(const CGRect& r)
{
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height).normalized();
}
inline CGRect toCGRect(const QRectF& r)
{
    return CGRectMake(static_cast<CGFloat>(r.x()), static_cast<CGFloat>(r.y()), static_cast<CGFloat>(r.width()),
                      static_cast<CGFloat>(r.height()));
}

}   // namespace CGContextQt

struct CGContext::Impl {
    // Drawing through one operation: `draw` paints with the painter it is
    // given, whose world transform is user space to that painter's pixels
    // (userToTarget() * toPainter); it may change the transform but must
    // restore it. With a shadow the operation first paints a blurred copy.
    using Draw = std::function<void(QPainter& painter, const QTransform& toPainter)>;

    Impl(QPainter* painter, QTransform base);
    ~Impl();

    CGContextQt::GState& state() { return states.back(); }
    QPainter& painter() { return layers.empty() ? *basePainter : layers.back()->painter; }
    const QTransform& currentBase() const { return layers.empty() ? base : layers.back()->base; }
    QTransform userToTarget() { return state().ctmQ * currentBase(); }
    // The surface's pixels, limited to the clip, in the current painter's pixels.
    QRectF visibleRect();
    void setCTM(const CGAffineTransform& ctm);
    void applyHints();

    void save();
    void restore();
    void beginLayer(const QRectF* userRect);
    void endLayer();

    QBrush fillBrush();
    QPen strokePen();
    // The paint that tiles a pattern in user space.
    QBrush patternBrush(CGPatternRef pattern, const QColor& tint);

    template <class F>
    void paint(const QRectF& bounds, F&& draw)
    {
        if (state().shadow.isOn())
            paintShadow(bounds, Draw(draw));
        draw(painter(), QTransform());
    }
    void paintShadow(const QRectF& bounds, const Draw& draw);

    void fillPath(Qt::FillRule rule);
    void strokePath();
    void clip(const QPainterPath& userPath);
    void clipToRect(const QRectF& userRect);

    // The surface.
    QImage bitmap;   // bitmap contexts: over their memory
    QPainter ownPainter;
    QPainter* basePainter = nullptr;
    QTransform base;   // CG device space -> the surface's pixels
    bool isBitmap = false;
    size_t bitsPerComponent = 0;
    size_t bitsPerPixel = 0;
    CGBitmapInfo bitmapInfo = 0;
    CGColorSpaceRef space = nullptr;   // retained
    void* data = nullptr;
    CGBitmapContextReleaseDataCallback releaseData = nullptr;
    void* releaseInfo = nullptr;

    bool allowsAntialias = true;
    QImage clearBackdrop;   // what a clear of the surface leaves (see CGContextSetClearBackdrop)
    QPointF clearBackdropOrigin;
    QImage shadowScratch;   // the coloured shadow of the last operation
    std::vector<CGContextQt::GState> states;
    std::vector<std::unique_ptr<CGContextQt::Layer>> layers;
    QPainterPath path;   // device space
};
