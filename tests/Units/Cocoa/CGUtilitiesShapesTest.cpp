/*
 * Draws arcs, ovals, rounded and styled rectangles, colours, filtered images and icons into small
 * bitmaps, then judges what arrived there. A rounded path is read back element by element, while
 * painted shapes are checked at single pixels chosen to tell right from wrong. Looks that a few
 * pixels can't describe, such as gradients and shadows, are compared with a stored picture. The
 * bitmaps are y-up, so a larger y in a pixel check lies nearer the top. Colour, line width and
 * path persist in a context between calls, so the order of the calls matters.
 */
#include "Units/Cocoa/CGUtilities.h"

#include "CGUtilitiesTestSupport.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/Carbon/Files.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <gtest/gtest.h>

#include <vector>

using namespace CGUtilities;
using PixelTest::pixel;
using PixelTest::RGBA;
using namespace CGUtilitiesTest;

namespace {

// Returns the elements in path order and appends one end point for each to points, so index i
// means the same element in both as long as the caller passes an empty vector. An element holds
// only a pointer to its coordinates, so the end point is copied out during the walk.
std::vector<CGPathElement> elementsOf(CGPathRef path, std::vector<CGPoint>& points)
{
    struct Collect {
        std::vector<CGPathElement> elements;
        std::vector<CGPoint>* points;
    } collect{{}, &points};
    // CGPathApply takes a plain function pointer, so the lambda can't capture; both vectors reach
    // it through the info pointer.
    CGPathApply(path, &collect, [](void* info, const CGPathElement* element) {
        auto* c = static_cast<Collect*>(info);
        c->elements.push_back(*element);
        // A cubic curve lists its two control points first, so its end is points[2]; a move or a
        // line has just points[0].
        const int count = element->type == kCGPathElementAddCurveToPoint ? 3 : 1;
        c->points->push_back(element->points[count - 1]);
    });
    return collect.elements;
}

// Whether any pixel of the context is partly covered (antialiased).
bool hasPartialCoverage(CGContextRef context)
{
    // A translucent colour would count as partial coverage too, so the callers paint with opaque
    // colours when they want to learn about edges.
    for (size_t y = 0; y < CGBitmapContextGetHeight(context); ++y)
        for (size_t x = 0; x < CGBitmapContextGetWidth(context); ++x)
            if (const int a = pixel(context, x, y).a; a > 0 && a < 255)
                return true;
    return false;
}

}   // namespace

TEST(CGUtilitiesShapesTest, RoundedRectanglePath)
{
    auto context = bitmap(120, 60);
    CGContextAddRoundedRect(context, CGUtilities::CGRectMake(0, 0, 100, 50), 4, 4, 1);
    // A Copy function hands its caller a reference to release, so the path goes straight into an
    // owning CFRef.
    auto path = CFRef<CGPathRef>::adopt(CGContextCopyPath(context));
    ASSERT_TRUE(path);
    std::vector<CGPoint> ends;
    const std::vector<CGPathElement> elements = elementsOf(path, ends);
    // Stops here on an empty path, since the next lines read index 0 of both vectors.
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].type, kCGPathElementMoveToPoint);
    EXPECT_NEAR(ends[0].x, 100, 1e-4);
    EXPECT_NEAR(ends[0].y, 25, 1e-4) << "starts in the middle of the right edge";
    // The straight edges end 4 units before each corner.
    bool topEdge = false, leftEdge = false;
    // Element 0 is the move, so the search starts at 1. The path climbs from (100, 25) and runs
    // back along the top, so the top edge is the line that ends at (4, 50), and the left edge runs
    // down to (0, 4). Curves are skipped because only the straight parts are looked for.
    for (size_t i = 1; i < elements.size(); ++i) {
        if (elements[i].type != kCGPathElementAddLineToPoint)
            continue;
        if (std::abs(ends[i].x - 4) < 1e-3 && std::abs(ends[i].y - 50) < 1e-3)
            topEdge = true;
        if (std::abs(ends[i].x - 0) < 1e-3 && std::abs(ends[i].y - 4) < 1e-3)
            leftEdge = true;
    }
    EXPECT_TRUE(topEdge);
    EXPECT_TRUE(leftEdge);
    // The current path isn't part of the graphics state, so the helper may change the matrix while
    // it builds and restore it without losing the path. A matrix left behind would shift or scale
    // what the caller draws next.
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGContextGetCTM(context))) << "the state came back";
    const CGRect box = CGContextGetPathBoundingBox(context);
    EXPECT_NEAR(box.size.width, 100, 1e-3);

    struct Plain {
        const char* what;
        CGFloat width, height;
    };
    // A corner needs a size in both directions. If either is zero or negative, a plain rectangle
    // without curves is expected.
    const Plain plain[] = {{"both 0", 0, 0}, {"width 0", 0, 8}, {"height 0", 8, 0}, {"negative", -2, 4}};
    for (const Plain& p : plain) {
        SCOPED_TRACE(p.what);
        // Drops the path of the previous round, and at first the rounded one from above; otherwise
        // the new rectangle would be added to it and CGPathIsRect would fail.
        CGContextBeginPath(context);
        CGContextAddRoundedRect(context, CGUtilities::CGRectMake(10, 10, 30, 20), p.width, p.height, 1);
        auto rect = CFRef<CGPathRef>::adopt(CGContextCopyPath(context));
        CGRect found;
        EXPECT_TRUE(CGPathIsRect(rect, &found)) << "exactly the rectangle";
        EXPECT_TRUE(CGRectEqualToRect(found, CGUtilities::CGRectMake(10, 10, 30, 20)));
    }
}

