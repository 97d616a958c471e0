// Core Image images: pixels over an extent of the y-up working space. The
// pixels are there at once (nothing is evaluated lazily); a filter's output
// may have an extent that starts below zero.
#pragma once

#include "Platform/CoreGraphics/CGImage.h"

class CIImage : public NSObject {
    NS_DECLARE_CLASS(CIImage, NSObject)
public:
    // The image over (0, 0, width, height). The image is retained; nil gives an empty extent.
    explicit CIImage(CGImageRef image);
    CIImage(CGImageRef image, CGRect extent);

    // Autoreleased; nil for nil.
    static CIImage* imageWithCGImage(CGImageRef image);

    CGRect extent() const { return m_extent; }
    // Not retained: the pixels; their first row is the extent's top.
    CGImageRef cgImage() const { return m_image; }
    // Autoreleased: the part inside the rectangle.
    CIImage* imageByCroppingToRect(CGRect rect) const;

protected:
    ~CIImage() override;

private:
    CGImageRef m_image;   // retained, may be nil
    CGRect m_extent;
};
