/*
 * Builds bitmap contexts and wraps the drawing sequences that need saved state: flips, tiled and
 * gradient fills, AppKit bridging and offscreen passes. A size too small for a pixel surfaces as a
 * null context, in the compositing pass too. The bridge keeps the AppKit contexts it displaces on
 * one process-wide stack, so opens and closes must pair, last opened first closed. A compositing
 * pass uses both: begin makes and positions the bitmap and may open the bridge, and end takes the
 * image, closes the bridge and releases the bitmap.
 */
#include "Units/Cocoa/CGUtilitiesContexts.h"

#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNull.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <execinfo.h>
#include <string>

namespace CGUtilities {

namespace {

size_t pixels(CGFloat extent)
{
    // Toward zero; what is not a size of at least one pixel is none.
    return extent >= 1 && std::isfinite(extent) ? static_cast<size_t>(std::min<double>(extent, 1e9)) : 0;
}

CGContextRef createBitmap(size_t width, size_t height, void* data)
{
    if (width == 0 || height == 0)
        return nullptr;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    if (!space)
        return nullptr;
    CGContextRef context =
        ::CGBitmapContextCreate(data, width, height, 8, 4 * width, space, kCGImageAlphaPremultipliedLast);
    // The context keeps its own reference to the colour space, so this one can go whether or not
    // the creation succeeded.
    CGColorSpaceRelease(space);
    return context;
}

// The AppKit contexts that were current when the bridge opened another;
// NSNull stands for "none was current", so every close has something to
// bring back. Kept for the life of the process.
NSMutableArray* contextStack()
{
    static NSMutableArray* stack = new NSMutableArray;
    return stack;
}

std::string backtraceText()
{
    void* frames[32];
    const int count = backtrace(frames, 32);
    char** names = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; names && i < count; ++i) {
        if (i)
            text += " < ";
        text += names[i];
    }
    // backtrace_symbols returns one allocation holding the pointers and strings together, so a
    // single free releases it all.
    std::free(names);
    return text;
}

void drawGradient(CGContextRef context, ATSURGBAlphaColor start, ATSURGBAlphaColor end, CGPoint from, CGPoint to)
{
    try {
        const CGFloat components[] = {start.red, start.green, start.blue, start.alpha,
                                      end.red,   end.green,   end.blue,   end.alpha};
        const CGFloat locations[] = {0, 1};
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        CGGradientRef gradient = CGGradientCreateWithColorComponents(space, components, locations, 2);
        if (!gradient) {
            CGColorSpaceRelease(space);
            return;
        }
        CGContextDrawLinearGradient(context, gradient, from, to, 0);
        CGGradientRelease(gradient);
        CGColorSpaceRelease(space);
    } catch (const std::exception& failure) {
        std::printf("CGContextDrawRGBGradient%s:%s\n", failure.what(), backtraceText().c_str());
        std::fflush(stdout);
    }
}

}   // namespace

CGContextRef CGBitmapContextCreate(CGSize size)
{
    return createBitmap(pixels(size.width), pixels(size.height), nullptr);
}

CGContextRef CGBitmapContextCreate(CGSize size, Ptr& buffer)
{
    buffer = nullptr;
    const size_t width = pixels(size.width);
    const size_t height = pixels(size.height);
    if (width == 0 || height == 0)
        return nullptr;
    // In size_t, and no more than a block can hold: a 32-bit product of
    // height, 4 and width would wrap for large sizes.
    if (width > size_t(INT32_MAX) / 4 / height)
        return nullptr;
    // The cast loses nothing after the check above: at height 30000 the widest accepted row is
    // 17895 pixels, 2147400000 bytes in total.
    Ptr block = ToolboxAll::NewPtr(static_cast<UInt32>(height * 4 * width));
    if (!block)
        return nullptr;
    CGContextRef context = createBitmap(width, height, block);
    if (!context) {
        ToolboxAll::DisposePtr(block);
        return nullptr;
    }
    buffer = block;
    return context;
}

