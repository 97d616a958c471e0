// Gradients: colour stops at locations from 0 to 1, kept as straight RGBA.
// Colours between stops are interpolated by the drawing backend, with
// premultiplied components (the platform interpolates them unpremultiplied,
// which differs only between stops of different alpha and colour).
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreGraphics/CGColor.h"

#include <vector>

using CGGradientDrawingOptions = uint32_t;
enum : CGGradientDrawingOptions {
    kCGGradientDrawsBeforeStartLocation = 1,
    kCGGradientDrawsAfterEndLocation = 2,
};

class CGGradient : public NSObject {
    NS_DECLARE_CLASS(CGGradient, NSObject)
public:
    struct Stop {
        CGFloat location;
        CGFloat rgba[4];
    };
    explicit CGGradient(std::vector<Stop> stops);

    const std::vector<Stop>& stops() const { return m_stops; }
    CFTypeID cfTypeID() const override;

protected:
    ~CGGradient() override;

private:
    std::vector<Stop> m_stops;   // sorted by location
};
using CGGradientRef = const CGGradient*;

CFTypeID CGGradientGetTypeID();
// +1. `components` holds `count` colours of the space's components and alpha;
// `locations` (nil: spaced evenly from 0 to 1) one location each. nil for a
// nil or pattern space, nil components or a count of 0.
CGGradientRef CGGradientCreateWithColorComponents(CGColorSpaceRef space, const CGFloat* components,
                                                  const CGFloat* locations, size_t count);
// +1 from an array of CGColors; `space` may be nil.
CGGradientRef CGGradientCreateWithColors(CGColorSpaceRef space, CFArrayRef colors, const CGFloat* locations);
CGGradientRef CGGradientRetain(CGGradientRef gradient);   // nil is ignored
void CGGradientRelease(CGGradientRef gradient);   // nil is ignored
