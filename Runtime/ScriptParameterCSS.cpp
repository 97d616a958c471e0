// CSS text of colours and fonts, for arguments, style sheets and the
// variables of a run.
#include "Runtime/ScriptParameters.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Units/Cocoa/NSColorUtilities.h"

#include <cmath>

namespace {

// Turns a colour or a font into CSS text. A colour is reduced to red, green and blue according to
// its colour space, and byteOf scales each part from 0..1 to 0..255, while alpha stays a fraction.
// Halves go to the even neighbour: 0.5 gives 127.5 and prints as 128. Opaque RGB red becomes
// "rgba(255,0,0,1.000000);".
long long byteOf(CGFloat component)
{
    // Half to even: the C library's default rounding mode.
    return std::llrint(double(component) * 255.0);
}

}   // namespace

NSString* NSCSSColorHelpers::rgbaString(const NSColor* self)
{
    if (!self)
        return "rgba(0,0,0,0);"_ns;
    double red = 0, green = 0, blue = 0;
    if (ColorUtilities::isWhiteColorSpace(self))
        red = green = blue = self->whiteComponent();
    else if (ColorUtilities::isBlackColorSpace(self))
        red = green = blue = self->blackComponent();
    else if (ColorUtilities::isRGBColorSpace(self)) {
        red = self->redComponent();
        green = self->greenComponent();
        blue = self->blueComponent();
    } else {
        return "rgba(0,0,0,0);"_ns;
    }
    return NSString::stringWithFormat("rgba(%lld,%lld,%lld,%f);", byteOf(CGFloat(red)), byteOf(CGFloat(green)),
                                      byteOf(CGFloat(blue)), double(self->alphaComponent()));
}

NSString* NSCSSFontHelpers::fontString(const NSFont* self)
{
    if (!self)
        return nullptr;
    // lround sends halves away from zero, so 12.5 points are written as 13pt.
    return NSString::stringWithFormat("font-family: '%@'; font-size: %dpt;", self->familyName(),
                                      int(std::lround(self->pointSize())));
}
