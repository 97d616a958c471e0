/*
 * Checks the item bar outside of drags: layout, list changes, reloading, animation, the contextual
 * menu, lifetime and items from interface files. The fixture supplies a bar that does not animate,
 * plus a recording delegate and data source that a test attaches when it needs them. Both
 * recorders write to one log, so the order of calls can be compared across the two objects; a test
 * clears it just before the step it examines. Animations and timers follow a virtual clock, so a
 * test that sets a duration must advance that clock to see the result.
 */
#include "Units/Cocoa/Controls/UItemBar.h"

#include "ItemBarTestSupport.h"
#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

using namespace ItemBarTest;

namespace {

// The bar stands alone here, without a window. Tests that send mouse events put it into a window
// of their own and release that window themselves.
class ItemBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        bar = new NSItemBar(NSMakeRect(0, 0, 300, 24));
        bar->setAnimationDuration(0);
        // The recorders keep the address of the fixture's log, so they have to go before it does.
        // TearDown, which runs before the members are destroyed, releases the fixture's references
        // to them.
        delegate = new RecordingDelegate(&log);
        source = new RecordingDataSource(&log);
    }
    void TearDown() override
    {
        // The presenter is shared by all menus, and the ones installed below capture local
        // variables of their test by reference. Left in place, it could be called after those
        // variables are gone.
        NSMenu::setPresenterForTesting(nullptr);
        bar->release();
        delegate->release();
        source->release();
    }
    // Lists the items in list order whether or not they are shown, so a hidden item contributes
    // the position it last had.
    std::vector<CGFloat> xs() const
    {
        std::vector<CGFloat> result;
        for (id item : *bar->items())
            result.push_back(static_cast<NSBarItem*>(item)->frame().origin.x);
        return result;
    }

    VirtualClock clock;   // the animations and timers run on it
    Log log;
    NSItemBar* bar = nullptr;
    RecordingDelegate* delegate = nullptr;
    RecordingDataSource* source = nullptr;
};

}   // namespace

TEST_F(ItemBarTest, StartsWithTheDocumentedDefaults)
{
    // A bar of its own, because SetUp has already changed the animation duration of the fixture's
    // bar.
    auto* fresh = NSAutorelease(new NSItemBar(NSMakeRect(0, 0, 100, 20)));
    EXPECT_EQ(fresh->itemMargin(), 4);
    EXPECT_EQ(fresh->animationDuration(), 0.25f);
    EXPECT_TRUE(fresh->allowDraggingOffItems());
    // This is the largest signed 32-bit value. It stands for no drop position, so it cannot be
    // confused with 0, which means in front of the first item.
    EXPECT_EQ(fresh->dropTrackingIndex(), 2147483647);
    EXPECT_TRUE(fresh->wantsLayer());
    EXPECT_EQ(fresh->items()->count(), 0u);
    EXPECT_EQ(NSItemBar::defaultItemWidth(), 64);
    NSArray* types = NSItemBar::dragTypes();
    ASSERT_EQ(types->count(), 3u);
    EXPECT_TRUE(types->objectAtIndex(0)->isEqual(NSStringPboardType));
    EXPECT_TRUE(types->objectAtIndex(1)->isEqual(NSFilenamesPboardType));
    EXPECT_TRUE(types->objectAtIndex(2)->isEqual("NSBarItem.pasteboardType"_ns));
    EXPECT_EQ(named("a", 10)->registeredDraggedTypes()->count(), 3u);
    // A wrapped view's item takes no drags itself: they reach the bar.
    auto* wrapped = NSAutorelease(new NSBarItem(NSAutorelease(new NSView(NSMakeRect(0, 0, 30, 20)))));
    EXPECT_EQ(wrapped->registeredDraggedTypes()->count(), 0u);
    // 18 is 2 + 16, AppKit's bits for flexible width and flexible height, so the wrapped view
    // follows the size of its item.
    EXPECT_EQ(static_cast<NSView*>(wrapped->subviews()->objectAtIndex(0))->autoresizingMask(), 18u);
}

