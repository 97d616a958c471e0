/*
 * Implements a drawing context on top of QPainter. A stack of graphics states is kept in step with
 * the save stack of the active painter, and each transparency layer brings its own image, painter
 * and base transform. User space goes through the CTM and then the base to the target, while the
 * current path is stored with the CTM already applied. Fills, strokes and finished layers reach
 * the surface as a draw callback with its bounds in target units; a shadow runs such a callback
 * into an alpha mask, blurs it and composites it in the shadow colour. Layers must be ended in the
 * reverse order of their start, as ending one drops the states pushed since it began.
 */
#include "Platform/CoreGraphics/Qt/CGContextQt.h"

#include "Platform/CoreGraphics/CGBlur.h"
#include "Platform/CoreGraphics/Qt/CGImageQt.h"

#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <vector>

NS_DEFINE_CLASS(CGContext, NSObject)

using namespace CGContextQt;

namespace {

// Each byte of a premultiplied pixel times a / 255, rounded, two bytes a
// multiplication (as Qt's raster engine does it).
inline uint32_t byteMultiply(uint32_t pixel, uint32_t a)
{
    // Bytes 0 and 2 sit 16 bits apart, so each product, at most 255 * 255 = 65025, stays in its
    // own half.
    uint32_t low = (pixel & 0xff00ff) * a;
    // Adding the product's own high byte and 128 before the shift divides by 255 with rounding:
    // 200 * 128 = 25600, plus 100 plus 128 is 25828, and shifted by 8 gives 100.
    low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint32_t high = ((pixel >> 8) & 0xff00ff) * a;
    // Bytes 1 and 3 were moved down by 8 for the product, so their results already lie in the
    // right place and need the mask but no shift back.
    high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return high | low;
}

// A row of coverage between two widened rows (in 256ths), weight in 256ths:
// (upper * (256 - weight) + lower * weight + 32768) >> 16, exactly.
void blendRows(uint8_t* out, const uint16_t* upper, const uint16_t* lower, uint32_t weight, int count)
{
    // Shared by both loops: the scalar loop goes on where the vector loop stops.
    int x = 0;
#if defined(__SSE2__)
    // Eight at a time in 16-bit lanes: each product as its high and low
    // halves, which sum to the same result (weight 0 alone would not fit).
    const __m128i round = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    // With the weights moved up by 8, the high half of a product is the true product shifted right
    // by 8, and the top byte of its low half is the remainder.
    const __m128i a = _mm_set1_epi16(short(uint16_t((256 - weight) << 8)));
    const __m128i b = _mm_set1_epi16(short(uint16_t(weight << 8)));
    for (; x + 8 <= count; x += 8) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        __m128i coverage;
        if (weight == 0) {
            // At weight 0 the formula comes down to (upper + 128) >> 8, and the lower row is not
            // read.
            coverage = _mm_srli_epi16(_mm_add_epi16(u, round), 8);
        } else {
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
            const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(u, a), _mm_mulhi_epu16(l, b));
            const __m128i low =
                _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(u, a), 8), _mm_srli_epi16(_mm_mullo_epi16(l, b), 8));
            // The two remainders can add up to a carry of one, which must go in before the final
            // shift for the result to be exact. Upper 25600, lower 51200 and weight 64 give 125, a
            // quarter of the way from 100 to 200.
            coverage = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(high, round), _mm_srli_epi16(low, 8)), 8);
        }
        // Writes just the low eight bytes, so the store ends within the eight pixels of this step.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(coverage, zero));
    }
#endif
    // Handles the last pixels of a row whose count is not a multiple of eight, or the whole row
    // without SSE2.
    for (; x < count; ++x)
        out[x] = uint8_t((uint32_t(upper[x]) * (256 - weight) + uint32_t(lower[x]) * weight + 32768) >> 16);
}

