// Core Graphics on QtGui: geometry and transforms, colours and colour spaces,
// images and data providers, paths, gradients, patterns, drawing contexts
// over bitmaps (and, for AppKit, over a widget's painter), and ImageIO.
//
// Where it knowingly differs from the platform:
// - No colour management: every RGB space is sRGB, every grey space its level.
// - Bitmap contexts draw into the layouts of CGBitmapContext.h only; images
//   keep the layouts of CGImage.h (8 bits a component).
// - Gradients interpolate premultiplied colour; the blend modes hue,
//   saturation, color, luminosity and plus-darker draw as normal.
// - Shadows blur with a Gaussian of standard deviation blur / 2, made of box
//   blurs (and for large blurs worked on a reduced copy), so their cost does
//   not grow with the blur.
// - ImageIO reads and writes the first image of a file only.
#pragma once

#include "Platform/CoreGraphics/ATSUnicodeTypes.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGDataProvider.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGGradient.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/CoreGraphics/CGPattern.h"
