/*
 * Drives the controls with made-up mouse and key events and checks their values, states and
 * actions. The fixture gives a test a window and a target; add() places a control in the window
 * and leaves it owned there. Mouse and key input comes through the helpers in ControlTest or the
 * window, while text fields are typed into through the Qt line editor behind them. The target
 * records the sender and value of an action as it arrives, which shows that a control changes
 * before it sends. Pop-up menus are answered by a presenter function instead of a user.
 */
#include "Platform/AppKit/NSControl.h"

#include "ControlTestSupport.h"
#include "Platform/AppKit/NSBox.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSProgressIndicator.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSStepper.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTokenField.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNumberFormatter.h"
#include "ScopedEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

// Defines the method table of the target class that other control tests use as well, so it belongs
// in one source file of the test program.
NS_DEFINE_CLASS(ControlActionTarget, NSObject, NS_METHOD(ControlActionTarget, "act:", act),
                NS_METHOD(ControlActionTarget, "other:", other))

using ActionTarget = ControlActionTarget;

namespace {

class ControlFixture : public testing::Test {
protected:
    void SetUp() override
    {
        window = AppKitTest::makeWindow(NSMakeRect(100, 100, 400, 300));
        target = new ActionTarget;
    }
    void TearDown() override
    {
        // The window goes before the target, so its controls are not left pointing at a released
        // one.
        window->orderOut(nullptr);
        window->release();
        target->release();
    }
    // Takes over the caller's reference: the view must be freshly made, and the pointer returned
    // is borrowed from the window. The template keeps the concrete type, so a test can create and
    // place a control in one expression.
    template <class T>
    T* add(T* view)
    {
        window->contentView()->addSubview(view);
        view->release();
        return view;
    }
    NSWindow* window = nullptr;
    ActionTarget* target = nullptr;
};

// Records the text notifications a field sends its delegate.
class FieldDelegate : public NSObject {
    NS_DECLARE_CLASS(FieldDelegate, NSObject)
public:
    void began(NSNotification*) { log.push_back("begin"); }
    void changed(NSNotification* n)
    {
        // Reads the text from the sender at the moment of the notification, so the entry also
        // shows that the field already holds the new value.
        log.push_back("change " + std::string(static_cast<NSTextField*>(n->object())->stringValue()->UTF8String()));
    }
    void ended(NSNotification*) { log.push_back("end"); }
    // Begin, change and end share one list, so a test can check their order as well as their
    // number.
    std::vector<std::string> log;
};

}   // namespace

// The field looks its delegate's methods up by selector, so these names must match the ones it
// sends.
NS_DEFINE_CLASS(FieldDelegate, NSObject, NS_METHOD(FieldDelegate, "controlTextDidBeginEditing:", began),
                NS_METHOD(FieldDelegate, "controlTextDidChange:", changed),
                NS_METHOD(FieldDelegate, "controlTextDidEndEditing:", ended))

TEST_F(ControlFixture, ValuesConvertBetweenStringNumberAndObject)
{
    auto* control = add(new NSControl(NSMakeRect(0, 0, 50, 20)));
    control->setStringValue("42.5"_ns);
    // The fraction is cut off: 42.5 reads as 42.
    EXPECT_EQ(control->integerValue(), 42);
    EXPECT_DOUBLE_EQ(control->doubleValue(), 42.5);
    control->setIntegerValue(7);
    EXPECT_STREQ(control->stringValue()->UTF8String(), "7");
    EXPECT_TRUE(control->objectValue()->isKindOfClass(NSNumber::classObject()));
    // A null object reads back as an empty string, not as a null one.
    control->setObjectValue(nullptr);
    EXPECT_STREQ(control->stringValue()->UTF8String(), "");
    EXPECT_EQ(control->cell()->controlView(), control);

    // takeValueFrom: keeps two controls in step.
    auto* other = add(new NSControl(NSMakeRect(0, 30, 50, 20)));
    // 3.25 has an exact binary form, so it passes through both controls without rounding.
    other->setDoubleValue(3.25);
    control->takeDoubleValueFrom(other);
    EXPECT_DOUBLE_EQ(control->doubleValue(), 3.25);
    // Goes through the selector, the way an action would, where the line above called the method
    // directly.
    control->performSelector(sel_registerName("takeStringValueFrom:"), other);
    EXPECT_STREQ(control->stringValue()->UTF8String(), "3.25");
}

