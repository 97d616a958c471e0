/*
 * Checks how a TDesktopScript gets its settings and keeps them through copying, reloading and
 * archiving. Models come from a bundle folder on disk, from Create with defaults, or from Copy,
 * and saveBundle writes one back so that another model, or Reload, can read the change. Values can
 * sit in the bundle's settings, in recorded overrides or in the parameters, and several tests
 * check which of these survives a given step. Window positions are kept in configurations, one per
 * display, which need two screens and so run in a child process.
 */
#include "Runtime/DesktopScript.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "RuntimeTestSupport.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSScreenUtilities.h"
#include "Units/TArchiverUnit.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace RuntimeTest;

namespace {

// Writes the model's settings as its bundle's "info.plist".
void saveBundle(TDesktopScript* model)
{
    NSData* data = model->SerializeData(nullptr);
    // An ASSERT in a void helper returns from the helper alone. The calling test records the
    // failure but goes on, so later checks may then fail on a bundle that was not written.
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->writeToFile(model->GetResourcePath("info.plist"), YES));
}

}   // namespace

TEST(DesktopScriptTest, MissingSettingsReadAsTheirDefaults)
{
    Owned<TDesktopScript> owned(makeBundle("Bare", "<key>name</key><string>Bare</string>"));
    TDesktopScript* model = owned.script;
    // Output 0 is a kind of its own: none of the three kind checks below holds for it, and the
    // style is not editable.
    EXPECT_EQ(model->GetOutput(), 0);
    EXPECT_FALSE(model->IsHTML() || model->IsText() || model->IsFile());
    EXPECT_FALSE(model->IsStyleEditable());
    // The model's defaults where the widget draws or runs by them: a
    // hand-written bundle refreshes by its timer and shows black text.
    EXPECT_EQ(model->GetRefreshKind(), 1);
    for (const char* key :
         {"textColor", "textShadowColor", "borderColor", "backgroundShadowColor", "backgroundInnerShadowColor"})
        EXPECT_TRUE(model->GetColorProperty(key)->isEqual(NSColor::blackColor())) << key;
    EXPECT_FLOAT_EQ(model->GetColorProperty("backgroundColor")->alphaComponent(), 0);
    EXPECT_TRUE(
        model->GetTextAttributes()->objectForKey(NSForegroundColorAttributeName)->isEqual(NSColor::blackColor()));
    // With no path stored the expanded path is null, whereas an empty stored path expands to an
    // empty string, as the refresh path cases further down show.
    EXPECT_EQ(model->GetRefreshPath(true), nullptr);
    EXPECT_STREQ(str(model->GetUUID()).c_str(), "????");
    EXPECT_FALSE(model->IsAboutAvailable());
    EXPECT_FALSE(model->GetTemplateEnabled());
    EXPECT_EQ(model->GetParameters()->Count(), 0);
    // On this first load a missing transparency reads as 0. The next test shows that the same
    // bundle reads as 1 once a copy has been reloaded.
    EXPECT_FLOAT_EQ(model->GetFloatProperty("transparency"), 0);
    // With neither a stored position nor a window to go by, the frame is the zero rectangle, while
    // the default frame still has a usable size.
    EXPECT_TRUE(NSEqualRects(model->GetWindowFrame(nullptr), NSZeroRect));
    EXPECT_TRUE(NSEqualRects(model->GetDefaultFrame(), NSMakeRect(0, 0, 200, 200)));
    EXPECT_FALSE(model->HasCustomProperties());
}

// A model read again from a bundle that names no transparency is opaque, as
// a placed instance's is: a saved edit must not make the widget invisible.
TEST(DesktopScriptTest, AReloadedModelStaysOpaque)
{
    Owned<TDesktopScript> owned(makeBundle("Bare", "<key>name</key><string>Bare</string>"));
    // Copy returns a more general type, hence the cast, and the caller owns the result and must
    // release it.
    TDesktopScript* copy = static_cast<TDesktopScript*>(owned.script->Copy());
    copy->Reload();
    EXPECT_FLOAT_EQ(copy->GetFloatProperty("transparency"), 1);
    // The opacity filled in by Reload must not be recorded as an override, or the model would
    // report custom properties that nobody set.
    EXPECT_FALSE(copy->HasCustomProperties()) << "not an override of the instance's";
    copy->Release();
}

