/*
 * Converts colours to and from plain component records and stored arrays. Reading goes through
 * familyOf, which sorts a colour by the name of its colour space, and cgRGB, which turns each
 * family into red, green, blue and alpha; components, cgRGBWithOpacity and compareByRGBComponents
 * build on that record. Making a colour ends in the calibrated RGB constructor, so a device colour
 * that is stored and read back returns as a calibrated one.
 */
#include "Units/Cocoa/NSColorUtilities.h"

#include "Platform/CoreFoundation/NSNumber.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"

#include <cstdio>

namespace ColorUtilities {

namespace {

// Calibrated and device variants share a family, because the component accessors used here are the
// same for both.
enum class Family { White, Black, RGB, Other };

// The calibrated name first, then the device one, as the family table reads.
Family familyOf(const NSColor* color)
{
    NSString* space = color->colorSpaceName();
    auto is = [space](NSString* name) { return space->compare(name) == NSOrderedSame; };
    if (is(NSCalibratedWhiteColorSpace) || is(NSDeviceWhiteColorSpace))
        return Family::White;
    if (is(NSCalibratedBlackColorSpace) || is(NSDeviceBlackColorSpace))
        return Family::Black;
    if (is(NSCalibratedRGBColorSpace) || is(NSDeviceRGBColorSpace))
        return Family::RGB;
    return Family::Other;
}

}   // namespace

NSColor* colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return NSColor::colorWithCalibratedRed(red, green, blue, alpha);
}

NSColor* colorWithCGRGB(ATSURGBAlphaColor color)
{
    return colorWithRed(color.red, color.green, color.blue, color.alpha);
}

NSColor* blackColorWithAlpha(CGFloat alpha)
{
    return colorWithRed(0, 0, 0, alpha);
}

NSColor* whiteColorWithAlpha(CGFloat alpha)
{
    return colorWithRed(1, 1, 1, alpha);
}

NSColor* colorWithComponents(const NSArray* components)
{
    // Stored values may be damaged or of another kind, so the count is checked before indexing and
    // the type of each entry before use.
    if (!components || components->count() < 4)
        return nullptr;
    CGFloat values[4];
    for (NSUInteger i = 0; i < 4; ++i) {
        auto* number = dynamic_cast<const NSNumber*>(components->objectAtIndex(i));
        if (!number)
            return nullptr;
        // Values pass through single precision and are not clamped here.
        values[i] = number->floatValue();
    }
    return NSColor::colorWithCalibratedRed(values[0], values[1], values[2], values[3]);
}

ATSURGBAlphaColor cgRGB(const NSColor* self)
{
    switch (familyOf(self)) {
    case Family::White:
        // White has one component, so it is repeated: white 0.5 with alpha 1 becomes 0.5, 0.5,
        // 0.5, 1.
        return CGUtilities::CGRGBColorMake(self->whiteComponent(), self->whiteComponent(), self->whiteComponent(),
                                           self->alphaComponent());
    case Family::Black:
        return CGUtilities::CGRGBColorMake(self->blackComponent(), self->blackComponent(), self->blackComponent(),
                                           self->alphaComponent());
    case Family::RGB: {
        ATSURGBAlphaColor color;
        self->getRed(&color.red, &color.green, &color.blue, &color.alpha);
        return color;
    }
    case Family::Other:
        break;
    }
    // Colours without usable components become transparent black, which a caller cannot tell from
    // a real colour with those values.
    return CGUtilities::CGRGBColorMake(0, 0, 0, 0);
}

NSArray* components(const NSColor* self)
{
    const ATSURGBAlphaColor color = cgRGB(self);
    return NSArray::arrayWithObjects({NSNumber::numberWithFloat(color.red), NSNumber::numberWithFloat(color.green),
                                      NSNumber::numberWithFloat(color.blue), NSNumber::numberWithFloat(color.alpha)});
}

ATSURGBAlphaColor cgRGBWithOpacity(const NSColor* self, CGFloat opacity)
{
    ATSURGBAlphaColor color = cgRGB(self);
    // Replaces the colour's own alpha rather than multiplying it: alpha 0.5 with opacity 0.8 gives
    // 0.8.
    color.alpha = opacity;
    return color;
}

bool compareByRGBComponents(const NSColor* self, const NSColor* other)
{
    // Both sides are converted first, so a white-space colour can be compared with an RGB one;
    // colours of the Other family all enter as four zeros.
    return CGUtilities::CGRGBColorCompare(cgRGB(self), cgRGB(other));
}

NSColor* colorWithAdjustedRGBValues(const NSColor* self, CGFloat value)
{
    // The component accessors below belong to RGB colours, so other families leave here unchanged.
    if (familyOf(self) != Family::RGB)
        return const_cast<NSColor*>(self);
    // The value is added as it is, so 0.9 + 0.2 passes 1.1 on. Alpha is kept, and a device RGB
    // receiver yields a calibrated result.
    return colorWithRed(self->redComponent() + value, self->greenComponent() + value, self->blueComponent() + value,
                        self->alphaComponent());
}

bool isWhiteColorSpace(const NSColor* self)
{
    return familyOf(self) == Family::White;
}

bool isBlackColorSpace(const NSColor* self)
{
    return familyOf(self) == Family::Black;
}

bool isRGBColorSpace(const NSColor* self)
{
    return familyOf(self) == Family::RGB;
}

bool isWhite(const NSColor* self)
{
    // Uses colour equality, not the converted components that compareByRGBComponents looks at.
    return self->isEqual(NSColor::whiteColor());
}

NSColor* invertedColor(const NSColor* self)
{
    std::printf("warning: ColorUtilities.invertedColor is broken.\n");
    // Flushed so that the warning appears at once even when standard output is buffered.
    std::fflush(stdout);
    return const_cast<NSColor*>(self);
}

}   // namespace ColorUtilities
