/*
 * Checks loading, saving, encoding and resizing of images. Most tests start from one small
 * generated picture whose top half is red and bottom half green, so that a result drawn upside
 * down is noticed. Files go into temporary folders, while the resource test reads fixtures from
 * the main bundle. Failing calls are expected to give null or a non-zero status and to leave no
 * file behind.
 */
#include "Units/Cocoa/CGUtilities.h"

#include "PixelTestSupport.h"
#include "Platform/Carbon/Files.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreGraphics/ImageIO.h"
#include "Units/Utilities/FSUtilities.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace CGUtilities;
using PixelTest::pixel;
using PixelTest::RGBA;

namespace {

// The string is autoreleased, which is why it can be passed straight into a call without a
// release.
CFStringRef str(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// +1: 8 x 4, red above green.
CGImageRef sample()
{
    CGContextRef context = CGUtilities::CGBitmapContextCreate(CGUtilities::CGSizeMake(8, 4));
    ::CGContextSetRGBFillColor(context, 0, 1, 0, 1);
    CGContextFillRect(context, CGUtilities::CGRectMake(0, 0, 8, 2));
    ::CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGUtilities::CGRectMake(0, 2, 8, 2));
    CGImageRef image = CGBitmapContextCreateImage(context);
    // The image keeps its own snapshot of the pixels, so the context can be released before the
    // image is returned.
    CGContextRelease(context);
    return image;
}

// Redraws the image into a fresh bitmap, so the pixel is read in one known layout whatever format
// the image was loaded from. Rows count from the bottom, so the top row is height - 1.
RGBA topLeft(CGImageRef image)
{
    auto context = CFRef<CGContextRef>::adopt(CGUtilities::CGBitmapContextCreate(CGImageGetSize(image)));
    CGContextDrawImage(context, CGRect{{0, 0}, CGImageGetSize(image)}, image);
    return pixel(context, 0, CGImageGetHeight(image) - 1);
}

// The item must exist already, because FSPathMakeRef makes references only to existing items.
// Callers therefore write the file before they ask for its reference.
FSRef refOf(const std::string& path)
{
    FSRef ref{};
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    return ref;
}

}   // namespace

TEST(CGUtilitiesImagesTest, LoadsFromEveryKindOfSource)
{
    auto image = CFRef<CGImageRef>::adopt(sample());
    auto png = CFRef<CFDataRef>::adopt(CGImageCopyData(image, kUTTypePNG));
    ASSERT_TRUE(png);
    const std::string folder = TestEnvironment::makeTemporaryFolder("load");
    const std::string path = folder + "/sample.png";
    TestEnvironment::writeFile(
        path, std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(png)), size_t(CFDataGetLength(png))));

    struct Case {
        const char* what;
        CGImageRef image;
    };
    Ptr block = CFUtilities::CFDataCopyBytes(png);
    // Each entry runs its loader while the table is built and holds a reference, which the loop
    // below releases.
    const Case cases[] = {
        {"path", CGImageCreateWithPath(str(path))},
        {"URL", CGImageCreateWithURL(PixelTest::fileURL(path))},
        {"file reference", CGImageCreateWithFSRef(refOf(path))},
        {"data", CGImageCreateWithData(png)},
        {"bytes", CGImageCreateWithBytes(CFDataGetBytePtr(png), UInt32(CFDataGetLength(png)))},
        {"memory block", CGImageCreateWithBytes(block)},
    };
    // The block goes away before the images are drawn, so an image made from it must not depend on
    // the caller's memory afterwards.
    ToolboxAll::DisposePtr(block);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.image);
        EXPECT_EQ(CGImageGetWidth(c.image), 8u);
        EXPECT_EQ(topLeft(c.image), (RGBA{255, 0, 0, 255}));
        CGImageRelease(c.image);
    }

    struct Missing {
        const char* what;
        CGImageRef image;
    };
    // The files have to be written before the next table, because its entries load them as it is
    // built.
    TestEnvironment::writeFile(folder + "/empty.png", "");
    // Half of a valid PNG still starts with a proper header. Loading it must give null, not an
    // image with part of its rows.
    TestEnvironment::writeFile(
        folder + "/cut.png",
        std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(png)), size_t(CFDataGetLength(png) / 2)));
    TestEnvironment::writeFile(folder + "/text.png", "this is no picture at all");
    const Missing missing[] = {
        {"missing file", CGImageCreateWithPath(str(folder + "/none.png"))},
        {"zero-byte file", CGImageCreateWithPath(str(folder + "/empty.png"))},
        {"truncated file", CGImageCreateWithPath(str(folder + "/cut.png"))},
        {"no image", CGImageCreateWithPath(str(folder + "/text.png"))},
        {"a folder", CGImageCreateWithPath(str(folder))},
        {"nil path", CGImageCreateWithPath(nullptr)},
        {"nil data", CGImageCreateWithData(nullptr)},
        {"nil block", CGImageCreateWithBytes(nullptr)},
        {"reference to nothing", CGImageCreateWithFSRef(FSRef{})},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.what);
        EXPECT_EQ(m.image, nullptr);
    }
}

