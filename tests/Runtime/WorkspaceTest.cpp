/*
 * Checks a pendspace from its creation to its loading, saving, exporting and closing, together
 * with the desktop picture and the list of known pendspaces. A test usually writes an info.plist,
 * makes a workspace object from that folder, loads it or places instances, and then reads back the
 * file, the order of instances or the printed lines. Instances start scripts in the background, so
 * settle has to come before checks that depend on them. One workspace at a time is active for the
 * whole process, and the fixture closes it after each test. The last part kills a child process in
 * the middle of saves and inspects the file left behind.
 */
#include "Runtime/Workspace.h"

#include "FakeDesktopSettings.h"
#include "InstanceTestSupport.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptDetails.h"
#include "Units/Cocoa/CocoaLocalizedStrings.h"
#include "Units/Cocoa/NSStringPathUtilities.h"

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace RuntimeTest;
namespace fs = std::filesystem;

namespace {

// Counts the notifications of one name on the default centre.
class WorkspaceTestCounter : public NSObject {
    NS_DECLARE_CLASS(WorkspaceTestCounter, NSObject)
public:
    // A null object registers for the notification whoever posts it.
    explicit WorkspaceTestCounter(NSString* name)
    {
        NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("seen:"), name, nullptr);
    }
    void seen(NSNotification*) { ++count; }
    // Has to come before the last release, so that the centre does not call an observer that is
    // gone.
    void stop() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
    int count = 0;
};
// Connects the selector "seen:" to the method. The text must match the one given to addObserver,
// or the notification would not reach it.
NS_DEFINE_CLASS(WorkspaceTestCounter, NSObject, NS_METHOD(WorkspaceTestCounter, "seen:", seen))

struct ScopedCounter {
    // Takes over the reference from new; the destructor ends the observation first and releases
    // afterwards.
    explicit ScopedCounter(NSString* name) : counter(new WorkspaceTestCounter(name)) {}
    ~ScopedCounter()
    {
        counter->stop();
        counter->release();
    }
    int count() const { return counter->count; }
    WorkspaceTestCounter* counter;
};

// What the call printed on standard output.
std::string printedBy(const std::function<void()>& call)
{
    // Google Test allows one capture of a stream at a time, so calls to this helper, and to
    // quietly, which uses it, must not be nested.
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

// Swallows both streams, for calls whose messages are not what the test is about. It must not wrap
// a call that captures one of them itself.
void quietly(const std::function<void()>& call)
{
    testing::internal::CaptureStderr();
    printedBy(call);
    testing::internal::GetCapturedStderr();
}

// Registers the bundle with the application, so that loading it raises no question, and returns
// the same path so that it can wrap the call that makes the bundle.
std::string installed(const std::string& bundle)
{
    testing::internal::CaptureStderr();
    TQuorvaneApplication::addInstalledScript(NSApp, ns(bundle));
    testing::internal::GetCapturedStderr();
    return bundle;
}

// The data is autoreleased, so callers put it straight into a dictionary without releasing it.
NSData* jpegOf(int width, int height, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return NSAutorelease(new NSData(bytes.constData(), NSUInteger(bytes.size())));
}

void writePicture(const std::string& path, QColor color)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    image.save(QString::fromStdString(path), "PNG");
}

// Null when the file is missing, cannot be parsed or has another type at its root. The containers
// are mutable, so a test can change an entry and write the dictionary back.
NSMutableDictionary* readInfo(const std::string& folder)
{
    return dynamic_cast<NSMutableDictionary*>(static_cast<NSObject*>(
        NSPropertyListReadFromFile(ns(folder + "/info.plist"), kCFPropertyListMutableContainers)));
}

// An existing folder is fine, since the result of mkdir is not looked at, but the parent folder
// has to be there. The assertion leaves this helper alone and not the calling test, which would go
// on.
void writeInfo(const std::string& folder, NSDictionary* info)
{
    ::mkdir(folder.c_str(), 0755);
    ASSERT_TRUE(NSPropertyListWriteToFile(info, ns(folder + "/info.plist"), YES));
}

// The index has to be below the current count; indices shift as soon as an instance is unloaded or
// moved.
TScriptInstance* instanceAt(TWorkspace* workspace, SInt32 index)
{
    return dynamic_cast<TScriptInstance*>(static_cast<TObject*>(workspace->GetInstances()->GetValue(index)));
}

// Names come in the order of the instance list, so comparing the vector checks the order as well
// as the members.
std::vector<std::string> bundlesOf(TWorkspace* workspace)
{
    std::vector<std::string> names;
    for (SInt32 i = 0; i < workspace->GetInstances()->Count(); ++i)
        names.push_back(str(instanceAt(workspace, i)->GetBundle()->lastPathComponent()));
    return names;
}

// An instance without a script counts as idle. Instances still waiting to be started are not in
// this list, which is why settle looks at the pending count too.
bool allIdle(TWorkspace* workspace)
{
    for (SInt32 i = 0; i < workspace->GetInstances()->Count(); ++i)
        if (TDesktopScript* script = instanceAt(workspace, i)->GetScript(); script && script->IsRunning())
            return false;
    return true;
}

// Null for a null dictionary and for one without an array of instances, so it can be put directly
// around readInfo.
NSArray* entriesOf(NSDictionary* info)
{
    return info ? dynamic_cast<NSArray*>(info->objectForKey("instances"_ns)) : nullptr;
}

// Alerts of the object model (questions) shown to nobody, answered as told.
class ScopedHeadlessAlerts {
public:
    ScopedHeadlessAlerts()
    {
        // The presenter is shared by the whole process, so answers and alerts from an earlier test
        // are cleared before it is put in place.
        CFUserNotificationDetail::HeadlessPresenter::shared().reset();
        CFUserNotificationDetail::setPresenter(&CFUserNotificationDetail::HeadlessPresenter::shared());
    }
    ~ScopedHeadlessAlerts()
    {
        CFUserNotificationDetail::HeadlessPresenter::shared().reset();
        CFUserNotificationDetail::setPresenter(nullptr);
    }
    // Stays in force for later questions until it is called again.
    void answer(CFOptionFlags response)
    {
        CFUserNotificationDetail::HeadlessPresenter::shared().setResponder(
            [response](const CFUserNotificationDetail::Alert&) { return response; });
    }
    // Alerts add up over the test, so a check for "no further question" compares the size with the
    // number reached before.
    const std::vector<CFUserNotificationDetail::Alert>& shown() const
    {
        return CFUserNotificationDetail::HeadlessPresenter::shared().shown();
    }
};

