/*
 * Drives a grid of selectable tiles with made-up key and mouse events and checks which actions
 * reach its target, with which sender, and what the tiles' highlights draw. The fixture puts the
 * grid in a window, gives it four items and makes an ActionRecorder its target. Events go straight
 * to the grid's handlers; the grid sends a selector to the recorder, which logs it with its sender
 * for the test to compare. The log carries over between steps, so a test empties it with take()
 * before it expects a fresh result. What a key sends also depends on the selection and on which
 * view has the keyboard.
 */
#include "Application/KeyboardDeletableCollectionView.h"
#include "Application/SelectableCollectionViewItem.h"

#include "BrowserTestSupport.h"
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace BrowserTest;

namespace {

// Records the actions it is sent, with who sent them.
class ActionRecorder : public NSObject {
    NS_DECLARE_CLASS(ActionRecorder, NSObject)
public:
    void remove(id sender) { note("remove", sender); }
    void add(id sender) { note("add", sender); }
    void open(id sender) { note("open", sender); }
    void context(id sender) { note("context", sender); }
    // Keeps both vectors in step, so actions[i] was sent by senders[i]. The callback runs last and
    // inside the send itself, which lets a test look at the grid as the action's receiver would
    // find it. Senders are stored without a retain.
    void note(const char* what, id sender)
    {
        actions.push_back(what);
        senders.push_back(sender);
        if (onAction)
            onAction();
    }
    // Empties both vectors, not just the returned one; a test that wants to look at senders must
    // do so before calling this.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(actions);
        senders.clear();
        return taken;
    }
    std::vector<std::string> actions;
    std::vector<id> senders;
    std::function<void()> onAction;
};
// The selector strings, colon included, must match those the tests pass to sel_registerName().
NS_DEFINE_CLASS(ActionRecorder, NSObject, NS_METHOD(ActionRecorder, "remove:", remove),
                NS_METHOD(ActionRecorder, "add:", add), NS_METHOD(ActionRecorder, "open:", open),
                NS_METHOD(ActionRecorder, "context:", context))

// A 100-point tile with a highlight, made in code.
class HighlightTile : public NSSelectableCollectionViewItem {
public:
    // The copy starts without a view; loadView() builds one for it.
    NSCollectionViewItem* copyItem() const override { return new HighlightTile; }
    void loadView() override
    {
        auto* tile = new NSView(NSMakeRect(0, 0, 100, 100));
        setView(tile);
        // Drops the reference from new; from here on the tile lives by the item's own hold on it.
        tile->release();
        // Comes after setView() because the highlight is placed inside that view, at its size and
        // below its other subviews.
        placeSelectionView(nullptr);
    }
};

using Strings = std::vector<std::string>;

class SelectableCollectionViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = WindowTest::makeWindow(NSMakeRect(0, 0, 300, 200));
        grid = new NSKeyboardDeletableCollectionView(NSMakeRect(0, 0, 300, 200));
        window->contentView()->addSubview(grid);
        auto* prototype = new HighlightTile;
        grid->setItemPrototype(prototype);
        prototype->release();
        // Equal minimum and maximum sizes pin the tiles at 100 points, so in a 300-point grid
        // tiles 0 to 2 fill the first row and tile 3 starts the second. The click positions rely
        // on this.
        grid->setMinItemSize(NSMakeSize(100, 100));
        grid->setMaxItemSize(NSMakeSize(100, 100));
        grid->setMaxNumberOfColumns(3);
        grid->setSelectable(YES);
        grid->setContent(NSArray::arrayWithObjects({"one"_ns, "two"_ns, "three"_ns, "four"_ns}));
        recorder = new ActionRecorder;
        grid->setTarget(recorder);
        grid->setDeleteAction(sel_registerName("remove:"));
        grid->setAddAction(sel_registerName("add:"));
        grid->setDoubleAction(sel_registerName("open:"));
        // The key tests need this: while another view has the keyboard, the grid sends no actions
        // for keys.
        window->makeFirstResponder(grid);
    }
    void TearDown() override
    {
        // The grid retains its target, so this gives back that reference before the fixture
        // releases its own.
        grid->setTarget(nullptr);
        grid->removeFromSuperview();
        grid->release();
        recorder->release();
        window->close();
        window->release();
    }
    void select(NSUInteger index) { grid->setSelectionIndexes(NSIndexSet::indexSetWithIndex(index)); }
    // Calls keyDown() on the grid itself, so the key arrives there even when another view is first
    // responder.
    void press(const std::string& characters) { grid->keyDown(key(window, characters)); }
    // The window is 200 high and the grid flipped: its first row is y 100-200 in the window.
    void click(NSPoint inWindow, NSInteger clicks)
    {
        // For example (150, 150) lies 50 points below the grid's top and in the column from 100 to
        // 200, which is tile 1.
        grid->mouseDown(mouse(NSEventTypeLeftMouseDown, window, inWindow, clicks));
    }

    NSWindow* window = nullptr;
    NSKeyboardDeletableCollectionView* grid = nullptr;
    ActionRecorder* recorder = nullptr;
};

}   // namespace

