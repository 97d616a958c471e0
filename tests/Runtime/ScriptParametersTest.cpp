/*
 * Checks script parameters from the value set on one, through the argument text and the archive,
 * to the cell that edits it. Two helpers carry the text and archive cases: one sends a parameter
 * through an archive and back, the other joins key, value and quoting into the argument a table
 * row expects. The cell tests set format, bounds or items before asking for the cell, since a text
 * cell once made is kept until the parameter is told to forget it. Drawing is checked by rendering
 * two cells into bitmaps of equal size and comparing their pixels.
 */
#include "Runtime/ScriptParameters.h"

#include "Units/Cocoa/Controls/UColorCell.h"
#include "Units/Cocoa/Controls/UFontSelectorCell.h"
#include "Units/Cocoa/Controls/UPathCell.h"

#include "PixelTestSupport.h"
#include "Platform/AppKit/NSButtonCell.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPopUpButtonCell.h"
#include "Platform/AppKit/NSSliderCell.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNumberFormatter.h"
#include "RuntimeTestSupport.h"
#include "ScopedEnvironment.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSFontUtilities.h"
#include "Units/TArchiverUnit.h"

#include <gtest/gtest.h>

using namespace RuntimeTest;

namespace {

// The parameter re-created from its own archive (+1).
TScriptParameter* roundTrip(TScriptParameter* parameter)
{
    // CopyArchive hands over a reference, released here once the object is built. The decoder
    // picks the class from the archive's "system.class" entry, so the base pointer returned holds
    // the original's kind; the caller releases it.
    TArchiver* archive = parameter->CopyArchive();
    auto* copy = TObjectUnit::AllocateFromArchiveAs<TScriptParameter>(archive);
    archive->Release();
    return copy;
}

// The argument text as the argument builder forms it.
std::string argumentOf(TScriptParameter* parameter)
{
    // Null and empty are kept apart: a path without a value has no string and reads "(none)",
    // while a text without a value gives an empty argument.
    NSString* value = parameter->GetStringValue();
    if (!value)
        return "(none)";
    // The parameter decides whether quotes are needed; they go around the text as it stands, so
    // quotes already inside it pass through.
    std::string text = parameter->QuoteValue() ? "\"" + str(value) + "\"" : str(value);
    // Without a key the dash and equals sign go too: key "city" and value "Paris" give
    // -city=Paris, the same value with no key gives just Paris.
    return parameter->GetKey().empty() ? text : "-" + parameter->GetKey().str() + "=" + text;
}

}   // namespace

// Descriptions follow the kind, not the name: the path named "No path" still reads "Path". The
// factory results are used without a release throughout these tests, while what Copy, CopyArchive,
// Create and roundTrip return is released.
TEST(ScriptParametersTest, EachKindsDefaultsTextAndQuoting)
{
    struct Case {
        TScriptParameter* parameter;
        const char* description;
        const char* argument;
    };
    // The order of the rows matters, as the checks after the loop pick the font by index 9 and
    // compare rows 0 and 1. A slider made from a name alone ranges from 1 to 100 with the value 0;
    // given a value of 7 instead, it has no range and reads "0 to 0".
    const Case cases[] = {
        {TScriptSectionHeaderParameter::Parameter("Header", "Ignored"_ns), "", ""},
        {TScriptTextParameter::Parameter("Text"), "Text", ""},
        {TScriptPathParameter::Parameter("Path", "path", "~/a b"_ns), "Path", "-path=\"~/a b\""},
        {TScriptPathParameter::Parameter("No path"), "Path", "(none)"},
        {TScriptCheckBoxParameter::Parameter("Check"), "Check Box", "1"},
        {TScriptPopupParameter::Parameter("Popup"), "Popup (0 items)", ""},
        {TScriptSliderParameter::Parameter("Slider"), "Slider (1 to 100)", "0"},
        {TScriptSliderParameter::Parameter("Slider", NSNumber::numberWithInt(7)), "Slider (0 to 0)", "7"},
        {TScriptColorParameter::Parameter("Color"), "Color", "\"rgba(0,0,0,1.000000);\""},
        {TScriptFontParameter::Parameter("Font", "font", nullptr), "Font", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter->GetName().str());
        EXPECT_EQ(c.parameter->GetDescription().str(), c.description);
        // A null argument marks the font row, whose text depends on the system font of the machine
        // and is worked out after the loop.
        if (c.argument) {
            EXPECT_EQ(argumentOf(c.parameter), c.argument);
        }
        EXPECT_FALSE(c.parameter->GetUUID().empty());
    }
    // The font's text is its CSS, quoted.
    NSFont* system = NSFont::systemFontOfSize(12);
    EXPECT_EQ(argumentOf(cases[9].parameter),
              "-font=\"font-family: '" + str(system->familyName()) + "'; font-size: 12pt;\"");
    // Identifiers are made per parameter, so two made by their factories one after the other must
    // differ.
    EXPECT_NE(cases[0].parameter->GetUUID(), cases[1].parameter->GetUUID());
}