CGSize CGImageGetSize(CGImageRef image)
{
    return CGSize{static_cast<CGFloat>(CGImageGetWidth(image)), static_cast<CGFloat>(CGImageGetHeight(image))};
}

void CGContextClearShadow(CGContextRef context)
{
    CGContextSetShadow(context, CGSize{0, 0}, 0);
}

void CGContextFlipVertically(CGContextRef context, CGRect rect)
{
    // Together the two steps map y to 2 × origin.y + height − y: with y 10 and height 20, 10 goes
    // to 30 and 30 to 10.
    CGContextTranslateCTM(context, 0, static_cast<CGFloat>(2.0 * rect.origin.y + rect.size.height));
    CGContextScaleCTM(context, 1, -1);
}

// The translation brings the turned rectangle back into place: for (10, 20, 30, 30) it is (60,
// 10), and corner (10, 20) lands on (40, 20). A square maps onto itself; other shapes exchange
// width and height and share the corner at maximum x, minimum y.
void CGContextRotateCW(CGContextRef context, CGRect rect)
{
    CGContextTranslateCTM(context, static_cast<CGFloat>(double(rect.origin.x) + rect.origin.y + rect.size.width),
                          static_cast<CGFloat>(double(rect.origin.y) - rect.origin.x));
    CGContextRotateCTM(context, DegreesToRadians(90));
}

// For (10, 20, 30, 30) the translation is (-10, 60) and corner (10, 20) lands on (10, 50). Other
// shapes share the corner at minimum x, maximum y.
void CGContextRotateCCW(CGContextRef context, CGRect rect)
{
    CGContextTranslateCTM(context, static_cast<CGFloat>(double(rect.origin.x) - rect.origin.y),
                          static_cast<CGFloat>(double(rect.origin.x) + rect.origin.y + rect.size.height));
    CGContextRotateCTM(context, DegreesToRadians(-90));
}

void CGContextDrawFlippedImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    CGContextSaveGState(context);
    CGContextFlipVertically(context, rect);
    CGContextDrawImage(context, rect, image);
    CGContextRestoreGState(context);
}

void CGContextFillRectWithPattern(CGContextRef context, CGRect rect, CGSize tileSize, CGImageRef image)
{
    CGContextSaveGState(context);
    // Tiling covers the whole current clip, not one rectangle, so the clip must be set first and
    // undone by the restore.
    CGContextClipToRect(context, rect);
    CGContextDrawTiledImage(context, CGRect{rect.origin, tileSize}, image);
    CGContextRestoreGState(context);
}

void CGContextFillRectWithPattern(CGContextRef context, CGRect rect, CGImageRef image)
{
    CGContextFillRectWithPattern(context, rect, CGImageGetSize(image), image);
}

void CGContextDrawRGBGradient(CGContextRef context, CGRect rect, ATSURGBAlphaColor start, ATSURGBAlphaColor end,
                              bool horizontal)
{
    const CGPoint from = horizontal ? CGPoint{::CGRectGetMinX(rect), ::CGRectGetMinY(rect)}
                                    : CGPoint{::CGRectGetMidX(rect), ::CGRectGetMinY(rect)};
    const CGPoint to = horizontal ? CGPoint{::CGRectGetMaxX(rect), ::CGRectGetMinY(rect)}
                                  : CGPoint{::CGRectGetMidX(rect), ::CGRectGetMaxY(rect)};
    drawGradient(context, start, end, from, to);
}

void CGContextDrawRGBGradient(CGContextRef context, CGRect, ATSURGBAlphaColor start, ATSURGBAlphaColor end,
                              CGPoint startPoint, CGPoint endPoint)
{
    drawGradient(context, start, end, startPoint, endPoint);
}

