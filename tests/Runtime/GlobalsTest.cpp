/*
 * Checks the application's folders, its set of installed bundles and the messages it passes to
 * observers, delegates and hosts. The folder tests point XDG_DATA_HOME at a temporary folder, call
 * a folder method and compare the path, the files copied from Resources and the exact text
 * printed; failures that end the program run in a child process. The installed-bundle tests drive
 * a stored user default and a set in memory, which Globals::Initialize rebuilds from that default,
 * so they clear the default and initialise again when done. The remaining tests use small
 * responder and host classes that record the messages reaching them.
 */
#include "Runtime/Globals.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSPropertyListSerialization.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "RuntimeTestSupport.h"
#include "Units/NSObjectWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using AppKitDetail::ScopedHeadlessPanels;
using namespace RuntimeTest;
namespace fs = std::filesystem;

namespace {

NSApplication* app()
{
    return NSApplication::sharedApplication();
}

// Sorted because the directory iterator gives no fixed order; callers compare the result with a
// literal list or another folder. Only the top level is listed, and a missing folder throws.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a home of its own: the folders are looked up on every
// call, so pointing the data folder elsewhere is a fresh user.
class GlobalsTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* previous = std::getenv("XDG_DATA_HOME");
        // The value is copied before setenv, which may invalidate the pointer getenv returned. A
        // variable that was unset comes back in TearDown as an empty string, which the XDG base
        // directory rules treat like an unset one.
        m_previous = previous ? previous : "";
        data = TestEnvironment::makeRealTemporaryFolder("data");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    void TearDown() override { setenv("XDG_DATA_HOME", m_previous.c_str(), 1); }

    std::string support() const { return data + "/Pendrels"; }

    std::string data;

private:
    std::string m_previous;
};

// One row per seeded folder, so the same checks run over all three. The text in copied ends with
// its newline because it is compared with the whole output, while failed has none because it is
// placed inside a regular expression.
struct Folder {
    NSString* (*method)(const NSApplication*);
    const char* name;
    const char* resource;
    const char* copied;
    const char* failed;
};

const Folder kFolders[] = {
    {TQuorvaneApplication::scriptsDirectory, "Bundles", "Built-in Scripts", "Copied built-in scripts directory.\n",
     "Scripts directory could not be copied."},
    {TQuorvaneApplication::workspacesDirectory, "Workspaces", "Built-in Workspaces",
     "Copied built-in workspaces directory.\n", "Workspaces directory could not be copied."},
    {TQuorvaneApplication::favoritesDirectory, "Favorites", "Built-in Favorites",
     "Copied built-in favorites directory.\n", "Favorites directory could not be copied."},
};

const std::string kResources = PENDRELS_SOURCE_DIR "/Resources/";

// In a death test's child, where only standard error is read: standard
// output joins it, each alert writes its message there, and the call is
// expected never to return.
void runReportingOnStandardError(const std::function<void()>& call)
{
    NSAutoreleaseScope pool;
    // The death test matches only the child's standard error, so lines printed to standard output
    // must be sent there to be seen.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    ScopedHeadlessPanels panels;
    // Answering at once with the first button keeps the alert from waiting for a user, so the call
    // can go on to exit.
    panels->setAlertResponder([](NSAlert* alert) -> std::optional<NSModalResponse> {
        std::fprintf(stderr, "alert: %s\n", alert->messageText()->UTF8String());
        return NSAlertFirstButtonReturn;
    });
    call();
    // Reached only if the call returned. Status 0 then fails the expected status of 1, and the
    // extra line breaks the pattern that must end with the alert.
    std::fprintf(stderr, "still running\n");
    std::exit(0);
}

}   // namespace

TEST_F(GlobalsTest, SupportFolderHasTheFixedNameAndIsMadeWithItsParents)
{
    // The main bundle here is the source tree's "Resources": the folder must
    // not be named after it.
    const std::string nested = data + "/deeper/share";
    // Neither deeper nor share exists yet, so the call has to create the parents too. TearDown
    // restores the variable from the value saved in SetUp, whatever is set here.
    setenv("XDG_DATA_HOME", nested.c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(str(TQuorvaneApplication::supportDirectory(app())), nested + "/Pendrels");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fs::is_directory(nested + "/Pendrels"));
    EXPECT_TRUE(namesIn(nested + "/Pendrels").empty());
}

