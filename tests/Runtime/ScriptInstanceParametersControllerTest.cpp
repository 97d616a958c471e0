/*
 * Drives the controller that edits a script instance's parameters in a popover, against a real
 * instance with one parameter of each kind. The fixture loads the instance, lets it go idle and
 * empties the recording host, so that a test sees just the events it causes. Tests edit through
 * the table's cells or call the controller's actions directly, then read the result from the
 * script's own parameters. Edits reach those parameters at once, but the script runs again and
 * observers are told when the popover closes. The menu presenter and the colour and font panels
 * are shared by the whole process, so they are reset after each test.
 */
#include "Runtime/ScriptInstanceParametersController.h"

#include "InstanceTestSupport.h"
#include "MainLoopTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSColorPanel.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSFontPanel.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "PopoverTestSupport.h"
#include "Runtime/ScriptParameters.h"
#include "ScopedEnvironment.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace RuntimeTest;
using AppKitDetail::ScopedHeadlessPanels;
using PopoverTest::centerOf;

namespace {

// The rows stand in the order in which SetUp adds the parameters, headings included, so one number
// serves both the table and GetParameter. kRows follows the last row and so comes to 9. A
// parameter added or moved in SetUp needs the same change here and in the list of labels below.
enum Row : NSInteger { kOptions, kName, kLoud, kSize, kLevel, kLook, kInk, kFace, kFolder, kRows };

// An instance whose widget has a parameter of every kind, its runs counted
// by its host.
class ArgumentsPopover : public testing::Test {
protected:
    void SetUp() override
    {
        NSAutoreleaseScope pool;
        folder = TestEnvironment::makeRealTemporaryFolder("arguments");
        TDesktopScript* model = TDesktopScript::Create(ns(makeScriptBundle("Arguments", "echo ran")));
        model->AddParameter(TScriptSectionHeaderParameter::Parameter("Options"));
        TScriptParameter* name = model->AddParameter(TScriptTextParameter::Parameter("Name", "name", "Ada"_ns));
        name->SetHelp("Who is greeted"_ns);
        model->AddParameter(TScriptCheckBoxParameter::Parameter("Loud", "loud", nullptr));
        auto* size = static_cast<TScriptPopupParameter*>(
            model->AddParameter(TScriptPopupParameter::Parameter("Size", "size", nullptr)));
        // The order matters: the editing test picks the menu item at index 2, which is Large, and
        // expects its value "l" rather than its title.
        size->AddItem("Small"_ns, "s"_ns);
        size->AddItem("Medium"_ns, "m"_ns);
        size->AddItem("Large"_ns, "l"_ns);
        auto* level = static_cast<TScriptSliderParameter*>(
            model->AddParameter(TScriptSliderParameter::Parameter("Level", "level", NSNumber::numberWithInt(5))));
        // Eleven tick marks from 0 to 10 fall on the whole numbers, so a slider that stops only at
        // marks gives 0, 1, 2 and so on up to 10. It starts at 5, which lets a drag to the end
        // show as a change.
        level->SetMinimumValue(0);
        level->SetMaximumValue(10);
        level->SetTickMarks(11);
        level->SetOnlyStopAtTickMarks(true);
        model->AddParameter(TScriptSectionHeaderParameter::Parameter("Look"));
        model->AddParameter(TScriptColorParameter::Parameter("Ink", "ink", nullptr));
        model->AddParameter(TScriptFontParameter::Parameter("Face", "face", nullptr));
        // The path starts as the temporary folder itself, the old value that must survive when a
        // new path is refused.
        model->AddParameter(TScriptPathParameter::Parameter("Folder", "folder", ns(folder)));
        instance = TScriptInstance::Create();
        instance->Load(model);
        model->Release();
        host = new RecordingHost;
        instance->SetDelegate(host);
        // Any run that loading starts has to end, and its events be thrown away, before a test
        // begins. A late "willRun" would otherwise be counted as the test's own.
        waitIdle();
        host->take();
        window = WindowTest::makeWindow(NSMakeRect(100, 100, 320, 240));
    }
    void TearDown() override
    {
        NSAutoreleaseScope pool;
        NSMenu::setPresenterForTesting(nullptr);
        // Asking for the shared panel would create it, so the test first asks whether there is one
        // to close.
        if (NSColorPanel::sharedColorPanelExists())
            NSColorPanel::sharedColorPanel()->close();
        if (NSFontPanel::sharedFontPanelExists())
            NSFontPanel::sharedFontPanel()->close();
        window->orderOut(nullptr);
        window->release();
        dropInstance();
    }
    void dropInstance()
    {
        // A test may drop the instance half-way, and TearDown then calls this again; the null
        // check makes the second call do nothing.
        if (!instance)
            return;
        NSAutoreleaseScope pool;
        instance->Unload();
        instance->Release();
        instance = nullptr;
        // The host is the instance's delegate, so it is released last and is still there for
        // whatever unloading reports.
        NSRelease(host);
        host = nullptr;
    }
    bool waitIdle()
    {
        // A missing instance or script counts as idle, so the wait is also valid after
        // dropInstance. A run that does not end is waited for no longer than kDeadline.
        return CFRunLoopRunUntil(
            [this] { return !instance || !instance->GetScript() || !instance->GetScript()->IsRunning(); }, kDeadline);
    }
    // A controller whose view is in the window, as the popover shows it.
    TScriptInstanceParametersController* placedController()
    {
        // Autoreleased, so the caller needs an open pool and must not use the controller once that
        // pool has drained.
        auto* controller = NSAutorelease(new TScriptInstanceParametersController(instance));
        window->contentView()->addSubview(controller->view());
        return controller;
    }
    std::string argument(NSInteger row) const
    {
        NSString* text = instance->GetScript()->GetParameter(SInt32(row))->GetStringValue();
        // A parameter without a value reads "(none)", which keeps it apart from one holding an
        // empty string.
        return text ? str(text) : "(none)";
    }

