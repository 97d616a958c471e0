/*
 * Checks how TDesktopScript::ImportDarerodProperties turns a settings dictionary into widget
 * properties. One test imports a full fixture and reads back the resulting values, one feeds small
 * dictionaries that meet only part of what the import needs, and one offers malformed files that
 * must be refused as a whole. Each case works on a fresh model, so no property carries over from
 * one to the next.
 */
#include "Runtime/DesktopScript.h"

#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "RuntimeTestSupport.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSFontUtilities.h"

#include <gtest/gtest.h>

using namespace RuntimeTest;

namespace {

// A root object that is not a dictionary comes back as null, so callers assert the result before
// they import it.
NSDictionary* settingsOf(const std::string& fixture)
{
    return dynamic_cast<NSDictionary*>(
        NSPropertyListReadFromFile(ns(TestEnvironment::fixturePath("darerod/" + fixture)), kCFPropertyListImmutable));
}

// The fallback of -999 keeps a missing or non-numeric property apart from a real 0, which is the
// value expected for the text shadow offsets.
int integerOf(TDesktopScript* model, const char* key)
{
    auto* number = dynamic_cast<NSNumber*>(model->GetProperty(key));
    return number ? number->intValue() : -999;
}

void expectColor(TDesktopScript* model, const char* key, float red, float green, float blue, float alpha)
{
    SCOPED_TRACE(key);
    // Colours are stored as arrays of components, so the array has to be turned back into a colour
    // before its channels can be compared.
    NSColor* color = ColorUtilities::colorWithComponents(dynamic_cast<NSArray*>(model->GetProperty(key)));
    // A fatal failure here leaves only this helper; the calling test goes on, and the trace tells
    // which key was at fault.
    ASSERT_NE(color, nullptr);
    EXPECT_FLOAT_EQ(color->redComponent(), red);
    EXPECT_FLOAT_EQ(color->greenComponent(), green);
    EXPECT_FLOAT_EQ(color->blueComponent(), blue);
    EXPECT_FLOAT_EQ(color->alphaComponent(), alpha);
}

}   // namespace

TEST(DarerodImportTest, ASettingsFileBecomesTheWidgetsProperties)
{
    NSDictionary* settings = settingsOf("Clock.glet");
    ASSERT_NE(settings, nullptr);
    TDesktopScript* model = TDesktopScript::Create();
    ASSERT_TRUE(model->ImportDarerodProperties(settings));

    expectColor(model, "backgroundShadowColor", 0, 0, 0, 1);
    EXPECT_EQ(integerOf(model, "backgroundShadowBlur"), 3);
    EXPECT_EQ(integerOf(model, "backgroundShadowOffsetX"), 3);
    EXPECT_EQ(integerOf(model, "backgroundShadowOffsetY"), 3);
    EXPECT_EQ(model->GetRefreshKind(), 1);
    EXPECT_EQ(model->GetRefreshRate(), 30);
    // Red, green and blue all differ here, so a mix-up of channels would show, which the black and
    // white colours cannot reveal.
    expectColor(model, "backgroundColor", 0.25F, 0.5F, 0.75F, 0.5F);
    expectColor(model, "textShadowColor", 0, 0, 0, 1);
    EXPECT_EQ(integerOf(model, "textShadowBlur"), 3);
    EXPECT_EQ(integerOf(model, "textShadowOffsetX"), 0);
    EXPECT_EQ(integerOf(model, "textShadowOffsetY"), 0);
    expectColor(model, "textColor", 1, 1, 1, 1);
    // The frame is held as a string and is parsed back, so its exact spelling does not matter.
    EXPECT_TRUE(NSEqualRects(NSRectFromString(dynamic_cast<NSString*>(model->GetProperty("windowFrame"))),
                             NSMakeRect(40, 60, 320, 200)));
    EXPECT_DOUBLE_EQ(model->GetTimeoutDelay(), 20);
    EXPECT_EQ(integerOf(model, "textAlignment"), 2);
    EXPECT_FALSE(model->IsPropertyDefined("WindowLevel"));
    EXPECT_FALSE(model->IsPropertyDefined("Command"));

    // The outcome depends on the fonts installed: with the family present its font and size are
    // taken over, without it the property ends up undefined.
    if (NSFont* family = NSFont::fontWithName("DejaVu Sans"_ns, 14)) {
        NSFont* font = model->GetFontProperty("textFont");
        EXPECT_TRUE(font->fontName()->isEqualToString(family->fontName()));
        EXPECT_DOUBLE_EQ(font->pointSize(), 14);
    } else {
        EXPECT_FALSE(model->IsPropertyDefined("textFont"));
    }
    model->Release();
}

