// CGUtilities: text drawn and measured in a Core Graphics context through
// the AppKit text system: a string with a font, a colour and layout options,
// a string laid out by a text container, and rich text from RTF or RTFD
// data rendered offscreen. A nil font stands for the 12-point system font,
// in the measuring routines too. Main thread only.
#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreGraphics/CGContext.h"

namespace CGUtilities {

enum CGTextOption : UInt32 {
    kCGTextOptionShadow = 0x1,
    kCGTextOptionCenter = 0x2,   // both centrings
    kCGTextOptionCenterHorizontally = 0x4,
    kCGTextOptionCenterVertically = 0x8,
    kCGTextOptionRotateClockwise = 0x10,
    kCGTextOptionRotateCounterClockwise = 0x20,
    kCGTextOptionFlipVertically = 0x40,
};
using CGTextOptions = UInt32;

// The text in the rectangle, in the font (nil: system 12) and colour (nil:
// black), by the options; the context's state is restored afterwards.
void CGContextDrawText(CGContextRef context, CGRect rect, CFStringRef text, const NSFont* font, const NSColor* color,
                       CGTextOptions options);
// On one line from the rectangle's origin (its baseline), no attributes.
void CGContextDrawText(CGContextRef context, CGRect rect, CFStringRef text);
// Laid out by a text container of the rectangle's size (5 points of padding
// at each side of a line) and drawn at the rectangle's origin.
void CGContextDrawTextBox(CGContextRef context, CGRect rect, CFStringRef text, const NSDictionary* attributes);
// Rich text rendered offscreen at the rectangle's size (no background; the
// selection, when not empty, highlighted) and drawn into the rectangle.
// Data that cannot be read draws nothing.
void CGContextDrawTextBoxWithRTFD(CGContextRef context, CGRect rect, CFDataRef data, CFRange selection);
void CGContextDrawTextBoxWithRTFD(CGContextRef context, CGRect rect, CFDataRef data);
void CGContextDrawTextBoxWithRTF(CGContextRef context, CGRect rect, CFDataRef data);

// Measuring attributes: the font, centred paragraphs, and with `shadow`
// the module's text shadow (blur 6).
CGSize CGContextGetTextSize(CFStringRef text, const NSFont* font, bool shadow);
// Wrapped at the width.
CGSize CGContextGetTextSize(CFStringRef text, CGFloat width, const NSFont* font, bool shadow);
CGFloat CGContextGetTextWidth(CFStringRef text, const NSFont* font);
CGSize CGContextGetTextSizeWithAttributes(CFStringRef text, CGFloat width, CFDictionaryRef attributes);

}   // namespace CGUtilities