// Half of the default margin of 4 follows each item, the last one included. So b starts at 50 + 2
// = 52 and the bar, which resizes to its content, ends at 52 + 30 + 2 = 84.
TEST_F(ItemBarTest, LaysItemsOutLeftToRightWithHalfTheMarginBetween)
{
    bar->setResizeToWidth(YES);
    bar->setDelegate(delegate);
    bar->addItem(named("a", 50));
    bar->addItem(named("b", 30));
    log.clear();
    bar->arrangeItems();
    EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 52}));
    EXPECT_EQ(bar->frame().size.width, 84);   // 50 + 2 + 30 + 2
    EXPECT_EQ(log, (Log{"resized"}));
    for (id item : *bar->items())
        EXPECT_EQ(static_cast<NSBarItem*>(item)->frame().size.height, 24);

    // The offset moves the first item; fractions are cut off.
    bar->setItemOffset(NSMakePoint(10.7f, 0));
    bar->arrangeItems();
    // 10.7 is cut to 10 and not rounded to 11, and b follows at 10 + 50 + 2 = 62.
    EXPECT_EQ(xs(), (std::vector<CGFloat>{10, 62}));
}

TEST_F(ItemBarTest, AHiddenItemTakesNoRoomAndKeepsItsIndex)
{
    bar->addItem(named("a", 20));
    bar->addItem(named("b", 20));
    bar->addItem(named("c", 20));
    bar->arrangeItems();
    NSBarItem* b = bar->itemAtIndex(1);
    NSBarItem* c = bar->itemAtIndex(2);
    EXPECT_EQ(c->itemIndex(), 2);
    // The move and the hiding come before one common layout pass, so b never gets a position for
    // its new place in the list.
    bar->moveItem(c, 0);
    b->setHidden(YES);
    bar->arrangeItems();
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"c", "a", "b"}));
    // The index an item stores is brought up to date by the layout, which passes over hidden
    // items. So b still says 1 although it now stands at 2 in the list; code that needs the true
    // place has to ask the bar.
    EXPECT_EQ(b->itemIndex(), 1);   // from before, untouched
    EXPECT_EQ(c->frame().origin.x, 0);
    // The bar counts hidden items, so index 1 is a. It starts at 20 + 2 = 22, right behind c.
    EXPECT_EQ(bar->itemAtIndex(1)->frame().origin.x, 22);
}

TEST_F(ItemBarTest, ListChangesTellTheDelegateInOrder)
{
    bar->setDelegate(delegate);
    NamedItem* a = named("a", 10);
    bar->addItem(a);
    bar->addItem(a);   // already there: nothing
    // An index outside the list is brought to the nearest end instead of raising: -5 inserts at
    // the front, 100 at the back.
    bar->insertItem(named("b", 10), -5);
    bar->insertItem(named("c", 10), 100);
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"b", "a", "c"}));
    // The target index counts the item itself at its old place. In b, a, c the index 3 is the end,
    // so a lands behind c. As with a drop, the delegate hears of an add and not of a remove.
    bar->moveItem(a, 3);
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"b", "c", "a"}));
    bar->removeItem(a);
    bar->removeItem(a);   // gone already: nothing
    EXPECT_EQ(
        log,
        (Log{"will add a", "did add a", "changed", "will add b", "did add b", "changed", "will add c", "did add c",
             "changed", "will add a", "did add a", "changed", "will remove a", "did remove a", "changed"}));
    EXPECT_EQ(a->itemBar(), nullptr);
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(bar->indexOfItem(a), NSInteger(NSNotFound));
    EXPECT_EQ(bar->itemAtIndex(1)->superview(), bar);
    // Two items are left, so 2 is the first index past the end. Unlike insertItem, itemAtIndex
    // raises for a bad index.
    EXPECT_THROW(bar->itemAtIndex(2), NSException);
    EXPECT_THROW(bar->itemAtIndex(-1), NSException);

    log.clear();
    bar->removeAllItems();
    // Clearing the bar reports the items one at a time from the front, with a change after each,
    // and not one change for the whole list.
    EXPECT_EQ(log, (Log{"will remove b", "did remove b", "changed", "will remove c", "did remove c", "changed"}));
    log.clear();
    bar->removeAllItems();
    EXPECT_TRUE(log.empty());
}

