// The bar's drag and drop without a real drag: the session callbacks and
// the destination calls a drag would make, in its order.
#include "Units/Cocoa/Controls/UItemBar.h"

#include "ItemBarTestSupport.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Units/Cocoa/NSPasteboardUtilities.h"
#include "VirtualClock.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace ItemBarTest;

namespace {

// The fixture holds a bar of three items, each 30 wide, at the left end of a borderless window,
// and plays both sides of a drag by hand. A test normally calls beginDragging for the source side,
// pointAt to place the drag, then the bar's draggingEntered, draggingUpdated and
// performDragOperation, and last the calls that end the drag. References are counted manually, so
// what SetUp creates with new TearDown has to release.
class ItemBarDraggingTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = makeWindow(NSMakeRect(100, 100, 300, 24), NSWindowStyleMaskBorderless);
        bar = new NSItemBar(NSMakeRect(0, 0, 300, 24));
        // With no animation duration the items stand at their final places when a call returns, so
        // a test can compare positions at once. The one test about waiting sets a duration itself.
        bar->setAnimationDuration(0);
        window->contentView()->addSubview(bar);
        delegate = new RecordingDelegate(&log);
        source = new RecordingDataSource(&log);
        bar->setDelegate(delegate);
        for (const char* name : {"a", "b", "c"})
            bar->addItem(named(name, 30));
        // An item starts at the end of the one before it plus half the margin of 4, so 30 + 2 = 32
        // and 32 + 30 + 2 = 64.
        bar->arrangeItems();   // a at 0, b at 32, c at 64
        board = NSPasteboard::pasteboardWithUniqueName();
        // Adding the three items may have written to the log, and the tests compare it exactly.
        log.clear();
    }
    void TearDown() override
    {
        // Both stay null in a test that starts no drag; otherwise they hold the last pair made.
        NSRelease(info);
        NSRelease(session);
        bar->removeFromSuperview();
        bar->release();
        delegate->release();
        source->release();
        window->release();
    }
    // Searches the bar's list and not its subviews, so a dragged item is still found while it is
    // out of the view. The pointer is borrowed: a test that expects the bar to let go of the item
    // retains it first.
    NSBarItem* item(const char* name) const
    {
        for (id object : *bar->items())
            if (nameOf(static_cast<NSBarItem*>(object)) == name)
                return static_cast<NSBarItem*>(object);
        return nullptr;
    }
    // What a drag of the item does before it reaches a destination.
    void beginDragging(NSBarItem* dragged)
    {
        board->clearContents();
        dragged->addItemsToPasteboard(board);
        // The old session and info are overwritten here without a release. A test that begins
        // several drags has to release both before the next call.
        session = new NSDraggingSession(board, 1);
        dragged->draggingSessionWillBeginAtPoint(session, NSMakePoint(0, 0));
        // The info names the dragged item as its source, matching the token just written to the
        // board. The bar recognises its own item only if the two agree.
        info = new NSDraggingInfo(board, dragged, NSDragOperationEvery, 1);
    }
    // The bar sits at the origin of the content view, so x is the same in window and bar
    // coordinates. 12 is half the bar's height.
    void pointAt(CGFloat x) { info->setDestination(window, NSMakePoint(x, 12)); }
    // Puts the real pointer at a point of the window (for the checks made
    // outside the event stream).
    void pointerAt(NSPoint inWindow)
    {
        const NSPoint screen = window->convertPointToScreen(inWindow);
        const int height = QGuiApplication::primaryScreen()->geometry().height();
        // Cocoa measures y from the bottom of the screen and Qt from the top. On a screen 1080
        // high, a Cocoa y of 112 becomes 968.
        QCursor::setPos(int(screen.x), height - int(screen.y));
    }
    std::vector<CGFloat> xs() const
    {
        std::vector<CGFloat> result;
        // A dragged item keeps its place in the list but has no superview, so it is left out here
        // and the result shows where the remaining items stand.
        for (id object : *bar->items())
            if (static_cast<NSView*>(object)->superview() == bar)
                result.push_back(static_cast<NSView*>(object)->frame().origin.x);
        return result;
    }

    Log log;
    NSWindow* window = nullptr;
    NSItemBar* bar = nullptr;
    RecordingDelegate* delegate = nullptr;
    RecordingDataSource* source = nullptr;
    NSPasteboard* board = nullptr;
    NSDraggingSession* session = nullptr;
    NSDraggingInfo* info = nullptr;
};

}   // namespace

