/*
 * Tests the style editor of a desktop script, from the rows of its table down to the properties
 * stored in the script model. The fixture creates a model from a small bundle, puts the
 * controller's view into a window and registers a listener as delegate. Tests edit through
 * simulated clicks, typing and drags, or call the controller's table methods directly. They then
 * compare the model's property, its entry in "customProperties", the value the row shows and the
 * number of changes heard. The row constants are positions in the table, so they depend on the row
 * order that one of the tests spells out.
 */
#include "Runtime/ScriptStyle.h"

#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSColorPanel.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSFontPanel.h"
#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "PopoverTestSupport.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/ScriptParameters.h"
#include "RuntimeTestSupport.h"
#include "ScopedEnvironment.h"
#include "Units/Cocoa/Controls/UCustomTableColumn.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSFontUtilities.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace RuntimeTest;
using PopoverTest::centerOf;

namespace {

// Hears the editor's changes.
class StyleListener : public NSObject, public TScriptStyleControllerDelegate {
public:
    void scriptStyleChanged(TDesktopScript* script) override
    {
        ++changes;
        // Held without a retain; the fixture's model lives until TearDown, after the checks have
        // run.
        last = script;
    }
    int changes = 0;
    TDesktopScript* last = nullptr;
};

// A bundle's style, the instance's own frame, and a greeting parameter.
const char* const kStyledBundle = R"(
    <key>name</key><string>Styled</string>
    <key>output</key><integer>1</integer>
    <key>templateEnabled</key><false/>
    <key>windowFrame</key><string>{{0, 0}, {200, 200}}</string>
    <key>textColor</key><array><real>1</real><real>0</real><real>0</real><real>1</real></array>
    <key>textAlignment</key><integer>2</integer>
    <key>backgroundShadowOffsetX</key><integer>3</integer>
    <key>padding</key><integer>4</integer>
    <key>transparency</key><real>0.8</real>)";

// Rows count from 0 and headings take up a row too, so "Font" is row 1 below the "Text" heading
// and "Padding" is row 27 of 28. A row added or moved in the editor shifts the constants after it.
constexpr NSInteger kFontRow = 1;
constexpr NSInteger kTextColorRow = 2;
constexpr NSInteger kAlignmentRow = 3;
constexpr NSInteger kTextShadowColorRow = 5;
constexpr NSInteger kOuterShadowXRow = 18;
constexpr NSInteger kTransparencyRow = 26;
constexpr NSInteger kPaddingRow = 27;
constexpr NSInteger kBorderWidthRow = 13;
constexpr NSInteger kBorderColorRow = 14;
constexpr NSInteger kInnerShadowBlurRow = 22;

// The editor of a bundle's model, its view in a window.
class StyleEditor : public testing::Test {
protected:
    void SetUp() override
    {
        model = TDesktopScript::Create(ns(makeBundle("Styled", kStyledBundle)));
        controller = new TScriptStyleController(model);
        window = WindowTest::makeWindow(NSMakeRect(100, 100, 280, 380));
        window->contentView()->addSubview(controller->view());
        table = controller->tableView();
        listener = new StyleListener;
        // Set last, so that nothing done while the editor is put together is counted as a change.
        controller->setDelegate(listener);
    }
    void TearDown() override
    {
        // Objects autoreleased during the teardown are let go when this scope ends and do not pile
        // up from test to test.
        NSAutoreleaseScope pool;
        // The presenter is shared by all menus, so one left in place would answer for the menus of
        // the next test.
        NSMenu::setPresenterForTesting(nullptr);
        // Asking for the shared panel would create it, so its existence is checked first. The
        // panels outlive a test, and closing them keeps one test's panel from staying open in the
        // next.
        if (NSColorPanel::sharedColorPanelExists())
            NSColorPanel::sharedColorPanel()->close();
        if (NSFontPanel::sharedFontPanelExists())
            NSFontPanel::sharedFontPanel()->close();
        // The view leaves the window before the controller is released, because the controller is
        // the table's data source and delegate. The model goes last, as the controller was made
        // with it.
        controller->view()->removeFromSuperview();
        window->orderOut(nullptr);
        controller->release();
        listener->release();
        window->release();
        model->Release();
    }
    // Asks the data source the way the table does, so a test sees what the row would show without
    // drawing it.
    id value(NSInteger row) const
    {
        return controller->tableViewObjectValueForTableColumnRow(table, table->tableColumnWithIdentifier("value"_ns),
                                                                 row);
    }
    // Null when the model has no such dictionary; recorded() then answers false.
    NSDictionary* custom() const { return dynamic_cast<NSDictionary*>(model->GetProperty("customProperties")); }
    bool recorded(const char* key) const { return custom() && custom()->objectForKey(ns(key)); }
    // Gives -1 when the property is missing or is not a number, so a check for 0 cannot pass on a
    // property that was never stored.
    double number(const char* key) const
    {
        auto* stored = dynamic_cast<NSNumber*>(model->GetProperty(key));
        return stored ? stored->doubleValue() : -1;
    }

