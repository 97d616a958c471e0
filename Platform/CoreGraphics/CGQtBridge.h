// For the other platform frameworks (AppKit, Carbon) only: contexts over a
// painter they own, and images to and from QImage. The system's own layers
// never include this header.
#pragma once

#include "Platform/CoreGraphics/CGContext.h"

#include <QImage>

class QPainter;

// +1: a context drawing with the painter (not owned; it must stay active for
// the context's life), whose device space is y-up over a surface `height`
// units high in the painter's coordinates. The CTM starts as the identity.
CGContextRef CGContextCreateWithQPainter(QPainter* painter, qreal height);

// +1 over the image's pixels (shared, never written); nil for a null image.
// Formats without a CGImage layout are converted.
CGImageRef CGImageCreateWithQImage(const QImage& image);
// The image's pixels (a shallow copy); a null image for nil.
QImage CGImageGetQImage(CGImageRef image);
