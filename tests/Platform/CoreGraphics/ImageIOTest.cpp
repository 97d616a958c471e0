/*
 * Checks that images written as PNG, TIFF and JPEG can be read back, mostly through one small
 * sample picture with a red top and a half transparent blue bottom. A test encodes the sample into
 * memory or a file, opens the result as an image source and compares type, size or pixels; the
 * pixels are read by drawing the decoded image into a fresh bitmap. Failure is part of the
 * contract too: truncated data, unusable URLs and unsupported types must come back as null. Create
 * and copy calls hand over a reference, which is adopted into a CFRef or released by hand.
 */
#include "Platform/CoreGraphics/ImageIO.h"
#include "PixelTestSupport.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <fstream>

using PixelTest::pixel;
using PixelTest::RGBA;

namespace {

// +1: 8 x 6, red above, translucent blue below (a quarter of its rows).
CGImageRef sampleImage()
{
    // y counts from the bottom, so the first fill covers rows 0 and 1 and the second rows 2 to 5.
    // The two colours tell a flipped image from an upright one, and the 0.5 alpha shows whether a
    // format keeps transparency.
    CFRef<CGContextRef> context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(8, 6));
    CGContextSetRGBFillColor(context, 0, 0, 1, 0.5F);
    CGContextFillRect(context, CGRectMake(0, 0, 8, 2));
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 2, 8, 4));
    return CGBitmapContextCreateImage(context);
}

// Redraws the image at its own size into a new bitmap context, because pixel() reads contexts and
// not images. The returned CFRef owns that context.
CFRef<CGContextRef> drawn(CGImageRef image)
{
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(CGImageGetWidth(image), CGImageGetHeight(image)));
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))),
                       image);
    return context;
}

// Returns the encoded bytes as a +1 reference, or null if no destination can be made for the type
// or finalizing fails; both of those paths release the buffer first. The bytes are complete only
// once CGImageDestinationFinalize has succeeded.
CFDataRef encode(CGImageRef image, CFStringRef type, CFDictionaryRef properties = nullptr)
{
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    auto destination = CFRef<CGImageDestinationRef>::adopt(CGImageDestinationCreateWithData(data, type, 1, nullptr));
    if (!destination) {
        CFRelease(data);
        return nullptr;
    }
    CGImageDestinationAddImage(destination, image, properties);
    if (!CGImageDestinationFinalize(destination)) {
        CFRelease(data);
        return nullptr;
    }
    return data;
}

// Returns the first image as a +1 reference. Null means either that no source could be made or
// that the source gave no image; callers can't tell the two apart.
CGImageRef decode(CFDataRef data)
{
    auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(data, nullptr));
    return source ? CGImageSourceCreateImageAtIndex(source, 0, nullptr) : nullptr;
}

}   // namespace

