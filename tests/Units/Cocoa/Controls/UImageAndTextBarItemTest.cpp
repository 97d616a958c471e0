/*
 * Checks bar items that show an image, a text or both, and the thin separator item. Width, layout
 * and drawing depend on the display mode, the item's height and the text limit, so the tests set
 * these before they look at the result. Widths that depend on the text are measured with the
 * item's own text attributes, which keeps them valid whichever font is in use. Drawing is checked
 * in two ways, by counting calls in a recording subclass and by reading pixels of a rendered item.
 */
#include "Units/Cocoa/Controls/UItemBar.h"

#include "ItemBarTestSupport.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Units/Cocoa/NSStringUtilities.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ItemBarTest;

namespace {

// Records what the item asks to draw.
class RecordingItem : public NSImageAndTextBarItem {
public:
    using NSImageAndTextBarItem::NSImageAndTextBarItem;
    // Stores the title as it reaches the drawing step, after any shortening, and then calls the
    // base class so the item still draws as usual.
    void drawTitle(const NSString* title) override
    {
        titles.push_back(title->UTF8String());
        NSImageAndTextBarItem::drawTitle(title);
    }
    void drawImage() override
    {
        ++images;
        NSImageAndTextBarItem::drawImage();
    }
    std::vector<std::string> titles;
    int images = 0;
};

CGFloat textWidth(NSImageAndTextBarItem* item, const char* text)
{
    return NSStringDrawing::sizeWithAttributes(NSString::stringWithUTF8String(text), item->textAttributes()).width;
}

// A 16-pixel square of one colour.
NSImage* swatch()
{
    // The image is autoreleased, so callers do not release it. The current context draws into it
    // between lockFocus and unlockFocus, which must stay paired.
    auto* image = NSAutorelease(new NSImage(NSMakeSize(16, 16)));
    image->lockFocus();
    CGContextRef context = NSGraphicsContext::currentContext()->CGContext();
    CGContextSetRGBFillColor(context, 0, 0.5, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 16, 16));
    image->unlockFocus();
    return image;
}

}   // namespace