// Each test: a desktop of its own (no real one is touched), alerts and
// panels shown to nobody, and no pendspace active before or after.
class WorkspaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Preferences and defaults outlive a single test, so values left by an earlier one are
        // removed before the test starts as well as after it.
        for (const char* key : {"editingModeEnabled", "askChangeDesktopPicture"})
            TApplication::Prefs()->RemoveValue(key);
        // "workspace" holds the path of the active pendspace and "workspaces" the list of known
        // ones.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey("workspace"_ns);
        NSUserDefaults::standardUserDefaults()->removeObjectForKey("workspaces"_ns);
        // This mark says that the user has agreed to a changed picture once. Left set, it would
        // keep the question from being asked.
        WorkspaceUnit::SetDesktopPictureChanged(false);
        // Seeded now, so its line is not taken for one of the test's.
        printedBy([] { TQuorvaneApplication::scriptsDirectory(NSApp); });
        printedBy([] { TQuorvaneApplication::workspacesDirectory(NSApp); });
    }
    void TearDown() override
    {
        // Objects autoreleased while closing go at the end of this function, when the fixture's
        // substitutes for desktop, alerts and panels are still in place.
        NSAutoreleaseScope pool;
        // The active pendspace is closed before the references below are released, because it may
        // be one of them.
        quietly([] {
            if (TWorkspace* active = TWorkspace::SharedWorkspace())
                active->Close();
        });
        for (TWorkspace* workspace : m_made)
            workspace->Release();
        for (const std::string& path : m_removed)
            TestEnvironment::runCommand({"rm", "-rf", path});
        for (const char* key : {"editingModeEnabled", "askChangeDesktopPicture"})
            TApplication::Prefs()->RemoveValue(key);
    }

    // Makes the parent folder but not the pendspace itself, so a test chooses whether the
    // workspace finds its folder or has to create it.
    std::string pendspacePath(const std::string& name)
    {
        return TestEnvironment::makeRealTemporaryFolder("pendspaces") + "/" + name + ".pendspace";
    }
    // The reference from Create is kept in m_made and released in TearDown. A test must not
    // release the object it gets here; those that call TWorkspace::Create themselves do.
    TWorkspace* make(const std::string& path)
    {
        TWorkspace* made = nullptr;
        printedBy([&] { made = TWorkspace::Create(ns(path)); });
        m_made.push_back(made);
        return made;
    }
    // Loading also makes the workspace active when it succeeds, and closes the one that was active
    // before.
    bool load(TWorkspace* workspace)
    {
        bool loaded = false;
        quietly([&] { loaded = workspace->Load(); });
        return loaded;
    }
    // The instance starts its script in the background, so checks on its result have to wait for
    // settle.
    TScriptInstanceProtocol* place(TWorkspace* workspace, const std::string& bundle)
    {
        TScriptInstanceProtocol* placed = nullptr;
        printedBy([&] { placed = workspace->Instantiate(ns(bundle)); });
        return placed;
    }
    // A bundle in the "Bundles" folder, removed after the test.
    std::string inBundles(const std::string& name, const std::string& keys)
    {
        const std::string made = makeScriptBundle(name, "echo " + name, keys);
        const std::string path = str(TQuorvaneApplication::scriptsDirectory(NSApp)) + "/" + name + ".pendrel";
        TestEnvironment::runCommand({"mv", made, path});
        m_removed.push_back(path);
        return path;
    }
    // Runs the event loop until no entry waits to be started and no script runs. False means that
    // the deadline passed first, so callers assert on it.
    bool settle(TWorkspace* workspace)
    {
        return CFRunLoopRunUntil([&] { return workspace->GetPendingCount() == 0 && allIdle(workspace); }, kDeadline);
    }

    // These four members replace the desktop settings, questions, panels and preferences. They
    // live until after TearDown, so closing a workspace there still meets the substitutes and not
    // the real ones.
    FakeDesktopSettings desktop;
    ScopedHeadlessAlerts alerts;
    AppKitDetail::ScopedHeadlessPanels panels;
    ScopedPreferences preferences;

private:
    // One owned reference for each object that make returned.
    std::vector<TWorkspace*> m_made;
    // Bundles put into the application's own folder, which a temporary folder's removal would not
    // cover.
    std::vector<std::string> m_removed;
};

}   // namespace

TEST_F(WorkspaceTest, ANewFolderIsMadeAndExportWritesTheDesktopInstances)
{
    const std::string path = pendspacePath("Home");
    TWorkspace* workspace = nullptr;
    // The folder does not exist yet, so Create makes it with an empty dictionary and says so. The
    // name comes from the folder without its ending.
    EXPECT_EQ(printedBy([&] { workspace = TWorkspace::Create(ns(path)); }),
              "Created workspace bundle at " + path + "\n");
    ASSERT_NE(readInfo(path), nullptr);
    EXPECT_EQ(readInfo(path)->count(), 0U);
    EXPECT_EQ(str(workspace->GetName()), "Home");
    // Made directly by Create and not through make, so the reference is given up here. The file is
    // then rewritten and read by a new object.
    workspace->Release();

    // The file as the user's own, with a key the system does not write.
    NSData* oldPreview = jpegOf(8, 6);
    writeInfo(path, NSDictionary::dictionary({{"note"_ns, "keep me"_ns}, {"preview"_ns, oldPreview}}));
    workspace = make(path);
    const std::string bundle = installed(makeScriptBundle("Exported", "echo exported"));
    place(workspace, bundle);
    place(workspace, bundle);
    // The third is shown elsewhere (as the script bar shows its own).
    auto* elsewhere = dynamic_cast<TScriptInstance*>(place(workspace, bundle));
    // Three instances of one bundle are now placed. Giving this one another delegate takes it off
    // the desktop, so two entries are expected in the file below.
    ASSERT_NE(elsewhere, nullptr);
    auto* host = new RecordingHost;
    elsewhere->SetDelegate(host);
    host->release();
    ASSERT_TRUE(settle(workspace));

    // Created after the instances have settled, so the count covers the saves and exports alone.
    ScopedCounter saved(TWorkspaceWorkspacesChangedNotification);
    preferences.set("editingModeEnabled", true);
    // A save starts from the dictionary that was read, which is how a key the program does not
    // know, such as "note", survives it.
    workspace->Save();
    EXPECT_EQ(saved.count(), 1);
    NSMutableDictionary* info = readInfo(path);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->objectForKey("note"_ns)->isEqual("keep me"_ns));
    // In edit mode the old preview stays.
    EXPECT_TRUE(info->objectForKey("preview"_ns)->isEqual(oldPreview));
    NSArray* entries = entriesOf(info);
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->count(), 2U);
    for (NSUInteger i = 0; i < entries->count(); ++i) {
        SCOPED_TRACE(i);
        auto* entry = static_cast<NSDictionary*>(entries->objectAtIndex(i));
        // The same bundle twice gives two separate entries; instances are not merged by their
        // bundle.
        EXPECT_EQ(str(NSDictionaryScriptDetailsHelpers::scriptBundle(entry)), bundle);
        for (const char* key : {"owner", "properties", "id", "name"})
            EXPECT_NE(entry->objectForKey(ns(key)), nullptr) << key;
        EXPECT_EQ(entry->objectForKey("preview"_ns), nullptr);
    }

    // Exported to a new folder: made, with this dictionary.
    const std::string copy = TestEnvironment::makeRealTemporaryFolder("exports") + "/deeper/Copy.pendspace";
    // Neither the folder "deeper" nor the pendspace exists, and the export creates both.
    workspace->Export(ns(copy));
    EXPECT_EQ(saved.count(), 2);
    ASSERT_NE(readInfo(copy), nullptr);
    EXPECT_EQ(entriesOf(readInfo(copy))->count(), 2U);
    EXPECT_TRUE(readInfo(copy)->objectForKey("note"_ns)->isEqual("keep me"_ns));
    // Exported over another pendspace: its file becomes this one's.
    const std::string other = pendspacePath("Other");
    writeInfo(other, NSDictionary::dictionary({{"theirs"_ns, "gone"_ns}}));
    workspace->Export(ns(other));
    // An export replaces the file that was there and does not merge with it: the foreign key is
    // gone and the two entries are this workspace's.
    EXPECT_EQ(readInfo(other)->objectForKey("theirs"_ns), nullptr);
    EXPECT_EQ(entriesOf(readInfo(other))->count(), 2U);
    // A place that cannot take it: a line, no notification.
    const std::string plainFile = TestEnvironment::makeRealTemporaryFolder("plain") + "/file";
    TestEnvironment::writeFile(plainFile, "x");
    EXPECT_EQ(saved.count(), 3);
    // The target is a plain file, so no info.plist can be made beneath it. The failure is printed,
    // and the count stays at 3 because nothing changed on disk.
    EXPECT_EQ(printedBy([&] { workspace->Export(ns(plainFile)); }), "failed to save workspace: " + plainFile + "\n");
    EXPECT_EQ(saved.count(), 3);

    // With no instance left the preview goes.
    quietly([&] {
        // Unloading shortens the list, so the first instance is taken until none is left; counting
        // an index upwards would skip every second one.
        while (workspace->GetInstances()->Count() > 0)
            workspace->Unload(instanceAt(workspace, 0));
    });
    workspace->Save();
    // Edit mode is still on here. The preview goes nevertheless, because there is no instance left
    // for it to show.
    EXPECT_EQ(readInfo(path)->objectForKey("preview"_ns), nullptr);
    EXPECT_EQ(entriesOf(readInfo(path))->count(), 0U);
    EXPECT_TRUE(readInfo(path)->objectForKey("note"_ns)->isEqual("keep me"_ns));
}