TEST_F(ControlFixture, ButtonsClickSendTheirActionAfterTheStateChanges)
{
    auto* push = add(new NSButton(NSMakeRect(10, 10, 90, 30)));
    push->setTarget(target);
    push->setAction(ControlTest::act());
    // The middle of the 90 by 30 button, in the button's own coordinates.
    ControlTest::click(push, NSMakePoint(45, 15));
    ASSERT_EQ(target->senders.size(), 1u);
    EXPECT_EQ(target->senders[0], push);
    EXPECT_EQ(push->state(), NSControlStateValueOff) << "a momentary button keeps its state";

    // A press that leaves the button before the up sends nothing.
    window->sendEvent(
        AppKitTest::mouse(NSEventTypeLeftMouseDown, window, push->convertPointToView(NSMakePoint(45, 15), nullptr)));
    EXPECT_TRUE(push->isHighlighted());
    // Far outside the button, which ends at x 100 and y 40; the press is still being tracked, so
    // the highlight goes off.
    window->sendEvent(AppKitTest::mouse(NSEventTypeLeftMouseDragged, window, NSMakePoint(300, 250)));
    EXPECT_FALSE(push->isHighlighted());
    window->sendEvent(AppKitTest::mouse(NSEventTypeLeftMouseUp, window, NSMakePoint(300, 250)));
    EXPECT_EQ(target->senders.size(), 1u);

    auto* check = add(new NSButton(NSMakeRect(10, 50, 120, 20)));
    check->setButtonType(NSSwitchButton);
    check->setTitle("Enabled"_ns);
    check->setTarget(target);
    check->setAction(ControlTest::act());
    ControlTest::click(check, NSMakePoint(8, 10));
    EXPECT_EQ(check->state(), NSControlStateValueOn);
    // The value was recorded while the action ran, so the state had already flipped by then.
    EXPECT_EQ(target->values.back(), "1") << "the target reads the new state";
    ControlTest::click(check, NSMakePoint(8, 10));
    EXPECT_EQ(check->state(), NSControlStateValueOff);
    check->setAllowsMixedState(YES);
    check->setState(NSControlStateValueOn);
    // With the mixed state allowed, the step after on is mixed and not off.
    check->setNextState();
    EXPECT_EQ(check->state(), NSControlStateValueMixed);
    check->setEnabled(NO);
    // Taken after the earlier clicks; the disabled click must not move it, so the key presses
    // below can count from it too.
    const size_t before = target->senders.size();
    ControlTest::click(check, NSMakePoint(8, 10));
    EXPECT_EQ(target->senders.size(), before) << "a disabled button takes no clicks";

    // Space presses a focused button; Return presses the default button.
    push->setKeyEquivalent("\r"_ns);
    window->makeFirstResponder(push);
    ControlTest::key(window, " "_ns);
    ControlTest::key(window, "\r"_ns);
    // One action for Space, which goes to the focused button, and one for Return, which matches
    // its key equivalent.
    EXPECT_EQ(target->senders.size(), before + 2);
}

TEST_F(ControlFixture, RadioButtonsOfOneActionActAsAGroup)
{
    NSButton* radios[3];
    for (int i = 0; i < 3; ++i) {
        // Rows at y 10, 35 and 60, each 20 high, so a click cannot fall on two buttons.
        radios[i] = add(new NSButton(NSMakeRect(10, 10 + 25 * i, 100, 20)));
        radios[i]->setButtonType(NSRadioButton);
        radios[i]->setTarget(target);
        radios[i]->setAction(ControlTest::act());
    }
    auto* elsewhere = add(new NSButton(NSMakeRect(200, 10, 100, 20)));
    elsewhere->setButtonType(NSRadioButton);
    // Same parent view as the others but a different action, which is what keeps it out of their
    // group.
    elsewhere->setAction(sel_registerName("other:"));
    elsewhere->setState(NSControlStateValueOn);
    ControlTest::click(radios[1], NSMakePoint(6, 10));
    ControlTest::click(radios[2], NSMakePoint(6, 10));
    ControlTest::click(radios[2], NSMakePoint(6, 10));
    EXPECT_EQ(radios[0]->state(), NSControlStateValueOff);
    EXPECT_EQ(radios[1]->state(), NSControlStateValueOff);
    EXPECT_EQ(radios[2]->state(), NSControlStateValueOn) << "a second click leaves a radio button on";
    EXPECT_EQ(elsewhere->state(), NSControlStateValueOn) << "a radio button of another action is not in the group";
    // Three clicks, three actions: clicking a radio button that is already on changes no state but
    // still sends.
    EXPECT_EQ(target->senders.size(), 3u);
}

