// Interface files that build a window of the platform's controls, tables
// and text views, with the outlets, delegates, data source and actions a
// controller relies on.
#include "Platform/AppKit/NSNib.h"

#include "AppKitTestSupport.h"
#include "TestEnvironment.h"

#include "Platform/AppKit/NSBox.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSButtonCell.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/AppKit/NSTabViewItem.h"
#include "Platform/AppKit/NSTableColumn.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/Foundation/NSBundle.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the controller that owns the interface file. The loader fills the outlets through
// the setters, and the same object serves as the table's data source and delegate. Actions aren't
// acted on, only recorded, so a test can check which one arrived and from whom.
class ControlsOwner : public NSObject, public NSTableViewDataSource, public NSTableViewDelegate {
    NS_DECLARE_CLASS(ControlsOwner, NSObject)
public:
    void setWindow(NSWindow* value) { window = value; }
    void setButton(NSButton* value) { button = value; }
    void setField(NSTextField* value) { field = value; }
    void setTable(NSTableView* value) { table = value; }
    void setTextView(NSTextView* value) { textView = value; }
    // Takes one snapshot of the connections at the moment of waking. Outlets set later don't
    // change the flag, so a loader that woke the owner too early would leave it false even though
    // all the pointers end up filled.
    void awakeFromNib()
    {
        awokeConnected = window && button && field && table && textView && table->dataSource() == this;
    }
    // Each action method stores its own selector name beside the sender, so a crossed connection
    // shows up as a wrong pair rather than just a wrong count.
    void press(id sender) { actions.push_back({"press:", sender}); }
    void fieldChanged(id sender) { actions.push_back({"fieldChanged:", sender}); }
    void rowClicked(id sender) { actions.push_back({"rowClicked:", sender}); }

    // The test compares the table's row count with this 3, so the two must change together.
    NSInteger numberOfRowsInTableView(NSTableView*) override { return 3; }
    // Gives the same text for every column, numbered from zero: "row 0" to "row 2".
    id tableViewObjectValueForTableColumnRow(NSTableView*, NSTableColumn*, NSInteger row) override
    {
        return NSString::stringWithUTF8String(("row " + std::to_string(row)).c_str());
    }

    // The setters store plain pointers and take no reference. The objects stay alive through the
    // array the fixture retains, so these pointers must not be used after that array is released.
    NSWindow* window = nullptr;
    NSButton* button = nullptr;
    NSTextField* field = nullptr;
    NSTableView* table = nullptr;
    NSTextView* textView = nullptr;
    bool awokeConnected = false;
    // In order of arrival. The test indexes into it, so an extra action sent earlier would shift
    // the later entries.
    std::vector<std::pair<std::string, id>> actions;
};

// Connections in an interface file are made by name, so a setter or action has to be listed here
// under its selector, colon included, as well as declared in the class.
NS_DEFINE_CLASS(ControlsOwner, NSObject, NS_METHOD(ControlsOwner, "setWindow:", setWindow),
                NS_METHOD(ControlsOwner, "setButton:", setButton), NS_METHOD(ControlsOwner, "setField:", setField),
                NS_METHOD(ControlsOwner, "setTable:", setTable), NS_METHOD(ControlsOwner, "setTextView:", setTextView),
                NS_METHOD(ControlsOwner, "awakeFromNib", awakeFromNib), NS_METHOD(ControlsOwner, "press:", press),
                NS_METHOD(ControlsOwner, "fieldChanged:", fieldChanged),
                NS_METHOD(ControlsOwner, "rowClicked:", rowClicked))

NSBundle* fixtureBundle()
{
    return NSBundle::bundleWithPath(
        NSString::stringWithUTF8String(TestEnvironment::fixturePath("bundles/Nibs").c_str()));
}

// Turns a null string into visible text, because building a std::string from a null pointer is
// undefined. A missing title then fails as a readable mismatch.
std::string text(const NSString* string)
{
    return string ? string->UTF8String() : "(nil)";
}

