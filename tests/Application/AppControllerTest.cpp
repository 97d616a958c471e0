// The application controller: the start-up order, the first launch's lists
// and preferences, the autosave, the wake refresh, quitting with children
// running, opening files and installing bundles.
#include "Application/AppController.h"
#include "Application/DocumentWindowController.h"
#include "Application/ModuleStartup.h"
#include "Application/ScriptDocument.h"
#include "ApplicationTestSupport.h"
#include "BrowserTestSupport.h"
#include "MainLoopTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/Workspace.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Application.h"
#include "Units/UBackgroundTask.h"
#include "Units/UPathMonitor.h"
#include "VirtualClock.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ApplicationTest;

namespace {

// Button codes that the tests hand to `alerts.answer`: in Core Foundation's user notifications 0
// is the default button and 1 the alternate one. The install question is accepted with the first
// and declined with the second.
constexpr CFOptionFlags kYes = 0;
constexpr CFOptionFlags kNo = 1;

std::string bundlesFolder()
{
    return str(TQuorvaneApplication::scriptsDirectory(NSApp));
}

// Follows links, so a link whose target is gone counts as absent. A check that must see the link
// itself has to use `lstat`, as the test of offered bundles does.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A bundle nobody installed, in a folder of its own under `parent`, whose
// script leaves `marker` behind when it runs.
std::string makeForeignBundle(const std::string& parent, const std::string& name, const std::string& marker)
{
    // `parent` must exist already, since one level of folder is made here and the result is not
    // looked at.
    const std::string bundle = parent + "/" + name + ".pendrel";
    ::mkdir(bundle.c_str(), 0755);
    // The name goes into the XML as it stands, so it must hold no `&` or `<`.
    TestEnvironment::writeFile(bundle + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
                               "<key>name</key><string>" +
                                   name +
                                   "</string><key>script</key><string>script.sh</string>"
                                   "<key>output</key><integer>2</integer></dict>\n</plist>\n");
    // The single quotes let the marker's path contain spaces, but an apostrophe in it would end
    // the quoting. The file appears as soon as the script runs, which makes its absence the
    // evidence that nothing ran.
    TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\ntouch '" + marker + "'\necho ran\n");
    ::chmod((bundle + "/script.sh").c_str(), 0755);
    return bundle;
}

// Ended: no such process, or a zombie its new parent has not reaped yet.
bool ended(pid_t pid)
{
    // Signal 0 delivers nothing and merely tests whether the process can be signalled. `pid` must
    // be positive, because 0 and negative values address process groups.
    if (::kill(pid, 0) != 0)
        return true;
    // The line begins with the pid, the command name in parentheses and the state, so "4711 (sh) Z
    // 1" leaves "Z" after three reads. This holds for names without a space, such as the `sh` and
    // `sleep` that the quit test starts.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field, state;
    stat >> field >> field >> state;
    return state == "Z";
}

// Gives each test a controller of its own and the defaults of a first launch. The headless alerts
// and panels are members, so they stand before `SetUp` creates the controller and remain until
// after `TearDown` has released it.
class AppControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        controller = new TAppController;
        // Storing null removes the key, so lists left by an earlier test cannot pass for those of
        // a previous launch.
        for (const char* key :
             {"browserScripts", "workspaces", "favorites", "workspace", "barScripts", "sideBarScripts"})
            NSUserDefaults::standardUserDefaults()->setObject(nullptr, ns(key));
        // Version 0 stands for preferences that were never upgraded; the first-launch test relies
        // on it to see the step to 1.
        TApplication::Prefs()->SetIntegerValue("version", 0);
    }
    void TearDown() override
    {
        // A workspace loaded by a test would otherwise still be open when the next one starts. It
        // is closed while the controller still exists.
        if (TWorkspace* active = TWorkspace::SharedWorkspace())
            active->Close();
        controller->release();
    }

    // Owned by the fixture through the reference from `new`. A test that registers it as an
    // observer must remove it again before `TearDown` releases it.
    TAppController* controller = nullptr;
    BrowserTest::ScopedHeadlessAlerts alerts;
    AppKitDetail::ScopedHeadlessPanels panels;
    ScopedShellDefaults shellDefaults;
};

