// Pixel tests: RGBA bitmap contexts, pixels read in device space (y from the
// bottom), and whole images compared with reference PNGs in
// tests/fixtures/drawing (PENDRELS_UPDATE_FIXTURES=1 writes them instead).
// PENDRELS_KEEP_TEST_IMAGES=<folder> also saves each compared image there.
#pragma once

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/ImageIO.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace PixelTest {

struct RGBA {
    int r, g, b, a;
    bool operator==(const RGBA&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RGBA& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// +1: premultiplied RGBA, cleared.
inline CGContextRef makeContext(size_t width, size_t height)
{
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    return CGBitmapContextCreate(nullptr, width, height, 8, width * 4, space, kCGImageAlphaPremultipliedLast);
}

// The pixel at device (x, y): y counts from the bottom row up.
inline RGBA pixel(CGContextRef context, size_t x, size_t y)
{
    const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(context));
    const size_t row = CGBitmapContextGetHeight(context) - 1 - y;
    const uint8_t* p = data + row * CGBitmapContextGetBytesPerRow(context) + x * 4;
    return RGBA{p[0], p[1], p[2], p[3]};
}

inline bool near(const RGBA& a, const RGBA& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
        std::abs(a.a - b.a) <= tolerance;
}

inline CFURLRef fileURL(const std::string& path)
{
    return NSURL::fileURLWithPath(NSString::stringWithUTF8String(path.c_str()));
}

inline bool savePNG(CGImageRef image, const std::string& path)
{
    auto destination =
        CFRef<CGImageDestinationRef>::adopt(CGImageDestinationCreateWithURL(fileURL(path), kUTTypePNG, 1, nullptr));
    if (!destination)
        return false;
    CGImageDestinationAddImage(destination, image, nullptr);
    return CGImageDestinationFinalize(destination);
}

// +1: the PNG drawn into a new RGBA context of its size; nil when it does not load.
inline CGContextRef loadIntoContext(const std::string& path)
{
    auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithURL(fileURL(path), nullptr));
    auto image = CFRef<CGImageRef>::adopt(source ? CGImageSourceCreateImageAtIndex(source, 0, nullptr) : nullptr);
    if (!image)
        return nullptr;
    CGContextRef context = makeContext(CGImageGetWidth(image), CGImageGetHeight(image));
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))),
                       image);
    return context;
}

// Compares the context's pixels with the reference image; at most `tolerance`
// per channel, and at most `strayPixels` pixels beyond it.
inline void expectMatchesReference(CGContextRef context, const std::string& name, int tolerance = 3,
                                   size_t strayPixels = 0)
{
    SCOPED_TRACE(name);
    auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(context));
    if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_IMAGES"))
        savePNG(image, std::string(keep) + "/" + name);
    const std::string reference = TestEnvironment::fixturePath("drawing/" + name);
    if (std::getenv("PENDRELS_UPDATE_FIXTURES")) {
        ASSERT_TRUE(savePNG(image, reference));
        return;
    }
    auto expected = CFRef<CGContextRef>::adopt(loadIntoContext(reference));
    ASSERT_TRUE(expected) << "missing reference " << reference;
    const size_t width = CGBitmapContextGetWidth(context), height = CGBitmapContextGetHeight(context);
    ASSERT_EQ(CGBitmapContextGetWidth(expected), width);
    ASSERT_EQ(CGBitmapContextGetHeight(expected), height);
    size_t stray = 0;
    RGBA firstGot{}, firstWanted{};
    size_t firstX = 0, firstY = 0;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const RGBA got = pixel(context, x, y), wanted = pixel(expected, x, y);
            if (!near(got, wanted, tolerance) && stray++ == 0) {
                firstGot = got;
                firstWanted = wanted;
                firstX = x;
                firstY = y;
            }
        }
    }
    EXPECT_LE(stray, strayPixels) << "first difference at (" << firstX << ", " << firstY << "): " << firstGot
                                  << " instead of " << firstWanted;
}

}   // namespace PixelTest
