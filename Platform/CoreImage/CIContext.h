// Core Image contexts: draw CIImages into a Core Graphics context, in its
// user space (the CTM applies), or make CGImages of them.
#pragma once

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreImage/CIImage.h"

class CIContext : public NSObject {
    NS_DECLARE_CLASS(CIContext, NSObject)
public:
    // Autoreleased; the context is retained. `options` is ignored. nil for nil.
    static CIContext* contextWithCGContext(CGContextRef context, const NSDictionary* options);

    // The part of the image inside `fromRect` (image space), drawn with its
    // bottom-left corner at the point, or scaled into `inRect`. What lies
    // outside the image's extent draws nothing.
    void drawImage(const CIImage* image, CGPoint atPoint, CGRect fromRect);
    void drawImage(const CIImage* image, CGRect inRect, CGRect fromRect);
    // +1: the part inside the rectangle; nil when nothing of the image is there.
    CGImageRef createCGImage(const CIImage* image, CGRect fromRect);

protected:
    ~CIContext() override;

private:
    explicit CIContext(CGContextRef context);

    CGContextRef m_context;   // retained
};
