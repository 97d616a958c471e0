/*
 * Checks how tab bars choose, size, place and draw their items. The selection is read from the
 * attached tab view: choosing an item selects the tab with the same identifier, and the items
 * involved are told through selectionChanged(). Layout tests compare frames with measured text
 * widths, and drawing tests render a bar into a bitmap and compare single pixels or count those of
 * a title's colour. In the themed bar the images belong to the bar's record and its items read
 * them from there. A bar needs arrangeItems() after its items are added, before their frames or
 * pixels are read.
 */
#include "Units/Cocoa/Controls/UTabBar.h"

#include "ItemBarTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/CoreGraphics/ImageIO.h"
#include "Units/Cocoa/Controls/SlidingTabBarItem.h"
#include "Units/Cocoa/Controls/UThemeTabBar.h"
#include "VirtualClock.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ItemBarTest;

namespace {

// Tab item that writes "changed" and its identifier to a shared log on each notice, so a test can
// check who was told and in what order. It does not own the log, which must outlive the item.
class LoggingTabItem : public NSTabBarItem {
public:
    LoggingTabItem(const char* title, const char* identifier, Log* log)
        : NSTabBarItem(NSString::stringWithUTF8String(title), NSString::stringWithUTF8String(identifier)),
          m_log(log)
    {
    }
    void selectionChanged() override { m_log->push_back(std::string("changed ") + tabIdentifier()->UTF8String()); }

private:
    Log* m_log;
};

class TabBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        tabView = new NSTabView(NSMakeRect(0, 0, 300, 200));
        tabView->setTabViewType(NSNoTabsNoBorder);
        for (const char* identifier : {"1", "2", "3"}) {
            auto* tab = NSAutorelease(new NSTabViewItem(NSString::stringWithUTF8String(identifier)));
            tabView->addTabViewItem(tab);
        }
        bar = new NSTabBar(NSMakeRect(0, 0, 300, 20));
        // Attaching the tab view and adding items leaves the log empty, so tests can compare it
        // without clearing it first.
        bar->setTabView(tabView);
        for (auto [title, identifier] : {std::pair{"One", "1"}, {"Two", "2"}, {"Three", "3"}})
            bar->addItem(NSAutorelease(new LoggingTabItem(title, identifier, &log)));
        bar->arrangeItems();
    }
    void TearDown() override
    {
        bar->release();
        tabView->release();
    }
    NSTabBarItem* tab(NSInteger index) const { return static_cast<NSTabBarItem*>(bar->itemAtIndex(index)); }
    // Asks the tab view, not the bar, so it shows whether a choice made on the bar arrived there.
    // No selected tab, or one without an identifier, gives an empty string.
    std::string selectedIdentifier() const
    {
        id identifier = tabView->selectedTabViewItem() ? tabView->selectedTabViewItem()->identifier() : nullptr;
        return identifier ? static_cast<NSString*>(identifier)->UTF8String() : "";
    }

    Log log;
    NSTabView* tabView = nullptr;
    NSTabBar* bar = nullptr;
};

// Loads one image from the source tree, whatever the working directory is. The caller owns the
// returned reference and has to release it or keep it for good; the image source is released on
// return. The result is null if the source cannot be made.
CGImageRef loadTabImage(const char* name)
{
    const std::string path = std::string(PENDRELS_SOURCE_DIR) + "/Resources/Tabs/" + name;
    auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithURL(PixelTest::fileURL(path), nullptr));
    return source ? CGImageSourceCreateImageAtIndex(source, 0, nullptr) : nullptr;
}

// The tab images the application ships, loaded once and kept, as the
// application keeps them.
const NSThemeTabBarImages& shippedImages()
{
    // The order follows the record's fields: background, the three unselected parts, then the
    // three selected ones. Being static, the images load on the first call only and are never
    // released.
    static const NSThemeTabBarImages images{loadTabImage("background.png"),        loadTabImage("unselected_left.png"),
                                            loadTabImage("unselected_middle.png"), loadTabImage("unselected_right.png"),
                                            loadTabImage("selected_left.png"),     loadTabImage("selected_middle.png"),
                                            loadTabImage("selected_right.png")};
    return images;
}