TEST_F(ItemBarTest, ReloadAsksTheDataSourceAndLetsTheOldItemsGo)
{
    // The inner catch checks the reason and throws again, because the outer macro needs to see the
    // exception leave the block.
    EXPECT_THROW(
        {
            try {
                bar->reloadData();
            } catch (const NSException& e) {
                EXPECT_EQ(e.reason(), "NSItemBar has no data source.");
                throw;
            }
        },
        NSException);
    bar->setDelegate(delegate);
    bar->setDataSource(source);
    source->names = {"a", "", "c"};   // the data source has no item for index 1
    bar->reloadData();
    // The index without an item is skipped and leaves no hole, so c moves up to index 1 of the bar
    // although the data source calls it 2.
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(bar->isReloadingData());
    EXPECT_EQ(log,
              (Log{"count while reloading", "create 0", "will add a", "did add a", "changed", "create 1", "create 2",
                   "will add c", "did add c", "changed"}));
    // The reload lays the items out itself; the test calls no arrangeItems. The items the data
    // source made are 40 wide, so c starts at 40 + 2.
    EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 42}));

    // Without this reference the old item could be freed by the reload, and the checks on it below
    // would read freed memory.
    NSBarItem* old = NSRetain(bar->itemAtIndex(0));
    log.clear();
    source->names = {"x"};
    bar->reloadData();
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"x"}));
    // No remove callbacks for a reload, but the old items are detached.
    EXPECT_EQ(log, (Log{"count while reloading", "create 0", "will add x", "did add x", "changed"}));
    EXPECT_EQ(old->itemBar(), nullptr);
    EXPECT_EQ(old->superview(), nullptr);
    old->release();
}

// Setting an object that is already set is the critical case: if the setter released first and
// held the last reference, the object would be freed before it could be retained. The counts show
// that a second call adds no further reference.
TEST_F(ItemBarTest, SettersRetainTheNewObjectBeforeReleasingTheOld)
{
    const NSUInteger before = delegate->retainCount();
    bar->setDelegate(delegate);
    bar->setDelegate(delegate);   // the same object twice must survive
    EXPECT_EQ(delegate->retainCount(), before + 1);
    bar->setDataSource(source);
    bar->setDataSource(source);
    // One reference is the fixture's, from new, and the other is the bar's.
    EXPECT_EQ(source->retainCount(), 2u);
    bar->setDelegate(nullptr);
    EXPECT_EQ(delegate->retainCount(), before);

    NamedItem* item = named("a", 10);
    NSString* object = NSString::stringWithUTF8String("model");
    item->setRepresentedObject(object);
    item->setRepresentedObject(object);
    EXPECT_EQ(item->representedObject(), object);
}

TEST_F(ItemBarTest, FrameChangesGiveEveryItemTheBarsHeight)
{
    bar->addItem(named("a", 30));
    bar->arrangeItems();
    bar->itemAtIndex(0)->setFrame(NSMakeRect(5, 1, 30, 10));
    bar->setFrameSize(NSMakeSize(300, 40));
    // Resizing the bar touches only the height, 10 to 40. The x of 5, the y of 1 and the width
    // stay, so this is no full layout pass.
    EXPECT_TRUE(NSEqualRects(bar->itemAtIndex(0)->frame(), NSMakeRect(5, 1, 30, 40)));
}