// The desktop picture is written as a bare name when it lies in the
// pendspace's folder (so it is found again after the folder moves), else
// as its path; its options as a property list holds them.
TEST_F(WorkspaceTest, ExportNamesTheDesktopPictureByWhereItLies)
{
    const std::string path = pendspacePath("Pictured");
    TWorkspace* workspace = make(path);
    writePicture(path + "/inside.png", Qt::red);
    const std::string outside = TestEnvironment::makeRealTemporaryFolder("pictures") + "/outside.png";
    writePicture(outside, Qt::blue);
    // The fake stores values in the quoted form of the desktop's own settings tool, so the inner
    // quotation marks belong to the value.
    desktop.values["org.gnome.desktop.background primary-color"] = "'#00ff00'";

    desktop.setPicture(path + "/inside.png", "centered");
    workspace->Save();
    NSMutableDictionary* info = readInfo(path);
    // The picture lies in the pendspace's folder, so "inside.png" is written and not the full
    // path.
    EXPECT_TRUE(info->objectForKey("desktopPicture"_ns)->isEqual("inside.png"_ns));
    auto* options = dynamic_cast<NSDictionary*>(info->objectForKey("desktopPictureOptions"_ns));
    ASSERT_NE(options, nullptr);
    // The desktop's word "centered" is stored as the scaling number 2.
    EXPECT_TRUE(options->objectForKey(NSWorkspaceDesktopImageScalingKey)->isEqual(NSNumber::numberWithInt(2)));
    // A property list has no type for colours, so the fill colour is stored as an array of four
    // elements.
    auto* fill = dynamic_cast<NSArray*>(options->objectForKey(NSWorkspaceDesktopImageFillColorKey));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->count(), 4U);

    desktop.setPicture(outside);
    workspace->Save();
    // This picture lies elsewhere, and a bare name would not be found again, so the whole path is
    // kept.
    EXPECT_TRUE(readInfo(path)->objectForKey("desktopPicture"_ns)->isEqual(ns(outside)));

    // No picture: both keys keep what they held.
    desktop.values.clear();
    // With no picture to read, the save leaves the two keys alone. Removing them would lose the
    // picture of the pendspace for a desktop that shows none at the moment.
    workspace->Save();
    EXPECT_TRUE(readInfo(path)->objectForKey("desktopPicture"_ns)->isEqual(ns(outside)));
    EXPECT_NE(readInfo(path)->objectForKey("desktopPictureOptions"_ns), nullptr);

    // The bare name is found in the folder wherever it is now.
    const std::string moved = TestEnvironment::makeRealTemporaryFolder("moved") + "/Pictured.pendspace";
    NSMutableDictionary* withName = readInfo(path);
    // Puts the bare name back by hand, while the options beside it remain those saved with
    // outside.png.
    withName->setObject("inside.png"_ns, "desktopPicture"_ns);
    writeInfo(path, withName);
    ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
    // Shows a picture other than the stored one, so that activating has something to change.
    desktop.setPicture(outside);
    TWorkspace* again = make(moved);
    EXPECT_EQ(printedBy([&] { again->Activate(); }),
              "Restored desktop picture to inside.png\nActivate workspace: Pictured.pendspace\n");
    // The bare name was joined to the folder's new place, although the file was written while the
    // folder was somewhere else.
    EXPECT_EQ(desktop.values["org.gnome.desktop.background picture-uri"], "'file://" + moved + "/inside.png'");
    // With the options of the last save that saw a picture.
    EXPECT_EQ(desktop.values["org.gnome.desktop.background picture-options"], "'zoom'");
    // Clearing the desktop's values wiped this colour earlier; it returns from the stored fill
    // colour.
    EXPECT_EQ(desktop.values["org.gnome.desktop.background primary-color"], "'#00ff00'");
}

TEST_F(WorkspaceTest, ThePictureQuestionIsAskedUntilTheFirstYes)
{
    const std::string first = pendspacePath("First");
    const std::string second = pendspacePath("Second");
    // The first pendspace names its picture by a bare name and the second by a full path, so both
    // forms go through activation.
    writeInfo(first, NSDictionary::dictionary({{"desktopPicture"_ns, "first.png"_ns}}));
    writePicture(first + "/first.png", Qt::red);
    const std::string secondPicture = TestEnvironment::makeRealTemporaryFolder("pictures") + "/second.png";
    writePicture(secondPicture, Qt::blue);
    writeInfo(second, NSDictionary::dictionary({{"desktopPicture"_ns, ns(secondPicture)}}));
    const std::string before = TestEnvironment::makeRealTemporaryFolder("pictures") + "/before.png";
    writePicture(before, Qt::gray);
    // A third picture, belonging to neither pendspace, so a change is visible whichever one is
    // activated.
    desktop.setPicture(before);
    preferences.set("askChangeDesktopPicture", true);
    TWorkspace* a = make(first);
    TWorkspace* b = make(second);
    // Looks the value up at each call, so it shows the desktop as it is then and not as it was
    // when the lambda was made.
    auto picture = [&] { return desktop.values["org.gnome.desktop.background picture-uri"]; };
    const std::string beforeValue = picture();

    ScopedCounter activated(TWorkspaceActiveWorkspaceChangedNotification);
    // The alternate response is the No of the question and the default response the Yes.
    alerts.answer(kCFUserNotificationAlternateResponse);
    // The picture and the activation are separate: after a No the workspace still becomes active,
    // and only the line about the picture is missing.
    EXPECT_EQ(printedBy([&] { a->Activate(); }), "Activate workspace: First.pendspace\n");
    ASSERT_EQ(alerts.shown().size(), 1U);
    EXPECT_EQ(alerts.shown()[0].header.value_or(""), "Change the desktop picture to the one of “First.pendspace”?");
    EXPECT_EQ(picture(), beforeValue) << "a no keeps the picture";
    EXPECT_EQ(activated.count(), 1);
    EXPECT_TRUE(a->IsActive());
    // The active pendspace's path is stored in the user's defaults, also after a No.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->stringForKey("workspace"_ns)->isEqual(ns(first)));

    // A no is not remembered: asked again, and a yes changes it.
    alerts.answer(kCFUserNotificationDefaultResponse);
    EXPECT_EQ(printedBy([&] { a->Activate(); }),
              "Restored desktop picture to first.png\nActivate workspace: First.pendspace\n");
    EXPECT_EQ(alerts.shown().size(), 2U);
    EXPECT_NE(picture(), beforeValue);
    // The Yes sets this mark, and the mark is what silences the question from here on.
    EXPECT_TRUE(WorkspaceUnit::DesktopPictureChanged());

    // From then on, no question.
    alerts.answer(kCFUserNotificationAlternateResponse);
    // The prepared answer is a No, so a question asked by mistake would keep the old picture and
    // be noticed twice over.
    EXPECT_EQ(printedBy([&] { b->Activate(); }),
              "Restored desktop picture to second.png\nActivate workspace: Second.pendspace\n");
    EXPECT_EQ(alerts.shown().size(), 2U);
    // The picture it already shows: nothing asked, set or said.
    const size_t commands = desktop.sets().size();
    EXPECT_EQ(printedBy([&] { b->Activate(); }), "Activate workspace: Second.pendspace\n");
    EXPECT_EQ(desktop.sets().size(), commands);

    // With the question off, never asked.
    WorkspaceUnit::SetDesktopPictureChanged(false);
    // With the mark cleared just above, the preference alone keeps the question away.
    preferences.set("askChangeDesktopPicture", false);
    EXPECT_EQ(printedBy([&] { a->Activate(); }),
              "Restored desktop picture to first.png\nActivate workspace: First.pendspace\n");
    EXPECT_EQ(alerts.shown().size(), 2U);
    // There were five calls to Activate, including the one after a No and the one on a workspace
    // that was already active, and each posted the notification.
    EXPECT_EQ(activated.count(), 5);
}