namespace {

// The line editor a field edits in: the one showing the text.
QLineEdit* lineEditShowing(const char* text)
{
    // Searches the widgets of the whole application, so the text must be unique among the line
    // editors alive at the time. The answer is null if none shows it, which a test can also use to
    // prove that there is no editor.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* line = qobject_cast<QLineEdit*>(widget); line && line->text() == QString::fromUtf8(text))
            return line;
    return nullptr;
}

// Delivers a press and a release straight to the widget, so the window need not be active on
// screen. The text is what gets inserted; keys such as Return leave it empty and act by their
// code.
void type(QWidget* widget, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

}   // namespace

TEST_F(ControlFixture, TextFieldsEditInTheirLineEditorAndTellTheirDelegate)
{
    auto* field = add(new NSTextField(NSMakeRect(10, 10, 200, 24)));
    auto* delegate = new FieldDelegate;
    field->setDelegate(delegate);
    field->setTarget(target);
    field->setAction(ControlTest::act());
    field->setStringValue("abc"_ns);
    // Found by its text, so this must follow setStringValue. The pointer is kept, since the text
    // is about to change.
    QLineEdit* editor = lineEditShowing("abc");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(delegate->log.empty()) << "setting the value is no edit";
    ASSERT_TRUE(window->makeFirstResponder(field));
    EXPECT_TRUE(field->isEditing());
    // Puts the cursor after the "c" and drops any selection that focus may have made; typing over
    // a selection would replace "abc".
    editor->setCursorPosition(3);
    type(editor, Qt::Key_D, "d");
    type(editor, Qt::Key_E, "e");
    EXPECT_STREQ(field->stringValue()->UTF8String(), "abcde");
    type(editor, Qt::Key_Return);
    ASSERT_EQ(target->senders.size(), 1u) << "Return sends the action";
    EXPECT_EQ(target->values[0], "abcde");
    // Beginning is reported once, before the first change, and the end comes with Return.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin", "change abcd", "change abcde", "end"}));

    // Leaving the field after a change sends the action when asked to.
    field->setSendsActionOnEndEditing(YES);
    type(editor, Qt::Key_F, "f");
    // Giving up the focus ends the edit, and because of the setting above it now sends the action
    // without Return.
    window->makeFirstResponder(nullptr);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(target->senders.size(), 2u);
    EXPECT_EQ(delegate->log.back(), "end");
    // The field lives on until TearDown, so it must let go of the delegate before the delegate is
    // released.
    field->setDelegate(nullptr);
    delegate->release();

    // A label has no editor and takes no keyboard.
    NSTextField* label = NSTextField::labelWithString("Name:"_ns);
    // Not placed through add(), which would release a reference that the test does not own: the
    // label comes from a factory method, not from new.
    window->contentView()->addSubview(label);
    EXPECT_EQ(lineEditShowing("Name:"), nullptr);
    EXPECT_FALSE(label->acceptsFirstResponder());
    EXPECT_GT(label->frame().size.width, 20) << "sized to its text";

    auto* secret = add(new NSSecureTextField(NSMakeRect(10, 50, 200, 24)));
    secret->setStringValue("hunter2"_ns);
    // The line edit's text() returns the real text whatever the echo mode, so a password field can
    // be found in the same way.
    QLineEdit* hidden = lineEditShowing("hunter2");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->echoMode(), QLineEdit::Password);
}

