/*
 * Implements immutable, reference-counted colours and the C functions over them. The create
 * functions check their arguments and then call the constructor, which dereferences the space
 * unchecked and copies the components, while space and pattern are shared by retaining them. The
 * last component is the alpha, and the constructor stores at least that one, which the alpha
 * functions build on. Changing the alpha therefore makes a new colour. The getters accept nil and
 * hand out what the colour owns, without a retain.
 */
#include "Platform/CoreGraphics/CGColor.h"

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGPattern.h"

#include <functional>

NS_DEFINE_CLASS(CGColor, NSObject)

CGColor::CGColor(CGColorSpaceRef space, const CGFloat* components, const CGPattern* pattern)
    : m_space(NSRetain(space)),
      m_pattern(NSRetain(pattern))
{
    // The number of values read from components, alpha included: 4 for RGB, 5 for CMYK. A pattern
    // space has no components of its own, so its base decides: 4 over an RGB base, 1 (just the
    // alpha) without a base.
    const size_t count = space->model() == kCGColorSpaceModelPattern
        ? (space->base() ? space->base()->numberOfComponents() + 1 : 1)
        : space->numberOfComponents() + 1;
    // Without components a lone alpha starts at 1, so the pattern is opaque; a longer list starts
    // as all zeros, alpha included.
    if (components)
        m_components.assign(components, components + count);
    else
        m_components.assign(count, count == 1 ? 1 : 0);
}

CGColor::~CGColor()
{
    NSRelease(m_space);
    NSRelease(m_pattern);
}

void CGColor::getRGBA(CGFloat rgba[4]) const
{
    // A pattern colour is read through its base space, as its components are the tint. Without a
    // base the model counts as unknown and the result stays black with the colour's alpha.
    const CGColorSpace* space = m_space->model() == kCGColorSpaceModelPattern ? m_space->base() : m_space;
    const CGFloat* c = m_components.data();
    rgba[0] = rgba[1] = rgba[2] = 0;
    rgba[3] = alpha();
    switch (space ? space->model() : kCGColorSpaceModelUnknown) {
    case kCGColorSpaceModelMonochrome:
        rgba[0] = rgba[1] = rgba[2] = c[0];
        break;
    case kCGColorSpaceModelRGB:
        rgba[0] = c[0];
        rgba[1] = c[1];
        rgba[2] = c[2];
        break;
    case kCGColorSpaceModelCMYK:
        // Each ink is scaled by what black lets through: (0, 1, 0, 0.5) gives red 0.5, green 0,
        // blue 0.5.
        for (int i = 0; i < 3; ++i)
            rgba[i] = static_cast<CGFloat>((1.0 - c[i]) * (1.0 - c[3]));
        break;
    default:
        break;
    }
}

BOOL CGColor::isEqual(const NSObject* other) const
{
    auto* color = dynamic_cast<const CGColor*>(other);
    if (!color)
        return NO;
    // Two unnamed spaces match through the pointer comparison, and CFEqual runs only when both
    // names exist. A device RGB colour thus differs from a named sRGB one with the same
    // components. Patterns compare by identity.
    const bool sameSpace = m_space->model() == color->m_space->model() &&
        (m_space->name() == color->m_space->name() ||
         (m_space->name() && color->m_space->name() && CFEqual(m_space->name(), color->m_space->name())));
    return sameSpace && m_pattern == color->m_pattern && m_components == color->m_components;
}

NSUInteger CGColor::hash() const
{
    // The space's name and the pattern are left out, so colours differing only there share a hash.
    // Equal colours still hash alike, since equality demands the same model and components.
    NSUInteger value = static_cast<NSUInteger>(m_space->model());
    for (CGFloat component : m_components)
        value = value * 31 + std::hash<CGFloat>()(component);
    return value;
}

CFTypeID CGColor::cfTypeID() const
{
    return kCFTypeIDCGColor;
}

CFTypeID CGColorGetTypeID()
{
    return kCFTypeIDCGColor;
}

CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components)
{
    // Pattern spaces are turned away because they need a pattern, which CGColorCreateWithPattern
    // takes.
    if (!space || !components || space->model() == kCGColorSpaceModelPattern || space->numberOfComponents() == 0)
        return nullptr;
    return new CGColor(space, components, nullptr);
}

CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    // The reference takes over the +1 of the new space and drops it on return; the colour lives on
    // with its own retain.
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB));
    const CGFloat components[] = {red, green, blue, alpha};
    return CGColorCreate(space, components);
}

CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat alpha)
{
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateWithName(kCGColorSpaceGenericGray));
    const CGFloat components[] = {gray, alpha};
    return CGColorCreate(space, components);
}

CGColorRef CGColorCreateWithPattern(CGColorSpaceRef space, const CGPattern* pattern, const CGFloat* components)
{
    if (!space || !pattern || space->model() != kCGColorSpaceModelPattern)
        return nullptr;
    return new CGColor(space, components, pattern);
}

CGColorRef CGColorCreateCopy(CGColorRef color)
{
    return color ? new CGColor(color->colorSpace(), color->components().data(), color->pattern()) : nullptr;
}

CGColorRef CGColorCreateCopyWithAlpha(CGColorRef color, CGFloat alpha)
{
    if (!color)
        return nullptr;
    std::vector<CGFloat> components = color->components();
    // Replaces the alpha in a local copy, as other holders may share the original. The value is
    // not clamped.
    components.back() = alpha;
    return new CGColor(color->colorSpace(), components.data(), color->pattern());
}

CGColorRef CGColorRetain(CGColorRef color)
{
    return NSRetain(color);
}

void CGColorRelease(CGColorRef color)
{
    NSRelease(color);
}

bool CGColorEqualToColor(CGColorRef color1, CGColorRef color2)
{
    // Also makes two nil colours equal; a single nil falls through to false.
    if (color1 == color2)
        return true;
    return color1 && color2 && color1->isEqual(color2);
}

size_t CGColorGetNumberOfComponents(CGColorRef color)
{
    return color ? color->components().size() : 0;
}

const CGFloat* CGColorGetComponents(CGColorRef color)
{
    return color ? color->components().data() : nullptr;
}

CGFloat CGColorGetAlpha(CGColorRef color)
{
    return color ? color->alpha() : 0;
}

CGColorSpaceRef CGColorGetColorSpace(CGColorRef color)
{
    return color ? color->colorSpace() : nullptr;
}

const CGPattern* CGColorGetPattern(CGColorRef color)
{
    return color ? color->pattern() : nullptr;
}