TEST_F(SelectableCollectionViewTest, KeysSendTheirActionsToTheTargetWithTheGrid)
{
    // One key press: whether tile 0 is selected beforehand, and the actions expected from it.
    // Removing needs a selection, while the line feed case shows that adding does not.
    struct Case {
        const char* name;
        const char* characters;
        bool selected;
        Strings sent;
    };
    const Case cases[] = {
        {"Delete", "\x7f", true, {"remove"}},
        {"Delete with nothing selected beeps", "\x7f", false, {}},
        {"Return", "\r", true, {"add"}},
        {"line feed", "\n", false, {"add"}},
        {"Enter", "\x03", true, {"add"}},
        {"another key", "a", true, {}},
        {"a key without characters", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, so that no case depends on what the one before left selected.
        grid->setSelectionIndexes(c.selected ? NSIndexSet::indexSetWithIndex(0) : NSIndexSet::indexSet());
        press(c.characters);
        EXPECT_EQ(recorder->take(), c.sent);
    }
    select(2);
    press("\x7f");
    // Read straight from the recorder, since take() would have cleared the senders. The size is
    // asserted first because the next line indexes the vector.
    ASSERT_EQ(recorder->senders.size(), 1u);
    EXPECT_EQ(recorder->senders[0], grid) << "the grid is the argument";

    // Without an action or without a target, every key is the grid's own.
    recorder->take();
    grid->setDeleteAction(nullptr);
    press("\x7f");
    // Put back so that the missing target is the one thing that can keep the next keys from
    // sending.
    grid->setDeleteAction(sel_registerName("remove:"));
    grid->setTarget(nullptr);
    press("\x7f");
    press("\r");
    EXPECT_EQ(recorder->take(), Strings{});
}

TEST_F(SelectableCollectionViewTest, KeysEditTheTextWhileAFieldHasTheKeyboard)
{
    auto* field = new NSTextField(NSMakeRect(0, 0, 100, 22));
    window->contentView()->addSubview(field);
    // With a tile selected, an empty selection cannot be the reason that Delete sends nothing.
    select(0);
    ASSERT_TRUE(window->makeFirstResponder(field));
    for (const char* characters : {"\x7f", "\r", "\x03"}) {
        // Names the key by its code, 127, 13 or 3, as the characters themselves do not print.
        SCOPED_TRACE(int(characters[0]));
        press(characters);
    }
    EXPECT_EQ(recorder->take(), Strings{}) << "neither removes nor places";
    // The selection is untouched since the silent presses, so the action that now arrives is due
    // to the keyboard's return alone.
    window->makeFirstResponder(grid);
    press("\x7f");
    EXPECT_EQ(recorder->take(), Strings{"remove"});
    field->removeFromSuperview();
    field->release();
}

TEST_F(SelectableCollectionViewTest, OnlyADoubleClickSendsTheDoubleAction)
{
    // The action sees the selection the same click made.
    NSIndexSet* seen = nullptr;
    // Retained so that the set outlives the action that showed it. One case in the loop sends an
    // action, which matches the single release below; a second send would overwrite the pointer
    // while it still held a reference.
    recorder->onAction = [&] { seen = NSRetain(grid->selectionIndexes()); };
    struct Case {
        NSInteger clicks;
        Strings sent;
    };
    // The count must be exactly two: a third click selects the tile like the others but sends
    // nothing more.
    for (const Case& c : {Case{1, {}}, Case{2, {"open"}}, Case{3, {}}}) {
        SCOPED_TRACE(c.clicks);
        // Cleared first, so the selection checked below can come only from this click.
        grid->setSelectionIndexes(NSIndexSet::indexSet());
        // The second tile of the first row.
        click(NSMakePoint(150, 150), c.clicks);
        EXPECT_TRUE(grid->selectionIndexes()->isEqualToIndexSet(NSIndexSet::indexSetWithIndex(1)));
        EXPECT_EQ(recorder->take(), c.sent);
    }
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->isEqualToIndexSet(NSIndexSet::indexSetWithIndex(1)));
    seen->release();

    grid->setDoubleAction(nullptr);
    click(NSMakePoint(150, 150), 2);
    EXPECT_EQ(recorder->take(), Strings{});
}