TEST_F(ControlFixture, CellsShowAndReadTheirValueThroughTheirFormatter)
{
    // Fixes the locale, so the percent sign and the thousands separator are written as the
    // expected strings have them.
    ScopedEnvironment env{{"LC_ALL", "en_US.UTF-8"}};
    auto* formatter = NSAutorelease(new NSNumberFormatter);
    formatter->setNumberStyle(NSNumberFormatterPercentStyle);
    auto* cell = NSAutorelease(new NSTextFieldCell);
    cell->setFormatter(formatter);
    EXPECT_EQ(cell->formatter(), formatter);
    cell->setDoubleValue(0.5);
    EXPECT_STREQ(cell->stringValue()->UTF8String(), "50%");
    // The space is accepted on reading; the cell keeps the number 0.25 and writes it back as
    // "25%", not as it was typed.
    cell->setStringValue("25 %"_ns);
    ASSERT_TRUE(cell->objectValue()->isKindOfClass(NSNumber::classObject()));
    EXPECT_DOUBLE_EQ(cell->doubleValue(), 0.25);
    EXPECT_STREQ(cell->stringValue()->UTF8String(), "25%");
    // Text the formatter refuses, and a value it cannot write, show as they are.
    cell->setStringValue("a quarter"_ns);
    EXPECT_STREQ(cell->stringValue()->UTF8String(), "a quarter");
    cell->setObjectValue(nullptr);
    EXPECT_STREQ(cell->stringValue()->UTF8String(), "");

    auto* copy = NSAutorelease(cell->copy());
    EXPECT_EQ(copy->formatter(), formatter) << "copies share the formatter";
    // Only the formatter is shared: the copy holds its own value, and 2 is written as 200%.
    copy->setIntegerValue(2);
    EXPECT_STREQ(copy->stringValue()->UTF8String(), "200%");
    // Without a formatter the number shows in its plain form.
    cell->setFormatter(nullptr);
    cell->setDoubleValue(0.5);
    EXPECT_STREQ(cell->stringValue()->UTF8String(), "0.5");
}

TEST_F(ControlFixture, AFieldWithAFormatterRevertsTextItRefuses)
{
    ScopedEnvironment env{{"LC_ALL", "en_US.UTF-8"}};
    auto* field = add(new NSTextField(NSMakeRect(10, 10, 200, 24)));
    auto* delegate = new FieldDelegate;
    field->setDelegate(delegate);
    field->setTarget(target);
    field->setAction(ControlTest::act());
    auto* formatter = NSAutorelease(new NSNumberFormatter);
    // The range is part of what the formatter accepts, so a number outside it is refused like text
    // that is no number.
    formatter->setMinimum(NSNumber::numberWithInt(1));
    formatter->setMaximum(NSNumber::numberWithInt(100));
    field->setFormatter(formatter);
    EXPECT_EQ(field->formatter(), formatter);
    // The formatter writes no decimals, so the editor shows "42" while the field keeps 42.4. The
    // rest of the test depends on the two being different.
    field->setDoubleValue(42.4);
    QLineEdit* editor = lineEditShowing("42");
    ASSERT_NE(editor, nullptr) << "the editor shows the value as the formatter writes it";

    // While typing, the value follows the text the formatter accepts.
    ASSERT_TRUE(window->makeFirstResponder(field));
    editor->selectAll();
    // Replaces the selected "42", so the text grows as 1, 15 and then 150.
    type(editor, Qt::Key_1, "1");
    type(editor, Qt::Key_5, "5");
    EXPECT_EQ(field->integerValue(), 15);
    type(editor, Qt::Key_0, "0");
    EXPECT_EQ(field->integerValue(), 15) << "150 is past the maximum";
    type(editor, Qt::Key_Return);
    // The edit is refused, yet Return still sends the action.
    ASSERT_EQ(target->senders.size(), 1u);
    // Back to 42.4, the value before editing began, and not to 15, the last one accepted while
    // typing.
    EXPECT_DOUBLE_EQ(field->doubleValue(), 42.4) << "the refused edit goes back to the value before it";
    EXPECT_EQ(editor->text(), QStringLiteral("42"));
    EXPECT_EQ(delegate->log.back(), "end");

    // Accepted text becomes a number, and shows as the formatter writes it.
    editor->selectAll();
    // A leading space is accepted, and the editor loses it once the edit ends.
    type(editor, Qt::Key_Space, " ");
    type(editor, Qt::Key_7, "7");
    window->makeFirstResponder(nullptr);
    ASSERT_TRUE(field->objectValue()->isKindOfClass(NSNumber::classObject()));
    EXPECT_EQ(field->integerValue(), 7);
    EXPECT_EQ(editor->text(), QStringLiteral("7"));

    // An edit that leaves the text as it was keeps the value the text rounds.
    field->setDoubleValue(42.4);
    ASSERT_TRUE(window->makeFirstResponder(field));
    type(editor, Qt::Key_Return);
    // Reading the untouched text back would give 42 and lose the 0.4, so an edit without a change
    // must not store anything.
    EXPECT_DOUBLE_EQ(field->doubleValue(), 42.4);

    // A field that writes percentages reads "50" as 50 %.
    formatter = NSAutorelease(new NSNumberFormatter);
    formatter->setNumberStyle(NSNumberFormatterPercentStyle);
    field->setFormatter(formatter);
    // Setting the formatter rewrites the text at once: 42.4 is 4,240 percent.
    EXPECT_EQ(editor->text(), QStringLiteral("4,240%"));
    editor->selectAll();
    type(editor, Qt::Key_5, "5");
    type(editor, Qt::Key_0, "0");
    type(editor, Qt::Key_Return);
    // The percent sign may be left out: "50" is read as 0.5 and not as 50.
    EXPECT_DOUBLE_EQ(field->doubleValue(), 0.5);
    EXPECT_EQ(editor->text(), QStringLiteral("50%"));
    field->setDelegate(nullptr);
    delegate->release();
}

