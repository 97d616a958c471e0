/*
 * Checks table cells that draw an image on the left and a text after it, and a variant that takes
 * a file path and shows its icon and display name. The image and text frames are computed from the
 * cell frame, and the drawing tests look for pixels in those same places. In a flipped canvas y
 * grows downwards, so frames and samples share coordinates. The file cell derives text and icon
 * from its object value, so a new value has to replace what the old one showed.
 */
#include "Units/Cocoa/Controls/UImageTextCell.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImage.h"
#include "Units/Cocoa/Controls/UFileObjectFieldCell.h"

#include <gtest/gtest.h>

using PixelTest::RGBA;

namespace {

// A solid red image of 16 x 16 points.
NSImage* redImage()
{
    auto* image = NSAutorelease(new NSImage(NSMakeSize(16, 16)));
    image->lockFocus();
    CGContextRef context = NSGraphicsContext::currentContext()->CGContext();
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 16, 16));
    image->unlockFocus();
    return image;
}

}   // namespace

TEST(NSImageTextCellTest, FramesOfImageAndText)
{
    auto* cell = NSAutorelease(new NSImageTextCell("Readme"_ns));
    EXPECT_TRUE(CGSizeEqualToSize(cell->imageSize(), NSZeroSize));
    // The size stays zero until it is asked for with a view; 16 x 16 is the fallback, and a size
    // set by the caller wins over it.
    EXPECT_TRUE(CGSizeEqualToSize(cell->imageSizeForView(nullptr), NSMakeSize(16, 16))) << "the default, once";
    cell->setImageSize(NSMakeSize(20, 20));
    EXPECT_TRUE(CGSizeEqualToSize(cell->imageSizeForView(nullptr), NSMakeSize(20, 20)));
    cell->setImageSize(NSMakeSize(16, 16));

    const NSRect frame = NSMakeRect(40, 10, 200, 18);
    EXPECT_TRUE(CGRectEqualToRect(cell->imageFrame(frame), NSZeroRect)) << "no image, no image frame";
    // Without an image the text starts 8 points in: 40 + 8 = 48, with 200 - 8 = 192 left. The
    // maximum text width is another 8 less, 184.
    EXPECT_TRUE(CGRectEqualToRect(cell->textFrame(frame), NSMakeRect(48, 10, 192, 18)));
    EXPECT_EQ(cell->maximumTextWidth(frame), 184);

    cell->setImage(redImage());
    EXPECT_TRUE(CGRectEqualToRect(cell->imageFrame(frame), NSMakeRect(42, 10, 16, 16)));
    // The image starts 2 points in at 42 and is 16 wide, so the text begins at 42 + 16 + 8 = 66.
    const NSRect text = cell->textFrame(frame);
    EXPECT_EQ(text.origin.x, 66) << "8 points after the image";
    EXPECT_EQ(NSMaxX(text), NSMaxX(frame)) << "the text stays inside its column";
}

TEST(NSImageTextCellTest, DrawsTheImageThenTheTextAfterIt)
{
    ControlsTest::FlippedCanvas canvas(200, 40);
    auto* cell = NSAutorelease(new NSImageTextCell("Readme"_ns));
    cell->setImage(redImage());
    cell->drawWithFrame(NSMakeRect(10, 10, 120, 18), nullptr);
    canvas.keep("image-text-cell.png");
    // The image covers x from 12 to 28 and y from 10 to 26, so (12, 10) and (27, 25) are opposite
    // corner pixels, and columns 11 and 28 lie just outside.
    EXPECT_TRUE(PixelTest::near(canvas.at(12, 10), RGBA{255, 0, 0, 255}, 2)) << "the image at (x + 2, y)";
    EXPECT_TRUE(PixelTest::near(canvas.at(27, 25), RGBA{255, 0, 0, 255}, 2));
    EXPECT_TRUE(ControlsTest::isWhite(canvas.at(11, 12)));
    EXPECT_TRUE(ControlsTest::isWhite(canvas.at(28, 12)));
    EXPECT_FALSE(canvas.any(NSMakeRect(28, 0, 8, 40), ControlsTest::isDark)) << "the margin stays empty";
    EXPECT_TRUE(canvas.any(NSMakeRect(36, 10, 94, 18), ControlsTest::isDark)) << "black text after the margin";
    EXPECT_FALSE(canvas.any(NSMakeRect(130, 0, 70, 40), ControlsTest::isDark)) << "nothing in the next column";

    cell->setHighlighted(YES);
    EXPECT_TRUE(cell->textColor()->isEqual(NSColor::whiteColor()));
}

TEST(NSImageTextCellTest, AVerticallyAlignedTextIsCentredInTheFrame)
{
    ControlsTest::FlippedCanvas canvas(200, 60);
    auto* cell = NSAutorelease(new NSImageTextCell("Centred"_ns));
    cell->setAlignTextVertically(YES);
    cell->drawWithFrame(NSMakeRect(0, 0, 200, 60), nullptr);
    // The 60 rows are split into 18, 24 and 18; a centred line must stay in the middle band, while
    // a text at the top would darken the first one.
    EXPECT_FALSE(canvas.any(NSMakeRect(0, 0, 200, 18), ControlsTest::isDark));
    EXPECT_TRUE(canvas.any(NSMakeRect(0, 18, 200, 24), ControlsTest::isDark));
    EXPECT_FALSE(canvas.any(NSMakeRect(0, 42, 200, 18), ControlsTest::isDark));
}

TEST(NSFileObjectFieldCellTest, ShowsAPathsIconAndDisplayName)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("files");
    const std::string file = folder + "/notes.txt";
    // The file has to exist, because a path with nothing behind it gives no icon.
    TestEnvironment::writeFile(file, "text");
    auto* cell = NSAutorelease(new NSFileObjectFieldCell);
    cell->setObjectValue(NSString::stringWithUTF8String(file.c_str()));
    EXPECT_STREQ(cell->text()->UTF8String(), "notes.txt");
    ASSERT_NE(cell->textImage(), nullptr);
    EXPECT_EQ(cell->textImage(), cell->textImage()) << "the icon is looked up once per path";

    cell->setObjectValue(NSAutorelease(new NSAttributedString(NSString::stringWithUTF8String(file.c_str()))));
    EXPECT_STREQ(cell->path()->UTF8String(), file.c_str()) << "an attributed path counts by its string";
    cell->setObjectValue(NSString::stringWithUTF8String((folder + "/missing").c_str()));
    EXPECT_EQ(cell->textImage(), nullptr) << "nothing at the path: no icon";
    cell->setObjectValue(nullptr);
    EXPECT_EQ(cell->text(), nullptr);

    ControlsTest::FlippedCanvas canvas(200, 24);
    // The path is set again because the value was cleared to null above.
    cell->setObjectValue(NSString::stringWithUTF8String(file.c_str()));
    cell->drawWithFrame(NSMakeRect(0, 2, 200, 20), nullptr);
    canvas.keep("file-object-cell.png");
    EXPECT_TRUE(canvas.any(NSMakeRect(2, 2, 16, 16), [](const RGBA& p) { return !ControlsTest::isWhite(p); }))
        << "the icon is drawn";
    // The icon ends at 2 + 16 = 18, and 8 points later, at 26, the text begins.
    EXPECT_TRUE(canvas.any(NSMakeRect(26, 2, 174, 20), ControlsTest::isDark));

    auto* hud = NSAutorelease(new NSFileObjectFieldHUDCell);
    EXPECT_TRUE(hud->textColor()->isEqual(NSColor::whiteColor()));
}