// The drop index counts the list with the dragged item still in it. With a dragged, b covers 0 to
// 30 and c 32 to 62: 40 lies in the left half of c and gives 2, in front of c, while 50 lies in
// the right half and gives 3, the end. Taking a out of its old place then yields b, a, c or b, c,
// a.
TEST_F(ItemBarDraggingTest, DraggingAnItemToAGapMovesItThere)
{
    struct Case {
        const char* dragged;
        CGFloat x;
        int32_t dropIndex;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"a", 40, 2, {"b", "a", "c"}},   // between b and c
        {"c", 2, 0, {"c", "a", "b"}},   // to the front
        {"a", 50, 3, {"b", "c", "a"}},   // to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragged + std::to_string(int(c.x)));
        // Loops over a copy because removeItem changes the bar's own list during the loop.
        for (id object : *NSArray::arrayWithArray(bar->items()))
            bar->removeItem(static_cast<NSBarItem*>(object));
        for (const char* name : {"a", "b", "c"})
            bar->addItem(named(name, 30));
        bar->arrangeItems();
        // Frees the pair of the previous round before beginDragging overwrites the pointers.
        NSRelease(info);
        NSRelease(session);
        NSBarItem* dragged = item(c.dragged);
        beginDragging(dragged);
        EXPECT_EQ(dragged->superview(), nullptr);   // out of the view, still in the list
        EXPECT_EQ(bar->items()->count(), 3u);
        EXPECT_TRUE(bar->isTrackingDrag());
        EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 32}));   // the others closed up

        pointAt(c.x);
        EXPECT_EQ(bar->draggingEntered(info), NSDragOperationMove);
        // The gap is as wide as the dragged item, not the default width of 64 that a foreign drag
        // gets.
        EXPECT_EQ(bar->dropIndicatorWidth(), 30);
        bar->draggingUpdated(info);
        EXPECT_EQ(bar->dropTrackingIndex(), c.dropIndex);
        log.clear();
        EXPECT_TRUE(bar->performDragOperation(info));
        EXPECT_EQ(namesIn(bar), c.order);
        EXPECT_EQ(dragged->superview(), bar);
        EXPECT_EQ(bar->dropTrackingIndex(), NSItemBar::kNoDropIndex);
        // A move is reported as an add with no remove before it, since the item never left the
        // list.
        EXPECT_EQ(log, (Log{"will add " + std::string(c.dragged), "did add " + std::string(c.dragged), "changed"}));
        // The end of the session reaches the item after the drop. It must leave the item where the
        // drop put it, so order and positions are checked again afterwards.
        dragged->draggingSessionEndedAtPoint(session, NSMakePoint(0, 0), NSDragOperationMove);
        bar->draggingEnded(info);
        EXPECT_FALSE(bar->isTrackingDrag());
        EXPECT_FALSE(dragged->isDragging());
        EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 32, 64}));
        EXPECT_EQ(namesIn(bar), c.order);
    }
}

// With a dragged away, b covers 0 to 30 and c starts at 32. The gap pushes c to 32 + 4 + 30 = 66,
// which leaves 48 between the two items. If the index were dropped there, the gap would close
// under a resting pointer and open again.
TEST_F(ItemBarDraggingTest, TheGapOpensBeforeTheDropIndexAndClosesWhenThePointerLeaves)
{
    beginDragging(item("a"));
    pointAt(40);
    bar->draggingEntered(info);
    bar->draggingUpdated(info);
    // b stays, c moves right by the margin and the dragged item's width.
    EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 66}));
    // In the middle of the gap the pointer is over no item: the gap stays.
    pointAt(48);
    bar->draggingUpdated(info);
    EXPECT_EQ(bar->dropTrackingIndex(), 2);
    // 320 is past the bar's width of 300. Leaving closes the gap but does not end the drag, so a
    // stays out of the view and two positions are expected.
    pointAt(320);
    bar->draggingExited(info);
    EXPECT_EQ(bar->dropTrackingIndex(), NSItemBar::kNoDropIndex);
    EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 32}));
}

// After the others close up, c ends at 62, so 200 is over no item, and no draggingUpdated comes
// before the drop. The item must still land somewhere, behind c.
TEST_F(ItemBarDraggingTest, AnItemDroppedWithoutADropPositionGoesToTheEnd)
{
    beginDragging(item("a"));
    pointAt(200);
    bar->draggingEntered(info);
    EXPECT_TRUE(bar->performDragOperation(info));
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"b", "c", "a"}));
}