TEST_F(GlobalsTest, FoldersAreSeededOnAFreshHomeOnce)
{
    for (const Folder& folder : kFolders) {
        SCOPED_TRACE(folder.name);
        testing::internal::CaptureStdout();
        // The first call copies the seed and prints one line; the second, below, must find the
        // folder and stay silent while returning the same path.
        const std::string path = str(folder.method(app()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), folder.copied);
        EXPECT_EQ(path, support() + "/" + folder.name);
        EXPECT_EQ(namesIn(path), namesIn(kResources + folder.resource));

        testing::internal::CaptureStdout();
        EXPECT_EQ(str(folder.method(app())), path);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    // The built-in bundles arrive whole, runnable.
    EXPECT_EQ(namesIn(support() + "/Bundles"),
              (std::vector<std::string>{"Clock.pendrel", "Disk Space.pendrel", "Uptime.pendrel"}));
    EXPECT_EQ(namesIn(support() + "/Bundles/Clock.pendrel"), (std::vector<std::string>{"info.plist", "script.sh"}));
    // Mode 0755 shows that the copy kept the execute bits, without which the script could not be
    // started directly.
    EXPECT_EQ(fileMode(support() + "/Bundles/Clock.pendrel/script.sh"), 0755);
    // The default pendspace comes with the built-in widgets; nothing stands in for the empty
    // built-in favourites.
    EXPECT_EQ(namesIn(support() + "/Workspaces"), (std::vector<std::string>{"Default.pendspace"}));
    EXPECT_TRUE(namesIn(support() + "/Favorites").empty());
}

// A pendspace's instance settings replace its bundle's, so the built-in
// pendspace must carry the look and the refresh of each bundle: without
// them its widgets ran once and drew nothing visible.
TEST_F(GlobalsTest, TheBuiltInPendspaceKeepsEachBundlesLookAndRefresh)
{
    testing::internal::CaptureStdout();
    const std::string workspaces = str(TQuorvaneApplication::workspacesDirectory(app()));
    // Seeds the bundles as well, so that Resolve finds them when the loop below runs. The capture
    // only keeps the seeding messages out of the test log.
    TQuorvaneApplication::scriptsDirectory(app());
    testing::internal::GetCapturedStdout();
    NSData* data = NSData::dataWithContentsOfFile(ns(workspaces + "/Default.pendspace/info.plist"));
    ASSERT_NE(data, nullptr);
    // Mutable containers are requested because each instance is cast to NSMutableDictionary below
    // and handed to Resolve.
    auto* info = dynamic_cast<NSDictionary*>(
        NSPropertyListSerialization::propertyListWithData(data, NSPropertyListMutableContainers, nullptr, nullptr));
    ASSERT_NE(info, nullptr);
    auto* instances = dynamic_cast<NSArray*>(info->objectForKey("instances"_ns));
    ASSERT_NE(instances, nullptr);
    ASSERT_EQ(instances->count(), 3u);
    NSArray* keys = TDesktopScript::InstancePropertyKeys();
    for (NSUInteger i = 0; i < instances->count(); ++i) {
        auto* details = static_cast<NSMutableDictionary*>(instances->objectAtIndex(i));
        SCOPED_TRACE(str(static_cast<NSString*>(details->objectForKey("bundle"_ns))));
        // The home is not the one the pendspace names: found by owner, as the loader does.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(TDesktopScript::Resolve(details));
        testing::internal::GetCapturedStdout();
        TDesktopScript* placed = TDesktopScript::ScriptWithDetails(details);
        // Built from the bundle entry alone, so its properties are the bundle's own with nothing
        // replaced. The entry is read after Resolve, so both scripts start from the same value.
        TDesktopScript* bundle = TDesktopScript::ScriptWithDetails(
            NSDictionary::dictionary({{"bundle"_ns, details->objectForKey("bundle"_ns)}}));
        ASSERT_NE(placed, nullptr);
        ASSERT_NE(bundle, nullptr);
        EXPECT_TRUE(placed->IsPropertyDefined("windowFrame"));
        for (NSUInteger k = 0; k < keys->count(); ++k) {
            auto* key = static_cast<NSString*>(keys->objectAtIndex(k));
            // The frame belongs to the placement, not to the bundle, so it has no counterpart to
            // compare; it was checked as defined above.
            if (key->isEqualToString("windowFrame"_ns))
                continue;
            id own = bundle->GetProperties()->objectForKey(key);
            id kept = placed->GetProperties()->objectForKey(key);
            // The first test also accepts a key missing on both sides; isEqual is reached only
            // when both values exist, so a key set on one side alone fails.
            EXPECT_TRUE(own == kept || (own && kept && own->isEqual(kept))) << str(key);
        }
        EXPECT_EQ(placed->GetRefreshKind(), 1);
        EXPECT_GT(placed->GetRefreshRate(), 0);
        EXPECT_TRUE(placed->IsPropertyDefined("textColor"));
    }
}

TEST_F(GlobalsTest, AFolderRemovedWhileRunningIsSeededAgain)
{
    // One capture spans both calls, so the message must appear exactly twice: once for the fresh
    // home and once after the removal.
    testing::internal::CaptureStdout();
    const std::string bundles = str(TQuorvaneApplication::scriptsDirectory(app()));
    fs::remove_all(bundles);
    const std::string again = str(TQuorvaneApplication::scriptsDirectory(app()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Copied built-in scripts directory.\nCopied built-in scripts directory.\n");
    EXPECT_EQ(again, bundles);
    EXPECT_TRUE(fs::exists(bundles + "/Clock.pendrel/info.plist"));

    // The whole support folder too.
    fs::remove_all(support());
    testing::internal::CaptureStdout();
    // The call must now rebuild the support folder before it can seed Favorites inside it.
    EXPECT_EQ(str(TQuorvaneApplication::favoritesDirectory(app())), support() + "/Favorites");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Copied built-in favorites directory.\n");
}

TEST_F(GlobalsTest, SomethingAlreadyAtTheFolderPathIsKeptAsItIs)
{
    // The user's own Bundles folder, with nothing built in: never merged.
    fs::create_directories(support() + "/Bundles");
    TestEnvironment::writeFile(support() + "/Bundles/mine.txt", "mine");
    // A plain file counts as existing.
    TestEnvironment::writeFile(support() + "/Workspaces", "not a folder");
    // Both paths are returned as they stand, even the one that is a plain file, and the empty
    // output shows that no copy was reported.
    testing::internal::CaptureStdout();
    EXPECT_EQ(str(TQuorvaneApplication::scriptsDirectory(app())), support() + "/Bundles");
    EXPECT_EQ(str(TQuorvaneApplication::workspacesDirectory(app())), support() + "/Workspaces");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(namesIn(support() + "/Bundles"), std::vector<std::string>{"mine.txt"});
    EXPECT_EQ(TestEnvironment::readFile(support() + "/Workspaces"), "not a folder");
}

TEST_F(GlobalsTest, BuiltInBundlesRunAndPrintTheirLines)
{
    testing::internal::CaptureStdout();
    const std::string bundles = str(TQuorvaneApplication::scriptsDirectory(app()));
    testing::internal::GetCapturedStdout();
    struct Case {
        const char* folder;
        const char* name;
        // A minimum, not an exact count: the check below counts newline characters and accepts
        // more.
        size_t lines;
    };
    const Case cases[] = {
        {"Clock.pendrel", "Clock", 2}, {"Uptime.pendrel", "Uptime", 2}, {"Disk Space.pendrel", "Disk Space", 1}};
    std::vector<std::string> owners;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Owned<TDesktopScript> widget(bundles + "/" + c.folder);
        EXPECT_EQ(str(widget.script->GetName()), c.name);
        EXPECT_TRUE(widget.script->IsText());
        EXPECT_GT(widget.script->GetRefreshRate(), 0);
        owners.push_back(str(static_cast<NSString*>(widget.script->GetProperty("uuid"))));
        ASSERT_TRUE(widget.run());
        EXPECT_EQ(widget.owner->status, 0);
        ASSERT_TRUE(widget.owner->output.has_value());
        const std::string& output = *widget.owner->output;
        EXPECT_GE(size_t(std::count(output.begin(), output.end(), '\n')), c.lines) << output;
    }
    // Each bundle has an identity of its own.
    std::sort(owners.begin(), owners.end());
    // std::unique finds only neighbouring duplicates, hence the sort; it returns the end iterator
    // when nothing was dropped. The 36 characters are the usual UUID text, 32 hex digits and 4
    // hyphens.
    EXPECT_EQ(std::unique(owners.begin(), owners.end()), owners.end());
    EXPECT_EQ(owners.front().size(), 36u);
}

// A folder that cannot be made or seeded ends the program with a failure
// status, after its line, the error and the alert.
TEST_F(GlobalsTest, SupportFolderThatCannotBeMadeEndsTheProgram)
{
    // In this style the child starts the test program afresh and runs this test again up to the
    // death statement, so the steps before it are repeated in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Below a plain file no folder can be made, whoever runs the test.
    TestEnvironment::writeFile(data + "/file", "");
    const std::string blocked = data + "/file/share";
    // The variable changes only in the child. The pattern wants the fixed line, one line with the
    // error and one alert line as the last output; anything before them is allowed on lines of its
    // own.
    EXPECT_EXIT(
        {
            setenv("XDG_DATA_HOME", blocked.c_str(), 1);
            runReportingOnStandardError([] { TQuorvaneApplication::scriptsDirectory(app()); });
        },
        testing::ExitedWithCode(1),
        "(^|\n)Application support directory could not be created.\n[^\n]+\nalert: [^\n]+\n$");
}

TEST_F(GlobalsTest, FolderThatCannotBeSeededEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Folder& folder : kFolders) {
        SCOPED_TRACE(folder.name);
        // A link to nowhere: nothing exists there, yet the copy cannot take the name.
        fs::create_directories(support());
        const std::string path = support() + "/" + folder.name;
        // remove takes away a link itself rather than its target and does nothing for a missing
        // path. create_symlink throws if the name is taken, so this has to come first.
        fs::remove(path);
        fs::create_symlink(data + "/nowhere", path);
        EXPECT_EXIT({ runReportingOnStandardError([&] { folder.method(app()); }); }, testing::ExitedWithCode(1),
                    std::string("(^|\n)") + folder.failed + "\n[^\n]+\nalert: [^\n]+\n$");
    }
}

TEST_F(GlobalsTest, InstalledPathsCompareAsExactStrings)
{
    const std::string bundle = makeBundle("Installed", "<key>name</key><string>Installed</string>");
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    // The set in memory outlives a single test, so the default is cleared and the set rebuilt from
    // it before anything is added.
    defaults->removeObjectForKey("InstalledScripts"_ns);
    Globals::Initialize();

    testing::internal::CaptureStderr();
    TQuorvaneApplication::addInstalledScript(app(), ns(bundle));
    const std::string described = testing::internal::GetCapturedStderr();
    EXPECT_NE(described.find(bundle), std::string::npos) << described;
    auto* stored = static_cast<NSArray*>(defaults->objectForKey("InstalledScripts"_ns));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->isEqual(NSArray::arrayWithObject(ns(bundle))));

    const std::string home = std::getenv("HOME");
    struct Case {
        std::string path;
        bool installed;
    };
    // The trailing slash and the /. form name the same folder on disk, and the next path lacks the
    // last character: neither another spelling nor a prefix counts as installed.
    const Case cases[] = {
        {bundle, true}, {bundle + "/", false}, {bundle + "/.", false}, {bundle.substr(0, bundle.size() - 1), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(bool(TQuorvaneApplication::isScriptInstalled(app(), ns(c.path))), c.installed);
    }
    EXPECT_FALSE(TQuorvaneApplication::isScriptInstalled(app(), nullptr));

    // Once in the set, adding again writes nothing: the removed default stays away.
    defaults->removeObjectForKey("InstalledScripts"_ns);
    testing::internal::CaptureStderr();
    TQuorvaneApplication::addInstalledScript(app(), ns(bundle));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(defaults->objectForKey("InstalledScripts"_ns), nullptr);

    // The same folder through another spelling is another member.
    testing::internal::CaptureStderr();
    TQuorvaneApplication::addInstalledScript(app(), ns(bundle + "/"));
    testing::internal::GetCapturedStderr();
    stored = static_cast<NSArray*>(defaults->objectForKey("InstalledScripts"_ns));
    ASSERT_NE(stored, nullptr);
    // Two members although the default had been removed: the array is written from the set in
    // memory, which still held the first spelling.
    EXPECT_EQ(stored->count(), 2u);
    defaults->removeObjectForKey("InstalledScripts"_ns);
    Globals::Initialize();
}

TEST_F(GlobalsTest, StartUpDropsMissingBundlesAndLeavesTheDefault)
{
    const std::string present = makeBundle("Present", "<key>name</key><string>Present</string>");
    const std::string gone1 = data + "/Gone One.pendrel";
    const std::string gone2 = data + "/Gone Two.pendrel";
    // A slash and 300 letters make 301 characters. The message below shows the first 255 of them,
    // the slash and 254 letters, so a long path is cut in the output.
    const std::string longGone = "/" + std::string(300, 'x');
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    // A present bundle between missing ones shows that removal does not disturb its neighbours;
    // the messages are expected in the order stored here.
    NSArray* stored = NSArray::arrayWithObjects({ns(gone1), ns(present), ns(gone2), ns(longGone)});
    defaults->setObject(stored, "InstalledScripts"_ns);

    testing::internal::CaptureStdout();
    Globals::Initialize();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Installed script " + gone1 + " was not found and is being removed.\n" + "Installed script " + gone2 +
                  " was not found and is being removed.\n" + "Installed script " + longGone.substr(0, 255) +
                  " was not found and is being removed.\n");
    EXPECT_TRUE(TQuorvaneApplication::isScriptInstalled(app(), ns(present)));
    EXPECT_FALSE(TQuorvaneApplication::isScriptInstalled(app(), ns(gone1)));
    EXPECT_FALSE(TQuorvaneApplication::isScriptInstalled(app(), ns(gone2)));
    // Missing paths are dropped only from the set in memory; the stored default keeps its four
    // entries.
    EXPECT_TRUE(defaults->objectForKey("InstalledScripts"_ns)->isEqual(stored));

    // What is not a list of paths is no installed bundle.
    defaults->setObject("not a list"_ns, "InstalledScripts"_ns);
    testing::internal::CaptureStdout();
    Globals::Initialize();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // This bundle was a member a moment ago, so Initialize must replace the set, not add to it.
    EXPECT_FALSE(TQuorvaneApplication::isScriptInstalled(app(), ns(present)));
    defaults->removeObjectForKey("InstalledScripts"_ns);
    Globals::Initialize();
}