// Quoting does not depend on white space as such: a tab or a no-break space brings quotes, a line
// break does not.
TEST(ScriptParametersTest, TextIsQuotedOnlyWhenItHoldsASpaceOrTab)
{
    struct Case {
        // Held as a plain object because a text parameter also takes a number, which comes out as
        // its digits.
        id value;
        const char* argument;
    };
    const Case cases[] = {
        {"Paris"_ns, "-city=Paris"},
        {"New York"_ns, "-city=\"New York\""},
        {"tab\there"_ns, "-city=\"tab\there\""},
        {"no\u00a0break"_ns, "-city=\"no\u00a0break\""},   // a space separator too
        {"line\nbreak"_ns, "-city=line\nbreak"},
        {NSNumber::numberWithInt(42), "-city=42"},
        {"say \"hi\""_ns, "-city=\"say \"hi\"\""},   // quotes inside are not escaped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(argumentOf(TScriptTextParameter::Parameter("City", "city", c.value)), c.argument);
    }
    // With two arguments the second is the value and not the key, so "Paris" appears without a
    // dash. Quoting works the same with or without a key.
    EXPECT_EQ(argumentOf(TScriptTextParameter::Parameter("City", "Paris"_ns)), "Paris");
    EXPECT_EQ(argumentOf(TScriptTextParameter::Parameter("City", "Le Mans"_ns)), "\"Le Mans\"");
    // This factory takes the bounds before the value and picks format 10 by itself, the one that
    // gives a cell a formatter without a style.
    TScriptTextParameter* number = TScriptTextParameter::Parameter("Size", "size", 0, 100, nullptr);
    EXPECT_EQ(number->GetFormat(), 10);
    EXPECT_EQ(number->GetMaximumValue(), 100);
}

