/*
 * Plots icon references into small bitmap contexts and judges the result by the pixels that were
 * touched. The icon of a temporary folder is fetched once and plotted at each alignment into a
 * context of its own, then the bounding box of the drawn pixels is compared with the expected
 * square. This works because an untouched pixel has an alpha of zero. Missing arguments are
 * checked by their error codes.
 */
#include "Platform/Carbon/Icons.h"
#include "PixelTestSupport.h"

#include <gtest/gtest.h>

using PixelTest::pixel;

namespace {

// The box of the pixels that were drawn, in device space.
CGRect coverage(CGContextRef context)
{
    // The null rectangle is the identity of a union, so the first drawn pixel alone sets the box.
    // A zero rectangle would pull the origin into the result. With nothing drawn the box stays
    // null, which the test checks for.
    CGRect box = CGRectNull;
    for (size_t y = 0; y < CGBitmapContextGetHeight(context); ++y)
        for (size_t x = 0; x < CGBitmapContextGetWidth(context); ++x)
            if (pixel(context, x, y).a > 0)
                box = CGRectUnion(box, CGRectMake(CGFloat(x), CGFloat(y), 1, 1));
    return box;
}

// The caller owns the returned reference and gives it back with ReleaseIconRef.
IconRef folderIcon()
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("icon");
    FSRef ref{};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr), noErr);
    IconRef icon = nullptr;
    EXPECT_EQ(GetIconRefFromFileInfo(&ref, 0, nullptr, 0, nullptr, kIconServicesNormalUsageFlag, &icon, nullptr),
              noErr);
    return icon;
}

}   // namespace

TEST(IconsTest, PlotsIntoTheAlignedSquare)
{
    IconRef icon = folderIcon();
    ASSERT_NE(icon, nullptr);
    struct Case {
        const char* what;
        IconAlignmentType align;
        CGFloat left, right;   // where the drawing may lie across the 60 x 20 rectangle
    };
    // The icon is a 20 x 20 square in a rectangle 60 wide, which leaves 40 to share out: none of
    // it before the left square, 20 before the centred one, 40 before the right one.
    const Case cases[] = {
        {"left", kAlignCenterLeft, 0, 20},
        {"centre", kAlignAbsoluteCenter, 20, 40},
        {"right", kAlignCenterRight, 40, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(60, 20));
        const CGRect rect = CGRectMake(0, 0, 60, 20);
        EXPECT_EQ(PlotIconRefInContext(context, &rect, c.align, kTransformNone, nullptr, kPlotIconRefNormalFlags, icon),
                  noErr);
        const CGRect box = coverage(context);
        ASSERT_FALSE(CGRectIsNull(box)) << "something was drawn";
        // The box has to lie within the square but need not fill it, since icon artwork can have
        // clear margins.
        EXPECT_GE(CGRectGetMinX(box), c.left);
        EXPECT_LE(CGRectGetMaxX(box), c.right);
    }
    const CGRect rect = CGRectMake(0, 0, 10, 10);
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(10, 10));
    // One argument is null at a time, so each check is shown to work by itself.
    EXPECT_EQ(PlotIconRefInContext(nullptr, &rect, kAlignNone, kTransformNone, nullptr, 0, icon), paramErr);
    EXPECT_EQ(PlotIconRefInContext(context, nullptr, kAlignNone, kTransformNone, nullptr, 0, icon), paramErr);
    EXPECT_EQ(PlotIconRefInContext(context, &rect, kAlignNone, kTransformNone, nullptr, 0, nullptr), paramErr);
    EXPECT_EQ(PlotIconRefInContext(context, &rect, kAlignNone, kTransformDisabled, nullptr, 0, icon), noErr);
    ReleaseIconRef(icon);
}