// Source-over of colourFor[coverage[x]] onto out[x], for x in [from, to).
// Both surface formats keep alpha in the top byte of the 32-bit pixel.
void blendCoverage(uint32_t* out, const uint8_t* coverage, int from, int to, const uint32_t colourFor[256])
{
    int x = from;
#if defined(__SSE2__)
    // Four pixels at a time, the same arithmetic as byteMultiply in 16-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(0x80);
    // Copies the inverse alpha into both 16-bit halves of a 32-bit lane; with the unpack that
    // doubles each lane, all four channels of a pixel get the same factor.
    auto spread = [](__m128i inverse) { return _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16)); };
    auto multiply = [half](__m128i d, __m128i a) {
        const __m128i t = _mm_mullo_epi16(d, a);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    for (; x + 4 <= to; x += 4) {
        uint32_t four;
        std::memcpy(&four, coverage + x, 4);
        // Skipping zero coverage assumes that colourFor[0] is fully transparent, as the table
        // built in paintShadow is. Those destination pixels are then neither read nor written.
        if (four == 0)
            continue;
        const __m128i source = _mm_set_epi32(int(colourFor[coverage[x + 3]]), int(colourFor[coverage[x + 2]]),
                                             int(colourFor[coverage[x + 1]]), int(colourFor[coverage[x]]));
        const __m128i inverse = _mm_sub_epi32(full, _mm_srli_epi32(source, 24));
        const __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const __m128i low = multiply(_mm_unpacklo_epi8(dest, zero), spread(_mm_unpacklo_epi32(inverse, inverse)));
        const __m128i high = multiply(_mm_unpackhi_epi8(dest, zero), spread(_mm_unpackhi_epi32(inverse, inverse)));
        // The bytewise add cannot overflow while the table is premultiplied: a source channel is
        // at most its alpha a, and the scaled destination at most 255 - a.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_add_epi8(source, _mm_packus_epi16(low, high)));
    }
#endif
    for (; x < to; ++x) {
        const uint8_t c = coverage[x];
        if (c == 0)
            continue;
        const uint32_t source = colourFor[c];
        out[x] = source + byteMultiply(out[x], 255 - (source >> 24));
    }
}

}   // namespace

// Takes ownership of the Impl, so a context and its drawing state end together.
CGContext::CGContext(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CGContext::~CGContext() = default;

CFTypeID CGContext::cfTypeID() const
{
    return kCFTypeIDCGContext;
}

namespace CGContextQt {

// Modes without a case, the normal one among them, draw as source-over instead of failing.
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
    // NaN is caught first because std::clamp would hand it through, all its comparisons being
    // false. Out-of-range values are cut to the ends: 1.5 becomes 1.
    auto clamp = [](CGFloat v) { return std::isnan(v) ? 0.0F : std::clamp<CGFloat>(v, 0, 1); };
    return QColor::fromRgbF(clamp(red), clamp(green), clamp(blue), clamp(alpha));
}

}   // namespace CGContextQt

CGContext::Impl::Impl(QPainter* painter, QTransform baseTransform) : basePainter(painter), base(baseTransform)
{
    // The first state is never popped by restore(), so there is a current state for as long as the
    // context lives.
    states.emplace_back();
    if (basePainter) {
        // Without a given painter, neither the base transform nor the hints are set here.
        basePainter->setWorldTransform(base);
        applyHints();
    }
}

CGContext::Impl::~Impl()
{
    // The order matters: painters have to finish before the image they draw on goes away, and the
    // bitmap is dropped before the release callback runs, so that it cannot still refer to the
    // data being given back.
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
    QPaintDevice* device = painter().device();
    QRectF all(0, 0, device->width(), device->height());
    // Inside a layer the limit is the layer's image in device-independent units: 200 pixels at a
    // ratio of 2 count as 100.
    if (!layers.empty())
        all = QRectF(QPointF(0, 0), layers.back()->image.deviceIndependentSize());
    // clipBounds is the box around the clip, not its exact shape, so the result may be larger than
    // what can really be painted.
    return state().clipped ? state().clipBounds.intersected(all) : all;
}

// Keeps the two forms of the CTM and the painter's transform in step; changing just one would make
// drawing and path mapping disagree. The painter comes last because its transform is computed from
// the new state.
void CGContext::Impl::setCTM(const CGAffineTransform& ctm)
{
    state().ctm = ctm;
    state().ctmQ = CGPathQt::toQTransform(ctm);
    painter().setWorldTransform(userToTarget());
}

