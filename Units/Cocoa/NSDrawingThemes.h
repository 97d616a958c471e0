// NSDrawingThemes: "recessed" interface pieces drawn with NSBezierPath,
// NSShadow and NSColor into the current graphics context, laid out as
// fixed fractions of their rectangle in unflipped coordinates (y up).
//
// Styles: 0 dark, 1 light. Any other style has no colours: the pieces draw
// nothing for it.
#pragma once

#include "Platform/AppKit/NSBezierPath.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"

namespace NSDrawingThemes {

// Paints a shadow of the colour, blur and offset falling inward from the
// path's edge (as strong as the current fill colour is opaque), then strokes
// the path with the stroke colour; the path keeps the stroke width as its
// line width.
void NSDrawInnerShadow(NSBezierPath* path, NSColor* strokeColor, CGFloat strokeWidth, CGFloat blurRadius,
                       CGSize shadowOffset, NSColor* shadowColor);
void NSDrawRecessedBevel(NSRect rect, CGFloat cornerRadius, CGFloat outerStrokeWidth, CGFloat blurRadius,
                         CGSize shadowOffset, SInt32 style);
void NSDrawRecessedBevel(NSRect rect, CGFloat cornerRadius, SInt32 style);   // no outer stroke, blur 1, (0.1, −1.1)
void NSDrawRecessedBevel(NSRect rect, SInt32 style);   // corner radius 10
// A triangle pointing down (apex at the bottom centre), with a soft shadow
// around it, or recessed with an inner shadow.
void NSDrawDiscolsureTriangle(NSRect rect, SInt32 style);
void NSDrawRecessedDiscolsureTriangle(NSRect rect, SInt32 style);
// The text twice: an offset copy, then the text itself. `unused` is taken
// and not used.
void NSDrawRecessedText(NSRect rect, const NSString* text, NSFont* font, UInt32 unused, SInt32 style);
void NSDrawRecessedText(NSRect rect, const NSString* text, NSFont* font, SInt32 style);

// The triangle of both triangle routines (autoreleased).
NSBezierPath* NSDisclosureTrianglePath(NSRect rect);

}   // namespace NSDrawingThemes