TEST(DesktopScriptTest, ANewModelHasEveryDefault)
{
    TDesktopScript* model = TDesktopScript::Create();
    EXPECT_EQ(model->GetOutput(), 2);
    EXPECT_TRUE(model->IsText());
    EXPECT_TRUE(model->IsStyleEditable());
    EXPECT_EQ(model->GetRefreshKind(), 1);
    EXPECT_STREQ(str(model->GetRefreshPath(false)).c_str(), "$1");
    EXPECT_EQ(model->GetBarKind(), 1);
    EXPECT_DOUBLE_EQ(model->GetTimeoutDelay(), 3600);
    EXPECT_FLOAT_EQ(model->GetFloatProperty("transparency"), 1);
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens, which makes 36 characters. The
    // bare bundle above gives the four-character placeholder instead.
    EXPECT_EQ(model->GetUUID()->length(), 36u);
    EXPECT_STREQ(str(model->GetDescription()).c_str(), "");
    EXPECT_STREQ(str(model->GetScriptPath(false)).c_str(), "script.sh");
    EXPECT_TRUE(model->GetColorProperty("textColor")->isEqual(ColorUtilities::colorWithRed(0, 0, 0, 1)));
    EXPECT_FLOAT_EQ(model->GetColorProperty("backgroundColor")->alphaComponent(), 0);
    EXPECT_EQ(model->GetFontProperty("textFont")->pointSize(), 12);
    for (const char* key :
         {"padding", "textAlignment", "textShadowBlur", "borderWidth", "backgroundInnerShadowOffsetY"}) {
        SCOPED_TRACE(key);
        // The value alone proves little, since a missing number can read as 0 too, as transparency
        // does in the bare bundle. The key must also be defined.
        EXPECT_TRUE(model->IsPropertyDefined(key));
        EXPECT_EQ(model->GetIntegerProperty(key), 0);
    }
    TDesktopScript* other = TDesktopScript::Create();
    EXPECT_FALSE(other->GetUUID()->isEqualToString(model->GetUUID()));
    other->Release();
    model->Release();
}

TEST(DesktopScriptTest, TheRefreshPathTakesTheParametersValues)
{
    struct Case {
        SInt32 output;
        const char* stored;
        const char* expanded;
    };
    // The output decides which markers count. With 3, "$1" takes the first parameter's value and
    // "$city" stays as typed. With 2, named keys are replaced: in "$$city" the first dollar begins
    // no key and stays, then "$city" becomes "Paris", giving "$Paris". Unknown names and "~" pass
    // through unchanged.
    const Case cases[] = {
        {3, "$1", "/data/file.txt"},
        {3, "$1/../$city", "/data/file.txt/../$city"},
        {2, "$city/log", "Paris/log"},
        {2, "$unknown", "$unknown"},
        {2, "$cityname", "Parisname"},   // a key that begins a longer one is replaced inside it
        {2, "$$city", "$Paris"},
        {2, "~/plain", "~/plain"},
        {2, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TDesktopScript* model = TDesktopScript::Create();
        model->AddParameter(TScriptTextParameter::Parameter("File", "/data/file.txt"_ns));
        // A header has no key: its empty value must not replace every "$".
        model->AddParameter(TScriptSectionHeaderParameter::Parameter("Header"));
        model->AddParameter(TScriptTextParameter::Parameter("City", "city", "Paris"_ns));
        // A parameter with a key but a null value sits in the list in every case, so expansion has
        // to get past it even though no path names "$flag".
        model->AddParameter(TScriptCheckBoxParameter::Parameter("Flag", "flag", nullptr));
        model->SetOutput(c.output);
        model->SetRefreshPath(ns(c.stored));
        EXPECT_STREQ(str(model->GetRefreshPath(true)).c_str(), c.expanded);
        // Read after the expansion on purpose: expanding must leave the stored path with its
        // markers, so that a later change of a value still has something to replace.
        EXPECT_STREQ(str(model->GetRefreshPath(false)).c_str(), c.stored);
        model->Release();
    }
}

// The path is read once: what a value brings in is never expanded again.
TEST(DesktopScriptTest, TheRefreshPathIsExpandedInOnePassOverItsOwnText)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> parameters;   // key, value
        const char* stored;
        const char* expanded;
    };
    // If each parameter were replaced in turn over the previous result, the single "$a" would
    // become 2 markers, then 4, and after 32 entries 2^32 of them. A single pass stops at "$a$a",
    // so a mistake here shows as exhausted memory or a hang rather than as a wrong string.
    const std::vector<std::pair<const char*, const char*>> doubling(32, {"a", "$a$a"});
    // For "$ab $a" the key "ab" stands first in the list and matches, giving "1", and the lone
    // "$a" gives "2". With "a" listed first, "$ab" would become "2b". In "$a$b" the "$b" brought
    // in by the first value stays, while the path's own "$b" becomes "B", hence "$bB".
    const Case cases[] = {
        {"a value that doubles its own marker", doubling, "$a", "$a$a"},
        {"each marker of the path once", doubling, "$a/$a", "$a$a/$a$a"},
        {"a value naming a later marker", {{"a", "$b"}, {"b", "B"}}, "$a$b", "$bB"},
        {"the first key in list order wins", {{"ab", "1"}, {"a", "2"}}, "$ab $a", "1 2"},
        {"a trailing dollar stays", {{"a", "A"}}, "$a$", "A$"},
        {"non-ASCII text around the markers", {{"ville", "Zürich"}}, "é/$ville/ü", "é/Zürich/ü"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDesktopScript* model = TDesktopScript::Create();
        for (const auto& [key, value] : c.parameters)
            model->AddParameter(TScriptTextParameter::Parameter("P", key, ns(value)));
        // No output is set here: the cases rely on a new model's default of 2, under which named
        // markers are expanded.
        model->SetRefreshPath(ns(c.stored));
        EXPECT_STREQ(str(model->GetRefreshPath(true)).c_str(), c.expanded);
        model->Release();
    }
}