TEST_F(SelectableCollectionViewTest, ARightClickSendsItsActionWithTheEventAndNeverShowsAMenu)
{
    // A menu is set on purpose: a null answer from a grid without one would prove nothing.
    auto* menu = new NSMenu("Context"_ns);
    grid->setMenu(menu);
    menu->release();
    NSEvent* event = mouse(NSEventTypeRightMouseDown, window, NSMakePoint(50, 150));
    EXPECT_EQ(grid->menuForEvent(event), nullptr) << "not even the one set";

    testing::internal::CaptureStderr();
    grid->rightMouseDown(event);
    const std::string described = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(described.empty()) << "the event is shown on standard error";
    EXPECT_EQ(recorder->take(), Strings{}) << "no right-mouse action: nothing is sent";

    grid->setRightMouseAction(sel_registerName("context:"));
    quietly([&] { grid->rightMouseDown(event); });
    // Compared in place instead of through take(), which would drop the sender the next line
    // needs. That sender is the event, where the key actions pass the grid.
    ASSERT_EQ(recorder->actions, Strings{"context"});
    EXPECT_EQ(recorder->senders[0], event);
}

TEST_F(SelectableCollectionViewTest, TheTargetIsRetainedUntilReplaced)
{
    auto* other = new ActionRecorder;
    // Counts are compared with this starting value, so the test does not depend on what a new
    // object's count is.
    const NSUInteger before = other->retainCount();
    grid->setTarget(other);
    EXPECT_EQ(other->retainCount(), before + 1);
    grid->setTarget(other);
    EXPECT_EQ(other->retainCount(), before + 1) << "set again: still one reference";
    // Replacing the target must release the old one; it also gives TearDown() the recorder back as
    // target. The last reference to the other is then the test's own.
    grid->setTarget(recorder);
    EXPECT_EQ(other->retainCount(), before);
    other->release();
}

TEST_F(SelectableCollectionViewTest, TheHighlightFollowsTheItemsSelection)
{
    select(1);
    auto* item = static_cast<NSSelectableCollectionViewItem*>(grid->itemAtIndex(1));
    auto* other = static_cast<NSSelectableCollectionViewItem*>(grid->itemAtIndex(0));
    ASSERT_TRUE(item->selectionView() && other->selectionView());
    EXPECT_TRUE(item->selectionView()->isSelected());
    EXPECT_FALSE(other->selectionView()->isSelected());
    EXPECT_EQ(item->selectionView()->frame().size.width, 100) << "the size of the item's view";
    // The first subview is drawn first, so whatever else the tile holds appears on top of the
    // highlight.
    EXPECT_EQ(item->view()->subviews()->objectAtIndex(0), item->selectionView()) << "below the rest";

    // Drawn selected: a light fill inside a dark rounded frame 4 points wide.
    NSCollectionViewSelection* highlight = item->selectionView();
    // adopt() takes over the reference the copy returns, so it must not be released again here.
    auto image = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(highlight->copyImageOfRect(highlight->bounds())));
    ASSERT_TRUE(image);
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(100, 100));
    CGContextDrawImage(context, CGRectMake(0, 0, 100, 100), image);
    // White at 0.65 gives 0.65 x 255 = 165.75, so about 166 in the alpha and, being premultiplied,
    // in the red too. The second sample, at y = 2, is in the middle of the 4-point frame, and (0,
    // 0) lies outside its rounded corner.
    const PixelTest::RGBA centre = PixelTest::pixel(context, 50, 50);
    const PixelTest::RGBA frame = PixelTest::pixel(context, 50, 2);
    const PixelTest::RGBA corner = PixelTest::pixel(context, 0, 0);
    EXPECT_NEAR(centre.r, 166, 3) << "white at 0.65, premultiplied";
    EXPECT_NEAR(centre.a, 166, 3);
    EXPECT_LT(frame.r, 40) << "the black frame";
    EXPECT_GT(frame.a, 160);
    EXPECT_EQ(corner.a, 0) << "rounded corners";

    // Selecting another tile must clear this one's highlight; the same view is then drawn again.
    select(0);
    EXPECT_FALSE(item->selectionView()->isSelected());
    image = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(highlight->copyImageOfRect(highlight->bounds())));
    // A new context is needed, since a clear image drawn over the first one would leave its pixels
    // showing.
    context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(100, 100));
    CGContextDrawImage(context, CGRectMake(0, 0, 100, 100), image);
    EXPECT_EQ(PixelTest::pixel(context, 50, 50).a, 0) << "nothing drawn when not selected";
}