namespace {

// Serves both as notification observer and as application delegate; the log keeps the order in
// which the delegate messages arrive.
class Observer : public NSResponder {
    NS_DECLARE_CLASS(Observer, NSResponder)
public:
    void changed(NSNotification* notification)
    {
        ++notifications;
        object = notification->object();
    }
    void startEditing() { log.push_back("start"); }
    void stopEditing() { log.push_back("stop"); }
    void unloadInstance(id wrapper)
    {
        // The message carries an object of type id, so the instance arrives inside an
        // NSObjectWrapper and is unwrapped here. Any other object leaves unloaded null.
        auto* wrapped = dynamic_cast<NSObjectWrapper*>(wrapper);
        unloaded = wrapped ? wrapped->wrappedObject() : nullptr;
        log.push_back("unload");
    }
    int notifications = 0;
    // Starts as a value that is not null, so a later null proves that a notification came and
    // carried no object. It must not be dereferenced before that.
    id object = reinterpret_cast<id>(1);
    std::vector<std::string> log;
    TObject* unloaded = nullptr;
};

// The least an instance is, for the messages that carry one.
class StubInstance : public TScriptInstanceProtocol {
    T_CLASS(StubInstance, TScriptInstanceProtocol)
public:
    void SetProperties(NSDictionary*) override {}
    id GetDelegate() override { return nullptr; }
    NSMutableDictionary* GetDetails(NSView*) override { return nullptr; }
    NSString* GetBundle() override { return nullptr; }
    NSWindow* GetWindow() override { return nullptr; }
    void Load(TScript*) override {}
    void Save() override {}
    void Unload() override {}
    void Refresh() override {}
    void UpdateView() override {}
    void Export(NSString*) override {}
};

}   // namespace

