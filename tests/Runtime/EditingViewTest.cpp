/*
 * Drives a desktop widget's editing view, its item bar and its duplicate and favourite commands
 * through a real controller and window. The tests make a script bundle, load it into an instance,
 * call the view's mouse handlers or the controller's commands directly, and then read back the
 * state of view, window, workspace or favourites. They share process-wide state: the preferences,
 * the default notification centre, the pointer and the shared favourites manager. Table rows in
 * the hover test build on one another, while the bar and drag tests set up each row afresh.
 */
#include "Runtime/EditingView.h"

#include "InstanceTestSupport.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/FavoritesManager.h"
#include "Runtime/Globals.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "Units/Cocoa/Controls/UItemBar.h"

#include <QCursor>
#include <gtest/gtest.h>

using namespace RuntimeTest;

namespace {

// The tool tips of the bar's buttons and the titles of its pull-down, in order.
struct BarContents {
    std::vector<std::string> buttons;
    std::vector<std::string> menu;
};

// Reads the bar back as text. Each item carries its control as its first subview, so an item
// without a subview can't be read here. The pull-down adds a fixed "(actions)" to the button list,
// which lets a row check its place among the buttons, and its menu goes into a list of its own.
BarContents barContents(TDesktopWindowController* controller)
{
    BarContents contents;
    NSItemBar* bar = controller->itemBar();
    for (NSInteger i = 0; i < NSInteger(bar->items()->count()); ++i) {
        NSView* control = static_cast<NSView*>(bar->itemAtIndex(i)->subviews()->objectAtIndex(0));
        if (auto* pullDown = dynamic_cast<NSPopUpButton*>(control)) {
            contents.buttons.push_back("(actions)");
            for (id item : *pullDown->menu()->itemArray()) {
                auto* menuItem = static_cast<NSMenuItem*>(item);
                // Separators become "-", so one comparison covers titles, order and grouping.
                contents.menu.push_back(menuItem->isSeparatorItem() ? "-" : str(menuItem->title()));
            }
        } else {
            contents.buttons.push_back(str(control->toolTip()));
            // Each button shows its image alone: a title has no room.
            auto* button = dynamic_cast<NSButton*>(control);
            // The null test makes a control that isn't a button fail the expectation instead of
            // crashing, and the loop still collects the rest.
            EXPECT_TRUE(button && button->image()) << str(control->toolTip());
            EXPECT_TRUE(button && button->title()->length() == 0) << str(control->toolTip());
            EXPECT_TRUE(button && button->imagePosition() == NSImageOnly) << str(control->toolTip());
        }
    }
    return contents;
}

// Puts the pointer at a point in screen coordinates (y up from the bottom of
// the main screen).
void movePointer(NSPoint point)
{
    // Qt counts y down from the top, so the value is flipped: on a screen 1000 high, y 247 becomes
    // 753.
    const CGFloat height = NSScreen::mainScreen()->frame().size.height;
    QCursor::setPos(int(point.x), int(height - point.y));
}

// Builds a single left click. The location is in the window's own coordinates, unlike the screen
// coordinates movePointer takes.
NSEvent* mouseDownAt(NSWindow* window, NSPoint location)
{
    return NSEvent::mouseEventWithType(NSEventTypeLeftMouseDown, location, 0, 0, window->windowNumber(), nullptr, 0, 1,
                                       1);
}

}   // namespace