TEST(ImageIOTest, RoundTripsThroughDataAndFiles)
{
    auto image = CFRef<CGImageRef>::adopt(sampleImage());
    struct Case {
        const char* name;
        CFStringRef type;
        const char* extension;
        bool keepsAlpha;
        int tolerance;
    };
    // JPEG is lossy and stores no alpha, so it gets a tolerance of 40 and its translucent rows
    // aren't compared; the other two formats get a tolerance of 1.
    const Case cases[] = {
        {"PNG", kUTTypePNG, "png", true, 1},
        {"TIFF", kUTTypeTIFF, "tiff", true, 1},
        {"JPEG", kUTTypeJPEG, "jpg", false, 40},
    };
    const std::string folder = TestEnvironment::makeTemporaryFolder("imageio");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = CFRef<CFDataRef>::adopt(encode(image, c.type));
        ASSERT_TRUE(data) << "no encoder (for TIFF: the Qt image formats plugins)";
        auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(data, nullptr));
        ASSERT_TRUE(CGImageSourceGetType(source));
        EXPECT_TRUE(CFEqual(CGImageSourceGetType(source), c.type));
        EXPECT_EQ(CGImageSourceGetCount(source), 1u);
        EXPECT_EQ(CGImageSourceGetStatus(source), kCGImageStatusComplete);
        auto decoded = CFRef<CGImageRef>::adopt(CGImageSourceCreateImageAtIndex(source, 0, nullptr));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(CGImageGetWidth(decoded), 8u);
        EXPECT_EQ(CGImageGetHeight(decoded), 6u);
        EXPECT_EQ(CGImageSourceCreateImageAtIndex(source, 1, nullptr), nullptr) << "one image only";
        auto pixels = drawn(decoded);
        EXPECT_TRUE(PixelTest::near(pixel(pixels, 3, 5), (RGBA{255, 0, 0, 255}), c.tolerance))
            << pixel(pixels, 3, 5) << ": the top stays at the top";
        if (c.keepsAlpha) {
            // Colours are premultiplied: alpha 0.5 is 127.5, about 128, and full blue times that
            // alpha is 128 as well.
            EXPECT_TRUE(PixelTest::near(pixel(pixels, 3, 0), (RGBA{0, 0, 128, 128}), c.tolerance))
                << pixel(pixels, 3, 0);
        }

        const std::string path = folder + "/image." + c.extension;
        auto destination = CFRef<CGImageDestinationRef>::adopt(
            CGImageDestinationCreateWithURL(PixelTest::fileURL(path), c.type, 1, nullptr));
        ASSERT_TRUE(destination);
        // A destination without an image must refuse to finalize. The file is then written through
        // a second destination for the same path, so the test doesn't depend on whether the
        // refused one could still be used.
        EXPECT_FALSE(CGImageDestinationFinalize(destination)) << "nothing added yet";
        auto again = CFRef<CGImageDestinationRef>::adopt(
            CGImageDestinationCreateWithURL(PixelTest::fileURL(path), c.type, 1, nullptr));
        CGImageDestinationAddImage(again, image, nullptr);
        ASSERT_TRUE(CGImageDestinationFinalize(again));
        auto fromFile = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithURL(PixelTest::fileURL(path), nullptr));
        ASSERT_TRUE(fromFile);
        auto reread = CFRef<CGImageRef>::adopt(CGImageSourceCreateImageAtIndex(fromFile, 0, nullptr));
        ASSERT_TRUE(reread);
        EXPECT_TRUE(PixelTest::near(pixel(drawn(reread), 3, 5), (RGBA{255, 0, 0, 255}), c.tolerance));
        // The properties come from the source and not from the decoded image, so the width is
        // checked here by a separate route.
        auto properties = CFRef<CFDictionaryRef>::adopt(CGImageSourceCopyPropertiesAtIndex(fromFile, 0, nullptr));
        long width = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(properties, kCGImagePropertyPixelWidth)),
                         kCFNumberLongType, &width);
        EXPECT_EQ(width, 8);
    }
}

// Encodes the same picture at quality 0.05 and without properties and compares just the byte
// counts. If the property were ignored, both results would be equally long and the strict
// comparison would fail.
TEST(ImageIOTest, JPEGQualityIsAProperty)
{
    auto image = CFRef<CGImageRef>::adopt(sampleImage());
    auto low = CFRef<CFMutableDictionaryRef>::adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    const double quality = 0.05;
    // The dictionary holds objects, so the quality goes in as a CFNumber; with the kCFType
    // callbacks the dictionary retains it.
    auto number = CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberDoubleType, &quality));
    CFDictionarySetValue(low, kCGImageDestinationLossyCompressionQuality, number.get());
    auto small = CFRef<CFDataRef>::adopt(encode(image, kUTTypeJPEG, low));
    auto normal = CFRef<CFDataRef>::adopt(encode(image, kUTTypeJPEG));
    ASSERT_TRUE(small && normal);
    EXPECT_LT(CFDataGetLength(small), CFDataGetLength(normal));
}

TEST(ImageIOTest, CorruptTruncatedAndEmptyDataGiveNil)
{
    auto image = CFRef<CGImageRef>::adopt(sampleImage());
    for (CFStringRef type : {kUTTypePNG, kUTTypeJPEG, kUTTypeTIFF}) {
        SCOPED_TRACE(type->UTF8String());
        auto data = CFRef<CFDataRef>::adopt(encode(image, type));
        ASSERT_TRUE(data);
        const CFIndex length = CFDataGetLength(data);
        // Half the data still starts like a proper file, so a decoder that handed out the rows it
        // managed to read would fail this check.
        auto half = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, CFDataGetBytePtr(data), length / 2));
        EXPECT_EQ(decode(half), nullptr) << "truncated";
        std::vector<UInt8> scrambled(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + length);
        // The first 16 bytes stay intact so that the format can still be recognised by its leading
        // bytes. From there on every third byte (16, 19, 22 and so on) is changed, which takes the
        // decoder into damaged content.
        for (size_t i = 16; i < scrambled.size(); i += 3)
            scrambled[i] ^= 0x5A;
        auto corrupt = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, scrambled.data(), CFIndex(scrambled.size())));
        CGImageRef garbled = decode(corrupt);
        if (garbled)   // a decoder may still make a picture of it; it must not crash
            CGImageRelease(garbled);
    }
    auto empty = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, nullptr, 0));
    EXPECT_EQ(decode(empty), nullptr);
    // The length of 12 leaves out the terminating zero.
    auto text = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("not an image"), 12));
    EXPECT_EQ(decode(text), nullptr);
    // Asked directly, a source on unrecognised data must report no images and no type.
    auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(text, nullptr));
    EXPECT_EQ(CGImageSourceGetCount(source), 0u);
    EXPECT_EQ(CGImageSourceGetType(source), nullptr);

    const std::string folder = TestEnvironment::makeTemporaryFolder("bad");
    TestEnvironment::writeFile(folder + "/zero.png", "");
    // Two outcomes are accepted for an empty file: no source at all, or a source that gives no
    // image. For a missing file and for an https URL, making the source must already fail.
    auto zero =
        CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithURL(PixelTest::fileURL(folder + "/zero.png"), nullptr));
    EXPECT_EQ(zero ? CGImageSourceCreateImageAtIndex(zero, 0, nullptr) : nullptr, nullptr);
    EXPECT_EQ(CGImageSourceCreateWithURL(PixelTest::fileURL(folder + "/missing.png"), nullptr), nullptr);
    EXPECT_EQ(CGImageSourceCreateWithURL(NSURL::URLWithString("https://example.invalid/a.png"_ns), nullptr), nullptr);
}