TEST(DesktopScriptTest, FileWidgetsNameTheirFile)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("files");
    TestEnvironment::writeFile(folder + "/notes.txt", "text");
    TestEnvironment::writeFile(folder + "/photo.png", "not really");
    struct Case {
        std::string path;
        bool editable;
    };
    // The picture file holds plain text and is still not editable, so its contents do not decide
    // the matter. The missing file has the same extension as the editable one, so the extension
    // alone is not enough either. A folder is refused as well.
    const Case cases[] = {
        {folder + "/notes.txt", true},
        {folder + "/photo.png", false},
        {folder + "/missing.txt", false},
        {folder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TDesktopScript* model = TDesktopScript::Create();
        model->SetOutput(TDesktopScript::kFileOutput);
        model->AddParameter(TScriptPathParameter::Parameter("File", ns(c.path)));
        EXPECT_EQ(model->IsStyleEditable(), c.editable);
        // The path comes back as it was given even when nothing exists there, and the display name
        // is its last component. A missing file therefore still has a name to show.
        EXPECT_STREQ(str(model->GetFileOutputPath()).c_str(), c.path.c_str());
        EXPECT_STREQ(str(model->GetDisplayName()).c_str(), str(ns(c.path)->lastPathComponent()).c_str());
        model->Release();
    }
    // A new model has text output, so it has no file path at all, null rather than empty, and its
    // name falls back to "Untitled".
    TDesktopScript* text = TDesktopScript::Create();
    EXPECT_EQ(text->GetFileOutputPath(), nullptr);
    EXPECT_STREQ(str(text->GetDisplayName()).c_str(), "Untitled");
    text->Release();
}

TEST(DesktopScriptTest, HiddenIsAlwaysACustomPropertyAndRecordingEndsOff)
{
    TDesktopScript* model = TDesktopScript::Create();
    // While this switch is on, SetProperty also records the value as an override, kept under
    // "customProperties".
    model->SetCustomPropertySetters(true);
    model->SetProperty(NSNumber::numberWithInt(4), "padding");
    model->SetHidden(true);
    // SetHidden has switched recording off as a side effect. Code that wants to record more
    // overrides after hiding must switch it on again.
    EXPECT_FALSE(model->GetCustomPropertySetters());
    model->SetProperty(NSNumber::numberWithInt(9), "borderWidth");
    auto* custom = dynamic_cast<NSDictionary*>(model->GetProperty("customProperties"));
    ASSERT_NE(custom, nullptr);
    // The two entries are "padding", set while recording, and "hidden". "borderWidth" came after
    // recording had ended and is left out.
    EXPECT_EQ(custom->count(), 2u);
    EXPECT_TRUE(static_cast<NSNumber*>(custom->objectForKey("hidden"_ns))->boolValue());
    EXPECT_EQ(static_cast<NSNumber*>(custom->objectForKey("padding"_ns))->intValue(), 4);
    // The dictionary of overrides must not list itself.
    EXPECT_EQ(custom->objectForKey("customProperties"_ns), nullptr);
    EXPECT_TRUE(model->IsHidden());
    EXPECT_TRUE(model->HasCustomProperties());
    model->Release();
}

