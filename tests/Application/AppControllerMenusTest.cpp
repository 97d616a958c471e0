// The status menu's commands of the application controller: titles and
// check marks, the bar's sequences, edit mode, the instance menu's rows and
// the "new" menu.
#include "Application/AppController.h"

#include "Application/ScriptBarController.h"
#include "Application/ScriptInstanceMenuViewController.h"
#include "Application/TemplateMenu.h"
#include "ApplicationTestSupport.h"
#include "BrowserTestSupport.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/Workspace.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/NSStringUtilities.h"
#include "Units/TObjectUnit.h"
#include "Units/TPreferencesUnit.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ApplicationTest;
using namespace BrowserTest;

namespace {

// Counts the notifications of one name on the default centre.
class MenusTestCounter : public NSObject {
    NS_DECLARE_CLASS(MenusTestCounter, NSObject)
public:
    // The null object means that posts from any sender count. Counting starts here, so whatever
    // was posted before the counter was made is left out.
    explicit MenusTestCounter(NSString* name)
    {
        NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("seen:"), name, nullptr);
    }
    void seen(NSNotification*) { ++count; }
    // Called before the counter is released, so that the centre is not left with an observer that
    // is gone.
    void stop() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
    int count = 0;
};

}   // namespace

// Ties the selector the constructor registers to the method; the two strings must stay the same
// for a notification to reach seen(). It stands outside the unnamed namespace, which is closed for
// it and opened again below.
NS_DEFINE_CLASS(MenusTestCounter, NSObject, NS_METHOD(MenusTestCounter, "seen:", seen))