TEST_F(WorkspaceTest, LoadingRepairsEntriesWhoseBundleMoved)
{
    const std::string path = pendspacePath("Repaired");
    ::mkdir(path.c_str(), 0755);
    // Moved into the pendspace's folder (and installed there).
    const std::string movedSource = makeScriptBundle("Moved", "echo moved");
    // The bundle carries no uuid key, so it is matched by its file name in the pendspace's folder,
    // not by the entry's owner.
    const std::string moved = path + "/Moved.pendrel";
    TestEnvironment::runCommand({"mv", movedSource, moved});
    installed(moved);
    // Reinstalled in "Bundles" under the same identity.
    const std::string reinstalled = inBundles("Reinstalled", "<key>uuid</key><string>REINSTALLED-UUID</string>");
    // Chosen by the user in the panel.
    const std::string chosen =
        installed(makeScriptBundle("Chosen", "echo chosen", "<key>uuid</key><string>CHOSEN-UUID</string>"));
    // The bundle paths under /gone do not exist, so each entry has to be repaired or left out. The
    // owner is the identity to search by.
    auto entry = [](const char* bundle, const char* owner) {
        return NSDictionary::dictionary({{"bundle"_ns, ns(bundle)}, {"owner"_ns, ns(owner)}});
    };
    writeInfo(
        path,
        NSDictionary::dictionary({{"instances"_ns,
                                   NSArray::arrayWithObjects({entry("/gone/Moved.pendrel", "MOVED-UUID"),
                                                              entry("/gone/Lost.pendrel", "LOST-UUID"),
                                                              entry("/gone/Reinstalled.pendrel", "REINSTALLED-UUID"),
                                                              entry("/gone/Chosen.pendrel", "CHOSEN-UUID")})}}));
    std::vector<std::string> messages;
    // Called once for each panel. It records the message and cancels, except for Chosen.pendrel,
    // for which it picks the bundle prepared above.
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        messages.push_back(str(panel->message()));
        EXPECT_EQ(str(panel->title()), "Locate bundle.");
        if (messages.back().find("Chosen.pendrel") == std::string::npos)
            return NSModalResponseCancel;
        panel->setChosenURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath(ns(chosen))));
        return NSModalResponseOK;
    });

    TWorkspace* workspace = make(path);
    std::string printed;
    testing::internal::CaptureStderr();
    // Loads directly instead of through load, because the printed lines are checked one by one.
    printed = printedBy([&] { EXPECT_TRUE(workspace->Load()); });
    testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Loading workspace: Repaired\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Script Moved.pendrel was resolved to workspace bundle.\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Resolved Reinstalled.pendrel to " +
                           str(ns(reinstalled)->stringByAbbreviatingWithTildeInPath()) + "\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("skipping /gone/Lost.pendrel\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Activate workspace: Repaired.pendspace\n"), std::string::npos) << printed;
    // Four entries, two panels: the moved and the reinstalled bundle were found without asking.
    // What remains is Lost, cancelled, and Chosen, answered with a file.
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0],
              str(CocoaUtilities::NSLocalizedString("LoadInstanceError"_ns, {"Lost.pendrel"_ns, "Lost.pendrel"_ns})));
    EXPECT_TRUE(alerts.shown().empty()) << "nothing installed was asked about";
    // The repaired entries keep the order of the file, and the cancelled one leaves no gap.
    EXPECT_EQ(bundlesOf(workspace),
              (std::vector<std::string>{"Moved.pendrel", "Reinstalled.pendrel", "Chosen.pendrel"}));
    EXPECT_TRUE(workspace->IsActive());
    ASSERT_TRUE(settle(workspace));
    // The entry left out is no longer in the file after the next save.
    workspace->Save();
    // Saving writes the instances that exist now, so three of the four entries come back and the
    // user is not asked about the lost one again.
    EXPECT_EQ(entriesOf(readInfo(path))->count(), 3U);
}

TEST_F(WorkspaceTest, MovingAtTheEndsChangesNothing)
{
    TWorkspace* workspace = make(pendspacePath("Stack"));
    // The window's commands further down act on the active workspace, so this one has to be active
    // first.
    quietly([&] { workspace->Activate(); });
    const std::string bundle = installed(makeScriptBundle("Stacked", "echo stacked"));
    TScriptInstanceProtocol* bottom = place(workspace, bundle);
    TScriptInstanceProtocol* middle = place(workspace, bundle);
    TScriptInstanceProtocol* top = place(workspace, bundle);
    ASSERT_TRUE(settle(workspace));
    // The list runs from the bottom of the stack to its top, so the last element is the instance
    // in front.
    auto order = [&] {
        std::vector<TScriptInstanceProtocol*> seen;
        for (SInt32 i = 0; i < workspace->GetInstances()->Count(); ++i)
            seen.push_back(instanceAt(workspace, i));
        return seen;
    };
    ScopedCounter changed(TScriptInstancesChangedNotification);
    // Both calls ask for a step beyond the end of the list. The order stays, and no notification
    // is posted either, so listeners do not refresh for nothing.
    workspace->MoveBehind(bottom);
    workspace->MoveForward(top);
    EXPECT_EQ(order(), (std::vector<TScriptInstanceProtocol*>{bottom, middle, top}));
    EXPECT_EQ(changed.count(), 0);
    // One step swaps two neighbours: bottom, middle, top becomes middle, bottom, top.
    workspace->MoveForward(bottom);
    EXPECT_EQ(order(), (std::vector<TScriptInstanceProtocol*>{middle, bottom, top}));
    EXPECT_EQ(changed.count(), 1);
    // From middle, bottom, top, moving top one step back gives middle, top, bottom.
    workspace->MoveBehind(top);
    EXPECT_EQ(order(), (std::vector<TScriptInstanceProtocol*>{middle, top, bottom}));
    EXPECT_EQ(changed.count(), 2);

    // The window's own commands reach the active pendspace.
    auto* controller = dynamic_cast<TDesktopWindowController*>(static_cast<NSObject*>(middle->GetDelegate()));
    ASSERT_NE(controller, nullptr);
    // The list is middle, top, bottom at this point, so one step forward for the middle window
    // gives top, middle, bottom.
    controller->moveForward(nullptr);
    EXPECT_EQ(order(), (std::vector<TScriptInstanceProtocol*>{top, middle, bottom}));
    // Closing a window unloads its instance from the pendspace.
    quietly([&] { controller->close(); });
    // Closing the window took its instance out of the list, and the two others kept their order.
    EXPECT_EQ(order(), (std::vector<TScriptInstanceProtocol*>{top, bottom}));
}