TEST(ScriptParametersTest, ColoursAndFontsConvertOnTheWayInAndOut)
{
    TScriptColorParameter* color = TScriptColorParameter::Parameter("Color");
    // Channels are scaled to 0..255 and rounded: 0.5 * 255 = 127.5 becomes 128. Alpha stays a
    // fraction with six decimals, so 0.25 reads 0.250000.
    color->SetValue(ColorUtilities::colorWithRed(0.5, 0, 1, 0.25));
    EXPECT_STREQ(str(color->GetStringValue()).c_str(), "rgba(128,0,255,0.250000);");
    EXPECT_NE(dynamic_cast<NSColor*>(color->GetValue()), nullptr);
    // In memory the value reads as a colour, but what goes into an archive is an array, so the two
    // getters return different classes for one value.
    EXPECT_NE(dynamic_cast<NSArray*>(color->GetArchivableValue()), nullptr);
    color->SetValue("red"_ns);   // the wrong type leaves the value alone
    EXPECT_STREQ(str(color->GetStringValue()).c_str(), "rgba(128,0,255,0.250000);");
    // An array of four numbers is taken as a colour as well, the class of object the archivable
    // value has.
    color->SetValue(NSArray::arrayWithObjects({NSNumber::numberWithFloat(1), NSNumber::numberWithFloat(1),
                                               NSNumber::numberWithFloat(1), NSNumber::numberWithFloat(1)}));
    EXPECT_STREQ(str(color->GetStringValue()).c_str(), "rgba(255,255,255,1.000000);");

    struct ColorCase {
        NSColor* color;
        const char* css;
    };
    // These rows pin rounding to the nearest step: 0.002 * 255 = 0.51 gives 1, where cutting off
    // would give 0, and 0.998 * 255 = 254.49 gives 254, where rounding up would give 255. A colour
    // made from a single white level must still yield three equal channels.
    const ColorCase colors[] = {
        {NSColor::colorWithCalibratedWhite(0.5, 1), "rgba(128,128,128,1.000000);"},
        {NSColor::blackColor(), "rgba(0,0,0,1.000000);"},
        {ColorUtilities::colorWithRed(0.002f, 0.998f, 0, 0), "rgba(1,254,0,0.000000);"},
    };
    for (const ColorCase& c : colors) {
        SCOPED_TRACE(c.css);
        EXPECT_STREQ(str(NSCSSColorHelpers::rgbaString(c.color)).c_str(), c.css);
    }

    TScriptFontParameter* font = TScriptFontParameter::Parameter("Font");
    // Nothing is stored until a font is set. The getter then answers with the system font at 12
    // points, while the archivable value stays null, so a default is not mistaken for a choice.
    EXPECT_EQ(font->GetArchivableValue(), nullptr);
    NSFont* system = NSFont::systemFontOfSize(12);
    EXPECT_STREQ(str(static_cast<NSFont*>(font->GetValue())->fontName()).c_str(), str(system->fontName()).c_str());
    // The size is written in whole points, so 10.6 becomes 11.
    font->SetValue(NSFont::systemFontOfSize(10.6));
    EXPECT_NE(str(font->GetStringValue()).find("font-size: 11pt;"), std::string::npos);
    // The dictionary asks for 20 points, but with an unknown name the fallback is the 12 point
    // system font, so the requested size is dropped along with the name.
    font->SetValue(
        NSDictionary::dictionary({{"name"_ns, "NoSuchFont-Bold"_ns}, {"size"_ns, NSNumber::numberWithFloat(20)}}));
    EXPECT_EQ(static_cast<NSFont*>(font->GetValue())->pointSize(), 12) << "an unknown font reads as the system font";
    EXPECT_NE(font->GetArchivableValue(), nullptr) << "the stored value is not changed";
}

TEST(ScriptParametersTest, EveryKindSurvivesItsArchiveAndACopy)
{
    // The value is an index, here set before there are items. Index 1 later names "two", so the
    // string compared below is right only if both the index and the items survive.
    auto* popup = TScriptPopupParameter::Parameter("Auswahl", "wahl", NSNumber::numberWithInt(1));
    popup->AddItem("Erste"_ns, "one"_ns);
    popup->AddItem("Zweite"_ns, "two"_ns);
    auto* slider = TScriptSliderParameter::Parameter("Slider");
    slider->SetOnlyStopAtTickMarks(true);
    // Name, key, value and help go beyond ASCII, so an encoding that loses characters on the way
    // through the archive shows up in the comparisons.
    auto* text = TScriptTextParameter::Parameter("天気の都市", "都市", "東京 都"_ns);
    text->SetHelp("Ввод города"_ns);
    text->SetFormat(11);
    auto* font = TScriptFontParameter::Parameter("Font", "font", NSFont::systemFontOfSize(15));

    TScriptParameter* parameters[] = {
        TScriptSectionHeaderParameter::Parameter("Ωμέγα"),
        text,
        TScriptPathParameter::Parameter("Path", "p", "~/Documents"_ns),
        TScriptCheckBoxParameter::Parameter("Check", NSNumber::numberWithInt(0)),
        popup,
        slider,
        TScriptColorParameter::Parameter("Color", ColorUtilities::colorWithRed(0.2f, 0.4f, 0.6f, 1)),
        font,
    };
    for (TScriptParameter* original : parameters) {
        SCOPED_TRACE(original->ClassRef().Name());
        auto* copy = static_cast<TScriptParameter*>(original->Copy());
        TScriptParameter* decoded = roundTrip(original);
        ASSERT_NE(decoded, nullptr);
        // The direct copy and the decoded one must meet the same conditions, so a field handled by
        // one path and forgotten by the other fails here.
        for (TScriptParameter* other : {copy, decoded}) {
            EXPECT_STREQ(other->ClassRef().Name(), original->ClassRef().Name());
            EXPECT_EQ(other->GetName(), original->GetName());
            EXPECT_EQ(other->GetKey(), original->GetKey());
            // A copy keeps the identifier of its original; a new one is made only where the
            // archive has none, as the decoding test shows.
            EXPECT_EQ(other->GetUUID(), original->GetUUID());
            // Strings are compared rather than value objects, since a decoded parameter need not
            // hold the same object as the original.
            EXPECT_EQ(str(other->GetStringValue()), str(original->GetStringValue()));
            EXPECT_EQ(other->GetDescription(), original->GetDescription());
            EXPECT_EQ(str(other->GetHelp()), str(original->GetHelp()));
        }
        copy->Release();
        decoded->Release();
    }
    auto* decodedText = static_cast<TScriptTextParameter*>(roundTrip(text));
    EXPECT_EQ(decodedText->GetFormat(), 11);
    EXPECT_EQ(decodedText->GetName().str(), "天気の都市");
    decodedText->Release();
    auto* decodedSlider = static_cast<TScriptSliderParameter*>(roundTrip(slider));
    // The 10 tick marks are the slider's default, which this test leaves alone; stopping only at
    // the marks was switched on above.
    EXPECT_EQ(decodedSlider->GetTickMarks(), 10);
    EXPECT_TRUE(decodedSlider->GetOnlyStopAtTickMarks());
    decodedSlider->Release();
    // A copy's items are its own.
    auto* popupCopy = static_cast<TScriptPopupParameter*>(popup->Copy());
    // Were the item array shared, this removal would leave the original with one item instead of
    // two.
    popupCopy->RemoveItem(0);
    EXPECT_EQ(popup->GetItems()->Count(), 2);
    popupCopy->Release();
}

