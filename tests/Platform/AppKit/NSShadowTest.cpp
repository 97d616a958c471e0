/*
 * Checks that a shadow falls down and to the right on screen whether or not the view is flipped.
 * One scene is drawn into two views side by side, the left unflipped and the right flipped, and
 * the window's content is rendered to a single image. The test compares that image with a stored
 * reference, probes pixels beside the squares, measures how far the text's shadow reaches below
 * its ink, and finally compares the two halves with each other.
 */
#include "Platform/AppKit/NSShadow.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

namespace {

using PixelTest::RGBA;

constexpr int kHeight = 100, kWidth = 120;

// One scene, placed by rectangles whose y grows down from the view's top,
// whichever way the view is flipped: an NSShadow under a square, a Core
// Graphics shadow under another, and a text shadow.
void drawScene(NSView* view)
{
    const bool flipped = view->isFlipped();
    const auto at = [flipped](CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
        // Turns a distance from the top into the view's own y. In the unflipped view at(10, 10,
        // 30, 30) gives y = 100 - 10 - 30 = 60, so the square again lies 10 to 40 below the top.
        return NSMakeRect(x, flipped ? y : kHeight - y - h, w, h);
    };
    CGContextRef port = NSGraphicsContext::currentContext()->graphicsPort();
    CGContextSetRGBFillColor(port, 1, 1, 1, 1);
    CGContextFillRect(port, view->bounds());

    auto* shadow = NSAutorelease(new NSShadow);
    // A negative height points down on screen, because the offset is not turned round with a
    // flipped view. The square at 10 to 40 thus gets a shadow at 16 to 46 in both directions.
    shadow->setShadowOffset(NSMakeSize(6, -6));
    shadow->setShadowColor(NSColor::colorWithCalibratedRed(1, 0, 0, 1));
    // A shadow is part of the graphics state, so each one is set between save and restore;
    // otherwise the next square and the text would be drawn with it too.
    CGContextSaveGState(port);
    shadow->set();
    CGContextSetRGBFillColor(port, 0, 0, 0, 1);
    CGContextFillRect(port, at(10, 10, 30, 30));
    CGContextRestoreGState(port);

    CGContextSaveGState(port);
    CGFloat blue[4] = {0, 0, 1, 1};
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    auto color = CFRef<CGColorRef>::adopt(CGColorCreate(space, blue));
    // The blur of 0 keeps the shadow's edges sharp, so single pixels can be probed for its full
    // colour.
    CGContextSetShadowWithColor(port, CGSizeMake(6, -6), 0, color);
    CGContextSetRGBFillColor(port, 0, 0, 0, 1);
    CGContextFillRect(port, at(60, 10, 30, 30));
    CGContextRestoreGState(port);

    auto* textShadow = NSAutorelease(new NSShadow);
    textShadow->setShadowOffset(NSMakeSize(3, -3));
    textShadow->setShadowColor(NSColor::colorWithCalibratedRed(0, 0.8F, 0, 1));
    NSMutableDictionary* attributes = NSMutableDictionary::dictionary();
    attributes->setObject(TextTest::sans(24), NSFontAttributeName);
    attributes->setObject(NSColor::blackColor(), NSForegroundColorAttributeName);
    attributes->setObject(textShadow, NSShadowAttributeName);
    NSStringDrawing::drawInRect("Ab"_ns, at(10, 56, 100, 36), attributes);
}

bool isRed(const RGBA& p)
{
    return p.r > 200 && p.g < 60 && p.b < 60;
}
bool isBlue(const RGBA& p)
{
    return p.b > 200 && p.r < 60 && p.g < 60;
}
bool isGreen(const RGBA& p)
{
    return p.g > 150 && p.r < 80 && p.b < 80;
}
bool isWhite(const RGBA& p)
{
    return p.r > 240 && p.g > 240 && p.b > 240;
}

}   // namespace

TEST(NSShadowTest, ShadowOffsetsAreTheBaseSpacesInFlippedAndUnflippedViews)
{
    // Down and right on screen in both views: NSShadow, Core Graphics and
    // text shadows alike, whatever the flipping.
    REQUIRE_TEXT_FONTS();
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 2 * kWidth, kHeight), NSWindowStyleMaskBorderless);
    auto* unflipped = new AppKitTest::RecordingView(NSMakeRect(0, 0, kWidth, kHeight), nullptr, "unflipped", false);
    auto* flipped = new AppKitTest::RecordingView(NSMakeRect(kWidth, 0, kWidth, kHeight), nullptr, "flipped", true);
    unflipped->drawing = flipped->drawing = [](NSView* view, NSRect) { drawScene(view); };
    window->contentView()->addSubview(unflipped);
    window->contentView()->addSubview(flipped);
    auto image = CFRef<CGImageRef>::adopt(window->contentView()->copyRenderedImage());
    ASSERT_TRUE(image);
    auto context = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    PixelTest::expectMatchesReference(context, "shadow-flipped-views.png", 40, 40);
    // The pixel at (x, y) of a half, y down from the top.
    const auto at = [&](int half, int x, int y) {
        // The second half starts kWidth further right, and rows are counted from the other end:
        // at(1, 43, 43) reads x = 163, y = 56.
        return PixelTest::pixel(context, size_t(half * kWidth + x), size_t(kHeight - 1 - y));
    };
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half ? "flipped" : "unflipped");
        // Column and row 43 lie past the square, which ends at 40, but inside its shadow, which
        // ends at 46. At row 13 the shadow has not begun; one cast upwards would cover 4 to 34 and
        // show there.
        EXPECT_TRUE(isRed(at(half, 43, 43))) << at(half, 43, 43) << ": NSShadow below and right of its square";
        EXPECT_TRUE(isWhite(at(half, 43, 13))) << at(half, 43, 13) << ": and not above it";
        EXPECT_TRUE(isBlue(at(half, 93, 43))) << at(half, 93, 43) << ": the Core Graphics shadow likewise";
        EXPECT_TRUE(isWhite(at(half, 93, 13))) << at(half, 93, 13);
        // The text's shadow reaches lower than its glyphs, and not higher.
        int inkTop = kHeight, inkBottom = -1, shadowTop = kHeight, shadowBottom = -1;
        // The scan starts at 50, below the squares' shadows, which end at 46, so only the text is
        // measured. The bottoms start at -1, which remains if nothing was found.
        for (int y = 50; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const RGBA p = at(half, x, y);
                // Blended edge pixels between ink, shadow and background may fit neither test and
                // are then left out of both ranges.
                if (p.r < 60 && p.g < 60 && p.b < 60) {
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                } else if (isGreen(p)) {
                    shadowTop = std::min(shadowTop, y);
                    shadowBottom = std::max(shadowBottom, y);
                }
            }
        ASSERT_GE(inkBottom, 0);
        ASSERT_GE(shadowBottom, 0);
        EXPECT_EQ(shadowBottom, inkBottom + 3);
        // Looser than the bottom edge, since the glyphs are painted over the shadow and may cover
        // part of its upper rows.
        EXPECT_GT(shadowTop, inkTop);
    }
    // Both halves show one picture.
    size_t differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differing += PixelTest::near(at(0, x, y), at(1, x, y), 8) ? 0 : 1;
    EXPECT_LE(differing, 10u);
    unflipped->release();
    flipped->release();
    window->release();
}