TEST_F(WorkspaceTest, TheDisplayNameCarriesTheScreenSizeOfThePreview)
{
    // The screen size is four times the preview's: 360 by 225 gives 1440 by 900, and 257 by 191
    // gives 1028 by 764. Without a preview the size is zero and the name stands without brackets.
    const struct {
        const char* name;
        int width;
        int height;
        const char* shown;
        NSSize size;
    } cases[] = {
        {"Laptop", 360, 225, "Laptop (1440x900)", {1440, 900}},
        {"Odd", 257, 191, "Odd (1028x764)", {1028, 764}},
        {"Plain", 0, 0, "Plain", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pendspacePath(c.name);
        writeInfo(path,
                  c.width ? NSDictionary::dictionary({{"preview"_ns, jpegOf(c.width, c.height)}})
                          : NSDictionary::dictionary());
        TWorkspace* workspace = make(path);
        EXPECT_EQ(str(workspace->GetDisplayName()), c.shown);
        EXPECT_EQ(workspace->GetDisplaySize().width, c.size.width);
        EXPECT_EQ(workspace->GetDisplaySize().height, c.size.height);
        EXPECT_EQ(workspace->GetPreviewImage() != nullptr, c.width != 0);
    }
}

TEST_F(WorkspaceTest, TheKnownPendspacesListKeepsDuplicates)
{
    EXPECT_EQ(TWorkspace::Favorites()->count(), 0U);
    // Removing from a list that was never stored must not store an empty one, which the next line
    // checks.
    TWorkspace::RemoveFavorite("/a.pendspace"_ns);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("workspaces"_ns), nullptr);
    TWorkspace::AddFavorite("/a.pendspace"_ns);
    TWorkspace::AddFavorite("/b.pendspace"_ns);
    // Adding does not look for the same path first, so it is listed twice, in the order of the
    // calls.
    TWorkspace::AddFavorite("/a.pendspace"_ns);
    EXPECT_TRUE(TWorkspace::Favorites()->isEqual(
        NSArray::arrayWithObjects({"/a.pendspace"_ns, "/b.pendspace"_ns, "/a.pendspace"_ns})));
    // Removing takes out both equal entries, not just the first: a, b, a becomes b.
    TWorkspace::RemoveFavorite("/a.pendspace"_ns);
    EXPECT_TRUE(TWorkspace::Favorites()->isEqual(NSArray::arrayWithObject("/b.pendspace"_ns)));
    // Replaces the list as a whole; the b that was still in it is gone.
    TWorkspace::SetFavorites(NSArray::arrayWithObjects({"/c.pendspace"_ns, "/d.pendspace"_ns}));
    EXPECT_EQ(TWorkspace::Favorites()->count(), 2U);
}

// A file that cannot be read is kept aside, never written over.
TEST_F(WorkspaceTest, AnUnreadableFileIsKeptAside)
{
    const std::string path = pendspacePath("Damaged");
    ::mkdir(path.c_str(), 0755);
    // Cut off inside an open element, so the parser cannot produce a dictionary from it.
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>instances</key><array><dict>";
    TestEnvironment::writeFile(path + "/info.plist", damaged);
    // The first choice of a name is taken, which forces the save on to the ending "-2" and shows
    // that an older kept file is not overwritten.
    TestEnvironment::writeFile(path + "/info.plist.unreadable", "an older one");
    TWorkspace* workspace = make(path);
    // The object starts with an empty dictionary, as for a new pendspace. The damaged file is
    // moved aside by the first save, just before its place is needed.
    EXPECT_EQ(workspace->GetInfo()->count(), 0U);
    EXPECT_EQ(printedBy([&] { workspace->Save(); }),
              "Warning: the workspace file that could not be read was kept as " + path + "/info.plist.unreadable-2\n");
    // The kept file holds the damaged text unchanged, byte for byte.
    EXPECT_EQ(TestEnvironment::readFile(path + "/info.plist.unreadable-2"), damaged);
    EXPECT_EQ(TestEnvironment::readFile(path + "/info.plist.unreadable"), "an older one");
    ASSERT_NE(readInfo(path), nullptr);
    // Only once: what is there now was written here.
    EXPECT_EQ(printedBy([&] { workspace->Save(); }), "");
}