TEST_F(ControlFixture, TokenFieldsSplitWhatIsTypedIntoTokens)
{
    auto* field = add(new NSTokenField(NSMakeRect(10, 10, 200, 24)));
    // An array is the field's value, and its text is the tokens joined with a comma and a space.
    field->setObjectValue(NSArray::arrayWithObjects({"alpha"_ns, "beta"_ns}));
    EXPECT_STREQ(field->stringValue()->UTF8String(), "alpha, beta");
    QLineEdit* editor = lineEditShowing("alpha, beta");
    ASSERT_NE(editor, nullptr);
    editor->setCursorPosition(int(editor->text().size()));
    // The text becomes "alpha, beta,, gamma ,": five pieces, of which the one between the two
    // commas and the last are empty, leaving three. The key code is 0 because the editor goes by
    // the text.
    for (QChar c : QStringLiteral(",, gamma ,"))
        type(editor, 0, QString(c));
    auto* tokens = static_cast<NSArray*>(field->objectValue());
    ASSERT_EQ(tokens->count(), 3u) << "empty tokens are dropped, the rest trimmed";
    EXPECT_STREQ(static_cast<NSString*>(tokens->objectAtIndex(2))->UTF8String(), "gamma");
    field->setTokenizingCharacter(';');
    // The pieces are "a", " b", an empty one and "c", so three tokens are left. Split at commas it
    // would be a single token.
    field->setStringValue("a; b;;c"_ns);
    EXPECT_EQ(static_cast<NSArray*>(field->objectValue())->count(), 3u);
}

