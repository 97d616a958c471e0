/*
 * Implements colours as immutable values made of a space constant plus a component vector, or an
 * image or a pair of names where the space has no components. The factories build autoreleased
 * objects, and the typed getters check the space's model before they index the vector. Conversion,
 * blending and plain drawing all pass through getDrawingRGBA, which reduces a colour to straight
 * RGBA and reports whether it could. CGColor caches a Core Graphics colour built from that result,
 * and set, setFill and setStroke hand it, or a tiling pattern, to the current context's port.
 * Spaces are compared by address throughout, so m_space must hold one of the constants defined
 * here.
 */
#include "Platform/AppKit/NSColor.h"

#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/Qt/NSColorQt.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/CGPattern.h"

#include <QString>
#include <cmath>
#include <functional>

NS_DEFINE_CLASS(NSColor, NSObject)

NSString* const NSCalibratedWhiteColorSpace = "NSCalibratedWhiteColorSpace"_ns;
NSString* const NSDeviceWhiteColorSpace = "NSDeviceWhiteColorSpace"_ns;
NSString* const NSCalibratedBlackColorSpace = "NSCalibratedBlackColorSpace"_ns;
NSString* const NSDeviceBlackColorSpace = "NSDeviceBlackColorSpace"_ns;
NSString* const NSCalibratedRGBColorSpace = "NSCalibratedRGBColorSpace"_ns;
NSString* const NSDeviceRGBColorSpace = "NSDeviceRGBColorSpace"_ns;
NSString* const NSDeviceCMYKColorSpace = "NSDeviceCMYKColorSpace"_ns;
NSString* const NSPatternColorSpace = "NSPatternColorSpace"_ns;
NSString* const NSNamedColorSpace = "NSNamedColorSpace"_ns;
NSString* const NSCustomColorSpace = "NSCustomColorSpace"_ns;

namespace {

// The model fixes how m_components is laid out: White and Black hold level and alpha, RGB holds
// three values and alpha, CMYK four and alpha. Other covers the spaces whose colours carry no
// components, so code that indexes the vector must rule it out first.
enum class Model { White, Black, RGB, CMYK, Other };

// Compares pointers, not text: a string that merely spells a space's name gives Other. Names that
// come from a caller go through constantSpace first.
Model modelOf(const NSString* space)
{
    if (space == NSCalibratedWhiteColorSpace || space == NSDeviceWhiteColorSpace)
        return Model::White;
    if (space == NSCalibratedBlackColorSpace || space == NSDeviceBlackColorSpace)
        return Model::Black;
    if (space == NSCalibratedRGBColorSpace || space == NSDeviceRGBColorSpace)
        return Model::RGB;
    if (space == NSDeviceCMYKColorSpace)
        return Model::CMYK;
    return Model::Other;
}

// The constant of that name, so spaces compare by address.
NSString* constantSpace(const NSString* name)
{
    // Only the component spaces are listed, so the pattern, named and custom names give nullptr,
    // as a null name does. colorUsingColorSpaceName relies on this to refuse them as targets.
    for (NSString* space :
         {NSCalibratedWhiteColorSpace, NSDeviceWhiteColorSpace, NSCalibratedBlackColorSpace, NSDeviceBlackColorSpace,
          NSCalibratedRGBColorSpace, NSDeviceRGBColorSpace, NSDeviceCMYKColorSpace})
        if (name && name->isEqualToString(space))
            return space;
    return nullptr;
}

// Marked noreturn because the getters index m_components right after their check; for a pattern or
// named colour that vector is empty and the access would be out of bounds.
[[noreturn]] void noSuchComponent(const char* component, const NSString* space)
{
    NSException::raise(NSInvalidArgumentException,
                       "-%s not valid for the NSColor in %s; need to first convert colorspace.", component,
                       space->UTF8String());
}

}   // namespace

// The space pointer is stored without a retain, and the destructor does not release it; that holds
// because the constants live as long as the program. The component count must match the space's
// model, since nothing here checks it.
NSColor::NSColor(NSString* space, std::vector<CGFloat> components) : m_space(space), m_components(std::move(components))
{
}