// The image's pixel at (x, y), y from the bottom.
PixelTest::RGBA imagePixel(CGImageRef image, size_t x, size_t y)
{
    // Draws the image at its own size, so nothing is scaled, and reads it back through the same
    // kind of bitmap as the rendered bars. The two readings can then be compared directly. Each
    // call makes a fresh context, released on return.
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(CGImageGetWidth(image), CGImageGetHeight(image)));
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))),
                       image);
    return PixelTest::pixel(context, x, y);
}

}   // namespace

TEST_F(TabBarTest, SelectingAnItemSelectsItsTabAndTellsBothItems)
{
    EXPECT_EQ(bar->selectedItem(), tab(0));   // the tab view selects its first tab
    bar->selectItemWithIdentifier("2"_ns);
    EXPECT_EQ(selectedIdentifier(), "2");
    EXPECT_EQ(bar->selectedItem(), tab(1));
    EXPECT_TRUE(tab(1)->isSelected());
    EXPECT_FALSE(tab(0)->isSelected());
    // The item that loses the selection is told first, then the one that gains it.
    EXPECT_EQ(log, (Log{"changed 1", "changed 2"}));

    log.clear();
    bar->selectItem(tab(1));   // the same again: told twice
    EXPECT_EQ(log, (Log{"changed 2", "changed 2"}));

    log.clear();
    bar->selectItemWithIdentifier("9"_ns);   // no such item: nothing
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(selectedIdentifier(), "2");
    EXPECT_EQ(bar->itemWithIdentifier("3"_ns), tab(2));
    EXPECT_EQ(bar->itemWithIdentifier("9"_ns), nullptr);

    // A click on a tab selects it.
    NSWindow* window = makeWindow(NSMakeRect(0, 0, 300, 20));
    // The bar sits at the origin of the window's content, so a point in the bar's coordinates
    // serves as the event's location in the window too.
    window->contentView()->addSubview(bar);
    const NSPoint inThird = NSMakePoint(NSMidX(tab(2)->frame()), 10);
    tab(2)->mouseDown(mouse(NSEventTypeLeftMouseDown, window, inThird));
    EXPECT_EQ(selectedIdentifier(), "3");
    EXPECT_TRUE(tab(2)->textColor()->isEqual(NSColor::whiteColor()));
    EXPECT_TRUE(tab(0)->textColor()->isEqual(NSColor::blackColor()));
    // Takes the bar out before its window goes; the fixture still holds its own reference and
    // releases it in TearDown.
    bar->removeFromSuperview();
    window->release();
}

TEST_F(TabBarTest, WithoutATabViewNothingIsSelected)
{
    // The selection lives in the tab view, so without one no item counts as selected and all
    // titles are black. Choosing an item then has no previous item to tell, and only the chosen
    // one is logged.
    bar->setTabView(nullptr);
    EXPECT_EQ(bar->selectedItem(), nullptr);
    for (NSInteger i = 0; i < 3; ++i) {
        EXPECT_FALSE(tab(i)->isSelected());
        EXPECT_TRUE(tab(i)->textColor()->isEqual(NSColor::blackColor()));
    }
    bar->selectItem(tab(1));
    EXPECT_EQ(log, (Log{"changed 2"}));
}

TEST_F(TabBarTest, TabsAreTheirTextPlusSixteenAndFourPointsApart)
{
    EXPECT_EQ(bar->itemMargin(), 8);
    EXPECT_EQ(bar->animationDuration(), 0);
    for (NSInteger i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        NSTabBarItem* item = tab(i);
        EXPECT_EQ(item->displayMode(), kBarItemTextOnly);
        EXPECT_EQ(item->maximumTextWidth(), 128);
        const CGFloat text = NSStringDrawing::sizeWithAttributes(item->text(), item->textAttributes()).width;
        // The text width gets 2 points of slack, is cut to whole points, and then gains 8 points
        // on each side. A text 20.6 wide gives trunc(22.6) + 16 = 38.
        EXPECT_EQ(item->frame().size.width, std::trunc(text + 2) + 16);
        EXPECT_EQ(item->textFrame().origin.x, 8);
        EXPECT_EQ(item->frame().size.height, 20);
    }
    // Neighbours stand 4 points apart, not the 8 that itemMargin() reports.
    EXPECT_EQ(NSMinX(tab(1)->frame()), NSMaxX(tab(0)->frame()) + 4);
    EXPECT_EQ(NSMinX(tab(2)->frame()), NSMaxX(tab(1)->frame()) + 4);
}