TEST_F(ControlFixture, PopUpButtonsSelectTheChosenItemAndSendTheirAction)
{
    auto* popUp = add(new NSPopUpButton(NSMakeRect(10, 10, 150, 26)));
    popUp->addItemsWithTitles(NSArray::arrayWithObjects({"Small"_ns, "Medium"_ns, "Large"_ns}));
    popUp->itemAtIndex(0)->setTag(10);
    popUp->itemAtIndex(1)->setTag(20);
    popUp->itemAtIndex(2)->setTag(30);
    popUp->itemAtIndex(2)->setRepresentedObject("XL"_ns);
    popUp->setTarget(target);
    popUp->setAction(ControlTest::act());
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0) << "the first item starts selected";
    EXPECT_TRUE(popUp->selectItemWithTag(20));
    EXPECT_STREQ(popUp->titleOfSelectedItem()->UTF8String(), "Medium");
    // A tag that no item has is reported as NO and leaves the selection alone, as selectedTag
    // shows below.
    EXPECT_FALSE(popUp->selectItemWithTag(99));
    EXPECT_EQ(popUp->indexOfItemWithRepresentedObject("XL"_ns), 2);
    EXPECT_EQ(popUp->selectedTag(), 20);
    popUp->addItemWithTitle("Small"_ns);
    EXPECT_EQ(popUp->numberOfItems(), 3) << "a title already there moves to the end";
    EXPECT_STREQ(popUp->itemAtIndex(2)->title()->UTF8String(), "Small");
    // The order is now Medium, Large, Small. Medium has moved from index 1 to 0 and is still
    // selected, so the selection follows the item and not its index.
    EXPECT_STREQ(popUp->titleOfSelectedItem()->UTF8String(), "Medium") << "the selected item stays selected";

    // A click pops the menu up; the chosen item is selected and the action sent.
    NSMenuItem* medium = popUp->itemAtIndex(0);
    // Moves the selection to Large, so that choosing Medium is a real change.
    popUp->selectItemAtIndex(1);
    std::vector<NSMenuItem*> offered;
    // Takes the place of showing the menu, which would wait for a user, and returns the item
    // chosen. It holds references to locals of this test, so it has to be removed again before
    // they go.
    NSMenu::setPresenterForTesting([&](NSMenu* menu, NSPoint) {
        for (NSInteger i = 0; i < menu->numberOfItems(); ++i)
            offered.push_back(menu->itemAtIndex(i));
        return medium;
    });
    ControlTest::click(popUp, NSMakePoint(20, 13));
    NSMenu::setPresenterForTesting(nullptr);
    EXPECT_EQ(offered.size(), 3u);
    EXPECT_EQ(popUp->selectedItem(), medium);
    ASSERT_EQ(target->senders.size(), 1u);
    EXPECT_EQ(target->values[0], "Medium");
    EXPECT_EQ(medium->action(), nullptr) << "the items' own actions are put back";

    // Dismissing the menu changes nothing.
    NSMenu::setPresenterForTesting([](NSMenu*, NSPoint) { return static_cast<NSMenuItem*>(nullptr); });
    ControlTest::click(popUp, NSMakePoint(20, 13));
    NSMenu::setPresenterForTesting(nullptr);
    // A null answer from the presenter means no choice: no action is sent and the selection stays.
    EXPECT_EQ(target->senders.size(), 1u);
    EXPECT_EQ(popUp->selectedItem(), medium);

    // A pull-down shows its first item and selects nothing.
    popUp->setPullsDown(YES);
    EXPECT_STREQ(popUp->popUpCell()->title()->UTF8String(), "Medium");
}

TEST_F(ControlFixture, SegmentedControlsSelectByTrackingMode)
{
    auto* segments = add(new NSSegmentedControl(NSMakeRect(10, 10, 240, 24)));
    segments->setSegmentCount(3);
    segments->setLabel("One"_ns, 0);
    segments->setLabel("Two"_ns, 1);
    segments->setLabel("Three"_ns, 2);
    segments->setTag(5, 2);
    segments->setTarget(target);
    segments->setAction(ControlTest::act());
    // The segment's rectangle is in the control's coordinates; clicks aim at its middle, so they
    // do not depend on exact segment widths.
    const NSRect second = segments->rectOfSegment(1);
    EXPECT_NEAR(NSMaxX(segments->rectOfSegment(2)), 240, 1) << "segments share the control's width";
    ControlTest::click(segments, NSMakePoint(NSMidX(second), 12));
    EXPECT_EQ(segments->selectedSegment(), 1);
    EXPECT_TRUE(segments->selectSegmentWithTag(5));
    EXPECT_FALSE(segments->isSelectedForSegment(1)) << "select one: the others are deselected";
    segments->setEnabled(NO, 0);
    ControlTest::click(segments, NSMakePoint(NSMidX(segments->rectOfSegment(0)), 12));
    // Segment 2 was selected through its tag, and the refused click leaves it that way.
    EXPECT_EQ(segments->selectedSegment(), 2) << "a disabled segment takes no click";

    segments->setTrackingMode(NSSegmentSwitchTrackingSelectAny);
    // Segment 2 stays selected beside segment 1, which is what tells this mode from the one
    // before.
    segments->setSelected(YES, 1);
    EXPECT_TRUE(segments->isSelectedForSegment(2));
    ControlTest::click(segments, NSMakePoint(NSMidX(second), 12));
    EXPECT_FALSE(segments->isSelectedForSegment(1)) << "select any: a click toggles";
    segments->setTrackingMode(NSSegmentSwitchTrackingMomentary);
    ControlTest::click(segments, NSMakePoint(NSMidX(second), 12));
    EXPECT_FALSE(segments->isSelectedForSegment(1)) << "momentary: selected only for the action";
    // Clicks one, three and four count: the disabled segment sends nothing, and neither does
    // selecting in code.
    EXPECT_EQ(target->senders.size(), 3u);
}

