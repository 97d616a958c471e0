// NSAffineTransform: a mutable affine transform over CGAffineTransform
// (the same matrix layout). Each "by" operation applies its step before the
// receiver's transform, so successive steps nest as the CTM functions do.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"

class NSBezierPath;

using NSAffineTransformStruct = CGAffineTransform;

class NSAffineTransform : public NSObject {
    NS_DECLARE_CLASS(NSAffineTransform, NSObject)
public:
    NSAffineTransform() = default;   // the identity
    explicit NSAffineTransform(const NSAffineTransform* other);   // initWithTransform:

    static NSAffineTransform* transform();   // autoreleased identity

    void translateXBy(CGFloat deltaX, CGFloat deltaY);
    void rotateByDegrees(CGFloat angle);
    void rotateByRadians(CGFloat angle);
    void scaleBy(CGFloat scale);
    void scaleXBy(CGFloat scaleX, CGFloat scaleY);
    void invert();   // unchanged when it cannot be inverted
    // Receiver := receiver followed by the other.
    void appendTransform(const NSAffineTransform* other);
    // Receiver := the other followed by the receiver.
    void prependTransform(const NSAffineTransform* other);

    CGPoint transformPoint(CGPoint point) const;
    CGSize transformSize(CGSize size) const;
    NSBezierPath* transformBezierPath(const NSBezierPath* path) const;   // autoreleased copy

    NSAffineTransformStruct transformStruct() const { return m_transform; }
    void setTransformStruct(NSAffineTransformStruct transform) { m_transform = transform; }

    // Concatenates with the current context's CTM / replaces it (nothing
    // without a current context).
    void concat() const;
    void set() const;

    NSAffineTransform* copy() const;   // +1
    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;

private:
    CGAffineTransform m_transform = CGAffineTransformIdentity;
};