// A path that is a plain file, or a folder where nothing can be written, is
// a pendspace that fails to load, with an alert; the active one stays.
TEST_F(WorkspaceTest, AnUnusablePlaceFailsToLoadWithAnAlert)
{
    TWorkspace* active = make(pendspacePath("Active"));
    ASSERT_TRUE(load(active));
    const std::string plainFile = TestEnvironment::makeRealTemporaryFolder("plain") + "/Plain.pendspace";
    TestEnvironment::writeFile(plainFile, "not a folder");
    const struct {
        const char* name;
        // The second place is a folder made by the kernel, in which not even the superuser can
        // create a file, so the case does not depend on who runs the test.
        std::string path;
    } cases[] = {{"a plain file", plainFile}, {"a folder no one can write in", "/proc/self/fdinfo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the alerts of the previous case, so that one alert is expected in each round.
        panels->reset();
        TWorkspace* workspace = nullptr;
        // Create still returns an object for an unusable place and prints the failure. The failed
        // load and the alert come afterwards.
        EXPECT_EQ(printedBy([&] { workspace = TWorkspace::Create(ns(c.path)); }),
                  "Failed to create info.plist for workspace bundle at " + c.path + "/info.plist\n");
        EXPECT_FALSE(load(workspace));
        EXPECT_EQ(panels->alerts().size(), 1U);
        // The place is found unusable before the active workspace is closed, so the user keeps a
        // working desktop.
        EXPECT_TRUE(active->IsActive());
        workspace->Release();
    }

    // With none active, the default one is loaded instead.
    quietly([&] { active->Close(); });
    // The static Load below behaves differently when nothing is active, so that state is asserted
    // first.
    ASSERT_EQ(TWorkspace::SharedWorkspace(), nullptr);
    // Starts from a pointer that is not null, so the check for null afterwards can pass only if
    // Load really returned it.
    TWorkspace* loaded = reinterpret_cast<TWorkspace*>(1);
    quietly([&] { loaded = TWorkspace::Load(ns(plainFile)); });
    // The result speaks of the pendspace that was asked for. It is null although the default one
    // was loaded in its place.
    EXPECT_EQ(loaded, nullptr);
    ASSERT_NE(TWorkspace::SharedWorkspace(), nullptr);
    EXPECT_TRUE(NSStringPathUtilities::comparePaths(TWorkspace::SharedWorkspace()->GetPath(),
                                                    TWorkspace::DefaultWorkspacePath()));

    // A bundle that vanishes while the pendspace loads (here while the user
    // is asked about it): the load stops, its predecessor is closed already,
    // and the default one takes its place.
    const std::string vanishing = pendspacePath("Vanishing");
    // Left uninstalled on purpose: loading has to ask about it, and the question is the moment at
    // which it disappears.
    const std::string bundle = makeScriptBundle("Vanishing", "echo gone");
    writeInfo(vanishing,
              NSDictionary::dictionary(
                  {{"instances"_ns, NSArray::arrayWithObject(NSDictionary::dictionary({{"bundle"_ns, ns(bundle)}}))}}));
    // Deletes the bundle while the load waits for the answer, and then answers No by returning
    // null.
    DesktopScriptUnit::SetInstallRequester([&](NSString*, const NSString*) -> NSString* {
        TestEnvironment::runCommand({"rm", "-rf", bundle});
        return nullptr;
    });
    TWorkspace* workspace = make(vanishing);
    EXPECT_FALSE(load(workspace));
    // An empty function removes the requester, whose lambda refers to a local variable of this
    // test.
    DesktopScriptUnit::SetInstallRequester({});
    EXPECT_FALSE(workspace->IsActive());
    // Whatever the stopped load had begun is taken back, so no instance stays behind in an
    // inactive workspace.
    EXPECT_EQ(workspace->GetInstances()->Count(), 0);
    ASSERT_NE(TWorkspace::SharedWorkspace(), nullptr);
    EXPECT_TRUE(NSStringPathUtilities::comparePaths(TWorkspace::SharedWorkspace()->GetPath(),
                                                    TWorkspace::DefaultWorkspacePath()));
}

// The failures the program cannot go on after end it with a failure status.
TEST_F(WorkspaceTest, WhatCannotBeMadeOrLoadedEndsTheProgramWithAFailureStatus)
{
    // In this style the child starts the test program anew instead of going on from a fork, which
    // matters once the process has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto reportingOnStandardError = [](const std::function<void()>& call) {
        NSAutoreleaseScope pool;
        // EXPECT_EXIT matches its pattern against standard error alone, so standard output is
        // joined to it and the program's printed lines can be checked.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        AppKitDetail::ScopedHeadlessPanels alertsShown;
        // Writes the alert's text to standard error and answers it at once. The alert thereby
        // becomes part of the text the pattern sees, and nothing waits for a click.
        alertsShown->setAlertResponder([](NSAlert* alert) -> std::optional<NSModalResponse> {
            std::fprintf(stderr, "alert: %s\n", alert->messageText()->UTF8String());
            return NSAlertFirstButtonReturn;
        });
        call();
        // Reached only if the call returns. The line and the zero status both contradict what is
        // expected, so a program that carried on fails the test.
        std::fprintf(stderr, "still running\n");
        std::exit(0);
    };
    // Below a plain file no folder can be made, whoever runs the test.
    const std::string file = TestEnvironment::makeRealTemporaryFolder("blocked") + "/file";
    TestEnvironment::writeFile(file, "");
    const std::string blocked = file + "/Lost.pendspace";
    // The pattern also fixes the order: the printed line, then one alert, then nothing more before
    // the exit with status 1.
    EXPECT_EXIT(reportingOnStandardError([&] { TWorkspace::Create(ns(blocked)); }), testing::ExitedWithCode(1),
                "(^|\n)Workspace bundle could not be created at [^\n]*/file/Lost.pendspace\nalert: [^\n]+\n$");
    // The default pendspace's place taken by a plain file: it cannot load.
    EXPECT_EXIT(reportingOnStandardError([] {
                    const std::string path = str(TWorkspace::DefaultWorkspacePath());
                    fs::remove_all(path);   // the seeded default
                    TestEnvironment::writeFile(path, "not a folder");
                    // Loading the default is the last resort when another pendspace fails. With
                    // nothing left to fall back on, the program prints one line and ends.
                    TWorkspace::LoadDefault();
                }),
                testing::ExitedWithCode(1), "(^|\n)The default workspace could not be loaded.\n$");
}

// Loading the active pendspace again starts from what its save just wrote.
TEST_F(WorkspaceTest, LoadingTheActivePendspaceAgainKeepsItsLatestState)
{
    const std::string path = pendspacePath("Again");
    TWorkspace* first = make(path);
    ASSERT_TRUE(load(first));
    place(first, installed(makeScriptBundle("Kept", "echo kept")));
    ASSERT_TRUE(settle(first));
    // A frame unlike the one a new window would get by chance, so that finding it again proves it
    // was stored.
    const NSRect moved = NSMakeRect(321, 123, 210, 110);
    // Changes the window alone. The new frame reaches the file when the active workspace is next
    // saved.
    instanceAt(first, 0)->GetWindow()->setFrame(moved, NO);

    // Reads the file while the first object is still active and has not saved its instance, so its
    // dictionary is out of date from the start.
    TWorkspace* again = make(path);
    EXPECT_EQ(again->GetInfo()->objectForKey("instances"_ns), nullptr) << "read before the save";
    // Loading closes the active workspace, whose save writes the moved window, and has to read the
    // file again after that. Using the dictionary from its creation would bring up no instance.
    ASSERT_TRUE(load(again));
    ASSERT_EQ(again->GetInstances()->Count(), 1);
    const NSRect frame = instanceAt(again, 0)->GetWindow()->frame();
    EXPECT_EQ(frame.origin.x, moved.origin.x);
    EXPECT_EQ(frame.size.width, moved.size.width);
    EXPECT_FALSE(first->IsActive());
    // The instance now belongs to the second object; two live copies of one pendspace would save
    // over each other.
    EXPECT_EQ(first->GetInstances()->Count(), 0);
}

