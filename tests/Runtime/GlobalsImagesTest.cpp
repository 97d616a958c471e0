/*
 * Checks the images the runtime makes or loads: an encoded view, the tab bar pictures, the gloss
 * gradient and the search image of the path buttons. A view with known colours is the source for
 * the scaling test, whose encoded data is decoded into a bitmap so that single pixels can be
 * compared within a tolerance. Pixel row 0 is the bottom row. With PENDRELS_KEEP_TEST_IMAGES set,
 * the gradient and button pictures are also saved.
 */
#include "Runtime/Globals.h"

#include "PixelTestSupport.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSBundle.h"
#include "Runtime/ChoosePathButton.h"
#include "RuntimeTestSupport.h"
#include "Units/Cocoa/CGUtilitiesImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace RuntimeTest;

namespace {

// Red on the left half, blue on the right, a white square at the bottom left.
class TwoColours : public NSView {
public:
    using NSView::NSView;
    // The dirty rectangle is ignored and the whole bounds are painted. The white square goes last
    // because it lies over the red half.
    void drawRect(NSRect) override
    {
        CGContextRef context = NSGraphicsContext::currentContext()->CGContext();
        const NSRect b = bounds();
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        CGContextFillRect(context, CGRectMake(0, 0, b.size.width / 2, b.size.height));
        CGContextSetRGBFillColor(context, 0, 0, 1, 1);
        CGContextFillRect(context, CGRectMake(b.size.width / 2, 0, b.size.width / 2, b.size.height));
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 4, 4));
    }
};

// +1: the encoded image drawn into a context of its own size.
CGContextRef decoded(const NSData* data)
{
    // The create call hands over a reference; adopt takes it without adding another. Data that
    // does not decode gives null, so callers test the context before reading it.
    auto image = CFRef<CGImageRef>::adopt(CGUtilities::CGImageCreateWithData(data));
    if (!image)
        return nullptr;
    const size_t width = CGImageGetWidth(image), height = CGImageGetHeight(image);
    CGContextRef context = PixelTest::makeContext(width, height);
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)), image);
    return context;
}

// Does nothing unless the environment variable names a folder.
void keep(CGContextRef context, const char* name)
{
    if (const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES")) {
        auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(context));
        PixelTest::savePNG(image, std::string(folder) + "/" + name);
    }
}

}   // namespace

TEST(GlobalsImagesTest, ViewImageOfTypeScalesThePixelsDown)
{
    // The frame starts at 10,10, yet the white square is expected at pixel 0,0: the view's
    // position must not shift the image.
    auto view = CFRef<TwoColours*>::adopt(new TwoColours(NSMakeRect(10, 10, 40, 20)));
    struct Case {
        float scale;
        size_t width, height;
        size_t whiteEdge;
    };
    // The scale divides: at 2 the 40 by 20 view becomes 20 by 10 pixels, and the white square, 4
    // units wide, ends at pixel 2.
    const Case cases[] = {{1, 40, 20, 4}, {2, 20, 10, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        NSData* png = Globals::ViewImageOfType(view.get(), kUTTypePNG, c.scale);
        ASSERT_NE(png, nullptr);
        const auto* bytes = static_cast<const unsigned char*>(png->bytes());
        // A PNG opens with an eight-byte signature whose second byte is 'P', so the length is
        // checked before the bytes are read.
        ASSERT_GT(png->length(), 8u);
        EXPECT_EQ(bytes[1], 'P');
        auto context = CFRef<CGContextRef>::adopt(decoded(png));
        ASSERT_TRUE(context);
        ASSERT_EQ(CGBitmapContextGetWidth(context), c.width);
        ASSERT_EQ(CGBitmapContextGetHeight(context), c.height);
        // Upright: the white square stays at the bottom left.
        EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, 0, 0), {255, 255, 255, 255}, 8));
        // For scale 2 this is pixel 3,9, past the white square but inside the red columns 0 to 9.
        EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, c.whiteEdge + 1, c.height - 1), {255, 0, 0, 255}, 8));
        EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, c.width - 1, c.height - 1), {0, 0, 255, 255}, 8));
    }
    // Another type is encoded as asked.
    NSData* tiff = Globals::ViewImageOfType(view.get(), kUTTypeTIFF, 1);
    ASSERT_NE(tiff, nullptr);
    EXPECT_EQ(static_cast<const char*>(tiff->bytes())[0], 'I');
}

TEST(GlobalsImagesTest, ViewImageOfTypeIsNilWhenNoImageCanBeMade)
{
    auto view = CFRef<TwoColours*>::adopt(new TwoColours(NSMakeRect(0, 0, 40, 20)));
    auto empty = CFRef<TwoColours*>::adopt(new TwoColours(NSMakeRect(0, 0, 0, 0)));
    // Each of these gives null rather than an empty image: no view, no area, a zero divisor, a
    // size under one pixel (20 / 100 = 0.2) and a type that is no image format.
    EXPECT_EQ(Globals::ViewImageOfType(nullptr, kUTTypePNG, 1), nullptr);
    EXPECT_EQ(Globals::ViewImageOfType(empty.get(), kUTTypePNG, 1), nullptr);
    EXPECT_EQ(Globals::ViewImageOfType(view.get(), kUTTypePNG, 0), nullptr);
    EXPECT_EQ(Globals::ViewImageOfType(view.get(), kUTTypePNG, 100), nullptr);   // below one pixel
    EXPECT_EQ(Globals::ViewImageOfType(view.get(), "public.plain-text"_cf, 1), nullptr);
}

