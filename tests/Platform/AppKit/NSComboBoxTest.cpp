/*
 * Checks that a combo box and the QComboBox behind it stay in step. The fixture puts one box in a
 * window and finds the Qt widget below the window's backing widget. The tests change the list
 * through the box and read what Qt shows, or play the user's choice on the Qt side and read the
 * box's value and the action sent. The text value is kept apart from the list, so removing items
 * leaves it alone.
 */
#include "Platform/AppKit/NSComboBox.h"

#include "ControlTestSupport.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class NSComboBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = AppKitTest::makeWindow(NSMakeRect(100, 100, 300, 120));
        box = new NSComboBox(NSMakeRect(20, 40, 180, 26));
        window->contentView()->addSubview(box);
        // The window's view tree holds the box from here on, so the member is a borrowed pointer
        // that is valid until TearDown.
        box->release();
        target = new ControlActionTarget;
        box->setTarget(target);
        box->setAction(ControlTest::act());
    }
    void TearDown() override
    {
        window->orderOut(nullptr);
        window->release();
        target->release();
    }
    // Searched afresh at each call and null if there is none; with a single box in the window the
    // first match is the right one.
    QComboBox* combo() const { return static_cast<QWidget*>(window->backingWidget())->findChild<QComboBox*>(); }
    // Reads the items from Qt and not from the box, so a list change that did not reach the widget
    // shows up.
    QStringList shown() const
    {
        QStringList texts;
        for (int i = 0; i < combo()->count(); ++i)
            texts.append(combo()->itemText(i));
        return texts;
    }

    NSWindow* window = nullptr;
    NSComboBox* box = nullptr;
    ControlActionTarget* target = nullptr;
};

}   // namespace

TEST_F(NSComboBoxTest, TheListIsAnEditableQtComboBoxAroundTheFieldsOwnEditor)
{
    ASSERT_NE(combo(), nullptr);
    EXPECT_TRUE(combo()->isEditable());
    box->addItemsWithObjectValues(NSArray::arrayWithObjects({"Left"_ns, "Right"_ns}));
    box->insertItemWithObjectValueAtIndex(NSNumber::numberWithInt(3), 1);   // shown by its description
    EXPECT_EQ(shown(), (QStringList{"Left", "3", "Right"}));
    EXPECT_EQ(box->numberOfItems(), 3);
    // Inserting at index 1 has moved "Right" from 1 to 2.
    EXPECT_EQ(box->indexOfItemWithObjectValue("Right"_ns), 2);
    EXPECT_EQ(box->indexOfItemWithObjectValue("Up"_ns), NSInteger(NSNotFound));

    // Typing is the field's: the value follows the text, the list stays unchosen.
    box->setStringValue("typed"_ns);
    EXPECT_EQ(combo()->lineEdit()->text(), "typed");
    box->removeItemAtIndex(1);
    EXPECT_EQ(shown(), (QStringList{"Left", "Right"}));
    EXPECT_STREQ(box->stringValue()->UTF8String(), "typed") << "changing the list keeps the value";
    EXPECT_EQ(box->indexOfSelectedItem(), -1);
    // Two items are left, so index 2 is one past the end.
    EXPECT_THROW(box->removeItemAtIndex(2), NSException);
    EXPECT_THROW(box->itemObjectValueAtIndex(-1), NSException);
}

TEST_F(NSComboBoxTest, ChoosingAnItemSetsTheValueSelectsItAndSendsTheAction)
{
    box->addItemsWithObjectValues(NSArray::arrayWithObjects({"Left"_ns, "Right"_ns}));
    // As Qt's popup reports the user's choice.
    combo()->setCurrentIndex(1);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so it has to be emitted
    // by hand.
    emit combo()->activated(1);
    EXPECT_STREQ(box->stringValue()->UTF8String(), "Right");
    EXPECT_EQ(box->indexOfSelectedItem(), 1);
    EXPECT_EQ(box->objectValueOfSelectedItem(), box->itemObjectValueAtIndex(1));
    ASSERT_EQ(target->values.size(), 1u);
    // The target read the new text during the action, so the value is set before the action goes
    // out.
    EXPECT_EQ(target->values[0], "Right");

    // Selecting in code sends nothing; removing the selected item deselects it.
    box->selectItemAtIndex(0);
    EXPECT_STREQ(box->stringValue()->UTF8String(), "Left");
    EXPECT_EQ(target->values.size(), 1u);
    box->removeItemAtIndex(0);
    EXPECT_EQ(box->indexOfSelectedItem(), -1);
    box->removeAllItems();
    EXPECT_EQ(combo()->count(), 0);
    EXPECT_STREQ(box->stringValue()->UTF8String(), "Left");
}
