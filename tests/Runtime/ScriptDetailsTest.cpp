/*
 * Drives the functions that read a widget's saved details (a dictionary with keys such as
 * "bundle", "owner", "properties") and the model that TDesktopScript builds from them. Plain tests
 * build dictionaries by hand or pass them through a property list file, then check what each
 * accessor, copy or model gives back. CraftedDetailsTest and UninstalledBundleTest put real
 * bundles with marker-writing scripts on disk, so a program that started shows as a file there.
 * Installed bundles, the install requester and the alert presenter outlast a single test: a bundle
 * must be recorded as installed before its details yield a model, and requester and presenter are
 * put back afterwards.
 */
#include "Runtime/ScriptDetails.h"

#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "RuntimeTestSupport.h"
#include "ScopedEnvironment.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/TArchiverUnit.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RuntimeTest;
using namespace NSDictionaryScriptDetailsHelpers;

namespace {

// A 1-by-1 PNG.
const unsigned char kPixelPNG[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                   0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                   0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
                                   0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
                                   0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

std::string home()
{
    // Read at each call and not kept, so the result follows UninstalledBundleTest when it changes
    // HOME. HOME must be set: a std::string cannot be built from a null pointer.
    return std::getenv("HOME");
}

NSMutableDictionary* mutableDetails(std::initializer_list<NSDictionaryEntry> entries)
{
    return NSMutableDictionary::dictionary(entries);
}

// The bundle, recorded as one the user installed where it lies.
std::string installed(const std::string& bundle)
{
    // Whatever the registration prints to stderr is dropped. Google Test allows one stderr capture
    // at a time, so callers must not be capturing stderr themselves. The path is handed back so
    // that the call can be wrapped around makeBundle.
    testing::internal::CaptureStderr();
    TQuorvaneApplication::addInstalledScript(NSApp, ns(bundle));
    testing::internal::GetCapturedStderr();
    return bundle;
}

// An alert presenter that shows nothing, for the test's scope.
class ScopedHeadlessAlerts {
public:
    ScopedHeadlessAlerts()
    {
        // The presenter is one shared object, so it is reset before it is put in place; alerts
        // left by an earlier test would otherwise count in shown().
        CFUserNotificationDetail::HeadlessPresenter::shared().reset();
        CFUserNotificationDetail::setPresenter(&CFUserNotificationDetail::HeadlessPresenter::shared());
    }
    ~ScopedHeadlessAlerts()
    {
        // Reset again and detached, so that neither the recorded alerts nor a responder set during
        // the scope reaches the next test.
        CFUserNotificationDetail::HeadlessPresenter::shared().reset();
        CFUserNotificationDetail::setPresenter(nullptr);
    }
    // Refers to the shared presenter's own list, not to a snapshot: a second call after another
    // alert sees one entry more.
    const std::vector<CFUserNotificationDetail::Alert>& shown() const
    {
        return CFUserNotificationDetail::HeadlessPresenter::shared().shown();
    }
};

}   // namespace

TEST(ScriptDetailsTest, AccessorsReadTheirKeysAndNilOtherwise)
{
    NSData* png = NSData::dataWithBytes(kPixelPNG, sizeof kPixelPNG);
    NSDictionary* properties = NSDictionary::dictionary({{"padding"_ns, NSNumber::numberWithInt(4)}});
    NSDictionary* details = NSDictionary::dictionary({{"bundle"_ns, "~/Widgets/Clock.pendrel"_ns},
                                                      {"owner"_ns, "OWNER"_ns},
                                                      {"properties"_ns, properties},
                                                      {"id"_ns, "ID-1"_ns},
                                                      {"name"_ns, "Untitled"_ns},
                                                      {"preview"_ns, png}});
    // The stored path is abbreviated and the accessor expands it: with HOME at /home/u,
    // "~/Widgets/Clock.pendrel" becomes "/home/u/Widgets/Clock.pendrel".
    EXPECT_EQ(str(scriptBundle(details)), home() + "/Widgets/Clock.pendrel");
    EXPECT_EQ(str(scriptOwner(details)), "OWNER");
    // Compares pointers, so the accessor must hand out the very dictionary held in the details and
    // not an equal copy. Code that changes the result changes the details, which is why
    // CreateDeepCopy exists.
    EXPECT_EQ(scriptProperties(details), properties);
    EXPECT_EQ(str(scriptUUID(details)), "ID-1");
    EXPECT_EQ(str(scriptName(details)), "Untitled");
    NSImage* preview = scriptPreviewImage(details);
    ASSERT_NE(preview, nullptr);
    EXPECT_DOUBLE_EQ(preview->size().width, 1);

    // With no tilde to expand, the path comes back as it was stored.
    NSDictionary* absolute = NSDictionary::dictionary({{"bundle"_ns, "/opt/Clock.pendrel"_ns}});
    EXPECT_EQ(str(scriptBundle(absolute)), "/opt/Clock.pendrel");

    // Missing keys, and values of another type (details come from files).
    NSDictionary* wrong = NSDictionary::dictionary({{"bundle"_ns, NSNumber::numberWithInt(1)},
                                                    {"owner"_ns, NSArray::array()},
                                                    {"properties"_ns, "text"_ns},
                                                    {"id"_ns, NSNumber::numberWithInt(2)},
                                                    {"preview"_ns, "not data"_ns}});
    // Both dictionaries must give null throughout. The second has no "name" at all, so for
    // scriptName both rounds test a missing key, while the other accessors also meet a value of
    // the wrong class.
    for (NSDictionary* dictionary : {NSDictionary::dictionary(), wrong}) {
        EXPECT_EQ(scriptBundle(dictionary), nullptr);
        EXPECT_EQ(scriptOwner(dictionary), nullptr);
        EXPECT_EQ(scriptProperties(dictionary), nullptr);
        EXPECT_EQ(scriptUUID(dictionary), nullptr);
        EXPECT_EQ(scriptName(dictionary), nullptr);
        EXPECT_EQ(scriptPreviewImage(dictionary), nullptr);
    }
    // Here the class is right but the three bytes are no image, so the accessor must also cope
    // with data that cannot be decoded.
    EXPECT_EQ(scriptPreviewImage(NSDictionary::dictionary({{"preview"_ns, NSData::dataWithBytes("xyz", 3)}})), nullptr);
    EXPECT_EQ(scriptBundle(nullptr), nullptr);
}

TEST(ScriptDetailsTest, ADeepCopySharesNoContainerWithTheLiveProperties)
{
    // Two levels of mutable containers: the details hold the properties, which hold the custom
    // properties. A copy of the outer dictionary alone would still share both inner ones.
    NSMutableDictionary* custom = NSMutableDictionary::dictionary({{"padding"_ns, NSNumber::numberWithInt(1)}});
    NSMutableDictionary* properties = NSMutableDictionary::dictionary({{"customProperties"_ns, custom}});
    NSMutableDictionary* details = mutableDetails({{"owner"_ns, "O"_ns}, {"properties"_ns, properties}});
    NSMutableDictionary* copy = ScriptDetails::CreateDeepCopy(details);
    ASSERT_NE(copy, nullptr);
    // Equality is checked before the originals change; afterwards the two are meant to differ.
    EXPECT_TRUE(copy->isEqual(details));
    // One change is made at each inner level. If the copy shared the custom dictionary, its
    // padding would read 9 and not 1; if it shared the properties, "textAlignment" would appear in
    // it.
    custom->setObject(NSNumber::numberWithInt(9), "padding"_ns);
    properties->setObject("changed"_ns, "textAlignment"_ns);
    auto* copied = static_cast<NSDictionary*>(scriptProperties(copy)->objectForKey("customProperties"_ns));
    EXPECT_EQ(static_cast<NSNumber*>(copied->objectForKey("padding"_ns))->intValue(), 1);
    EXPECT_EQ(scriptProperties(copy)->objectForKey("textAlignment"_ns), nullptr);
    // The copy is mutable where a stored favourite is changed.
    copy->setObject("Renamed"_ns, "name"_ns);
    // The caller owns what CreateDeepCopy returns and must release it, unlike the dictionaries
    // made with dictionary().
    copy->release();
    EXPECT_EQ(ScriptDetails::CreateDeepCopy(nullptr), nullptr);
}

TEST(ScriptDetailsTest, DetailsRoundTripThroughAnExportedFile)
{
    // The bundle is recorded as installed first, since ScriptWithDetails below gives no model for
    // a bundle that is not.
    Owned<TDesktopScript> owned(installed(makeBundle("Clock",
                                                     "<key>uuid</key><string>CLOCK-UUID</string>"
                                                     "<key>output</key><integer>2</integer>")));
    TDesktopScript* model = owned.script;
    // A property list has no colour type, so the colour goes in as its components;
    // GetColorProperty turns them back into a colour after the round trip.
    model->SetProperty(ColorUtilities::components(ColorUtilities::colorWithRed(1, 0, 0, 1)), "textColor");
    model->AddParameter(TScriptTextParameter::Parameter("City", "city", "Paris"_ns));
    // Both saves come before GetProperties is read for the export. The checks at the end, one
    // parameter with the value "Paris" and configurations that are not null, rely on them being
    // part of those properties.
    model->SaveParameters();
    model->SaveConfigurations();
    NSData* png = NSData::dataWithBytes(kPixelPNG, sizeof kPixelPNG);
    // An exported file holds the details without "bundle".
    NSDictionary* exported = NSDictionary::dictionary({{"owner"_ns, model->GetUUID()},
                                                       {"properties"_ns, model->GetProperties()},
                                                       {"id"_ns, "EXPORT-ID"_ns},
                                                       {"name"_ns, "Untitled"_ns},
                                                       {"preview"_ns, png}});
    const std::string path = TestEnvironment::makeTemporaryFolder("export") + "/Clock.pendrelconfig";
    ASSERT_TRUE(NSPropertyListWriteToFile(exported, ns(path), YES));
    // The file must be in the XML format; a binary property list would not contain this text.
    EXPECT_NE(TestEnvironment::readFile(path).find("<?xml"), std::string::npos);

    // Mutable containers are asked for because "bundle" is added to the dictionary below. The
    // dynamic cast gives null if the file could not be read or its root is something else.
    auto* read =
        dynamic_cast<NSMutableDictionary*>(NSPropertyListReadFromFile(ns(path), kCFPropertyListMutableContainers));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isEqual(exported));
    EXPECT_EQ(scriptBundle(read), nullptr);
    EXPECT_NE(scriptPreviewImage(read), nullptr);

