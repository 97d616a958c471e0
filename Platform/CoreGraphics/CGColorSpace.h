// Colour spaces. There is no colour management: every RGB space is taken as
// sRGB and every grey space as its grey level, so a named space differs from
// the device space of its model only in its name.
#pragma once

#include "Platform/CoreGraphics/CGBase.h"

enum CGColorSpaceModel : int32_t {
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
    kCGColorSpaceModelCMYK = 2,
    kCGColorSpaceModelPattern = 6,
};

class CGColorSpace : public NSObject {
    NS_DECLARE_CLASS(CGColorSpace, NSObject)
public:
    CGColorSpace(CGColorSpaceModel model, CFStringRef name, const CGColorSpace* base);

    CGColorSpaceModel model() const { return m_model; }
    CFStringRef name() const { return m_name; }
    const CGColorSpace* base() const { return m_base; }
    size_t numberOfComponents() const;
    CFTypeID cfTypeID() const override;

protected:
    ~CGColorSpace() override;

private:
    CGColorSpaceModel m_model;
    CFStringRef m_name;   // retained, may be nil
    const CGColorSpace* m_base;   // retained, may be nil (pattern spaces)
};
using CGColorSpaceRef = const CGColorSpace*;

extern const CFStringRef kCGColorSpaceGenericRGB;
extern const CFStringRef kCGColorSpaceSRGB;
extern const CFStringRef kCGColorSpaceGenericGray;
extern const CFStringRef kCGColorSpaceGenericGrayGamma2_2;
extern const CFStringRef kCGColorSpaceLinearGray;
extern const CFStringRef kCGColorSpaceGenericCMYK;

CFTypeID CGColorSpaceGetTypeID();
// All +1.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
CGColorSpaceRef CGColorSpaceCreateDeviceCMYK();
// nil for a name that is none of the constants above.
CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name);
// A space for pattern colours; `base` (may be nil) colours uncoloured patterns.
CGColorSpaceRef CGColorSpaceCreatePattern(CGColorSpaceRef base);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);   // nil is ignored
void CGColorSpaceRelease(CGColorSpaceRef space);   // nil is ignored
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);   // 0 for nil
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);   // unknown for nil
CFStringRef CGColorSpaceGetName(CGColorSpaceRef space);   // not retained; nil for device spaces