// Copies the current state's settings into the active painter. A newly started painter has Qt's
// defaults, so this has to run for the base painter and again for each layer.
void CGContext::Impl::applyHints()
{
    QPainter& p = painter();
    const GState& s = state();
    // Both the state's flag and the context-wide permission must be on for smooth edges.
    p.setRenderHint(QPainter::Antialiasing, s.antialias && allowsAntialias);
    p.setRenderHint(QPainter::SmoothPixmapTransform, s.interpolation != kCGInterpolationNone);
    p.setOpacity(s.alpha);
    p.setCompositionMode(compositionMode(s.blendMode));
}

// The state and the painter are pushed together, and restore() pops them together; a push on one
// side alone would shift every later restore.
void CGContext::Impl::save()
{
    states.push_back(states.back());
    painter().save();
}

void CGContext::Impl::restore()
{
    // A layer's own state must survive until endLayer(). If three states exist when the layer
    // begins, its copy is the fourth and the floor is 4: restore() does nothing at four states but
    // may go from five back to four.
    const size_t floor = layers.empty() ? 1 : layers.back()->stateDepth + 1;
    if (states.size() <= floor)
        return;
    states.pop_back();
    painter().restore();
}

void CGContext::Impl::beginLayer(const QRectF* userRect)
{
    // Taken before the new layer is pushed, as painter() means the layer's painter from then on.
    QPainter& parent = painter();
    QRectF area = visibleRect();
    if (userRect)
        area = area.intersected(userToTarget().mapRect(*userRect));
    // Rounds outwards, so partly covered edge pixels belong to the layer: a span from 10.3 to 20.6
    // becomes 10 to 21.
    const QRect pixels = area.toAlignedRect();
    auto layer = std::make_unique<Layer>();
    // Recorded before the layer's own state is pushed, so that endLayer() can cut the stack back
    // to exactly this depth.
    layer->stateDepth = states.size();
    layer->origin = pixels.topLeft();
    const qreal ratio = parent.device()->devicePixelRatioF();
    // At least one pixel, since a painter cannot begin on a null image. A layer 100 units wide at
    // a ratio of 2 gets 200 pixels.
    layer->image = QImage((pixels.size() * ratio).expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    layer->image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels until it is filled.
    layer->image.fill(Qt::transparent);
    // Moves the layer's corner to its image's origin: with the corner at (40, 30), target point
    // (50, 50) lands on (10, 20).
    layer->base = currentBase() * QTransform::fromTranslate(-pixels.x(), -pixels.y());
    layer->painter.begin(&layer->image);
    if (parent.hasClipping()) {
        // clipPath() answers in the parent's logical coordinates, so it is mapped to the target
        // and then shifted into the layer. It is set while the layer's painter still has the
        // identity transform, which would otherwise map it twice.
        const QPainterPath clip = parent.worldTransform().map(parent.clipPath());
        layer->painter.setClipPath(clip.translated(-pixels.x(), -pixels.y()));
    }
    // The one spare pixel of an empty layer must not be painted, so its painter is clipped to
    // nothing; the state below is given an empty clip box to match.
    if (pixels.isEmpty())
        layer->painter.setClipRect(QRect());
    states.push_back(states.back());
    GState& s = states.back();
    s.clipBounds.translate(-pixels.x(), -pixels.y());
    if (pixels.isEmpty()) {
        s.clipBounds = QRectF();
        s.clipped = true;
    }
    // Alpha, blend mode and shadow belong to the layer as a whole and are applied by endLayer()
    // from the outer state. Left on in here, they would act on each shape and then again on the
    // result.
    s.alpha = 1;
    s.blendMode = kCGBlendModeNormal;
    s.shadow = Shadow();
    layers.push_back(std::move(layer));
    // The push above has made this the layer's painter, which still needs the transform and the
    // hints.
    painter().setWorldTransform(userToTarget());
    applyHints();
}

void CGContext::Impl::endLayer()
{
    if (layers.empty())
        return;
    // Removed from the stack first, so that painter() and state() mean the parent again when the
    // image is drawn.
    std::unique_ptr<Layer> layer = std::move(layers.back());
    layers.pop_back();
    layer->painter.end();
    // Drops the layer's state along with any saves left open inside it. Their painter counterparts
    // went with the layer's painter, so the parent's save stack still matches.
    states.resize(layer->stateDepth);
    const QRectF bounds(layer->origin, layer->image.deviceIndependentSize());
    if (bounds.isEmpty())
        return;
    const QImage& image = layer->image;
    const QPointF origin = layer->origin;
    paint(bounds, [this, &image, origin](QPainter& p, const QTransform& toPainter) {
        // The image lies in target units, so it is drawn with no CTM or base; the user transform
        // is put back afterwards for what the painter draws next.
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
    // For a line width of 4, dashes of 8 and 4 with phase 2 become 2 and 1 with offset 0.5.
    if (!s.dash.empty()) {
        // Qt's dashes are in line widths.
        const qreal unit = s.lineWidth > 0 ? s.lineWidth : 1;
        QList<qreal> pattern;
        // Zero lengths are raised to a tiny value, so that a dash of no length still leaves an
        // entry greater than 0.
        for (qreal length : s.dash)
            pattern << std::max<qreal>(length / unit, 1e-3);
        // Qt needs pairs of dash and gap, so an odd list is repeated: 1, 2, 3 becomes 1, 2, 3, 1,
        // 2, 3.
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
    // The lengths of the matrix's two axes give the scale even when it also rotates: a step of 10
    // under a scale of 2 makes a tile of 20 pixels.
    const qreal sx = std::max(1e-3, std::hypot(double(m.a), double(m.b)));
    const qreal sy = std::max(1e-3, std::hypot(double(m.c), double(m.d)));
    // The clamp keeps the tile at one pixel or more and bounds its memory.
    const int width = std::clamp(static_cast<int>(std::lround(pattern->xStep() * sx)), 1, 4096);
    const int height = std::clamp(static_cast<int>(std::lround(pattern->yStep() * sy)), 1, 4096);
    auto rgb = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    auto cell =
        CFRef<CGContextRef>::adopt(CGBitmapContextCreate(nullptr, size_t(width), size_t(height), 8, 0, rgb,
                                                         kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little));
    // If no bitmap can be made, the shape is painted with nothing.
    if (!cell)
        return QBrush(Qt::NoBrush);
    // Uses the rounded size rather than sx and sy, so that one step fills the tile exactly and
    // neighbours meet: a step of 10.3 in 10 pixels is scaled by 10 / 10.3.
    CGContextScaleCTM(cell, static_cast<CGFloat>(width / pattern->xStep()),
                      static_cast<CGFloat>(height / pattern->yStep()));
    CGContextClipToRect(cell, pattern->bounds());
    pattern->callbacks().drawPattern(pattern->info(), cell);
    // A deep copy, because the cell's context and its pixels are released when this method
    // returns.
    QImage tile = cell->impl().bitmap.copy();
    // Tile pixels -> pattern space (y-up) -> default user space -> current user space.
    const QTransform toPattern(qreal(pattern->xStep()) / width, 0, 0, -qreal(pattern->yStep()) / height, 0,
                               pattern->yStep());
    QBrush brush(tile);
    // The painter will apply the CTM to the brush, so its inverse is built in; the pattern then
    // stays fixed to default user space whatever the CTM.
    brush.setTransform(toPattern * CGPathQt::toQTransform(m) * state().ctmQ.inverted());
    return brush;
}

void CGContext::Impl::paintShadow(const QRectF& bounds, const Draw& draw)
{
    const Shadow& shadow = state().shadow;
    QPainter& p = painter();
    const QTransform& b = currentBase();
    // The offset goes through the base but not the CTM, so scaling the user space does not move
    // the shadow. Subtracting the mapped origin removes the base's translation.
    const QPointF offset = b.map(QPointF(shadow.offset.width, shadow.offset.height)) - b.map(QPointF(0, 0));
    const double sigma = std::max<double>(shadow.blur, 0) / 2;
    // Large blurs work on a smaller copy: the blur hides the lost detail.
    const int factor = sigma >= 6 ? std::min(8, static_cast<int>(sigma / 3)) : 1;
    const double extent = CGBlurDetail::blurExtent(sigma / factor) * factor + factor;
    const QRectF visible = visibleRect();
    // The mask is built where the shape lies, before the offset. Shape parts outside the view
    // still count if their shadow reaches into it, hence the visible area moved back by the offset
    // and widened by the blur.
    QRectF area = bounds.adjusted(-extent, -extent, extent, extent)
                      .intersected(visible.translated(-offset).adjusted(-extent, -extent, extent, extent));
    if (area.isEmpty())
        return;
    QRect pixels = area.toAlignedRect();
    // Rounds up, so the small mask covers the whole area: 101 pixels at a factor of 3 need 34.
    const QSize size((pixels.width() + factor - 1) / factor, (pixels.height() + factor - 1) / factor);
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter m(&mask);
        m.setRenderHints(p.renderHints());
        // The context's opacity goes into the mask, which is why the final draw sets the painter's
        // opacity to 1.
        m.setOpacity(p.opacity());
        const QTransform toMask =
            QTransform::fromTranslate(-pixels.x(), -pixels.y()) * QTransform::fromScale(1.0 / factor, 1.0 / factor);
        // The same callback that draws the shape is pointed at the mask by adding the shift and
        // the reduction after the usual transform.
        m.setWorldTransform(userToTarget() * toMask);
        draw(m, toMask);
    }
    CGBlurDetail::gaussianBlur(mask.bits(), mask.width(), mask.height(), mask.bytesPerLine(), 1, sigma / factor);
    // Back to full size (bilinear, on the one channel) and coloured in the
    // surface's own layout, so the painter blends it without scaling or
    // converting: the composite is most of a shadow's cost.
    auto* surface = dynamic_cast<QImage*>(p.device());
    const QImage::Format format = surface && surface->format() == QImage::Format_RGBA8888_Premultiplied
        ? QImage::Format_RGBA8888_Premultiplied
        : QImage::Format_ARGB32_Premultiplied;
    const QRgb premultiplied = qPremultiply(shadow.color.rgba());
    uint32_t colourFor[256];
    // Entry a is the premultiplied shadow colour at coverage a. Entry 0 comes out as 0, which
    // blendCoverage relies on when it skips.
    for (uint32_t a = 0; a < 256; ++a) {
        auto scaled = [a](uint32_t c) { return (c * a + 127) / 255; };
        const uint32_t r = scaled(qRed(premultiplied)), g = scaled(qGreen(premultiplied)),
                       b = scaled(qBlue(premultiplied)), alpha = scaled(qAlpha(premultiplied));
        QRgb pixel = qRgba(int(r), int(g), int(b), int(alpha));
        if (format == QImage::Format_RGBA8888_Premultiplied) {
            // This format is defined by byte order in memory, so the pixel is put together as
            // bytes rather than by shifts.
            const uchar bytes[4] = {uchar(r), uchar(g), uchar(b), uchar(alpha)};
            std::memcpy(&pixel, bytes, 4);
        }
        colourFor[a] = pixel;
    }
    const QSize full(size.width() * factor, size.height() * factor);
    // Rounded to whole pixels, so the finished shadow can be copied without resampling.
    const QPoint at(pixels.x() + qRound(offset.x()), pixels.y() + qRound(offset.y()));
    // Straight into the surface where source-over on it is all the painter
    // would do: no clip, its own pixels (not shared), one pixel a unit. That
    // spares writing a coloured copy and Qt reading it back (over its thread
    // pool, whose hand-offs cost more than the blend on a busy machine), and
    // the pixels the shadow does not reach are not touched at all.
    const bool direct = surface && surface->format() == format && surface->isDetached() &&
        surface->devicePixelRatio() == 1 && !p.hasClipping() &&
        p.compositionMode() == QPainter::CompositionMode_SourceOver;
    // Where the rows go: blended into the surface, or coloured into the
    // scratch image the painter then draws.
    const QRect target = direct ? QRect(at, full).intersected(surface->rect()) : QRect(at, full);
    if (target.isEmpty())
        return;
    if (!direct &&
        (shadowScratch.format() != format || shadowScratch.width() < full.width() ||
         shadowScratch.height() < full.height())) {
        // One scratch image per context, grown as needed: a fresh one each
        // time would cost its page faults on every shadow.
        shadowScratch = QImage(full.expandedTo(shadowScratch.size()), format);
    }
    auto emitRow = [&](int y, const uint8_t* coverage) {
        if (direct) {
            const int row = at.y() + y;
            if (row < target.top() || row > target.bottom())
                return;
            // at.x() can be negative; the start index makes up for it. With at.x() = -5 the first
            // index is 5, which is surface column 0.
            auto* out = reinterpret_cast<uint32_t*>(surface->scanLine(row)) + at.x();
            blendCoverage(out, coverage, target.left() - at.x(), target.right() - at.x() + 1, colourFor);
        } else {
            auto* out = reinterpret_cast<uint32_t*>(shadowScratch.scanLine(y));
            // Every pixel is written, zero coverage too, because the scratch image still holds the
            // previous shadow.
            for (int x = 0; x < full.width(); ++x)
                out[x] = colourFor[coverage[x]];
        }
    };
    if (factor == 1) {
        for (int y = 0; y < full.height(); ++y)
            emitRow(y, mask.constScanLine(y));
    } else {
        // Separable: each mask row widened once (in 256ths), then each output
        // row a blend of two widened rows.
        auto tap = [factor](int i, int limit, int& first, uint32_t& weight) {
            // Lines up pixel centres: at a factor of 3, output 4 falls on mask pixel 1 exactly,
            // and output 5 lies a third of the way to pixel 2, a weight of 85. The edges repeat
            // the outermost pixel.
            const double at = std::max(0.0, (i + 0.5) / factor - 0.5);
            first = std::min(int(at), limit - 1);
            weight = first + 1 < limit ? uint32_t((at - first) * 256) : 0;
        };
        // The taps of each output column once, then the rows in memory order.
        std::vector<int> firstColumn(size_t(full.width())), secondColumn(size_t(full.width()));
        std::vector<uint16_t> columnWeight(size_t(full.width()));
        for (int x = 0; x < full.width(); ++x) {
            int first;
            uint32_t weight;
            tap(x, size.width(), first, weight);
            firstColumn[size_t(x)] = first;
            secondColumn[size_t(x)] = std::min(first + 1, size.width() - 1);
            columnWeight[size_t(x)] = uint16_t(weight);
        }
        std::vector<uint16_t> wide(size_t(size.height()) * size_t(full.width()));
        for (int y = 0; y < size.height(); ++y) {
            const uchar* in = mask.constScanLine(y);
            uint16_t* out = wide.data() + size_t(y) * size_t(full.width());
            for (int x = 0; x < full.width(); ++x) {
                const uint32_t weight = columnWeight[size_t(x)];
                // Kept in 256ths so that rounding happens just once, in blendRows. The largest
                // value, 255 * 256 = 65280, still fits 16 bits.
                out[x] = uint16_t(in[firstColumn[size_t(x)]] * (256 - weight) + in[secondColumn[size_t(x)]] * weight);
            }
        }
        std::vector<uint8_t> coverage(size_t(full.width()));
        for (int y = 0; y < full.height(); ++y) {
            // Rows off the surface are left out before the work of blending them.
            if (direct && (at.y() + y < target.top() || at.y() + y > target.bottom()))
                continue;
            int first;
            uint32_t weight;
            tap(y, size.height(), first, weight);
            const int second = std::min(first + 1, size.height() - 1);
            const uint16_t* upper = wide.data() + size_t(first) * size_t(full.width());
            const uint16_t* lower = wide.data() + size_t(second) * size_t(full.width());
            blendRows(coverage.data(), upper, lower, weight, full.width());
            emitRow(y, coverage.data());
        }
    }
    if (direct)
        return;
    const QTransform saved = p.worldTransform();
    const qreal opacity = p.opacity();
    // The scratch image is already in target pixels and already carries the opacity. The painter's
    // clip and blend mode still apply, and its transform and opacity are put back below.
    p.setWorldTransform(QTransform());
    p.setOpacity(1);
    p.drawImage(at, shadowScratch, QRect(QPoint(0, 0), full));
    p.setOpacity(opacity);
    p.setWorldTransform(saved);
}

void CGContext::Impl::fillPath(Qt::FillRule rule)
{
    // The path is used up before any early return, so a fill leaves an empty current path even
    // when nothing is painted.
    QPainterPath device = std::move(path);
    path = QPainterPath();
    if (device.isEmpty())
        return;
    device.setFillRule(rule);
    const QBrush brush = fillBrush();
    const QTransform deviceBase = currentBase();
    const QRectF bounds = deviceBase.mapRect(device.controlPointRect());
    // With the identity CTM user space is device space: no transform to swap.
    const bool identity = state().ctmQ.isIdentity();
    paint(bounds, [&](QPainter& p, const QTransform& toPainter) {
        // The stored path already includes the CTM, so just the base is applied; the full user
        // transform would apply the CTM twice.
        if (!identity)
            p.setWorldTransform(deviceBase * toPainter);
        p.setPen(Qt::NoPen);
        if (brush.style() == Qt::TexturePattern) {
            QBrush deviceBrush = brush;
            // patternBrush() built in the inverse CTM for drawing in user space. This path is
            // drawn without the CTM, so multiplying by it here cancels that inverse.
            deviceBrush.setTransform(brush.transform() * state().ctmQ);
            p.setBrush(deviceBrush);
        } else {
            p.setBrush(brush);
        }
        p.drawPath(device);
        if (!identity)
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
    // A singular CTM paints nothing, but the path has been used up all the same.
    if (!ctm.isInvertible())
        return;
    // Stroking needs user space, so that the CTM also shapes the pen: a scale of 2 across and 1
    // down makes upright lines twice as thick as level ones.
    const QPainterPath user = ctm.isIdentity() ? device : ctm.inverted().map(device);
    const QPen pen = strokePen();
    const QTransform toTarget = userToTarget();
    const qreal scale = std::sqrt(std::fabs(toTarget.determinant()));
    const qreal reach =
        pen.widthF() / 2 * std::max<qreal>(1, pen.joinStyle() == Qt::SvgMiterJoin ? pen.miterLimit() : 1);
    const QRectF bounds = toTarget.mapRect(user.controlPointRect())
                              .adjusted(-reach * scale - 1, -reach * scale - 1, reach * scale + 1, reach * scale + 1);
    // The painter is expected to be in user space already, so the transform argument is not used.
    paint(bounds, [&](QPainter& p, const QTransform&) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(user);
    });
}

void CGContext::Impl::clip(const QPainterPath& userPath)
{
    painter().setClipPath(userPath, Qt::IntersectClip);
    GState& s = state();
    // The box is kept in target units, so it stays valid when the CTM changes later. It can only
    // shrink here; restore() brings the wider one back.
    s.clipBounds = s.clipBounds.intersected(userToTarget().mapRect(userPath.boundingRect()));
    s.clipped = true;
}

void CGContext::Impl::clipToRect(const QRectF& userRect)
{
    GState& s = state();
    const QTransform toTarget = userToTarget();
    const QRectF target = toTarget.mapRect(userRect);
    // A rectangle that holds the whole clip changes nothing; intersecting a
    // path clip with it would cost the painter a new clip all the same.
    if (s.clipped && toTarget.type() <= QTransform::TxScale && target.contains(s.clipBounds))
        return;
    painter().setClipRect(userRect, Qt::IntersectClip);
    s.clipBounds = s.clipBounds.intersected(target);
    s.clipped = true;
}