TEST(CGUtilitiesShapesTest, ArcsAndPies)
{
    auto context = bitmap(100, 100);
    ::CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    // The angles are degrees clockwise from twelve o'clock: a start, then a sweep. A segment cut
    // off by the chord from (50, 100) to (100, 50) would hold only points with x + y above 150, so
    // red at (70, 70) and (51, 51) proves that the wedge reaches the centre.
    CGContextFillArc(context, CGUtilities::CGRectMake(0, 0, 100, 100), 0, 90);
    EXPECT_EQ(pixel(context, 70, 70), kRed) << "twelve to three o'clock in y-up space: the top right";
    EXPECT_EQ(pixel(context, 30, 70), kClear);
    EXPECT_EQ(pixel(context, 70, 30), kClear);
    EXPECT_EQ(pixel(context, 51, 51), kRed) << "the point at the centre";

    auto negative = bitmap(100, 100);
    ::CGContextSetRGBFillColor(negative, 0, 0, 1, 1);
    // The same start with a sweep of -90 runs back from twelve to nine o'clock and fills the top
    // left quarter.
    CGContextFillArc(negative, CGUtilities::CGRectMake(0, 0, 100, 100), 0, -90);
    EXPECT_EQ(pixel(negative, 30, 70), kBlue) << "a negative arc sweeps the other way";
    EXPECT_EQ(pixel(negative, 70, 70), kClear);

    auto oval = bitmap(100, 60);
    ::CGContextSetRGBFillColor(oval, 1, 0, 0, 1);
    CGContextMoveToPoint(oval, 0, 0);
    CGContextAddLineToPoint(oval, 5, 5);
    CGContextFillOval(oval, CGUtilities::CGRectMake(10, 10, 80, 40));
    EXPECT_EQ(pixel(oval, 50, 30), kRed);
    // The ellipse has its centre at (50, 30) and half axes of 40 and 20. The middle of pixel (12,
    // 12) gives (37.5 / 40)² + (17.5 / 20)², about 1.64, which is outside; pixel (11, 30) gives
    // about 0.93, which is inside.
    EXPECT_EQ(pixel(oval, 12, 12), kClear) << "outside the ellipse, near its box's corner";
    EXPECT_EQ(pixel(oval, 11, 30), kRed);
    EXPECT_EQ(pixel(oval, 2, 2), kClear) << "the earlier path was discarded";
    ::CGContextSetRGBStrokeColor(oval, 0, 0, 1, 1);
    CGContextStrokeArc(oval, CGUtilities::CGRectMake(10, 10, 80, 40), 90, 180);   // three to nine o'clock, below
    // The default line is 1 wide and centred on y = 10, so it covers half of pixel row 10. The
    // result is a mix of blue and red, hence the check for a difference and not for pure blue.
    EXPECT_NE(pixel(oval, 50, 10), pixel(oval, 50, 30));
    EXPECT_EQ(pixel(oval, 50, 45), kRed) << "the top half is not stroked";
}

