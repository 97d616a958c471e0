// NSStringDrawingAdditions: measuring and drawing a string in a font, a
// colour and an alignment, wrapped at words. Both build the attributes the
// same way: the font (nil: the system font of 12 points), a paragraph style
// of the alignment with word wrapping, and for drawing the colour (nil:
// black). An alignment beyond the platform's five (left, right, centre,
// justified, natural) is taken as natural. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSString.h"

class NSColor;
class NSFont;

namespace NSStringDrawingAdditions {

// The box the text takes, wrapped at the size's width from the line
// fragments' origin, with the font's leading; the height is not limited.
NSRect boundingRectWithSize(const NSString* self, NSSize size, NSFont* font, UInt32 alignment);
// Draws the text wrapped in the rectangle, from its top (in the current
// context's sense of up), at the rectangle's origin as line-fragment origin.
void drawInRect(const NSString* self, NSRect rect, NSFont* font, NSColor* color, UInt32 alignment);

}   // namespace NSStringDrawingAdditions