    std::string folder;
    // The fixture owns one reference, given back in dropInstance; the pointer is null from then
    // on.
    TScriptInstance* instance = nullptr;
    RecordingHost* host = nullptr;
    NSWindow* window = nullptr;
};

}   // namespace

TEST_F(ArgumentsPopover, TheInterfaceFileGivesATableOfTheInstancesParameters)
{
    NSAutoreleaseScope pool;
    auto* controller = NSAutorelease(new TScriptInstanceParametersController(instance));
    EXPECT_TRUE(controller->isViewLoaded()) << "the popover's size loads the view";
    EXPECT_EQ(controller->popover()->contentSize().width, 300);
    EXPECT_EQ(controller->popover()->contentSize().height, 200);
    NSTableView* table = controller->tableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->dataSource(), controller);
    EXPECT_EQ(table->delegate(), controller);
    ASSERT_NE(table->tableColumnWithIdentifier("name"_ns), nullptr);
    ASSERT_NE(table->tableColumnWithIdentifier("value"_ns), nullptr);

    EXPECT_EQ(controller->instance(), instance);
    EXPECT_EQ(controller->script(), instance->GetScript());
    EXPECT_EQ(controller->scriptParameters(), instance->GetScript()->GetParameters());
    EXPECT_EQ(table->numberOfRows(), kRows);
    EXPECT_EQ(controller->parameterAtIndex(kName), instance->GetScript()->GetParameter(SInt32(kName)));
    // One row before the first and one past the last: both ends give null rather than a
    // neighbouring parameter.
    EXPECT_EQ(controller->parameterAtIndex(-1), nullptr);
    EXPECT_EQ(controller->parameterAtIndex(kRows), nullptr);

    NSTableColumn* names = table->tableColumnWithIdentifier("name"_ns);
    NSTableColumn* values = table->tableColumnWithIdentifier("value"_ns);
    const char* const labels[] = {"Options", "Name", "Loud", "Size", "Level", "Look", "Ink", "Face", "Folder"};
    for (NSInteger row = 0; row < kRows; ++row) {
        SCOPED_TRACE(labels[row]);
        EXPECT_EQ(str(static_cast<NSString*>(controller->tableViewObjectValueForTableColumnRow(table, names, row))),
                  labels[row]);
        // Rows 0 and 5 are section headers. They are drawn as group rows and cannot be selected,
        // and for the other seven both answers are the reverse.
        const bool heading = row == kOptions || row == kLook;
        EXPECT_EQ(bool(table->isGroupRow(row)), heading);
        EXPECT_EQ(bool(controller->tableViewShouldSelectRow(table, row)), !heading);
    }
    EXPECT_EQ(str(static_cast<NSString*>(controller->tableViewObjectValueForTableColumnRow(table, values, kName))),
              "Ada");
    EXPECT_EQ(str(controller->tableViewToolTipForCell(table, nullptr, values, kName)), "Who is greeted");
    // SetUp gives help to Name alone, so another row has no tool tip at all, not an empty one.
    EXPECT_EQ(controller->tableViewToolTipForCell(table, nullptr, values, kLoud), nullptr);
}