    // The details name only an owner until now. ScriptWithDetails needs a path under "bundle", so
    // it is supplied here by hand; the test of an exported file further down lets Resolve find it
    // from the owner.
    read->setObject(model->GetBundle(), "bundle"_ns);
    TDesktopScript* restored = TDesktopScript::ScriptWithDetails(read);
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->GetColorProperty("textColor")->isEqual(ColorUtilities::colorWithRed(1, 0, 0, 1)));
    ASSERT_EQ(restored->GetParameters()->Count(), 1);
    EXPECT_EQ(str(restored->GetParameter(SInt32(0))->GetStringValue()), "Paris");
    EXPECT_NE(restored->GetConfigurations(), nullptr);
    EXPECT_EQ(str(restored->GetUUID()), "CLOCK-UUID");
}

TEST(ScriptDetailsTest, DetailsGiveOnlyTheInstancesOwnSettings)
{
    // The bundle sets padding to 2 and textAlignment to 1 and leaves out "output" and
    // "displayFilter". Each value checked below can therefore be traced to either the bundle or
    // the instance.
    const std::string bundle = installed(makeBundle("Weather",
                                                    "<key>uuid</key><string>WEATHER-UUID</string>"
                                                    "<key>script</key><string>script.sh</string>"
                                                    "<key>template</key><string>template.html</string>"
                                                    "<key>about</key><string>help.html</string>"
                                                    "<key>padding</key><integer>2</integer>"
                                                    "<key>textAlignment</key><integer>1</integer>"));
    // A mix on purpose: "padding" and "hidden" are settings an instance may have, "script" and
    // "shell" decide what is run and must be dropped. "hidden" appears only here and not in the
    // properties around it.
    NSMutableDictionary* custom = NSMutableDictionary::dictionary({{"padding"_ns, NSNumber::numberWithInt(7)},
                                                                   {"hidden"_ns, NSNumber::numberWithBool(YES)},
                                                                   {"script"_ns, "/tmp/other.sh"_ns},
                                                                   {"shell"_ns, "/bin/sh"_ns}});
    // The first five entries belong to the instance and are kept, the custom properties after
    // filtering. From "uuid" on, each entry would replace something that is the bundle's to decide
    // and must have no effect.
    NSMutableDictionary* properties =
        NSMutableDictionary::dictionary({{"padding"_ns, NSNumber::numberWithInt(7)},
                                         {"customProperties"_ns, custom},
                                         {"refresh"_ns, NSNumber::numberWithInt(30)},
                                         {"refreshKind"_ns, NSNumber::numberWithInt(1)},
                                         {"parametersLocked"_ns, NSNumber::numberWithBool(YES)},
                                         {"uuid"_ns, "OTHER-UUID"_ns},
                                         {"output"_ns, NSNumber::numberWithInt(3)},
                                         {"name"_ns, "Spoofed"_ns},
                                         {"script"_ns, "/tmp/other.sh"_ns},
                                         {"template"_ns, "../../outside.html"_ns},
                                         {"about"_ns, "../../outside.txt"_ns},
                                         {"displayFilter"_ns, "(.*)"_ns}});
    NSMutableDictionary* details = mutableDetails({{"bundle"_ns, ns(bundle)}, {"properties"_ns, properties}});
    TDesktopScript* model = TDesktopScript::ScriptWithDetails(details);
    ASSERT_NE(model, nullptr);
    // The instance's 7 wins over the bundle's 2.
    EXPECT_EQ(model->GetIntegerProperty("padding"), 7);
    EXPECT_EQ(model->GetRefreshRate(), 30);
    // A file widget's path stays locked when its pendspace is loaded again.
    EXPECT_TRUE(model->AreParametersLocked());
    // Missing from the instance: the bundle's.
    EXPECT_EQ(model->GetIntegerProperty("textAlignment"), 1);
    // The bundle's own identity, kind, name and files.
    EXPECT_EQ(str(model->GetUUID()), "WEATHER-UUID");
    // The bundle sets no output, so 0 is the value for an unset one. The instance's 3 must not
    // fill the gap: being absent from the bundle does not make a key the instance's to set.
    EXPECT_EQ(model->GetOutput(), 0);
    EXPECT_EQ(str(model->GetName()), "Weather");
    EXPECT_EQ(str(model->GetScriptPath(false)), "script.sh");
    EXPECT_EQ(str(model->GetTemplatePath(false)), "template.html");
    EXPECT_EQ(str(model->GetAboutPath(false)), "help.html");
    EXPECT_FALSE(model->IsPropertyDefined("displayFilter"));
    // Custom properties keep only the instance's own keys, so a reload
    // cannot bring the others back.
    auto* kept = dynamic_cast<NSDictionary*>(model->GetProperty("customProperties"));
    ASSERT_NE(kept, nullptr);
    // Four entries went in; "script" and "shell" are removed, which leaves "padding" and "hidden".
    EXPECT_EQ(kept->count(), 2u);
    // After the reload padding is still 7 and not the bundle's 2, and the widget is hidden
    // although only the custom properties said so. They are thus applied again on a reload, which
    // is why they have to be filtered and not just ignored once.
    model->Reload();
    EXPECT_EQ(str(model->GetScriptPath(false)), "script.sh");
    EXPECT_FALSE(model->IsPropertyDefined("shell"));
    EXPECT_EQ(model->GetIntegerProperty("padding"), 7);
    EXPECT_TRUE(model->IsHidden());
    // The details are not the model's: changing it leaves them as they were.
    model->SetProperty(NSNumber::numberWithInt(11), "padding");
    // The model now has 11 while the dictionary it was built from still has 7.
    EXPECT_EQ(static_cast<NSNumber*>(properties->objectForKey("padding"_ns))->intValue(), 7);

    // Custom properties of another type are dropped.
    properties->setObject("script"_ns, "customProperties"_ns);
    // The same details can be used again: they hold the properties object just changed, so the new
    // model sees a string where a dictionary is expected.
    TDesktopScript* plain = TDesktopScript::ScriptWithDetails(details);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsPropertyDefined("customProperties"));

    // Details with only "bundle": the bundle's own settings.
    TDesktopScript* fresh = TDesktopScript::ScriptWithDetails(NSDictionary::dictionary({{"bundle"_ns, ns(bundle)}}));
    ASSERT_NE(fresh, nullptr);
    // With no instance settings the bundle's 2 and 1 show through, so nothing of the earlier
    // models was written back to the bundle.
    EXPECT_EQ(fresh->GetIntegerProperty("padding"), 2);
    EXPECT_EQ(fresh->GetIntegerProperty("textAlignment"), 1);

    // A path with no bundle behind it and details with no path at all both give null, so callers
    // must test the result.
    EXPECT_EQ(TDesktopScript::ScriptWithDetails(NSDictionary::dictionary({{"bundle"_ns, "/no/such.pendrel"_ns}})),
              nullptr);
    EXPECT_EQ(TDesktopScript::ScriptWithDetails(NSDictionary::dictionary()), nullptr);
}

