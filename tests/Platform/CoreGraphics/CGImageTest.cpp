/*
 * Checks how images are built from raw bytes, cropped and copied, and how bitmap contexts accept
 * layouts and draw into memory. Image tests wrap a byte vector in a data provider, create an image
 * from it and read the bytes back through the image's own provider. Context tests try a table of
 * layouts, then draw into a caller's buffer and take an image from it. Rows are stored top first,
 * while context drawing counts y from the bottom, and the expected byte offsets rely on that.
 */
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(CGImageTest, LayoutsCopyTheProvidersBytes)
{
    // Four pixels of four bytes make two rows of 8. The last has colour 10, 20, 30 with alpha 0,
    // which premultiplying would turn into zeros, so the byte comparison below would catch it.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 0};
    auto rgb = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    // No release callback is given, so the vector keeps ownership of the bytes; it is declared
    // first and therefore outlives the provider.
    auto provider =
        CFRef<CGDataProviderRef>::adopt(CGDataProviderCreateWithData(nullptr, rgba.data(), rgba.size(), nullptr));
    auto image = CFRef<CGImageRef>::adopt(
        CGImageCreate(2, 2, 8, 32, 8, rgb, kCGImageAlphaLast, provider, nullptr, true, kCGRenderingIntentDefault));
    ASSERT_TRUE(image);
    EXPECT_EQ(CGImageGetWidth(image), 2u);
    EXPECT_EQ(CGImageGetHeight(image), 2u);
    EXPECT_EQ(CGImageGetBitsPerPixel(image), 32u);
    EXPECT_EQ(CGImageGetAlphaInfo(image), kCGImageAlphaLast);
    auto bytes = CFRef<CFDataRef>::adopt(CGDataProviderCopyData(CGImageGetDataProvider(image)));
    ASSERT_EQ(CFDataGetLength(bytes), 16);
    EXPECT_EQ(std::memcmp(CFDataGetBytePtr(bytes), rgba.data(), 16), 0) << "straight alpha is kept as it is";

    // Layouts without a form of their own, a short provider, a zero size.
    EXPECT_FALSE(CGImage::classObject() == nullptr);
    EXPECT_EQ(
        CGImageCreate(2, 2, 16, 64, 16, rgb, kCGImageAlphaLast, provider, nullptr, true, kCGRenderingIntentDefault),
        nullptr);
    EXPECT_EQ(CGImageCreate(2, 2, 8, 32, 8, rgb, kCGImageAlphaPremultipliedFirst, provider, nullptr, true,
                            kCGRenderingIntentDefault),
              nullptr)
        << "alpha first in big-endian order has no layout here";
    // Three rows of 12 bytes need 36, but the provider holds 16.
    EXPECT_EQ(
        CGImageCreate(3, 3, 8, 32, 12, rgb, kCGImageAlphaLast, provider, nullptr, true, kCGRenderingIntentDefault),
        nullptr);
    EXPECT_EQ(CGImageCreate(0, 2, 8, 32, 8, rgb, kCGImageAlphaLast, provider, nullptr, true, kCGRenderingIntentDefault),
              nullptr);
}

TEST(CGImageTest, PartsCountFromTheTopLeft)
{
    // A 4 x 2 image: the top row red, the bottom row blue.
    std::vector<uint8_t> pixels;
    // Pixels are appended row by row, 4 * 4 = 16 bytes each, matching the row length passed to the
    // image.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), {uint8_t(y == 0 ? 255 : 0), 0, uint8_t(y == 0 ? 0 : 255), 255});
    auto rgb = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    auto provider =
        CFRef<CGDataProviderRef>::adopt(CGDataProviderCreateWithData(nullptr, pixels.data(), pixels.size(), nullptr));
    auto image = CFRef<CGImageRef>::adopt(CGImageCreate(4, 2, 8, 32, 16, rgb, kCGImageAlphaPremultipliedLast, provider,
                                                        nullptr, true, kCGRenderingIntentDefault));
    // The crop covers x 1 to 3.5, which widens to 1 to 4 and gives three columns.
    auto top = CFRef<CGImageRef>::adopt(CGImageCreateWithImageInRect(image, CGRectMake(1, 0, 2.5F, 1)));
    ASSERT_TRUE(top);
    EXPECT_EQ(CGImageGetWidth(top), 3u) << "the rectangle is made integral";
    EXPECT_EQ(CGImageGetHeight(top), 1u);
    auto bytes = CFRef<CFDataRef>::adopt(CGDataProviderCopyData(CGImageGetDataProvider(top)));
    EXPECT_EQ(CFDataGetBytePtr(bytes)[0], 255) << "row 0 is the top row";
    // The rectangle lies wholly outside the 4 x 2 image, so there is nothing to crop and no image
    // is made.
    EXPECT_EQ(CGImageCreateWithImageInRect(image, CGRectMake(10, 10, 2, 2)), nullptr);
    auto copy = CFRef<CGImageRef>::adopt(CGImageCreateCopy(image));
    EXPECT_EQ(CGImageGetBytesPerRow(copy), 16u);
}