TEST_F(ItemBarTest, ItemsBoundingFramesAndEnabling)
{
    auto* control = NSAutorelease(new NSControl(NSMakeRect(0, 0, 10, 10)));
    auto* item = NSAutorelease(new NSBarItem(control));
    // Outside a bar there is no margin to add, so the bounding frame equals the frame.
    EXPECT_TRUE(NSEqualRects(item->boundingFrame(), item->frame()));
    bar->setItemMargin(6);
    bar->addItem(item);
    bar->arrangeItems();
    // In the bar the item is 10 by 24 at the origin. The full margin of 6 is added on every side:
    // 10 + 12 = 22 wide and 24 + 12 = 36 high, starting at -6.
    EXPECT_TRUE(NSEqualRects(item->boundingFrame(), NSMakeRect(-6, -6, 22, 36)));
    item->setEnabled(YES);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(control->isEnabled());
    item->setEnabled(NO);
    EXPECT_FALSE(control->isEnabled());
    item->invalidate();
    // Height 0 is the mark of an item that has not been laid out yet; such an item jumps to its
    // place in an animated pass instead of sliding.
    EXPECT_EQ(item->frame().size.height, 0);
    EXPECT_EQ(item->frame().size.width, 10);
}

// --- Animation

TEST_F(ItemBarTest, AnimatedLayoutEndsWithEveryItemInPlaceAndFadedIn)
{
    // Has to come before the items are added, since adding is what starts the fade.
    bar->setAnimationDuration(0.1f);
    bar->addItem(named("a", 20));
    bar->addItem(named("b", 20));
    NSBarItem* b = bar->itemAtIndex(1);
    EXPECT_EQ(b->alphaValue(), 0);   // fading in
    bar->arrangeItems();   // new items (height 0) jump to their places
    EXPECT_EQ(b->frame().origin.x, 22);

    // A request within 0.25 s of the last animated pass does nothing at
    // once, but runs when that time is over: the hidden tab's neighbour
    // does not stay misplaced.
    bar->itemAtIndex(0)->setHidden(YES);
    bar->arrangeItems();
    // With a hidden, b belongs at 0. It is still at 22 because no virtual time has passed since
    // the first pass.
    EXPECT_EQ(b->frame().origin.x, 22);
    EXPECT_TRUE(bar->hasDeferredArrange());
    // A duration of 0 does not get round the waiting time; the request joins the one already
    // pending.
    bar->arrangeItemsWithDuration(0);   // waits as well, and is not run twice
    EXPECT_EQ(b->frame().origin.x, 22);
    // The deferred pass, the slide and the fade end at different moments, so the wait covers all
    // three. The 5 limits it if one never ends.
    ASSERT_TRUE(clock.advanceUntil(
        [&] { return !bar->hasDeferredArrange() && b->frame().origin.x == 0 && b->alphaValue() == 1; }, 5));
    EXPECT_TRUE(NSEqualRects(b->frame(), NSMakeRect(0, 0, 20, 24)));
}

TEST_F(ItemBarTest, ASlidingItemEndsWhereTheLastPassPutIt)
{
    bar->setAnimationDuration(0.1f);
    bar->addItem(named("a", 20));
    bar->addItem(named("b", 30));
    bar->arrangeItems();
    NSBarItem* a = bar->itemAtIndex(0);
    NSBarItem* b = bar->itemAtIndex(1);
    // Lets the fade finish first, so that only the slide is left to observe.
    ASSERT_TRUE(clock.advanceUntil([&] { return b->alphaValue() == 1; }, 5));
    // Wait out the quarter second so the next pass animates at once.
    ASSERT_TRUE(clock.advanceUntil([&] { return CFAbsoluteTimeGetCurrent() - bar->arrangeTime() > 0.3; }, 5));
    bar->moveItem(b, 0);   // the moved item jumps, the other slides
    bar->arrangeItems();
    EXPECT_EQ(b->frame().origin.x, 0);
    // Its target is 30 + 2 = 32, but sliding starts from the old place, so for a moment both items
    // are at 0.
    EXPECT_EQ(a->frame().origin.x, 0);   // not there yet
    ASSERT_TRUE(clock.advanceUntil([&] { return a->frame().origin.x == 32; }, 5));
    EXPECT_TRUE(NSEqualRects(a->frame(), NSMakeRect(32, 0, 20, 24)));
}

