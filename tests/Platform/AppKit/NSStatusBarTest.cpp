/*
 * Exercises status items by clicking them in code, as the offscreen platform has no tray. A click
 * on an item with a menu goes through a test presenter that names the chosen entry, whose action
 * is then sent; without a menu the item sends its own action. The remaining tests cover
 * availability and who holds a menu item's view. Presenter and availability hooks are shared by
 * the whole process, so the fixture resets them after each test.
 */
#include "Platform/AppKit/NSStatusBar.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"

#include <gtest/gtest.h>

namespace {

// An action target that counts its calls and remembers the last sender. The sender is kept as a
// bare pointer without a retain, so it serves for comparison only.
class Clicks : public NSObject {
    NS_DECLARE_CLASS(Clicks, NSObject)
public:
    int count = 0;
    id sender = nullptr;
    void clicked(id from)
    {
        ++count;
        sender = from;
    }
};

NS_DEFINE_CLASS(Clicks, NSObject, NS_METHOD(Clicks, "clicked:", clicked))

class NSStatusBarTest : public testing::Test {
protected:
    void SetUp() override { NSApplication::sharedApplication(); }
    void TearDown() override
    {
        NSMenu::setPresenterForTesting(nullptr);
        NSStatusBar::setAvailabilityForTesting(nullptr);
    }
};

}   // namespace

TEST_F(NSStatusBarTest, ATrayOrNoneIsWhatTheItemSays)
{
    NSStatusItem* item = NSRetain(NSStatusBar::systemStatusBar()->statusItemWithLength(NSVariableStatusItemLength));
    EXPECT_FALSE(item->isAvailable()) << "Qt's offscreen platform has no tray";
    EXPECT_FALSE(item->isVisible());
    EXPECT_TRUE(NSEqualRects(item->screenFrame(), NSZeroRect));
    // The item was made while no tray was available, yet it now reports one: availability is asked
    // for on each call and not fixed at creation.
    NSStatusBar::setAvailabilityForTesting([] { return YES; });
    EXPECT_TRUE(item->isAvailable());
    EXPECT_TRUE(NSStatusBar::systemStatusBar()->isAvailable());
    item->release();
}

TEST_F(NSStatusBarTest, AClickOpensTheMenuHighlightedAndSendsTheChosenAction)
{
    auto* clicks = new Clicks;
    auto* menu = new NSMenu("status"_ns);
    NSMenuItem* refresh = menu->addItemWithTitle("Refresh"_ns, sel_registerName("clicked:"), nullptr);
    refresh->setTarget(clicks);
    NSStatusItem* item = NSRetain(NSStatusBar::systemStatusBar()->statusItemWithLength(NSVariableStatusItemLength));
    item->setMenu(menu);
    // One reference is the test's own from new, the other belongs to the item.
    EXPECT_EQ(menu->retainCount(), 2u) << "the item holds its menu";
    item->setHighlightMode(YES);
    auto* image = new NSImage(NSMakeSize(16, 16));
    item->setImage(image);
    item->setAlternateImage(image);
    item->setToolTip("Pendrels"_ns);
    EXPECT_EQ(item->length(), NSVariableStatusItemLength);

    int opened = 0;
    BOOL highlightedWhileOpen = NO;
    // The highlight exists only while the menu is open, so it has to be read in here and checked
    // after the click. Returning refresh counts as choosing that entry.
    NSMenu::setPresenterForTesting([&](NSMenu* shown, NSPoint) -> NSMenuItem* {
        ++opened;
        EXPECT_EQ(shown, menu);
        highlightedWhileOpen = item->isHighlighted();
        return refresh;
    });
    item->performClick(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(highlightedWhileOpen) << "highlight mode shows the alternate image while the menu is open";
    EXPECT_FALSE(item->isHighlighted());
    EXPECT_EQ(clicks->count, 1);
    EXPECT_EQ(clicks->sender, refresh);

    // Disabled, removed: clicks do nothing.
    item->setEnabled(NO);
    item->performClick(nullptr);
    // Enabled again, so that only the removal can explain why the next click is ignored too.
    item->setEnabled(YES);
    NSStatusBar::systemStatusBar()->removeStatusItem(item);
    EXPECT_EQ(item->statusBar(), nullptr);
    item->performClick(nullptr);
    EXPECT_EQ(opened, 1);

    item->release();
    image->release();
    menu->release();
    clicks->release();
}

TEST_F(NSStatusBarTest, WithoutAMenuAClickSendsTheAction)
{
    auto* clicks = new Clicks;
    NSStatusItem* item = NSRetain(NSStatusBar::systemStatusBar()->statusItemWithLength(22));
    item->setTitle("P"_ns);
    item->setAction(sel_registerName("clicked:"));
    item->setTarget(clicks);
    item->performClick(nullptr);
    EXPECT_EQ(clicks->count, 1);
    // Here the sender is the status item itself; with a menu it was the chosen entry.
    EXPECT_EQ(clicks->sender, item);
    item->release();
    clicks->release();
}

TEST_F(NSStatusBarTest, AMenuItemHoldsItsView)
{
    auto* view = new NSView(NSMakeRect(0, 0, 200, 24));
    auto* item = new NSMenuItem("row"_ns, nullptr, nullptr);
    item->setView(view);
    EXPECT_EQ(item->view(), view);
    EXPECT_EQ(view->retainCount(), 2u);
    item->setView(nullptr);
    EXPECT_EQ(view->retainCount(), 1u);
    // Set once more so that the item's own end, and not another setView, has to drop the
    // reference. The test's reference keeps the view alive for the final count.
    item->setView(view);
    item->release();
    EXPECT_EQ(view->retainCount(), 1u) << "the item let go of its view";
    view->release();
}