TEST_F(AppControllerTest, ModulesStartInTheirFixedOrder)
{
    std::vector<std::string> names;
    for (const ModuleStartup::Module& module : ModuleStartup::Modules())
        names.emplace_back(module.name);
    // The vectors are compared whole, so a module added, dropped or moved fails the test until
    // this list is changed to match.
    const std::vector<std::string> expected = {"ToolboxAll",
                                               "TObjectUnit",
                                               "CarbonUtilities",
                                               "SCRIPT",
                                               "TArrayUnit",
                                               "TResponderUnit",
                                               "UItemBar",
                                               "Globals",
                                               "ScriptParameters",
                                               "UScreenFrameConfiguration",
                                               "ScriptStyle",
                                               "FAVORITES",
                                               "DESKTOPWINDOW",
                                               "NetworkReachability",
                                               "ScriptInstance",
                                               "UPopupWindow",
                                               "DrawerBackgroundView",
                                               "Workspace",
                                               "ScriptDocument"};
    EXPECT_EQ(names, expected);
}

TEST_F(AppControllerTest, FirstLaunchSeedsTheListsAndUpgradesThePreferences)
{
    // An entry whose extension differs in case is no bundle of the list.
    const std::string odd = bundlesFolder() + "/Odd.Pendrel";
    ::mkdir(odd.c_str(), 0755);
    const std::string favorites = str(TQuorvaneApplication::favoritesDirectory(NSApp));
    // The bundle named here does not exist, yet the favourite is expected in the seeded list:
    // seeding needs a file that reads as a dictionary, not a bundle that can be found.
    TestEnvironment::writeFile(favorites + "/One.pendrelconfig",
                               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>bundle</key>"
                               "<string>/nowhere/One.pendrel</string></dict></plist>");
    TestEnvironment::writeFile(favorites + "/Broken.pendrelconfig", "not a property list");

    BrowserTest::quietly([&] {
        controller->updateBrowserScripts();
        controller->updatePreferenceVersion();
        controller->updateDefaultWorkspaces();
        controller->updateDefaultFavorites();
    });

    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    NSArray* scripts = defaults->arrayForKey("browserScripts"_ns);
    ASSERT_TRUE(scripts);
    EXPECT_GT(scripts->count(), 0u);
    for (id path : *scripts) {
        // The comparison is case-sensitive, so "Pendrel" would fail here as well as in the check
        // against `odd` below.
        EXPECT_EQ(str(static_cast<NSString*>(path)->pathExtension()), "pendrel");
        EXPECT_NE(str(static_cast<NSString*>(path)), odd);
    }
    NSArray* workspaces = defaults->arrayForKey("workspaces"_ns);
    ASSERT_TRUE(workspaces && workspaces->count() > 0);
    EXPECT_TRUE(
        static_cast<NSString*>(workspaces->objectAtIndex(0))->isEqualToString(TWorkspace::DefaultWorkspacePath()));
    NSArray* seeded = defaults->arrayForKey("favorites"_ns);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(seeded->count(), 1u) << "the file that is no dictionary is skipped";

    TPreferenceHandler* prefs = TApplication::Prefs();
    // The upgrade has moved the version from 0 to 1, and the values below are the ones it fills in
    // on the way.
    EXPECT_EQ(prefs->GetIntegerValue("version"), 1);
    EXPECT_EQ(prefs->GetIntegerValue("gridSize"), 16);
    EXPECT_TRUE(prefs->GetBooleanValue("snapToGrid"));
    EXPECT_TRUE(prefs->GetBooleanValue("kPreferenceKeyShowHelpTab"));
    EXPECT_FLOAT_EQ(prefs->GetFloatValue("activationFadingDuration"), 3.0f);

    // A second launch leaves a stored list alone, even one naming nothing.
    defaults->setObject(NSArray::arrayWithObject("/gone.pendrel"_ns), "browserScripts"_ns);
    // 8 differs from the 16 that the upgrade wrote, so a second upgrade that filled in the values
    // again would show. The single path stored above serves the same purpose for the list of
    // scripts.
    prefs->SetIntegerValue("gridSize", 8);
    const std::string printed = BrowserTest::printedBy([&] {
        controller->updateBrowserScripts();
        controller->updatePreferenceVersion();
    });
    // The whole output is compared: at version 1 the preference step still prints its line, while
    // the script list, already stored, must add no text of its own.
    EXPECT_EQ(printed, "Preferences version 1\n");
    EXPECT_EQ(defaults->arrayForKey("browserScripts"_ns)->count(), 1u);
    EXPECT_EQ(prefs->GetIntegerValue("gridSize"), 8);
}