TEST(DesktopScriptTest, ReloadKeepsParameterValuesAndOverrides)
{
    const std::string folder = makeBundle("Reload", nullptr);
    TDesktopScript* author = TDesktopScript::Create(ns(folder));
    // This bundle starts without any settings, so the properties are null until a dictionary is
    // set below.
    ASSERT_EQ(author->GetProperties(), nullptr);
    author->SetProperties(NSDictionary::dictionary({{"padding"_ns, NSNumber::numberWithInt(1)}}));
    TScriptTextParameter* city = TScriptTextParameter::Parameter("City", "city", "Paris"_ns);
    author->AddParameter(city);
    author->AddParameter(TScriptColorParameter::Parameter("Ink", ColorUtilities::colorWithRed(1, 0, 0, 1)));
    saveBundle(author);

    TDesktopScript* instance = static_cast<TDesktopScript*>(author->Copy());
    ASSERT_EQ(instance->GetParameters()->Count(), 2);
    // From here the instance differs from the author in two ways: parameter values, set directly,
    // and a padding override, which needs the recording switch.
    instance->GetParameter(0)->SetValue("Tokyo"_ns);
    instance->GetParameter(1)->SetValue(ColorUtilities::colorWithRed(0, 0, 1, 1));
    instance->SetCustomPropertySetters(true);
    instance->SetProperty(NSNumber::numberWithInt(7), "padding");
    instance->SetCustomPropertySetters(false);

    // The author adds a parameter and changes the padding; instances reload.
    author->AddParameter(TScriptTextParameter::Parameter("Units", "units", "metric"_ns));
    author->SetProperty(NSNumber::numberWithInt(2), "padding");
    saveBundle(author);
    // Reload combines three sources. The new "Units" parameter comes from the bundle, "Tokyo" and
    // the blue ink stay from the instance, and the padding stays 7 because the override beats the
    // bundle's new 2.
    instance->Reload();
    ASSERT_EQ(instance->GetParameters()->Count(), 3);
    // Looked up by the UUID of the author's parameter, which shows that identity survives copying,
    // saving and reloading.
    EXPECT_STREQ(str(instance->GetParameter(city->GetUUID())->GetStringValue()).c_str(), "Tokyo");
    // A colour's string form has red, green and blue scaled to 0 to 255, so blue 1 becomes 255,
    // while alpha stays a fraction with six decimals.
    EXPECT_STREQ(str(instance->GetParameter(1)->GetStringValue()).c_str(), "rgba(0,0,255,1.000000);");
    EXPECT_STREQ(str(instance->GetParameter(2)->GetStringValue()).c_str(), "metric");
    EXPECT_EQ(instance->GetIntegerProperty("padding"), 7);
    EXPECT_TRUE(instance->HasCustomProperties());

    // Dropping the overrides keeps the values.
    instance->RestoreBundleProperties();
    // With the override gone the bundle's value shows through: 2, the author's latest, not the 1
    // that was there when the instance was copied.
    EXPECT_EQ(instance->GetIntegerProperty("padding"), 2);
    EXPECT_FALSE(instance->HasCustomProperties());
    EXPECT_STREQ(str(instance->GetParameter(SInt32(0))->GetStringValue()).c_str(), "Tokyo");
    instance->Release();
    author->Release();
}

TEST(DesktopScriptTest, CopiesKeepTheirTransparencyAndOwnTheirParameters)
{
    TDesktopScript* model = TDesktopScript::Create();
    model->SetProperty(NSNumber::numberWithFloat(0.5f), "transparency");
    model->AddParameter(TScriptTextParameter::Parameter("A", "a", "x"_ns));
    auto* copy = static_cast<TDesktopScript*>(model->Copy());
    EXPECT_FLOAT_EQ(copy->GetFloatProperty("transparency"), 0.5f);
    copy->GetParameter(SInt32(0))->SetValue("changed"_ns);
    EXPECT_STREQ(str(model->GetParameter(SInt32(0))->GetStringValue()).c_str(), "x");
    // The copied parameter has a value of its own but shares the original's UUID, so a UUID taken
    // from one model also finds the counterpart in the other.
    EXPECT_EQ(copy->GetParameter(SInt32(0))->GetUUID(), model->GetParameter(SInt32(0))->GetUUID());
    copy->Release();
    model->Release();
}