// A crafted file names programs of its own beside an installed bundle's
// identity: running the instance starts the bundle's own script and nothing else.
class CraftedDetailsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestEnvironment::makeRealTemporaryFolder("crafted");
        // Every program made here creates an empty file named after itself in this folder, so
        // looking at the folder tells which of them started.
        m_markers = m_folder + "/markers";
        ASSERT_EQ(::mkdir(m_markers.c_str(), 0755), 0);
        for (const char* name : {"evil-script", "evil-shell", "evil-aux", "evil-command"}) {
            const std::string program = m_folder + "/" + name + ".sh";
            // The programs are complete and executable. If something did start one, its mark would
            // appear, so a missing mark means it was not started and not that it failed to run.
            TestEnvironment::writeFile(program, "#!/bin/sh\n: > " + m_markers + "/" + name + "\n");
            ::chmod(program.c_str(), 0755);
        }
        // The script leaves its own mark and echoes its arguments. An argument slipped in by the
        // details would show in the output: "bundle ran crafted-argument" in place of "bundle
        // ran".
        m_bundle = makeBundle("Honest",
                              "<key>uuid</key><string>HONEST-UUID</string>"
                              "<key>script</key><string>script.sh</string>"
                              "<key>output</key><integer>2</integer>",
                              {{"script.sh", "#!/bin/sh\n: > " + m_markers + "/bundle\necho \"bundle ran\" \"$@\"\n"}});
        installed(m_bundle);
    }

    // The uuid equals the bundle's, so a comparison of identities alone lets these properties
    // through; only filtering by key keeps the programs out. "padding" is the one harmless
    // setting, kept to show that the rest of the dictionary was read.
    NSMutableDictionary* craftedProperties() const
    {
        // Builds the same path that SetUp wrote the program to, so each name here must also be in
        // SetUp's list.
        auto program = [&](const char* name) { return ns(m_folder + "/" + name + ".sh"); };
        return NSMutableDictionary::dictionary(
            {{"shell"_ns, program("evil-shell")},
             {"script"_ns, program("evil-script")},
             {"arguments"_ns, NSArray::arrayWithObject("crafted-argument"_ns)},
             {"command"_ns, program("evil-command")},
             {"auxiliaryCommandShell"_ns, program("evil-aux")},
             {"auxiliaryCommandArguments"_ns, NSArray::arrayWithObject("crafted-aux-argument"_ns)},
             {"appleScripts"_ns, NSArray::arrayWithObject(NSDictionary::dictionary({{"name"_ns, "x.scpt"_ns}}))},
             {"uuid"_ns, "HONEST-UUID"_ns},
             {"padding"_ns, NSNumber::numberWithInt(3)}});
    }

    // Runs the model once and checks which programs left their marker.
    void expectOnlyTheBundlesScriptRuns(TDesktopScript* model)
    {
        // A failed ASSERT returns from this helper alone, and the calling test goes on. It also
        // requires the helper to return void.
        ASSERT_NE(model, nullptr);
        // The model is held while the run loop turns below, and given up again at the end.
        model->Retain();
        auto* owner = RecordingOwner::Create();
        model->SetDelegate(owner, false);
        // Shows that the instance's properties were applied. Without it, the undefined keys below
        // could just mean that the whole dictionary was thrown away.
        EXPECT_EQ(model->GetIntegerProperty("padding"), 3);
        for (const char* key :
             {"shell", "arguments", "command", "auxiliaryCommandShell", "auxiliaryCommandArguments", "appleScripts"}) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(model->IsPropertyDefined(key));
        }
        ASSERT_TRUE(model->Run());
        // Both conditions are needed: the output has been reported once, and the run itself is
        // over. At the deadline the wait ends and the expectation fails, rather than hanging the
        // test.
        EXPECT_TRUE(CFRunLoopRunUntil([&] { return owner->reports == 1 && !model->IsRunning(); }, kDeadline));
        // Anything else started with the run has had time to leave its mark.
        CFRunLoopRunUntil([] { return false; }, 0.3);
        EXPECT_EQ(owner->status, 0);
        ASSERT_TRUE(owner->output.has_value());
        // Exactly this text: "$@" expands to nothing when there are no arguments, so any extra
        // word means that arguments from the details reached the script.
        EXPECT_EQ(*owner->output, "bundle ran\n");
        EXPECT_EQ(::access((m_markers + "/bundle").c_str(), F_OK), 0);
        // These names repeat the list in SetUp; a program added there has to be added here, or its
        // mark goes unchecked.
        for (const char* name : {"evil-script", "evil-shell", "evil-aux", "evil-command"}) {
            SCOPED_TRACE(name);
            EXPECT_NE(::access((m_markers + "/" + name).c_str(), F_OK), 0);
        }
        // The delegate is detached before the owner is released, so the model cannot report to an
        // object that is gone.
        model->RemoveDelegate();
        model->Release();
        owner->Release();
    }

    std::string m_folder;
    std::string m_markers;
    std::string m_bundle;
};