TEST(DarerodImportTest, RowsApplyOnlyWhenTheirConditionHolds)
{
    // A model that nobody has styled is expected to hold the system font at 12 points, in this
    // dictionary form.
    NSDictionary* defaults = NSFontUtilities::fontInfo(NSFont::systemFontOfSize(12));
    const struct {
        const char* name;
        NSDictionary* settings;
        // False means that the property is gone altogether, not that some other font took its
        // place.
        bool fontKept;
    } cases[] = {
        {"no shadows",
         NSDictionary::dictionary({{"DropShadow"_ns, NSNumber::numberWithBool(NO)}, {"HasShadow"_ns, "NO"_ns}}), true},
        {"a family without a size", NSDictionary::dictionary({{"FontFamily"_ns, "DejaVu Sans"_ns}}), true},
        {"a font that does not exist",
         NSDictionary::dictionary({{"FontFamily"_ns, "No Such Family Anywhere"_ns}, {"FontSize"_ns, "12"_ns}}), false},
        {"nothing it reads", NSDictionary::dictionary({{"Name"_ns, "Clock"_ns}}), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TDesktopScript* model = TDesktopScript::Create();
        // The values 5 and 6 differ from each other and from the 3 that the full fixture brings,
        // so an unwanted write or a swap would show.
        model->SetProperty(NSNumber::numberWithInt(5), "backgroundShadowBlur");
        model->SetProperty(NSNumber::numberWithInt(6), "textShadowBlur");
        // The import succeeds even when it finds nothing to apply; only malformed input makes it
        // return false.
        EXPECT_TRUE(model->ImportDarerodProperties(row.settings));
        EXPECT_EQ(integerOf(model, "backgroundShadowBlur"), 5);
        EXPECT_EQ(integerOf(model, "textShadowBlur"), 6);
        EXPECT_EQ(model->GetRefreshRate(), 0);
        if (row.fontKept)
            EXPECT_TRUE(static_cast<NSObject*>(model->GetProperty("textFont"))->isEqual(defaults));
        else
            EXPECT_FALSE(model->IsPropertyDefined("textFont"));
        model->Release();
    }
}

TEST(DarerodImportTest, MalformedFilesAreRefusedAndChangeNothing)
{
    for (const char* fixture :
         {"WrongTypes.glet", "ColourAsText.glet", "TruncatedColour.glet", "ForeignColour.glet", "HugeLength.glet"}) {
        SCOPED_TRACE(fixture);
        NSDictionary* settings = settingsOf(fixture);
        // A fixture that failed to load would be refused as null below, and the case would pass
        // for the wrong reason.
        ASSERT_NE(settings, nullptr);
        TDesktopScript* model = TDesktopScript::Create();
        // The comparison needs a copy, because GetProperties hands out the model's own dictionary,
        // which would equal itself whatever the import did. The copy is owned here and released
        // below.
        NSDictionary* before = model->GetProperties()->copy();
        EXPECT_FALSE(model->ImportDarerodProperties(settings));
        EXPECT_TRUE(model->GetProperties()->isEqual(before));
        before->release();
        model->Release();
    }
    TDesktopScript* model = TDesktopScript::Create();
    EXPECT_FALSE(model->ImportDarerodProperties(nullptr));
    model->Release();
}