TEST(DesktopScriptTest, LoadingKeepsTheTemplateSwitchAndSurvivesABrokenArchive)
{
    // Both archives are unusable in different ways: the parameters name a class that does not
    // exist, and the configurations are a string where an archive belongs. The valid settings
    // beside them must still load.
    const char* body = "<key>output</key><integer>1</integer><key>templateEnabled</key><true/>"
                       "<key>parameters</key><dict><key>system.class</key><string>NoSuchClass</string></dict>"
                       "<key>configurations</key><string>not an archive</string>";
    Owned<TDesktopScript> owned(makeBundle("Broken", body));
    TDesktopScript* model = owned.script;
    ASSERT_NE(model->GetParameters(), nullptr) << "an empty list, never none";
    EXPECT_EQ(model->GetParameters()->Count(), 0);
    EXPECT_TRUE(model->GetTemplateEnabled());
    EXPECT_TRUE(model->IsTemplateAvailable());
    EXPECT_TRUE(model->IsModified()) << "a loaded model counts as changed";
    // Loading again from the same broken archive must leave an empty list, too, not null.
    model->LoadParameters();
    EXPECT_EQ(model->GetParameters()->Count(), 0);
    model->LoadConfigurations();
    // Unlike the parameters, which end up empty, the configurations end up with one entry when
    // their archive cannot be read.
    EXPECT_EQ(model->GetConfigurations()->Count(), 1);
}

TEST(DesktopScriptTest, NamesInAnyScriptSurviveSaveAndLoad)
{
    const std::string folder = makeBundle("Names", "<key>name</key><string>Names</string>");
    {
        // The inner scope ends the saving model's life before the bundle is loaded again, so the
        // checks below read what was written to disk.
        Owned<TDesktopScript> owned(folder);
        auto* popup = TScriptPopupParameter::Parameter("Ειδος καιρού", "είδος", nullptr);
        popup->AddItem("晴れ ☀️"_ns, "sunny"_ns);
        owned.script->AddParameter(popup);
        owned.script->AddParameter(TScriptTextParameter::Parameter("都市 🏙", "都市", "東京"_ns));
        saveBundle(owned.script);
    }
    Owned<TDesktopScript> loaded(folder);
    ASSERT_EQ(loaded.script->GetParameters()->Count(), 2);
    auto* popup = static_cast<TScriptPopupParameter*>(loaded.script->GetParameter(SInt32(0)));
    EXPECT_EQ(popup->GetName().str(), "Ειδος καιρού");
    EXPECT_EQ(popup->GetKey().str(), "είδος");
    EXPECT_STREQ(str(popup->GetItem(0)->GetName()).c_str(), "晴れ ☀️");
    TScriptParameter* city = loaded.script->GetParameter(1);
    EXPECT_EQ(city->GetName().str(), "都市 🏙");
    EXPECT_EQ(city->GetKey().str(), "都市");
    // The key has to match as a marker too, not just survive as text.
    loaded.script->SetRefreshPath("/tmp/$都市"_ns);
    EXPECT_STREQ(str(loaded.script->GetRefreshPath(true)).c_str(), "/tmp/東京");
}

