/*
 * Holds a shadow's offset, blur radius and colour and applies them to the current graphics
 * context, if there is one. A null colour is replaced by a shared default, so the other methods
 * use the colour without checking it.
 */
#include "Platform/AppKit/NSShadow.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"

#include <QString>
#include <functional>

NS_DEFINE_CLASS(NSShadow, NSObject)

NSShadow::NSShadow() : m_color(NSRetain(defaultShadowColor())) {}

NSShadow::~NSShadow()
{
    NSRelease(m_color);
}

NSColor* NSShadow::defaultShadowColor()
{
    // Made on first use and kept by its own retain, so releases by single shadows cannot free it.
    static NSColor* color = NSRetain(NSColor::colorWithCalibratedWhite(0, 1.0F / 3));
    return color;
}

void NSShadow::setShadowColor(NSColor* color)
{
    // Retains the new colour before releasing the old: they may be the same object, which could
    // otherwise be freed in between.
    NSRetain(color ? color : defaultShadowColor());
    NSRelease(m_color);
    m_color = color ? color : defaultShadowColor();
}

void NSShadow::set() const
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!current)
        return;
    // The offset is in the base space, as the port's shadows are: neither
    // the current transform nor a flipped view turns it.
    CGContextSetShadowWithColor(current->graphicsPort(), m_offset, m_blurRadius, m_color->CGColor());
}

NSShadow* NSShadow::copy() const
{
    // The caller owns the new shadow; the colour object is shared, not copied.
    auto* shadow = new NSShadow;
    shadow->m_offset = m_offset;
    shadow->m_blurRadius = m_blurRadius;
    shadow->setShadowColor(m_color);
    return shadow;
}

BOOL NSShadow::isEqual(const NSObject* other) const
{
    auto* shadow = dynamic_cast<const NSShadow*>(other);
    return shadow && shadow->m_offset.width == m_offset.width && shadow->m_offset.height == m_offset.height &&
        shadow->m_blurRadius == m_blurRadius && shadow->m_color->isEqual(m_color);
}

NSUInteger NSShadow::hash() const
{
    // The colour is left out, so shadows differing only in colour share a hash and isEqual tells
    // them apart.
    return std::hash<CGFloat>()(m_blurRadius) ^ (std::hash<CGFloat>()(m_offset.width) << 1) ^
        (std::hash<CGFloat>()(m_offset.height) << 2);
}

NSString* NSShadow::copyDescription() const
{
    return new NSString(QStringLiteral("NSShadow {%1, %2} blur = %3")
                            .arg(double(m_offset.width))
                            .arg(double(m_offset.height))
                            .arg(double(m_blurRadius)));
}