TEST(CGUtilitiesShapesTest, PlainRectangleKeepsTheCallersAntialiasing)
{
    // Runs with both settings, because a helper that simply switched antialiasing on again at its
    // end would pass with true alone.
    for (bool antialias : {true, false}) {
        SCOPED_TRACE(antialias);
        auto context = bitmap(40, 40);
        CGContextSetShouldAntialias(context, antialias);
        ::CGContextSetRGBStrokeColor(context, 1, 0, 0, 1);
        // A width that the plain rectangle must neither use nor lose. At 5 its left edge would
        // cover x from 0 to 5 and paint pixel 4; at 1 it covers 2 to 3, which is exactly pixel 2.
        CGContextSetLineWidth(context, 5);
        CGContextStrokePlainRect(context, CGUtilities::CGRectMake(2.5F, 2.5F, 10, 10));
        EXPECT_EQ(pixel(context, 2, 5), kRed);
        EXPECT_EQ(pixel(context, 4, 5), kClear) << "one pixel wide";
        EXPECT_FALSE(hasPartialCoverage(context)) << "drawn without antialiasing";
        // The fractional origin makes the curved edge cut through pixels, so partial coverage
        // appears exactly when antialiasing is on. The check above has to come first, as the whole
        // bitmap is scanned.
        CGContextFillOval(context, CGUtilities::CGRectMake(15.3F, 15.3F, 20, 20));
        EXPECT_EQ(hasPartialCoverage(context), antialias) << "antialiasing is what it was before";
        // The top edge lies at y = 7. With width 5 it covers 4.5 to 9.5, so rows 5 and 8 are full;
        // with width 1 it would cover only 6.5 to 7.5 and miss both.
        CGContextStrokeRect(context, CGUtilities::CGRectMake(20, 2, 10, 5));
        EXPECT_EQ(pixel(context, 25, 5).a, 255) << "the line width came back";
        EXPECT_EQ(pixel(context, 25, 8).a, 255);
    }
}