TEST_F(ArgumentsPopover, EachKindIsEditedInItsCellAndChangesTheInstancesParameter)
{
    NSAutoreleaseScope pool;
    ScopedHeadlessPanels panels;
    // A path is handled differently in a sandbox, as the last test of this fixture shows, so this
    // one runs without a container id.
    ScopedEnvironment notSandboxed{{"APP_SANDBOX_CONTAINER_ID", nullptr}};
    auto* controller = placedController();
    NSTableView* table = controller->tableView();
    const std::string chosen = folder + "/chosen.txt";
    TestEnvironment::writeFile(chosen, "x");
    // -1 is none of the popover behaviours, so the check after the loop fails if the responder was
    // never called. Zero would not do, being NSPopoverBehaviorApplicationDefined itself.
    NSPopoverBehavior behaviourWhileOpen = -1;
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        // The behaviour is changed just for the time the panel runs, so it has to be read in here;
        // by the time the click returns it is transient again.
        behaviourWhileOpen = controller->popover()->behavior();
        panel->setChosenURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath(ns(chosen))));
        return NSModalResponseOK;
    });
    NSMenu::setPresenterForTesting([](NSMenu* menu, NSPoint) { return menu->itemAtIndex(2); });

    struct Case {
        const char* what;
        NSInteger row;
        std::function<void()> edit;
        // Null where the result is no fixed text, because it holds a temporary path or the system
        // font's name; those rows are checked after the loop.
        const char* argument;
    };
    // The check box was made without a value, yet one click on it gives "0", so it starts out on.
    const Case cases[] = {
        {"text, typed", kName, [&] { PopoverTest::typeInto(table, 1, kName, "Grace"); }, "Grace"},
        {"check box, clicked off", kLoud, [&] { PopoverTest::click(table, centerOf(table, 1, kLoud)); }, "0"},
        {"pop-up, Large chosen", kSize, [&] { PopoverTest::click(table, centerOf(table, 1, kSize)); }, "l"},
        {"slider, dragged to the end", kLevel,
         [&] { PopoverTest::drag(table, centerOf(table, 1, kLevel), PopoverTest::pointIn(table, 1, kLevel, 1.0)); },
         "10"},
        {"colour, from the panel", kInk,
         [&] {
             // The click comes first because it ties the shared panel to this row. The colour then
             // chosen, 0, 0, 1 with alpha 1, is stored as rgba(0,0,255,1.000000): channels are
             // scaled to 255 while alpha stays a fraction.
             PopoverTest::click(table, centerOf(table, 1, kInk));
             NSColorPanel::sharedColorPanel()->userChoseColor(NSColor::colorWithCalibratedRed(0, 0, 1, 1));
         },
         "rgba(0,0,255,1.000000);"},
        {"font, from the panel", kFace,
         [&] {
             PopoverTest::click(table, centerOf(table, 1, kFace));
             NSFontPanel::sharedFontPanel()->userChoseFont(NSFont::systemFontOfSize(17));
         },
         nullptr},
        {"path, from the open panel", kFolder, [&] { PopoverTest::click(table, centerOf(table, 1, kFolder)); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        if (c.argument) {
            EXPECT_EQ(argument(c.row), c.argument);
        }
    }
    // Only the size is compared, since the rest of the text depends on which system font the
    // machine has.
    EXPECT_NE(argument(kFace).find("font-size: 17pt;"), std::string::npos) << argument(kFace);
    EXPECT_EQ(argument(kFolder), chosen);
    EXPECT_EQ(behaviourWhileOpen, NSPopoverBehaviorApplicationDefined) << "the popover stays while the panel runs";
    EXPECT_EQ(controller->popover()->behavior(), NSPopoverBehaviorTransient);
    EXPECT_TRUE(host->take().empty()) << "nothing runs while the popover is open";
}

// The font action is called directly here, without a click in a cell. It must check both the kind
// of the selected row and whether that row's cell opened the panel, since the font manager is
// shared and a change may be meant for something else.
TEST_F(ArgumentsPopover, AFontReachesOnlyAFontRowWhoseCellOpenedThePanel)
{
    NSAutoreleaseScope pool;
    auto* controller = placedController();
    NSTableView* table = controller->tableView();
    const std::string before = argument(kInk);
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(kInk)), NO);
    controller->fontCellValueChanged(NSFontManager::sharedFontManager());
    EXPECT_EQ(argument(kInk), before) << "a colour row takes no font";
    // Selecting a row in code is not a click in its cell, so even a row of the right kind must
    // stay as it is.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(kFace)), NO);
    const std::string face = argument(kFace);
    controller->fontCellValueChanged(NSFontManager::sharedFontManager());
    EXPECT_EQ(argument(kFace), face) << "its cell opened no panel";
}

