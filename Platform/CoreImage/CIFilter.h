// Core Image filters: the one the system uses, "CIGaussianBlur", with its
// input image and radius (the blur's standard deviation, default 10). The
// output grows by three radii on every side, as a Gaussian spreads.
#pragma once

#include "Platform/CoreImage/CIImage.h"

extern NSString* const kCIInputImageKey;   // "inputImage"
extern NSString* const kCIInputRadiusKey;   // "inputRadius"
extern NSString* const kCIOutputImageKey;   // "outputImage"

class CIFilter : public NSObject {
    NS_DECLARE_CLASS(CIFilter, NSObject)
public:
    // Autoreleased, with its defaults set; nil for a name no filter has.
    static CIFilter* filterWithName(const NSString* name);

    NSString* name() const { return m_name; }
    void setDefaults();
    // setValue:forKey: and valueForKey:, for the keys above; other keys are
    // ignored (and read as nil). The output is made on each read.
    void setValue(id value, const NSString* key);
    id valueForKey(const NSString* key);
    CIImage* outputImage();   // autoreleased; nil without an input image

protected:
    ~CIFilter() override;

private:
    explicit CIFilter(NSString* name);

    NSString* m_name;   // retained
    CIImage* m_input = nullptr;   // retained
    double m_radius = 10;
};