TEST(CGImageTest, BitmapContextsRefuseWhatTheyCannotDraw)
{
    auto rgb = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    auto gray = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceGray());
    struct Case {
        const char* what;
        size_t width, height, bpc, bytesPerRow;
        // Not retained by the table; rgb and gray above hold the references while the cases run.
        CGColorSpaceRef space;
        CGBitmapInfo info;
        bool made;
    };
    // Ten RGBA pixels need 40 bytes a row, so 39 is refused. The 100000 x 1 case needs only
    // 400,000 bytes, so its refusal comes from the width and not from the memory needed.
    const Case cases[] = {
        {"RGBA premultiplied last", 10, 5, 8, 40, rgb, kCGImageAlphaPremultipliedLast, true},
        {"BGRA premultiplied first", 10, 5, 8, 0, rgb, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
         true},
        {"RGB skipping the last byte", 10, 5, 8, 0, rgb, kCGImageAlphaNoneSkipLast, true},
        {"grey, one byte a pixel", 10, 5, 8, 10, gray, kCGImageAlphaNone, true},
        {"alpha only", 10, 5, 8, 0, nullptr, kCGImageAlphaOnly, true},
        {"straight alpha", 10, 5, 8, 40, rgb, kCGImageAlphaLast, false},
        {"RGB in one byte a pixel", 10, 5, 8, 10, rgb, kCGImageAlphaNone, false},
        {"16 bits a component", 10, 5, 16, 80, rgb, kCGImageAlphaPremultipliedLast, false},
        {"zero width", 0, 5, 8, 0, rgb, kCGImageAlphaPremultipliedLast, false},
        {"too few bytes a row", 10, 5, 8, 39, rgb, kCGImageAlphaPremultipliedLast, false},
        {"absurdly wide", 100000, 1, 8, 0, rgb, kCGImageAlphaPremultipliedLast, false},
        {"absurdly large", 30000, 30000, 8, 0, rgb, kCGImageAlphaPremultipliedLast, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto context = CFRef<CGContextRef>::adopt(
            CGBitmapContextCreate(nullptr, c.width, c.height, c.bpc, c.bytesPerRow, c.space, c.info));
        EXPECT_EQ(bool(context), c.made);
        // A row length of 0 leaves the choice to the context, so only an explicit length can be
        // compared.
        if (context && c.bytesPerRow) {
            EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), c.bytesPerRow);
        }
    }
}

TEST(CGImageTest, ContextsDrawIntoTheCallersBufferAndReleaseIt)
{
    // The filler value 7 shows which bytes drawing has left alone.
    std::vector<uint8_t> buffer(4 * 3 * 2, 7);
    // Static storage lets the callback name the counter without capturing it; a capturing lambda
    // would not convert to a C function pointer.
    static int released = 0;
    auto rgb = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    // Held as a raw pointer so that the release happens at a chosen line and the counter can be
    // read right after it.
    CGContextRef context = CGBitmapContextCreateWithData(
        buffer.data(), 3, 2, 8, 12, rgb, kCGImageAlphaPremultipliedLast,
        [](void* info, void* data) {
            EXPECT_EQ(info, &released);
            EXPECT_NE(data, nullptr);
            ++released;
        },
        &released);
    ASSERT_TRUE(context);
    EXPECT_EQ(CGBitmapContextGetData(context), buffer.data());
    EXPECT_EQ(buffer[0], 7) << "the caller's bytes are not cleared";
    CGContextSetRGBFillColor(context, 0, 1, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 1, 1));
    // Device (0, 0) is the first pixel of the last row.
    EXPECT_EQ(buffer[12 + 1], 255);
    // With 12 bytes a row the last row starts at byte 12, so its first pixel has green at 13 and
    // alpha at 15.
    EXPECT_EQ(buffer[12 + 3], 255);
    auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(context));
    // Fills the whole buffer after the image was taken. Shared pixels would now read red 0 at byte
    // 0, where the first fill had left 7.
    CGContextFillRect(context, CGRectMake(0, 0, 3, 2));
    auto bytes = CFRef<CFDataRef>::adopt(CGDataProviderCopyData(CGImageGetDataProvider(image)));
    EXPECT_EQ(CFDataGetBytePtr(bytes)[0], 7) << "the image is a copy of the pixels at the time";
    CGContextRelease(context);
    // The image is still alive here, yet the callback has run once: it follows the context's last
    // release and does not wait for images made from it.
    EXPECT_EQ(released, 1);
}