TEST(GlobalsImagesTest, TabBarImagesComeFromTheResources)
{
    // Start-up loaded them; loading again replaces them.
    Globals::LoadTabBarImages();
    const NSThemeTabBarImages& images = Globals::TabBarImages;
    // The pointers are copied after the reload, since the images held before it are replaced. The
    // order must match the file list below, because the loop pairs them by index.
    const CGImageRef fields[] = {images.background,      images.unselectedLeft, images.unselectedMiddle,
                                 images.unselectedRight, images.selectedLeft,   images.selectedMiddle,
                                 images.selectedRight};
    const char* const files[] = {"background.png",       "unselected_left.png", "unselected_middle.png",
                                 "unselected_right.png", "selected_left.png",   "selected_middle.png",
                                 "selected_right.png"};
    for (size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(files[i]);
        ASSERT_NE(fields[i], nullptr);
        auto file = CFRef<CGContextRef>::adopt(
            PixelTest::loadIntoContext(std::string(PENDRELS_SOURCE_DIR "/Resources/Tabs/") + files[i]));
        ASSERT_TRUE(file);
        EXPECT_EQ(CGImageGetWidth(fields[i]), CGBitmapContextGetWidth(file));
        EXPECT_EQ(CGImageGetHeight(fields[i]), CGBitmapContextGetHeight(file));
    }
}

TEST(GlobalsImagesTest, GlossGradientWithItsOverlays)
{
    const ATSURGBAlphaColor start{0.2f, 0.4f, 0.8f, 1};
    const ATSURGBAlphaColor end{0.8f, 0.9f, 1, 1};
    struct Case {
        bool flipped;
        const char* name;
        // Rows count from the bottom of a 24-row context, so flipping turns a row into 23 minus
        // that row: sample row 2 becomes 21.
        size_t whiteRow, blackRow, lowRow, highRow;
    };
    // Flipped, the whole fill is mirrored about the rectangle.
    const Case cases[] = {{false, "gloss.png", 0, 23, 2, 21}, {true, "gloss-flipped.png", 23, 0, 21, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(60, 24));
        Globals::CGContextDrawGlossGradient(context, CGRectMake(0, 0, 60, 24), start, end, 1, c.flipped);
        keep(context, c.name);
        // The white line over the start colour, the black line over the end colour.
        EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, 30, c.whiteRow), {94, 135, 215, 255}, 8))
            << PixelTest::pixel(context, 30, c.whiteRow);
        // These values fit a black line of about 90 % over the already darkened end colour: red
        // near 201 becomes 181 when darkened, and a tenth of that is 18.
        EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, 30, c.blackRow), {18, 20, 23, 255}, 8))
            << PixelTest::pixel(context, 30, c.blackRow);
        // The lower half is the plain gradient; the upper half 10 % darker.
        const PixelTest::RGBA low = PixelTest::pixel(context, 30, c.lowRow);
        const PixelTest::RGBA high = PixelTest::pixel(context, 30, c.highRow);
        // Row 2 has its centre at 2.5 / 24 of the way, so red is 0.2 + 0.6 * 0.104 = 0.2625, or 67
        // of 255. At row 21 the fraction is 0.896, and red 0.7375 loses a tenth to give 0.664, or
        // 169.
        EXPECT_TRUE(PixelTest::near(low, {67, 115, 209, 255}, 8)) << low;
        EXPECT_TRUE(PixelTest::near(high, {169, 195, 225, 255}, 8)) << high;
        // The colour changes along the height only, so both ends of a row match exactly.
        EXPECT_EQ(PixelTest::pixel(context, 0, c.lowRow), PixelTest::pixel(context, 59, c.lowRow));
    }

    // The alpha applies to the whole fill.
    auto faint = CFRef<CGContextRef>::adopt(PixelTest::makeContext(60, 24));
    Globals::CGContextDrawGlossGradient(faint, CGRectMake(0, 0, 60, 24), start, end, 0.5f, false);
    // Half opacity over an empty context leaves an alpha of 0.5 * 255, about 128.
    EXPECT_NEAR(PixelTest::pixel(faint, 30, 2).a, 128, 3);
}

TEST(GlobalsImagesTest, ChoosePathButtonsShareTheSearchImage)
{
    NSBundle* bundle = NSBundle::bundleWithPath(ns(TestEnvironment::fixturePath("bundles/RuntimeInterface")));
    ASSERT_NE(bundle, nullptr);
    NSArray* objects = nullptr;
    ASSERT_TRUE(NSBundleNibLoading::loadNibNamed(bundle, "ChoosePathButtons"_ns, nullptr, &objects));
    ASSERT_EQ(objects->count(), 2u);
    NSImage* shared = NSChoosePathButton::searchImage();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->isTemplate());
    EXPECT_EQ(shared->size().width, 16);
    EXPECT_EQ(shared->size().height, 16);
    for (NSUInteger i = 0; i < objects->count(); ++i) {
        SCOPED_TRACE(i);
        auto* button = dynamic_cast<NSChoosePathButton*>(objects->objectAtIndex(i));
        ASSERT_NE(button, nullptr);
        // Compared by address: the buttons must hold the one shared image object, not equal
        // copies.
        EXPECT_EQ(button->image(), shared);
        EXPECT_EQ(button->imagePosition(), NSImageBelow);
        EXPECT_STREQ(button->title()->UTF8String(), "");
    }
    if (const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES")) {
        auto* button = static_cast<NSView*>(objects->objectAtIndex(0));
        auto image = CFRef<CGImageRef>::adopt(button->copyImageOfRect(button->bounds()));
        PixelTest::savePNG(image, std::string(folder) + "/choose-path-button.png");
    }
}