// Here no destination takes part; the outcome follows from the session's end alone. With no
// operation the item goes if the bar allows dragging off, but a cancelled drag puts it back even
// then. A delete operation removes it even where dragging off is not allowed.
TEST_F(ItemBarDraggingTest, TheEndOfADragRemovesPutsBackOrKeepsTheItem)
{
    struct Case {
        const char* what;
        BOOL allowOff;
        NSDragOperation operation;
        bool cancelled;
        bool removed;
    };
    const Case cases[] = {
        {"dropped nowhere", YES, NSDragOperationNone, false, true},
        {"dropped nowhere, not allowed off", NO, NSDragOperationNone, false, false},
        {"cancelled with Escape", YES, NSDragOperationNone, true, false},
        {"dropped on the trash", NO, NSDragOperationDelete, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NSRelease(info);
        NSRelease(session);
        bar->removeAllItems();
        for (const char* name : {"a", "b", "c"})
            bar->addItem(named(name, 30));
        bar->arrangeItems();
        // Set in each round, so that the previous case's setting does not carry over.
        bar->setAllowDraggingOffItems(c.allowOff);
        // The removing cases make the bar give up its reference, and the test goes on using the
        // item until the release at the end of the round.
        NSBarItem* dragged = NSRetain(item("b"));
        beginDragging(dragged);
        session->setCancelled(c.cancelled);
        log.clear();
        dragged->draggingSessionEndedAtPoint(session, NSMakePoint(500, 500), c.operation);
        EXPECT_FALSE(bar->isTrackingDrag());
        if (c.removed) {
            EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "c"}));
            EXPECT_EQ(log, (Log{"will remove b", "did remove b", "changed"}));
            EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 32}));
        } else {
            EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "b", "c"}));
            // Putting the item back is silent: it was in the list all along, so the delegate has
            // nothing to hear about.
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(dragged->superview(), bar);
            EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 32, 64}));
        }
        dragged->release();
    }
}

// The reload swaps the list while b is in the air, so the drag now carries an item the bar no
// longer owns. Neither the drop nor the end of the session, which would otherwise put back or
// remove an item, may bring it into the new list.
TEST_F(ItemBarDraggingTest, AnItemTheBarLetGoOfDuringTheDragDoesNotComeBack)
{
    bar->setDataSource(source);
    source->names = {"x", "y"};
    // The reload drops the bar's reference, so the test keeps its own for the calls after it.
    NSBarItem* dragged = NSRetain(item("b"));
    beginDragging(dragged);
    bar->reloadData();
    pointAt(40);
    bar->draggingEntered(info);
    bar->draggingUpdated(info);
    bar->performDragOperation(info);
    dragged->draggingSessionEndedAtPoint(session, NSMakePoint(0, 0), NSDragOperationNone);
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(dragged->superview(), nullptr);
    dragged->release();
}

TEST_F(ItemBarDraggingTest, ATokenNamingAnotherObjectThanTheSourceCarriesNoItem)
{
    board->clearContents();
    item("a")->addItemsToPasteboard(board);
    info = new NSDraggingInfo(board, item("b"), NSDragOperationEvery, 1);   // not the drag's source
    pointAt(40);
    bar->draggingEntered(info);
    // The token was written by a while the source is b, so the bar treats the drag as foreign: the
    // gap has the default width and not 30, and there is no dragged item.
    EXPECT_EQ(bar->dropIndicatorWidth(), 64);
    EXPECT_EQ(bar->draggedItem(info), nullptr);
    EXPECT_FALSE(bar->performDragOperation(info));
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ItemBarDraggingTest, DroppedFilesReachTheDataSourceInTheirOrder)
{
    bar->setDataSource(source);
    source->names = {"a", "b", "c"};
    source->takesDrops = true;
    // Names an entry by the last part of its path, so /tmp/one.pendrel appears in the log and in
    // the bar as one.pendrel.
    source->describe = [](NSPasteboardItem* item) {
        NSString* path = NSPasteboardItemCommonTypes::filePathType(item);
        return path ? std::string(path->lastPathComponent()->UTF8String()) : std::string("?");
    };
    board->clearContents();
    NSMutableArray* files = NSMutableArray::array();
    for (const char* name : {"/tmp/one.pendrel", "/tmp/two.pendrel", "/tmp/three.pendrel"})
        files->addObject(
            NSPasteboardItemCommonTypes::itemWithFileURL(NSURL::fileURLWithPath(NSString::stringWithUTF8String(name))));
    ASSERT_TRUE(board->writeObjects(files));
    // A null source stands for a drag that comes from outside; it offers copying only, so that is
    // what draggingEntered answers.
    info = new NSDraggingInfo(board, nullptr, NSDragOperationCopy, 1);
    pointAt(20);
    EXPECT_EQ(bar->draggingEntered(info), NSDragOperationCopy);
    EXPECT_EQ(bar->dropIndicatorWidth(), 64);   // a foreign drag's gap
    bar->draggingUpdated(info);
    // 20 lies in the right half of a, which covers 0 to 30, so the drop goes behind a, at index 1.
    EXPECT_EQ(bar->dropTrackingIndex(), 1);
    EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 100, 132}));   // 32 + 4 + 64
    log.clear();
    EXPECT_TRUE(bar->performDragOperation(info));
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "one.pendrel", "two.pendrel", "three.pendrel", "b", "c"}));
    EXPECT_EQ(log[0], "add for pasteboard item");
    // The data source takes the entry into its own list first, and only then is it asked to create
    // the item for that index. The index goes up by one per file, 1, 2, 3, which keeps the files
    // in board order.
    EXPECT_EQ(log[1], "insert one.pendrel at 1");
    EXPECT_EQ(log[2], "create 1");
    // Counting pins down that the insert happens exactly once without fixing what else is logged
    // around it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "insert two.pendrel at 2"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "insert three.pendrel at 3"), 1);
    // A foreign drag has no session here whose end could reach an item, so this call alone has to
    // stop the tracking.
    bar->draggingEnded(info);
    EXPECT_FALSE(bar->isTrackingDrag());
}