TEST_F(AppControllerTest, ABurstOfChangesSavesOnceASecondAfterTheLast)
{
    // Time moves only through `advance`, which lets the test stop just short of the timer's second
    // and just past it without waiting.
    VirtualClock clock;
    BrowserTest::quietly([] { TWorkspace::LoadDefault(); });
    ASSERT_TRUE(TWorkspace::SharedWorkspace());
    const std::string info = str(TWorkspace::SharedWorkspace()->GetPath()) + "/info.plist";
    // The launch method is not run in this test, so the observer is registered by hand; without it
    // the posted changes would not reach the controller.
    NSNotificationCenter::defaultCenter()->addObserver(controller, sel_registerName("scriptInstancesChanged:"),
                                                       TScriptInstancesChangedNotification, nullptr);
    ::unlink(info.c_str());
    // Each change must restart the one-second wait. The changes fall at 0, 0.5 and so on up to 4.5
    // seconds; a timer that kept its first deadline would fire at 1.0, within the second pass, and
    // the file deleted above would be back too early.
    for (int i = 0; i < 10; ++i) {
        TQuorvaneApplication::instancesChanged(NSApp);
        EXPECT_TRUE(controller->saveTimer()) << i;
        clock.advance(0.5);
        EXPECT_FALSE(exists(info)) << "saved before the burst ended, at change " << i;
    }
    // The loop ends at 5.0 seconds, half a second after the last change at 4.5. This step reaches
    // 5.49, which is 0.99 after that change, and the next one reaches 5.51, which is 1.01 after
    // it.
    clock.advance(0.49);
    EXPECT_FALSE(exists(info));
    BrowserTest::quietly([&] { clock.advance(0.02); });
    EXPECT_TRUE(exists(info)) << "one second after the last change";
    // Once it has fired, the controller must hold no timer, so that the next change starts a new
    // wait.
    EXPECT_FALSE(controller->saveTimer());
    NSNotificationCenter::defaultCenter()->removeObserver(controller);
}