// Messages find these methods by selector string, not by the C++ name, so a method left out of the
// table cannot be reached as a message. A colon marks a selector that takes an argument.
NS_DEFINE_CLASS(Observer, NSResponder, NS_METHOD(Observer, "changed:", changed),
                NS_METHOD(Observer, "startEditing", startEditing), NS_METHOD(Observer, "stopEditing", stopEditing),
                NS_METHOD(Observer, "unloadInstance:", unloadInstance));

TEST(GlobalsApplicationTest, InstancesChangedIsAnnouncedWithoutAnObject)
{
    auto observer = CFRef<Observer*>::adopt(new Observer);
    NSNotificationCenter::defaultCenter()->addObserver(observer.get(), sel_registerName("changed:"),
                                                       TScriptInstancesChangedNotification, nullptr);
    TQuorvaneApplication::instancesChanged(app());
    TQuorvaneApplication::instancesChanged(app());
    // Unregistered before the reference is dropped, so the centre is not left with an observer
    // that no longer exists.
    NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
    EXPECT_EQ(observer->notifications, 2);
    EXPECT_EQ(observer->object, nullptr);
    EXPECT_STREQ(TScriptInstancesChangedNotification->UTF8String(), "NSApp.scriptInstancesChanged");
}

TEST(GlobalsApplicationTest, EditorFontIsElevenPointFixedPitch)
{
    NSFont* font = TQuorvaneApplication::edtiorFont(app());
    ASSERT_NE(font, nullptr);
    EXPECT_DOUBLE_EQ(font->pointSize(), 11);
    // Only a system without Monaco is held to the user's fixed-pitch font; where Monaco exists,
    // the name is left unchecked.
    if (!NSFont::fontWithName("Monaco"_ns, 11)) {
        EXPECT_TRUE(font->fontName()->isEqual(NSFont::userFixedPitchFontOfSize(11)->fontName()));
    }
}