TEST_F(ItemBarDraggingTest, StringsTheDelegateMakesItemsOfAreInsertedInOrder)
{
    // No data source is set in this test, so the strings become items through the delegate.
    // Returning null means that it makes nothing of the entry.
    delegate->makeItem = [](NSPasteboardItem* item) -> NSBarItem* {
        NSString* text = item->stringForType(NSPasteboardTypeString);
        return text ? named(text->UTF8String(), 30) : nullptr;
    };
    board->clearContents();
    ASSERT_TRUE(board->writeObjects(NSArray::arrayWithObjects({"s1"_ns, "s2"_ns})));
    info = new NSDraggingInfo(board, nullptr, NSDragOperationCopy, 1);
    // 2 is in the left half of a, so the drop index is 0 and both strings go in front, the first
    // one first.
    pointAt(2);
    bar->draggingEntered(info);
    bar->draggingUpdated(info);
    EXPECT_TRUE(bar->performDragOperation(info));
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"s1", "s2", "a", "b", "c"}));

    // Nothing takes it: NO, and the bar only closes its gap.
    delegate->makeItem = nullptr;
    pointAt(2);
    bar->draggingUpdated(info);
    EXPECT_FALSE(bar->performDragOperation(info));
    EXPECT_EQ(bar->items()->count(), 5u);
    EXPECT_EQ(bar->dropTrackingIndex(), NSItemBar::kNoDropIndex);
}

// With a duration set, the drop index waits for the pointer to rest. Time passes only when the
// test advances the clock, so both the moving and the resting phase are exact.
TEST_F(ItemBarDraggingTest, WithAnimationsTheGapOpensOnlyOnceThePointerRests)
{
    VirtualClock clock;
    // The duration is still 0 here; set earlier, it would make b and c slide, and 40 might not yet
    // be over c.
    beginDragging(item("a"));   // the others close up at once
    bar->setAnimationDuration(0.25f);
    // The timer's check reads the real pointer and not the drag info, so both are put at the same
    // point.
    pointerAt(NSMakePoint(40, 12));
    pointAt(40);
    bar->draggingEntered(info);
    bar->draggingUpdated(info);
    EXPECT_EQ(bar->dropTrackingIndex(), NSItemBar::kNoDropIndex);
    // The moves add up to 0.5 s, longer than the duration, which shows that the wait starts afresh
    // with movement. The last step is back at 40, where the real pointer is.
    for (int step = 0; step < 5; ++step) {   // keeps moving: no gap
        clock.advance(0.1);
        pointAt(40 + step % 2);
        bar->draggingUpdated(info);
        EXPECT_EQ(bar->dropTrackingIndex(), NSItemBar::kNoDropIndex);
    }
    // Resting: the gap opens, also when no further update arrives (the
    // tracking timer stands in for the updates Qt does not send).
    clock.advance(0.6);
    EXPECT_EQ(bar->dropTrackingIndex(), 2);

    // The pointer leaves and rests outside: the timer closes the gap.
    pointerAt(NSMakePoint(40, 200));
    clock.advance(0.3);
    EXPECT_EQ(bar->dropTrackingIndex(), NSItemBar::kNoDropIndex);
    bar->draggingEnded(info);
}