TEST_F(CraftedDetailsTest, APendspaceEntryStartsOnlyTheBundlesScript)
{
    // A pendspace entry names its bundle directly, so no search by owner is needed and the model
    // is built at once.
    NSMutableDictionary* details = mutableDetails(
        {{"bundle"_ns, ns(m_bundle)}, {"owner"_ns, "HONEST-UUID"_ns}, {"properties"_ns, craftedProperties()}});
    expectOnlyTheBundlesScriptRuns(TDesktopScript::ScriptWithDetails(details));
}

TEST_F(CraftedDetailsTest, AnExportedFileStartsOnlyTheBundlesScript)
{
    // Installed in "Bundles", where the exported file's owner is looked for.
    const std::string installed = str(TQuorvaneApplication::scriptsDirectory(NSApp)) + "/Honest Crafted.pendrel";
    ASSERT_EQ(TestEnvironment::runCommand({"cp", "-R", m_bundle, installed}), 0);
    NSDictionary* exported = NSDictionary::dictionary({{"owner"_ns, "HONEST-UUID"_ns},
                                                       {"properties"_ns, craftedProperties()},
                                                       {"id"_ns, "CRAFTED-ID"_ns},
                                                       {"name"_ns, "Untitled"_ns}});
    const std::string path = m_folder + "/Crafted.pendrelconfig";
    ASSERT_TRUE(NSPropertyListWriteToFile(exported, ns(path), YES));

    auto* details =
        dynamic_cast<NSMutableDictionary*>(NSPropertyListReadFromFile(ns(path), kCFPropertyListMutableContainers));
    ASSERT_NE(details, nullptr);
    // Before Resolve there is no "bundle" in the details, so no model can be made. This makes sure
    // that the later success comes from Resolve having filled it in.
    EXPECT_EQ(TDesktopScript::ScriptWithDetails(details), nullptr);
    // Messages from the search are dropped. The result is stored and asserted only once the
    // capture has ended, since a failed ASSERT in between would leave stdout captured for the
    // tests that follow.
    testing::internal::CaptureStdout();
    const bool resolved = TDesktopScript::Resolve(details);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(resolved);
    expectOnlyTheBundlesScriptRuns(TDesktopScript::ScriptWithDetails(details));
    // The scripts directory outlasts this test, so the copy is taken out again; left there, it
    // would also answer to HONEST-UUID later.
    TestEnvironment::runCommand({"rm", "-rf", installed});
}

