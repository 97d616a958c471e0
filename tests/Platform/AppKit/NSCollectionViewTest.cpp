/*
 * Drives a collection view in a 301 by 200 window and checks how it makes items from a prototype,
 * lays them out, selects them and passes drops to its delegate. The fixture builds the window, the
 * view and the prototype; a test then sets content, and the view makes the items that the test
 * looks at. Items write selection changes to one log for the whole file, so it has to be emptied
 * before a step is measured. Mouse points are in window coordinates, with y from the bottom, while
 * item frames are in the flipped view, with y from the top.
 */
#include "Platform/AppKit/NSCollectionView.h"

#include "AppKitTestSupport.h"
#include "TestEnvironment.h"

#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSIndexSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because the collection view makes the items itself, so a test has no chance to hand an
// item a log of its own.
std::vector<std::string> g_log;

// A tile whose view and label come from the interface file "Tile"; it
// shows its represented object and logs its selection.
class TileItem : public NSCollectionViewItem {
    NS_DECLARE_CLASS(TileItem, NSCollectionViewItem)
public:
    using NSCollectionViewItem::NSCollectionViewItem;
    // Reached by its registered selector when the interface file's connections are made; nothing
    // here calls it directly.
    void setLabel(NSTextField* value) { label = value; }
    void awakeFromNib()
    {
        // Without a represented object the label keeps the text it was loaded with. The cast is
        // unchecked, so content in these tests must be strings.
        if (label && representedObject())
            label->setStringValue(static_cast<NSString*>(representedObject()));
    }
    void setSelected(BOOL flag) override
    {
        // The base class goes first, so the item already has its new state when the entry is
        // written.
        NSCollectionViewItem::setSelected(flag);
        if (representedObject())
            g_log.push_back(std::string(static_cast<NSString*>(representedObject())->UTF8String()) +
                            (flag ? " on" : " off"));
    }
    // Not retained here, so it is valid only while something else keeps the label alive.
    NSTextField* label = nullptr;
};

}   // namespace

// The selectors are registered by name for nib loading, and the factory lets the registry make a
// tile from its class name. It passes no arguments, so TileItem must stay constructible without
// any.
NS_DEFINE_CLASS(TileItem, NSCollectionViewItem, NS_METHOD(TileItem, "setLabel:", setLabel),
                NS_METHOD(TileItem, "awakeFromNib", awakeFromNib))
NS_NIB_CLASS(TileItem, {"TileItem", [](const NSDictionary*) -> id { return new TileItem; }, {}});

namespace {

NSBundle* fixtureBundle()
{
    return NSBundle::bundleWithPath(
        NSString::stringWithUTF8String(TestEnvironment::fixturePath("bundles/Nibs").c_str()));
}

// Keeps the order given: the position of a name here is the index of its item in the view.
NSArray* names(std::initializer_list<const char*> list)
{
    NSMutableArray* array = NSMutableArray::array();
    for (const char* name : list)
        array->addObject(NSString::stringWithUTF8String(name));
    return array;
}

// Agrees to any drop as a copy and keeps the index from both stages, validation and acceptance, so
// a test can compare them.
class Dropper : public NSObject, public NSCollectionViewDelegate {
public:
    NSDragOperation collectionViewValidateDrop(NSCollectionView*, NSDraggingInfo*, NSInteger* index,
                                               NSCollectionViewDropOperation*) override
    {
        // The index is passed by pointer so that a delegate may change it; this one reads it and
        // leaves the view's proposal standing.
        proposed = *index;
        return NSDragOperationCopy;
    }
    BOOL collectionViewAcceptDrop(NSCollectionView*, NSDraggingInfo*, NSInteger index,
                                  NSCollectionViewDropOperation) override
    {
        accepted = index;
        return YES;
    }
    // -1 is no item's index, so a callback that did not run cannot be taken for a drop before item
    // 0.
    NSInteger proposed = -1;
    NSInteger accepted = -1;
};

class NSCollectionViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        window = AppKitTest::makeWindow(NSMakeRect(0, 0, 301, 200));
        // The test keeps its own reference besides the window's, and gives it up in TearDown.
        collection = new NSCollectionView(NSMakeRect(0, 0, 301, 200));
        window->contentView()->addSubview(collection);
        auto* prototype = new TileItem("Tile"_ns, fixtureBundle());
        collection->setItemPrototype(prototype);
        prototype->release();
        // Equal minimum and maximum sizes pin the tiles at 100 by 100, which lets the tests
        // compare frames exactly.
        collection->setMinItemSize(NSMakeSize(100, 100));
        collection->setMaxItemSize(NSMakeSize(100, 100));
        collection->setMaxNumberOfColumns(3);
        collection->setSelectable(YES);
    }
    void TearDown() override
    {
        collection->release();
        window->close();
        window->release();
    }
    void click(NSPoint inWindow, NSEventModifierFlags flags = 0)
    {
        // Calls the view directly instead of sending the event through the window, and sends no
        // mouse-up: selection has to happen on the press.
        collection->mouseDown(AppKitTest::mouse(NSEventTypeLeftMouseDown, window, inWindow, flags));
    }
    NSWindow* window = nullptr;
    NSCollectionView* collection = nullptr;
};

}   // namespace