// The same picture from a data provider and from a data URL, base64 or
// percent-encoded; a malformed data URL gives nil.
TEST(ImageIOTest, SourcesFromDataProvidersAndDataURLs)
{
    auto image = CFRef<CGImageRef>::adopt(sampleImage());
    auto png = CFRef<CFDataRef>::adopt(encode(image, kUTTypePNG));
    ASSERT_TRUE(png);
    const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(png)), qsizetype(CFDataGetLength(png)));
    auto provider = CFRef<CGDataProviderRef>::adopt(CGDataProviderCreateWithCFData(png));
    struct Case {
        const char* what;
        CFRef<CGImageSourceRef> source;
    };
    // Base64 and percent-encoding both give plain ASCII, so Latin-1 carries the bytes into the URL
    // text unchanged. The result holds null if no source can be made.
    const auto fromURL = [](const QByteArray& text) {
        return CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithURL(
            NSURL::URLWithString(NSString::stringWithQString(QString::fromLatin1(text))), nullptr));
    };
    const Case cases[] = {
        {"provider", CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithDataProvider(provider, nullptr))},
        {"base64", fromURL("data:image/png;base64," + bytes.toBase64())},
        {"percent-encoded", fromURL("data:image/png," + bytes.toPercentEncoding())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.source);
        // The provider case names no media type, so there the type has to come from the bytes
        // themselves.
        EXPECT_STREQ(CGImageSourceGetType(c.source)->UTF8String(), "public.png");
        auto decoded = CFRef<CGImageRef>::adopt(CGImageSourceCreateImageAtIndex(c.source, 0, nullptr));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(CGImageGetWidth(decoded), 8u);
    }
    EXPECT_EQ(fromURL("data:image/png;base64,!!not base64!!").get(), nullptr);
    EXPECT_EQ(fromURL("data:image/png;base64").get(), nullptr) << "no comma";
    EXPECT_EQ(CGImageSourceCreateWithDataProvider(nullptr, nullptr), nullptr);
}

// Null is expected for an unknown identifier, for PDF, which has a type constant but no image
// destination, and for a null data object. The two type lists are checked for one member each,
// since the formats on offer can depend on the installed Qt plugins.
TEST(ImageIOTest, UnknownTypesMakeNoDestination)
{
    auto data = CFRef<CFMutableDataRef>::adopt(CFDataCreateMutable(nullptr, 0));
    EXPECT_EQ(CGImageDestinationCreateWithData(data, "public.no-such-type"_cf, 1, nullptr), nullptr);
    EXPECT_EQ(CGImageDestinationCreateWithData(data, kUTTypePDF, 1, nullptr), nullptr);
    EXPECT_EQ(CGImageDestinationCreateWithData(nullptr, kUTTypePNG, 1, nullptr), nullptr);
    auto types = CFRef<CFArrayRef>::adopt(CGImageDestinationCopyTypeIdentifiers());
    EXPECT_TRUE(CFArrayContainsValue(types, CFRangeMake(0, CFArrayGetCount(types)), kUTTypePNG));
    auto readable = CFRef<CFArrayRef>::adopt(CGImageSourceCopyTypeIdentifiers());
    EXPECT_TRUE(CFArrayContainsValue(readable, CFRangeMake(0, CFArrayGetCount(readable)), kUTTypeJPEG));
}