// Finds a control that has no outlet by its position. Both an index past the end and an object of
// another class give nullptr, so one ASSERT_TRUE on the result covers both.
template <class T>
T* subviewOf(NSView* view, NSUInteger index)
{
    NSArray* subviews = view->subviews();
    if (index >= subviews->count())
        return nullptr;
    id found = subviews->objectAtIndex(index);
    // The class is checked at run time before the cast, since static_cast alone would accept any
    // object. A subclass of T passes too.
    return found->isKindOfClass(T::classObject()) ? static_cast<T*>(found) : nullptr;
}

// Holds the owner and the top-level objects for one load per test. There is a single array
// pointer, so a second load in the same test would overwrite the first array while it is still
// retained.
class NSNibControlsTest : public testing::Test {
protected:
    void SetUp() override { owner = new ControlsOwner; }
    void TearDown() override
    {
        // The order matters. The window is closed while the array still keeps it, since the
        // owner's pointer holds no reference. The owner goes last because the window, table and
        // other controls have it as delegate or target.
        if (owner->window)
            owner->window->close();
        NSRelease(top);
        owner->release();
    }
    // Returns what the load printed and hands the result back through the pointer, so a test can
    // check the warnings and the success of the same load separately.
    std::string load(const char* name, BOOL* loaded)
    {
        // Googletest allows one stdout capture at a time, so each start needs its matching
        // GetCapturedStdout before the next one.
        testing::internal::CaptureStdout();
        NSArray* objects = nullptr;
        *loaded =
            NSBundleNibLoading::loadNibNamed(fixtureBundle(), NSString::stringWithUTF8String(name), owner, &objects);
        // Keeps the array, and through it the top-level objects, until TearDown.
        top = NSRetain(objects);
        return testing::internal::GetCapturedStdout();
    }
    ControlsOwner* owner = nullptr;
    NSArray* top = nullptr;
};

}   // namespace

