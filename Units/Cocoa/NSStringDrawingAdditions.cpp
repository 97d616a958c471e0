/*
 * Measures and draws strings with one shared layout, so that a measured box matches what is drawn
 * with the same font, alignment and width. Both functions pass kOptions and a fresh dictionary
 * from attributesOf to NSStringDrawing. Measuring leaves the colour out, as it does not change the
 * size.
 */
#include "Units/Cocoa/NSStringDrawingAdditions.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/CoreFoundation/NSDictionary.h"

namespace NSStringDrawingAdditions {

namespace {

constexpr NSStringDrawingOptions kOptions = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading;

// Autoreleased.
NSDictionary* attributesOf(NSFont* font, NSColor* color, UInt32 alignment)
{
    auto* style = NSAutorelease(new NSMutableParagraphStyle);
    // The range is tested before the cast, so an arbitrary integer such as 7 never becomes an
    // invalid enum value.
    style->setAlignment(alignment <= NSNaturalTextAlignment ? NSTextAlignment(alignment) : NSNaturalTextAlignment);
    style->setLineBreakMode(NSLineBreakByWordWrapping);
    NSMutableDictionary* attributes = NSMutableDictionary::dictionary();
    attributes->setObject(style, NSParagraphStyleAttributeName);
    // A dictionary cannot hold nil, so a missing font or colour leaves its key out.
    if (font)
        attributes->setObject(font, NSFontAttributeName);
    if (color)
        attributes->setObject(color, NSForegroundColorAttributeName);
    return attributes;
}

}   // namespace

NSRect boundingRectWithSize(const NSString* self, NSSize size, NSFont* font, UInt32 alignment)
{
    return NSStringDrawing::boundingRectWithSize(self, size, kOptions, attributesOf(font, nullptr, alignment));
}

void drawInRect(const NSString* self, NSRect rect, NSFont* font, NSColor* color, UInt32 alignment)
{
    NSStringDrawing::drawWithRect(self, rect, kOptions, attributesOf(font, color, alignment));
}

}   // namespace NSStringDrawingAdditions