    TDesktopScript* model = nullptr;
    TScriptStyleController* controller = nullptr;
    NSWindow* window = nullptr;
    // Part of the controller's view, so TearDown does not release it.
    NSTableView* table = nullptr;
    StyleListener* listener = nullptr;
};

}   // namespace

TEST_F(StyleEditor, TheInterfaceFileGivesATableOfNameAndValueAndTheRestoreButton)
{
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->dataSource(), controller);
    EXPECT_EQ(table->delegate(), controller);
    ASSERT_EQ(table->numberOfColumns(), 2);
    EXPECT_NE(table->tableColumnWithIdentifier("name"_ns), nullptr);
    NSTableColumn* values = table->tableColumnWithIdentifier("value"_ns);
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->isKindOfClass(NSCustomTableColumn::classObject())) << "each row gives its own value cell";
    EXPECT_EQ(controller->contentView(), table->enclosingScrollView());
    // Two nulls would pass the comparison above, so the scroll view must also be shown to exist.
    EXPECT_NE(controller->contentView(), nullptr);

    NSButton* restore = controller->restoreDefaultsButton();
    ASSERT_NE(restore, nullptr);
    EXPECT_STREQ(restore->title()->UTF8String(), "Restore Defaults");
    EXPECT_EQ(restore->target(), controller);
    // Together with the target this means a click on the button reaches the controller's
    // restoreDefaults: method.
    EXPECT_EQ(restore->action(), sel_registerName("restoreDefaults:"));
    EXPECT_TRUE(restore->isEnabled());
    controller->setRestoreDefaultsButtonEnabled(NO);
    EXPECT_FALSE(restore->isEnabled()) << "the bundle editor turns it off";
}