TEST_F(AppControllerTest, WakingRefreshesEveryWidgetOfThePendspace)
{
    BrowserTest::quietly([] { TWorkspace::LoadDefault(); });
    TWorkspace* active = TWorkspace::SharedWorkspace();
    ASSERT_TRUE(active);
    const std::string runs = TestEnvironment::makeRealTemporaryFolder("wake") + "/runs";
    // Each run appends one line to `runs`, so lines can be counted as runs. The interval of 3600
    // is far longer than the test, which keeps a periodic refresh from being mistaken for the one
    // on waking.
    const std::string bundle =
        makeScriptBundle("Woken", "echo run >> '" + runs + "'; echo woken",
                         "<key>refreshKind</key><integer>1</integer><key>refresh</key><integer>3600</integer>");
    TDesktopScript* model = TDesktopScript::Create(ns(bundle));
    BrowserTest::quietly([&] { active->Instantiate(model); });
    model->Release();
    // Before the first run the file does not exist; the stream then yields no characters and the
    // count is 0.
    const auto count = [&] {
        std::ifstream file(runs);
        return int(std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n'));
    };
    ASSERT_TRUE(MainLoopTest::runUntil([&] { return count() >= 1; }));
    // The timer's first fire, a pass after the load's run, runs the script
    // again when that run has already ended.
    MainLoopTest::runUntil([] { return false; }, 0.3);
    // The baseline is 1 or 2, depending on whether the timer's first fire found the load's run
    // finished. Later checks are relative to it, so either value will do.
    const int loaded = count();
    ASSERT_LE(loaded, 2);
    NSWorkspace::sharedWorkspace()->notificationCenter()->addObserver(
        controller, sel_registerName("didWakeNotification:"), NSWorkspaceDidWakeNotification, nullptr);
    NSWorkspaceDetail::prepareForSleep(YES);
    // The condition is never true, so this simply runs the main loop for 0.3 seconds. A refresh
    // wrongly started by going to sleep gets time to show up in the count.
    MainLoopTest::runUntil([] { return false; }, 0.3);
    EXPECT_EQ(count(), loaded) << "going to sleep refreshes nothing";
    NSWorkspaceDetail::prepareForSleep(NO);
    EXPECT_TRUE(MainLoopTest::runUntil([&] { return count() == loaded + 1; })) << "runs: " << count();
    NSWorkspace::sharedWorkspace()->notificationCenter()->removeObserver(controller);
}

TEST_F(AppControllerTest, ARememberedPendspaceThatIsGoneSaysSoAndOpensTheDefault)
{
    // The folder is real but the pendspace in it was never made, as if it had been deleted since
    // the last launch.
    const std::string gone = TestEnvironment::makeRealTemporaryFolder("ws") + "/Lost.pendspace";
    NSUserDefaults::standardUserDefaults()->setObject(ns(gone), "workspace"_ns);
    alerts.answer(kYes);
    BrowserTest::quietly([&] { controller->applicationDidFinishLaunching(nullptr); });
    ASSERT_TRUE(TWorkspace::SharedWorkspace());
    EXPECT_TRUE(TWorkspace::SharedWorkspace()->GetPath()->isEqualToString(TWorkspace::DefaultWorkspacePath()));
    EXPECT_FALSE(exists(gone)) << "the lost pendspace is not made again";
    // Other alerts may appear during the launch, so the ones naming the lost pendspace are
    // counted, not all of them. The header is optional and is tested before it is searched.
    int named = 0;
    for (const auto& alert : alerts.shown())
        named += alert.header && alert.header->find("Lost.pendspace") != std::string::npos;
    EXPECT_EQ(named, 1);
    EXPECT_FALSE(TApplication::Prefs()->GetBooleanValue("editingModeEnabled"));
    // The launch ran in full, so it is ended by its counterpart before `TearDown` closes the
    // workspace.
    controller->applicationWillTerminate(nullptr);
}

TEST_F(AppControllerTest, QuitWithoutBarOrDrawerKeepsTheirListsAndEndsEveryChild)
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    // The test opens neither bar nor drawer. Quitting must not take their absence for empty lists
    // and write those over the stored ones, so each list should still hold its one entry
    // afterwards.
    defaults->setObject(NSArray::arrayWithObject(detailsFor("/kept.pendrel")), "sideBarScripts"_ns);
    defaults->setObject(NSArray::arrayWithObject(detailsFor("/kept.pendrel")), "barScripts"_ns);

    // A script that ignores SIGTERM, and its child.
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("quit");
    const std::string pids = folder + "/pids";
    // An ignored signal stays ignored in child processes, so `sleep` is deaf to SIGTERM just as
    // the shell is, and ending the two takes a signal that cannot be ignored. `$$` is the shell's
    // pid and `$!` that of `sleep`; `wait` keeps the shell alive beside its child.
    auto* task = new NSBackgroundTask;
    task->setLaunchPath("/bin/sh"_ns);
    task->setArguments(
        NSArray::arrayWithObjects({"-c"_ns, ns("trap '' TERM; sleep 60 & echo $$ $! > '" + pids + "'; wait")}));
    task->launch();
    // The redirection creates the file before `echo` writes to it, so its existence is not enough.
    // Waiting for a first character keeps the pids from being read out of an empty file.
    ASSERT_TRUE(MainLoopTest::runUntil([&] { return exists(pids) && std::ifstream(pids).peek() != EOF; }));
    pid_t shell = 0, child = 0;
    std::ifstream(pids) >> shell >> child;
    // A pid of 0 would make `ended` ask about the test's own process group and report it as
    // running.
    ASSERT_GT(shell, 0);
    ASSERT_GT(child, 0);

    BrowserTest::quietly([&] { controller->applicationWillTerminate(nullptr); });

    EXPECT_EQ(defaults->arrayForKey("sideBarScripts"_ns)->count(), 1u);
    EXPECT_EQ(defaults->arrayForKey("barScripts"_ns)->count(), 1u);
    // There is no wait after the quit: both processes must be gone, or zombies, by the time the
    // terminate call returns.
    EXPECT_TRUE(ended(shell)) << "the script that ignores SIGTERM still runs";
    EXPECT_TRUE(ended(child)) << "the script's child still runs";
    task->release();
}

