/*
 * Draws triangles, bevels, inner shadows and text into small bitmaps and checks path points,
 * single pixels or a stored picture. A Canvas makes its bitmap the current AppKit context for as
 * long as it lives, so drawing calls that name no context land there. Fill colours go to the
 * current context too, so the Canvas must exist before they are set.
 */
#include "Units/Cocoa/NSDrawingThemes.h"

#include "CGUtilitiesTestSupport.h"
#include "Platform/AppKit/NSGraphicsContext.h"

#include <gtest/gtest.h>

namespace {

using namespace NSDrawingThemes;

// An unflipped AppKit context over a new bitmap for the scope.
class Canvas {
public:
    Canvas(size_t width, size_t height) : m_bitmap(CFRef<CGContextRef>::adopt(PixelTest::makeContext(width, height)))
    {
        // Saved before the switch, so the destructor can bring the earlier context back; the two
        // calls must stay paired.
        NSGraphicsContext::saveCurrentGraphicsState();
        NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(m_bitmap, NO));
    }
    ~Canvas() { NSGraphicsContext::restoreCurrentGraphicsState(); }
    CGContextRef bitmap() const { return m_bitmap; }
    // Looks at alpha alone, so even black paint counts as drawing.
    bool blank() const
    {
        for (size_t y = 0; y < CGBitmapContextGetHeight(m_bitmap); ++y)
            for (size_t x = 0; x < CGBitmapContextGetWidth(m_bitmap); ++x)
                if (PixelTest::pixel(m_bitmap, x, y).a != 0)
                    return false;
        return true;
    }

private:
    CFRef<CGContextRef> m_bitmap;
};

TEST(NSDrawingThemesTest, TheTriangleAndBevelLieWhereTheirFractionsPutThem)
{
    // The points are fixed fractions of the rectangle: 14.00004 / 18 is about 0.778, and both base
    // corners lie 7.50564 from the middle at x = 9. The four elements are the start, two lines and
    // the closing.
    NSBezierPath* triangle = NSDisclosureTrianglePath(NSMakeRect(0, 0, 18, 18));
    ASSERT_EQ(triangle->elementCount(), 4);
    NSPoint p[3];
    triangle->elementAtIndex(0, p);
    EXPECT_FLOAT_EQ(p[0].x, 9);
    EXPECT_FLOAT_EQ(p[0].y, 1.00008F);
    triangle->elementAtIndex(1, p);
    EXPECT_FLOAT_EQ(p[0].x, 16.50564F);
    EXPECT_FLOAT_EQ(p[0].y, 14.00004F);
    triangle->elementAtIndex(2, p);
    EXPECT_FLOAT_EQ(p[0].x, 1.49436F);

    // The bevel of (0, 0, 200, 28) is (1.5, 1.5, 197, 25): its fill covers that and no more.
    Canvas canvas(202, 30);
    NSColor::blackColor()->setFill();
    NSDrawRecessedBevel(NSMakeRect(0, 0, 200, 28), 0);
    // The bevel ends at y = 26.5 and x = 198.5, so rows 0 and 28 and column 199 stay empty while
    // rows 3 and 25 are covered.
    EXPECT_EQ(PixelTest::pixel(canvas.bitmap(), 100, 0).a, 0);
    EXPECT_GT(PixelTest::pixel(canvas.bitmap(), 100, 3).a, 100);
    EXPECT_GT(PixelTest::pixel(canvas.bitmap(), 100, 25).a, 100);
    EXPECT_EQ(PixelTest::pixel(canvas.bitmap(), 100, 28).a, 0);
    EXPECT_EQ(PixelTest::pixel(canvas.bitmap(), 199, 14).a, 0);
}

TEST(NSDrawingThemesTest, InnerShadowsFollowTheFillColourAndKeepTheStrokeWidth)
{
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "opaque fill" : "clear fill");
        Canvas canvas(60, 40);
        NSBezierPath* path = NSBezierPath::bezierPathWithRect(NSMakeRect(10, 10, 40, 20));
        (visible ? NSColor::blackColor() : NSColor::clearColor())->setFill();
        NSDrawInnerShadow(path, NSColor::clearColor(), 3, 4, NSMakeSize(0, -3), NSColor::blackColor());
        // A new path has a width of 1; the 3 passed in stays on the caller's path after the call.
        EXPECT_EQ(path->lineWidth(), 3);
        // Inside, near the top edge: shadowed only when the fill colour has alpha.
        const int inside = PixelTest::pixel(canvas.bitmap(), 30, 27).a;
        if (visible)
            EXPECT_GT(inside, 40);
        else
            EXPECT_EQ(inside, 0);
        // Nothing outside the path.
        EXPECT_EQ(PixelTest::pixel(canvas.bitmap(), 30, 34).a, 0);
        EXPECT_EQ(PixelTest::pixel(canvas.bitmap(), 5, 20).a, 0);
    }
}

TEST(NSDrawingThemesTest, StylesWithoutColoursDrawNothing)
{
    // Numbers below and above the styles 0 and 1 that the next test draws.
    for (SInt32 style : {-1, 2, 7}) {
        SCOPED_TRACE(style);
        Canvas canvas(40, 30);
        NSDrawRecessedBevel(NSMakeRect(0, 0, 40, 30), style);
        NSDrawDiscolsureTriangle(NSMakeRect(0, 0, 18, 18), style);
        NSDrawRecessedDiscolsureTriangle(NSMakeRect(0, 0, 18, 18), style);
        NSDrawRecessedText(NSMakeRect(0, 0, 40, 30), "text"_ns, NSFont::systemFontOfSize(12), style);
        EXPECT_TRUE(canvas.blank());
    }
}

TEST(NSDrawingThemesTest, RecessedPiecesInBothStyles)
{
    Canvas canvas(220, 90);
    CGContextSetRGBFillColor(canvas.bitmap(), 0.55F, 0.6F, 0.68F, 1);
    CGContextFillRect(canvas.bitmap(), CGRectMake(0, 0, 220, 90));
    NSFont* font = NSFont::fontWithName("DejaVuSans-Bold"_ns, 13);
    // The reference picture holds this font's glyphs, so without the font the comparison would
    // mean nothing.
    if (!font)
        GTEST_SKIP() << "DejaVu fonts are not installed";
    for (SInt32 style : {0, 1}) {
        // Style 0 takes the upper row and style 1 the lower; the pieces are at most 28 high, so
        // the rows at 48 and 6 do not meet.
        const CGFloat y = style == 0 ? 48 : 6;
        NSColor::colorWithCalibratedWhite(0, 0.6F)->setFill();
        NSDrawRecessedBevel(NSMakeRect(6, y, 90, 28), 2, 1, 1, NSMakeSize(0.1F, -1.1F), style);
        NSDrawDiscolsureTriangle(NSMakeRect(104, y + 5, 18, 18), style);
        NSDrawRecessedDiscolsureTriangle(NSMakeRect(128, y + 5, 18, 18), style);
        NSDrawRecessedText(NSMakeRect(152, y, 66, 24), "Text"_ns, font, style);
    }
    PixelTest::expectMatchesReference(canvas.bitmap(), "vector-themes.png", 40, 40);
}

}   // namespace
