/*
 * Measures and draws strings, then checks the results against font metrics and against the pixels
 * of a bitmap. Canvas makes its bitmap the current graphics context, which is how drawInRect finds
 * it, since no context is passed in the call; its ink scan then turns the pixels back into columns
 * and rows. Sizes from NSStringUtilities::sizeWithFont serve as the yardstick for both measuring
 * and drawing. Each test skips when its DejaVu font cannot be had, because the expected sizes and
 * the reference image depend on that font.
 */
#include "Units/Cocoa/NSStringDrawingAdditions.h"

#include "PixelTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Units/Cocoa/NSStringUtilities.h"

#include "CocoaTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace NSStringDrawingAdditions;

using namespace CocoaTestSupport;

namespace {

NSFont* dejaVu(double size)
{
    return NSFont::fontWithName("DejaVuSans"_ns, size);
}

// A bitmap made the current AppKit context for the test's scope.
class Canvas {
public:
    Canvas(size_t width, size_t height, bool flipped)
        : m_context(CFRef<CGContextRef>::adopt(PixelTest::makeContext(width, height)))
    {
        // The bitmap's own origin is at the bottom left. Moving it up by the height and then
        // mirroring y puts it at the top left: with a height of 60, y = 10 lands at 60 - 10 = 50
        // from the bottom. Scaling first would send the translation the other way and push
        // everything out of the bitmap.
        if (flipped) {
            CGContextTranslateCTM(m_context, 0, CGFloat(height));
            CGContextScaleCTM(m_context, 1, -1);
        }
        // The flag must agree with the matrix set above, since it is what tells AppKit which way y
        // runs.
        NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(m_context, flipped));
    }
    // This body runs before m_context is released, so the current context does not outlive its
    // bitmap. It sets null instead of restoring an earlier context, so two canvases must not be in
    // use at once.
    ~Canvas() { NSGraphicsContext::setCurrentContext(nullptr); }

    CGContextRef context() const { return m_context; }

    // Columns and rows (from the top) that hold ink; -1 when there is none.
    struct Ink {
        int left = -1, right = -1, top = -1, bottom = -1;
    };
    Ink ink() const
    {
        Ink found;
        const int width = int(CGBitmapContextGetWidth(m_context)), height = int(CGBitmapContextGetHeight(m_context));
        // Rows are counted from the top, but PixelTest::pixel takes y from the bottom: in a bitmap
        // 60 high, row 10 is read at y = 49. Going top down, the first hit fixes top and the last
        // one leaves bottom. The alpha limit keeps faint antialiased edges out of the result.
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                if (PixelTest::pixel(m_context, size_t(x), size_t(height - 1 - row)).a > 80) {
                    found.left = found.left < 0 ? x : std::min(found.left, x);
                    found.right = std::max(found.right, x);
                    found.top = found.top < 0 ? row : found.top;
                    found.bottom = row;
                }
        return found;
    }

private:
    CFRef<CGContextRef> m_context;
};

}   // namespace

TEST(NSStringDrawingAdditionsTest, BoundingRectWrapsAtWordsInTheFont)
{
    NSFont* font = dejaVu(12);
    if (!font)
        GTEST_SKIP() << "DejaVu fonts are not installed";
    NSString* words = "one two three four five six"_ns;
    const NSRect line = boundingRectWithSize(words, NSMakeSize(1000, 1000), font, NSLeftTextAlignment);
    EXPECT_EQ(line.origin.x, 0);
    EXPECT_EQ(line.origin.y, 0);
    EXPECT_NEAR(line.size.height, font->defaultLineHeightForFont(), 0.5);
    EXPECT_NEAR(line.size.width, NSStringUtilities::sizeWithFont(words, font).width, 0.01);

    // A width of 60 forces line breaks, and a height of 10 is less than one line, so a result of
    // three lines or more shows that the height passed in does not clip the measurement.
    const NSRect narrow = boundingRectWithSize(words, NSMakeSize(60, 10), font, NSCenterTextAlignment);
    EXPECT_LE(narrow.size.width, 60);
    EXPECT_GE(narrow.size.height, 3 * line.size.height - 0.5);   // the height is not limited
    // A larger font takes more room; a nil font is the system font.
    EXPECT_GT(boundingRectWithSize(words, NSMakeSize(1000, 1000), dejaVu(24), 0).size.height, line.size.height);
    EXPECT_GT(boundingRectWithSize(words, NSMakeSize(1000, 1000), nullptr, 0).size.width, 0);
}

