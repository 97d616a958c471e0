/*
 * Turns raw components or an array of CGColors into a gradient's list of stops. Both creators
 * resolve each colour to RGBA and each position through locationAt, then hand the list to the
 * constructor, which puts it in order.
 */
#include "Platform/CoreGraphics/CGGradient.h"

#include <algorithm>

NS_DEFINE_CLASS(CGGradient, NSObject)

CGGradient::CGGradient(std::vector<Stop> stops) : m_stops(std::move(stops))
{
    // Stability matters for stops at the same location: they keep the caller's order, so red then
    // blue at 0.5 stays a hard change from red to blue.
    std::stable_sort(m_stops.begin(), m_stops.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

CGGradient::~CGGradient() = default;

CFTypeID CGGradient::cfTypeID() const
{
    return kCFTypeIDCGGradient;
}

CFTypeID CGGradientGetTypeID()
{
    return kCFTypeIDCGGradient;
}

namespace {

CGFloat locationAt(const CGFloat* locations, size_t index, size_t count)
{
    // Clamping comes before the sort, so locations such as -0.5 and -0.2 both become 0 and keep
    // the caller's order.
    if (locations)
        return std::clamp<CGFloat>(locations[index], 0, 1);
    // Three stops get 0, 0.5 and 1; a single stop gets 0, which avoids dividing by zero.
    return count > 1 ? static_cast<CGFloat>(double(index) / double(count - 1)) : 0;
}

}   // namespace

CGGradientRef CGGradientCreateWithColorComponents(CGColorSpaceRef space, const CGFloat* components,
                                                  const CGFloat* locations, size_t count)
{
    if (!space || !components || count == 0)
        return nullptr;
    const size_t n = space->numberOfComponents();
    if (n == 0)
        return nullptr;
    std::vector<CGGradient::Stop> stops;
    stops.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Each colour takes n components plus alpha, so in an RGB space (n = 3) the colour at
        // index 2 starts at float 8.
        const CGFloat* c = components + i * (n + 1);
        CGGradient::Stop stop{locationAt(locations, i, count), {}};
        if (space->model() == kCGColorSpaceModelRGB) {
            std::copy(c, c + 4, stop.rgba);
        } else {
            // Other models are converted by a temporary CGColor, which the adopting reference
            // releases at the end of the block.
            auto color = CFRef<CGColorRef>::adopt(CGColorCreate(space, c));
            color->getRGBA(stop.rgba);
        }
        stops.push_back(stop);
    }
    return new CGGradient(std::move(stops));
}

CGGradientRef CGGradientCreateWithColors(CGColorSpaceRef, CFArrayRef colors, const CGFloat* locations)
{
    if (!colors || CFArrayGetCount(colors) == 0)
        return nullptr;
    const size_t count = static_cast<size_t>(CFArrayGetCount(colors));
    std::vector<CGGradient::Stop> stops;
    for (size_t i = 0; i < count; ++i) {
        // The array holds untyped pointers, and dynamic_cast needs a class type to start from,
        // hence the step through NSObject. One element that is no CGColor makes the whole call
        // return nil.
        auto* color =
            dynamic_cast<const CGColor*>(static_cast<const NSObject*>(CFArrayGetValueAtIndex(colors, CFIndex(i))));
        if (!color)
            return nullptr;
        CGGradient::Stop stop{locationAt(locations, i, count), {}};
        color->getRGBA(stop.rgba);
        stops.push_back(stop);
    }
    return new CGGradient(std::move(stops));
}

CGGradientRef CGGradientRetain(CGGradientRef gradient)
{
    return NSRetain(gradient);
}

void CGGradientRelease(CGGradientRef gradient)
{
    NSRelease(gradient);
}