TEST(TabBarNibTest, BarsFromAnInterfaceFileKeepTheItemBarDefaults)
{
    NSArray* objects = nullptr;
    ASSERT_TRUE(NSBundleNibLoading::loadNibNamed(nullptr, "TabBars"_ns, nullptr, &objects));
    ASSERT_EQ(objects->count(), 3u);
    auto* plain = static_cast<NSTabBar*>(objects->objectAtIndex(0));
    auto* themed = static_cast<NSThemeTabBar*>(objects->objectAtIndex(1));
    auto* items = static_cast<NSItemBar*>(objects->objectAtIndex(2));
    // The exact class is checked, not just the family, since a themed bar loaded as a plain one
    // would make the casts above wrong.
    ASSERT_TRUE(plain->isMemberOfClass(NSTabBar::classObject()));
    ASSERT_TRUE(themed->isMemberOfClass(NSThemeTabBar::classObject()));
    ASSERT_TRUE(items->isMemberOfClass(NSItemBar::classObject()));
    for (NSItemBar* bar : {static_cast<NSItemBar*>(plain), static_cast<NSItemBar*>(themed), items}) {
        // These values differ from those of a tab bar made in code, which has a margin of 8 and no
        // animation.
        EXPECT_EQ(bar->itemMargin(), 4);
        EXPECT_EQ(bar->animationDuration(), 0.25f);
        EXPECT_EQ(bar->registeredDraggedTypes()->count(), 3u);
    }
    EXPECT_TRUE(NSEqualRects(themed->frame(), NSMakeRect(0, 30, 300, 24)));
}

TEST_F(TabBarTest, ThePlainBarIsADarkTranslucentStrip)
{
    auto* empty = NSAutorelease(new NSTabBar(NSMakeRect(0, 0, 40, 20)));
    CGContextRef context = render(empty);
    ASSERT_NE(context, nullptr);
    // With no items the middle pixel shows the bar's own fill: black at an alpha of 64 out of 255,
    // about a quarter opaque.
    const PixelTest::RGBA p = PixelTest::pixel(context, 20, 10);
    EXPECT_EQ(p.r, 0);
    EXPECT_NEAR(p.a, 64, 1);
    CGContextRelease(context);

    bar->selectItemWithIdentifier("2"_ns);
    context = render(bar);
    keepImage(context, "plain-tab-bar.png");
    // White text only on the selected tab, black on the others.
    auto count = [&](NSTabBarItem* item, bool white) {
        // Counts nearly opaque pixels that are light or dark. The alpha test keeps the strip
        // itself out of the black count: it is black too, but its alpha is only about 64. The
        // lambda holds context by reference, so it reads the second rendering.
        int n = 0;
        const NSRect f = item->frame();
        for (size_t x = size_t(NSMinX(f)); x < size_t(NSMaxX(f)); ++x)
            for (size_t y = 0; y < 20; ++y) {
                const PixelTest::RGBA q = PixelTest::pixel(context, x, y);
                if (q.a > 200 && (white ? q.r > 200 : q.r < 40))
                    ++n;
            }
        return n;
    };
    EXPECT_GT(count(tab(1), true), 10);
    EXPECT_EQ(count(tab(0), true), 0);
    EXPECT_GT(count(tab(0), false), 10);
    CGContextRelease(context);
}