TEST_F(ControlFixture, SlidersKeepTheirValueInRangeAndOnTickMarks)
{
    auto* slider = add(new NSSlider(NSMakeRect(10, 10, 200, 24)));
    slider->setMinValue(10);
    slider->setMaxValue(20);
    // Above the maximum, so the value stops at 20.
    slider->setDoubleValue(25);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 20);
    slider->setNumberOfTickMarks(5);
    slider->setAllowsTickMarkValuesOnly(YES);
    slider->setDoubleValue(13.1);
    // Five marks divide 10 to 20 into four steps of 2.5. 13.1 is 0.6 away from 12.5 and 1.9 away
    // from 15, so it goes to 12.5.
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 12.5);
    EXPECT_DOUBLE_EQ(slider->tickMarkValueAtIndex(4), 20);
    EXPECT_FALSE(slider->isVertical());

    // Dragging sends the action at each change, the value under the pointer.
    slider->setAllowsTickMarkValuesOnly(NO);
    slider->setTarget(target);
    slider->setAction(ControlTest::act());
    ControlTest::drag(slider, NSMakePoint(5, 12), NSMakePoint(195, 12));
    // At least two, because the number of actions depends on how many steps the drag is sent in.
    ASSERT_GE(target->senders.size(), 2u);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 20);
    EXPECT_EQ(window->firstResponder(), slider) << "a click gives a slider the keyboard";
    ControlTest::key(window, ControlTest::character(NSLeftArrowFunctionKey));
    // One arrow press moves 0.5, a twentieth of the range from 10 to 20.
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 19.5);
    slider->setAllowsTickMarkValuesOnly(YES);
    ControlTest::key(window, ControlTest::character(NSLeftArrowFunctionKey));
    // With tick marks only, 19.5 belongs to the mark at 20, and the next mark below that is 17.5.
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 17.5) << "a tick mark at a time";
}

TEST_F(ControlFixture, SteppersStepAndWrap)
{
    auto* stepper = add(new NSStepper(NSMakeRect(10, 10, 15, 24)));
    stepper->setMinValue(1);
    stepper->setMaxValue(3);
    stepper->setTarget(target);
    stepper->setAction(ControlTest::act());
    // No value was set: raising the minimum to 1 moved it there.
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 1) << "kept inside the range";
    ControlTest::click(stepper, NSMakePoint(7, 4));   // upper half (flipped view)
    ControlTest::click(stepper, NSMakePoint(7, 4));
    // Two steps up from 1 reach the maximum; the next click is the one that wraps.
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 3);
    ControlTest::click(stepper, NSMakePoint(7, 4));
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 1) << "wraps past the maximum";
    ControlTest::click(stepper, NSMakePoint(7, 20));
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 3) << "and below the minimum";
    stepper->setValueWraps(NO);
    // Already at the maximum, and without wrapping the value stays at 3.
    ControlTest::click(stepper, NSMakePoint(7, 4));
    EXPECT_DOUBLE_EQ(stepper->doubleValue(), 3);
    // Five clicks, five actions: the last one sends although the value could not change.
    EXPECT_EQ(target->senders.size(), 5u);
}