TEST_F(StyleEditor, TwentyEightRowsOfHeadingsAndKeyedProperties)
{
    // The kind decides which parameter class and limits the loop expects. Headings also differ in
    // having an empty key, being group rows and refusing selection.
    enum Kind { Heading, Font, Color, Popup, Number, Slider };
    struct Case {
        const char* label;
        const char* key;
        Kind kind;
    };
    // The position in this list is the row number. Labels such as "Color" and "Blur" come back
    // under several headings, so the key tells the rows apart.
    const Case cases[] = {
        {"Text", "", Heading},
        {"Font", "textFont", Font},
        {"Color", "textColor", Color},
        {"Alignment", "textAlignment", Popup},
        {"Text Shadow", "", Heading},
        {"Color", "textShadowColor", Color},
        {"Blur", "textShadowBlur", Number},
        {"X Offset", "textShadowOffsetX", Number},
        {"Y Offset", "textShadowOffsetY", Number},
        {"Background", "", Heading},
        {"Color", "backgroundColor", Color},
        {"Radius", "backgroundRadius", Number},
        {"Border", "", Heading},
        {"Width", "borderWidth", Number},
        {"Color", "borderColor", Color},
        {"Outer Shadow", "", Heading},
        {"Color", "backgroundShadowColor", Color},
        {"Blur", "backgroundShadowBlur", Number},
        {"X Offset", "backgroundShadowOffsetX", Number},
        {"Y Offset", "backgroundShadowOffsetY", Number},
        {"Inner Shadow", "", Heading},
        {"Color", "backgroundInnerShadowColor", Color},
        {"Blur", "backgroundInnerShadowBlur", Number},
        {"X Offset", "backgroundInnerShadowOffsetX", Number},
        {"Y Offset", "backgroundInnerShadowOffsetY", Number},
        {"Other", "", Heading},
        {"Transparency", "transparency", Slider},
        {"Padding", "padding", Number},
    };
    // The first check ties the table to the list and the second ties it to 28. Both stop the test
    // on failure, so cases[row] stays within the list in the loop below.
    ASSERT_EQ(table->numberOfRows(), NSInteger(std::size(cases)));
    ASSERT_EQ(table->numberOfRows(), 28);
    NSTableColumn* names = table->tableColumnWithIdentifier("name"_ns);
    for (NSInteger row = 0; row < 28; ++row) {
        const Case& c = cases[row];
        // The trace counts rows from 1, so a failure in kFontRow is reported as "2 Font".
        SCOPED_TRACE(std::to_string(row + 1) + " " + c.label);
        TScriptParameter* parameter = controller->dataForRow(row);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(str(static_cast<NSString*>(controller->tableViewObjectValueForTableColumnRow(table, names, row))),
                  c.label);
        EXPECT_EQ(parameter->GetKey().str(), c.key) << "the row edits the property of its key";
        EXPECT_EQ(bool(table->isGroupRow(row)), c.kind == Heading);
        EXPECT_EQ(bool(controller->tableViewShouldSelectRow(table, row)), c.kind != Heading);
        EXPECT_EQ(controller->tableViewToolTipForCell(table, nullptr, names, row), nullptr) << "no help, no tip";
        switch (c.kind) {
        case Heading:
            EXPECT_TRUE(parameter->IsMember(TScriptSectionHeaderParameter::Class()));
            EXPECT_EQ(value(row), nullptr) << "a heading shows its name only";
            break;
        case Font:
            EXPECT_TRUE(parameter->IsMember(TScriptFontParameter::Class()));
            break;
        case Color:
            EXPECT_TRUE(parameter->IsMember(TScriptColorParameter::Class()));
            break;
        case Popup: {
            auto* popup = dynamic_cast<TScriptPopupParameter*>(parameter);
            ASSERT_NE(popup, nullptr);
            ASSERT_EQ(popup->GetItems()->Count(), 4);
            // The second text is the number stored for the choice, written as a string. The
            // bundle's textAlignment of 2 is therefore "Center".
            const char* const items[][2] = {{"Left", "0"}, {"Right", "1"}, {"Center", "2"}, {"Justified", "3"}};
            for (SInt32 i = 0; i < 4; ++i) {
                EXPECT_EQ(str(popup->GetItem(i)->GetName()), items[i][0]);
                EXPECT_EQ(str(popup->GetItem(i)->GetValue()), items[i][1]);
            }
            break;
        }
        case Number: {
            auto* text = dynamic_cast<TScriptTextParameter*>(parameter);
            ASSERT_NE(text, nullptr);
            // The same range of 0 to 100 holds for widths, blurs, offsets, radius and padding.
            EXPECT_EQ(text->GetMinimumValue(), 0);
            EXPECT_EQ(text->GetMaximumValue(), 100);
            EXPECT_EQ(text->GetFormat(), 10);
            break;
        }
        case Slider: {
            auto* slider = dynamic_cast<TScriptSliderParameter*>(parameter);
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->GetMinimumValue(), 0);
            EXPECT_EQ(slider->GetMaximumValue(), 1);
            EXPECT_EQ(slider->GetTickMarks(), 10);
            break;
        }
        }
    }
    // The first row numbers outside the table on either side, as the valid ones are 0 to 27.
    EXPECT_EQ(controller->dataForRow(-1), nullptr);
    EXPECT_EQ(controller->dataForRow(28), nullptr);

    // A click on a heading selects nothing; on a property row it selects it.
    PopoverTest::click(table, centerOf(table, 0, 15));
    // Row 15 is the "Outer Shadow" heading, and -1 is the table's answer when nothing is selected.
    // Row 13, clicked next, is the border's "Width".
    EXPECT_EQ(table->selectedRow(), -1);
    PopoverTest::click(table, centerOf(table, 0, 13));
    EXPECT_EQ(table->selectedRow(), 13);
}