TEST(CGUtilitiesShapesTest, ColoursFromRecordsAndNSColors)
{
    struct Case {
        const char* what;
        NSColor* color;
        RGBA expected;
    };
    // White 0.25 becomes a black level of 0.75 in this colour space. The level itself is used as
    // the grey, so 0.75 x 255 gives the 191 expected below.
    auto* black = NSColor::colorWithCalibratedWhite(0.25F, 1)->colorUsingColorSpaceName(NSDeviceBlackColorSpace);
    auto* pattern = NSColor::colorWithPatternImage(NSAutorelease(new NSImage(CGUtilities::CGSizeMake(2, 2))));
    // Expected values are premultiplied by alpha: white at alpha 0.5 reads as 128 in all four
    // channels. The entries marked unchanged expect the blue that is set before the colour under
    // test.
    const Case cases[] = {
        {"calibrated white", NSColor::colorWithCalibratedWhite(0.5F, 1), {128, 128, 128, 255}},
        {"device white", NSColor::colorWithDeviceWhite(1, 0.5F), {128, 128, 128, 128}},
        {"black space: the black level as grey", black, {191, 191, 191, 255}},
        {"calibrated RGB", NSColor::colorWithCalibratedRed(1, 0, 0, 1), {255, 0, 0, 255}},
        {"device RGB", NSColor::colorWithDeviceRed(0, 1, 0, 1), {0, 255, 0, 255}},
        {"pattern: unchanged", pattern, {0, 0, 255, 255}},
        {"named: unchanged", NSColor::colorWithCatalogName("System"_ns, "controlColor"_ns), {0, 0, 255, 255}},
        {"nil: unchanged", nullptr, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto context = bitmap(2, 2);
        // Blue goes in first, so a colour that can't be turned into components leaves something
        // recognisable behind instead of the default black.
        CGContextSetRGBFillColor(context, CGRGBColorMake(0, 0, 1, 1));
        CGContextSetRGBStrokeColor(context, CGRGBColorMake(0, 0, 1, 1));
        CGContextSetRGBFillColor(context, c.color);
        CGContextSetRGBStrokeColor(context, c.color);
        CGContextFillRect(context, CGUtilities::CGRectMake(0, 0, 1, 2));
        CGContextSetLineWidth(context, 2);
        CGContextStrokeRect(context, CGUtilities::CGRectMake(2, 0, 0, 2));
        EXPECT_TRUE(PixelTest::near(pixel(context, 0, 0), c.expected, 1)) << pixel(context, 0, 0);
        EXPECT_TRUE(PixelTest::near(pixel(context, 1, 0), c.expected, 1)) << "stroke " << pixel(context, 1, 0);
    }
}

TEST(CGUtilitiesShapesTest, StyledRectangles)
{
    auto nothing = bitmap(60, 40);
    CGRectDraw(nothing, CGUtilities::CGRectMake(10, 10, 40, 20), CGRectBlendingDefaultOptions());
    // Looks at the whole bitmap for a faint shadow or soft edge that the two single pixels below
    // would miss.
    EXPECT_FALSE(hasPartialCoverage(nothing));
    EXPECT_EQ(pixel(nothing, 30, 20), kClear) << "the defaults draw nothing visible";
    EXPECT_EQ(pixel(nothing, 35, 15), kClear);

    // A strip of styles on white: flat with a shadow, a rounded gradient with
    // an inside outline, a square outline outside, a fill shadow.
    auto context = bitmap(240, 70);
    ::CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGUtilities::CGRectMake(0, 0, 240, 70));
    // Every style starts from the defaults, so only the fields set here differ. The rectangles
    // span x 10 to 55, 70 to 115, 130 to 175 and 190 to 230, which leaves gaps for shadows and
    // outlines.
    CGRectBlendingOptions flat = CGRectBlendingDefaultOptions();
    flat.fillColor = CGRGBColorMake(0.3F, 0.55F, 0.9F, 1);
    CGRectDraw(context, CGUtilities::CGRectMake(10, 15, 45, 40), flat);
    CGRectBlendingOptions glossy = CGRectBlendingDefaultOptions();
    glossy.gradient = true;
    glossy.fillColor = CGRGBColorMake(0.5F, 0.7F, 0.3F, 1);
    glossy.cornerRadius = 8;
    glossy.strokeWidth = 2;
    glossy.strokeColor = CGRGBColorMake(0.1F, 0.3F, 0.1F, 1);
    // With y pointing up, a negative height moves the shadow down.
    glossy.shadowOffset = CGUtilities::CGSizeMake(0, -4);
    glossy.shadowBlur = 6;
    CGRectDraw(context, CGUtilities::CGRectMake(70, 15, 45, 40), glossy);
    CGRectBlendingOptions outside = CGRectBlendingDefaultOptions();
    outside.shadowBlur = 0;
    outside.fillColor = CGRGBColorMake(0.95F, 0.8F, 0.2F, 1);
    outside.strokeWidth = 3;
    // The outline is moved out of the rectangle; its 3 units reach x = 127 at most, still clear of
    // the neighbour that ends at 115.
    outside.strokeInside = false;
    outside.strokeColor = CGRGBColorMake(0.6F, 0.2F, 0.1F, 1);
    CGRectDraw(context, CGUtilities::CGRectMake(130, 15, 45, 40), outside);
    CGRectBlendingOptions inner = CGRectBlendingDefaultOptions();
    inner.shadowBlur = 0;
    inner.cornerRadius = 10;
    inner.fillColor = CGRGBColorMake(0.8F, 0.3F, 0.6F, 1);
    inner.fillShadowBlur = 4;
    inner.fillShadowOffset = CGUtilities::CGSizeMake(3, -3);
    inner.fillShadowColor = CGRGBColorMake(0, 0, 0, 0.8F);
    CGRectDraw(context, CGUtilities::CGRectMake(190, 15, 40, 40), inner);
    // A change to a rectangle, colour or option above shows up here as a difference from the
    // stored strip.
    PixelTest::expectMatchesReference(context, "styled-rectangles.png", 3, 20);
}