TEST_F(ControlFixture, BoxesKeepTheirContentViewInsideTheBorder)
{
    auto* box = add(new NSBox(NSMakeRect(10, 10, 200, 120)));
    box->setTitle("Options"_ns);
    NSView* content = box->contentView();
    ASSERT_NE(content, nullptr);
    // The content view is an ordinary subview of the box, and the last in the list.
    EXPECT_EQ(content, static_cast<NSView*>(box->subviews()->lastObject()));
    const NSRect border = box->borderRect();
    EXPECT_GT(border.origin.y, 5) << "the title sits above the border";
    EXPECT_TRUE(CGRectContainsRect(border, content->frame()));
    box->setFrameSize(NSMakeSize(300, 200));
    // Resizing the box resizes its content, with 6 points left free on either side: 300 - 12 =
    // 288.
    EXPECT_NEAR(content->frame().size.width, 300 - 2 * (1 + 5), 0.5);
    auto* replacement = new NSView(NSMakeRect(0, 0, 10, 10));
    box->setContentView(replacement);
    // The box holds the new view by now, so the test gives up its own reference.
    replacement->release();
    EXPECT_EQ(box->contentView(), replacement);
    // Replacing the content takes the old view out; otherwise there would be two.
    EXPECT_EQ(box->subviews()->count(), 1u);
    box->setTitlePosition(NSNoTitle);
    // Without a title nothing is kept free above the border, so it starts at the top.
    EXPECT_EQ(box->borderRect().origin.y, 0);
}

TEST_F(ControlFixture, ImageViewsScaleAndAlignTheirImage)
{
    NSImage* image = NSAutorelease(new NSImage(NSMakeSize(40, 20)));
    auto* view = add(new NSImageView(NSMakeRect(0, 0, 100, 100)));
    view->setImage(image);
    EXPECT_EQ(view->objectValue(), image);
    struct Case {
        NSImageScaling scaling;
        NSImageAlignment alignment;
        NSRect expected;
    };
    // The image is 40 by 20 in a 100 by 100 view. Proportionally down does not enlarge it, so it
    // is centred at (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40. Up or down scales by the smaller
    // of 2.5 and 5, giving 100 by 50 at y 25. Bottom right is 100 - 40 = 60 and 100 - 20 = 80.
    const Case cases[] = {
        {NSImageScaleProportionallyDown, NSImageAlignCenter, NSMakeRect(30, 40, 40, 20)},
        {NSImageScaleProportionallyUpOrDown, NSImageAlignCenter, NSMakeRect(0, 25, 100, 50)},
        {NSImageScaleAxesIndependently, NSImageAlignCenter, NSMakeRect(0, 0, 100, 100)},
        {NSImageScaleNone, NSImageAlignTopLeft, NSMakeRect(0, 0, 40, 20)},   // flipped: top is y 0
        {NSImageScaleNone, NSImageAlignBottomRight, NSMakeRect(60, 80, 40, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.scaling) * 10 + int(c.alignment));
        view->setImageScaling(c.scaling);
        view->setImageAlignment(c.alignment);
        EXPECT_TRUE(CGRectEqualToRect(view->imageCell()->imageRectForBounds(view->bounds()), c.expected));
    }
    // An object of another class clears the image instead of being kept.
    view->setObjectValue("not an image"_ns);
    EXPECT_EQ(view->image(), nullptr);
}

TEST_F(ControlFixture, ProgressIndicatorsClampAndAnimateOnTheMainLoop)
{
    auto* bar = add(new NSProgressIndicator(NSMakeRect(10, 10, 200, 20)));
    bar->setIndeterminate(NO);
    bar->setDoubleValue(150);
    EXPECT_DOUBLE_EQ(bar->doubleValue(), 100);
    // Counts from the clamped 100, so the sum is -30 and stops at 0; had 150 been kept, this would
    // give 20.
    bar->incrementBy(-130);
    EXPECT_DOUBLE_EQ(bar->doubleValue(), 0);
    bar->setStyle(NSProgressIndicatorSpinningStyle);
    bar->startAnimation(nullptr);
    EXPECT_TRUE(bar->isAnimating());
    const int start = bar->animationStep();
    // The animation moves only while the main loop runs, so the test runs it until the step
    // differs from the first one read. Any change will do, since the number of steps in that time
    // is not fixed, and the limit ends the wait if nothing moves.
    EXPECT_TRUE(AppKitTest::runUntil([&] { return bar->animationStep() != start; }, 3));
    bar->stopAnimation(nullptr);
    EXPECT_FALSE(bar->isAnimating());
}
