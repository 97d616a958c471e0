// Colours archived in the legacy typed-stream form, as imported settings
// files bring them: whatever the bytes, the reader answers nil or one colour
// in an RGB or white space whose components are finite and within 0...1.
#include "fuzz/FuzzSupport.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Units/Cocoa/NSColorTypedStream.h"

#include <cmath>

namespace {

bool unit(CGFloat value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    NSAutoreleaseScope pool;
    NSData* data = NSData::dataWithBytes(bytes, size);
    NSColor* color = NSColorTypedStream::colorWithData(data);
    if (!color)
        return 0;
    FuzzSupport::check(size <= NSColorTypedStream::kMaximumLength, "a colour from data over the size limit");
    NSColor* rgb = color->colorUsingColorSpaceName(NSCalibratedRGBColorSpace);
    FuzzSupport::check(rgb != nullptr, "a colour that has no RGB form");
    CGFloat red = -1, green = -1, blue = -1, alpha = -1;
    rgb->getRed(&red, &green, &blue, &alpha);
    FuzzSupport::check(unit(red) && unit(green) && unit(blue) && unit(alpha), "a component outside 0...1");
    return 0;
}
