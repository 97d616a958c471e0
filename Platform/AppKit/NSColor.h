// NSColor, for now as a value of a named colour space: calibrated or device
// white, black and RGB (components and alpha), pattern (an image) and named
// (catalogue and colour name, no components). The component getters raise
// NSInvalidArgumentException for a colour whose space has no such component,
// as the platform does.
#pragma once

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGBase.h"

#include <vector>

class NSImage;

extern NSString* const NSCalibratedWhiteColorSpace;
extern NSString* const NSDeviceWhiteColorSpace;
extern NSString* const NSCalibratedBlackColorSpace;
extern NSString* const NSDeviceBlackColorSpace;
extern NSString* const NSCalibratedRGBColorSpace;
extern NSString* const NSDeviceRGBColorSpace;
extern NSString* const NSPatternColorSpace;
extern NSString* const NSNamedColorSpace;

class NSColor : public NSObject {
    NS_DECLARE_CLASS(NSColor, NSObject)
public:
    // All autoreleased. Components are kept as given (not clamped).
    static NSColor* colorWithCalibratedRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static NSColor* colorWithDeviceRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static NSColor* colorWithCalibratedWhite(CGFloat white, CGFloat alpha);
    static NSColor* colorWithDeviceWhite(CGFloat white, CGFloat alpha);
    static NSColor* colorWithPatternImage(NSImage* image);   // retains the image
    static NSColor* colorWithCatalogName(const NSString* catalog, const NSString* name);

    NSString* colorSpaceName() const { return m_space; }
    // In a white or black space the one level, in an RGB space red, green and blue.
    CGFloat whiteComponent() const;
    CGFloat blackComponent() const;   // the level of a black space
    CGFloat redComponent() const;
    CGFloat greenComponent() const;
    CGFloat blueComponent() const;
    CGFloat alphaComponent() const;   // 1 for pattern and named colours
    NSImage* patternImage() const;   // raises unless a pattern colour
    // The colour in another of the white, black and RGB spaces (black = 1 −
    // white, grey from RGB by luminance); nil when it cannot be converted.
    NSColor* colorUsingColorSpaceName(const NSString* space) const;

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    NSString* copyDescription() const override;

protected:
    ~NSColor() override;

private:
    NSColor(NSString* space, std::vector<CGFloat> components);

    NSString* m_space;   // one of the constants above
    std::vector<CGFloat> m_components;   // alpha last; empty for pattern and named colours
    NSImage* m_pattern = nullptr;   // retained
    NSString* m_catalog = nullptr;   // retained
    NSString* m_name = nullptr;   // retained
};