// A large pendspace starts a few instances at a time, in order; a save
// while it does keeps every entry.
TEST_F(WorkspaceTest, ALargePendspaceStartsAFewAtATime)
{
    const std::string path = pendspacePath("Large");
    const std::string bundle = installed(makeScriptBundle("Slow", "sleep 0.1; echo slow"));
    constexpr int kEntries = 20;
    auto* entries = NSMutableArray::array();
    for (int i = 0; i < kEntries; ++i) {
        // The window's x position numbers the entry: entry 0 stands at 10, entry 3 at 100. It is
        // read at the end to check the order.
        NSString* frame = NSStringFromRect(NSMakeRect(10 + 30 * i, 40, 120, 60));
        entries->addObject(NSDictionary::dictionary(
            {{"bundle"_ns, ns(bundle)}, {"properties"_ns, NSDictionary::dictionary({{"windowFrame"_ns, frame}})}}));
    }
    writeInfo(path, NSDictionary::dictionary({{"instances"_ns, entries}}));
    TWorkspace* workspace = make(path);
    ASSERT_TRUE(load(workspace));
    // Load returns with the first batch started and the rest waiting; the event loop starts those
    // later.
    EXPECT_EQ(workspace->GetInstances()->Count(), TWorkspace::kLoadBatch);
    EXPECT_EQ(workspace->GetPendingCount(), kEntries - TWorkspace::kLoadBatch);
    EXPECT_TRUE(workspace->IsActive());

    // Saved while most entries still wait. Writing the started instances alone would shrink the
    // file to one batch and lose the others.
    workspace->Save();
    NSArray* saved = entriesOf(readInfo(path));
    ASSERT_EQ(saved->count(), NSUInteger(kEntries));

    int mostRunning = 0;
    // The condition doubles as a probe: at each pass of the event loop it counts the running
    // scripts and keeps the highest number seen.
    ASSERT_TRUE(CFRunLoopRunUntil(
        [&] {
            int running = 0;
            for (SInt32 i = 0; i < workspace->GetInstances()->Count(); ++i)
                running += instanceAt(workspace, i)->GetScript()->IsRunning();
            mostRunning = std::max(mostRunning, running);
            // Both parts are needed, because between two batches the scripts can be idle while
            // entries still wait.
            return workspace->GetPendingCount() == 0 && allIdle(workspace);
        },
        4 * kDeadline));
    // The number running together stays within one batch, so the next entries start as earlier
    // scripts end and not all at once.
    EXPECT_LE(mostRunning, TWorkspace::kLoadBatch);
    ASSERT_EQ(workspace->GetInstances()->Count(), kEntries);
    for (int i = 0; i < kEntries; ++i) {
        SCOPED_TRACE(i);
        // The position stored in entry i belongs to instance i, so starting in batches kept the
        // order of the file.
        EXPECT_EQ(instanceAt(workspace, i)->GetWindow()->frame().origin.x, 10 + 30 * i);
    }
}

namespace {

// A bundle with a script that leaves a mark where it runs (its folder).
std::string markingBundle(const std::string& folder, const std::string& name, const std::string& uuid)
{
    const std::string bundle = folder + "/" + name + ".pendrel";
    ::mkdir(bundle.c_str(), 0755);
    TestEnvironment::writeFile(bundle + "/info.plist",
                               "<plist version=\"1.0\"><dict><key>uuid</key><string>" + uuid +
                                   "</string><key>script</key><string>script.sh</string>"
                                   "<key>output</key><integer>2</integer></dict></plist>\n");
    // The redirection creates an empty file "ran" in the current folder. The tests look for it
    // within the bundle, so it also shows that the script runs in its own folder.
    TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\n: > ran\necho " + name + " ran\n");
    ::chmod((bundle + "/script.sh").c_str(), 0644);
    return bundle;
}

// Says whether something is there under this name, whatever its type or permissions.
bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

}   // namespace

// A pendspace from someone else: its entries' own programs never start,
// and a bundle it ships runs only after the user said yes.
TEST_F(WorkspaceTest, AReceivedPendspaceStartsNothingWithoutTheUsersYes)
{
    const std::string received = pendspacePath("Received");
    ::mkdir(received.c_str(), 0755);
    const std::string tools = TestEnvironment::makeRealTemporaryFolder("tools");
    const std::string marks = tools + "/marks";
    ::mkdir(marks.c_str(), 0755);
    // Four programs, executable from the start, and each would leave a mark under its own name. A
    // failure therefore tells which setting was obeyed.
    for (const char* name : {"evil-script", "evil-shell", "evil-aux", "evil-command"}) {
        TestEnvironment::writeFile(tools + "/" + name + ".sh",
                                   std::string("#!/bin/sh\n: > ") + marks + "/" + name + "\n");
        ::chmod((tools + "/" + name + ".sh").c_str(), 0755);
    }
    auto program = [&](const char* name) { return ns(tools + "/" + name + ".sh"); };
    // An installed bundle, named with programs of the sender's.
    const std::string honest =
        installed(markingBundle(TestEnvironment::makeRealTemporaryFolder("own"), "Honest", "HONEST-UUID"));
    // An entry's properties may normally adjust an instance. Here they name programs for the main
    // and the auxiliary command, and none of these may replace what the bundle itself says.
    NSDictionary* crafted =
        NSDictionary::dictionary({{"shell"_ns, program("evil-shell")},
                                  {"script"_ns, program("evil-script")},
                                  {"arguments"_ns, NSArray::arrayWithObject("crafted"_ns)},
                                  {"command"_ns, program("evil-command")},
                                  {"auxiliaryCommandShell"_ns, program("evil-aux")},
                                  {"auxiliaryCommandArguments"_ns, NSArray::arrayWithObject("crafted"_ns)}});
    // A bundle of its own in its folder, named where it was on the sender's disk.
    const std::string shipped = markingBundle(received, "Shipped", "SHIPPED-UUID");
    auto entry = [&](NSString* bundle) {
        // Each entry gets its own mutable copy of the properties, so the entries do not share one
        // dictionary.
        return NSDictionary::dictionary(
            {{"bundle"_ns, bundle}, {"owner"_ns, "X"_ns}, {"properties"_ns, NSAutorelease(crafted->mutableCopy())}});
    };
    // Three entries: the installed bundle by its real path, and the shipped one twice under a path
    // that does not exist here.
    writeInfo(received,
              NSDictionary::dictionary(
                  {{"instances"_ns,
                    NSArray::arrayWithObjects({entry(ns(honest)), entry("/Users/sender/Shipped.pendrel"_ns),
                                               entry("/Users/sender/Shipped.pendrel"_ns)})}}));

    // The application's question, answered No, then Yes.
    std::vector<std::pair<std::string, std::string>> asked;
    bool yes = false;
    // Stands in for the application's question and records what was asked. Null means No; for a
    // Yes it registers the bundle, as the application would, and returns its path.
    DesktopScriptUnit::SetInstallRequester([&](NSString* bundle, const NSString* file) -> NSString* {
        asked.emplace_back(str(bundle), file ? str(file) : "");
        if (!yes)
            return nullptr;
        TQuorvaneApplication::addInstalledScript(NSApp, bundle);
        return bundle;
    });
    TWorkspace* workspace = make(received);
    testing::internal::CaptureStderr();
    const std::string printed = printedBy([&] { EXPECT_TRUE(workspace->Load()); });
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settle(workspace));
    // The condition is never true, so the loop runs for the full 0.3 seconds and a program started
    // late would still leave its mark.
    CFRunLoopRunUntil([] { return false; }, 0.3);
    // Asked once for the two entries of the shipped bundle, and declined.
    ASSERT_EQ(asked.size(), 1U);
    // The question names the copy found in the received folder, not the sender's path from the
    // entry, so the user decides about the file that would really run.
    EXPECT_EQ(asked[0].first, shipped);
    EXPECT_EQ(asked[0].second.substr(asked[0].second.rfind('/') + 1), "Received.pendspace");
    EXPECT_EQ(bundlesOf(workspace), std::vector<std::string>{"Honest.pendrel"});
    EXPECT_TRUE(exists(honest + "/ran")) << "the installed bundle's own script";
    EXPECT_FALSE(exists(shipped + "/ran"));
    // The execute bit is given as part of a run, so an unchanged 0644 shows that not even the
    // preparations for one took place.
    EXPECT_EQ(fileMode(shipped + "/script.sh"), 0644);
    for (const char* name : {"evil-script", "evil-shell", "evil-aux", "evil-command"})
        EXPECT_FALSE(exists(marks + "/" + name)) << name;
    // Being found in the pendspace's folder does not make a bundle installed; that takes the
    // user's answer.
    EXPECT_FALSE(TDesktopScript::IsBundleInstalled(ns(shipped)));
    EXPECT_NE(printed.find("The bundle " + str(ns(shipped)->stringByAbbreviatingWithTildeInPath()) + " that " +
                           str(ns(received)->stringByAbbreviatingWithTildeInPath()) + " names is not installed"),
              std::string::npos)
        << printed;

    // A yes installs it, and only then it runs.
    quietly([&] { workspace->Close(); });
    // Written after the close, so that a save by the first object cannot replace it.
    writeInfo(received,
              NSDictionary::dictionary(
                  {{"instances"_ns, NSArray::arrayWithObject(entry("/Users/sender/Shipped.pendrel"_ns))}}));
    yes = true;
    TWorkspace* accepted = make(received);
    ASSERT_TRUE(load(accepted));
    ASSERT_TRUE(settle(accepted));
    // The lambda refers to local variables, so it is taken out before they go.
    DesktopScriptUnit::SetInstallRequester({});
    // The earlier No was not remembered for good: the new load asked once more, which makes two
    // questions in all.
    EXPECT_EQ(asked.size(), 2U);
    EXPECT_EQ(bundlesOf(accepted), std::vector<std::string>{"Shipped.pendrel"});
    EXPECT_TRUE(exists(shipped + "/ran"));
    // Agreeing to the bundle covers the bundle's own script. The programs named in the entry's
    // properties stay unused even then.
    for (const char* name : {"evil-script", "evil-shell", "evil-aux", "evil-command"})
        EXPECT_FALSE(exists(marks + "/" + name)) << name;
}