TEST(ImageAndTextBarItemTest, WidthFollowsTheModeTheTextAndItsLimit)
{
    const char* text = "Weather";
    struct Case {
        const char* what;
        CGFloat width;
        bool viaText;
        int32_t mode;
        int32_t limit;
        std::function<CGFloat(NSImageAndTextBarItem*)> expected;
    };
    // A limit of 0 leaves the width of 120 as made. With a limit, the width is the text plus 2,
    // cut to whole points; an image adds a square as wide as the item is high, here 20, and a gap
    // of 4. Image only leaves just the square.
    const Case cases[] = {
        {"made by width, no text", 80, false, kBarItemImageAndText, 100, [](auto*) { return CGFloat(92); }},
        {"text, no limit", 120, true, kBarItemImageAndText, 0, [](auto*) { return CGFloat(120); }},
        {"text only, limited", 120, true, kBarItemTextOnly, 100,
         [&](auto* item) { return std::trunc(textWidth(item, text) + 2); }},
        {"image and text, limited", 120, true, kBarItemImageAndText, 100,
         [&](auto* item) { return std::trunc(20 + 4 + textWidth(item, text) + 2); }},
        {"image only: square", 120, true, kBarItemImageOnly, 100, [](auto*) { return CGFloat(20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NSImageAndTextBarItem* item = c.viaText
            ? NSAutorelease(new NSImageAndTextBarItem(NSString::stringWithUTF8String(text), nullptr, c.width))
            : NSAutorelease(new NSImageAndTextBarItem(c.width));
        // The height must be set before the width is adjusted, because the image's width is taken
        // from it.
        item->setFrameSize(NSMakeSize(item->frame().size.width, 20));
        item->setDisplayMode(c.mode);
        item->setMaximumTextWidth(c.limit);   // adjusts
        // A second adjustment must give the same width as the first.
        item->adjustWidth();
        EXPECT_EQ(item->frame().size.width, c.expected(item));
        EXPECT_EQ(item->frame().size.height, 20);
    }
}

TEST(ImageAndTextBarItemTest, ALongTextIsShortenedToTheLimitWhereTheTruncationSays)
{
    auto* item = NSAutorelease(new NSImageAndTextBarItem("A much longer title than fits"_ns, nullptr, 0));
    item->setFrameSize(NSMakeSize(0, 20));
    item->setDisplayMode(kBarItemTextOnly);
    item->setMaximumTextWidth(60);
    // The limit of 60 covers the text alone; the 2 points of extra width bring the item to 62 at
    // most.
    EXPECT_LE(item->frame().size.width, 62);
    const std::string full = "A much longer title than fits";
    for (int32_t truncation : {kBarItemTruncateEnd, kBarItemTruncateMiddle, kBarItemTruncateStart}) {
        SCOPED_TRACE(truncation);
        item->setTruncation(truncation);
        // The helper is called directly with the item's attributes and limit, so the place of the
        // dots can be read from the returned string.
        NSString* shortened = NSStringUtilities::stringByTruncating(NSString::stringWithUTF8String(full.c_str()),
                                                                    item->textAttributes(), 60, truncation);
        const std::string s = shortened->UTF8String();
        ASSERT_LT(s.size(), full.size());
        const size_t dots = s.find("...");
        ASSERT_NE(dots, std::string::npos);
        if (truncation == kBarItemTruncateEnd)
            EXPECT_EQ(dots, s.size() - 3);
        else if (truncation == kBarItemTruncateStart)
            EXPECT_EQ(dots, 0u);
        else
            EXPECT_TRUE(dots > 0 && dots < s.size() - 3);
    }
}

TEST(ImageAndTextBarItemTest, GeometryPutsTheImageLeftAndTheTextBesideItCentred)
{
    auto* item = NSAutorelease(new NSImageAndTextBarItem("Mail"_ns, swatch(), 100));
    item->setFrame(NSMakeRect(0, 0, 100, 20));
    EXPECT_TRUE(NSEqualRects(item->imageFrame(), NSMakeRect(0, 0, 20, 20)));
    // The text starts after 20 points of square image and a gap of 4, which leaves 100 - 24 = 76
    // points.
    const NSRect text = item->textFrame();
    EXPECT_EQ(text.origin.x, 24);
    EXPECT_EQ(text.size.width, 76);
    EXPECT_GT(text.size.height, 0);
    EXPECT_NEAR(NSMidY(text), 10, 1);
    item->setDisplayMode(kBarItemTextOnly);
    EXPECT_EQ(item->textFrame().origin.x, 0);
    EXPECT_EQ(item->textFrame().size.width, 100);

    // setText changes neither width nor display.
    item->setText("Something else entirely"_ns);
    EXPECT_EQ(item->frame().size.width, 100);
}

TEST(ImageAndTextBarItemTest, DrawsOnlyWhatItsModeShows)
{
    struct Case {
        int32_t mode;
        size_t titles;
        int images;
    };
    for (const Case& c :
         {Case{kBarItemImageAndText, 1, 1}, Case{kBarItemImageOnly, 0, 1}, Case{kBarItemTextOnly, 1, 0}}) {
        SCOPED_TRACE(c.mode);
        // A new item for each mode starts the counts at zero.
        auto* item = NSAutorelease(new RecordingItem("Notes"_ns, swatch(), 100));
        item->setFrame(NSMakeRect(0, 0, 100, 20));
        item->setDisplayMode(c.mode);
        // Copying the image forces a drawing pass; the copy belongs to the caller and is released
        // unread.
        CGImageRelease(item->copyImageOfRect(item->bounds()));
        EXPECT_EQ(item->titles.size(), c.titles);
        EXPECT_EQ(item->images, c.images);
    }
    // Without a limit the text is shortened to the text frame.
    auto* narrow = NSAutorelease(new RecordingItem("A title far too long for forty points"_ns, nullptr, 40));
    narrow->setFrame(NSMakeRect(0, 0, 40, 20));
    narrow->setDisplayMode(kBarItemTextOnly);
    CGImageRelease(narrow->copyImageOfRect(narrow->bounds()));
    // The title arrives already shortened, because the item fits it to the 40 points of its text
    // frame before calling drawTitle.
    ASSERT_EQ(narrow->titles.size(), 1u);
    EXPECT_NE(narrow->titles[0].find("..."), std::string::npos);
}

TEST(ImageAndTextBarItemTest, PixelsShowTheImageAndDarkText)
{
    auto* item = NSAutorelease(new NSImageAndTextBarItem("Mail"_ns, swatch(), 100));
    item->setFrame(NSMakeRect(0, 0, 80, 20));
    CGContextRef context = render(item);
    ASSERT_NE(context, nullptr);
    ItemBarTest::keepImage(context, "image-and-text-item.png");
    EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, 10, 10), PixelTest::RGBA{0, 128, 255, 255}, 2));
    // Column 21 lies in the gap between the image, which ends at 20, and the text at 24.
    EXPECT_EQ(PixelTest::pixel(context, 21, 10).a, 0);   // the margin is clear
    int dark = 0;
    // The background is clear, so alpha alone tells drawn text; asking for more than 20 such
    // pixels keeps a few stray ones from passing.
    for (size_t x = 24; x < 80; ++x)
        for (size_t y = 0; y < 20; ++y)
            if (PixelTest::pixel(context, x, y).a > 128)
                ++dark;
    EXPECT_GT(dark, 20);   // the text was drawn
    CGContextRelease(context);
}

TEST(SeparatorBarItemTest, IsOnePointWideAndDarkestAtMidHeight)
{
    NSSeparatorBarItem* separator = NSSeparatorBarItem::separator();
    EXPECT_EQ(separator->frame().size.width, 1);
    EXPECT_TRUE(separator->representedObject()->isEqual("---"_ns));
    EXPECT_TRUE(NSSeparatorBarItem::stringValue()->isEqual("---"_ns));
    separator->setFrameSize(NSMakeSize(1, 40));
    CGContextRef context = render(separator);
    ASSERT_NE(context, nullptr);
    ItemBarTest::keepImage(context, "separator-item.png");
    // Five samples along the 40-point height: the alpha is near zero at both ends, grows towards
    // the middle and is almost full there. Row 19 is one of the two middle rows.
    const int bottom = PixelTest::pixel(context, 0, 0).a;
    const int lower = PixelTest::pixel(context, 0, 10).a;
    const int middle = PixelTest::pixel(context, 0, 19).a;
    const int upper = PixelTest::pixel(context, 0, 30).a;
    const int top = PixelTest::pixel(context, 0, 39).a;
    EXPECT_LT(bottom, 20);
    EXPECT_LT(top, 20);
    EXPECT_GT(middle, 230);
    EXPECT_GT(lower, bottom);
    EXPECT_LT(lower, middle);
    EXPECT_GT(upper, top);
    EXPECT_LT(upper, middle);
    EXPECT_EQ(PixelTest::pixel(context, 0, 19).r, 0);
    CGContextRelease(context);
}