// Gives back what the factories retained or copied, and the colour CGColor() cached.
NSColor::~NSColor()
{
    NSRelease(m_pattern);
    NSRelease(m_catalog);
    NSRelease(m_name);
    CGColorRelease(m_cgColor);
}

NSColor* NSColor::colorWithCalibratedRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return NSAutorelease(new NSColor(NSCalibratedRGBColorSpace, {red, green, blue, alpha}));
}

NSColor* NSColor::colorWithDeviceRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return NSAutorelease(new NSColor(NSDeviceRGBColorSpace, {red, green, blue, alpha}));
}

NSColor* NSColor::colorWithCalibratedWhite(CGFloat white, CGFloat alpha)
{
    return NSAutorelease(new NSColor(NSCalibratedWhiteColorSpace, {white, alpha}));
}

NSColor* NSColor::colorWithDeviceWhite(CGFloat white, CGFloat alpha)
{
    return NSAutorelease(new NSColor(NSDeviceWhiteColorSpace, {white, alpha}));
}

NSColor* NSColor::colorWithPatternImage(NSImage* image)
{
    auto* color = new NSColor(NSPatternColorSpace, {});
    color->m_pattern = NSRetain(image);
    return NSAutorelease(color);
}

NSColor* NSColor::colorWithCatalogName(const NSString* catalog, const NSString* name)
{
    // The names are copied, so a caller that later changes a mutable string does not alter the
    // colour. Nothing is looked up here: an unknown name still makes a colour, and only
    // getDrawingRGBA finds out that it has no RGB form.
    auto* color = new NSColor(NSNamedColorSpace, {});
    color->m_catalog = catalog ? catalog->copy() : nullptr;
    color->m_name = name ? name->copy() : nullptr;
    return NSAutorelease(color);
}

CGFloat NSColor::whiteComponent() const
{
    if (modelOf(m_space) != Model::White)
        noSuchComponent("whiteComponent", m_space);
    return m_components[0];
}

CGFloat NSColor::blackComponent() const
{
    if (modelOf(m_space) != Model::Black)
        noSuchComponent("blackComponent", m_space);
    return m_components[0];
}

CGFloat NSColor::redComponent() const
{
    if (modelOf(m_space) != Model::RGB)
        noSuchComponent("redComponent", m_space);
    return m_components[0];
}

CGFloat NSColor::greenComponent() const
{
    if (modelOf(m_space) != Model::RGB)
        noSuchComponent("greenComponent", m_space);
    return m_components[1];
}

CGFloat NSColor::blueComponent() const
{
    if (modelOf(m_space) != Model::RGB)
        noSuchComponent("blueComponent", m_space);
    return m_components[2];
}

CGFloat NSColor::alphaComponent() const
{
    // Alpha is last in each component layout, so back() serves two, four and five components
    // alike.
    return m_components.empty() ? 1 : m_components.back();
}

NSImage* NSColor::patternImage() const
{
    if (m_space != NSPatternColorSpace)
        noSuchComponent("patternImage", m_space);
    return m_pattern;
}

// Fills all four values whatever the outcome, so callers that ignore the result, such as CGColor
// and colorWithAlphaComponent, get opaque black rather than uninitialised numbers.
bool NSColor::getDrawingRGBA(CGFloat rgba[4]) const
{
    const std::vector<CGFloat>& c = m_components;
    switch (modelOf(m_space)) {
    case Model::White:
        rgba[0] = rgba[1] = rgba[2] = c[0];
        rgba[3] = c[1];
        return true;
    case Model::Black:
        rgba[0] = rgba[1] = rgba[2] = 1 - c[0];
        rgba[3] = c[1];
        return true;
    case Model::RGB:
        // An RGB colour holds exactly four components, which is the size of the output array.
        std::copy(c.begin(), c.end(), rgba);
        return true;
    case Model::CMYK:
        // Each ink takes away its own share of the light and black scales down what is left. Cyan
        // 0, magenta 0.5, yellow 1 and black 0.2 give red 1 × 0.8 = 0.8, green 0.5 × 0.8 = 0.4 and
        // blue 0.
        for (int i = 0; i < 3; ++i)
            rgba[i] = (1 - c[size_t(i)]) * (1 - c[3]);
        rgba[3] = c[4];
        return true;
    case Model::Other:
        break;
    }
    // The palette is asked only for the "System" catalogue, and a name it does not know falls
    // through to the black below.
    if (m_space == NSNamedColorSpace && m_catalog && m_name && m_catalog->qString() == QLatin1String("System") &&
        NSColorQt::systemColor(m_name->qString(), rgba))
        return true;
    // Written after the failed lookup, so the result is black whatever the lookup left in the
    // array.
    rgba[0] = rgba[1] = rgba[2] = 0;
    rgba[3] = 1;
    return false;
}