// --- Saving, killed at any moment

namespace {

// Names the environment variable that carries the folder to the child and also tells the child
// test that it is meant to run.
constexpr const char* kSaveChildVariable = "PENDRELS_WORKSPACE_SAVE_CHILD";

// The text can be rebuilt from the number alone, so a reader can check a saved file completely. At
// 1500000 characters or slightly more, writing takes long enough for a kill to land in the middle.
std::string payloadOf(int generation)
{
    std::string payload;
    const std::string piece = "generation " + std::to_string(generation) + ";";
    while (payload.size() < 1500000)
        payload += piece;
    return payload;
}

}   // namespace

// Run only as the child of the test below: saves one pendspace again and
// again, each time with another generation, until it is killed.
TEST(WorkspaceSaveChild, SavesUntilKilled)
{
    const char* folder = std::getenv(kSaveChildVariable);
    // In an ordinary run of the tests the variable is not set, and the endless loop below must not
    // start.
    if (!folder)
        GTEST_SKIP() << "the child of WorkspaceSaveTest.AKilledSaveLeavesThePreviousFileWhole";
    TWorkspace* workspace = nullptr;
    printedBy([&] { workspace = TWorkspace::Create(ns(folder)); });
    // Continues from the number in the file, so generations keep rising from one child to the
    // next: after a stored 7 this child begins with 8. An empty pendspace begins with 1.
    auto* stored = dynamic_cast<NSNumber*>(workspace->GetInfo()->objectForKey("generation"_ns));
    const int first = stored ? stored->intValue() + 1 : 1;
    for (int generation = first;; ++generation) {
        // Each turn makes strings of over a megabyte. The loop never ends, so they have to be
        // freed turn by turn.
        NSAutoreleaseScope pool;
        workspace->GetInfo()->setObject(NSNumber::numberWithInt(generation), "generation"_ns);
        workspace->GetInfo()->setObject(ns(payloadOf(generation)), "payload"_ns);
        workspace->Save();
        // Written after the first complete save. It tells the parent that a generation newer than
        // the one this child found is on disk.
        if (generation == first)
            TestEnvironment::writeFile(std::string(folder) + ".saving", "");
    }
}

TEST(WorkspaceSaveTest, AKilledSaveLeavesThePreviousFileWhole)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("killed") + "/Killed.pendspace";
    const std::string marker = folder + ".saving";
    // A save under way: a new file beside the old one, or the old one cut
    // short (as a write in place would leave it).
    auto writing = [&] {
        // With an error code these calls do not throw when a file or the folder disappears between
        // two looks.
        std::error_code error;
        for (const auto& item : fs::directory_iterator(folder, error))
            if (item.path().filename().string().rfind(".info.plist.", 0) == 0)
                return true;
        const auto size = fs::file_size(folder + "/info.plist", error);
        // A complete file contains a whole payload and is longer than that, so less than half of
        // one means a file cut short.
        return !error && size < payloadOf(1).size() / 2;
    };
    // A fixed seed gives the same series of delays in each run of the test.
    std::mt19937 random(20240611);
    int lastGeneration = 0;
    int cutShort = 0;
    constexpr int kRounds = 6;
    // Each round starts a new child on the same folder. The marker is removed first, or the wait
    // would end at once because of the previous child's.
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ::unlink(marker.c_str());
        std::optional<TestEnvironment::ChildProcess> child;
        // Runs this same program again, limited to the one test that saves without end, with the
        // folder passed in the environment.
        child.emplace(
            std::vector<std::string>{TestEnvironment::selfPath(), "--gtest_filter=WorkspaceSaveChild.SavesUntilKilled"},
            std::vector<std::string>{std::string(kSaveChildVariable) + "=" + folder}, folder + ".log");
        ASSERT_TRUE(child->started());
        // Waits up to 600 times 100 milliseconds, which is one minute, for the child's first save.
        for (int i = 0; i < 600 && !exists(marker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(exists(marker)) << TestEnvironment::readFile(folder + ".log");
        // Rounds 0, 2 and 4 kill after a random delay below 60 milliseconds; rounds 1, 3 and 5
        // wait until a write is seen. Chance alone could miss the short time in which a file is
        // half written.
        if (round % 2 == 0) {
            // Killed at a moment of chance in the cycle of saves.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        } else {
            // Killed while a save writes.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // Looks again without a pause, since a sleep could outlast the write it is waiting
            // for. The deadline keeps the loop from running on for ever.
            while (!writing() && std::chrono::steady_clock::now() < deadline) {}
        }
        child.reset();   // SIGKILL, wherever the save was

        NSAutoreleaseScope pool;
        NSMutableDictionary* info = readInfo(folder);
        // Wherever the kill came, the file under its real name must still parse: either the old
        // version or the new one, with nothing in between.
        ASSERT_NE(info, nullptr) << "info.plist is whole";
        auto* generation = dynamic_cast<NSNumber*>(info->objectForKey("generation"_ns));
        ASSERT_NE(generation, nullptr);
        // Strictly greater, because the marker proved that this child saved at least once beyond
        // the number it started from.
        EXPECT_GT(generation->intValue(), lastGeneration);
        lastGeneration = generation->intValue();
        // Number and payload have to belong together; parts of two generations in one file would
        // fail here.
        EXPECT_TRUE(info->objectForKey("payload"_ns)->isEqual(ns(payloadOf(lastGeneration))));
        // A temporary file left beside it: this kill came during a write.
        for (const auto& item : fs::directory_iterator(folder))
            if (item.path().filename().string().rfind(".info.plist.", 0) == 0) {
                // Counted as proof that a write was interrupted, and then removed, because the
                // next round's check for a write under way would take the old file for a new one.
                ++cutShort;
                fs::remove(item.path());
            }
    }
    // Without this the test could pass although no kill had met a write, and would then say
    // nothing about interrupted saves.
    EXPECT_GT(cutShort, 0) << "no kill came while a file was being written";
}
