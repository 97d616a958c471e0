// NSValue: a point, size or rectangle boxed as an object, for the places
// that carry geometry where objects go (animation values, dictionaries).
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSObject.h"

class NSValue : public NSObject {
    NS_DECLARE_CLASS(NSValue, NSObject)
public:
    enum class Kind { Point, Size, Rect };

    // Autoreleased.
    static NSValue* valueWithPoint(NSPoint point);
    static NSValue* valueWithSize(NSSize size);
    static NSValue* valueWithRect(NSRect rect);

    Kind kind() const { return m_kind; }
    // The stored rectangle's parts: a point is an origin, a size a size.
    NSPoint pointValue() const { return m_rect.origin; }
    NSSize sizeValue() const { return m_rect.size; }
    NSRect rectValue() const { return m_rect; }

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    NSString* copyDescription() const override;

protected:
    ~NSValue() override;

private:
    NSValue(Kind kind, NSRect rect) : m_kind(kind), m_rect(rect) {}
    Kind m_kind;
    NSRect m_rect;
};