TEST(ScriptParametersTest, DecodingFillsOnlyWhatTheArchiveLacks)
{
    // One archive is built by hand and changed step by step. Entries stay until they are
    // overwritten, so the name, and later the uuid, carry over into the decodes that follow.
    TArchiver* archive = TArchiver::Create();
    archive->SetStringValue("system.class", "TScriptCheckBoxParameter");
    archive->SetStringValue("name", "Without uuid");
    auto* check = TObjectUnit::AllocateFromArchiveAs<TScriptParameter>(archive);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->GetUUID().empty()) << "a new uuid";
    // With no "value" entry the check box falls back to its default, on.
    EXPECT_STREQ(str(check->GetStringValue()).c_str(), "1");
    check->Release();

    archive->SetStringValue("uuid", "KEPT-UUID");
    // A stored 0 must win over the default of 1, so a box that was switched off does not come back
    // on.
    archive->SetValue("value", NSNumber::numberWithInt(0));
    check = TObjectUnit::AllocateFromArchiveAs<TScriptParameter>(archive);
    EXPECT_EQ(check->GetUUID().str(), "KEPT-UUID");
    EXPECT_STREQ(str(check->GetStringValue()).c_str(), "0");
    check->Release();

    // A popup's archived items may hold only popup items.
    archive->SetStringValue("system.class", "TScriptPopupParameter");
    // The array mixes a popup item with a text parameter. Both are archived, and the popup must
    // drop the second when it decodes them.
    TObjectArray* items = TObjectArray::Create();
    items->AppendValue(TPopupParameterPair::Pair("Kept"_ns, "k"_ns));
    TObject* stranger = TScriptTextParameter::Parameter("Stranger");
    items->AppendValue(stranger);
    TArchiver* itemArchive = items->CopyArchive();
    archive->SetArchive("items", itemArchive);
    itemArchive->Release();
    items->Release();
    // Index 1 is where the dropped object stood. With one item left it points past the end, which
    // must give an empty string rather than fail.
    archive->SetValue("value", NSNumber::numberWithInt(1));
    auto* popup = static_cast<TScriptPopupParameter*>(TObjectUnit::AllocateFromArchiveAs<TScriptParameter>(archive));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetItems()->Count(), 1);
    EXPECT_STREQ(str(popup->GetStringValue()).c_str(), "") << "index 1 names no item";
    // Index 0 still leads to the popup item, so dropping its neighbour left it intact.
    popup->SetValue(SInt32(0));
    EXPECT_STREQ(str(popup->GetStringValue()).c_str(), "k");
    popup->Release();

    // Classes that are no parameter are not made.
    archive->SetStringValue("system.class", "TObjectArray");
    EXPECT_EQ(TObjectUnit::AllocateFromArchiveAs<TScriptParameter>(archive), nullptr);
    archive->Release();
}