namespace {

// Must name every preference the tests here set. One that is missing would keep its value after a
// test and change where the next one starts.
constexpr const char* kKeys[] = {"editingModeEnabled", "snapToGrid",     "scriptBarVisible",    "scriptBarEnableHiding",
                                 "scriptBarMode",      "scriptBarStyle", "scriptDrawerVisible", "scriptDrawerEdge"};

// The preferences the menu reads, cleared before and after.
struct ScopedMenuPreferences {
    ScopedMenuPreferences() { clear(); }
    ~ScopedMenuPreferences() { clear(); }
    // Static, so that the validation test can also clear between its rows without a second holder.
    static void clear()
    {
        for (const char* key : kKeys)
            TApplication::Prefs()->RemoveValue(key);
    }
};

TPreferenceHandler* prefs()
{
    return TApplication::Prefs();
}

// A controller with no outlets but those a test gives it.
struct Controller {
    // Takes the one reference that new gives, and the destructor releases it. Copying is deleted
    // because two holders would release the same controller twice.
    Controller() : app(new TAppController) {}
    ~Controller() { app->release(); }
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    TAppController* operator->() const { return app; }
    TAppController* app;
};

// The item is autoreleased, so tests do not release it. Its title "untitled" serves as a marker:
// if it is still there after validation, the command left the title alone.
NSMenuItem* itemFor(const char* action, NSInteger tag = 0)
{
    auto* item = NSAutorelease(new NSMenuItem("untitled"_ns, sel_registerName(action), NSString::string()));
    item->setTag(tag);
    return item;
}

// --- Validation

TEST(AppControllerMenusTest, ValidationSetsTitlesAndCheckMarks)
{
    ScopedMenuPreferences preferences;
    Controller controller;
    struct Case {
        const char* action;
        NSInteger tag;
        const char* key;   // set before validation; nullptr: none
        // Used only when key is set; with no key the preference stays missing, which is a case of
        // its own.
        SInt32 value;
        const char* title;   // nullptr: the title stays
        NSControlStateValue state;
    };
    // Most commands come in pairs, with the preference missing or at another value and then set,
    // so that both answers are seen. For example, tag 1 of changeBarMode: is off while
    // scriptBarMode is missing and on when it is 1.
    const Case cases[] = {
        {"toggleEditMode:", 0, nullptr, 0, "Start Editing", NSOffState},
        {"toggleEditMode:", 0, "editingModeEnabled", 1, "Stop Editing", NSOffState},
        {"toggleBarHiding:", 0, nullptr, 0, "Turn Hiding On", NSOffState},
        {"toggleBarHiding:", 0, "scriptBarEnableHiding", 1, "Turn Hiding Off", NSOffState},
        {"toggleBar:", 0, nullptr, 0, "Show Bar", NSOffState},
        {"toggleBar:", 0, "scriptBarVisible", 1, "Hide Bar", NSOffState},
        {"toggleDrawer:", 0, nullptr, 0, "Show Drawer", NSOffState},
        {"toggleDrawer:", 0, "scriptDrawerVisible", 1, "Hide Drawer", NSOffState},
        {"toggleSnapToGrid:", 0, nullptr, 0, nullptr, NSOffState},
        {"toggleSnapToGrid:", 0, "snapToGrid", 1, nullptr, NSOnState},
        // Tags against a missing value read as 0.
        {"changeBarMode:", 0, nullptr, 0, nullptr, NSOnState},
        {"changeBarMode:", 1, nullptr, 0, nullptr, NSOffState},
        {"changeBarMode:", 1, "scriptBarMode", 1, nullptr, NSOnState},
        {"changeBarMode:", 0, "scriptBarMode", 1, nullptr, NSOffState},
        {"changeBarStyle:", 2, "scriptBarStyle", 2, nullptr, NSOnState},
        {"changeBarStyle:", 3, "scriptBarStyle", 2, nullptr, NSOffState},
        {"changeDrawerEdge:", 2, "scriptDrawerEdge", 2, nullptr, NSOnState},
        {"changeDrawerEdge:", 0, "scriptDrawerEdge", 2, nullptr, NSOffState},
        // Other commands keep what they have.
        {"openPreferences:", 0, "editingModeEnabled", 1, nullptr, NSOffState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " tag " + std::to_string(c.tag) + " " + (c.key ? c.key : "-"));
        // Makes each row independent of those before it, so rows can be added or moved freely.
        ScopedMenuPreferences::clear();
        if (c.key)
            prefs()->SetIntegerValue(c.key, c.value);
        NSMenuItem* item = itemFor(c.action, c.tag);
        // A stale check mark is put right.
        const bool checkMarkRow = !c.title && std::string(c.action) != "openPreferences:";
        // Starts from the opposite of the expected state. Without this, a row expecting NSOffState
        // would pass even if validation did nothing, since a new item is off. The openPreferences:
        // row is left out because validation must not touch it.
        if (checkMarkRow)
            item->setState(c.state == NSOnState ? NSOffState : NSOnState);
        EXPECT_TRUE(controller->validateMenuItem(item));
        EXPECT_EQ(str(item->title()), c.title ? c.title : "untitled");
        EXPECT_EQ(item->state(), c.state);
    }
}

// --- Preferences the commands change, with no bar or drawer outlet.

TEST(AppControllerMenusTest, CommandsWithoutOutletsStillChangeTheirPreferences)
{
    ScopedMenuPreferences preferences;
    Controller controller;
    // The preferences were just cleared and read as false, so the first toggle turns each one on.
    // The drawer is toggled twice to show that the command flips the value and does not merely set
    // it.
    controller->toggleBar(nullptr);
    EXPECT_TRUE(prefs()->GetBooleanValue("scriptBarVisible"));
    controller->toggleBarHiding(nullptr);
    EXPECT_TRUE(prefs()->GetBooleanValue("scriptBarEnableHiding"));
    controller->toggleDrawer(nullptr);
    EXPECT_TRUE(prefs()->GetBooleanValue("scriptDrawerVisible"));
    controller->toggleDrawer(nullptr);
    EXPECT_FALSE(prefs()->GetBooleanValue("scriptDrawerVisible"));
    controller->toggleSnapToGrid(nullptr);
    EXPECT_TRUE(prefs()->GetBooleanValue("snapToGrid"));
    // The change commands take their value from the sender's tag, so they need an item where the
    // toggles do with null.
    controller->changeBarMode(itemFor("changeBarMode:", 1));
    EXPECT_EQ(prefs()->GetIntegerValue("scriptBarMode"), 1);
    controller->changeBarStyle(itemFor("changeBarStyle:", 3));
    EXPECT_EQ(prefs()->GetIntegerValue("scriptBarStyle"), 3);
    controller->changeDrawerEdge(itemFor("changeDrawerEdge:", 2));
    EXPECT_EQ(prefs()->GetIntegerValue("scriptDrawerEdge"), 2);
}

// --- The bar

// The real bar, let go with the holder as the bar's own tests do.
struct Bar {
    Bar() : bar(new TScriptBarController(nullptr)) {}
    // The timer, delegate and slide window are detached first, so that nothing is left to call
    // into the bar once it is released. The release comes last because every step before it uses
    // the bar, and the pool then drains what the teardown autoreleased.
    ~Bar()
    {
        NSAutoreleaseScope pool;
        bar->invalidateTimer();
        bar->setDelegate(nullptr);
        if (TScriptBarBackgroundView* view = bar->backgroundView())
            view->setSlideWindow(nullptr);
        bar->window()->orderOut(nullptr);
        bar->release();
    }
    Bar(const Bar&) = delete;
    Bar& operator=(const Bar&) = delete;
    // Tells only whether the window is on screen, not how far the bar is out: a bar slid in still
    // counts as shown.
    bool shown() const { return bar->window()->isVisible(); }
    // Sliding out (or out already), not in.
    bool goingOut() const { return bar->isSlidingOut() || (bar->isExpanded() && !bar->isSlidingIn()); }
    // The mirror of goingOut(). Both accept a slide under way as well as a finished one, so tests
    // need not wait for the animation. An expanded bar that has begun to slide in counts as going
    // in and not as going out.
    bool goingIn() const { return bar->isSlidingIn() || (bar->isCollapsed() && !bar->isSlidingOut()); }
    TScriptBarController* bar;
};

TEST(AppControllerMenusTest, ShowBarSlidesItOutWhenHidingIsOff)
{
    ScopedShellDefaults defaults;
    ScopedMenuPreferences preferences;
    // Declared before the controller, so it is destroyed after it: the bar outlives the controller
    // that was given it.
    Bar made;
    Controller controller;
    controller->setScriptBarController(made.bar);
    NSMenuItem* item = itemFor("toggleBar:");

    quietly([&] { controller->toggleBar(item); });
    EXPECT_TRUE(prefs()->GetBooleanValue("scriptBarVisible"));
    EXPECT_TRUE(made.shown());
    EXPECT_TRUE(made.goingOut());
    // The hiding preference is missing here and reads as false, so showing the bar must leave
    // sliding off.
    EXPECT_FALSE(made.bar->isSlidingEnabled());
    controller->validateMenuItem(item);
    EXPECT_EQ(str(item->title()), "Hide Bar");

    quietly([&] { controller->toggleBar(item); });
    EXPECT_FALSE(prefs()->GetBooleanValue("scriptBarVisible"));
    EXPECT_FALSE(made.shown());
    controller->validateMenuItem(item);
    EXPECT_EQ(str(item->title()), "Show Bar");
}

TEST(AppControllerMenusTest, ShowBarWithHidingOnSlidesItIn)
{
    ScopedShellDefaults defaults;
    ScopedMenuPreferences preferences;
    Bar made;
    Controller controller;
    controller->setScriptBarController(made.bar);
    // Written straight to the preferences and not through toggleBarHiding, so that the sliding
    // seen below can come from toggleBar alone.
    prefs()->SetBooleanValue("scriptBarEnableHiding", true);
    quietly([&] { controller->toggleBar(nullptr); });
    EXPECT_TRUE(made.shown());
    EXPECT_TRUE(made.goingIn());
    EXPECT_TRUE(made.bar->isSlidingEnabled());
}

TEST(AppControllerMenusTest, HidingOffSlidesTheShownBarOutAndStopsSliding)
{
    ScopedShellDefaults defaults;
    ScopedMenuPreferences preferences;
    Bar made;
    Controller controller;
    controller->setScriptBarController(made.bar);
    prefs()->SetBooleanValue("scriptBarEnableHiding", true);
    quietly([&] { controller->toggleBar(nullptr); });
    // The rest of the test shows sliding being switched off, which would prove nothing had it not
    // been on.
    ASSERT_TRUE(made.bar->isSlidingEnabled());

    NSMenuItem* item = itemFor("toggleBarHiding:");
    controller->validateMenuItem(item);
    EXPECT_EQ(str(item->title()), "Turn Hiding Off");
    quietly([&] { controller->toggleBarHiding(item); });
    EXPECT_FALSE(prefs()->GetBooleanValue("scriptBarEnableHiding"));
    EXPECT_TRUE(made.goingOut());
    EXPECT_FALSE(made.bar->isSlidingEnabled());
    controller->validateMenuItem(item);
    EXPECT_EQ(str(item->title()), "Turn Hiding On");

    // On again: in it goes, and sliding is back.
    quietly([&] { controller->toggleBarHiding(item); });
    EXPECT_TRUE(made.goingIn());
    EXPECT_TRUE(made.bar->isSlidingEnabled());
}

TEST(AppControllerMenusTest, HidingWhileTheBarIsHiddenOnlySetsSliding)
{
    ScopedShellDefaults defaults;
    ScopedMenuPreferences preferences;
    Bar made;
    Controller controller;
    controller->setScriptBarController(made.bar);
    quietly([&] { controller->toggleBarHiding(nullptr); });
    EXPECT_FALSE(made.shown());
    EXPECT_TRUE(made.bar->isSlidingEnabled());
    // Asks for the slides themselves, not goingOut() or goingIn(): those also count a bar at rest,
    // and this one must not have started to move.
    EXPECT_FALSE(made.bar->isSlidingOut());
    EXPECT_FALSE(made.bar->isSlidingIn());
}

// --- Pendspace fixtures

class AppControllerPendspaceTest : public testing::Test {
protected:
    // Every test starts with a loaded, empty pendspace in a folder of its own, and with the
    // controller pointed at the fixture's menu, which stays empty until reload() is called.
    void SetUp() override
    {
        const std::string path = TestEnvironment::makeRealTemporaryFolder("pendspaces") + "/Home.pendspace";
        quietly([&] {
            workspace = TWorkspace::Create(ns(path));
            workspace->Load();
        });
        controller->setScriptMenu(menu);
    }
    // The rows go first, then edit mode, then the active pendspace, each while what it was built
    // on still stands. The inner pool drains before the fixture gives up its own references to the
    // pendspace and the menu.
    void TearDown() override
    {
        {
            NSAutoreleaseScope pool;
            menu->removeAllItems();
            quietly([] {
                // Covers a test that stopped halfway through edit mode; the others have no canvas
                // by now.
                if (TDesktopWindowController::editCanvas())
                    TDesktopWindowController::changeEditMode(NO);
                // May be null, as one test closes the pendspace itself.
                if (TWorkspace* active = TWorkspace::SharedWorkspace())
                    active->Close();
            });
            TObjectUnit::DumpAutoreleaseTable();
        }
        workspace->Release();
        menu->release();
    }
    // Makes a bundle of that name and puts it into the pendspace. The name is also what the
    // widget's row shows. The result is null if no script instance came of it, so a test that uses
    // it should check first.
    TScriptInstance* place(const std::string& name)
    {
        const std::string bundle = makeScriptBundle(name, "echo x");
        TScriptInstance* instance = nullptr;
        quietly([&] { instance = dynamic_cast<TScriptInstance*>(workspace->Instantiate(ns(bundle))); });
        return instance;
    }
    // The pool is local, so whatever the rebuild autoreleases, old rows included, is let go before
    // the test looks at the menu.
    void reload()
    {
        NSAutoreleaseScope pool;
        quietly([&] { controller->reloadScriptInstancesMenu(); });
    }
    // The row's controller travels as the item's represented object. The answer is null if that is
    // of another kind, but the index must be one the menu has.
    TScriptInstanceMenuViewController* rowAt(NSInteger index) const
    {
        return dynamic_cast<TScriptInstanceMenuViewController*>(
            static_cast<NSObject*>(menu->itemAtIndex(index)->representedObject()));
    }