NSColor* NSColor::colorUsingColorSpaceName(const NSString* name) const
{
    NSString* target = constantSpace(name);
    // This comes before the same-space test, so a pattern or named colour asked for its own space
    // gives nullptr, not itself.
    if (!target)
        return nullptr;
    // Sharing the receiver is possible because a colour's value does not change after its factory
    // returns. The retain balances the autorelease.
    if (target == m_space)
        return NSAutorelease(NSRetain(const_cast<NSColor*>(this)));
    CGFloat rgba[4];
    // Pattern colours and unresolved named colours stop here; a system colour goes on with its
    // palette values.
    if (!getDrawingRGBA(rgba))
        return nullptr;
    const Model from = modelOf(m_space);
    // White and black sources use their stored level directly, so no rounding from the weighted
    // sum gets in. Other sources are weighted: pure green (0, 1, 0) becomes white 0.7152, or
    // 0.2848 in a black space.
    const double white = from == Model::White ? m_components[0]
        : from == Model::Black                ? 1.0 - m_components[0]
                                              : 0.2126 * rgba[0] + 0.7152 * rgba[1] + 0.0722 * rgba[2];
    const CGFloat alpha = rgba[3];
    switch (modelOf(target)) {
    case Model::White:
        return NSAutorelease(new NSColor(target, {static_cast<CGFloat>(white), alpha}));
    case Model::Black:
        return NSAutorelease(new NSColor(target, {static_cast<CGFloat>(1.0 - white), alpha}));
    case Model::RGB:
        // Going between calibrated and device RGB changes only the space; the numbers are carried
        // over unchanged.
        if (from == Model::RGB)
            return NSAutorelease(new NSColor(target, m_components));
        return NSAutorelease(new NSColor(target, {rgba[0], rgba[1], rgba[2], alpha}));
    case Model::CMYK: {
        // Black takes as much as the brightest channel allows, and the inks cover the rest. For
        // (0.5, 0, 0.5), k is 0.5, cyan and yellow are (1 − 0.5 − 0.5) / 0.5 = 0 and magenta is (1
        // − 0 − 0.5) / 0.5 = 1; getDrawingRGBA turns that back into the same RGB.
        const CGFloat k = 1 - std::max({rgba[0], rgba[1], rgba[2]});
        // For pure black k is 1 and the division would be by zero, so the inks are 0 and k alone
        // carries the colour.
        auto part = [k](CGFloat v) { return k >= 1 ? 0 : (1 - v - k) / (1 - k); };
        return NSAutorelease(new NSColor(target, {part(rgba[0]), part(rgba[1]), part(rgba[2]), k, alpha}));
    }
    case Model::Other:
        break;
    }
    return nullptr;
}

NSColor* NSColor::colorWithAlphaComponent(CGFloat alpha) const
{
    if (m_space == NSPatternColorSpace)
        return NSAutorelease(NSRetain(const_cast<NSColor*>(this)));
    if (m_space == NSNamedColorSpace) {
        CGFloat rgba[4];
        // The result is ignored on purpose of the fallback: a name that cannot be resolved gives
        // black with the requested alpha.
        getDrawingRGBA(rgba);
        return colorWithCalibratedRed(rgba[0], rgba[1], rgba[2], alpha);
    }
    // Pattern and named colours have returned by now, so the vector is not empty and back() is
    // valid. The space is kept, so a CMYK colour stays CMYK.
    std::vector<CGFloat> components = m_components;
    components.back() = alpha;
    return NSAutorelease(new NSColor(m_space, std::move(components)));
}