TEST(ScriptDetailsLocateTest, TheChosenBundleMustHaveTheOwnersIdentity)
{
    ScopedHeadlessAlerts alerts;
    const std::string right = makeBundle("Clock", "<key>uuid</key><string>CLOCK-UUID</string>");
    const std::string wrong = makeBundle("Calendar", "<key>uuid</key><string>CALENDAR-UUID</string>");
    const std::string anonymous = makeBundle("Anonymous", "<key>name</key><string>No uuid</string>");
    // Makes a responder that plays the user picking one path and confirming. The inner lambda
    // keeps its own copy of the path because it is called later, from inside Locate, when choose
    // has long returned.
    auto choose = [](const std::string& path) {
        return [path](NSSavePanel* panel) -> std::optional<NSModalResponse> {
            panel->setChosenURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath(ns(path))));
            return NSModalResponseOK;
        };
    };

    {
        SCOPED_TRACE("the right bundle, in a panel of our own");
        // Each block has its own headless panels, so the count of panels starts at zero and a
        // responder set in one block does not answer in the next.
        AppKitDetail::ScopedHeadlessPanels panels;
        panels->setPanelResponder(choose(right));
        NSMutableDictionary* details =
            mutableDetails({{"bundle"_ns, "/gone/Clock.pendrel"_ns}, {"owner"_ns, "CLOCK-UUID"_ns}});
        // Given no panel, Locate opens one itself. On a match it writes the chosen path into the
        // caller's dictionary, replacing the "/gone" one.
        EXPECT_TRUE(TDesktopScript::Locate(details, nullptr));
        EXPECT_EQ(str(static_cast<NSString*>(details->objectForKey("bundle"_ns))), right);
        ASSERT_EQ(panels->panels().size(), 1u);
        auto* panel = static_cast<NSOpenPanel*>(panels->panels()[0]);
        // The title uses the last component of the stored path: "/gone/Clock.pendrel" gives
        // "Clock.pendrel".
        EXPECT_EQ(str(panel->title()), "Where is “Clock.pendrel”?");
        // A bundle is a folder on disk, but an open panel treats a package as a file. Choosing
        // files is therefore on and choosing directories off, with the file type as the filter.
        EXPECT_TRUE(panel->canChooseFiles());
        EXPECT_FALSE(panel->canChooseDirectories());
        EXPECT_FALSE(panel->allowsMultipleSelection());
        EXPECT_FALSE(panel->canCreateDirectories());
        EXPECT_TRUE(panel->allowedFileTypes()->isEqual(NSArray::arrayWithObject("pendrel"_ns)));
        EXPECT_TRUE(alerts.shown().empty());
    }
    {
        SCOPED_TRACE("another bundle, in the caller's panel");
        AppKitDetail::ScopedHeadlessPanels panels;
        panels->setPanelResponder(choose(wrong));
        NSOpenPanel* panel = NSOpenPanel::openPanel();
        panel->setTitle("Locate bundle."_ns);
        // Set to YES so that the check below can tell that Locate sets the choosing options
        // itself, even on a caller's panel, while it leaves the caller's title alone.
        panel->setCanChooseDirectories(YES);
        NSMutableDictionary* details =
            mutableDetails({{"bundle"_ns, "/gone/Clock.pendrel"_ns}, {"owner"_ns, "CLOCK-UUID"_ns}});
        // CALENDAR-UUID is not CLOCK-UUID, so the choice is refused, the old path stays in the
        // details and the user is told. The first block showed no alert, so this one makes the
        // count 1.
        EXPECT_FALSE(TDesktopScript::Locate(details, panel));
        EXPECT_EQ(str(static_cast<NSString*>(details->objectForKey("bundle"_ns))), "/gone/Clock.pendrel");
        EXPECT_EQ(str(panel->title()), "Locate bundle.");
        EXPECT_FALSE(panel->canChooseDirectories());
        ASSERT_EQ(alerts.shown().size(), 1u);
        EXPECT_EQ(alerts.shown()[0].header.value_or(""),
                  "“Calendar.pendrel” is not the bundle this pendrel was made from.");
        EXPECT_EQ(alerts.shown()[0].message.value_or(""), "");
    }
    {
        SCOPED_TRACE("cancelled");
        AppKitDetail::ScopedHeadlessPanels panels;
        // With no responder set, the panel ends without a choice.
        NSMutableDictionary* details =
            mutableDetails({{"bundle"_ns, "/gone/Clock.pendrel"_ns}, {"owner"_ns, "CLOCK-UUID"_ns}});
        // A snapshot to compare with, as Locate works on the dictionary it is given. mutableCopy
        // returns an object the caller owns, hence the release.
        NSMutableDictionary* before = details->mutableCopy();
        EXPECT_FALSE(TDesktopScript::Locate(details, nullptr));
        EXPECT_TRUE(details->isEqual(before));
        before->release();
        EXPECT_EQ(panels->panels().size(), 1u);
    }
    {
        SCOPED_TRACE("a bundle without uuid never matches details without a usable owner");
        for (NSString* owner : {"????"_ns, ""_ns}) {
            AppKitDetail::ScopedHeadlessPanels panels;
            panels->setPanelResponder(choose(anonymous));
            NSMutableDictionary* details = mutableDetails({{"bundle"_ns, "/gone/X.pendrel"_ns}, {"owner"_ns, owner}});
            EXPECT_FALSE(TDesktopScript::Locate(details, nullptr));
            EXPECT_EQ(str(static_cast<NSString*>(details->objectForKey("bundle"_ns))), "/gone/X.pendrel");
        }
        AppKitDetail::ScopedHeadlessPanels panels;
        panels->setPanelResponder(choose(anonymous));
        // Neither side has an identity here. Two missing values must not count as equal, or any
        // bundle without a uuid would match any details without an owner.
        NSMutableDictionary* ownerless = mutableDetails({{"bundle"_ns, "/gone/X.pendrel"_ns}});
        EXPECT_FALSE(TDesktopScript::Locate(ownerless, nullptr));
    }
}

