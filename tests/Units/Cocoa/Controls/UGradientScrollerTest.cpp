/*
 * Checks a scroller that paints its own track and knob as gradients. Drawn gives the scroller a
 * fixed frame, knob size and value and paints it into its own canvas, and the tests then read
 * single pixels. The track shades derive from the background colour, while opacity and the enabled
 * state decide the final alpha.
 */
#include "Units/Cocoa/Controls/UGradientScroller.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSColor.h"

#include <gtest/gtest.h>

using PixelTest::RGBA;

namespace {

// A vertical scroller of 16 x 100 drawn into a clear canvas, knob at the top.
struct Drawn {
    explicit Drawn(TGradientScroller* scroller) : canvas(16, 100, true)
    {
        scroller->setFrame(NSMakeRect(0, 0, 16, 100));
        // The knob takes about the top 30 of 100 points, so row 15 samples the knob and row 60 the
        // bare track.
        scroller->setKnobProportion(0.3f);
        scroller->setDoubleValue(0);
        scroller->drawRect(scroller->bounds());
    }
    ControlsTest::FlippedCanvas canvas;
};

}   // namespace

TEST(TGradientScrollerTest, StartsWhiteOnWhiteWithoutArrows)
{
    TGradientScroller* vertical = TGradientScroller::verticalScroller(NSMiniControlSize);
    EXPECT_TRUE(vertical->isVertical());
    EXPECT_EQ(vertical->controlSize(), NSMiniControlSize);
    EXPECT_EQ(vertical->arrowsPosition(), NSScrollerArrowsNone);
    EXPECT_EQ(vertical->opacity(), 1.0f);
    EXPECT_EQ(vertical->knobInset(), 2);
    EXPECT_TRUE(vertical->sliderColor()->isEqual(NSColor::colorWithCalibratedRed(1, 1, 1, 1)));
    EXPECT_FALSE(TGradientScroller::horizontalScroller(NSRegularControlSize)->isVertical());
    TGradientScroller* coloured =
        TGradientScroller::verticalScroller(NSSmallControlSize, NSColor::redColor(), NSColor::blackColor());
    EXPECT_TRUE(coloured->backgroundColor()->colorSpaceName()->isEqualToString(NSCalibratedRGBColorSpace));

    struct Case {
        NSControlSize size;
        CGFloat radius;
    };
    for (const Case& c : {Case{NSRegularControlSize, 8}, Case{NSSmallControlSize, 6}, Case{NSMiniControlSize, 4}}) {
        SCOPED_TRACE(c.radius);
        vertical->setControlSize(c.size);
        EXPECT_EQ(vertical->cornerRadius(), c.radius);
    }
}

TEST(TGradientScrollerTest, DrawsAShadedTrackAndKnob)
{
    TGradientScroller* scroller = TGradientScroller::verticalScroller(NSMiniControlSize);
    Drawn drawn(scroller);
    drawn.canvas.keep("gradient-scroller.png");
    const auto& canvas = drawn.canvas;
    EXPECT_LT(canvas.at(0, 0).a, 128) << "rounded corner of radius 4";
    EXPECT_EQ(canvas.at(0, 60).a, 255) << "an opaque track";
    // The track runs from grey 0.5 on the left to about 0.55 on the right.
    EXPECT_NEAR(canvas.at(0, 60).r, 128, 6);
    // Grey 0.55 is 0.55 * 255 = 140, against 0.5 * 255 = 128 on the left.
    EXPECT_NEAR(canvas.at(15, 60).r, 140, 6);
    EXPECT_LT(canvas.at(0, 60).r, canvas.at(15, 60).r);
    // The knob, 2 points off the long edges: opaque white fading to half white.
    EXPECT_NEAR(canvas.at(1, 15).r, canvas.at(1, 60).r, 8) << "the inset shows the track";
    EXPECT_GT(canvas.at(3, 15).r, 245);
    // Half white over grey 140 comes to about 198, so the right side of the knob is darker than
    // its left but still lighter than the track.
    EXPECT_LT(canvas.at(13, 15).r, canvas.at(3, 15).r);
    EXPECT_GT(canvas.at(13, 15).r, canvas.at(13, 60).r);
    EXPECT_LT(canvas.at(2, 0).r, canvas.at(3, 15).r) << "knob corners of radius 2";
}

TEST(TGradientScrollerTest, DisabledDrawsAtHalfOpacityAndBlackStaysBlack)
{
    TGradientScroller* scroller = TGradientScroller::verticalScroller(NSRegularControlSize);
    scroller->setOpacity(0.8f);
    scroller->setEnabled(NO);
    {
        Drawn drawn(scroller);
        // Alpha 128 is 0.5 * 255; were the two factors multiplied, 0.8 * 0.5 would give 102.
        EXPECT_NEAR(drawn.canvas.at(8, 60).a, 128, 3) << "half opacity whatever the opacity";
    }
    scroller->setEnabled(YES);
    {
        Drawn drawn(scroller);
        // Enabled again, the scroller uses the opacity set before: 0.8 * 255 = 204.
        EXPECT_NEAR(drawn.canvas.at(8, 60).a, 204, 3);
    }
    scroller->setOpacity(1);
    scroller->setBackgroundColor(NSColor::blackColor());
    Drawn drawn(scroller);
    drawn.canvas.keep("gradient-scroller-black.png");
    // The shades derived from black fall below zero and show as 0, while the alpha is 255 because
    // the opacity was put back to 1.
    const RGBA track = drawn.canvas.at(8, 60);
    EXPECT_EQ(track, (RGBA{0, 0, 0, 255})) << "a track from -0.5 to -0.3 shows black";
}