TEST(CGUtilitiesShapesTest, ShapesMatchTheirReference)
{
    auto context = bitmap(200, 90);
    ::CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGUtilities::CGRectMake(0, 0, 200, 90));
    CGContextSetRGBFillColor(context, CGRGBColorMake(0.2F, 0.45F, 0.8F, 1));
    CGContextFillRoundedRect(context, CGUtilities::CGRectMake(10, 50, 60, 30), 8, 8);
    CGContextSetRGBStrokeColor(context, CGRGBColorMake(0.1F, 0.1F, 0.1F, 1));
    CGContextSetLineWidth(context, 2);
    // Corner width and height differ, so swapping the two would change the picture.
    CGContextStrokeRoundedRect(context, CGUtilities::CGRectMake(80, 50, 60, 30), 14, 6);
    CGContextSetRGBFillColor(context, CGRGBColorMake(0.9F, 0.5F, 0.1F, 1));
    CGContextFillOval(context, CGUtilities::CGRectMake(150, 50, 40, 30));
    CGContextSetRGBFillColor(context, CGRGBColorMake(0.8F, 0.2F, 0.3F, 1));
    // Starts at one o'clock and sweeps 270 degrees to ten o'clock (30 + 270 = 300), which leaves
    // the gap at the top.
    CGContextFillArc(context, CGUtilities::CGRectMake(10, 5, 40, 40), 30, 270);
    CGContextSetRGBStrokeColor(context, CGRGBColorMake(0.2F, 0.6F, 0.3F, 1));
    CGContextSetLineWidth(context, 4);
    // Starts at half past ten and ends at six o'clock (-45 + 225 = 180). The line width of 4 also
    // holds for the oval that follows.
    CGContextStrokeArc(context, CGUtilities::CGRectMake(60, 5, 40, 40), -45, 225);
    CGContextStrokeOval(context, CGUtilities::CGRectMake(110, 5, 30, 40));
    CGContextSetRGBStrokeColor(context, CGRGBColorMake(0, 0, 0, 1));
    // Ignores the width of 4 and draws one pixel wide; the half-unit origin centres that line on
    // pixels.
    CGContextStrokePlainRect(context, CGUtilities::CGRectMake(150.5F, 10.5F, 40, 30));
    PixelTest::expectMatchesReference(context, "shapes.png", 3, 10);
}