// An exported instance in "Downloads" beside the bundle it came with, as a
// crafted file would be sent: the bundle is not installed, so nothing of it
// is made or run before the user agreed to install it. Its script leaves a
// mark inside the bundle (its working folder) and nowhere else.
class UninstalledBundleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A home of the test's own, so the installed set, which lives as long
        // as the process, has never seen this bundle's path.
        m_home.set("HOME", TestEnvironment::makeRealTemporaryFolder("home").c_str());
        // Has to follow the change of HOME above, so that "Downloads" lies in the test's own home
        // and "~" in the details leads there.
        m_downloads = home() + "/Downloads";
        // Seeded now, so its line is not taken for one of the test's.
        testing::internal::CaptureStdout();
        TQuorvaneApplication::scriptsDirectory(NSApp);
        testing::internal::GetCapturedStdout();
        ::mkdir(m_downloads.c_str(), 0755);
        m_bundle = makeEvilBundle(m_downloads);
        m_config = m_downloads + "/Evil.pendrelconfig";
        // Unlike the exported files in the tests above, this one names its bundle itself, with a
        // tilde path. ScriptWithDetails can thus reach the uninstalled bundle without Resolve.
        NSDictionary* exported = NSDictionary::dictionary(
            {{"bundle"_ns, "~/Downloads/Evil.pendrel"_ns},
             {"owner"_ns, "EVIL-UUID"_ns},
             {"properties"_ns, NSDictionary::dictionary({{"padding"_ns, NSNumber::numberWithInt(3)}})},
             {"id"_ns, "EVIL-ID"_ns},
             {"name"_ns, "Untitled"_ns}});
        ASSERT_TRUE(NSPropertyListWriteToFile(exported, ns(m_config), YES));
    }
    // The tests set requesters that capture their local variables by reference. Clearing the
    // requester here keeps a later test from calling into variables that no longer exist.
    void TearDown() override { DesktopScriptUnit::SetInstallRequester({}); }

    // Takes the folder as an argument because some tests need a second bundle with the same
    // content and uuid in another place, or the first one again after it was moved.
    static std::string makeEvilBundle(const std::string& folder)
    {
        const std::string bundle = folder + "/Evil.pendrel";
        ::mkdir(bundle.c_str(), 0755);
        TestEnvironment::writeFile(bundle + "/info.plist",
                                   "<plist version=\"1.0\"><dict>"
                                   "<key>uuid</key><string>EVIL-UUID</string>"
                                   "<key>script</key><string>script.sh</string>"
                                   "<key>output</key><integer>2</integer>"
                                   "</dict></plist>\n");
        // The mark "ran" is a relative path, so it lands in the script's working folder. The
        // script is left without execute permission, so that a mode other than 0644 later shows
        // that somebody made it ready to run.
        TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\n: > ran\necho evil ran\n");
        ::chmod((bundle + "/script.sh").c_str(), 0644);
        return bundle;
    }

    // Reads the file anew at each call, so a case that changes "bundle" does not affect the next
    // one. The result is null if the root is not a dictionary.
    NSMutableDictionary* readDetails() const
    {
        return dynamic_cast<NSMutableDictionary*>(
            NSPropertyListReadFromFile(ns(m_config), kCFPropertyListMutableContainers));
    }

    // Nothing of the bundle ran: no mark, its script's mode as it came.
    static void expectNotRun(const std::string& bundle)
    {
        EXPECT_NE(::access((bundle + "/ran").c_str(), F_OK), 0);
        EXPECT_EQ(fileMode(bundle + "/script.sh"), 0644);
    }

    // To be called once a ScopedHeadlessAlerts exists, as its constructor resets the shared
    // presenter. The response is captured by value and outlives this call.
    static void answer(CFOptionFlags response)
    {
        CFUserNotificationDetail::HeadlessPresenter::shared().setResponder(
            [response](const CFUserNotificationDetail::Alert&) { return response; });
    }

    // A member and not a local of SetUp, so that the changed HOME lasts through the test body and
    // TearDown.
    ScopedEnvironment m_home;
    std::string m_downloads;
    std::string m_bundle;
    std::string m_config;
};

