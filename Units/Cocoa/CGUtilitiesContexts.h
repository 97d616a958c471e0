// CGUtilities: bitmap contexts, the bridge that makes an AppKit graphics
// context current over a Core Graphics context, flip and rotation
// transforms, flipped image drawing, pattern and gradient fills, and
// offscreen compositing passes. What a routine creates belongs to the
// caller. The transform routines save no state: callers bracket them.
// Main thread only.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Utilities/ToolboxAll.h"

namespace CGUtilities {

// --- Bitmap contexts: device RGB, premultiplied RGBA (alpha last), rows of
// exactly 4 × width bytes; the size truncated toward zero. nil for a size
// below one pixel or one the platform refuses.
CGContextRef CGBitmapContextCreate(CGSize size);
// The same over a new memory block of height × 4 × width bytes (not
// cleared), returned in `buffer`; the caller frees it with DisposePtr after
// releasing the context. nil, with a nil buffer, when the size is refused or
// the block cannot be had (sizes of 2^31 bytes and more are refused).
CGContextRef CGBitmapContextCreate(CGSize size, Ptr& buffer);

// (width, height) as floats; (0, 0) for nil.
CGSize CGImageGetSize(CGImageRef image);
void CGContextClearShadow(CGContextRef context);

// --- Transforms about a rectangle
// The rectangle maps onto itself upside down.
void CGContextFlipVertically(CGContextRef context, CGRect rect);
void CGContextRotateCW(CGContextRef context, CGRect rect);
void CGContextRotateCCW(CGContextRef context, CGRect rect);
// Draws the image into the rectangle flipped about it (upright in a y-down context).
void CGContextDrawFlippedImage(CGContextRef context, CGRect rect, CGImageRef image);

// --- Fills, clipped to the rectangle
// Tiles of the size (the image's own when not given) from the rectangle's origin.
void CGContextFillRectWithPattern(CGContextRef context, CGRect rect, CGSize tileSize, CGImageRef image);
void CGContextFillRectWithPattern(CGContextRef context, CGRect rect, CGImageRef image);
// A two-colour linear gradient in device RGB: horizontally along the bottom
// edge, or vertically up the middle line. Not clipped: it paints the whole
// clip across the axis. A failure inside it is written to standard output.
void CGContextDrawRGBGradient(CGContextRef context, CGRect rect, ATSURGBAlphaColor start, ATSURGBAlphaColor end,
                              bool horizontal);
// The same between the two points; the rectangle is not used.
void CGContextDrawRGBGradient(CGContextRef context, CGRect rect, ATSURGBAlphaColor start, ATSURGBAlphaColor end,
                              CGPoint startPoint, CGPoint endPoint);
void CGContextFillRectWithGradient(CGContextRef context, CGRect rect, ATSURGBAlphaColor start, ATSURGBAlphaColor end,
                                   bool horizontal);

// --- The AppKit bridge. Open saves the context's graphics state, remembers
// the AppKit context that was current (or that none was) and makes a new one
// over the context current; close restores the graphics state and brings
// back what open remembered. Opens and closes nest.
void NSGraphicsContextOpenCGContext(bool flipped, CGContextRef context);
void NSGraphicsContextOpenCGContext(CGContextRef context);   // flipped
void NSGraphicsContextCloseCGContext(CGContextRef context);
void CGContextOpenCocoaContext(CGContextRef context, bool flipped = true);
void CGContextCloseCocoaContext(CGContextRef context);

// --- Compositing passes: draw at a rectangle's own coordinates into an
// offscreen bitmap of its size, then take the result as an image.
using CGCompositingOptions = UInt32;
enum : CGCompositingOptions {
    kCGCompositingOptionFlipVertically = 0x1,
    kCGCompositingOptionCocoaContext = 0x2,   // an AppKit context is current during the pass
    kCGCompositingOptionUIKitContext = 0x4,   // no routine acts on it
};

struct CGCompositingContext {
    CGContextRef context = nullptr;   // owned by the pass until CGContextEndCompositing
    CGSize size;
    CGRect bounds;
    CGCompositingOptions options = 0;
};

// false, with nothing else done, when the bitmap cannot be made.
bool CGContextBeginCompositing(CGRect rect, CGCompositingOptions options, CGCompositingContext& pass);
bool CGContextBeginCompositing(CGSize size, CGCompositingOptions options, CGCompositingContext& pass);
// +1: the bitmap as an image; the pass's context is released. nil for a
// pass without a context.
CGImageRef CGContextEndCompositing(CGCompositingContext& pass);

}   // namespace CGUtilities
