/*
 * Draws and measures strings with AppKit text objects in a Core Graphics context. Plain strings go
 * through NSStringDrawing and text boxes through a storage, layout manager and container, in both
 * cases between opening the context for AppKit and closing it. Rich text is decoded, rendered into
 * a bitmap and drawn into the target as an image. The routines that measure with a font share one
 * attribute builder.
 */
#include "Units/Cocoa/CGUtilitiesText.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSShadow.h"
#include "Platform/AppKit/NSTextContainer.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"

namespace CGUtilities {

namespace {

// The platform's measuring rectangles are this high: no limit in practice.
constexpr CGFloat kUnlimited = 2147483648.0F;

NSShadow* textShadow()
{
    auto* shadow = NSAutorelease(new NSShadow);
    shadow->setShadowBlurRadius(6);
    // With no offset the blur spreads evenly round the glyphs, as a glow.
    shadow->setShadowOffset(::CGSizeMake(0, 0));
    return shadow;
}

NSParagraphStyle* centred()
{
    auto* style = NSAutorelease(new NSMutableParagraphStyle);
    style->setAlignment(NSCenterTextAlignment);
    return style;
}

NSDictionary* measuringAttributes(const NSFont* font, bool shadow)
{
    NSMutableDictionary* attributes = NSMutableDictionary::dictionary();
    // The same fallback as in CGContextDrawText, so a nil font is measured as it is drawn.
    attributes->setObject(font ? font : NSFont::systemFontOfSize(12), NSFontAttributeName);
    attributes->setObject(centred(), NSParagraphStyleAttributeName);
    if (shadow)
        attributes->setObject(textShadow(), NSShadowAttributeName);
    return attributes;
}

// Renders the storage offscreen at the rectangle's size and draws the image.
void drawRichText(CGContextRef context, CGRect rect, NSAttributedString* text, CFRange selection)
{
    CGContextRef bitmap = CGBitmapContextCreate(::CGSizeMake(rect.size.width, rect.size.height));
    if (!bitmap)
        return;
    auto* storage = NSAutorelease(new NSTextStorage(text));
    auto* manager = NSAutorelease(new NSLayoutManager);
    // Only the width limits the layout; lines beyond the rectangle's height are laid out but fall
    // outside the bitmap.
    auto* container = NSAutorelease(new NSTextContainer(::CGSizeMake(rect.size.width, kUnlimited)));
    manager->addTextContainer(container);
    storage->addLayoutManager(manager);
    // As a text view is: flipped, the text from its top left corner.
    CGContextTranslateCTM(bitmap, 0, rect.size.height);
    // With the shift before it this maps y to height - y: in a bitmap 100 high, the text's y 10
    // lands at 90.
    CGContextScaleCTM(bitmap, 1, -1);
    NSGraphicsContextOpenCGContext(true, bitmap);
    const NSRange glyphs = manager->glyphRangeForTextContainer(container);
    // A negative location, such as kCFNotFound, must be stopped before the conversion to unsigned,
    // where it would become a huge position.
    if (selection.length > 0 && selection.location >= 0) {
        NSUInteger count = 0;
        // The array belongs to the layout manager and later calls may overwrite it, so it is used
        // up before the glyphs are drawn. That order also puts the highlight behind the text.
        const NSRect* rects = manager->rectArrayForCharacterRange(
            NSMakeRange(NSUInteger(selection.location), NSUInteger(selection.length)), NSMakeRange(0, 0), container,
            &count);
        NSColor::selectedTextBackgroundColor()->setFill();
        for (NSUInteger i = 0; i < count; ++i)
            CGContextFillRect(bitmap, rects[i]);
    }
    manager->drawGlyphsForGlyphRange(glyphs, NSZeroPoint);
    NSGraphicsContextCloseCGContext(bitmap);
    // The image keeps its own hold on the pixels, so the bitmap can be released before the image
    // is drawn.
    auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(bitmap));
    CGContextRelease(bitmap);
    if (image)
        CGContextDrawImage(context, rect, image);
}

}   // namespace