TEST(ScriptParametersTest, AFontValueIsArchived)
{
    // Size 17 differs from the 12 points of the fallback font, so a value lost in the archive
    // cannot pass unnoticed.
    auto* font = TScriptFontParameter::Parameter("Font", NSFont::systemFontOfSize(17));
    TScriptParameter* decoded = roundTrip(font);
    EXPECT_EQ(static_cast<NSFont*>(decoded->GetValue())->pointSize(), 17);
    decoded->Release();
}

TEST(ScriptParametersTest, PopupItemsInsertAndBuildTheirMenu)
{
    auto* popup = TScriptPopupParameter::Parameter("Popup");
    // A name ending in a colon, with an empty value, makes a header. In the menu it loses the
    // colon and is disabled, and the item after it is indented by one level until a separator ends
    // the group: "Apple" is at level 1, "Other" at level 0.
    popup->AddItem("Fruit:"_ns, ""_ns);
    popup->AddItem("Apple"_ns, "apple"_ns);
    popup->AddItem("-"_ns);
    popup->AddItem("Other"_ns, "other"_ns);
    EXPECT_EQ(popup->GetDescription().str(), "Popup (4 items)");
    EXPECT_TRUE(popup->GetItem(0)->IsHeader());
    EXPECT_TRUE(popup->GetItem(2)->IsSeparator());
    // An index past the end gives null, so callers have to check the result.
    EXPECT_EQ(popup->GetItem(9), nullptr);

    NSMenu* menu = popup->BuildMenu();
    ASSERT_EQ(menu->numberOfItems(), 4);
    NSMenuItem* header = menu->itemAtIndex(0);
    EXPECT_STREQ(str(header->title()).c_str(), "Fruit");
    EXPECT_FALSE(header->isEnabled());
    EXPECT_EQ(menu->itemAtIndex(1)->indentationLevel(), 1);
    EXPECT_TRUE(menu->itemAtIndex(1)->isEnabled());
    EXPECT_TRUE(menu->itemAtIndex(2)->isSeparatorItem());
    EXPECT_EQ(menu->itemAtIndex(3)->indentationLevel(), 0);

    for (SInt32 index : {-1, 4}) {
        SCOPED_TRACE(index);
        popup->InsertItem(index, "Appended");
        EXPECT_STREQ(str(popup->GetItem(popup->GetItems()->Count() - 1)->GetName()).c_str(), "Appended");
        // An item inserted by name alone gets the text "1" as its value.
        EXPECT_STREQ(str(popup->GetItem(popup->GetItems()->Count() - 1)->GetValue()).c_str(), "1");
    }
    popup->InsertItem(1, "Second");
    EXPECT_STREQ(str(popup->GetItem(1)->GetName()).c_str(), "Second");
    // The first number is the item to move and the second its new place, so "Second" goes from
    // index 1 to the front.
    popup->MoveItem(1, 0);
    EXPECT_STREQ(str(popup->GetItem(0)->GetName()).c_str(), "Second");
}

TEST(ScriptParametersTest, KeysAreNormalised)
{
    struct Case {
        const char* key;
        const char* formatted;
    };
    // Letters, digits, underscores and hyphens stay; spaces, tabs, punctuation and symbols go, so
    // " My Key, Now!" becomes "mykeynow". Being outside ASCII is no reason to drop a character:
    // the letters of the last row stay, the euro sign does not.
    const Case cases[] = {
        {" My Key, Now!", "mykeynow"},    {"snake_case-and-DASH", "snake_case-and-dash"},
        {"a+b=c$d€e", "abcde"},           {"Tab\tSpace", "tabspace"},
        {"都市 Ωμέγα 42", "都市Ωμέγα42"},   // only ASCII letters are lowered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(TScriptParameter::FormatKey(c.key).str(), c.formatted);
    }
    EXPECT_STREQ(str(TScriptParameter::DragType()).c_str(), "TScriptParameter");
}