TEST(CGUtilitiesShapesTest, FiltersKeepImagesUpright)
{
    // 20 x 20, red above blue.
    auto source = bitmap(20, 20);
    ::CGContextSetRGBFillColor(source, 0, 0, 1, 1);
    CGContextFillRect(source, CGUtilities::CGRectMake(0, 0, 20, 10));
    ::CGContextSetRGBFillColor(source, 1, 0, 0, 1);
    CGContextFillRect(source, CGUtilities::CGRectMake(0, 10, 20, 10));
    auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(source));

    CIFilter* blur = CIFilter::filterWithName("CIGaussianBlur"_ns);
    ASSERT_NE(blur, nullptr);
    blur->setValue(NSNumber::numberWithDouble(2), kCIInputRadiusKey);
    auto blurred = CFRef<CGImageRef>::adopt(CGImageCopyWithFilter(image, blur));
    ASSERT_TRUE(blurred);
    // A blur grows the extent of its image, so a width of 20 shows that the result was cut back to
    // the size of the source.
    EXPECT_EQ(CGImageGetWidth(blurred), 20u);
    auto shown = bitmap(20, 20);
    CGContextDrawImage(shown, CGUtilities::CGRectMake(0, 0, 20, 20), blurred);
    // Row 17 is about 7 units from the seam at y = 10, more than three times the radius, so hardly
    // any blue reaches it. Row 10 touches the seam and must hold both colours.
    EXPECT_GT(pixel(shown, 10, 17).r, 200) << "red stays at the top";
    EXPECT_LT(pixel(shown, 10, 17).b, 30);
    EXPECT_GT(pixel(shown, 10, 2).b, 200);
    EXPECT_LT(pixel(shown, 10, 2).r, 30);
    EXPECT_GT(pixel(shown, 10, 10).r, 40) << "blurred across the seam";
    EXPECT_GT(pixel(shown, 10, 10).b, 40);
    // Pixels at the border are averaged with the transparent surroundings, which lowers their
    // alpha.
    EXPECT_LT(pixel(shown, 0, 18).a, 250) << "the edges fade out";

    // The point form draws a part of the image upright into a y-down context.
    auto flipped = bitmap(20, 20);
    // Together these map y to 20 - y, so y = 0 is at the top. An image drawn plainly would now
    // stand on its head with blue on top, so the helper has to turn it back.
    CGContextTranslateCTM(flipped, 0, 20);
    CGContextScaleCTM(flipped, 1, -1);
    CGContextDrawCIImage(flipped, CGUtilities::CGPointMake(0, 0), CGUtilities::CGRectMake(0, 0, 20, 20),
                         CIImage::imageWithCGImage(image));
    EXPECT_EQ(pixel(flipped, 10, 18), kRed);
    EXPECT_EQ(pixel(flipped, 10, 2), kBlue);

    auto png = CFRef<CGImageRef>::adopt(CGImageConvertType(image, kUTTypePNG));
    ASSERT_TRUE(png);
    EXPECT_EQ(CGImageGetHeight(png), 20u);
    auto jpeg = CFRef<CGImageRef>::adopt(CGImageConvertType(image, kUTTypeJPEG));
    // JPEG is lossy, so only success is checked and no pixels are compared.
    EXPECT_TRUE(jpeg);
    // An unknown type gives null, and nothing has to be released.
    EXPECT_EQ(CGImageConvertType(image, "public.nothing"_cf), nullptr);
}

TEST(CGUtilitiesShapesTest, IconsDrawIntoTheirRectangle)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("icons");
    // An FSRef can only refer to a file that exists, so it is written before the path is
    // converted.
    TestEnvironment::writeFile(folder + "/notes.txt", "text");
    FSRef file{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((folder + "/notes.txt").c_str()), &file, nullptr), noErr);
    IconRef icon = nullptr;
    ASSERT_EQ(GetIconRefFromFileInfo(&file, 0, nullptr, 0, nullptr, kIconServicesNormalUsageFlag, &icon, nullptr),
              noErr);
    auto context = bitmap(64, 64);
    CGContextDrawIcon(context, CGUtilities::CGRectMake(16, 16, 32, 32), icon);
    int covered = 0;
    for (size_t y = 0; y < 64; ++y)
        for (size_t x = 0; x < 64; ++x)
            if (pixel(context, x, y).a > 0) {
                ++covered;
                EXPECT_TRUE(x >= 16 && x < 48 && y >= 16 && y < 48) << "outside the rectangle at " << x << ", " << y;
            }
    // The rectangle holds 32 x 32 = 1024 pixels. The bound is low because the shape of the icon
    // isn't known here, but it rules out an empty drawing that would pass the loop without a
    // single check.
    EXPECT_GT(covered, 100) << "something was drawn";
    EXPECT_EQ(PlotIconRefInContext(nullptr, nullptr, kAlignNone, kTransformNone, nullptr, 0, icon), paramErr);

    // The height of 32 limits the square icon, so (48 - 32) / 2 = 8 columns stay clear on each
    // side; x = 2 lies in the left margin.
    auto picture = CFRef<CGImageRef>::adopt(CGImageCreateWithIcon(icon, CGUtilities::CGSizeMake(48, 32), false));
    ASSERT_TRUE(picture);
    EXPECT_EQ(CGImageGetWidth(picture), 48u);
    auto shown = bitmap(48, 32);
    CGContextDrawImage(shown, CGUtilities::CGRectMake(0, 0, 48, 32), picture);
    EXPECT_EQ(pixel(shown, 2, 16).a, 0) << "centred: the sides stay clear";
    EXPECT_GT(pixel(shown, 24, 16).a, 0);
    // The reference came from GetIconRefFromFileInfo and belongs to the test, so it is given back
    // after the last use.
    ReleaseIconRef(icon);
}