void CGContextDrawText(CGContextRef context, CGRect rect, CFStringRef text, const NSFont* font, const NSColor* color,
                       CGTextOptions options)
{
    if (!context)
        return;
    CGRect r = rect;
    // r is moved and resized below; o keeps the caller's rectangle, in which the text is centred.
    const CGRect o = rect;
    CGContextSaveGState(context);
    NSGraphicsContextOpenCGContext(true, context);
    NSString* string = NSString::stringWithString(text ? text : ""_ns);
    NSMutableDictionary* attributes = NSMutableDictionary::dictionary();
    attributes->setObject(color ? color : NSColor::blackColor(), NSForegroundColorAttributeName);
    attributes->setObject(font ? font : NSFont::systemFontOfSize(12), NSFontAttributeName);
    // kCGTextOptionCenter is tested beside each single centring, so 0x2 alone turns on the
    // vertical and the horizontal branch.
    const bool vertical = options & (kCGTextOptionCenterVertically | kCGTextOptionCenter);
    const bool flip = options & kCGTextOptionFlipVertically;
    // The text's unwrapped height replaces the rectangle's. This has to come before the flip and
    // the rotations, which are given r.
    if (vertical)
        r.size.height = NSStringDrawing::sizeWithAttributes(string, attributes).height;
    if (flip)
        CGContextFlipVertically(context, r);
    if (options & (kCGTextOptionCenterHorizontally | kCGTextOptionCenter))
        attributes->setObject(centred(), NSParagraphStyleAttributeName);
    if (options & kCGTextOptionShadow)
        attributes->setObject(textShadow(), NSShadowAttributeName);
    if (options & kCGTextOptionRotateClockwise) {
        CGContextRotateCW(context, r);
        r.size.width = r.size.height;
    }
    if (options & kCGTextOptionRotateCounterClockwise) {
        CGContextRotateCCW(context, r);
        r.size.width = r.size.height;
    }
    if (vertical && flip) {
        // With the y axis reversed the margin is subtracted. For origin y 50, height 100 and text
        // 20 high this gives 50 - (50 - 10) = 10.
        r.origin.y = r.origin.y - (o.size.height / 2 - r.size.height / 2);
        NSStringDrawing::drawInRect(string, r, attributes);
    } else if (vertical) {
        NSStringDrawing::drawInRect(string, CGRectCenterY(r, o), attributes);
    } else {
        NSStringDrawing::drawInRect(string, r, attributes);
    }
    CGContextRestoreGState(context);
    NSGraphicsContextCloseCGContext(context);
}

void CGContextDrawText(CGContextRef context, CGRect rect, CFStringRef text)
{
    if (!context)
        return;
    NSGraphicsContextOpenCGContext(true, context);
    NSStringDrawing::drawWithRect(text, rect, 0, nullptr);
    NSGraphicsContextCloseCGContext(context);
}

void CGContextDrawTextBox(CGContextRef context, CGRect rect, CFStringRef text, const NSDictionary* attributes)
{
    if (!context)
        return;
    NSGraphicsContextOpenCGContext(true, context);
    auto* storage = new NSTextStorage(text ? text : ""_ns, attributes);
    auto* manager = new NSLayoutManager;
    // Here the height limits too: lines that do not fit are missing from the glyph range drawn
    // below.
    auto* container = new NSTextContainer(rect.size);
    manager->addTextContainer(container);
    storage->addLayoutManager(manager);
    manager->drawGlyphsForGlyphRange(manager->glyphRangeForTextContainer(container), rect.origin);
    // The storage retains its layout manager, which retains its container, so the first two
    // releases only drop the references from new; the last lets the chain go.
    NSRelease(container);
    NSRelease(manager);
    NSRelease(storage);
    NSGraphicsContextCloseCGContext(context);
}

void CGContextDrawTextBoxWithRTFD(CGContextRef context, CGRect rect, CFDataRef data, CFRange selection)
{
    if (!context)
        return;
    auto text = CFRef<NSAttributedString*>::adopt(NSAttributedString::initWithRTFD(data, nullptr));
    if (text)
        drawRichText(context, rect, text, selection);
}

void CGContextDrawTextBoxWithRTFD(CGContextRef context, CGRect rect, CFDataRef data)
{
    // A zero length skips the highlight in drawRichText.
    CGContextDrawTextBoxWithRTFD(context, rect, data, CFRangeMake(0, 0));
}

void CGContextDrawTextBoxWithRTF(CGContextRef context, CGRect rect, CFDataRef data)
{
    if (!context)
        return;
    auto text = CFRef<NSAttributedString*>::adopt(NSAttributedString::initWithRTF(data, nullptr));
    if (text)
        drawRichText(context, rect, text, CFRangeMake(0, 0));
}

CGSize CGContextGetTextSize(CFStringRef text, const NSFont* font, bool shadow)
{
    return NSStringDrawing::sizeWithAttributes(text, measuringAttributes(font, shadow));
}

CGSize CGContextGetTextSize(CFStringRef text, CGFloat width, const NSFont* font, bool shadow)
{
    return NSStringDrawing::boundingRectWithSize(text, ::CGSizeMake(width, kUnlimited), 0,
                                                 measuringAttributes(font, shadow))
        .size;
}

CGFloat CGContextGetTextWidth(CFStringRef text, const NSFont* font)
{
    // The limit is so large that no line has to wrap.
    return CGContextGetTextSize(text, kUnlimited, font, false).width;
}

CGSize CGContextGetTextSizeWithAttributes(CFStringRef text, CGFloat width, CFDictionaryRef attributes)
{
    // The attributes are passed on as given; no font, centring or shadow is filled in.
    return NSStringDrawing::boundingRectWithSize(text, ::CGSizeMake(width, kUnlimited), 0, attributes).size;
}

}   // namespace CGUtilities