TEST(ScriptParametersTest, DataCellsOfTheKinds)
{
    // A header has nothing to edit and returns no cell, so code that walks over mixed kinds must
    // allow for null.
    EXPECT_EQ(TScriptSectionHeaderParameter::Parameter("Header")->GetDataCell(), nullptr);

    auto* check = TScriptCheckBoxParameter::Parameter("Check");
    auto* button = dynamic_cast<NSButtonCell*>(check->GetDataCell());
    ASSERT_NE(button, nullptr);
    // As check boxes share this cell, a state left in it by one row is there for the next; whoever
    // draws a row has to set its value first.
    EXPECT_EQ(button, TScriptCheckBoxParameter::Parameter("Other")->GetDataCell()) << "one shared cell";
    EXPECT_EQ(button->buttonType(), NSSwitchButton);
    EXPECT_EQ(button->controlSize(), NSSmallControlSize);

    auto* text = TScriptTextParameter::Parameter("Text");
    auto* field = dynamic_cast<NSTextFieldCell*>(text->GetDataCell());
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isEditable());
    EXPECT_TRUE(field->truncatesLastVisibleLine());
    EXPECT_EQ(field->controlSize(), NSSmallControlSize);
    EXPECT_EQ(text->GetDataCell(), field) << "cached";
    // Passing null forgets the cached cell, and the next request builds another, so null is not
    // what a later caller gets.
    text->SetDataCell(nullptr);
    EXPECT_NE(text->GetDataCell(), nullptr);

    auto* slider = TScriptSliderParameter::Parameter("Slider");
    // Set before the cell is requested, so that the cell is built with 5 marks. Its bounds of 1
    // and 100 are the slider's defaults.
    slider->SetTickMarks(5);
    auto* sliderCell = dynamic_cast<NSSliderCell*>(slider->GetDataCell());
    ASSERT_NE(sliderCell, nullptr);
    EXPECT_EQ(sliderCell->minValue(), 1);
    EXPECT_EQ(sliderCell->maxValue(), 100);
    EXPECT_EQ(sliderCell->numberOfTickMarks(), 5);

    auto* popup = TScriptPopupParameter::Parameter("Popup");
    popup->AddItem("One"_ns, "1"_ns);
    auto* popupCell = dynamic_cast<NSPopUpButtonCell*>(popup->GetDataCell());
    ASSERT_NE(popupCell, nullptr);
    // A pull-down button would use its first item as the title; here the first item has to be a
    // choice like the others.
    EXPECT_FALSE(popupCell->pullsDown());
    EXPECT_FALSE(popupCell->isBordered());
    EXPECT_EQ(popupCell->menu()->numberOfItems(), 1);

    auto* path = TScriptPathParameter::Parameter("Path");
    auto* pathCell = dynamic_cast<NSPathSelectorCell*>(path->GetDataCell());
    ASSERT_NE(pathCell, nullptr);
    EXPECT_EQ(pathCell->controlSize(), NSSmallControlSize);
    EXPECT_TRUE(pathCell->truncatesLastVisibleLine());
    EXPECT_TRUE(pathCell->flippedImage());
    EXPECT_EQ(path->GetDataCell(), pathCell) << "cached";

    auto* color = TScriptColorParameter::Parameter("Color");
    auto* colorCell = dynamic_cast<NSColorCell*>(color->GetDataCell());
    ASSERT_NE(colorCell, nullptr);
    EXPECT_TRUE(colorCell->isEditable());
    // The cell is its own target, so its action reaches it without a controller being wired to the
    // table.
    EXPECT_EQ(colorCell->target(), colorCell);
    EXPECT_EQ(colorCell->action(), sel_registerName("chooseColor:"));

    auto* font = TScriptFontParameter::Parameter("Font");
    auto* fontCell = dynamic_cast<NSFontSelectorCell*>(font->GetDataCell());
    ASSERT_NE(fontCell, nullptr);
    EXPECT_EQ(fontCell->controlSize(), NSSmallControlSize);

    // Copies make their own cells.
    auto* copy = static_cast<TScriptParameter*>(popup->Copy());
    // With a shared cell, the copy would show a menu built from the original's items.
    EXPECT_NE(copy->GetDataCell(), popupCell);
    copy->Release();
}

