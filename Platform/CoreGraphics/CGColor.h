// Colours: components in a colour space, alpha last. A pattern colour holds
// its pattern and, for uncoloured patterns, the components that tint it.
#pragma once

#include "Platform/CoreGraphics/CGColorSpace.h"

#include <vector>

class CGPattern;

class CGColor : public NSObject {
    NS_DECLARE_CLASS(CGColor, NSObject)
public:
    // `components` holds the space's components and alpha.
    CGColor(CGColorSpaceRef space, const CGFloat* components, const CGPattern* pattern);

    CGColorSpaceRef colorSpace() const { return m_space; }
    const std::vector<CGFloat>& components() const { return m_components; }
    const CGPattern* pattern() const { return m_pattern; }
    CGFloat alpha() const { return m_components.empty() ? 1 : m_components.back(); }
    // The colour as straight red, green, blue and alpha (grey spread over the
    // three; CMYK converted naively; a pattern answers its tint or black).
    void getRGBA(CGFloat rgba[4]) const;

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    CFTypeID cfTypeID() const override;

protected:
    ~CGColor() override;

private:
    CGColorSpaceRef m_space;   // retained
    std::vector<CGFloat> m_components;
    const CGPattern* m_pattern;   // retained, may be nil
};
using CGColorRef = const CGColor*;

CFTypeID CGColorGetTypeID();
// All +1; nil for a nil space or components, or a pattern space.
CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components);
CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat alpha);
// nil unless the space is a pattern space; `components` tints an uncoloured pattern (may be nil).
CGColorRef CGColorCreateWithPattern(CGColorSpaceRef space, const CGPattern* pattern, const CGFloat* components);
CGColorRef CGColorCreateCopy(CGColorRef color);
CGColorRef CGColorCreateCopyWithAlpha(CGColorRef color, CGFloat alpha);
CGColorRef CGColorRetain(CGColorRef color);   // nil is ignored
void CGColorRelease(CGColorRef color);   // nil is ignored
bool CGColorEqualToColor(CGColorRef color1, CGColorRef color2);
size_t CGColorGetNumberOfComponents(CGColorRef color);   // alpha included
const CGFloat* CGColorGetComponents(CGColorRef color);   // owned by the colour
CGFloat CGColorGetAlpha(CGColorRef color);
CGColorSpaceRef CGColorGetColorSpace(CGColorRef color);   // not retained
const CGPattern* CGColorGetPattern(CGColorRef color);   // not retained
