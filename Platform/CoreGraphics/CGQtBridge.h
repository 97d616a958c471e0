// For the other platform frameworks (AppKit, Carbon) only: contexts over a
// painter they own, and images to and from QImage. The system's own layers
// never include this header.
// Included only from: Platform, tests, bench
#pragma once

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGWindow.h"

#include <QColor>
#include <QImage>
#include <functional>

class QPaintDevice;
class QPainter;

// +1: a context drawing with the painter (not owned; it must stay active for
// the context's life), whose device space is y-up over a surface `height`
// units high in the painter's coordinates. The CTM starts as the identity.
CGContextRef CGContextCreateWithQPainter(QPainter* painter, qreal height);

// Without a compositing manager a clear window shows what lies beneath it
// only where its pixels say so: a clear then paints `backdrop` (what lies
// beneath, in the painter's device pixels, its top left at `origin`) in
// place of transparency. A null image clears to transparency again.
void CGContextSetClearBackdrop(CGContextRef context, const QImage& backdrop, QPointF origin);

// +1 over the image's pixels (shared, never written); nil for a null image.
// Formats without a CGImage layout are converted.
CGImageRef CGImageCreateWithQImage(const QImage& image);
// The image's pixels (a shallow copy); a null image for nil.
QImage CGImageGetQImage(CGImageRef image);

// One drawing operation of the caller's own, for other frameworks that draw
// with Qt (text): `draw` gets the painter with its world transform set to
// user space -> the painter's pixels, and the state's clip, alpha and blend
// mode in force; with a shadow set, the operation first paints its blurred
// copy. `userBounds` is what the drawing covers in user space (where the
// shadow is worked out). `draw` may change the painter's transform and pen
// but must leave the rest as it found it.
void CGContextDrawWithQPainter(CGContextRef context, CGRect userBounds, const std::function<void(QPainter&)>& draw);
// The fill colour of the graphics state (black for a pattern).
QColor CGContextGetFillQColor(CGContextRef context);
// A paint device of 72 dots per inch, for fonts and layouts that measure in
// user-space units: fonts resolved for it have one pixel per point.
QPaintDevice* CGQtPointPaintDevice();

// Window capture (CGWindowListCreateImage) composes what the window layer
// knows rather than reading the screen: `compose` gets the area in Qt's
// virtual-desktop coordinates with the list option and reference window and
// answers the image in device pixels (null: nothing to capture). Set once by
// AppKit; without it every capture is nil.
void CGWindowSetCaptureSource(std::function<QImage(const QRect&, CGWindowListOption, CGWindowID)> compose);