    // Members are built in this order and destroyed in reverse after TearDown(), so the
    // environment is there before the controller and outlives it.
    BrowserEnvironment environment;
    ScopedMenuPreferences preferences;
    TWorkspace* workspace = nullptr;
    NSMenu* menu = new NSMenu("Widgets"_ns);
    Controller controller;
};

TEST_F(AppControllerPendspaceTest, EveryRowIsAsWideAsTheWidestName)
{
    // The long name stands between two short ones, so a width taken from just the first or the
    // last row would show.
    const char* names[] = {"A", "A much longer widget name", "B"};
    for (const char* name : names)
        ASSERT_NE(place(name), nullptr);
    reload();
    ASSERT_EQ(menu->numberOfItems(), 3);
    // Names as the rows show them: at most 128 points, cut in the middle.
    NSFont* font = TScriptInstanceMenuViewController::nameFont();
    std::vector<std::string> shown;
    CGFloat widest = 0;
    for (const char* name : names) {
        NSString* shortened = NSStringUtilities::stringByTruncatingWithFont(ns(name), font, 128, 1);
        shown.push_back(str(shortened));
        widest = std::max(widest, NSStringUtilities::sizeWithFont(shortened, font).width);
    }
    EXPECT_GT(widest, 60);
    // The fraction is dropped before the fixed 120 points are added: a widest name of 101.7 points
    // gives rows of 221.
    const CGFloat expected = CGFloat(std::floor(widest)) + 120;
    for (NSInteger i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        NSMenuItem* item = menu->itemAtIndex(i);
        // The view draws the whole row and handles its clicks, so the item itself carries neither
        // title nor action.
        EXPECT_EQ(str(item->title()), "");
        EXPECT_EQ(item->action(), nullptr);
        TScriptInstanceMenuViewController* row = rowAt(i);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(item->view(), nullptr);
        EXPECT_EQ(item->view(), row->view());
        EXPECT_EQ(item->view()->frame().size.width, expected);
        EXPECT_EQ(str(row->nameField()->stringValue()), shown[size_t(i)]);
        keepImage(item->view(), "instance-menu-row-" + std::to_string(i) + ".png");
    }
}

TEST_F(AppControllerPendspaceTest, RebuildingReplacesTheRows)
{
    place("One");
    reload();
    ASSERT_EQ(menu->numberOfItems(), 1);
    place("Two");
    reload();
    // Two rows and not three: a rebuild that only appended would list "One" twice. Rows follow the
    // order in which widgets were placed, so "Two" is at index 1.
    ASSERT_EQ(menu->numberOfItems(), 2);
    EXPECT_EQ(str(rowAt(1)->nameField()->stringValue()), "Two");
}

TEST_F(AppControllerPendspaceTest, NoActivePendspaceLeavesTheMenuEmpty)
{
    place("One");
    reload();
    ASSERT_EQ(menu->numberOfItems(), 1);
    {
        // Drains the pool and the table here, so that the closed pendspace's objects are let go
        // before the menu is rebuilt.
        NSAutoreleaseScope pool;
        quietly([&] { workspace->Close(); });
        TObjectUnit::DumpAutoreleaseTable();
    }
    ASSERT_EQ(TWorkspace::SharedWorkspace(), nullptr);
    // With nothing to list, the rebuild must still clear the old row and not return early.
    reload();
    EXPECT_EQ(menu->numberOfItems(), 0);
}

// The row of a widget closed since the last rebuild stays in the menu and
// does nothing.
TEST_F(AppControllerPendspaceTest, ClosedWidgetsRowIsHarmless)
{
    // Placed first, so its row is at index 0. The pointer must not be used after the unload below.
    TScriptInstance* closing = place("Going");
    place("Staying");
    reload();
    ASSERT_EQ(menu->numberOfItems(), 2);
    {
        NSAutoreleaseScope pool;
        quietly([&] { workspace->Unload(closing); });
        TObjectUnit::DumpAutoreleaseTable();
    }
    ASSERT_EQ(workspace->GetInstances()->Count(), 1);
    TScriptInstanceMenuViewController* row = rowAt(0);
    // Made after the unload, so a notification from that is not counted and the expected number is
    // 0.
    auto* changes = new MenusTestCounter(TScriptInstancesChangedNotification);
    // Tries every segment, since each stands for a command of its own. The handler is called by
    // hand with the control as sender, as a click would do.
    for (NSInteger segment : {0, 1, 2}) {
        NSAutoreleaseScope pool;
        row->segmentView()->setSelectedSegment(segment);
        quietly([&] { row->segmentChanged(row->segmentView()); });
    }
    EXPECT_EQ(changes->count, 0);
    EXPECT_TRUE(environment.alerts.shown().empty());
    changes->stop();
    changes->release();
    reload();
    EXPECT_EQ(menu->numberOfItems(), 1);
}

TEST_F(AppControllerPendspaceTest, LeavingEditModeSavesOnce)
{
    place("Mover");
    // The notification stands in for the save. The counter runs through the whole test, so the
    // numbers below are totals: 0 on entering, 1 after leaving, still 1 on entering again and 2 at
    // the end.
    auto* saves = new MenusTestCounter(TWorkspaceWorkspacesChangedNotification);
    NSMenuItem* item = itemFor("toggleEditMode:");
    quietly([&] { controller->toggleEditMode(item); });
    EXPECT_TRUE(prefs()->GetBooleanValue("editingModeEnabled"));
    EXPECT_NE(TDesktopWindowController::editCanvas(), nullptr);
    EXPECT_EQ(saves->count, 0);
    controller->validateMenuItem(item);
    EXPECT_EQ(str(item->title()), "Stop Editing");

    quietly([&] { controller->toggleEditMode(item); });
    EXPECT_FALSE(prefs()->GetBooleanValue("editingModeEnabled"));
    EXPECT_EQ(TDesktopWindowController::editCanvas(), nullptr);
    EXPECT_EQ(saves->count, 1);

    // The application's forwarders reach the same switch.
    quietly([&] { controller->startEditing(); });
    EXPECT_TRUE(prefs()->GetBooleanValue("editingModeEnabled"));
    EXPECT_EQ(saves->count, 1);
    quietly([&] { controller->stopEditing(); });
    EXPECT_EQ(saves->count, 2);
    saves->stop();
    saves->release();
}

// --- The "new" menu

std::vector<std::string> titles(NSMenu* menu)
{
    std::vector<std::string> all;
    for (NSInteger i = 0; i < menu->numberOfItems(); ++i) {
        NSMenuItem* item = menu->itemAtIndex(i);
        all.push_back(item->isSeparatorItem() ? "-" : str(item->title()));
    }
    return all;
}

// Five entries, so templates begin at index 5. The indexes in the tests below rely on that and
// move if an entry is added here.
const std::vector<std::string> kFixedEntries = {"Pendspace...", "-", "Add File...", "Add URL...", "-"};

TEST(AppControllerMenusTest, TemplateMenuListsTheVisibleEntries)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("templates");
    // Two of the four must not be listed: ".Secret" because of its leading dot and "Listed Hidden"
    // because the .hidden file names it. "Shell" is made before "HTML Page", yet the menu is
    // expected in alphabetical order.
    for (const char* name : {"Shell", "HTML Page", ".Secret", "Listed Hidden"})
        ::mkdir((folder + "/" + name).c_str(), 0755);
    TestEnvironment::writeFile(folder + "/.hidden", "Listed Hidden\n");
    Controller controller;
    auto* menu = NSAutorelease(new NSMenu("New"_ns));
    // An entry from before, which must be gone afterwards: Build replaces what the menu holds.
    menu->addItem(itemFor("stale:"));
    TemplateMenu::Build(menu, ns(folder), controller.app);