namespace {

// +1: a white bitmap with the cell drawn in it as a table row draws it (y down).
CGContextRef drawnRow(NSCell* cell, size_t width, size_t height)
{
    CGContextRef context = PixelTest::makeContext(width, height);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    // An opaque white ground gives both bitmaps of a comparison the same start, so the blended
    // edges of the text come out alike.
    CGContextFillRect(context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)));
    // Turns the y axis round: y becomes height - y, so in a row 20 high, y = 2 lands at 18. The
    // YES given to the graphics context below has to agree with this, or text would be drawn
    // upside down.
    CGContextConcatCTM(context, CGAffineTransformMake(1, 0, 0, -1, 0, CGFloat(height)));
    // Cells draw into the current graphics context, which is shared state, so it is saved before
    // the switch and restored after drawing.
    NSGraphicsContext::saveCurrentGraphicsState();
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(context, YES));
    // Leaves a margin of 2 on each side: a 120 by 20 bitmap gives the cell a frame of 116 by 16.
    cell->drawWithFrame(NSMakeRect(2, 2, CGFloat(width) - 4, CGFloat(height) - 4), nullptr);
    NSGraphicsContext::restoreCurrentGraphicsState();
    return context;
}

bool samePixels(CGContextRef a, CGContextRef b)
{
    // The size comes from the first bitmap alone, so the second must be at least as large; the
    // callers draw both at 120 by 20.
    const size_t width = CGBitmapContextGetWidth(a), height = CGBitmapContextGetHeight(a);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            if (!(PixelTest::pixel(a, x, y) == PixelTest::pixel(b, x, y)))
                return false;
    return true;
}

}   // namespace

TEST(ScriptParametersTest, TextCellsFormatNumbersAsTheFormatSays)
{
    // Number formatting follows the locale, so it is fixed for as long as this object lives, which
    // is the whole test.
    ScopedEnvironment env{{"LC_ALL", "en_US.UTF-8"}};
    constexpr int kNone = -1;   // no formatter, or no bound
    struct Case {
        SInt32 format, minimum, maximum;
        int style;   // kNone: no formatter at all
        int formatterMinimum, formatterMaximum;
    };
    // Formats 10, 11 and 12 select no style, decimal and percent; 0 and below mean plain text with
    // no formatter. Each bound counts by itself: 12 with 5 and -1 keeps the minimum of 5 and has
    // no maximum.
    const Case cases[] = {
        {0, 0, 0, kNone, kNone, kNone},
        {-3, 5, 50, kNone, kNone, kNone},   // plain text ignores the bounds
        {10, 0, 0, NSNumberFormatterNoStyle, kNone, kNone},
        {10, 5, 50, NSNumberFormatterNoStyle, 5, 50},
        {11, 1, 100, NSNumberFormatterDecimalStyle, 1, 100},
        {11, -4, 0, NSNumberFormatterDecimalStyle, kNone, kNone},   // a bound of 0 or less is none
        {12, 0, 100, NSNumberFormatterPercentStyle, kNone, 100},
        {12, 5, -1, NSNumberFormatterPercentStyle, 5, kNone},
        {13, 0, 0, NSNumberFormatterNoStyle, kNone, kNone},   // any other format: the formatter's default
        {999, 2, 0, NSNumberFormatterNoStyle, 2, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " bounds " + std::to_string(c.minimum) + ".." +
                     std::to_string(c.maximum));
        auto* text = TScriptTextParameter::Parameter("Amount");
        // Format and bounds have to be in place before GetDataCell, since the formatter is made
        // with the cell and later changes do not reach it.
        text->SetFormat(c.format);
        text->SetMinimumValue(c.minimum);
        text->SetMaximumValue(c.maximum);
        auto* cell = dynamic_cast<NSTextFieldCell*>(text->GetDataCell());
        ASSERT_NE(cell, nullptr);
        auto* formatter = dynamic_cast<NSNumberFormatter*>(cell->formatter());
        if (c.style == kNone) {
            // Looks at the formatter itself and not at the cast above, which would also be null
            // for a formatter of another class.
            EXPECT_EQ(cell->formatter(), nullptr);
            continue;
        }
        ASSERT_NE(formatter, nullptr);
        EXPECT_EQ(int(formatter->numberStyle()), c.style);
        // An absent bound is a null number, not zero. Where a bound is expected, a missing one is
        // read as -1, so the check fails with a message instead of following a null pointer.
        if (c.formatterMinimum == kNone)
            EXPECT_EQ(formatter->minimum(), nullptr);
        else
            EXPECT_EQ(formatter->minimum() ? formatter->minimum()->intValue() : kNone, c.formatterMinimum);
        if (c.formatterMaximum == kNone)
            EXPECT_EQ(formatter->maximum(), nullptr);
        else
            EXPECT_EQ(formatter->maximum() ? formatter->maximum()->intValue() : kNone, c.formatterMaximum);
    }

    // The number rows of the style popover: the integer format, a maximum and no minimum.
    auto* row = TScriptTextParameter::Parameter("Size", "size", 0, 100, nullptr);
    auto* formatter = dynamic_cast<NSNumberFormatter*>(row->GetDataCell()->formatter());
    ASSERT_NE(formatter, nullptr);
    EXPECT_EQ(formatter->numberStyle(), NSNumberFormatterNoStyle);
    EXPECT_EQ(formatter->minimum(), nullptr);
    EXPECT_EQ(formatter->maximum()->intValue(), 100);
    // The cached cell keeps its formatter until the parameter forgets the cell.
    row->SetFormat(12);
    // The same object is expected although the format is now 12: the change shows only once the
    // cell has been cleared and built again.
    EXPECT_EQ(row->GetDataCell()->formatter(), formatter);
    row->SetDataCell(nullptr);
    formatter = dynamic_cast<NSNumberFormatter*>(row->GetDataCell()->formatter());
    ASSERT_NE(formatter, nullptr);
    EXPECT_EQ(formatter->numberStyle(), NSNumberFormatterPercentStyle);
}