// Follows one file from the window down to each control. Controls without an outlet are looked up
// by their index in the content view, so adding or moving one in the file shifts the numbers used
// below.
TEST_F(NSNibControlsTest, AWindowOfControlsComesWithItsOutletsAndActions)
{
    BOOL loaded = NO;
    // The output is checked with EXPECT and the result with ASSERT, so a failed load still shows
    // its warnings before the test stops.
    EXPECT_EQ(load("Controls", &loaded), "");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(owner->awokeConnected) << "awakeFromNib after every outlet";

    NSWindow* window = owner->window;
    ASSERT_TRUE(window);
    EXPECT_EQ(text(window->title()), "Controls");
    EXPECT_EQ(window->delegate(), owner);
    NSView* content = window->contentView();

    NSButton* button = owner->button;
    ASSERT_TRUE(button);
    EXPECT_EQ(button->superview(), content);
    EXPECT_EQ(text(button->title()), "Press");
    EXPECT_EQ(button->tag(), 5);
    EXPECT_EQ(text(button->keyEquivalent()), "p");
    EXPECT_EQ(button->frame().size.width, 100);
    // The click has to reach the target before the call returns, as the recorded action is checked
    // at once. The size is asserted first so that reading entry 0 stays in range.
    button->performClick(nullptr);
    ASSERT_EQ(owner->actions.size(), 1u);
    EXPECT_EQ(owner->actions[0], (std::pair<std::string, id>{"press:", button}));

    auto* check = subviewOf<NSButton>(content, 1);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->state(), NSControlStateValueOn);
    // The owner has no such method. Only the stored selector is compared, and the check box is
    // never clicked here.
    EXPECT_EQ(check->action(), sel_registerName("toggle:"));
    EXPECT_EQ(check->target(), nullptr) << "no target: the responder chain";

    NSTextField* field = owner->field;
    ASSERT_TRUE(field);
    EXPECT_EQ(text(field->stringValue()), "Name");
    EXPECT_EQ(text(field->placeholderString()), "Your name");
    EXPECT_EQ(field->font()->pointSize(), 15);
    EXPECT_EQ(field->textColor()->redComponent(), 1);
    // The same alignment is checked on the Qt side below, where it must appear as horizontal
    // centring.
    EXPECT_EQ(field->alignment(), NSTextAlignment(2));
    EXPECT_EQ(field->delegate(), owner);
    // The editable field's line editor takes the font and alignment too,
    // whatever their order in the file.
    QLineEdit* editor = nullptr;
    // Looks through all the widgets of the application for the line editor showing the field's
    // text. The table column is also titled "Name", but only a QLineEdit can match. With several
    // matches the last one wins.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* line = qobject_cast<QLineEdit*>(widget); line && line->text() == QStringLiteral("Name"))
            editor = line;
    ASSERT_TRUE(editor);
    // Qt's alignment is a set of flags that may also hold a vertical part, so the horizontal bit
    // is masked out instead of comparing the whole value.
    EXPECT_TRUE(editor->alignment() & Qt::AlignHCenter);
    // QFont reports a pixel size of -1 when its size was set in points, so this also checks that
    // the 15 was set as pixels.
    EXPECT_EQ(editor->font().pixelSize(), 15);
    // Sends the field's own action to its own target, which tests the connection from the file
    // without simulated typing.
    field->sendAction(field->action(), field->target());
    ASSERT_EQ(owner->actions.size(), 2u);
    EXPECT_EQ(owner->actions[1], (std::pair<std::string, id>{"fieldChanged:", field}));

    NSTableView* table = owner->table;
    ASSERT_TRUE(table);
    // The table isn't a direct child of the content view: the scroll view takes the place in the
    // list and holds the table as its document.
    auto* scroll = subviewOf<NSScrollView>(content, 3);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->documentView(), table);
    EXPECT_EQ(table->dataSource(), owner);
    EXPECT_EQ(table->delegate(), owner);
    EXPECT_EQ(table->rowHeight(), 20);
    EXPECT_TRUE(table->allowsMultipleSelection());
    // sel_registerName gives the same selector for the same name, so selectors can be compared
    // directly. The owner needn't implement this one.
    EXPECT_EQ(table->doubleAction(), sel_registerName("rowDoubleClicked:"));
    EXPECT_EQ(table->action(), sel_registerName("rowClicked:"));
    EXPECT_EQ(table->target(), owner);
    ASSERT_EQ(table->tableColumns()->count(), 2u);
    // Columns are fetched by identifier, so their order in the file doesn't matter to these
    // checks.
    NSTableColumn* name = table->tableColumnWithIdentifier("name"_ns);
    ASSERT_TRUE(name);
    EXPECT_EQ(text(name->title()), "Name");
    EXPECT_EQ(name->width(), 150);
    EXPECT_TRUE(name->isEditable());
    EXPECT_TRUE(name->dataCell()->isKindOfClass(NSTextFieldCell::classObject()));
    // Only the font's name is compared, so the 12 here says nothing about the size of the cell's
    // font.
    EXPECT_EQ(text(name->dataCell()->font()->fontName()), text(NSFont::boldSystemFontOfSize(12)->fontName()));
    NSTableColumn* flag = table->tableColumnWithIdentifier("flag"_ns);
    ASSERT_TRUE(flag);
    // An ASSERT, because the static_cast on the next line relies on the cell being a button cell.
    ASSERT_TRUE(flag->dataCell()->isKindOfClass(NSButtonCell::classObject()));
    EXPECT_EQ(static_cast<NSButtonCell*>(flag->dataCell())->buttonType(), NSSwitchButton);
    // Makes the table ask its data source again, so the count comes from numberOfRowsInTableView.
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 3) << "rows from the data source the file connected";

    NSTextView* textView = owner->textView;
    ASSERT_TRUE(textView);
    EXPECT_EQ(text(textView->string()), "Notes");
    EXPECT_FALSE(textView->isRichText());
    EXPECT_TRUE(textView->allowsUndo());
    EXPECT_EQ(textView->textContainerInset().width, 4);
    EXPECT_EQ(textView->delegate(), owner);
    EXPECT_EQ(subviewOf<NSScrollView>(content, 4)->documentView(), textView);

    auto* popup = subviewOf<NSPopUpButton>(content, 5);
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->numberOfItems(), 2);
    // The index counts from zero while the tag comes from the file: the second item has index 1,
    // tag 2 and the title "Two".
    EXPECT_EQ(popup->indexOfSelectedItem(), 1);
    EXPECT_EQ(popup->selectedItem()->tag(), 2);
    EXPECT_EQ(text(popup->titleOfSelectedItem()), "Two");

    auto* segments = subviewOf<NSSegmentedControl>(content, 6);
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->segmentCount(), 2);
    EXPECT_EQ(text(segments->labelForSegment(0)), "A");
    EXPECT_EQ(segments->tagForSegment(1), 7);
    EXPECT_EQ(segments->selectedSegment(), 1);

    auto* tabs = subviewOf<NSTabView>(content, 7);
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->numberOfTabViewItems(), 2);
    EXPECT_EQ(text(tabs->tabViewItemAtIndex(0)->label()), "First");
    EXPECT_TRUE(tabs->tabViewItemAtIndex(0)->view());
    // An identifier can be any object, hence the cast: this one is a string in the file.
    EXPECT_EQ(text(static_cast<NSString*>(tabs->tabViewItemAtIndex(1)->identifier())), "second");

    auto* box = subviewOf<NSBox>(content, 8);
    ASSERT_TRUE(box);
    EXPECT_EQ(text(box->title()), "Group");
    auto* slider = subviewOf<NSSlider>(box->contentView(), 0);
    ASSERT_TRUE(slider) << "a box's children go in its content view";
    EXPECT_EQ(slider->maxValue(), 10);
    EXPECT_EQ(slider->doubleValue(), 4);
}