TEST_F(StyleEditor, TheValuesShowTheModelAndAMissingPropertyTheLastValue)
{
    // The bundle stores the colour as four numbers, 1, 0, 0, 1; the row turns them into a colour
    // object for its cell.
    auto* color = dynamic_cast<NSColor*>(value(kTextColorRow));
    ASSERT_NE(color, nullptr);
    EXPECT_TRUE(color->isEqual(NSColor::colorWithCalibratedRed(1, 0, 0, 1)));
    EXPECT_EQ(static_cast<NSNumber*>(value(kOuterShadowXRow))->intValue(), 3);
    EXPECT_EQ(static_cast<NSNumber*>(value(kAlignmentRow))->intValue(), 2);
    // 0.8 has no exact binary form, so the comparison allows for rounding on the way through the
    // model.
    EXPECT_NEAR(static_cast<NSNumber*>(value(kTransparencyRow))->doubleValue(), 0.8, 1e-6);

    // This goes past the editor straight to the model; the row still shows 7, so it reads the
    // model when asked.
    model->SetProperty(NSNumber::numberWithInt(7), "padding");
    EXPECT_EQ(static_cast<NSNumber*>(value(kPaddingRow))->intValue(), 7);
    // With the property gone the row stays at 7, the last value it read, and does not go back to
    // the bundle's 4.
    model->SetProperty(nullptr, "padding");
    EXPECT_EQ(static_cast<NSNumber*>(value(kPaddingRow))->intValue(), 7) << "the row keeps what it showed";
}

// A number the model lacks reads as 0 where it is drawn, and says 0; a
// border given a width with no colour stored would draw nothing, so it gets
// black (a colour already stored stays).
TEST_F(StyleEditor, MissingNumbersShowZeroAndASizedBorderGetsAColour)
{
    ASSERT_FALSE(model->IsPropertyDefined("borderWidth"));
    // The bundle has no borderWidth and this row has not shown a value before, so there is no
    // earlier one to keep, unlike the padding row above.
    auto* zero = dynamic_cast<NSNumber*>(value(kBorderWidthRow));
    ASSERT_NE(zero, nullptr) << "not an empty field";
    EXPECT_EQ(zero->intValue(), 0);

    // LC_ALL overrides the other locale variables, so the machine's own settings have no say in
    // how typed numbers are read.
    ScopedEnvironment locale{{"LC_ALL", "en_US.UTF-8"}};
    ASSERT_FALSE(model->IsPropertyDefined("borderColor"));
    // Column 1 holds the values. This one edit is expected to store two properties, the width and
    // the missing colour.
    PopoverTest::typeInto(table, 1, kBorderWidthRow, "2");
    EXPECT_EQ(number("borderWidth"), 2);
    auto* color = dynamic_cast<NSArray*>(model->GetProperty("borderColor"));
    ASSERT_NE(color, nullptr) << "the border has a colour to be drawn in";
    // Compared by RGB components, because a colour rebuilt from stored numbers may be in another
    // colour space than blackColor, and isEqual can count that as a difference.
    EXPECT_TRUE(
        ColorUtilities::compareByRGBComponents(ColorUtilities::colorWithComponents(color), NSColor::blackColor()));
    // The colour that was filled in is recorded as a custom property, just as a typed value is.
    EXPECT_TRUE(recorded("borderColor"));
    auto* shown = dynamic_cast<NSColor*>(value(kBorderColorRow));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(ColorUtilities::compareByRGBComponents(shown, NSColor::blackColor())) << "and its row shows it";

    // Green is stored before the blur is typed, so a black fill would show as a change. The check
    // also covers a shadow, not just the border.
    model->SetProperty(ColorUtilities::components(NSColor::colorWithCalibratedRed(0, 1, 0, 1)),
                       "backgroundInnerShadowColor");
    PopoverTest::typeInto(table, 1, kInnerShadowBlurRow, "4");
    EXPECT_TRUE(ColorUtilities::compareByRGBComponents(
        ColorUtilities::colorWithComponents(dynamic_cast<NSArray*>(model->GetProperty("backgroundInnerShadowColor"))),
        NSColor::colorWithCalibratedRed(0, 1, 0, 1)))
        << "a colour of its own is kept";
}