NSColor* NSColor::blendedColorWithFraction(CGFloat fraction, const NSColor* color) const
{
    CGFloat a[4], b[4];
    if (!color || !getDrawingRGBA(a) || !color->getDrawingRGBA(b))
        return nullptr;
    // Fractions outside 0 to 1 are clamped, so the mix never overshoots either colour. Alpha is
    // mixed like the other channels: red blended 0.25 towards white gives (1, 0.25, 0.25, 1), and
    // towards clearColor gives (0.75, 0, 0, 0.75).
    const CGFloat f = std::clamp<CGFloat>(fraction, 0, 1);
    auto mix = [f](CGFloat x, CGFloat y) { return x * (1 - f) + y * f; };
    return colorWithCalibratedRed(mix(a[0], b[0]), mix(a[1], b[1]), mix(a[2], b[2]), mix(a[3], b[3]));
}

NSColor* NSColor::highlightWithLevel(CGFloat level) const
{
    return blendedColorWithFraction(level, whiteColor());
}

NSColor* NSColor::shadowWithLevel(CGFloat level) const
{
    return blendedColorWithFraction(level, blackColor());
}

void NSColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const
{
    // The check precedes the writes, so when it raises none of the caller's variables have been
    // touched.
    if (modelOf(m_space) != Model::RGB)
        noSuchComponent("getRed:green:blue:alpha:", m_space);
    if (red)
        *red = m_components[0];
    if (green)
        *green = m_components[1];
    if (blue)
        *blue = m_components[2];
    if (alpha)
        *alpha = m_components[3];
}

void NSColor::getWhite(CGFloat* white, CGFloat* alpha) const
{
    if (modelOf(m_space) != Model::White)
        noSuchComponent("getWhite:alpha:", m_space);
    if (white)
        *white = m_components[0];
    if (alpha)
        *alpha = m_components[1];
}

NSInteger NSColor::numberOfComponents() const
{
    return static_cast<NSInteger>(m_components.size());
}

NSString* NSColor::catalogNameComponent() const
{
    if (m_space != NSNamedColorSpace)
        noSuchComponent("catalogNameComponent", m_space);
    return m_catalog;
}

NSString* NSColor::colorNameComponent() const
{
    if (m_space != NSNamedColorSpace)
        noSuchComponent("colorNameComponent", m_space);
    return m_name;
}

CGFloat NSColor::cyanComponent() const
{
    if (modelOf(m_space) != Model::CMYK)
        noSuchComponent("cyanComponent", m_space);
    return m_components[0];
}

CGFloat NSColor::magentaComponent() const
{
    if (modelOf(m_space) != Model::CMYK)
        noSuchComponent("magentaComponent", m_space);
    return m_components[1];
}

CGFloat NSColor::yellowComponent() const
{
    if (modelOf(m_space) != Model::CMYK)
        noSuchComponent("yellowComponent", m_space);
    return m_components[2];
}

