/*
 * Checks helpers that load and draw images cut into three or nine parts, along with progress
 * rings, labels and a browser selection. The parts are mostly solid colours, so one pixel read at
 * an edge tells which part covers it; richer drawings are compared with reference pictures.
 * Bitmaps made by flippedBitmap and points read through at both count y down from the top, so
 * drawing rectangles and samples share one set of coordinates. Image sets own their references,
 * and the tests give them back through the release helpers.
 */
#include "Units/Cocoa/HICommonThemes.h"

#include "CGUtilitiesTestSupport.h"
#include "Platform/Carbon/HITheme.h"
#include "Platform/CoreGraphics/CGQtBridge.h"
#include "Units/Utilities/CarbonUtilities.h"
#include "Units/Utilities/FSUtilities.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace HICommonThemes;
using PixelTest::RGBA;

// +1: a solid image of the size and colour.
CGImageRef solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return CGImageCreateWithQImage(image);
}

// A bitmap whose CTM is y-down from the top, as a flipped view's context.
CFRef<CGContextRef> flippedBitmap(int width, int height)
{
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(size_t(width), size_t(height)));
    // Moving before flipping sends y to height - y: with a height of 80, y = 20 lands 60 above the
    // bottom. In the other order the drawing would fall outside the bitmap.
    CGContextTranslateCTM(context, 0, CGFloat(height));
    CGContextScaleCTM(context, 1, -1);
    return context;
}

// The pixel at (x, y) counted from the top.
RGBA at(CGContextRef context, int x, int y)
{
    // Bitmap rows count from the bottom here, so row 20 from the top of an 80 pixel bitmap is row
    // 59.
    return PixelTest::pixel(context, size_t(x), CGBitmapContextGetHeight(context) - 1 - size_t(y));
}

// Nine parts of distinct colours, corners 8 px.
HITheme9PartImage coloured(bool withTopLeft = true)
{
    HITheme9PartImage image;
    const QColor colours[9] = {Qt::red,    Qt::green, Qt::blue, Qt::cyan,   Qt::magenta,
                               Qt::yellow, Qt::black, Qt::gray, Qt::darkRed};
    // Walks the nine members as an array from topLeft on, row by row. Red is therefore the top
    // left, magenta the centre and dark red the bottom right, and the members have to stay side by
    // side in this order.
    CGImageRef* parts = &image.topLeft;
    for (int i = 0; i < 9; ++i)
        parts[i] = solid(8, 8, colours[i]);
    if (!withTopLeft) {
        // The set owns this image, so it is released before the pointer is cleared.
        CGImageRelease(image.topLeft);
        image.topLeft = nullptr;
    }
    return image;
}