TEST(CGUtilitiesImagesTest, LoadsFromTheResources)
{
    // The name may be a Pascal string or a CFString, and a second argument names a subfolder of
    // the resources.
    auto swatch = CFRef<CGImageRef>::adopt(CGImageLoadFromResource(ShortString("swatch.png")));
    ASSERT_TRUE(swatch) << "tests/fixtures/bundles/Images is the main bundle";
    EXPECT_EQ(CGImageGetWidth(swatch), 6u);
    auto byString = CFRef<CGImageRef>::adopt(CGImageLoadFromResource("swatch.png"_cf));
    EXPECT_TRUE(byString);
    auto dot = CFRef<CGImageRef>::adopt(CGImageLoadFromResource("dot.png", "Frames"));
    ASSERT_TRUE(dot);
    EXPECT_EQ(CGImageGetHeight(dot), 3u);
    EXPECT_EQ(CGImageLoadFromResource(ShortString("swatch")), nullptr) << "the extension is part of the name";
    EXPECT_EQ(CGImageLoadFromResource("dot.png", "Elsewhere"), nullptr);
    EXPECT_EQ(CGImageLoadFromResource(ShortString("Frames/none.png")), nullptr);
}

TEST(CGUtilitiesImagesTest, SavesByExtension)
{
    auto image = CFRef<CGImageRef>::adopt(sample());
    const std::string folder = TestEnvironment::makeTemporaryFolder("save");
    struct Case {
        const char* name;
        SInt32 result;
        CFStringRef type;
    };
    // The extension alone picks the format and must match exactly, including case: png, tiff and
    // jpg are accepted, while jpeg, tif and PNG are refused with -1.
    const Case cases[] = {
        {"a.png", 0, kUTTypePNG}, {"a.tiff", 0, kUTTypeTIFF}, {"a.jpg", 0, kUTTypeJPEG},     {"a.jpeg", -1, nullptr},
        {"a.tif", -1, nullptr},   {"a.PNG", -1, nullptr},     {"no-extension", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        EXPECT_EQ(CGImageSaveToFile(image, str(path)), c.result);
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info) == 0, c.result == 0) << "nothing is written on failure";
        if (c.type) {
            // The type is read from the written file, since a correct name would not prove that
            // the contents were encoded in that format.
            auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithURL(PixelTest::fileURL(path), nullptr));
            ASSERT_TRUE(source);
            EXPECT_TRUE(CFEqual(CGImageSourceGetType(source), c.type));
        }
    }
    EXPECT_EQ(CGImageSaveToFile(image, str(folder + "/missing/a.png")), -1) << "a write that fails";

    // Over an existing file: replaced whole, through a temporary file.
    const std::string target = folder + "/a.png";
    // A file reference can name only an existing file, so saving through one means replacing that
    // file. The old text is no picture, so a successful load afterwards shows that the new
    // contents are in place.
    TestEnvironment::writeFile(folder + "/old.png", "old contents");
    const FSRef old = refOf(folder + "/old.png");
    EXPECT_EQ(CGImageSaveToFile(image, old), 0);
    auto reread = CFRef<CGImageRef>::adopt(CGImageCreateWithPath(str(folder + "/old.png")));
    EXPECT_TRUE(reread);
    TestEnvironment::writeFile(folder + "/data.bin", "x");
    EXPECT_EQ(CGImageSaveToFile(image, refOf(folder + "/data.bin")), -1) << "no type for the extension";
    // The refusal has to come before anything is written, so the file keeps its contents.
    EXPECT_EQ(TestEnvironment::readFile(folder + "/data.bin"), "x");

    const FSRef parent = refOf(folder);
    // This form takes the parent folder and a name, and so can create a file that does not exist
    // yet.
    EXPECT_EQ(CGImageSaveToFile(image, parent, "new.jpg"_cf), 0);
    auto fresh = CFRef<CGImageRef>::adopt(CGImageCreateWithPath(str(folder + "/new.jpg")));
    EXPECT_TRUE(fresh);
    // An empty reference names no folder, so the file cannot be created and the result is not
    // zero.
    EXPECT_NE(CGImageSaveToFile(image, FSRef{}, "new.png"_cf), 0) << "the creation status";
}