TEST_F(StyleEditor, AnEditGoesIntoTheModelAsACustomPropertyAndTellsTheDelegate)
{
    ScopedEnvironment locale{{"LC_ALL", "en_US.UTF-8"}};
    PopoverTest::typeInto(table, 1, kOuterShadowXRow, "12");
    EXPECT_EQ(number("backgroundShadowOffsetX"), 12);
    EXPECT_TRUE(recorded("backgroundShadowOffsetX")) << "recorded as the instance's own";
    // Recording is a state of the model that the edit turns on for a while. If it stayed on, later
    // changes from elsewhere would be recorded as the instance's own too.
    EXPECT_FALSE(model->GetCustomPropertySetters()) << "recording is off again";
    EXPECT_EQ(listener->changes, 1);
    EXPECT_EQ(listener->last, model);

    // The other kinds, edited as the user does.
    PopoverTest::click(table, centerOf(table, 1, kTextShadowColorRow));
    ASSERT_TRUE(NSColorPanel::sharedColorPanelExists()) << "the colour cell opened the panel";
    // Stands for the user's pick in the shared panel, which passes it on to the cell that opened
    // it.
    NSColorPanel::sharedColorPanel()->userChoseColor(NSColor::colorWithCalibratedRed(0, 0, 1, 1));
    auto* components = dynamic_cast<NSArray*>(model->GetProperty("textShadowColor"));
    ASSERT_NE(components, nullptr) << "stored as a colour value";
    EXPECT_TRUE(ColorUtilities::colorWithComponents(components)->isEqual(NSColor::colorWithCalibratedRed(0, 0, 1, 1)));
    EXPECT_TRUE(recorded("textShadowColor"));
    // The listener's count runs on through the whole test: the typed offset was the first change,
    // this colour is the second and the menu choice below the third.
    EXPECT_EQ(listener->changes, 2);

    // The presenter takes the place of the open menu and returns the chosen item, here the fourth.
    // It must be set before the click, since the click brings up the menu.
    NSMenu::setPresenterForTesting([](NSMenu* menu, NSPoint) { return menu->itemAtIndex(3); });
    PopoverTest::click(table, centerOf(table, 1, kAlignmentRow));
    // The item's value is the text "3", while number() accepts nothing but an NSNumber, so this
    // also shows that the choice is stored as a number.
    EXPECT_EQ(number("textAlignment"), 3) << "Justified";
    EXPECT_TRUE(recorded("textAlignment"));
    EXPECT_EQ(listener->changes, 3);

    // The drag runs from the middle of the cell to its left side, where the slider's range of 0 to
    // 1 begins.
    PopoverTest::drag(table, centerOf(table, 1, kTransparencyRow), PopoverTest::pointIn(table, 1, kTransparencyRow, 0));
    EXPECT_EQ(number("transparency"), 0) << "the slider's left end";
    EXPECT_TRUE(recorded("transparency"));
    // A lower bound, since a drag may report several values on its way.
    EXPECT_GE(listener->changes, 4);
    EXPECT_FALSE(model->GetCustomPropertySetters());
}

TEST_F(StyleEditor, AFontFromThePanelGoesOnlyToTheFontRowThatOpenedIt)
{
    // The font row's cell opens the panel; the pick is stored, not told.
    PopoverTest::click(table, centerOf(table, 1, kFontRow));
    ASSERT_TRUE(NSFontPanel::sharedFontPanelExists());
    NSFontPanel::sharedFontPanel()->userChoseFont(NSFont::boldSystemFontOfSize(14));
    // The font is stored as a dictionary describing it, so it has to be built again before its
    // size can be compared.
    NSFont* stored = NSFontUtilities::fontWithInfo(dynamic_cast<NSDictionary*>(model->GetProperty("textFont")));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->pointSize(), 14);
    EXPECT_TRUE(recorded("textFont"));
    EXPECT_EQ(listener->changes, 0) << "font changes are not told";

    // With a colour row selected, a font the manager sends changes nothing.
    id colorBefore = NSRetain(model->GetProperty("textColor"));
    id fontBefore = NSRetain(model->GetProperty("textFont"));
    // The selection is moved by a call, not a click, so no cell is opened on the way. The font
    // manager is then passed in directly, as if it had sent its change message.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(kTextColorRow)), NO);
    controller->fontCellValueChanged(NSFontManager::sharedFontManager());
    EXPECT_TRUE(model->GetProperty("textColor")->isEqual(colorBefore)) << "a colour row takes no font";
    EXPECT_TRUE(model->GetProperty("textFont")->isEqual(fontBefore));
    NSRelease(colorBefore);
    NSRelease(fontBefore);
}