// --- Contextual menu

TEST_F(ItemBarTest, ContextualMenuOffersAddSeparatorAfterTheDelegatesItems)
{
    std::vector<std::vector<std::string>> shown;
    // Stands in for the user: it notes the titles shown, with a dash for a separator line, and
    // returns the entry that counts as chosen.
    NSMenu::setPresenterForTesting([&](NSMenu* menu, NSPoint) -> NSMenuItem* {
        std::vector<std::string> titles;
        for (id item : *menu->itemArray())
            titles.push_back(static_cast<NSMenuItem*>(item)->isSeparatorItem()
                                 ? "-"
                                 : static_cast<NSMenuItem*>(item)->title()->UTF8String());
        shown.push_back(titles);
        return menu->itemWithTitle("Add Separator"_ns);
    });
    NSWindow* window = makeWindow(NSMakeRect(0, 0, 300, 24), NSWindowStyleMaskBorderless);
    window->contentView()->addSubview(bar);
    NSEvent* right = mouse(NSEventTypeRightMouseDown, window, NSMakePoint(5, 5));

    // No delegate: only the one command, which needs a data source that
    // takes the separator.
    bar->rightMouseDown(right);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"Add Separator"}));
    // The command was chosen, but there is no data source to take the separator, so the bar stays
    // empty.
    EXPECT_EQ(bar->items()->count(), 0u);

    bar->setDelegate(delegate);
    bar->setDataSource(source);
    source->takesSeparators = YES;
    delegate->fillMenu = [](NSMenu* menu) { menu->addItemWithTitle("Remove"_ns, nullptr, ""_ns); };
    bar->addItem(named("a", 20));
    log.clear();
    bar->rightMouseDown(right);
    ASSERT_EQ(shown.size(), 2u);
    // The dividing line appears only when the delegate has put something above it; the first menu
    // had none.
    EXPECT_EQ(shown[1], (std::vector<std::string>{"Remove", "-", "Add Separator"}));
    // The separator goes behind the last item. The data source is asked to insert the identifier
    // at index 1, and the bar then adds an item in the usual way.
    EXPECT_EQ(log, (Log{"will popup", "insert identifier --- at 1", "will add ---", "did add ---", "changed"}));
    ASSERT_EQ(bar->items()->count(), 2u);
    NSBarItem* separator = bar->itemAtIndex(1);
    EXPECT_TRUE(separator->isKindOfClass(NSSeparatorBarItem::classObject()));
    EXPECT_TRUE(separator->representedObject()->isEqual("---"_ns));
    EXPECT_EQ(separator->frame().size.width, 1);

    // A delegate that says no: nothing is shown.
    delegate->showMenu = NO;
    bar->rightMouseDown(right);
    // The count is still 2: the refusal comes before the presenter is reached.
    EXPECT_EQ(shown.size(), 2u);
    window->orderOut(nullptr);
    window->release();
}