TEST(ThemeTabBarTest, DrawsTheBackgroundAndEachTabFromTheImages)
{
    const NSThemeTabBarImages& images = shippedImages();
    ASSERT_NE(images.background, nullptr);
    ASSERT_NE(images.selectedRight, nullptr);
    auto* tabView = NSAutorelease(new NSTabView(NSMakeRect(0, 0, 300, 200)));
    tabView->setTabViewType(NSNoTabsNoBorder);
    for (const char* identifier : {"1", "2", "3"})
        tabView->addTabViewItem(NSAutorelease(new NSTabViewItem(NSString::stringWithUTF8String(identifier))));
    auto* bar = NSAutorelease(new NSThemeTabBar(NSMakeRect(0, 0, 260, 24)));
    bar->setTabView(tabView);
    bar->setImages(images);
    bar->setArrangingRequiresEditMode(YES);
    bar->setItemMargin(-1);
    // The offset leaves 20 points of bare background before the first tab, which is where x = 5 is
    // sampled further down.
    bar->setItemOffset(NSMakePoint(20, 0));
    for (auto [title, identifier] : {std::pair{"Pendrels", "1"}, {"Pendspaces", "2"}, {"Help", "3"}})
        bar->addItem(NSAutorelease(
            new NSThemeTabBarItem(NSString::stringWithUTF8String(title), NSString::stringWithUTF8String(identifier))));
    bar->selectItemWithIdentifier("1"_ns);
    bar->arrangeItems();
    auto* first = static_cast<NSThemeTabBarItem*>(bar->itemAtIndex(0));
    auto* second = static_cast<NSThemeTabBarItem*>(bar->itemAtIndex(1));
    // The item was given no images of its own; it hands out the very image set on the bar.
    EXPECT_EQ(first->images().selectedMiddle, images.selectedMiddle);
    EXPECT_EQ(NSMinX(first->frame()), 20);
    EXPECT_EQ(NSMinX(second->frame()), NSMaxX(first->frame()) - 1);   // margin -1: they overlap by one

    CGContextRef context = render(bar);
    ASSERT_NE(context, nullptr);
    keepImage(context, "theme-tab-bar.png");
    auto near = [](PixelTest::RGBA a, PixelTest::RGBA b) { return PixelTest::near(a, b, 3); };
    // The background left of the first tab, row by row as the image has it.
    for (size_t y : {1, 12, 22}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(near(PixelTest::pixel(context, 5, y), imagePixel(images.background, 0, y)));
        // The selected tab's middle right of its left cap, away from the title.
        EXPECT_TRUE(near(PixelTest::pixel(context, size_t(NSMinX(first->frame())) + 3, y),
                         imagePixel(images.selectedMiddle, 0, y)));
        EXPECT_TRUE(near(PixelTest::pixel(context, size_t(NSMaxX(second->frame())) - 3, y),
                         imagePixel(images.unselectedMiddle, 0, y)));
        // Caps: the outer column of each.
        EXPECT_TRUE(
            near(PixelTest::pixel(context, size_t(NSMinX(first->frame())), y), imagePixel(images.selectedLeft, 0, y)));
        EXPECT_TRUE(near(PixelTest::pixel(context, size_t(NSMaxX(second->frame())) - 1, y),
                         imagePixel(images.unselectedRight, 1, y)));
    }
    // The titles: dark grey on the selected tab, white on the others.
    auto count = [&](NSView* item, auto&& wanted) {
        // Leaves out 3 columns at each side and 3 rows at top and bottom, so that caps and borders
        // are not taken for title pixels. Red alone is enough to tell dark grey from white.
        int n = 0;
        const NSRect f = item->frame();
        for (size_t x = size_t(NSMinX(f)) + 3; x + 3 < size_t(NSMaxX(f)); ++x)
            for (size_t y = 3; y < 21; ++y)
                if (wanted(PixelTest::pixel(context, x, y)))
                    ++n;
        return n;
    };
    EXPECT_GT(count(first, [](PixelTest::RGBA p) { return p.r < 60; }), 10);
    EXPECT_GT(count(second, [](PixelTest::RGBA p) { return p.r > 240; }), 10);
    // No dark pixel at all shows both that the title is not in the selected colour and that the
    // tab's own image cannot feed the count for the first tab.
    EXPECT_EQ(count(second, [](PixelTest::RGBA p) { return p.r < 60; }), 0);
    CGContextRelease(context);
}

TEST(ThemeTabBarTest, ATabOutsideAThemeBarHasNoImagesAndABoldElevenPointTitle)
{
    auto* item = NSAutorelease(new NSThemeTabBarItem("Help"_ns, "3"_ns));
    EXPECT_EQ(item->images().background, nullptr);
    EXPECT_EQ(item->textFont()->pointSize(), 11);
    const CGFloat text = NSStringDrawing::sizeWithAttributes("Help"_ns, item->textAttributes()).width;
    // The width follows the same rule as a plain tab, and the item has it from its creation,
    // without a bar to arrange it.
    EXPECT_EQ(item->frame().size.width, std::trunc(text + 2) + 16);
}

