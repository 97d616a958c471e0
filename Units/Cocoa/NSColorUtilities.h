// ColorUtilities, the extension group of NSColor: colours to and from their
// stored value (an array of four float numbers, calibrated RGB) and the
// ATSURGBAlphaColor records of the drawing routines, by colour-space family.
#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreGraphics/ATSUnicodeTypes.h"

namespace ColorUtilities {

// All colours made here are calibrated RGB and autoreleased.
NSColor* colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
NSColor* colorWithCGRGB(ATSURGBAlphaColor color);
NSColor* blackColorWithAlpha(CGFloat alpha);
NSColor* whiteColorWithAlpha(CGFloat alpha);
// nil for nil, and for a value that is not an array of at least four
// numbers (callers fall back to their default); entries past the fourth are
// ignored.
NSColor* colorWithComponents(const NSArray* components);

// Autoreleased [red, green, blue, alpha] as float numbers, by family (zeros
// for pattern, catalogue, CMYK and custom colours).
NSArray* components(const NSColor* self);
ATSURGBAlphaColor cgRGB(const NSColor* self);
ATSURGBAlphaColor cgRGBWithOpacity(const NSColor* self, CGFloat opacity);
bool compareByRGBComponents(const NSColor* self, const NSColor* other);
// RGB family: each of red, green and blue plus the value, unclamped; any
// other colour: the receiver itself.
NSColor* colorWithAdjustedRGBValues(const NSColor* self, CGFloat value);
bool isWhiteColorSpace(const NSColor* self);
bool isBlackColorSpace(const NSColor* self);
bool isRGBColorSpace(const NSColor* self);
// isEqual: of [NSColor whiteColor].
bool isWhite(const NSColor* self);
// Writes "warning: ColorUtilities.invertedColor is broken." and answers the receiver.
NSColor* invertedColor(const NSColor* self);

}   // namespace ColorUtilities