TEST_F(ArgumentsPopover, ClosingThePopoverRefreshesTheInstanceOnceAndAnnouncesIt)
{
    auto counter = CFRef<PopoverTest::InstancesChangedCounter*>::adopt(new PopoverTest::InstancesChangedCounter);
    window->makeKeyAndOrderFront(nullptr);
    TScriptInstanceParametersController* controller = nullptr;
    {
        NSAutoreleaseScope pool;
        controller = new TScriptInstanceParametersController(instance);
        controller->showRelativeToRect(NSMakeRect(10, 10, 20, 20), window->contentView(), NSMaxYEdge);
        ASSERT_TRUE(controller->isShown());
        controller->release();   // the shown popover keeps it
        // Stores the text through the data source, as the end of an edit in the cell would. The
        // value changes now, while the run and the notice wait for the popover to close.
        controller->tableViewSetObjectValueForTableColumnRow(
            controller->tableView(), "Grace"_ns, controller->tableView()->tableColumnWithIdentifier("value"_ns), kName);
    }
    EXPECT_EQ(counter->count, 0) << "nothing while it is open";
    EXPECT_TRUE(host->take().empty());
    {
        NSAutoreleaseScope pool;
        // The test gave up its reference earlier, so the pointer is good only while the popover is
        // shown and must not be used after this block.
        controller->close();
    }
    TObjectUnit::DumpAutoreleaseTable();
    EXPECT_EQ(counter->count, 1) << "the pendspace is told once";
    // The refresh runs the script in the background; waiting for its end means that the count
    // below covers the whole run.
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(host->count("willRun"), 1) << "one refresh";
    EXPECT_EQ(argument(kName), "Grace");
}

TEST_F(ArgumentsPopover, AnInstanceThatWentBeforeThePopoverClosedIsNotTouched)
{
    auto counter = CFRef<PopoverTest::InstancesChangedCounter*>::adopt(new PopoverTest::InstancesChangedCounter);
    // Held by a plain reference instead of a pool, because the controller has to outlive the
    // instance and then go at a chosen moment.
    auto* controller = new TScriptInstanceParametersController(instance);
    ASSERT_EQ(controller->tableView()->numberOfRows(), kRows);
    dropInstance();   // a pendspace switched while the popover was open
    EXPECT_EQ(controller->instance(), nullptr);
    EXPECT_EQ(controller->script(), nullptr);
    // The table got its 9 rows from the instance. Reloading makes it ask again, and with the
    // instance gone the answer must be 0, not a read through a stale pointer.
    controller->tableView()->reloadData();
    EXPECT_EQ(controller->tableView()->numberOfRows(), 0);
    // The counter is read after this release, so a notice sent by the controller on its way out
    // would be caught too.
    controller->release();
    EXPECT_EQ(counter->count, 0) << "nothing to refresh or save";
}

TEST_F(ArgumentsPopover, ThePanelsOfTheCellsKeepThePopoverOpen)
{
    NSAutoreleaseScope pool;
    NSApplication::sharedApplication()->setActive(true);
    auto* controller = placedController();
    // The starting point: with no panel as the key window the popover may close, so the refusal
    // below is due to the font panel.
    EXPECT_TRUE(controller->popoverShouldClose(controller->popover()));
    NSFontPanel* fonts = NSFontPanel::sharedFontPanel();
    fonts->makeKeyAndOrderFront(nullptr);
    // Key status arrives through the run loop and is up to the platform. Where it does not come,
    // the case cannot be set up, so the test is skipped rather than failed.
    if (!MainLoopTest::runUntil([&] { return NSApp->keyWindow() == fonts; }))
        GTEST_SKIP() << "the platform gave the font panel no key status";
    EXPECT_FALSE(controller->popoverShouldClose(controller->popover()));
    fonts->close();
    window->makeKeyAndOrderFront(nullptr);
    MainLoopTest::runUntil([&] { return NSApp->keyWindow() == window; });
    EXPECT_TRUE(controller->popoverShouldClose(controller->popover()));
}

TEST_F(ArgumentsPopover, ASandboxedPathTheUserWillNotLocateIsNotStored)
{
    NSAutoreleaseScope pool;
    ScopedHeadlessPanels panels;   // the locate panel is cancelled
    ScopedEnvironment sandboxed{{"APP_SANDBOX_CONTAINER_ID", "test"}};
    auto* controller = placedController();
    NSTableView* table = controller->tableView();
    // No cell is clicked here, so the row that the path action is to change is selected by hand.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(kFolder)), NO);
    // Neither this file nor its folder is created, and the cancelled panel grants no access to it.
    const std::string outside = folder + "/Elsewhere/file.txt";
    testing::internal::CaptureStdout();
    controller->pathCellValueChanged(ns(outside));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("* failed to access " + outside + "\n"), std::string::npos) << printed;
    EXPECT_EQ(argument(kFolder), folder) << "the old value stays";

    // A path that is granted is stored as given.
    controller->pathCellValueChanged(ns(folder + "/"));
    // The slash at the end sets the new value apart from the old one, which proves that it was
    // stored and that the path was not tidied on the way.
    EXPECT_EQ(argument(kFolder), folder + "/");
}
