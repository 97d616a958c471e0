/*
 * Draws small images into bitmaps, encodes them, gives them names and reads the results back as
 * pixels, sizes or pointers. A two-colour image made by one helper serves the tests of drawing,
 * encoding and naming; its top and bottom differ, so a flip would show. Where pixels are read, a
 * CurrentContext in its own block makes the bitmap current for the drawing, and the block ends
 * before the reading.
 */
#include "Platform/AppKit/NSImage.h"

#include "Platform/AppKit/NSBitmapImageRep.h"
#include "Platform/AppKit/NSImageNames.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

namespace {

using PixelTest::RGBA;
using TextTest::CurrentContext;

// A 4 x 2 image: red top row, blue bottom row.
NSImage* twoRows()
{
    auto* image = NSAutorelease(new NSImage(NSMakeSize(4, 2)));
    image->lockFocus();
    CGContextRef port = NSGraphicsContext::currentContext()->graphicsPort();
    // The context is unflipped after lockFocus, so the blue row at y = 0 is the bottom one.
    CGContextSetRGBFillColor(port, 0, 0, 1, 1);
    CGContextFillRect(port, CGRectMake(0, 0, 4, 1));
    CGContextSetRGBFillColor(port, 1, 0, 0, 1);
    CGContextFillRect(port, CGRectMake(0, 1, 4, 1));
    image->unlockFocus();
    return image;
}

TEST(NSImageTest, DrawsUprightInFlippedAndUnflippedContexts)
{
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        auto bitmap = CFRef<CGContextRef>::adopt(PixelTest::makeContext(8, 4));
        {
            CurrentContext current(bitmap, flipped);
            // Doubles the 4 x 2 image, so each of its rows covers two of the four device rows:
            // blue 0 and 1, red 2 and 3.
            twoRows()->drawInRect(NSMakeRect(0, 0, 8, 4));
        }
        // Red on top either way (device y counts up from the bottom).
        EXPECT_EQ(PixelTest::pixel(bitmap, 1, 3), (RGBA{255, 0, 0, 255}));
        EXPECT_EQ(PixelTest::pixel(bitmap, 1, 0), (RGBA{0, 0, 255, 255}));
    }
    // A part of the image, at a fraction.
    auto bitmap = CFRef<CGContextRef>::adopt(PixelTest::makeContext(4, 4));
    {
        CurrentContext current(bitmap, false);
        // Takes the red row alone, y 1 to 2 of the source, and stretches it over the whole bitmap,
        // so top and bottom agree. Half of 255 is 127.5, for alpha and for the red multiplied by
        // it, hence 128 with a tolerance of 2.
        twoRows()->drawInRect(NSMakeRect(0, 0, 4, 4), NSMakeRect(0, 1, 4, 1), NSCompositeSourceOver, 0.5F);
    }
    EXPECT_TRUE(PixelTest::near(PixelTest::pixel(bitmap, 0, 0), RGBA{128, 0, 0, 128}, 2));
    EXPECT_TRUE(PixelTest::near(PixelTest::pixel(bitmap, 0, 3), RGBA{128, 0, 0, 128}, 2));
}

TEST(NSImageTest, EncodesAndReadsBack)
{
    NSImage* image = twoRows();
    NSData* tiff = image->TIFFRepresentation();
    ASSERT_NE(tiff, nullptr);
    NSBitmapImageRep* rep = NSBitmapImageRep::imageRepWithData(tiff);
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->pixelsWide(), 4);
    EXPECT_EQ(rep->pixelsHigh(), 2);
    EXPECT_TRUE(rep->hasAlpha());
    for (NSBitmapImageFileType type : {NSPNGFileType, NSJPEGFileType, NSTIFFFileType, NSBMPFileType}) {
        SCOPED_TRACE(int(type));
        NSData* encoded = rep->representationUsingType(
            type, NSDictionary::dictionaryWithObject(NSNumber::numberWithFloat(1), NSImageCompressionFactor));
        ASSERT_NE(encoded, nullptr);
        NSImage* back = NSAutorelease(NSImage::initWithData(encoded));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->size().width, 4);
    }
    EXPECT_EQ(rep->representationUsingType(NSGIFFileType, nullptr), nullptr);
    // JPEG quality follows the compression factor.
    auto* big = NSAutorelease(new NSImage(NSMakeSize(64, 64)));
    big->lockFocus();
    // The stripes' colours repeat only after 7 * 3 * 5 = 105 columns, more than the 64 drawn. Such
    // busy content gives the JPEG coder detail to drop at a low factor, which a plain image would
    // not.
    for (int i = 0; i < 64; ++i) {
        CGContextSetRGBFillColor(NSGraphicsContext::currentContext()->graphicsPort(), (i % 7) / 7.0F, (i % 3) / 3.0F,
                                 (i % 5) / 5.0F, 1);
        CGContextFillRect(NSGraphicsContext::currentContext()->graphicsPort(), CGRectMake(CGFloat(i), 0, 1, 64));
    }
    big->unlockFocus();
    NSBitmapImageRep* bigRep = big->bitmapRepresentation();
    auto jpeg = [&](float factor) {
        return bigRep
            ->representationUsingType(
                NSJPEGFileType,
                NSDictionary::dictionaryWithObject(NSNumber::numberWithFloat(factor), NSImageCompressionFactor))
            ->length();
    };
    EXPECT_GT(jpeg(1.0F), jpeg(0.1F));

    // Bytes that are no image, a missing file and null data give null, not an empty object.
    EXPECT_EQ(NSImage::initWithData(NSData::dataWithBytes("nope", 4)), nullptr);
    EXPECT_EQ(NSImage::initWithContentsOfFile("/no/such/file.png"_ns), nullptr);
    EXPECT_EQ(NSBitmapImageRep::imageRepWithData(nullptr), nullptr);
}