// Built on the first call and kept until the colour is destroyed, which is why m_cgColor is
// mutable. A caller that needs it longer than the colour must retain it.
CGColorRef NSColor::CGColor() const
{
    if (!m_cgColor) {
        CGFloat rgba[4];
        getDrawingRGBA(rgba);
        if (m_space == NSPatternColorSpace && m_pattern) {
            // The image's average colour stands for it where one colour is asked for.
            CGImageRef image = m_pattern->CGImageForProposedRect(nullptr, nullptr, nullptr);
            auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
            // Drawing the whole image into a single pixel lets Core Graphics do the averaging. The
            // pixel is four bytes, red, green, blue and alpha, with colour premultiplied by alpha.
            // If the context or the image is missing, rgba keeps the black set above.
            auto one = CFRef<CGContextRef>::adopt(
                CGBitmapContextCreate(nullptr, 1, 1, 8, 4, space, kCGImageAlphaPremultipliedLast));
            if (one && image) {
                CGContextSetInterpolationQuality(one, kCGInterpolationHigh);
                CGContextDrawImage(one, CGRectMake(0, 0, 1, 1), image);
                const auto* p = static_cast<const uint8_t*>(CGBitmapContextGetData(one));
                const CGFloat a = p[3] / 255.0F;
                // Undoes the premultiplication, as rgba must be straight. A pixel of (64, 0, 0,
                // 128) has alpha 0.502 and red 0.251 / 0.502 = 0.5. A fully transparent pixel
                // would divide by zero, so its channels are set to 0.
                for (int i = 0; i < 3; ++i)
                    rgba[i] = a > 0 ? p[i] / 255.0F / a : 0;
                rgba[3] = a;
            }
        }
        m_cgColor = CGColorCreateGenericRGB(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    return m_cgColor;
}

namespace {

// Core Graphics calls this to draw one tile. The info pointer is the image that applyTo retained
// for the pattern, and the rectangle matches the bounds given to CGPatternCreate.
void drawPatternCell(void* info, CGContext* context)
{
    auto* image = static_cast<NSImage*>(info);
    const NSSize size = image->size();
    if (CGImageRef pixels = image->CGImageForProposedRect(nullptr, nullptr, nullptr))
        CGContextDrawImage(context, CGRectMake(0, 0, size.width, size.height), pixels);
}

// Balances the retain made in applyTo when the pattern is destroyed. The context may hold the
// pattern after this colour is gone, so the pattern needs its own reference to the image.
void releasePatternInfo(void* info)
{
    NSRelease(static_cast<NSImage*>(info));
}

}   // namespace

void NSColor::applyTo(bool fill, bool stroke) const
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    CGContextRef port = current ? current->graphicsPort() : nullptr;
    if (!port)
        return;
    // An image less than one unit wide or high is not tiled; it falls through to the plain path,
    // where CGColor() supplies its average.
    if (m_space == NSPatternColorSpace && m_pattern && m_pattern->size().width >= 1 && m_pattern->size().height >= 1) {
        const NSSize size = m_pattern->size();
        const CGPatternCallbacks callbacks{0, drawPatternCell, releasePatternInfo};
        // The horizontal and vertical steps equal the image size, so tiles meet without gaps or
        // overlap. The true argument marks a coloured pattern, one that brings its own colours
        // from drawPatternCell.
        auto pattern = CFRef<CGPatternRef>::adopt(
            CGPatternCreate(NSRetain(m_pattern), CGRectMake(0, 0, size.width, size.height), CGAffineTransformIdentity,
                            size.width, size.height, kCGPatternTilingConstantSpacing, true, &callbacks));
        // A coloured pattern needs a pattern space with no base space, and its only component is
        // the alpha passed below. The space must be set before the pattern, because the pattern is
        // read against the current space.
        auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreatePattern(nullptr));
        const CGFloat alpha = 1;
        if (fill) {
            CGContextSetFillColorSpace(port, space);
            CGContextSetFillPattern(port, pattern, &alpha);
        }
        if (stroke) {
            CGContextSetStrokeColorSpace(port, space);
            CGContextSetStrokePattern(port, pattern, &alpha);
        }
        return;
    }
    if (fill)
        CGContextSetFillColorWithColor(port, CGColor());
    if (stroke)
        CGContextSetStrokeColorWithColor(port, CGColor());
}

void NSColor::set() const
{
    applyTo(true, true);
}

void NSColor::setFill() const
{
    applyTo(true, false);
}

void NSColor::setStroke() const
{
    applyTo(false, true);
}

NSColor* NSColor::colorWithDeviceCyan(CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black, CGFloat alpha)
{
    return NSAutorelease(new NSColor(NSDeviceCMYKColorSpace, {cyan, magenta, yellow, black, alpha}));
}

NSColor* NSColor::colorWithCGColor(CGColorRef color)
{
    // A pattern has no component values to read, so it is refused before the space is examined.
    if (!color || CGColorGetPattern(color))
        return nullptr;
    // A monochrome colour's first component is its grey level, so it stays a white colour and
    // whiteComponent works on it. Other models are reduced to RGBA.
    if (CGColorSpaceGetModel(CGColorGetColorSpace(color)) == kCGColorSpaceModelMonochrome)
        return colorWithCalibratedWhite(CGColorGetComponents(color)[0], CGColorGetAlpha(color));
    CGFloat rgba[4];
    color->getRGBA(rgba);
    return colorWithCalibratedRed(rgba[0], rgba[1], rgba[2], rgba[3]);
}

#define PF_WHITE_COLOR(method, white, alpha)                                                                           \
    NSColor* NSColor::method()                                                                                         \
    {                                                                                                                  \
        return colorWithCalibratedWhite(white, alpha);                                                                 \
    }