TEST_F(StyleEditor, AFontRowWhoseCellDidNotOpenThePanelTakesNoFont)
{
    // Selecting the row does not click its cell, so the cell never opens the panel. The right row
    // being selected is therefore not enough to accept a font.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(kFontRow)), NO);
    controller->fontCellValueChanged(NSFontManager::sharedFontManager());
    // The bundle defines no textFont, so null means that nothing was written.
    EXPECT_EQ(model->GetProperty("textFont"), nullptr);
    EXPECT_FALSE(recorded("textFont"));
}

TEST_F(StyleEditor, RestoreDefaultsDropsTheOverridesAndKeepsTheTemplateSwitchAndTheFrame)
{
    ScopedEnvironment locale{{"LC_ALL", "en_US.UTF-8"}};
    // The instance's own: its template switch, frame and position, and an argument.
    model->SetTemplateEnabled(true);
    // Differs from the bundle's frame of 200 by 200 at the origin, so falling back to the bundle
    // would be noticed.
    model->SetWindowFrame(NSMakeRect(40, 60, 320, 180));
    model->AddParameter(TScriptTextParameter::Parameter("Greeting", "greeting", "hello"_ns));
    // A literal 0 can convert to a pointer as well as to an integer; the cast settles it as an
    // index. The new value differs from the "hello" given when the parameter was made.
    model->GetParameter(SInt32(0))->SetValue("bonjour"_ns);
    // Taken before the restore, both as the stored text and as the rectangle the model works out,
    // to compare with afterwards.
    const std::string frame = str(static_cast<NSString*>(model->GetProperty("windowFrame")));
    const NSRect placed = model->GetWindowFrame(nullptr);

    // Its style edits.
    PopoverTest::typeInto(table, 1, kPaddingRow, "9");
    // Hands the colour to the controller as the table would after an edit, without going through
    // the colour panel.
    controller->tableViewSetObjectValueForTableColumnRow(table, NSColor::colorWithCalibratedRed(0, 1, 0, 1),
                                                         table->tableColumnWithIdentifier("value"_ns), kTextColorRow);
    // Makes sure there are overrides to drop; without them the checks after the restore could pass
    // with nothing done.
    ASSERT_EQ(number("padding"), 9);
    ASSERT_TRUE(recorded("padding") && recorded("textColor"));

    // Goes through the button, so its target and action are tested along with the method they lead
    // to.
    controller->restoreDefaultsButton()->performClick(nullptr);
    // No custom properties remain, even though the template switch and frame set above do.
    EXPECT_FALSE(model->HasCustomProperties());
    EXPECT_EQ(number("padding"), 4) << "the bundle's value again";
    EXPECT_EQ(static_cast<NSNumber*>(value(kPaddingRow))->intValue(), 4) << "and shown";
    // Red is the bundle's colour; the edit had made it green.
    EXPECT_TRUE(static_cast<NSColor*>(value(kTextColorRow))->isEqual(NSColor::colorWithCalibratedRed(1, 0, 0, 1)));

    // The bundle says false, so true can only be the instance's own setting.
    EXPECT_TRUE(model->GetTemplateEnabled()) << "the template stays on";
    EXPECT_EQ(str(static_cast<NSString*>(model->GetProperty("windowFrame"))), frame) << "the frame stays";
    const NSRect after = model->GetWindowFrame(nullptr);
    EXPECT_EQ(after.origin.x, placed.origin.x);
    EXPECT_EQ(after.origin.y, placed.origin.y);
    ASSERT_NE(model->GetParameter(SInt32(0)), nullptr);
    EXPECT_EQ(str(static_cast<NSString*>(model->GetParameter(SInt32(0))->GetValue())), "bonjour")
        << "arguments are no style";
}

TEST(ScriptStyleModuleTest, TheFourAlignmentImagesAreLoadedAtStartUp)
{
    // The numbers 0 to 3 are the same ones the editor's alignment menu offers, from "Left" to
    // "Justified".
    for (SInt32 alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE(alignment);
        NSImage* image = ScriptStyle::TextAlignmentImage(alignment);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size().width, 16);
        EXPECT_EQ(image->size().height, 16);
        // AppKit uses a template image for its shape alone and colours it to suit the control it
        // is drawn in.
        EXPECT_TRUE(image->isTemplate());
    }
    // Numbers just outside 0 to 3 give null and not a neighbouring image.
    EXPECT_EQ(ScriptStyle::TextAlignmentImage(-1), nullptr);
    EXPECT_EQ(ScriptStyle::TextAlignmentImage(4), nullptr);
}