TEST_F(NSCollectionViewTest, ItemsAreCopiesOfThePrototypeShowingTheirObjects)
{
    collection->setContent(names({"one", "two", "three", "four"}));
    ASSERT_EQ(collection->content()->count(), 4u);
    for (NSUInteger i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto* item = static_cast<TileItem*>(collection->itemAtIndex(i));
        ASSERT_TRUE(item && item->isKindOfClass(TileItem::classObject())) << "made through the registry";
        EXPECT_EQ(item->collectionView(), collection);
        ASSERT_TRUE(item->label) << "the item's own interface file, with the item as owner";
        EXPECT_TRUE(item->label->stringValue()->isEqual(collection->content()->objectAtIndex(i)))
            << "set before awakeFromNib";
        EXPECT_EQ(item->view()->superview(), collection);
    }
    // One past the end answers null rather than throwing.
    EXPECT_EQ(collection->itemAtIndex(4), nullptr);

    // Three 100-point tiles to a row in 301 points, rows from the top.
    struct Case {
        NSUInteger index;
        CGFloat x, y;
    };
    // The first tile, the last of the first row, and the first to wrap: index 3 is row 3 / 3 = 1
    // and column 3 % 3 = 0, hence x 0 and y 100.
    for (const Case& c : {Case{0, 0, 0}, Case{2, 200, 0}, Case{3, 0, 100}}) {
        SCOPED_TRACE(c.index);
        const NSRect frame = collection->itemAtIndex(c.index)->view()->frame();
        EXPECT_EQ(frame.origin.x, c.x);
        EXPECT_EQ(frame.origin.y, c.y);
        EXPECT_EQ(frame.size.width, 100);
        EXPECT_EQ(frame.size.height, 100);
    }
    // If the four old views stayed, the count would be five.
    collection->setContent(names({"one"}));
    EXPECT_EQ(collection->subviews()->count(), 1u) << "the old items' views are gone";
}

TEST_F(NSCollectionViewTest, SelectionByIndexesAndByClicks)
{
    collection->setContent(names({"one"}));
    collection->setSelectionIndexes(NSIndexSet::indexSetWithIndex(1));
    EXPECT_TRUE(collection->selectionIndexes()->containsIndex(1)) << "kept past the end";
    EXPECT_FALSE(collection->itemAtIndex(0)->isSelected()) << "and selects nothing";

    collection->setContent(names({"one", "two", "three", "four"}));
    EXPECT_TRUE(collection->itemAtIndex(1)->isSelected()) << "the selection applies to new items";
    // Entries logged while the content was set would otherwise come before the two that the click
    // makes.
    g_log.clear();
    // Tile 2 spans x 200-300 and the top 100 points of the flipped view.
    click(NSMakePoint(250, 150));
    EXPECT_TRUE(collection->selectionIndexes()->isEqualToIndexSet(NSIndexSet::indexSetWithIndex(2)));
    // The old item goes off before the new one goes on, and tiles whose state stays the same log
    // nothing.
    EXPECT_EQ(g_log, (std::vector<std::string>{"two off", "three on"}));

    // Window y 50 is 200 - 50 = 150 in the flipped view, so this is the second row's first tile,
    // index 3.
    click(NSMakePoint(50, 50), NSEventModifierFlagShift);
    EXPECT_EQ(collection->selectionIndexes()->count(), 1u) << "one at a time unless several are allowed";
    collection->setAllowsMultipleSelection(YES);
    click(NSMakePoint(150, 150), NSEventModifierFlagShift);
    EXPECT_EQ(collection->selectionIndexes()->count(), 2u);
    // The same tile that Shift has just added, so Command takes it out again.
    click(NSMakePoint(150, 150), NSEventModifierFlagCommand);
    EXPECT_EQ(collection->selectionIndexes()->count(), 1u) << "Command toggles";

    // Column 2 of the second row would be index 5, but there are four items.
    click(NSMakePoint(250, 50));
    EXPECT_EQ(collection->selectionIndexes()->count(), 0u) << "empty space clears the selection";
    collection->setSelectable(NO);
    // A tile is under this point, and the selection is empty beforehand, so a click that still
    // selected would raise the count to 1.
    click(NSMakePoint(250, 150));
    EXPECT_EQ(collection->selectionIndexes()->count(), 0u);
}

TEST_F(NSCollectionViewTest, DropsReachTheDelegateWithTheirIndex)
{
    collection->setContent(names({"one", "two", "three", "four"}));
    auto* dropper = new Dropper;
    collection->setDelegate(dropper);
    auto* info =
        new NSDraggingInfo(NSPasteboard::pasteboardWithName(NSPasteboardNameDrag), nullptr, NSDragOperationEvery, 1);
    // Near the left edge of the second row's first tile: before item 3.
    info->setDestination(window, NSMakePoint(10, 50));
    // The operation returned is the one the delegate's validation chose.
    EXPECT_EQ(collection->draggingEntered(info), NSDragOperationCopy);
    EXPECT_EQ(dropper->proposed, 3);
    EXPECT_TRUE(collection->performDragOperation(info));
    EXPECT_EQ(dropper->accepted, 3);

    // This also has to come before the release below, because the collection view lives on until
    // TearDown.
    collection->setDelegate(nullptr);
    EXPECT_EQ(collection->draggingEntered(info), NSDragOperationNone);
    EXPECT_FALSE(collection->performDragOperation(info));
    info->release();
    dropper->release();
}