    std::vector<std::string> expected = kFixedEntries;
    expected.insert(expected.end(), {"HTML Page", "Shell"});
    EXPECT_EQ(titles(menu), expected);
    // Indexes 1 and 4 are left out because they are separators.
    const std::pair<NSInteger, const char*> actions[] = {{0, "newWorkspace:"},
                                                         {2, "addFileScript:"},
                                                         {3, "addURLScript:"},
                                                         {5, "newFromTemplate:"},
                                                         {6, "newFromTemplate:"}};
    for (const auto& [index, action] : actions) {
        SCOPED_TRACE(action);
        NSMenuItem* item = menu->itemAtIndex(index);
        EXPECT_EQ(item->action(), sel_registerName(action));
        EXPECT_EQ(item->target(), controller.app);
        EXPECT_EQ(str(item->keyEquivalent()), "");
    }
    // The template's full path travels with the item, which is how one action can serve every
    // template.
    EXPECT_EQ(str(static_cast<NSString*>(menu->itemAtIndex(6)->representedObject())), folder + "/Shell");
}

TEST(AppControllerMenusTest, MissingTemplatesFolderGivesTheFixedEntries)
{
    Controller controller;
    auto* menu = NSAutorelease(new NSMenu("New"_ns));
    TemplateMenu::Build(menu, ns(TestEnvironment::makeRealTemporaryFolder("none") + "/missing"), controller.app);
    EXPECT_EQ(titles(menu), kFixedEntries);
    // Builds into the menu just filled, so this also shows that the five entries are replaced and
    // do not become ten. No folder at all counts the same as a missing one.
    TemplateMenu::Build(menu, nullptr, controller.app);
    EXPECT_EQ(titles(menu), kFixedEntries);
}

TEST(AppControllerMenusTest, BundleTemplatesAreOffered)
{
    Controller controller;
    auto* menu = NSAutorelease(new NSMenu("New"_ns));
    // No folder is passed: the controller finds the templates that come with the application.
    controller->buildTemplateMenu(menu);
    std::vector<std::string> expected = kFixedEntries;
    expected.insert(expected.end(), {"HTML Widget", "Shell Script"});
    EXPECT_EQ(titles(menu), expected);
    for (NSInteger i = 5; i < menu->numberOfItems(); ++i) {
        auto* path = static_cast<NSString*>(menu->itemAtIndex(i)->representedObject());
        SCOPED_TRACE(str(path));
        struct stat info {};
        EXPECT_EQ(::stat((str(path) + "/info.plist").c_str(), &info), 0);
        // Must come second: it overwrites info, so the mode tested next is the script's and not
        // the property list's. The owner's execute bit is set in 0755 but not in 0644, and a
        // template without it would give widgets whose script cannot be run directly.
        EXPECT_EQ(::stat((str(path) + "/script.sh").c_str(), &info), 0);
        EXPECT_TRUE(info.st_mode & S_IXUSR);
    }
}

}   // namespace