TEST(NSStringDrawingAdditionsTest, DrawingPlacesTheTextByItsAlignmentInTheColour)
{
    NSFont* font = dejaVu(14);
    if (!font)
        GTEST_SKIP() << "DejaVu fonts are not installed";
    struct Case {
        UInt32 alignment;
        int left, right;   // where the ink may lie, in columns
    };
    const double width = NSStringUtilities::sizeWithFont("Label"_ns, font).width;
    // The columns follow from the rectangle drawn below, which spans 10 to 190 with its middle at
    // 100. For a text 40 wide, centred ink may lie in 78 to 122 and right-aligned ink in 148 to
    // 190.
    const Case cases[] = {
        {NSLeftTextAlignment, 10, 10 + int(width) + 2},
        {NSCenterTextAlignment, 100 - int(width / 2) - 2, 100 + int(width / 2) + 2},
        {NSRightTextAlignment, 190 - int(width) - 2, 190},
        {NSNaturalTextAlignment, 10, 10 + int(width) + 2},
        {9, 10, 10 + int(width) + 2},   // not an alignment: natural
    };
    for (bool flipped : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << (flipped ? " flipped" : ""));
            Canvas canvas(200, 60, flipped);
            // Either way the rectangle's top is 10 rows below the bitmap's top.
            const NSRect rect = NSMakeRect(10, 10, 180, 40);
            drawInRect("Label"_ns, rect, font, NSColor::redColor(), c.alignment);
            const Canvas::Ink ink = canvas.ink();
            // An empty canvas gives -1, which must not reach the loop below, where it would become
            // a huge column index.
            ASSERT_GE(ink.left, 0);
            EXPECT_GE(ink.left, c.left - 1);
            EXPECT_LE(ink.right, c.right + 1);
            // Ink is a little narrower than the measured width, which includes the space at the
            // sides of the letters.
            EXPECT_NEAR(ink.right - ink.left + 1, width, 3);
            EXPECT_LT(ink.top, 10 + 8);   // the first line starts at the rectangle's top
            // Glyph edges are blended, so one solid red pixel on the middle row of the ink is
            // enough to prove the colour.
            const int row = (ink.top + ink.bottom) / 2;
            bool red = false;
            for (int x = ink.left; x <= ink.right; ++x) {
                const PixelTest::RGBA p = PixelTest::pixel(canvas.context(), size_t(x), size_t(59 - row));
                red = red || (p.a > 200 && p.r > 200 && p.g < 40 && p.b < 40);
            }
            EXPECT_TRUE(red);
        }
    }
}

TEST(NSStringDrawingAdditionsTest, TruncatedLabelsAsDrawn)
{
    NSFont* font = dejaVu(12);
    if (!font)
        GTEST_SKIP() << "DejaVu fonts are not installed";
    // Labels of bar items and cells: each text at each position, cut to 150
    // points (the grey line), drawn from the left edge.
    const char* const texts[] = {
        "Disk usage of /home and /var/log over the last week",
        "Gr\u00FC\u00DFe aus K\u00F6ln \u2013 \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u2013 "
        "\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439",
        "cafe\u0301 cre\u0300me bru\u0302le\u0301e, nai\u0308ve re\u0301sume\u0301 \u00E0 la carte",
        "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD: headlines from the evening paper",
    };
    constexpr int kRow = 18, kLeft = 10;
    constexpr float kWidth = 150;
    // Four texts at three positions make 12 rows, so the canvas is 12 * 18 + 8 = 224 high, with 4
    // points free above the first row and below the last.
    const int rows = int(std::size(texts)) * 3;
    Canvas canvas(180, size_t(rows * kRow + 8), true);
    CGContextSetRGBFillColor(canvas.context(), 0.8F, 0.8F, 0.8F, 1);
    CGContextFillRect(canvas.context(), CGRectMake(kLeft + kWidth, 0, 1, CGFloat(rows * kRow + 8)));
    int row = 0;
    for (const char* text : texts)
        for (SInt32 position :
             {NSStringUtilities::kTruncateTail, NSStringUtilities::kTruncateMiddle, NSStringUtilities::kTruncateHead}) {
            NSString* label = NSStringUtilities::stringByTruncatingWithFont(Str(text), font, kWidth, position);
            ASSERT_LE(NSStringUtilities::sizeWithFont(label, font).width, kWidth);
            // The rectangle is 170 wide, more than the 150 the label was cut to, so a label that
            // came out too long would show beyond the grey line instead of being wrapped or
            // clipped at it.
            drawInRect(label, NSMakeRect(kLeft, CGFloat(4 + row++ * kRow), 170, kRow), font, NSColor::blackColor(),
                       NSLeftTextAlignment);
        }
    // No ink right of the line but the line itself.
    const int height = rows * kRow + 8;
    // The line fills column 160; the scan starts at 162 and so leaves one column for blending.
    for (int y = 0; y < height; ++y)
        for (int x = kLeft + int(kWidth) + 2; x < 180; ++x)
            ASSERT_LT(PixelTest::pixel(canvas.context(), size_t(x), size_t(y)).a, 40) << x << ", " << y;
    // The scan above can only find overflow. The stored image also covers where each label was cut
    // and how its accents and right-to-left runs were laid out.
    PixelTest::expectMatchesReference(canvas.context(), "truncated-labels.png", 40, 40);
}