// Checks which buttons and menu entries a bundle gets. A parameter puts "Edit arguments" first
// unless the parameters are locked, the "about" key brings "Help", and the row with output 0 has
// no "Edit style". A folder without the .pendrel extension loses the menu entries for editing,
// exporting and adding to favourites.
TEST(EditingViewTest, BarContents)
{
    struct Row {
        const char* what;
        const char* keys;
        bool parameter;
        const char* folder;   // the bundle folder's name
        BarContents expected;
    };
    // The first title is empty because the first item of a pull-down belongs to the button itself
    // and isn't offered as a choice.
    const std::vector<std::string> fullMenu = {"",  "Duplicate", "Edit Bundle...",  "-", "Move Forward", "Move Behind",
                                               "-", "Export...", "Add to Favorites"};
    const Row rows[] = {
        {"text widget",
         "",
         false,
         "Plain.pendrel",
         {{"(actions)", "Edit style", "Refresh", "Remove script"}, fullMenu}},
        {"with a parameter and help",
         "<key>about</key><string>help.html</string>",
         true,
         "Full.pendrel",
         {{"Edit arguments", "(actions)", "Edit style", "Refresh", "Help", "Remove script"}, fullMenu}},
        {"locked parameters, no style",
         "<key>parametersLocked</key><true/><key>output</key><integer>0</integer>",
         true,
         "Locked.pendrel",
         {{"(actions)", "Refresh", "Remove script"}, fullMenu}},
        {"bundle without extension",
         "",
         false,
         "Bare",
         {{"(actions)", "Edit style", "Refresh", "Remove script"},
          {"", "Duplicate", "-", "Move Forward", "Move Behind"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // One pool for each row, so autoreleased objects of a row are gone before the next begins.
        NSAutoreleaseScope pool;
        std::string bundle = makeScriptBundle("Bar", "true", row.keys);
        // Keeps the parent path with its slash and swaps the last component: "/x/Bar.pendrel"
        // becomes "/x/Bare". This has to happen before the model is created from the path.
        const std::string renamed = bundle.substr(0, bundle.rfind('/') + 1) + row.folder;
        ASSERT_EQ(std::rename(bundle.c_str(), renamed.c_str()), 0);
        TDesktopScript* model = TDesktopScript::Create(ns(renamed));
        if (row.parameter)
            model->AddParameter(TScriptTextParameter::Parameter("City", "city", "Paris"_ns));
        TScriptInstance* instance = TScriptInstance::Create();
        instance->Load(model);
        // The test gives up its own reference here; from now on the model lives through the
        // instance.
        model->Release();
        auto* controller = dynamic_cast<TDesktopWindowController*>(instance->GetDelegate());
        ASSERT_NE(controller, nullptr);
        // The bar isn't filled until it is needed, so it is built explicitly before being read.
        controller->reloadItemBar();
        const BarContents contents = barContents(controller);
        EXPECT_EQ(contents.buttons, row.expected.buttons);
        EXPECT_EQ(contents.menu, row.expected.menu);
        EXPECT_NE(controller->refreshButton(), nullptr);
        instance->Unload();
        instance->Release();
    }
}

// Hovering enters and leaves the edit state only in edit mode, with the
// window fully shown, no drag running and no popover open; a popover's
// close re-reads where the pointer is.
TEST(EditingViewTest, HoverStates)
{
    ScopedPreferences preferences;
    DesktopInstance placed(makeScriptBundle("Hover", "true"));
    TDesktopWindowController* controller = placed.controller;
    TEditingView* view = controller->editingView();
    NSWindow* window = placed.window();
    // A known frame: the point (20, 20) used further down lies outside it, and the grab at (30,
    // 40) in window coordinates lies inside.
    window->setFrame(NSMakeRect(100, 100, 200, 150), NO);
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();

    // Each step starts from the state the one before it left, so steps can't be reordered or
    // dropped on their own.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool editing;
        bool barShown;
    };
    EXPECT_EQ(controller->itemBar()->items()->count(), 0u) << "the bar is made when first needed";
    const Step steps[] = {
        {"desktop mode: entering changes nothing", [&] { view->mouseEntered(nullptr); }, false, false},
        {"edit mode: entering shows frame and bar",
         [&] {
             // The preference is written before the controllers are told of the change; the step
             // that goes back to desktop mode keeps the same order.
             preferences.set("editingModeEnabled", true);
             TDesktopWindowController::changeEditMode(YES);
             view->mouseEntered(nullptr);
         },
         true, true},
        {"leaving hides them", [&] { view->mouseExited(nullptr); }, false, false},
        {"hidden window keeps its state",
         [&] {
             // Entering while hidden is ignored, and showing the window again doesn't make up for
             // it. The next step therefore has to enter afresh.
             controller->setHidden(YES, 0);
             view->mouseEntered(nullptr);
             controller->setHidden(NO, 0);
         },
         false, false},
        {"entered again", [&] { view->mouseEntered(nullptr); }, true, true},
        {"under a popover, leaving changes nothing",
         [&] {
             // The notification is posted by hand, with no popover opened: the view goes by the
             // notification alone.
             center->postNotificationName(NSPopoverWillShowNotification, nullptr);
             view->mouseExited(nullptr);
         },
         true, true},
        {"the popover closes with the pointer outside",
         [&] {
             // The earlier exit was ignored, so only the pointer's real position can end the edit
             // state now. It must be moved before the close is announced.
             movePointer(NSMakePoint(20, 20));
             center->postNotificationName(NSPopoverDidCloseNotification, nullptr);
         },
         false, false},
        {"dragging keeps the state",
         [&] {
             // Pressing the button starts the drag, and with no mouseDragged the window stays put.
             // The edit state was off before, so an entry that got through would show as true.
             view->mouseDown(mouseDownAt(window, NSMakePoint(30, 40)));
             view->mouseEntered(nullptr);
         },
         false, false},
        {"after the drag, entering works",
         [&] {
             view->mouseUp(nullptr);
             view->mouseEntered(nullptr);
         },
         true, true},
        {"desktop mode leaves the edit state",
         [&] {
             preferences.set("editingModeEnabled", false);
             TDesktopWindowController::changeEditMode(NO);
         },
         false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(bool(view->isEditing()), step.editing);
        EXPECT_EQ(!controller->itemBar()->isHidden(), step.barShown);
    }
}

// A drag keeps the grabbed point under the pointer, or lands on the grid.
TEST(EditingViewTest, Drag)
{
    ScopedPreferences preferences;
    preferences.set("editingModeEnabled", true);
    DesktopInstance placed(makeScriptBundle("Dragged", "true"));
    TEditingView* view = placed.controller->editingView();
    NSWindow* window = placed.window();
    struct Case {
        bool snap;
        NSPoint pointer;
        NSPoint origin;
    };
    // The grab point (30, 40) is taken off the pointer: (333, 247) gives the origin (303, 207).
    // With a grid of 20 that becomes (300, 200), while (345, 271) gives (315, 231) and then (320,
    // 240). The two snapped cases together show rounding to the nearest line, not always down.
    const Case cases[] = {
        {false, {333, 247}, {303, 207}},
        {true, {333, 247}, {300, 200}},
        {true, {345, 271}, {320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.snap) + " " + std::to_string(int(c.pointer.x)));
        preferences.set("snapToGrid", c.snap);
        preferences.set("gridSize", SInt32(20));
        // Put back for every case, since the previous drag has moved the window.
        window->setFrame(NSMakeRect(100, 100, 200, 160), NO);
        view->mouseDown(mouseDownAt(window, NSMakePoint(30, 40)));
        ASSERT_TRUE(view->dragging());
        movePointer(c.pointer);
        // Where the pointer can't be set, the expected origins mean nothing, so the test is
        // skipped rather than failed.
        if (NSEvent::mouseLocation().x != c.pointer.x)
            GTEST_SKIP() << "the platform does not move the pointer";
        // No event is passed: the new position comes from the pointer itself.
        view->mouseDragged(nullptr);
        view->mouseUp(nullptr);
        EXPECT_FALSE(view->dragging());
        EXPECT_EQ(window->frame().origin.x, c.origin.x);
        EXPECT_EQ(window->frame().origin.y, c.origin.y);
        EXPECT_EQ(window->frame().size.width, 200);
    }
    // The very corner doubles as "no drag".
    view->mouseDown(mouseDownAt(window, NSMakePoint(0, 0)));
    EXPECT_FALSE(view->dragging());
}

// The bar's commands hand on what the widget shows now: a duplicate gets a
// copy of the current properties, a favourite the details of this moment
// without "bundle".
TEST(EditingViewTest, DuplicateAndFavoriteTakeTheCurrentValues)
{
    DesktopInstance placed(makeScriptBundle("Copied", "true"));
    TDesktopScript* model = placed.instance->GetScript();
    model->AddParameter(TScriptTextParameter::Parameter("City", "city", "Paris"_ns));
    // "Paris" is saved and "Lyon" is only set afterwards, so finding "Lyon" in the copy or the
    // favourite proves that the current value was taken and not the last saved one.
    model->SaveParameters();
    model->GetParameter(0)->SetValue("Lyon"_ns);

    // The copy is placed in the active pendspace.
    testing::internal::CaptureStdout();
    TWorkspace* workspace =
        TWorkspace::Create(ns(TestEnvironment::makeRealTemporaryFolder("copies") + "/Copies.pendspace"));
    workspace->Activate();
    placed.controller->duplicate(nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(workspace->GetInstances()->Count(), 1);
    // The array hands out untyped values; the step through TObject gives dynamic_cast a class it
    // can check.
    auto* copy = dynamic_cast<TScriptInstance*>(static_cast<TObject*>(workspace->GetInstances()->GetValue(0)));
    ASSERT_NE(copy, nullptr);
    TDesktopScript* copied = copy->GetScript();
    EXPECT_NE(copied->GetProperties(), model->GetProperties()) << "never one live dictionary";
    ASSERT_EQ(copied->GetParameters()->Count(), 1);
    EXPECT_EQ(str(copied->GetParameter(0)->GetStringValue()), "Lyon");
    // Writing to the copy and reading the original shows that the two share no name.
    copied->SetProperty("Other"_ns, "name");
    EXPECT_EQ(str(model->GetName()), "Copied");
    testing::internal::CaptureStdout();
    workspace->Close();
    workspace->Release();
    testing::internal::GetCapturedStdout();

    // The manager is shared across the process and may already hold favourites, so the test counts
    // from here.
    const NSUInteger before = TFavoritesManager::SharedManager()->GetFavorites()->count();
    // Cleared first, so that the single notice expected below can only come from addFavorite.
    CFUserNotificationDetail::HeadlessPresenter::shared().reset();
    placed.controller->addFavorite(nullptr);
    NSArray* favorites = TFavoritesManager::SharedManager()->GetFavorites();
    ASSERT_EQ(favorites->count(), before + 1);
    auto* added = static_cast<NSDictionary*>(favorites->lastObject());
    EXPECT_EQ(added->objectForKey("bundle"_ns), nullptr);
    EXPECT_EQ(str(static_cast<NSString*>(added->objectForKey("name"_ns))), "Copied") << "named after the widget";
    const auto& told = CFUserNotificationDetail::HeadlessPresenter::shared().shown();
    ASSERT_EQ(told.size(), 1u) << "the user hears where it went";
    EXPECT_EQ(told[0].level(), 1u) << "a note";
    EXPECT_EQ(told[0].header.value_or(""), "\u201CCopied\u201D was added to the favourites");
    TQuorvaneApplication::addInstalledScript(NSApp, model->GetBundle());
    // Rebuilds a script from the bundle path and the favourite's properties alone, so "Lyon" can
    // only have come from what was stored.
    TDesktopScript* restored = TDesktopScript::ScriptWithDetails(NSDictionary::dictionary(
        {{"bundle"_ns, model->GetBundle()}, {"properties"_ns, added->objectForKey("properties"_ns)}}));
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->GetParameters()->Count(), 1);
    EXPECT_EQ(str(restored->GetParameter(0)->GetStringValue()), "Lyon") << "saved before the details were taken";
}