TEST(GlobalsApplicationTest, EditingAndUnloadingGoToTheApplicationsDelegate)
{
    NSApplication* application = app();
    // The delegate is shared by the whole process, so it is put back below before the checks.
    id previous = application->delegate();
    auto observer = CFRef<Observer*>::adopt(new Observer);
    auto* instance = StubInstance::Create();

    // Without a delegate nothing is sent, and nothing breaks.
    application->setDelegate(nullptr);
    TQuorvaneApplication::startEditing(application);
    TQuorvaneApplication::unloadInstance(application, instance);

    application->setDelegate(observer.get());
    TQuorvaneApplication::startEditing(application);
    TQuorvaneApplication::stopEditing(application);
    TQuorvaneApplication::unloadInstance(application, instance);
    application->setDelegate(previous);

    EXPECT_EQ(observer->log, (std::vector<std::string>{"start", "stop", "unload"}));
    // Compares addresses: the delegate must get the very instance that was passed, which the test
    // keeps until the Release below.
    EXPECT_EQ(observer->unloaded, instance);
    instance->Release();
}

namespace {

// A host that answers the protocol's one direct question and none of the
// optional messages; the view it sits in answers two of them.
class Host : public NSResponder, public TScriptInstanceDelegate {
public:
    // Host registers no selectors of its own, so Send has to look to the next responder for the
    // optional messages.
    BOOL scriptInstanceShouldRefresh() override { return allowRefresh; }
    BOOL allowRefresh = YES;
};

class Enclosing : public NSResponder {
    NS_DECLARE_CLASS(Enclosing, NSResponder)
public:
    void terminated() { log.push_back("terminated"); }
    void outputChanged(id view)
    {
        log.push_back("output");
        argument = view;
    }
    std::vector<std::string> log;
    id argument = nullptr;
};

// A host that is no responder still gets the messages it answers.
class PlainHost : public NSObject {
    NS_DECLARE_CLASS(PlainHost, NSObject)
public:
    void willRun() { ++runs; }
    int runs = 0;
};

}   // namespace