// One answer to the install question and its expected outcome. The name goes into both the
// bundle's file name and the test's name, so it has to be made of letters and digits.
struct InstallCase {
    const char* name;
    CFOptionFlags answer;
    bool clash;   // a bundle of the same name is in "Bundles" already
    // Stands for three things at once: the call returns YES, the path is rewritten to the target,
    // and the old place is empty.
    bool moved;
    // Not the opposite of a refusal: the "Declined" row expects a bundle left where it is to be
    // recorded there, while a move that was accepted and then failed records nothing.
    bool recorded;   // where it lies afterwards
};

class RequestInstallTest : public AppControllerTest, public testing::WithParamInterface<InstallCase> {};

TEST_P(RequestInstallTest, MovesOnlyOnYesAndRecordsWhereTheBundleIs)
{
    const InstallCase& c = GetParam();
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("install");
    const std::string name = std::string("Install") + c.name;
    const std::string bundle = makeForeignBundle(folder, name, folder + "/ran");
    const std::string target = bundlesFolder() + "/" + name + ".pendrel";
    // An empty folder under the target's name is enough to make the move fail. The bundle must
    // then stay at its old place instead of replacing or merging with that folder.
    if (c.clash)
        ::mkdir(target.c_str(), 0755);
    alerts.answer(c.answer);
    NSString* path = ns(bundle);
    BOOL answer = NO;
    // The path is passed by address because a successful install changes it to the new place. The
    // checks below therefore ask about `path` as the call left it.
    BrowserTest::quietly([&] { answer = controller->requestInstall(&path); });
    EXPECT_EQ(bool(answer), c.moved);
    EXPECT_EQ(str(path), c.moved ? target : bundle);
    EXPECT_EQ(exists(bundle), !c.moved);
    EXPECT_EQ(bool(TQuorvaneApplication::isScriptInstalled(NSApp, path)), c.recorded);
    if (c.clash) {
        // The question goes through `alerts` and the report of the failure through `panels`, so
        // this count does not include the question.
        EXPECT_EQ(panels->alerts().size(), 1u) << "the failed move says why";
        EXPECT_FALSE(TQuorvaneApplication::isScriptInstalled(NSApp, ns(bundle)));
    }
    ::system(("rm -rf '" + target + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestInstallTest,
                         testing::Values(InstallCase{"Declined", kNo, false, false, true},
                                         InstallCase{"Accepted", kYes, false, true, true},
                                         InstallCase{"Failing", kYes, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppControllerTest, AMoveAcrossFileSystemsCopiesThenDeletes)
{
    struct stat shm {
    }, bundles{};
    // A rename works only within one file system, so equal device numbers would exercise the plain
    // move instead of the copy. Without `/dev/shm` there is nothing to compare, and the test is
    // skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(bundlesFolder().c_str(), &bundles) != 0 || shm.st_dev == bundles.st_dev)
        GTEST_SKIP() << "no second file system beside the test's folder";
    // Has to be a writable array: `mkdtemp` replaces the X's in place, and from then on it holds
    // the folder's actual path.
    char pattern[] = "/dev/shm/pendrels-install.XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::string bundle = makeForeignBundle(pattern, "Elsewhere", std::string(pattern) + "/ran");
    alerts.answer(kYes);
    NSString* path = ns(bundle);
    BOOL answer = NO;
    BrowserTest::quietly([&] { answer = controller->requestInstall(&path); });
    EXPECT_TRUE(answer);
    EXPECT_EQ(str(path), bundlesFolder() + "/Elsewhere.pendrel");
    // A file inside the bundle is checked, since the target folder alone would not prove that its
    // contents were copied.
    EXPECT_TRUE(exists(str(path) + "/script.sh"));
    EXPECT_FALSE(exists(bundle));
    ::system(("rm -rf '" + std::string(pattern) + "' '" + str(path) + "'").c_str());
}

// A new bundle saved outside "Bundles" and installed on Yes: its editor goes
// on with the installed folder (the document, the model, the folder monitor),
// the browser lists it, and the next save changes the installed copy. One
// saved into "Bundles" asks nothing and is listed too.
TEST_F(AppControllerTest, ANewBundleGoesOnWhereItWasInstalled)
{
    struct Case {
        const char* name;
        bool intoBundles;
    };
    for (const Case& c : {Case{"Elsewhere", false}, Case{"Straight", true}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.intoBundles ? bundlesFolder() : TestEnvironment::makeRealTemporaryFolder("new");
        std::string proposedFolder;
        // Set anew in each pass, because it captures that pass's `folder`, `proposedFolder` and
        // `c` by reference.
        panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
            proposedFolder = panel->directoryURL() ? str(panel->directoryURL()->path()) : "";
            // The chosen name has no extension; the document is expected to end up at the same
            // name with ".pendrel" added.
            panel->setChosenURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath(ns(folder + "/" + c.name))));
            return NSModalResponseOK;
        });
        alerts.answer(kYes);
        // The list of alerts grows over both passes, so the questions of one pass are the
        // difference from this count.
        const size_t questions = alerts.shown().size();
        BrowserTest::quietly([&] { controller->newDocument(nullptr); });
        EXPECT_EQ(proposedFolder, bundlesFolder()) << "the save panel opens in Bundles";
        EXPECT_EQ(alerts.shown().size() - questions, c.intoBundles ? 0u : 1u) << "asked to install only from elsewhere";

        const std::string installed = bundlesFolder() + "/" + c.name + ".pendrel";
        auto* document =
            dynamic_cast<TScriptDocument*>(NSDocumentController::sharedDocumentController()->documents()->lastObject());
        ASSERT_TRUE(document);
        ASSERT_TRUE(document->fileURL());
        EXPECT_EQ(str(document->fileURL()->path()), installed);
        EXPECT_EQ(str(document->script()->GetBundle()), installed);
        EXPECT_EQ(str(document->script()->GetName()), c.name);
        auto* editor = dynamic_cast<TDocumentWindowController*>(document->windowControllers()->lastObject());
        ASSERT_TRUE(editor && editor->bundleMonitor());
        // A monitor still on the old folder would miss later changes to the installed copy, so it
        // has to follow the move along with the document and its model.
        EXPECT_EQ(str(editor->bundleMonitor()->GetPath()), installed);
        NSArray* listed = NSUserDefaults::standardUserDefaults()->arrayForKey("browserScripts"_ns);
        EXPECT_TRUE(listed && listed->containsObject(ns(installed))) << "the browser lists it";

        document->setScriptText("#!/bin/sh\necho again\n"_ns, NSUTF8StringEncoding);
        document->updateChangeCount(NSChangeDone);
        // Stays empty if the callback does not run, and `value_or(false)` then fails the check
        // just as a refused save does. The save has to finish before `quietly` returns, as no main
        // loop pass follows.
        std::optional<bool> saved;
        BrowserTest::quietly([&] { document->saveDocumentWithDelegate([&](BOOL didSave) { saved = didSave; }); });
        EXPECT_TRUE(saved.value_or(false));
        EXPECT_EQ(TestEnvironment::readFile(installed + "/" + str(document->script()->GetScriptPath(false))),
                  "#!/bin/sh\necho again\n")
            << "the installed copy changes";
        if (!c.intoBundles) {
            EXPECT_FALSE(exists(folder + "/" + c.name + ".pendrel")) << "nothing is written at the old place";
        }
        // The document is closed while its bundle still exists, before the folder is deleted.
        document->close();
        ::system(("rm -rf '" + installed + "'").c_str());
    }
}

// Files a user was sent: an exported instance and a pendspace that name a
// bundle nobody installed, and an exported instance of an installed bundle
// whose details name another program. Only the installed bundle's own
// script may run, and an uninstalled one only after a yes.
TEST_F(AppControllerTest, CraftedFilesRunNothingTheInstalledBundleDoesNotName)
{
    controller->installAsRequester();
    BrowserTest::quietly([] { TWorkspace::LoadDefault(); });
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("crafted");
    const std::string marker = folder + "/foreign-ran";
    const std::string foreign = makeForeignBundle(folder, "Foreign", marker);
    const std::string evil = folder + "/evil.sh";
    TestEnvironment::writeFile(evil, "#!/bin/sh\ntouch '" + folder + "/evil-ran'\n");
    ::chmod(evil.c_str(), 0755);
    const std::string installed = makeScriptBundle("Own", "echo own");

    const std::string config = folder + "/sent.pendrelconfig";
    NSPropertyListWriteToFile(detailsFor(foreign), ns(config), YES);
    const std::string hijack = folder + "/hijack.pendrelconfig";
    // The bundle is an installed one, so no question stands in the way; the details alone try to
    // replace its program, under both `script` and `command`.
    NSPropertyListWriteToFile(
        NSDictionary::dictionary(
            {{"bundle"_ns, ns(installed)},
             {"properties"_ns, NSDictionary::dictionary({{"script"_ns, ns(evil)}, {"command"_ns, ns(evil)}})}}),
        ns(hijack), YES);
    const std::string space = folder + "/sent.pendspace";
    ::mkdir(space.c_str(), 0755);
    NSPropertyListWriteToFile(
        NSDictionary::dictionary({{"instances"_ns, NSArray::arrayWithObject(detailsFor(foreign))}}),
        ns(space + "/info.plist"), YES);

    alerts.answer(kNo);
    BrowserTest::quietly([&] {
        controller->applicationOpenFiles(NSApp, NSArray::arrayWithObjects({ns(config), ns(hijack), ns(space)}));
        // That nothing ran can only be judged after some time: 1.5 seconds of main loop give a
        // wrongly started script the chance to leave its file.
        MainLoopTest::runUntil([] { return false; }, 1.5);
    });
    EXPECT_FALSE(exists(marker)) << "the uninstalled bundle ran after a no";
    EXPECT_FALSE(exists(folder + "/evil-ran")) << "the details chose the program";
    EXPECT_FALSE(TQuorvaneApplication::isScriptInstalled(NSApp, ns(foreign))) << "a no recorded the bundle";
    EXPECT_TRUE(exists(foreign)) << "a no moved the bundle";
    // The configuration and the pendspace both name the uninstalled bundle and must each ask. The
    // hijacking file names an installed one and need not, hence a lower bound of two.
    EXPECT_GE(alerts.shown().size(), 2u) << "both files asked first";
}

// What a crafted file may name as its bundle: only a ".pendrel" folder with
// a readable info.plist is offered, and the question says where it lies.
TEST_F(AppControllerTest, OnlyABundleIsOfferedAndTheQuestionNamesItsPath)
{
    controller->installAsRequester();
    BrowserTest::quietly([] { TWorkspace::LoadDefault(); });
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("offer");
    const std::string documents = folder + "/Documents";
    ::mkdir(documents.c_str(), 0755);
    // A readable info.plist in a folder without the extension, so the extension is the one thing
    // that rules it out. The next candidates have the extension and fail on other grounds.
    TestEnvironment::writeFile(documents + "/info.plist", "<plist version=\"1.0\"><dict/></plist>\n");
    const std::string empty = folder + "/Empty.pendrel";
    ::mkdir(empty.c_str(), 0755);
    // Its info.plist is a named pipe. Opening one for reading waits for a writer, so a check that
    // opened it without looking at the kind of file would hang.
    const std::string piped = folder + "/Piped.pendrel";
    ::mkdir(piped.c_str(), 0755);
    ::mkfifo((piped + "/info.plist").c_str(), 0600);
    const std::string real = makeForeignBundle(folder, "Real", folder + "/ran");
    // Points to a complete bundle, yet is to be refused: the named item itself must be a folder,
    // not a link to one.
    const std::string linked = folder + "/Linked.pendrel";
    ::symlink(real.c_str(), linked.c_str());
    const std::string unreadable = makeForeignBundle(folder, "Unreadable", folder + "/ran");
    ::chmod((unreadable + "/info.plist").c_str(), 0);

    std::vector<std::string> candidates = {documents, empty, piped, linked};
    if (::geteuid() != 0)   // root reads it all the same
        candidates.push_back(unreadable);
    for (const std::string& named : candidates) {
        SCOPED_TRACE(named);
        CFUserNotificationDetail::HeadlessPresenter::shared().reset();
        // The answer is yes on purpose: an item wrongly offered would then be installed, and the
        // checks below would find it recorded or moved.
        alerts.answer(kYes);
        const std::string config = folder + "/sent.pendrelconfig";
        NSPropertyListWriteToFile(detailsFor(named), ns(config), YES);
        std::vector<NSString*> files = {ns(config)};
        // ".pendrel" has eight characters, and the length test keeps the unsigned subtraction from
        // wrapping on shorter names. "Documents" is thus tried only through the configuration
        // file, the others also by being opened directly.
        if (named.size() > 8 && named.compare(named.size() - 8, 8, ".pendrel") == 0)
            files.push_back(ns(named));
        BrowserTest::quietly([&] {
            for (NSString* file : files)
                controller->applicationOpenFiles(NSApp, NSArray::arrayWithObject(file));
        });
        EXPECT_TRUE(alerts.shown().empty()) << "asked about what is not a bundle";
        EXPECT_FALSE(TQuorvaneApplication::isScriptInstalled(NSApp, ns(named)));
        // `lstat` looks at the link itself; with `stat`, the linked candidate would be judged by
        // its target.
        struct stat info {};
        EXPECT_EQ(::lstat(named.c_str(), &info), 0) << "moved away";
    }

    // A bundle reached through a link in its path: the question names the real place.
    const std::string through = folder + "/through";
    ::symlink(folder.c_str(), through.c_str());
    CFUserNotificationDetail::HeadlessPresenter::shared().reset();
    alerts.answer(kNo);
    const std::string config = through + "/real.pendrelconfig";
    // Both the configuration file and the bundle it names are reached through the link, and the
    // message must give the resolved place of each.
    NSPropertyListWriteToFile(detailsFor(through + "/Real.pendrel"), ns(config), YES);
    BrowserTest::quietly([&] { controller->applicationOpenFiles(NSApp, NSArray::arrayWithObject(ns(config))); });
    ASSERT_EQ(alerts.shown().size(), 1u);
    const std::string message = alerts.shown()[0].message.value_or("");
    // The message shortens a home folder to a tilde, so the expected path goes through the same
    // abbreviation.
    const std::string shown = str(ns(real)->stringByAbbreviatingWithTildeInPath());
    EXPECT_NE(message.find("the bundle “Real.pendrel” at " + shown + ","), std::string::npos) << message;
    EXPECT_NE(message.find(str(ns(folder + "/real.pendrelconfig")->stringByAbbreviatingWithTildeInPath()) + " shows"),
              std::string::npos)
        << message;
    EXPECT_TRUE(exists(real + "/info.plist"));
}

TEST_F(AppControllerTest, OpeningFilesGoesByTheirExactExtension)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("open");
    // The helper makes names ending in ".pendrel", so the odd spelling is produced by a rename.
    // The contents stay those of a valid bundle, leaving the case of the extension as the sole
    // difference.
    const std::string odd = makeForeignBundle(folder, "Odd", folder + "/ran");
    const std::string renamed = folder + "/Odd.Pendrel";
    ::rename(odd.c_str(), renamed.c_str());
    BrowserTest::quietly([&] {
        // The second path names a file that was never created; its extension should be enough for
        // it to be passed over.
        controller->applicationOpenFiles(NSApp, NSArray::arrayWithObjects({ns(renamed), ns(folder + "/x.txt")}));
    });
    EXPECT_TRUE(alerts.shown().empty()) << "nothing was offered for installation";
    EXPECT_TRUE(exists(renamed));
}

}   // namespace