TEST(ScriptParametersTest, APercentTextCellShowsAndTakesPercentages)
{
    ScopedEnvironment env{{"LC_ALL", "en_US.UTF-8"}};
    auto* text = TScriptTextParameter::Parameter("Opacity");
    text->SetFormat(12);
    // The limit applies to the number and not to the text shown, so 1 stands for 100%.
    text->SetMaximumValue(1);
    NSCell* cell = text->GetDataCell();
    cell->setObjectValue(NSNumber::numberWithDouble(0.25));
    EXPECT_STREQ(cell->stringValue()->UTF8String(), "25%");
    // The value a table hands the parameter is the number read from the text.
    cell->setStringValue("80"_ns);
    // "80" typed without a sign is read as 80 percent, giving 0.8, which is within the limit of 1.
    // The parameter has no key, so the argument is the bare number.
    text->SetValue(cell->objectValue());
    EXPECT_EQ(argumentOf(text), "0.8") << "a number is passed as it is, unquoted";
    // 250% would be 2.5, above the limit of 1, so the formatter yields no number and the cell
    // keeps what was typed.
    cell->setStringValue("250%"_ns);
    EXPECT_STREQ(cell->stringValue()->UTF8String(), "250%") << "past the maximum: kept as text, not as a number";
    EXPECT_FALSE(cell->objectValue()->isKindOfClass(NSNumber::classObject()));

    // Drawn, the cell shows the formatted text.
    cell->setObjectValue(NSNumber::numberWithDouble(0.25));
    auto drawn = CFRef<CGContextRef>::adopt(drawnRow(cell, 120, 20));
    // The copy keeps the cell's other settings and loses its formatter, so given "25%" as plain
    // text it draws what the formatted cell should look like.
    auto* plain = NSAutorelease(cell->copy());
    plain->setFormatter(nullptr);
    plain->setStringValue("25%"_ns);
    auto expected = CFRef<CGContextRef>::adopt(drawnRow(plain, 120, 20));
    EXPECT_TRUE(samePixels(drawn, expected));
    // The counter-check: the raw "0.25" must look different, or the match above would prove
    // nothing about formatting.
    plain->setStringValue("0.25"_ns);
    auto unformatted = CFRef<CGContextRef>::adopt(drawnRow(plain, 120, 20));
    EXPECT_FALSE(samePixels(drawn, unformatted));
    // The picture is written only when the variable names a folder. Whether saving worked does not
    // affect the outcome of the test.
    if (const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES")) {
        auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(drawn));
        PixelTest::savePNG(image, std::string(folder) + "/text-parameter-percent.png");
    }
}