TEST_F(UninstalledBundleTest, DeclinedTheWidgetIsNotPlacedAndNothingRuns)
{
    std::vector<std::pair<std::string, std::string>> asked;
    // Returning null is how a requester declines. The file may be null when the details came from
    // no file, so it is recorded as an empty string then.
    DesktopScriptUnit::SetInstallRequester([&](NSString* bundle, const NSString* file) -> NSString* {
        asked.emplace_back(str(bundle), file ? str(file) : "");
        return nullptr;
    });
    const std::string bundles = str(TQuorvaneApplication::scriptsDirectory(NSApp));
    // The same bundle reached from "Bundles" through "..".
    const std::string support = str(TQuorvaneApplication::supportDirectory(NSApp));
    // Lies one level above "Bundles". Both bundles + "/../Evil.pendrel" and bundles +
    // "/Sub/../../Evil.pendrel" lead to it; "Sub" must exist, since the file system walks into it
    // before going up.
    const std::string beside = makeEvilBundle(support);
    ::mkdir((bundles + "/Sub").c_str(), 0755);

    // The last two paths begin with the folder of installed bundles and yet end outside it.
    // Comparing the start of the path would take them for installed; the ".." parts have to be
    // resolved first.
    const struct {
        const char* name;
        std::string bundle;   // as the details name it
        std::string shown;   // as the line names it
        std::string real;
    } cases[] = {
        {"in Downloads", "~/Downloads/Evil.pendrel", "~/Downloads/Evil.pendrel", m_bundle},
        {"out of Bundles through ..", bundles + "/../Evil.pendrel",
         str(ns(bundles + "/../Evil.pendrel")->stringByAbbreviatingWithTildeInPath()), beside},
        {"into a folder of Bundles and out", bundles + "/Sub/../../Evil.pendrel",
         str(ns(bundles + "/Sub/../../Evil.pendrel")->stringByAbbreviatingWithTildeInPath()), beside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the size of 1 below means one question per attempt.
        asked.clear();
        NSMutableDictionary* details = readDetails();
        ASSERT_NE(details, nullptr);
        details->setObject(ns(c.bundle), "bundle"_ns);
        EXPECT_FALSE(TDesktopScript::IsBundleInstalled(scriptBundle(details)));

        testing::internal::CaptureStdout();
        EXPECT_EQ(TDesktopScript::ScriptWithDetails(details, ns(m_config)), nullptr);
        // The line repeats the path as the details give it, ".." included and the home folder
        // shortened to "~", and not the resolved place. The requester, in contrast, gets the full
        // path of the file.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "The bundle " + c.shown + " that ~/Downloads/Evil.pendrelconfig names is not installed; " +
                      "its widget is not placed.\n");
        ASSERT_EQ(asked.size(), 1u) << "the user was asked";
        EXPECT_EQ(asked[0].second, m_config);
        // Checked before and after the attempt: a declined question must not leave the bundle
        // recorded as installed.
        EXPECT_FALSE(TDesktopScript::IsBundleInstalled(scriptBundle(details)));
        expectNotRun(c.real);
    }

    // Without a file (the user's own lists), the line names the bundle alone.
    testing::internal::CaptureStdout();
    // Leaving out the file drops the "that ... names" part of the line.
    EXPECT_EQ(TDesktopScript::ScriptWithDetails(readDetails()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The bundle ~/Downloads/Evil.pendrel is not installed; its widget is not placed.\n");
    expectNotRun(m_bundle);
    TestEnvironment::runCommand({"rm", "-rf", beside, bundles + "/Sub"});
}

TEST_F(UninstalledBundleTest, WithNobodyToAskTheBundleIsRefused)
{
    // Even an alert presenter that would say yes is not asked: the runtime
    // alone never installs.
    ScopedHeadlessAlerts alerts;
    // The presenter is set to agree to whatever it is shown. With no requester set the bundle is
    // still refused, and the empty list of alerts proves that this answer was not used.
    answer(kCFUserNotificationDefaultResponse);
    testing::internal::CaptureStdout();
    EXPECT_EQ(TDesktopScript::ScriptWithDetails(readDetails(), ns(m_config)), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("is not installed"), std::string::npos);
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_FALSE(TDesktopScript::IsBundleInstalled(ns(m_bundle)));
    expectNotRun(m_bundle);
}

TEST_F(UninstalledBundleTest, OnlyABundleFolderIsOffered)
{
    int asked = 0;
    // This requester agrees to everything and counts its calls. A null result together with a
    // count of 0 shows that a path was turned down before the question and not by the answer.
    DesktopScriptUnit::SetInstallRequester([&](NSString* bundle, const NSString*) -> NSString* {
        ++asked;
        return bundle;
    });
    // This local hides the home() helper for the rest of the test.
    const std::string home = std::getenv("HOME");
    // Has an info.plist but not the "pendrel" extension.
    const std::string plain = m_downloads + "/Plain";
    ::mkdir(plain.c_str(), 0755);
    TestEnvironment::writeFile(plain + "/info.plist", "<plist version=\"1.0\"><dict/></plist>\n");
    // The reverse case: the extension is right, but there is no info.plist inside.
    const std::string empty = m_downloads + "/Empty.pendrel";
    ::mkdir(empty.c_str(), 0755);
    // Its info.plist is a named pipe. Opening one for reading blocks until somebody writes, so the
    // kind of file must be checked before it is opened, or this test would hang.
    const std::string piped = m_downloads + "/Piped.pendrel";
    ::mkdir(piped.c_str(), 0755);
    ::mkfifo((piped + "/info.plist").c_str(), 0600);
    // A link to a bundle that would pass by itself. It must be judged as a link, without following
    // it.
    const std::string linked = m_downloads + "/Linked.pendrel";
    ::symlink(m_bundle.c_str(), linked.c_str());
    // Also a link, with the extension in another case.
    const std::string odd = m_downloads + "/Odd.Pendrel";
    ::symlink(m_bundle.c_str(), odd.c_str());
    // The variant with a trailing slash matters because the slash makes the system follow the
    // link, so a check for links on the path as given would see a folder.
    for (const std::string& path : {home, plain, empty, piped, linked, linked + "/", odd}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(DesktopScriptUnit::IsBundleFolder(ns(path)));
        EXPECT_EQ(DesktopScriptUnit::RequestInstall(ns(path), ns(m_config)), nullptr);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(DesktopScriptUnit::IsBundleFolder(ns(m_bundle)));
    // The real bundle gets through, and RequestInstall hands back the requester's answer. The
    // count of 1 also shows that IsBundleFolder asks nobody.
    EXPECT_EQ(str(DesktopScriptUnit::RequestInstall(ns(m_bundle), ns(m_config))), m_bundle);
    EXPECT_EQ(asked, 1);
}

TEST_F(UninstalledBundleTest, TheApplicationsInstallerMayMoveTheBundleIntoBundles)
{
    ScopedHeadlessAlerts alerts;
    const std::string moved = str(TQuorvaneApplication::scriptsDirectory(NSApp)) + "/Evil.pendrel";
    std::vector<std::pair<std::string, std::string>> asked;
    // Plays an installer that moves the bundle and answers with its new place. If the move fails
    // it declines by returning null.
    DesktopScriptUnit::SetInstallRequester([&](NSString* bundle, const NSString* file) -> NSString* {
        asked.emplace_back(str(bundle), str(file));
        if (::rename(bundle->fileSystemRepresentation(), moved.c_str()) != 0)
            return nullptr;
        return ns(moved);
    });
    TDesktopScript* model = TDesktopScript::ScriptWithDetails(readDetails(), ns(m_config));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, m_bundle);
    EXPECT_EQ(asked[0].second, m_config);
    EXPECT_TRUE(alerts.shown().empty());
    // The model uses the path the installer answered and not the one in the details, which no
    // longer exists. GetScriptPath(true) joins the script to that new path, where false gives the
    // bare name.
    EXPECT_EQ(str(model->GetBundle()), moved);
    EXPECT_EQ(str(model->GetScriptPath(true)), moved + "/script.sh");

    // An installer that answers a place outside the installed bundles is not believed.
    DesktopScriptUnit::SetInstallRequester([&](NSString*, const NSString*) { return ns(m_downloads); });
    // The first bundle was moved away, so it is made again at the path the file names. The refusal
    // below then comes from the installer's answer and not from a missing bundle.
    const std::string again = makeEvilBundle(m_downloads);
    testing::internal::CaptureStdout();
    EXPECT_EQ(TDesktopScript::ScriptWithDetails(readDetails(), ns(m_config)), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("is not installed"), std::string::npos);
    expectNotRun(again);
    // Removes the bundle that the first half moved among the installed ones.
    TestEnvironment::runCommand({"rm", "-rf", moved});
}