TEST(SlidingTabBarItemTest, SlidesOnlyWhenEnabledThreePointsATick)
{
    VirtualClock clock;
    auto* bar = NSAutorelease(new NSItemBar(NSMakeRect(0, 0, 200, 24)));
    // With the bar's own animation off, the slide of the item is the only motion the clock drives.
    bar->setAnimationDuration(0);
    auto* item = NSAutorelease(new NSSlidingTabBarItem("Slide"_ns, nullptr, 60));
    bar->addItem(item);
    bar->arrangeItems();
    EXPECT_EQ(item->trackingActivityFlags(), 0x80u);
    item->updateTrackingAreas();
    ASSERT_EQ(item->trackingAreas()->count(), 1u);
    EXPECT_EQ(static_cast<NSTrackingArea*>(item->trackingAreas()->objectAtIndex(0))->options(), 0x81u);

    item->hide();   // off: nothing moves
    clock.advance(0.5);
    EXPECT_EQ(item->frame().origin.y, 0);

    item->setSlidingEnabled(YES);
    item->hide();
    // The extra millisecond carries the clock past the first tick but well short of the second at
    // 2 / 60 s.
    clock.advance(1.0 / 60 + 0.001);
    EXPECT_EQ(item->frame().origin.y, 3);
    clock.advance(1);
    // Six ticks bring the item to 18; a seventh full step would give 21, so it stops at 24 - 4 =
    // 20. A whole second is far more than the slide needs, so this also shows that it stays there.
    EXPECT_EQ(item->frame().origin.y, 20);   // its height less the 4 points left showing
    item->show();
    clock.advance(1);
    EXPECT_EQ(item->frame().origin.y, 0);
    // Ends the item's timer while the clock it runs on still exists.
    item->invalidateTimer();
}

// Whoever filled the record may release or reload its images while the bar
// is on screen (the editor reloaded the shared ones and the browser's bar
// drew freed caps): the bar keeps its own references.
TEST(ThemeTabBarTest, KeepsDrawingAfterTheRecordsImagesAreReleased)
{
    NSThemeTabBarImages loaded{loadTabImage("background.png"),        loadTabImage("unselected_left.png"),
                               loadTabImage("unselected_middle.png"), loadTabImage("unselected_right.png"),
                               loadTabImage("selected_left.png"),     loadTabImage("selected_middle.png"),
                               loadTabImage("selected_right.png")};
    ASSERT_NE(loaded.selectedLeft, nullptr);
    auto* tabView = NSAutorelease(new NSTabView(NSMakeRect(0, 0, 300, 200)));
    tabView->setTabViewType(NSNoTabsNoBorder);
    for (const char* identifier : {"1", "2"})
        tabView->addTabViewItem(NSAutorelease(new NSTabViewItem(NSString::stringWithUTF8String(identifier))));
    auto* bar = NSAutorelease(new NSThemeTabBar(NSMakeRect(0, 0, 260, 24)));
    bar->setTabView(tabView);
    bar->setImages(loaded);
    for (auto [title, identifier] : {std::pair{"Script", "1"}, {"Help", "2"}})
        bar->addItem(NSAutorelease(
            new NSThemeTabBarItem(NSString::stringWithUTF8String(title), NSString::stringWithUTF8String(identifier))));
    bar->selectItemWithIdentifier("1"_ns);
    bar->arrangeItems();
    // Keeps the bare address for the comparisons below. It holds no reference, so reading the
    // image after the loop works only because the bar has kept it alive.
    const CGImageRef selectedLeft = loaded.selectedLeft;
    // Gives up the one reference that each load returned.
    for (CGImageRef image : {loaded.background, loaded.unselectedLeft, loaded.unselectedMiddle, loaded.unselectedRight,
                             loaded.selectedLeft, loaded.selectedMiddle, loaded.selectedRight})
        CGImageRelease(image);
    // Clears the record as well, so nothing later can reach the images through it.
    loaded = NSThemeTabBarImages{};

    // Under AddressSanitizer a freed cap faults here.
    CGContextRef context = render(bar);
    ASSERT_NE(context, nullptr);
    auto* first = static_cast<NSThemeTabBarItem*>(bar->itemAtIndex(0));
    // The same address shows that the bar kept a reference to the image instead of making a copy.
    EXPECT_EQ(first->images().selectedLeft, selectedLeft);
    EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, size_t(NSMinX(first->frame())), 12),
                                imagePixel(selectedLeft, 0, 12), 3));
    CGContextRelease(context);
    // A new record replaces the old; the bar lets the old images go.
    bar->setImages(NSThemeTabBarImages{});
    // An item already in the bar follows the new record at once. From here on the saved address
    // must not be drawn from, as the bar no longer holds that image.
    EXPECT_EQ(first->images().selectedLeft, nullptr);
}