#define PF_RGB_COLOR(method, red, green, blue)                                                                         \
    NSColor* NSColor::method()                                                                                         \
    {                                                                                                                  \
        return colorWithCalibratedRed(red, green, blue, 1);                                                            \
    }
// The method's own name becomes the catalogue colour name, so it must match a name the palette
// knows: renaming such a method also changes what getDrawingRGBA looks up.
#define PF_SYSTEM_COLOR(method)                                                                                        \
    NSColor* NSColor::method()                                                                                         \
    {                                                                                                                  \
        return colorWithCatalogName("System"_ns, #method ""_ns);                                                       \
    }

// Each call makes a new object, so compare standard colours with isEqual, not by address.
PF_WHITE_COLOR(blackColor, 0, 1)
PF_WHITE_COLOR(darkGrayColor, 1.0F / 3, 1)
PF_WHITE_COLOR(grayColor, 0.5F, 1)
PF_WHITE_COLOR(lightGrayColor, 2.0F / 3, 1)
PF_WHITE_COLOR(whiteColor, 1, 1)
PF_WHITE_COLOR(clearColor, 0, 0)
PF_RGB_COLOR(redColor, 1, 0, 0)
PF_RGB_COLOR(greenColor, 0, 1, 0)
PF_RGB_COLOR(blueColor, 0, 0, 1)
PF_RGB_COLOR(cyanColor, 0, 1, 1)
PF_RGB_COLOR(yellowColor, 1, 1, 0)
PF_RGB_COLOR(magentaColor, 1, 0, 1)
PF_RGB_COLOR(orangeColor, 1, 0.5F, 0)
PF_RGB_COLOR(purpleColor, 0.5F, 0, 0.5F)
PF_RGB_COLOR(brownColor, 0.6F, 0.4F, 0.2F)
PF_SYSTEM_COLOR(controlColor)
PF_SYSTEM_COLOR(controlBackgroundColor)
PF_SYSTEM_COLOR(controlTextColor)
PF_SYSTEM_COLOR(disabledControlTextColor)
PF_SYSTEM_COLOR(textColor)
PF_SYSTEM_COLOR(textBackgroundColor)
PF_SYSTEM_COLOR(selectedTextColor)
PF_SYSTEM_COLOR(selectedTextBackgroundColor)
PF_SYSTEM_COLOR(selectedControlColor)
PF_SYSTEM_COLOR(selectedControlTextColor)
PF_SYSTEM_COLOR(alternateSelectedControlColor)
PF_SYSTEM_COLOR(alternateSelectedControlTextColor)
PF_SYSTEM_COLOR(secondarySelectedControlColor)
PF_SYSTEM_COLOR(windowBackgroundColor)
PF_SYSTEM_COLOR(windowFrameColor)
PF_SYSTEM_COLOR(gridColor)
PF_SYSTEM_COLOR(headerColor)
PF_SYSTEM_COLOR(headerTextColor)
PF_SYSTEM_COLOR(highlightColor)
PF_SYSTEM_COLOR(shadowColor)
PF_SYSTEM_COLOR(keyboardFocusIndicatorColor)

BOOL NSColor::isEqual(const NSObject* other) const
{
    auto* color = dynamic_cast<const NSColor*>(other);
    // Equality is exact: device white 1 differs from calibrated white 1, components are compared
    // without tolerance, and pattern colours match only when they share the same image object.
    if (!color || color->m_space != m_space || color->m_components != m_components || color->m_pattern != m_pattern)
        return NO;
    auto same = [](const NSString* a, const NSString* b) { return a == b || (a && b && a->isEqualToString(b)); };
    return same(m_catalog, color->m_catalog) && same(m_name, color->m_name);
}

// Leaves out the image and the names, which is allowed because equal colours still hash alike. The
// cost is that pattern colours all share one hash, and so do named colours.
NSUInteger NSColor::hash() const
{
    NSUInteger value = m_space->hash();
    for (CGFloat component : m_components)
        value = value * 31 + std::hash<CGFloat>()(component);
    return value;
}

NSString* NSColor::copyDescription() const
{
    std::string text = m_space->UTF8String();
    for (CGFloat component : m_components)
        text += " " + std::to_string(component);
    return new NSString(QString::fromStdString(text));
}
