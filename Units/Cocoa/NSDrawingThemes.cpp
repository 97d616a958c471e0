/*
 * Draws recessed bevels, triangles and text into the current graphics context. The bevel and the
 * recessed triangle take the same route: choose colours by style, paint the fill, then lay an
 * inner shadow over it. The shadow routine paints with whatever fill colour is current, so the
 * fill must be set before it is called. The shorter overloads only supply default values. Colours
 * set outside a saved graphics state remain current after the call.
 */
#include "Units/Cocoa/NSDrawingThemes.h"

#include "Platform/AppKit/NSAffineTransform.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSShadow.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"

#include <cmath>

namespace NSDrawingThemes {

namespace {

// Has to be asked before colours are chosen, because those choices only tell 0 from everything
// else: style 2 would otherwise be drawn as light.
bool hasColours(SInt32 style)
{
    return style == 0 || style == 1;
}

NSColor* calibrated(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return NSColor::colorWithCalibratedRed(red, green, blue, alpha);
}

NSColor* fillColour(SInt32 style)
{
    return style == 0 ? calibrated(0, 0, 0, 0.5F) : calibrated(1, 1, 1, 0.75F);
}

NSColor* shadowColour()
{
    return calibrated(0, 0, 0, 0.5F);
}

// Moves the value 0.1 further from zero in its own direction: -1.1 becomes -1.2 and 104.1 becomes
// 104.2. Plain 0 becomes 0.1.
CGFloat awayFromZero(CGFloat value)
{
    return value + std::copysign(0.1F, value);
}

}   // namespace

// Fills a frame that surrounds the path, but draws it out of sight to the left, and lets a shadow
// offset by the same distance fall back across the path's edge. Clipping to the path keeps only
// the part of the shadow that lies inside.
void NSDrawInnerShadow(NSBezierPath* path, NSColor* strokeColor, CGFloat strokeWidth, CGFloat blurRadius,
                       CGSize shadowOffset, NSColor* shadowColor)
{
    if (!path)
        return;
    auto* shadow = new NSShadow;
    shadow->setShadowColor(shadowColor);
    shadow->setShadowOffset(shadowOffset);
    shadow->setShadowBlurRadius(blurRadius);

    const NSRect bounds = path->bounds();
    // The frame must reach past the path by the blur and the offset, or its own outer edge would
    // show in the shadow. For bounds (0, 0, 100, 20), blur 1 and offset (0.1, -1.1), the grown and
    // shifted rectangle starts at (-1.1, -2.1); the union and the margin of 1 then give x from
    // -2.1 to 101.9 and y from -3.1 to 21.
    NSRect border = ::CGRectInset(bounds, -blurRadius, -blurRadius);
    border = ::CGRectOffset(border, -shadowOffset.width, shadowOffset.height);
    border = ::CGRectInset(::CGRectUnion(border, bounds), -1, -1);

    NSBezierPath* negative = NSBezierPath::bezierPathWithRect(border);
    negative->appendBezierPath(path);
    // Under the even-odd rule the path becomes a hole in the rectangle, so the fill covers only
    // what lies outside the path.
    negative->setWindingRule(NSEvenOddWindingRule);

    NSGraphicsContext::saveCurrentGraphicsState();
    NSShadow* copy = shadow->copy();
    // A whole-number shift at least about as wide as the frame. In the example above it is 104, so
    // the frame is drawn 104 to the left and its shadow is cast 104.2 to the right.
    const CGFloat shift = std::nearbyint(border.size.width);
    copy->setShadowOffset(::CGSizeMake(awayFromZero(shadowOffset.width + shift), awayFromZero(shadowOffset.height)));
    copy->set();
    // The clip and the shadow both last until the restore below, which must come before the
    // stroke: otherwise the stroke would lose its outer half and cast a shadow itself.
    path->addClip();
    NSAffineTransform* transform = NSAffineTransform::transform();
    transform->translateXBy(-shift, 0);
    transform->transformBezierPath(negative)->fill();
    copy->release();
    NSGraphicsContext::restoreCurrentGraphicsState();

    // With a nil stroke colour the path is still stroked, in the stroke colour already current.
    if (strokeColor)
        strokeColor->setStroke();
    path->setLineWidth(strokeWidth);
    path->stroke();
    shadow->release();
}

void NSDrawRecessedBevel(NSRect rect, CGFloat cornerRadius, CGFloat outerStrokeWidth, CGFloat blurRadius,
                         CGSize shadowOffset, SInt32 style)
{
    if (!hasColours(style))
        return;
    NSColor* fill = fillColour(style);
    NSColor* outer = style == 0 ? calibrated(1, 1, 1, 1) : calibrated(0, 0, 0, 1);
    const double w = rect.size.width, h = rect.size.height;
    // Edges are floored to whole units and then moved by 0.5, so that a stroke one unit wide fills
    // whole units instead of straddling two. A 200 by 28 rectangle at the origin gives origin
    // (1.5, 1.5), width 198 - 1 = 197 and height 26 - 1 = 25.
    const NSRect bevel = NSMakeRect(static_cast<CGFloat>(rect.origin.x + std::floor(w * 0.00575) + 0.5),
                                    static_cast<CGFloat>(rect.origin.y + std::floor(h * 0.05357) + 0.5),
                                    static_cast<CGFloat>(std::floor(w * 0.99425) - std::floor(w * 0.00575)),
                                    static_cast<CGFloat>(std::floor(h * 0.94643) - std::floor(h * 0.05357)));
    NSBezierPath* path = NSBezierPath::bezierPathWithRoundedRect(bevel, cornerRadius, cornerRadius);
    // This colour stays current for the inner shadow below, whose strength follows its opacity.
    fill->setFill();
    path->fill();
    NSDrawInnerShadow(path, fill, 1, blurRadius, shadowOffset, shadowColour());
    // Width 0 has to skip the stroke, since AppKit draws a line of width 0 as the thinnest
    // possible line. The path's line width is set again because the inner shadow left it at 1.
    if (outerStrokeWidth > 0) {
        outer->setStroke();
        path->setLineWidth(outerStrokeWidth);
        path->stroke();
    }
}

void NSDrawRecessedBevel(NSRect rect, CGFloat cornerRadius, SInt32 style)
{
    NSDrawRecessedBevel(rect, cornerRadius, 0, 1, ::CGSizeMake(0.1F, -1.1F), style);
}

void NSDrawRecessedBevel(NSRect rect, SInt32 style)
{
    NSDrawRecessedBevel(rect, 10, style);
}

NSBezierPath* NSDisclosureTrianglePath(NSRect rect)
{
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    auto at = [](double px, double py) { return NSMakePoint(static_cast<CGFloat>(px), static_cast<CGFloat>(py)); };
    NSBezierPath* path = NSBezierPath::bezierPath();
    // The apex comes first, then the right and left ends of the top edge. In a 100 by 100
    // rectangle at the origin the points are about (50, 5.6), (91.7, 77.8) and (8.3, 77.8).
    path->moveToPoint(at(x + 0.5 * w, y + 0.05556 * h));
    path->lineToPoint(at(x + 0.91698 * w, y + 0.77778 * h));
    path->lineToPoint(at(x + 0.08302 * w, y + 0.77778 * h));
    path->closePath();
    return path;
}

void NSDrawDiscolsureTriangle(NSRect rect, SInt32 style)
{
    if (!hasColours(style))
        return;
    auto* shadow = NSAutorelease(new NSShadow);
    shadow->setShadowColor(shadowColour());
    // Without an offset the blur spreads evenly on every side, as a halo rather than a cast
    // shadow.
    shadow->setShadowOffset(::CGSizeMake(0, 0));
    shadow->setShadowBlurRadius(2.5F);
    NSBezierPath* path = NSDisclosureTrianglePath(rect);
    // The saved state confines both the shadow and the fill colour to this one triangle.
    NSGraphicsContext::saveCurrentGraphicsState();
    shadow->set();
    fillColour(style)->setFill();
    path->fill();
    NSGraphicsContext::restoreCurrentGraphicsState();
}

void NSDrawRecessedDiscolsureTriangle(NSRect rect, SInt32 style)
{
    if (!hasColours(style))
        return;
    NSBezierPath* path = NSDisclosureTrianglePath(rect);
    NSColor* fill = fillColour(style);
    fill->setFill();
    path->fill();
    NSDrawInnerShadow(path, fill, 1, 1, ::CGSizeMake(0.1F, -1.1F), shadowColour());
}

void NSDrawRecessedText(NSRect rect, const NSString* text, NSFont* font, UInt32, SInt32 style)
{
    if (!hasColours(style))
        return;
    NSMutableDictionary* attributes = NSMutableDictionary::dictionary();
    // A nil font is left out because a dictionary cannot hold nil.
    if (font)
        attributes->setObject(font, NSFontAttributeName);
    auto* paragraph = NSAutorelease(new NSMutableParagraphStyle);
    paragraph->setAlignment(static_cast<NSTextAlignment>(0));
    attributes->setObject(paragraph, NSParagraphStyleAttributeName);
    attributes->setObject(style == 0 ? NSColor::colorWithCalibratedWhite(1, 0.5F)
                                     : NSColor::colorWithCalibratedWhite(0, 0.5F),
                          NSForegroundColorAttributeName);
    // The half-transparent copy goes down first, so the real text covers it and only a one-unit
    // edge shows: below the text for style 0, above it for style 1 (y up).
    NSStringDrawing::drawInRect(text, ::CGRectOffset(rect, 0, style == 0 ? -1 : 1), attributes);
    // Replaces just the colour; font and paragraph style carry over, so both passes lay the text
    // out alike.
    attributes->setObject(style == 0 ? NSColor::blackColor() : NSColor::whiteColor(), NSForegroundColorAttributeName);
    NSStringDrawing::drawInRect(text, rect, attributes);
}

void NSDrawRecessedText(NSRect rect, const NSString* text, NSFont* font, SInt32 style)
{
    NSDrawRecessedText(rect, text, font, 0, style);
}

}   // namespace NSDrawingThemes
