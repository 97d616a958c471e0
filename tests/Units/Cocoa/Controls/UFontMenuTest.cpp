/*
 * Checks a menu that lists font families and restyles its titles one per timer tick. The tests
 * look at the shared menu as built, then drive a small private menu with a virtual clock, and last
 * call the static scaling functions directly. Restyling is followed through loadingIndex, the next
 * item to handle: it rises by one per tick, and once it reaches the item count the menu is no
 * longer updating.
 */
#include "Units/Cocoa/Controls/UFontMenu.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

namespace {

// Gives null for a plain item as well as for an empty title, so a null result reads as not yet
// restyled; otherwise the font at the first character stands for the title.
NSFont* titleFont(NSMenuItem* item)
{
    NSAttributedString* title = item->attributedTitle();
    if (!title || title->length() == 0)
        return nullptr;
    return dynamic_cast<NSFont*>(title->attribute(NSFontAttributeName, 0, nullptr));
}

// Four families at most keep the restyling to a few ticks, and names that give no font are
// skipped, so that each item has a face to be restyled with.
NSArray* someFamilies()
{
    NSArray* all = NSFontManager::sharedFontManager()->availableFontFamilies();
    NSMutableArray* some = NSMutableArray::array();
    for (NSUInteger i = 0; i < all->count() && some->count() < 4; ++i)
        if (NSFont::fontWithName(static_cast<NSString*>(all->objectAtIndex(i)), 12))
            some->addObject(all->objectAtIndex(i));
    return some;
}

}   // namespace

TEST(NSFontMenuTest, ListsEveryInstalledFamilyAfterAnEmptyTitleItem)
{
    NSArray* families = NSFontManager::sharedFontManager()->availableFontFamilies();
    ASSERT_GT(families->count(), 0u) << "fontconfig knows no fonts";
    NSFontMenu* menu = NSFontMenu::sharedMenu();
    EXPECT_EQ(menu, NSFontMenu::sharedMenu());
    ASSERT_EQ(NSUInteger(menu->numberOfItems()), families->count() + 1);
    NSMenuItem* first = menu->itemAtIndex(0);
    EXPECT_EQ(first->title()->length(), 0u);
    EXPECT_EQ(first->action(), nullptr);
    NSUInteger withFonts = 0;
    for (NSUInteger i = 0; i < families->count(); ++i) {
        NSMenuItem* item = menu->itemAtIndex(NSInteger(i + 1));
        SCOPED_TRACE(item->title()->UTF8String());
        EXPECT_TRUE(item->title()->isEqual(families->objectAtIndex(i)));
        // A name fontconfig only aliases (such as "Monospace") has no face of its own.
        if (auto* font = dynamic_cast<NSFont*>(item->representedObject())) {
            EXPECT_EQ(font->pointSize(), NSFont::systemFontSize());
            ++withFonts;
        }
        EXPECT_EQ(item->attributedTitle(), nullptr) << "plain until restyled";
    }
    EXPECT_GT(withFonts, 0u);
}

TEST(NSFontMenuTest, RestylesOneItemPerTickAndStopsByItself)
{
    VirtualClock clock;
    NSArray* families = someFamilies();
    auto* menu = NSAutorelease(new NSFontMenu(families));
    menu->startUpdatingStyles();
    ASSERT_TRUE(menu->isUpdatingStyles());
    // The extra millisecond puts the clock just past a tick, so that later steps of exactly 1/60
    // second each bring one more tick despite rounding.
    clock.advance(1.0 / 60 + 0.001);
    EXPECT_EQ(menu->loadingIndex(), 1) << "the first tick skips the title item";
    EXPECT_EQ(titleFont(menu->itemAtIndex(1)), nullptr);
    clock.advance(1.0 / 60);
    ASSERT_EQ(menu->loadingIndex(), 2);
    NSFont* restyled = titleFont(menu->itemAtIndex(1));
    ASSERT_NE(restyled, nullptr);
    EXPECT_TRUE(
        restyled->familyName()->isEqual(families->objectAtIndex(0)) ||
        restyled->fontName()->isEqual(static_cast<NSFont*>(menu->itemAtIndex(1)->representedObject())->fontName()))
        << "in the family's own face";
    EXPECT_NEAR(restyled->defaultLineHeightForFont(), 22, 1.5) << "every title 22 points high";
    if (families->count() > 1) {
        EXPECT_EQ(titleFont(menu->itemAtIndex(2)), nullptr) << "restyled and plain titles side by side";
    }

    // With four families the index must go from 2 to 5; five more ticks of time leave room for the
    // menu to reach the end and stop.
    clock.advance(double(families->count() + 1) / 60);
    EXPECT_FALSE(menu->isUpdatingStyles());
    EXPECT_EQ(menu->loadingIndex(), SInt32(families->count() + 1));
    EXPECT_EQ(menu->itemAtIndex(0)->attributedTitle(), nullptr) << "the title item stays unstyled";
    menu->startUpdatingStyles();
    EXPECT_FALSE(menu->isUpdatingStyles()) << "nothing left to restyle";
}

TEST(NSFontMenuTest, FitsTheContentIntoTheAreaLessThePadding)
{
    struct Case {
        NSSize content, area;
        CGFloat factor;
    };
    // The padding of 10 comes off the area first and the smaller ratio wins: (32 - 10) / 11 = 2,
    // and (60 - 10) / 100 = 0.5 although the height would allow 990 / 22 = 45. Empty content gives
    // 1 instead of a division by zero.
    const Case cases[] = {
        {{100, 11}, {2147483648.0f, 32}, 2},
        {{100, 22}, {60, 1000}, 0.5},
        {{0, 0}, {60, 32}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_NEAR(NSFontMenu::scaleToAspectFit(c.content, c.area, 10), c.factor, 1e-4);
    }
    NSFont* font = NSFont::systemFontOfSize(30);
    NSFont* sized = NSFontMenu::fontSizedForAreaSize(NSFontMenu::kTitleArea, "Sans"_ns, font);
    EXPECT_TRUE(sized->fontName()->isEqual(font->fontName()));
    EXPECT_NEAR(sized->defaultLineHeightForFont(), 22, 1.5);
}
