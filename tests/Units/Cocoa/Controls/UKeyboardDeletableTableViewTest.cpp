/*
 * Sends made-up key-down events straight to a table's keyDown and checks which of them turn into
 * its delete and add actions. The fixture puts the table into a scroll view in a window, and one
 * object serves as both data source and action target. That object logs an action together with
 * the row selected when it arrived. The tests vary the selection, first responder, target or
 * action, type a key and compare the log.
 */
#include "Units/Cocoa/Controls/UKeyboardDeletableTableView.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/Foundation/NSIndexSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Five rows, and the target of the table's actions.
class Owner : public NSObject, public NSTableViewDataSource {
    NS_DECLARE_CLASS(Owner, NSObject)
public:
    NSInteger numberOfRowsInTableView(NSTableView*) override { return 5; }
    id tableViewObjectValueForTableColumnRow(NSTableView*, NSTableColumn*, NSInteger row) override
    {
        return NSString::stringWithFormat("row %ld", long(row));
    }
    void deleteRows(id sender) { actions.push_back("delete@" + rowOf(sender)); }
    void addRow(id sender) { actions.push_back("add@" + rowOf(sender)); }
    // The cast is unchecked, so these actions must be sent by a table view. With nothing selected
    // the row is -1, which gives "add@-1".
    static std::string rowOf(id sender) { return std::to_string(static_cast<NSTableView*>(sender)->selectedRow()); }
    std::vector<std::string> actions;
};

class KeyTable : public testing::Test {
protected:
    void SetUp() override
    {
        window = ControlsTest::makeWindow(NSMakeRect(100, 100, 300, 200));
        owner = new Owner;
        scroll = new NSScrollView(NSMakeRect(0, 0, 300, 200));
        table = new NSKeyboardDeletableTableView(NSMakeRect(0, 0, 300, 200));
        auto* column = new NSTableColumn("name"_ns);
        table->addTableColumn(column);
        // The table retains the column it is given, so the reference from new can go here.
        column->release();
        table->setDataSource(owner);
        table->setTarget(owner);
        // These strings have to match the names in NS_DEFINE_CLASS below, or the selector finds no
        // method on the target.
        table->setDeleteAction(sel_registerName("deleteRows:"));
        table->setAddAction(sel_registerName("addRow:"));
        scroll->setDocumentView(table);
        window->contentView()->addSubview(scroll);
        table->reloadData();
        window->makeFirstResponder(table);
    }
    void TearDown() override
    {
        // The table is cut off from owner while owner is still alive, so nothing in the rest of
        // the teardown can call into it.
        table->setDataSource(nullptr);
        table->setTarget(nullptr);
        window->orderOut(nullptr);
        scroll->release();
        table->release();
        window->release();
        owner->release();
    }
    // Calls keyDown on the table itself, whatever the first responder is; the text editing test
    // depends on that.
    void type(UniChar c)
    {
        NSString* characters = NSString::stringWithCharacters(&c, 1);
        table->keyDown(NSEvent::keyEventWithType(NSEventTypeKeyDown, NSZeroPoint, 0, NSEventCurrentTimestamp(),
                                                 window->windowNumber(), nullptr, characters, characters, NO, 0));
    }
    NSWindow* window = nullptr;
    Owner* owner = nullptr;
    NSScrollView* scroll = nullptr;
    NSKeyboardDeletableTableView* table = nullptr;
};

}   // namespace

NS_DEFINE_CLASS(Owner, NSObject, NS_METHOD(Owner, "deleteRows:", deleteRows), NS_METHOD(Owner, "addRow:", addRow));

TEST_F(KeyTable, DeleteAndReturnBecomeTheTablesActions)
{
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(3), NO);
    struct Case {
        UniChar key;
        const char* action;
    };
    const Case cases[] = {{NSDeleteCharacter, "delete@3"},
                          {NSDeleteFunctionKey, "delete@3"},
                          {NSCarriageReturnCharacter, "add@3"},
                          {NSNewlineCharacter, "add@3"},
                          {NSEnterCharacter, "add@3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        owner->actions.clear();
        type(c.key);
        EXPECT_EQ(owner->actions, std::vector<std::string>{c.action});
    }
    owner->actions.clear();
    // From row 3 the arrow moves to row 4, the last of the five. Starting on 4 would leave no
    // movement to see.
    type(NSDownArrowFunctionKey);
    EXPECT_TRUE(owner->actions.empty());
    EXPECT_EQ(table->selectedRow(), 4) << "other keys are the table's own";
}

TEST_F(KeyTable, DeleteWithoutASelectionIsNoAction)
{
    table->deselectAll(nullptr);
    type(NSDeleteCharacter);
    EXPECT_TRUE(owner->actions.empty());
    type(NSCarriageReturnCharacter);
    EXPECT_EQ(owner->actions, std::vector<std::string>{"add@-1"}) << "Return needs no selection";
}

TEST_F(KeyTable, WhileTextIsEditedTheKeysEditIt)
{
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(1), NO);
    auto* field = NSAutorelease(new NSTextField(NSMakeRect(0, 0, 100, 20)));
    window->contentView()->addSubview(field);
    // The field takes the focus, yet type() still hands the keys to the table, which has to leave
    // them alone although a row is selected.
    ASSERT_TRUE(window->makeFirstResponder(field));
    type(NSDeleteCharacter);
    type(NSCarriageReturnCharacter);
    EXPECT_TRUE(owner->actions.empty());
}

TEST_F(KeyTable, WithoutActionsOrTargetKeysAreTheTablesAndDeadKeysAreIgnored)
{
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(1), NO);
    // Target and delete action are taken away one at a time, so either one missing has to be
    // enough to stop the delete.
    table->setTarget(nullptr);
    type(NSDeleteCharacter);
    table->setTarget(owner);
    table->setDeleteAction(nullptr);
    type(NSDeleteCharacter);
    EXPECT_TRUE(owner->actions.empty());
    // type() sends exactly one character, so an event with empty strings has to be built by hand.
    table->keyDown(NSEvent::keyEventWithType(NSEventTypeKeyDown, NSZeroPoint, 0, NSEventCurrentTimestamp(),
                                             window->windowNumber(), nullptr, ""_ns, ""_ns, NO, 0));
    EXPECT_TRUE(owner->actions.empty()) << "a dead key has no characters";
}
