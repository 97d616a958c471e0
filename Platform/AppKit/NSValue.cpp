/*
 * Boxes a point, size or rectangle as one NSRect and a kind, with the part that a point or size
 * lacks left zero. Equality and hash can therefore read the same fields whatever the kind.
 */
#include "Platform/AppKit/NSValue.h"

#include "Platform/CoreFoundation/NSString.h"

#include <functional>

NS_DEFINE_CLASS(NSValue, NSObject)

NSValue::~NSValue() = default;

NSValue* NSValue::valueWithPoint(NSPoint point)
{
    return NSAutorelease(new NSValue(Kind::Point, NSRect{point, {}}));
}

NSValue* NSValue::valueWithSize(NSSize size)
{
    return NSAutorelease(new NSValue(Kind::Size, NSRect{{}, size}));
}

NSValue* NSValue::valueWithRect(NSRect rect)
{
    return NSAutorelease(new NSValue(Kind::Rect, rect));
}

BOOL NSValue::isEqual(const NSObject* other) const
{
    const auto* value = dynamic_cast<const NSValue*>(other);
    // The kind counts, so the point {0, 0} differs from the size {0, 0}; the numbers are compared
    // exactly, and null or another class gives NO.
    return value && value->m_kind == m_kind && value->m_rect.origin.x == m_rect.origin.x &&
        value->m_rect.origin.y == m_rect.origin.y && value->m_rect.size.width == m_rect.size.width &&
        value->m_rect.size.height == m_rect.size.height;
}

NSUInteger NSValue::hash() const
{
    // The shifts make the order of the numbers count; equal values hash alike, 0 and -0 included,
    // as isEqual requires.
    std::hash<float> h;
    return h(m_rect.origin.x) ^ (h(m_rect.origin.y) << 1) ^ (h(m_rect.size.width) << 2) ^ (h(m_rect.size.height) << 3) ^
        NSUInteger(m_kind);
}

NSString* NSValue::copyDescription() const
{
    const NSPoint o = m_rect.origin;
    const NSSize s = m_rect.size;
    switch (m_kind) {
    case Kind::Point:
        return NSRetain(NSString::stringWithFormat("NSPoint: {%g, %g}", o.x, o.y));
    case Kind::Size:
        return NSRetain(NSString::stringWithFormat("NSSize: {%g, %g}", s.width, s.height));
    case Kind::Rect:
        break;
    }
    return NSRetain(NSString::stringWithFormat("NSRect: {{%g, %g}, {%g, %g}}", o.x, o.y, s.width, s.height));
}