TEST(CGUtilitiesImagesTest, EncodingAndRawBytes)
{
    auto image = CFRef<CGImageRef>::adopt(sample());
    // A type without an encoder gives null in both forms, not an empty block.
    EXPECT_EQ(CGImageCopyData(image, "public.no-encoder"_cf), nullptr);
    EXPECT_EQ(CGImageCopyBytes(image, "public.no-encoder"_cf), nullptr);
    Ptr jpeg = CGImageCopyBytes(image, kUTTypeJPEG);
    ASSERT_NE(jpeg, nullptr);
    // JPEG data starts with the bytes FF D8. The cast is needed because plain char may be signed,
    // and 0xFF would then compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
    ToolboxAll::DisposePtr(jpeg);
    // Without a type the result is the bare pixels, 8 x 4 at 4 bytes each, 128 bytes. The caller
    // disposes of the block in both cases.
    Ptr raw = CGImageCopyBytes(image);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(ToolboxAll::GetPtrSize(raw), 8 * 4 * 4);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 255) << "the first row is the top, red";
    ToolboxAll::DisposePtr(raw);
    EXPECT_EQ(CGImageCopyBytes(nullptr), nullptr);
}

TEST(CGUtilitiesImagesTest, ResizedCopies)
{
    auto image = CFRef<CGImageRef>::adopt(sample());
    // The new size is truncated to whole pixels, 10 x 5, and a size with a zero side gives null.
    auto copy = CFRef<CGImageRef>::adopt(CGImageCreateCopyWithSize(image, CGUtilities::CGSizeMake(10.7F, 5.2F)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(CGImageGetWidth(copy), 10u);
    EXPECT_EQ(CGImageGetHeight(copy), 5u);
    EXPECT_EQ(topLeft(copy), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(CGImageCreateCopyWithSize(image, CGUtilities::CGSizeMake(0, 10)), nullptr);
    EXPECT_EQ(CGImageCreateCopyWithSize(nullptr, CGUtilities::CGSizeMake(4, 4)), nullptr);
    // The count is taken before the failing call: 60000 x 60000 pixels at 4 bytes each would need
    // 14,400,000,000 bytes. It must be the same afterwards, so a failed resize neither keeps nor
    // drops a reference to the input.
    const CFIndex references = CFGetRetainCount(image);
    EXPECT_EQ(CGImageCreateCopyWithSize(image, CGUtilities::CGSizeMake(60000, 60000)), nullptr)
        << "a failed resize gives nil, not the input";
    EXPECT_EQ(CFGetRetainCount(image), references);

    // Each 16-bit channel is divided by 65535, so full scale gives exactly 1 and 32768 lands just
    // above one half.
    const ATSURGBAlphaColor colour = CGConvertRGBColorToCGRGB(RGBColor{65535, 32768, 0}, 0.5F);
    EXPECT_EQ(colour.red, 1.0F);
    EXPECT_EQ(colour.green, 0.50000763F);
    EXPECT_EQ(colour.blue, 0.0F);
    EXPECT_EQ(colour.alpha, 0.5F);
    ATSURGBAlphaColor out{};
    // The same conversion, with the result written to the last argument instead of being returned.
    CGConvertRGBColorToCGRGB(RGBColor{0, 65535, 0}, 1, out);
    EXPECT_EQ(out.green, 1.0F);
}