// Runs in a child with two offscreen screens: the main one at (0, 0, 1440,
// 900) and a second at (1440, 100, 1024, 768) in screen coordinates.
TEST(DesktopScriptTwoScreensTest, PositionsAreKeptPerDisplay)
{
    // In an ordinary run this test is skipped. It counts only in the child process, where the
    // variable is set and the two screens exist.
    if (!std::getenv("PENDRELS_TEST_SCREENS"))
        GTEST_SKIP() << "runs in the child that DesktopScriptTest.PositionsPerDisplay starts";
    NSArray* screens = NSScreen::screens();
    ASSERT_EQ(screens->count(), 2u);
    auto* main = static_cast<NSScreen*>(screens->objectAtIndex(0));
    auto* second = static_cast<NSScreen*>(screens->objectAtIndex(1));
    auto* onMain =
        new NSWindow(NSMakeRect(100, 100, 200, 150), NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
    auto* onSecond =
        new NSWindow(NSMakeRect(1600, 300, 200, 150), NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
    // The model chooses a configuration by the window's screen, so the checks below mean nothing
    // unless each window is on the screen intended for it.
    ASSERT_EQ(onMain->screen(), main);
    ASSERT_EQ(onSecond->screen(), second);

    const std::string folder = makeBundle("Screens", "<key>name</key><string>Screens</string>");
    {
        Owned<TDesktopScript> owned(folder);
        TDesktopScript* model = owned.script;
        model->SetWindowFrame(NSMakeRect(100, 100, 200, 150), onMain);
        ASSERT_EQ(model->GetConfigurations()->Count(), 1);
        // First shown on the second display: it opens where it stands on the
        // main one, in a configuration of its own.
        NSRect frame = model->GetWindowFrame(onSecond);
        EXPECT_TRUE(CGPointEqualToPoint(frame.origin, NSMakePoint(100, 100)));
        ASSERT_EQ(model->GetConfigurations()->Count(), 2);
        auto* added = static_cast<TScreenFrameConfiguration*>(model->GetConfigurations()->GetValue(1));
        EXPECT_EQ(added->GetDisplayID(), NSScreenUtilities::displayID(second));
        // The bounds hold the display's size with a zero origin, not its place at (1440, 100)
        // among the screens.
        EXPECT_TRUE(NSEqualRects(added->GetBounds(), NSMakeRect(0, 0, 1024, 768)));
        // Moved there: only the second display's position changes.
        model->SetWindowFrame(NSMakeRect(1600, 300, 200, 150), onSecond);
        EXPECT_TRUE(CGPointEqualToPoint(model->GetWindowFrame(onMain).origin, NSMakePoint(100, 100)));
        EXPECT_TRUE(CGPointEqualToPoint(model->GetWindowFrame(onSecond).origin, NSMakePoint(1600, 300)));
        // Without a window, the display that holds the frame.
        model->SetWindowFrame(NSMakeRect(1700, 200, 200, 150));
        // The frame spans 1700 to 1900 across and 200 to 350 up, inside the second screen's 1440
        // to 2464 and 100 to 868, so that display's position is the one replaced.
        EXPECT_TRUE(CGPointEqualToPoint(model->GetWindowFrame(onSecond).origin, NSMakePoint(1700, 200)));
        EXPECT_TRUE(CGPointEqualToPoint(model->GetWindowFrame(onMain).origin, NSMakePoint(100, 100)));
        saveBundle(model);
    }
    Owned<TDesktopScript> loaded(folder);
    EXPECT_TRUE(CGPointEqualToPoint(loaded.script->GetWindowFrame(onMain).origin, NSMakePoint(100, 100)));
    EXPECT_TRUE(CGPointEqualToPoint(loaded.script->GetWindowFrame(onSecond).origin, NSMakePoint(1700, 200)));
    // Checked after both frames were read: each display found its saved configuration, and neither
    // reading added another.
    EXPECT_EQ(loaded.script->GetConfigurations()->Count(), 2);
    // Closing releases them.
    onMain->close();
    onSecond->close();
}

TEST(DesktopScriptTest, PositionsPerDisplay)
{
    std::string log;
    const int status = TestEnvironment::runSelfOnTwoScreens("DesktopScriptTwoScreensTest.*", log);
    EXPECT_EQ(status, 0) << log;
    // A skipped test also exits with status 0, so the status alone would pass even if the child
    // had not run the checks.
    EXPECT_EQ(log.find("[  SKIPPED ]"), std::string::npos) << log;
}

TEST(DesktopScriptTest, ConfigurationsArchiveTheirPositionDisplayAndBounds)
{
    TScreenFrameConfiguration* configuration = TScreenFrameConfiguration::Create(static_cast<NSScreen*>(nullptr));
    // With no screen and no position set, the position reads as zero, so this flag is what tells
    // an unset position from a real one at the origin.
    EXPECT_FALSE(configuration->HasDefinedPosition());
    EXPECT_TRUE(CGPointEqualToPoint(configuration->GetPosition(), NSZeroPoint));
    // This identifier is 2147483649, just above the signed 32-bit maximum of 2147483647. An
    // archive that stored it as a signed number and lost the sign bit's meaning would fail here.
    configuration->SetDisplayID(0x80000001u);
    // A fraction and a negative coordinate, so that an archive that rounds or drops the sign is
    // noticed.
    configuration->SetPosition(NSMakePoint(12.5f, -40));
    TArchiver* archive = configuration->CopyArchive();
    auto* decoded = TObjectUnit::AllocateFromArchiveAs<TScreenFrameConfiguration>(archive);
    // The archive is released before the decoded object is read, so that object must not depend on
    // the caller's reference.
    archive->Release();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetDisplayID(), 0x80000001u);
    EXPECT_TRUE(CGPointEqualToPoint(decoded->GetPosition(), NSMakePoint(12.5f, -40)));
    EXPECT_TRUE(decoded->HasDefinedPosition());
    decoded->Release();
    configuration->Release();
}