// The gap is open at index 2 when the drag is cancelled. The destination hears of the end first
// and the source second, the reverse of the order in the move test, and afterwards the gap must be
// gone with a back in front.
TEST_F(ItemBarDraggingTest, ADragCancelledOverTheBarLeavesNoGap)
{
    beginDragging(item("a"));
    pointAt(40);
    bar->draggingEntered(info);
    bar->draggingUpdated(info);
    ASSERT_EQ(bar->dropTrackingIndex(), 2);
    bar->draggingEnded(info);
    session->setCancelled(YES);
    item("a")->draggingSessionEndedAtPoint(session, NSMakePoint(0, 0), NSDragOperationNone);
    EXPECT_EQ(bar->dropTrackingIndex(), NSItemBar::kNoDropIndex);
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(xs(), (std::vector<CGFloat>{0, 32, 64}));
}

// Asks the item for its decision without starting a drag. A required edit mode, which the test
// never turns on, refuses even with Command held; a required Command key refuses only while it is
// up.
TEST_F(ItemBarDraggingTest, ADragStartsOnlyPastThreePointsAndWhenArrangingIsAllowed)
{
    NSBarItem* a = item("a");
    struct Case {
        const char* what;
        NSPoint down;
        NSPoint to;
        BOOL requiresCommand;
        BOOL requiresEditMode;
        NSEventModifierFlags flags;
        bool arranges;
    };
    const Case cases[] = {
        {"edit mode required", NSMakePoint(5, 5), NSMakePoint(15, 5), NO, YES, NSEventModifierFlagCommand, false},
        {"command required, up", NSMakePoint(5, 5), NSMakePoint(15, 5), YES, NO, 0, false},
        {"command required, down", NSMakePoint(5, 5), NSMakePoint(15, 5), YES, NO, NSEventModifierFlagCommand, true},
        {"no requirement", NSMakePoint(5, 5), NSMakePoint(15, 5), NO, NO, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar->setArrangingRequiresCommandKey(c.requiresCommand);
        bar->setArrangingRequiresEditMode(c.requiresEditMode);
        EXPECT_EQ(a->mouseDraggedShouldArrange(mouse(NSEventTypeLeftMouseDragged, window, c.to, c.flags)), c.arranges);
    }
    a->mouseDown(mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(5, 6)));
    EXPECT_EQ(a->mouseDownLocation().x, 5);
    EXPECT_EQ(a->mouseDownLocation().y, 6);
}

// The first case moves 2 points each way, about 2.8 in all, which is under three. The other two
// move far enough but go down at x 0 or y 0, on the edge of the item.
TEST_F(ItemBarDraggingTest, NoDragStartsBelowThreeFromAnEdgeOrWithoutArranging)
{
    NSBarItem* a = item("a");
    struct Case {
        const char* what;
        NSPoint down;
        NSPoint to;
    };
    const Case cases[] = {
        {"moved 2 points", NSMakePoint(5, 5), NSMakePoint(7, 7)},
        {"down on the left edge", NSMakePoint(0, 5), NSMakePoint(20, 5)},
        {"down on the bottom edge", NSMakePoint(5, 0), NSMakePoint(20, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance is measured from the point mouseDown recorded, so each round needs its own
        // press before the move.
        a->mouseDown(mouse(NSEventTypeLeftMouseDown, window, c.down));
        a->mouseDragged(mouse(NSEventTypeLeftMouseDragged, window, c.to));
        EXPECT_FALSE(a->isDragging());
        // This is the telling check: a drag takes the item out of the view, while the count stays
        // 3 even during one.
        EXPECT_EQ(a->superview(), bar);
        EXPECT_EQ(bar->items()->count(), 3u);
    }
    bar->setArrangingRequiresEditMode(YES);
    a->mouseDown(mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(5, 5)));
    // The press is inside the item and the move is 20 points, so the edit mode requirement is all
    // that holds the drag back.
    a->mouseDragged(mouse(NSEventTypeLeftMouseDragged, window, NSMakePoint(25, 5)));
    EXPECT_EQ(a->superview(), bar);
    EXPECT_EQ(bar->items()->count(), 3u);
}