TEST(HICommonThemesTest, NinePartGeometryTruncatesAndTakesTheFirstCorner)
{
    HITheme9PartImage image = coloured();
    auto context = flippedBitmap(130, 80);
    HIThemeDraw9PartImage(context, image, CGRectMake(10.7F, 20.2F, 100.9F, 50.5F));
    // (10, 20, 100, 50): the top edge 84 x 8 at (18, 20), the centre 84 x 34 at (18, 28).
    EXPECT_EQ(at(context, 10, 20), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(at(context, 17, 27), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(at(context, 18, 20), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(at(context, 101, 27), (RGBA{0, 255, 0, 255}));
    // The right corner starts at 10 + 100 - 8 = 102.
    EXPECT_EQ(at(context, 102, 20), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(at(context, 18, 28), (RGBA{255, 0, 255, 255}));
    EXPECT_EQ(at(context, 101, 61), (RGBA{255, 0, 255, 255}));
    EXPECT_EQ(at(context, 109, 69), (RGBA{128, 0, 0, 255}));
    // Origin and width are truncated separately, 10 + 100 = 110, so this column is already
    // outside. Truncating the far edge, 10.7 + 100.9 = 111.6, would have covered it.
    EXPECT_EQ(at(context, 110, 70).a, 0);
    EXPECT_EQ(at(context, 9, 19).a, 0);
    HIThemeRelease9PartImage(image);
    // Releasing also clears the pointers, so the set does not keep references it no longer owns.
    EXPECT_EQ(image.topLeft, nullptr);
    EXPECT_EQ(image.bottomRight, nullptr);

    // No top left corner: the top right's 8 pixels give the corner size.
    HITheme9PartImage missing = coloured(false);
    auto other = flippedBitmap(40, 40);
    HIThemeDrawSquareButton(other, missing, CGRectMake(0, 0, 40, 40));
    // The missing corner stays empty but still takes its 8 pixels: the top edge begins at 8 and
    // the right corner at 40 - 8 = 32.
    EXPECT_EQ(at(other, 3, 3).a, 0);
    EXPECT_EQ(at(other, 8, 0), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(at(other, 32, 0), (RGBA{0, 0, 255, 255}));
    HIThemeRelease9PartImage(missing);
}

TEST(HICommonThemesTest, RectanglesSmallerThanTheFixedPartsShrinkThem)
{
    HITheme9PartImage image = coloured();
    auto context = flippedBitmap(20, 20);
    // 10 x 6: corners of 5 x 3, nothing stretched, nothing outside.
    HIThemeDraw9PartImage(context, image, CGRectMake(2, 2, 10, 6));
    EXPECT_EQ(at(context, 2, 2), (RGBA{255, 0, 0, 255}));
    // The two corners split each side in half, so the right one starts at 2 + 5 = 7 and the bottom
    // ones at 2 + 3 = 5.
    EXPECT_EQ(at(context, 7, 2), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(at(context, 2, 5), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(at(context, 11, 7), (RGBA{128, 0, 0, 255}));
    EXPECT_EQ(at(context, 12, 2).a, 0);
    EXPECT_EQ(at(context, 2, 8).a, 0);
    HIThemeRelease9PartImage(image);

    // Three parts: caps of 6 and 10 in a 8-wide rectangle share it 3 : 5.
    CFRef<CGImageRef> left = CFRef<CGImageRef>::adopt(solid(6, 4, Qt::red));
    CFRef<CGImageRef> centre = CFRef<CGImageRef>::adopt(solid(1, 4, Qt::green));
    CFRef<CGImageRef> right = CFRef<CGImageRef>::adopt(solid(10, 4, Qt::blue));
    auto bar = flippedBitmap(20, 6);
    HIThemeDrawCustomButton(bar, left, centre, right, CGRectMake(0, 0, 8, 4));
    // The left cap gets 8 * 6 / 16 = 3 pixels, so red covers 0 to 2 and blue 3 to 7, and the green
    // centre has no room at all.
    EXPECT_EQ(at(bar, 0, 0), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(at(bar, 2, 0), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(at(bar, 3, 0), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(at(bar, 7, 3), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(at(bar, 8, 0).a, 0);
    // A wide one: caps at their size, the centre between.
    auto wide = flippedBitmap(40, 6);
    HIThemeDrawCustomButton(wide, left, centre, right, CGRectMake(0, 0, 40, 4));
    // The caps leave 40 - 6 - 10 = 24 pixels, so the centre covers 6 to 29.
    EXPECT_EQ(at(wide, 6, 1), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(at(wide, 29, 1), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(at(wide, 30, 1), (RGBA{0, 0, 255, 255}));
}

TEST(HICommonThemesTest, ImagesShowUprightInFlippedContextsOnly)
{
    // Red above blue.
    QImage twoBands(4, 4, QImage::Format_RGBA8888_Premultiplied);
    twoBands.fill(Qt::blue);
    for (int x = 0; x < 4; ++x)
        twoBands.setPixelColor(x, 0, Qt::red), twoBands.setPixelColor(x, 1, Qt::red);
    auto image = CFRef<CGImageRef>::adopt(CGImageCreateWithQImage(twoBands));
    auto flipped = flippedBitmap(4, 4);
    HIThemeDrawImage(flipped, CGRectMake(0, 0, 4, 4), image);
    EXPECT_EQ(at(flipped, 0, 0), (RGBA{255, 0, 0, 255}));
    auto unflipped = CFRef<CGContextRef>::adopt(PixelTest::makeContext(4, 4));
    HIThemeDrawImage(unflipped, CGRectMake(0, 0, 4, 4), image);
    // The same call in a y-up context puts blue at the top: the picture is upright only if the
    // caller's context is flipped.
    EXPECT_EQ(at(unflipped, 0, 0), (RGBA{0, 0, 255, 255}));
}

TEST(HICommonThemesTest, GridImagesAndFoldersLoadTheirParts)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("grid");
    auto save = [&](const char* name, int width, int height) {
        auto image = CFRef<CGImageRef>::adopt(solid(width, height, Qt::red));
        // EXPECT and not ASSERT, because a failing ASSERT returns nothing and this lambda has to
        // return the path.
        EXPECT_TRUE(PixelTest::savePNG(image, folder + "/" + name));
        return NSString::stringWithUTF8String((folder + "/" + name).c_str());
    };
    // A cell size of 0 means a third of the image, here 48 / 3 = 16.
    HITheme9PartImage thirds = HIThemeLoadGridImage(save("48.png", 48, 48), 0);
    for (CGImageRef* part = &thirds.topLeft; part <= &thirds.bottomRight; ++part) {
        ASSERT_NE(*part, nullptr);
        EXPECT_EQ(CGImageGetWidth(*part), 16u);
        EXPECT_EQ(CGImageGetHeight(*part), 16u);
    }
    HIThemeRelease9PartImage(thirds);
    // The given cell size wins over the third, which would have been 21 pixels for an image of 64.
    HITheme9PartImage four = HIThemeLoadGridImage(save("64.png", 64, 64), 16);
    EXPECT_NE(four.bottomRight, nullptr);
    EXPECT_EQ(CGImageGetWidth(four.bottomRight), 16u);
    // The copy holds references of its own, so both sets have to be released, in whichever order.
    HITheme9PartImage copy = HIThemeRetain9PartImage(four);
    HIThemeRelease9PartImage(four);
    EXPECT_EQ(CGImageGetWidth(copy.topLeft), 16u);   // still alive
    HIThemeRelease9PartImage(copy);
    struct Empty {
        const char* name;
        int width;
        SInt32 cell;
    };
    // A third of 2 pixels is less than one whole pixel, and a cell cannot be negative. Both cases
    // give a set of nine null parts, not a partly filled one.
    for (const Empty& e : {Empty{"narrow", 2, 0}, Empty{"negative", 48, -16}}) {
        SCOPED_TRACE(e.name);
        HITheme9PartImage none = HIThemeLoadGridImage(save("e.png", e.width, 48), e.cell);
        for (CGImageRef* part = &none.topLeft; part <= &none.bottomRight; ++part)
            EXPECT_EQ(*part, nullptr);
    }
    HITheme9PartImage missing = HIThemeLoadGridImage("/no/such/image.png"_cf, 0);
    EXPECT_EQ(missing.middleCenter, nullptr);

    // A folder with the three part files and no pressed ones.
    const std::string buttons = TestEnvironment::makeTemporaryFolder("buttons");
    for (const char* name : {"left.png", "center.png", "right.png"}) {
        auto image = CFRef<CGImageRef>::adopt(solid(3, 5, Qt::green));
        ASSERT_TRUE(PixelTest::savePNG(image, buttons + "/" + name));
    }
    FSRef ref;
    ASSERT_TRUE(FSUtilities::FSGetPathRef(NSString::stringWithUTF8String(buttons.c_str()), ref));
    HIThemePushButtonImages push;
    HIThemeLoadPushButtonImages(ref, push);
    EXPECT_NE(push[0].center, nullptr);
    EXPECT_EQ(push[1].left, nullptr);
    EXPECT_EQ(push[1].right, nullptr);
    EXPECT_EQ(push[2].center, nullptr);
    // The sets for which no files were found go through the release as well; their parts are
    // simply null.
    for (HITheme3PartImage& part : push)
        HIThemeRelease3PartImage(part);
}

TEST(HICommonThemesTest, TheBundlesFrameDrawsAsAPanel)
{
    const std::string path = std::string(PENDRELS_SOURCE_DIR) + "/Resources/Images/ContextualWindowFrame";
    HITheme9PartImage frame = HIThemeLoad9PartImage(NSString::stringWithUTF8String(path.c_str()));
    for (CGImageRef* part = &frame.topLeft; part <= &frame.bottomRight; ++part)
        ASSERT_NE(*part, nullptr);
    auto context = flippedBitmap(120, 70);
    // Shadow offsets ignore the CTM, so -2 falls downwards even in this flipped context. The panel
    // ends 8 pixels short of the right and bottom edges, which leaves room for the shadow.
    CGContextSetShadow(context, CGSizeMake(2, -2), 3);
    HIThemeDrawSquareButton(context, frame, CGRectMake(6, 4, 106, 58));
    PixelTest::expectMatchesReference(context, "theme-frame.png", 3);
    HIThemeRelease9PartImage(frame);
}

TEST(HICommonThemesTest, ProgressRingsKeepTheCallersState)
{
    auto context = flippedBitmap(40, 40);
    HIThemeDrawProgressRing(0.25F, ATSURGBAlphaColor{1, 0, 0, 1}, CGRectMake(0, 0, 40, 40), context);
    PixelTest::expectMatchesReference(context, "theme-progress-ring.png", 3);
    // The pie covers 0 to 90 degrees; the rest of the disc is faint.
    const RGBA pie = at(context, 30, 28), faint = at(context, 10, 12);
    EXPECT_GT(pie.a, 200);
    EXPECT_LT(faint.a, 60);
    EXPECT_GT(faint.a, 10);

    for (UInt32 state : {0u, 1u, 2u}) {
        SCOPED_TRACE(state);
        auto ring = flippedBitmap(20, 20);
        HIThemeDrawProgressRing(0.5F, state, CGRectMake(0, 0, 20, 20), ring);
        // The caller's context draws at full alpha afterwards.
        CGContextSetRGBFillColor(ring, 0, 1, 0, 1);
        CGContextFillRect(ring, CGRectMake(0, 0, 1, 1));
        // The corner pixel lies outside a disc of radius 10, so a clip left behind by the ring
        // would also show up here.
        EXPECT_EQ(at(ring, 0, 0), (RGBA{0, 255, 0, 255}));
    }
}

TEST(HICommonThemesTest, LabelsSitAtTheRightOfTheirControl)
{
    // A control 200 wide; the view layer's answer stands in for a real view.
    auto* control = reinterpret_cast<ControlRef>(0x1);
    HIViewDetail::setViewQueries({[control](HIViewRef view, CGRect& bounds) {
                                      bounds = CGRectMake(0, 0, 200, 20);
                                      return view == control;
                                  },
                                  [](HIViewRef) { return true; }});
    HIThemeTextInfo info;
    info.horizontalFlushness = info.verticalFlushness = 1;
    float textWidth = 0;
    // Text widths depend on the fonts at hand, so the badge's place is worked out from a measured
    // width and not written as a fixed number.
    ASSERT_EQ(HIThemeGetTextDimensions("17"_cf, 0, &info, &textWidth, nullptr, nullptr), noErr);
    ASSERT_GT(textWidth, 8);
    auto context = flippedBitmap(220, 24);
    HIThemeDrawLabel(0, "17"_cf, 0, CGRectMake(0, 0, 200, 20), control, context);
    EXPECT_EQ(CarbonUtilities::Err, noErr);
    PixelTest::expectMatchesReference(context, "theme-label.png", 40, 20);
    // The badge is the text's width and 12 more, and ends 18 points before the control's right edge.
    const int left = int(std::lround(200 - 18 - (textWidth + 12)));
    EXPECT_EQ(at(context, left - 2, 10).a, 0);
    EXPECT_GT(at(context, left + 1, 10).a, 200);
    EXPECT_GT(at(context, 180, 10).a, 200);
    EXPECT_EQ(at(context, 183, 10).a, 0);
    auto selection = flippedBitmap(60, 10);
    HIThemeDrawBrowserSelection(control, 1, CGRectMake(20, 2, 30, 6), selection);
    // The fill reaches x = 0 although the rectangle starts at 20, and it has stopped by 55, past
    // the rectangle's right edge at 50.
    EXPECT_GT(at(selection, 0, 4).a, 200);
    EXPECT_EQ(at(selection, 55, 4).a, 0);
    // The queries are shared by the whole process, so they are cleared to keep later tests from
    // getting this control's answers.
    HIViewDetail::setViewQueries({});
}

}   // namespace
