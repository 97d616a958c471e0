#include "Platform/AppKit/NSColor.h"

#include "Platform/AppKit/NSImage.h"

#include <functional>

NS_DEFINE_CLASS(NSColor, NSObject)

NSString* const NSCalibratedWhiteColorSpace = "NSCalibratedWhiteColorSpace"_ns;
NSString* const NSDeviceWhiteColorSpace = "NSDeviceWhiteColorSpace"_ns;
NSString* const NSCalibratedBlackColorSpace = "NSCalibratedBlackColorSpace"_ns;
NSString* const NSDeviceBlackColorSpace = "NSDeviceBlackColorSpace"_ns;
NSString* const NSCalibratedRGBColorSpace = "NSCalibratedRGBColorSpace"_ns;
NSString* const NSDeviceRGBColorSpace = "NSDeviceRGBColorSpace"_ns;
NSString* const NSPatternColorSpace = "NSPatternColorSpace"_ns;
NSString* const NSNamedColorSpace = "NSNamedColorSpace"_ns;

namespace {

enum class Model { White, Black, RGB, Other };

Model modelOf(const NSString* space)
{
    if (space == NSCalibratedWhiteColorSpace || space == NSDeviceWhiteColorSpace)
        return Model::White;
    if (space == NSCalibratedBlackColorSpace || space == NSDeviceBlackColorSpace)
        return Model::Black;
    if (space == NSCalibratedRGBColorSpace || space == NSDeviceRGBColorSpace)
        return Model::RGB;
    return Model::Other;
}

// The constant of that name, so spaces compare by address.
NSString* constantSpace(const NSString* name)
{
    for (NSString* space : {NSCalibratedWhiteColorSpace, NSDeviceWhiteColorSpace, NSCalibratedBlackColorSpace,
                            NSDeviceBlackColorSpace, NSCalibratedRGBColorSpace, NSDeviceRGBColorSpace})
        if (name && name->isEqualToString(space))
            return space;
    return nullptr;
}

[[noreturn]] void noSuchComponent(const char* component, const NSString* space)
{
    NSException::raise(NSInvalidArgumentException,
                       "-%s not valid for the NSColor in %s; need to first convert colorspace.", component,
                       space->UTF8String());
}

}   // namespace

NSColor::NSColor(NSString* space, std::vector<CGFloat> components) : m_space(space), m_components(std::move(components))
{
}

NSColor::~NSColor()
{
    NSRelease(m_pattern);
    NSRelease(m_catalog);
    NSRelease(m_name);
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
    return m_components.empty() ? 1 : m_components.back();
}

NSImage* NSColor::patternImage() const
{
    if (m_space != NSPatternColorSpace)
        noSuchComponent("patternImage", m_space);
    return m_pattern;
}

NSColor* NSColor::colorUsingColorSpaceName(const NSString* name) const
{
    NSString* target = constantSpace(name);
    const Model from = modelOf(m_space);
    if (!target || from == Model::Other)
        return nullptr;
    if (target == m_space)
        return NSAutorelease(NSRetain(const_cast<NSColor*>(this)));
    double white = 0;
    switch (from) {
    case Model::White:
        white = m_components[0];
        break;
    case Model::Black:
        white = 1.0 - m_components[0];
        break;
    case Model::RGB:
        white = 0.2126 * m_components[0] + 0.7152 * m_components[1] + 0.0722 * m_components[2];
        break;
    case Model::Other:
        break;
    }
    const CGFloat alpha = alphaComponent();
    switch (modelOf(target)) {
    case Model::White:
        return NSAutorelease(new NSColor(target, {static_cast<CGFloat>(white), alpha}));
    case Model::Black:
        return NSAutorelease(new NSColor(target, {static_cast<CGFloat>(1.0 - white), alpha}));
    case Model::RGB:
        if (from == Model::RGB)
            return NSAutorelease(new NSColor(target, m_components));
        return NSAutorelease(new NSColor(
            target, {static_cast<CGFloat>(white), static_cast<CGFloat>(white), static_cast<CGFloat>(white), alpha}));
    case Model::Other:
        break;
    }
    return nullptr;
}

BOOL NSColor::isEqual(const NSObject* other) const
{
    auto* color = dynamic_cast<const NSColor*>(other);
    if (!color || color->m_space != m_space || color->m_components != m_components || color->m_pattern != m_pattern)
        return NO;
    auto same = [](const NSString* a, const NSString* b) { return a == b || (a && b && a->isEqualToString(b)); };
    return same(m_catalog, color->m_catalog) && same(m_name, color->m_name);
}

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