TEST(NSImageTest, IconsRenderAtTheSizeAskedFor)
{
    FSRef ref{};
    const std::string folder = TestEnvironment::makeTemporaryFolder("icon");
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr), noErr);
    IconRef icon = nullptr;
    ASSERT_EQ(GetIconRefFromFileInfo(&ref, 0, nullptr, 0, nullptr, kIconServicesNormalUsageFlag, &icon, nullptr),
              noErr);
    NSImage* image = NSAutorelease(NSImage::initWithIconRef(icon));
    // The image has to hold what it needs by itself from here on, since the icon is rendered at
    // two sizes after this release.
    ReleaseIconRef(icon);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().width, 32);
    image->setSize(NSMakeSize(64, 64));
    // The proposed rectangle decides the pixel size, 16 here although the image is 64 wide; with
    // no rectangle the image's own size counts.
    NSRect small = NSMakeRect(0, 0, 16, 16);
    CGImageRef sixteen = image->CGImageForProposedRect(&small, nullptr, nullptr);
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(CGImageGetWidth(sixteen), 16u);
    EXPECT_EQ(CGImageGetWidth(image->CGImageForProposedRect(nullptr, nullptr, nullptr)), 64u);
}

TEST(NSImageTest, NamedImagesComeFromTheRegistry)
{
    NSImage* image = twoRows();
    EXPECT_TRUE(image->setName("two rows"_ns));
    EXPECT_EQ(NSImage::imageNamed("two rows"_ns), image);
    // A name that is taken is refused to a second image until the first gives it up, which setting
    // a null name does.
    EXPECT_FALSE(twoRows()->setName("two rows"_ns));
    EXPECT_TRUE(image->setName(nullptr));
    EXPECT_EQ(NSImage::imageNamed("two rows"_ns), nullptr);
}

// The glyphs tell apart where a segment shows them: the plus and the ring
// have ink above their centre, the minus none; the cross has ink at its
// corners.
TEST(NSImageTest, SystemTemplateImagesAreDrawn)
{
    struct Case {
        NSString* name;
        bool inkAboveCentre;
        bool inkNearCorner;
    };
    const Case cases[] = {{NSImageNameAddTemplate, true, false},
                          {NSImageNameRemoveTemplate, false, false},
                          {NSImageNameStopProgressTemplate, false, true},
                          {NSImageNameRefreshTemplate, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name->UTF8String());
        NSImage* image = NSImage::imageNamed(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(NSImage::imageNamed(c.name), image);
        EXPECT_TRUE(image->isTemplate());
        EXPECT_EQ(image->size().width, 12);
        EXPECT_EQ(image->size().height, 12);
        auto bitmap = CFRef<CGContextRef>::adopt(PixelTest::makeContext(12, 12));
        {
            CurrentContext current(bitmap, false);
            image->drawInRect(NSMakeRect(0, 0, 12, 12));
        }
        // With the centre at 6, 6 and y counted from the bottom, 6, 9 lies three pixels above it
        // and 2, 2 near the lower left corner. An alpha above 128 counts as ink.
        EXPECT_EQ(PixelTest::pixel(bitmap, 6, 9).a > 128, c.inkAboveCentre);
        EXPECT_EQ(PixelTest::pixel(bitmap, 2, 2).a > 128, c.inkNearCorner);
    }
    // The refresh arrow: a ring with nothing at its centre.
    auto ring = CFRef<CGContextRef>::adopt(PixelTest::makeContext(12, 12));
    {
        CurrentContext current(ring, false);
        NSImage::imageNamed(NSImageNameRefreshTemplate)->drawInRect(NSMakeRect(0, 0, 12, 12));
    }
    // Plus and ring have the same answers in the table above, so the empty centre is what tells
    // the ring from a plus.
    EXPECT_LT(PixelTest::pixel(ring, 6, 6).a, 64);
    EXPECT_GT(PixelTest::pixel(ring, 2, 6).a, 128);
}

}   // namespace