// Values of the wrong shape cost a warning each but don't fail the load. The text is compared
// whole, so the order of the two warnings and the line break after each are part of the check.
TEST_F(NSNibControlsTest, ColoursAndFontsOfTheWrongShapeWarn)
{
    BOOL loaded = NO;
    EXPECT_EQ(load("WrongControlValues", &loaded),
              "Warning: the interface file \"WrongControlValues\": object \"field\" (NSTextField): the property "
              "\"font\" takes a font (a dictionary with a size), not a string.\n"
              "Warning: the interface file \"WrongControlValues\": object \"field\" (NSTextField): the property "
              "\"textColor\" takes a colour (3 or 4 numbers, or a name), not an array.\n");
    EXPECT_TRUE(loaded);
}

// Needs no interface file: it only asks the registry for each class name.
TEST_F(NSNibControlsTest, EveryControlClassIsRegistered)
{
    // The loader registers AppKit's classes itself, so none is lost to the
    // linker when only an interface file names it.
    for (const char* name : {"NSControl",
                             "NSButton",
                             "NSTextField",
                             "NSSecureTextField",
                             "NSTokenField",
                             "NSPopUpButton",
                             "NSSegmentedControl",
                             "NSSlider",
                             "NSStepper",
                             "NSImageView",
                             "NSProgressIndicator",
                             "NSBox",
                             "NSClipView",
                             "NSScrollView",
                             "NSSplitView",
                             "NSTabView",
                             "NSTabViewItem",
                             "NSTableView",
                             "NSTableColumn",
                             "NSText",
                             "NSTextView",
                             "NSCell",
                             "NSActionCell",
                             "NSTextFieldCell",
                             "NSSecureTextFieldCell",
                             "NSButtonCell",
                             "NSImageCell",
                             "NSWindow",
                             "NSPanel",
                             "NSMenu",
                             "NSMenuItem"}) {
        // Puts the class name into a failure message, which would otherwise show just the line
        // inside the loop.
        SCOPED_TRACE(name);
        const NSNibClassDescription* description = NSNibClassRegistry::lookup(name);
        // Stops at the first class that isn't found, since the next line reads through the
        // pointer.
        ASSERT_TRUE(description);
        // Being registered isn't enough: without a creation function the entry gives the loader no
        // way to make the object.
        EXPECT_TRUE(description->create);
    }
}
