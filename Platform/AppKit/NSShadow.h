// NSShadow: offset, blur radius and colour of a shadow, set on the current
// graphics context with `set` (until the state is restored). Defaults as on
// the platform: offset (0, 0), blur 0, black at a third of full alpha.
//
// The offset is in the base coordinate space, as on the platform: a positive
// height points up on screen in flipped and unflipped views alike, whatever
// the current transform (`set` hands it to the port's shadow unchanged).
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreGraphics/CGGeometry.h"

class NSColor;

class NSShadow : public NSObject {
    NS_DECLARE_CLASS(NSShadow, NSObject)
public:
    NSShadow();   // init

    CGSize shadowOffset() const { return m_offset; }
    void setShadowOffset(CGSize offset) { m_offset = offset; }
    CGFloat shadowBlurRadius() const { return m_blurRadius; }
    void setShadowBlurRadius(CGFloat radius) { m_blurRadius = radius < 0 ? 0 : radius; }
    // Never nil: setting nil puts back the default colour.
    NSColor* shadowColor() const { return m_color; }
    void setShadowColor(NSColor* color);   // retains

    // Sets the shadow on the current context's port (nothing without one).
    void set() const;

    NSShadow* copy() const;   // +1
    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    NSString* copyDescription() const override;

    static NSColor* defaultShadowColor();   // black, alpha 1/3

protected:
    ~NSShadow() override;

private:
    CGSize m_offset{0, 0};
    CGFloat m_blurRadius = 0;
    NSColor* m_color;   // retained
};