TEST_F(ItemBarTest, ControlClickAndRightClickOpenTheMenuCommandClickDoesNot)
{
    int shown = 0;
    // Returning null means that nothing was chosen, so the clicks open the menu without changing
    // the bar.
    NSMenu::setPresenterForTesting([&](NSMenu*, NSPoint) -> NSMenuItem* {
        ++shown;
        return nullptr;
    });
    NSWindow* window = makeWindow(NSMakeRect(0, 0, 300, 24), NSWindowStyleMaskBorderless);
    window->contentView()->addSubview(bar);
    // Control is the Super key, Command the Ctrl key (so Ctrl-drags arrange).
    bar->mouseDown(mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(5, 5), NSEventModifierFlagCommand));
    EXPECT_EQ(shown, 0);
    bar->mouseDown(mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(5, 5), NSEventModifierFlagControl));
    EXPECT_EQ(shown, 1);
    bar->rightMouseDown(mouse(NSEventTypeRightMouseDown, window, NSMakePoint(5, 5)));
    EXPECT_EQ(shown, 2);
    window->orderOut(nullptr);
    window->release();
}

// --- Lifetime

TEST_F(ItemBarTest, ABarThatStillHoldsItemsIsFreedWithThemWhenItsOwnerLetsGo)
{
    // Each named item given this counter adds to it when it is freed, which makes the moment of
    // release visible.
    int frees = 0;
    NSBarItem* kept = nullptr;
    NSWindow* window = makeWindow(NSMakeRect(0, 0, 200, 20), NSWindowStyleMaskBorderless);
    const NSUInteger delegateCount = delegate->retainCount();
    // Everything the bar's life autoreleases goes with this pool.
    auto* pool = new NSAutoreleasePool;
    auto* owned = new NSItemBar(NSMakeRect(0, 0, 200, 20));
    owned->setDelegate(delegate);
    owned->setDataSource(source);
    window->contentView()->addSubview(owned);
    owned->addItem(named("a", 20, &frees));
    owned->addItem(named("b", 20, &frees));
    owned->addItem(named("c", 20, &frees));
    owned->arrangeItems();
    // Keeps c alive beyond the bar, to see what the bar leaves behind in an item that outlives it.
    kept = NSRetain(owned->itemAtIndex(2));
    // Let the fades end: they run on the items while the loop turns.
    EXPECT_TRUE(clock.advanceUntil([&] { return kept->alphaValue() == 1; }, 5));
    owned->removeFromSuperview();
    // The view hierarchy's reference is gone and just the one from new is left. A higher count
    // would mean that something, such as an animation or an item, still holds the bar.
    EXPECT_EQ(owned->retainCount(), 1u);
    owned->release();
    // Has to be drained before the counting, because references waiting in the pool would keep the
    // bar or its items alive.
    pool->drain();
    EXPECT_EQ(frees, 2);   // the bar went, and with it the items only it held
    // The freed bar has given back its reference to the delegate.
    EXPECT_EQ(delegate->retainCount(), delegateCount);
    EXPECT_EQ(kept->itemBar(), nullptr);   // no dangling link from what survives
    EXPECT_EQ(kept->superview(), nullptr);
    kept->release();
    EXPECT_EQ(frees, 3);
    window->release();
}

// --- Interface files

TEST_F(ItemBarTest, InterfaceFileItemTakesItsBaseViewOrRaises)
{
    NSNIBBarItem* item = NSNIBBarItem::newWithNibName("ItemBarTestItem"_ns, 60);
    ASSERT_NE(item->baseView(), nullptr);
    // The view connected to the outlet becomes a subview of the item and fills it, with the same
    // resizing mask of 18 as a wrapped view.
    EXPECT_EQ(item->baseView()->superview(), item);
    EXPECT_EQ(item->baseView()->autoresizingMask(), 18u);
    EXPECT_TRUE(NSEqualRects(item->baseView()->frame(), item->bounds()));
    EXPECT_EQ(item->frame().size.width, 60);
    item->release();

    // Written as a try block so the message can be compared. If nothing is thrown, the explicit
    // failure keeps the test from passing silently.
    try {
        NSNIBBarItem::newWithNibName("ItemBarTestNoOutlet"_ns, 60);
        ADD_FAILURE() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.reason(), "NSBundle could not connect the IBOutlet \"baseView\" from the NIB ItemBarTestNoOutlet.");
    }
}