NS_DEFINE_CLASS(Enclosing, NSResponder, NS_METHOD(Enclosing, "scriptInstanceTerminated", terminated),
                NS_METHOD(Enclosing, "scriptInstanceOutputChanged:", outputChanged));
NS_DEFINE_CLASS(PlainHost, NSObject, NS_METHOD(PlainHost, "scriptInstanceWillRun", willRun));

TEST(ScriptInstanceDelegateTest, OptionalMessagesGoUpTheHostsChainOrAreDropped)
{
    auto host = CFRef<Host*>::adopt(new Host);
    auto enclosing = CFRef<Enclosing*>::adopt(new Enclosing);
    host->setNextResponder(enclosing.get());
    auto view = CFRef<NSResponder*>::adopt(new NSResponder);

    EXPECT_TRUE(ScriptInstanceDelegate::Send(host.get(), ScriptInstanceDelegate::kTerminated, nullptr));
    // This selector takes an argument, so the view is passed through and checked by address below.
    EXPECT_TRUE(ScriptInstanceDelegate::Send(host.get(), ScriptInstanceDelegate::kOutputChanged, view.get()));
    EXPECT_EQ(enclosing->log, (std::vector<std::string>{"terminated", "output"}));
    EXPECT_EQ(enclosing->argument, view.get());

    // No one up the chain answers these.
    for (const char* message :
         {ScriptInstanceDelegate::kDidSave, ScriptInstanceDelegate::kWillRun,
          ScriptInstanceDelegate::kNetworkReachabilityChanged, ScriptInstanceDelegate::kInactivityChanged}) {
        SCOPED_TRACE(message);
        // False tells the caller that nobody answered; the message is dropped without an error.
        EXPECT_FALSE(ScriptInstanceDelegate::Send(host.get(), message, nullptr));
    }
    EXPECT_EQ(enclosing->log.size(), 2u);
    EXPECT_FALSE(ScriptInstanceDelegate::Send(nullptr, ScriptInstanceDelegate::kTerminated, nullptr));

    auto plain = CFRef<PlainHost*>::adopt(new PlainHost);
    EXPECT_TRUE(ScriptInstanceDelegate::Send(plain.get(), ScriptInstanceDelegate::kWillRun, nullptr));
    EXPECT_FALSE(ScriptInstanceDelegate::Send(plain.get(), ScriptInstanceDelegate::kTerminated, nullptr));
    EXPECT_EQ(plain->runs, 1);
}

TEST(ScriptInstanceDelegateTest, ShouldRefreshIsAskedDirectly)
{
    auto host = CFRef<Host*>::adopt(new Host);
    EXPECT_TRUE(ScriptInstanceDelegate::ShouldRefresh(host.get()));
    // The second question must see the new value, so the answer cannot be kept from the first.
    host->allowRefresh = NO;
    EXPECT_FALSE(ScriptInstanceDelegate::ShouldRefresh(host.get()));
    // Whoever cannot answer vetoes, as a message to nil answers NO.
    auto plain = CFRef<PlainHost*>::adopt(new PlainHost);
    EXPECT_FALSE(ScriptInstanceDelegate::ShouldRefresh(plain.get()));
    EXPECT_FALSE(ScriptInstanceDelegate::ShouldRefresh(nullptr));
}
