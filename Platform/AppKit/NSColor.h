// NSColor: a colour as a value of a named colour space: calibrated or device
// white, black and RGB (components and alpha), pattern (an image) and named
// (catalogue and colour name, no components). The component getters raise
// NSInvalidArgumentException for a colour whose space has no such component,
// as the platform does.
//
// Named colours of the "System" catalogue (controlColor, textColor,
// selectedControlColor, ...) stand for the desktop's palette: they keep the
// named space, and converting them to another space, setting them or asking
// for their CGColor gives the palette's colour (a fixed light palette
// without a GUI application). Other catalogue colours convert to nothing and
// draw as black.
//
// `set`, `setFill` and `setStroke` act on the current NSGraphicsContext's
// Core Graphics port (nothing without one); a pattern colour fills and
// strokes by tiling its image from the port's origin.
#pragma once

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGColor.h"

#include <vector>

class NSImage;

extern NSString* const NSCalibratedWhiteColorSpace;
extern NSString* const NSDeviceWhiteColorSpace;
extern NSString* const NSCalibratedBlackColorSpace;
extern NSString* const NSDeviceBlackColorSpace;
extern NSString* const NSCalibratedRGBColorSpace;
extern NSString* const NSDeviceRGBColorSpace;
extern NSString* const NSDeviceCMYKColorSpace;
extern NSString* const NSPatternColorSpace;
extern NSString* const NSNamedColorSpace;
extern NSString* const NSCustomColorSpace;

class NSColor : public NSObject {
    NS_DECLARE_CLASS(NSColor, NSObject)
public:
    // All autoreleased. Components are kept as given (not clamped).
    static NSColor* colorWithCalibratedRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static NSColor* colorWithDeviceRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    // Calibrated RGB in this system: the system's colour group replaces the
    // platform method (which answers a generic RGB colour).
    static NSColor* colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
    {
        return colorWithCalibratedRed(red, green, blue, alpha);
    }
    static NSColor* colorWithCalibratedWhite(CGFloat white, CGFloat alpha);
    static NSColor* colorWithDeviceWhite(CGFloat white, CGFloat alpha);
    static NSColor* colorWithDeviceCyan(CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black, CGFloat alpha);
    static NSColor* colorWithPatternImage(NSImage* image);   // retains the image
    static NSColor* colorWithCatalogName(const NSString* catalog, const NSString* name);
    // The colour of a Core Graphics colour: grey spaces give calibrated
    // white, others calibrated RGB (a pattern colour answers nil).
    static NSColor* colorWithCGColor(CGColorRef color);

    // The platform's standard colours, calibrated white or RGB.
    static NSColor* blackColor();   // white 0
    static NSColor* darkGrayColor();   // white 1/3
    static NSColor* grayColor();   // white 0.5
    static NSColor* lightGrayColor();   // white 2/3
    static NSColor* whiteColor();   // white 1
    static NSColor* clearColor();   // white 0, alpha 0
    static NSColor* redColor();
    static NSColor* greenColor();
    static NSColor* blueColor();
    static NSColor* cyanColor();
    static NSColor* yellowColor();
    static NSColor* magentaColor();
    static NSColor* orangeColor();   // (1, 0.5, 0)
    static NSColor* purpleColor();   // (0.5, 0, 0.5)
    static NSColor* brownColor();   // (0.6, 0.4, 0.2)
    // "System" catalogue colours.
    static NSColor* controlColor();
    static NSColor* controlBackgroundColor();
    static NSColor* controlTextColor();
    static NSColor* disabledControlTextColor();
    static NSColor* textColor();
    static NSColor* textBackgroundColor();
    static NSColor* selectedTextColor();
    static NSColor* selectedTextBackgroundColor();
    static NSColor* selectedControlColor();
    static NSColor* selectedControlTextColor();
    static NSColor* alternateSelectedControlColor();
    static NSColor* alternateSelectedControlTextColor();
    static NSColor* secondarySelectedControlColor();
    static NSColor* windowBackgroundColor();
    static NSColor* windowFrameColor();
    static NSColor* gridColor();
    static NSColor* headerColor();
    static NSColor* headerTextColor();
    static NSColor* highlightColor();
    static NSColor* shadowColor();
    static NSColor* keyboardFocusIndicatorColor();

    NSString* colorSpaceName() const { return m_space; }
    // In a white or black space the one level, in an RGB space red, green and blue.
    CGFloat whiteComponent() const;
    CGFloat blackComponent() const;   // the level of a black space
    CGFloat redComponent() const;
    CGFloat greenComponent() const;
    CGFloat blueComponent() const;
    CGFloat cyanComponent() const;
    CGFloat magentaComponent() const;
    CGFloat yellowComponent() const;
    CGFloat alphaComponent() const;   // 1 for pattern and named colours
    // Raises unless the colour is in an RGB space (any pointer may be nil).
    void getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    void getWhite(CGFloat* white, CGFloat* alpha) const;   // raises unless white
    NSInteger numberOfComponents() const;   // alpha included; 0 for pattern and named colours
    NSImage* patternImage() const;   // raises unless a pattern colour
    NSString* catalogNameComponent() const;   // raises unless a named colour
    NSString* colorNameComponent() const;   // raises unless a named colour
    // The colour in another of the white, black, RGB and CMYK spaces (black =
    // 1 − white, grey from RGB by luminance); nil when it cannot be converted.
    NSColor* colorUsingColorSpaceName(const NSString* space) const;
    // The same colour with another alpha (pattern colours: the receiver);
    // a named colour gives its palette colour in calibrated RGB.
    NSColor* colorWithAlphaComponent(CGFloat alpha) const;
    // The colour mixed with another by the fraction (0: the receiver, 1: the
    // other), in calibrated RGB; nil when either has no RGB form.
    NSColor* blendedColorWithFraction(CGFloat fraction, const NSColor* color) const;
    NSColor* highlightWithLevel(CGFloat level) const;   // blended towards white
    NSColor* shadowWithLevel(CGFloat level) const;   // blended towards black

    // Straight red, green, blue and alpha for drawing; false (and black)
    // for a pattern colour or a named colour of no known catalogue.
    bool getDrawingRGBA(CGFloat rgba[4]) const;
    // Not retained, owned by the colour: the colour for Core Graphics (black
    // when it has none; a pattern colour answers its image's average).
    CGColorRef CGColor() const;

    // Fill and stroke colour of the current context's port.
    void set() const;
    void setFill() const;
    void setStroke() const;

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    NSString* copyDescription() const override;

protected:
    ~NSColor() override;

private:
    NSColor(NSString* space, std::vector<CGFloat> components);
    void applyTo(bool fill, bool stroke) const;

    NSString* m_space;   // one of the constants above
    std::vector<CGFloat> m_components;   // alpha last; empty for pattern and named colours
    NSImage* m_pattern = nullptr;   // retained
    NSString* m_catalog = nullptr;   // retained
    NSString* m_name = nullptr;   // retained
    mutable CGColorRef m_cgColor = nullptr;   // made on first use
};