void CGContextFillRectWithGradient(CGContextRef context, CGRect rect, ATSURGBAlphaColor start, ATSURGBAlphaColor end,
                                   bool horizontal)
{
    CGContextSaveGState(context);
    CGContextClipToRect(context, rect);
    CGContextDrawRGBGradient(context, rect, start, end, horizontal);
    CGContextRestoreGState(context);
}

void NSGraphicsContextOpenCGContext(bool flipped, CGContextRef context)
{
    NSMutableArray* stack = contextStack();
    CGContextSaveGState(context);
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    stack->addObject(current ? static_cast<NSObject*>(current) : NSNull::null());
    NSGraphicsContext* bridge = NSGraphicsContext::graphicsContextWithGraphicsPort(context, flipped);
    if (bridge)
        bridge->saveGraphicsState();
    NSGraphicsContext::setCurrentContext(bridge);
}

void NSGraphicsContextOpenCGContext(CGContextRef context)
{
    NSGraphicsContextOpenCGContext(true, context);
}

// Undoes one open. Pass the context the matching open received, while it is still alive and its
// bridge is still current: the AppKit state restored is that of whatever context is current now.
void NSGraphicsContextCloseCGContext(CGContextRef context)
{
    CGContextRestoreGState(context);
    if (NSGraphicsContext* current = NSGraphicsContext::currentContext())
        current->restoreGraphicsState();
    NSMutableArray* stack = contextStack();
    if (stack->count() == 0)
        return;
    NSObject* previous = stack->lastObject();
    // The cast turns the NSNull marker into a null pointer, which leaves no context current. The
    // entry is removed only afterwards, so the array still holds the object while it is being made
    // current.
    NSGraphicsContext::setCurrentContext(dynamic_cast<NSGraphicsContext*>(previous));
    stack->removeLastObject();
}

void CGContextOpenCocoaContext(CGContextRef context, bool flipped)
{
    NSGraphicsContextOpenCGContext(flipped, context);
}

void CGContextCloseCocoaContext(CGContextRef context)
{
    NSGraphicsContextCloseCGContext(context);
}

bool CGContextBeginCompositing(CGRect rect, CGCompositingOptions options, CGCompositingContext& pass)
{
    pass.options = options;
    pass.context = CGBitmapContextCreate(rect.size);
    pass.size = rect.size;
    pass.bounds = CGRect{{0, 0}, rect.size};
    if (!pass.context)
        return false;
    // Cleared before any transform, while the zero-origin bounds still match the bitmap's own
    // coordinates.
    CGContextClearRect(pass.context, pass.bounds);
    if (options & kCGCompositingOptionFlipVertically) {
        CGContextTranslateCTM(pass.context, 0, rect.size.height);
        CGContextScaleCTM(pass.context, 1, -1);
    }
    // Transforms added last apply to points first, so a point is moved to the zero origin and then
    // flipped. For rect (100, 50, 20, 30) with the flip option, (100, 50) becomes (0, 0) and then
    // (0, 30).
    CGContextTranslateCTM(pass.context, -rect.origin.x, -rect.origin.y);
    // Opened after the transforms so that AppKit drawing inherits them; the overload used marks
    // the bridge as flipped whether or not the flip option is set.
    if (options & kCGCompositingOptionCocoaContext)
        NSGraphicsContextOpenCGContext(pass.context);
    return true;
}

bool CGContextBeginCompositing(CGSize size, CGCompositingOptions options, CGCompositingContext& pass)
{
    return CGContextBeginCompositing(CGRect{{0, 0}, size}, options, pass);
}

CGImageRef CGContextEndCompositing(CGCompositingContext& pass)
{
    if (!pass.context)
        return nullptr;
    CGImageRef image = CGBitmapContextCreateImage(pass.context);
    // The bridge's close restores state on this context, so it must come before the release.
    if (pass.options & kCGCompositingOptionCocoaContext)
        NSGraphicsContextCloseCGContext(pass.context);
    CGContextRelease(pass.context);
    pass.context = nullptr;
    return image;
}

}   // namespace CGUtilities
