#include "Platform/AppKit/NSImage.h"

#include "Platform/CoreGraphics/CGBitmapContext.h"

#include <cmath>

NS_DEFINE_CLASS(NSImage, NSObject)

namespace {

size_t pixels(CGFloat extent)
{
    return extent > 0 && std::isfinite(extent) ? static_cast<size_t>(std::ceil(extent)) : 0;
}

CGContextRef createBitmap(NSSize size)
{
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    return CGBitmapContextCreate(nullptr, pixels(size.width), pixels(size.height), 8, 0, space,
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
}

}   // namespace

NSImage::NSImage(NSSize size) : m_size(size) {}

NSImage::NSImage(CGImageRef image, NSSize size) : m_size(size), m_image(CGImageRetain(image))
{
    if (m_size.width == 0 && m_size.height == 0)
        m_size =
            CGSizeMake(static_cast<CGFloat>(CGImageGetWidth(image)), static_cast<CGFloat>(CGImageGetHeight(image)));
}

NSImage::~NSImage()
{
    if (m_focus)
        unlockFocus();
    CGImageRelease(m_image);
}

void NSImage::lockFocusFlipped(BOOL flipped)
{
    if (m_focus)
        return;
    m_focus = createBitmap(m_size);
    if (!m_focus)
        return;
    const CGFloat height = static_cast<CGFloat>(CGBitmapContextGetHeight(m_focus));
    if (m_image)
        CGContextDrawImage(m_focus, CGRectMake(0, 0, m_size.width, m_size.height), m_image);
    if (flipped) {
        CGContextTranslateCTM(m_focus, 0, height);
        CGContextScaleCTM(m_focus, 1, -1);
    }
    NSGraphicsContext::saveCurrentGraphicsState();
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(m_focus, flipped));
}

void NSImage::unlockFocus()
{
    if (!m_focus)
        return;
    CGImageRef drawn = CGBitmapContextCreateImage(m_focus);
    CGImageRelease(m_image);
    m_image = drawn;
    NSGraphicsContext::restoreCurrentGraphicsState();
    CGContextRelease(m_focus);
    m_focus = nullptr;
}

CGImageRef NSImage::CGImageForProposedRect(NSRect*, NSGraphicsContext*, const NSDictionary*)
{
    if (!m_image) {
        CGContextRef blank = createBitmap(m_size);
        if (!blank)
            return nullptr;
        m_image = CGBitmapContextCreateImage(blank);
        CGContextRelease(blank);
    }
    return m_image;
}
