// Shared by the text tests: DejaVu fonts (the install script installs them),
// bitmap contexts made current as AppKit contexts, and ink measurements.
#pragma once

#include "PixelTestSupport.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"

#include <gtest/gtest.h>

namespace TextTest {

inline NSFont* sans(double size)
{
    return NSFont::fontWithName("DejaVuSans"_ns, size);
}

#define REQUIRE_TEXT_FONTS()                                                                                           \
    if (!TextTest::sans(12))                                                                                           \
    GTEST_SKIP() << "DejaVu fonts are not installed"

// Makes an AppKit context over the bitmap current for the scope; `flipped`
// also flips the bitmap's CTM, as a flipped view's context is.
class CurrentContext {
public:
    CurrentContext(CGContextRef bitmap, bool flipped)
    {
        NSGraphicsContext::saveCurrentGraphicsState();
        if (flipped) {
            CGContextTranslateCTM(bitmap, 0, CGFloat(CGBitmapContextGetHeight(bitmap)));
            CGContextScaleCTM(bitmap, 1, -1);
        }
        NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(bitmap, flipped));
    }
    ~CurrentContext() { NSGraphicsContext::restoreCurrentGraphicsState(); }
};

// The box of the pixels whose alpha is above the threshold, in device pixels
// with y counted from the top; empty when nothing is drawn.
struct Ink {
    int left = 0, top = 0, right = -1, bottom = -1;   // inclusive
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

inline Ink inkOf(CGContextRef context, int threshold = 40)
{
    Ink ink;
    const int width = int(CGBitmapContextGetWidth(context)), height = int(CGBitmapContextGetHeight(context));
    bool found = false;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            if (PixelTest::pixel(context, size_t(x), size_t(height - 1 - row)).a > threshold) {
                if (!found) {
                    ink = Ink{x, row, x, row};
                    found = true;
                }
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, row);
                ink.bottom = std::max(ink.bottom, row);
            }
    return ink;
}

inline NSDictionary* attributes(NSFont* font, NSColor* color)
{
    return NSDictionary::dictionary({{NSFontAttributeName, font}, {NSForegroundColorAttributeName, color}});
}

}   // namespace TextTest
