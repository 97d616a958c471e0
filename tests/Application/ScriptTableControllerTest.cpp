/*
 * Drives a drawer's script table controller through its panes, rows, menus, drag and drop, and
 * stored data. The tests write script bundles to disk, list their details under "sideBarScripts"
 * and then build a List, whose drawer makes its panes from that key, so the defaults must be set
 * before the List is constructed. Scripts run asynchronously, so a test waits for idle, and
 * sometimes for a content view as well, before it looks at results. The scoped defaults are
 * declared ahead of the List so that they outlive it: locals are destroyed in reverse order.
 */
#include "Application/ScriptTableController.h"

#include "Application/ScriptDrawer.h"
#include "Application/ScriptPaneView.h"
#include "ApplicationTestSupport.h"
#include "BrowserTestSupport.h"
#include "MainLoopTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptInstanceParametersController.h"
#include "Runtime/ScriptParameters.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/Controls/USlideWindowController.h"

#include <gtest/gtest.h>

using namespace ApplicationTest;

namespace {

// A drawer whose list is made from "sideBarScripts" as the test set it,
// released with the holder (which unloads the panes' instances).
struct List {
    List() : drawer(TScriptDrawer::slidingDrawerForEdge(0, 300)) {}
    ~List()
    {
        // The scope closes after the release below, so objects autoreleased during teardown are
        // let go before the destructor returns.
        NSAutoreleaseScope pool;
        drawer->release();
    }
    // The List owns one reference to the drawer, and a copy would release that same reference a
    // second time.
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    TScriptTableController* controller() const { return drawer->tableController(); }
    NSTableView* table() const { return controller()->scriptTableView(); }
    NSInteger count() const { return NSInteger(controller()->panes()->count()); }
    // The row must lie between 0 and count() - 1. The cast gives null for an object of another
    // type, and callers use the result without checking it.
    TScriptPaneView* pane(NSInteger row) const
    {
        return dynamic_cast<TScriptPaneView*>(controller()->panes()->objectAtIndex(NSUInteger(row)));
    }
    std::string bundleOf(NSInteger row) const { return str(pane(row)->script()->GetName()); }
    // Bundle names in row order, so one vector comparison checks both which panes exist and how
    // they are sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (NSInteger row = 0; row < count(); ++row)
            all.push_back(bundleOf(row));
        return all;
    }
    // Gathers the scripts of the panes present at the moment of the call, so panes added by a drop
    // are covered when this is called again afterwards.
    bool waitIdle() const
    {
        std::vector<TDesktopScript*> scripts;
        for (NSInteger row = 0; row < count(); ++row)
            scripts.push_back(pane(row)->script());
        // The qualified name is needed: inside the struct a plain waitIdle finds this member,
        // which takes no arguments.
        return ApplicationTest::waitIdle(scripts);
    }
    // The menu of a right click at the point (the table's coordinates; nil: empty space).
    NSMenu* menuAt(NSPoint point) const
    {
        // A null view means window coordinates, which is what a mouse event carries.
        const NSPoint inWindow = table()->convertPointToView(point, nullptr);
        NSEvent* click = NSEvent::mouseEventWithType(NSEventTypeRightMouseDown, inWindow, 0, 0, 0, nullptr, 0, 1, 1);
        NSMenu* menu = table()->menuForEvent(click);
        // Nothing puts the menu on screen here, so the callback that fills it just before display
        // is called by hand. It comes after menuForEvent, so the table has already seen the click.
        if (menu)
            controller()->menuNeedsUpdate(menu);
        return menu;
    }
    NSMenu* menuAtRow(NSInteger row) const
    {
        // The centre of the row stays inside it even when a hidden pane has shrunk the row to one
        // point.
        const NSRect rect = table()->rectOfRow(row);
        return menuAt(NSMakePoint(NSMidX(rect), NSMidY(rect)));
    }

    TScriptDrawer* drawer;
};

// Separators become "-", so a single comparison covers the items, their order and their grouping.
std::vector<std::string> titles(NSMenu* menu)
{
    std::vector<std::string> all;
    for (NSInteger i = 0; i < menu->numberOfItems(); ++i) {
        NSMenuItem* item = menu->itemAtIndex(i);
        all.push_back(item->isSeparatorItem() ? "-" : str(item->title()));
    }
    return all;
}

// A drag of the list's own rows, as the table writes it.
NSDraggingInfo* newRowDrag(List& list, NSInteger row)
{
    // A pasteboard of its own keeps one simulated drag from seeing the contents of another.
    NSPasteboard* board = NSPasteboard::pasteboardWithUniqueName();
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(list.controller()->tableViewWriteRowsWithIndexesToPasteboard(
        list.table(), NSIndexSet::indexSetWithIndex(NSUInteger(row)), board));
    // The table is given as the drag's source, as for a drag that starts in the list itself. The
    // caller owns the result and must release it.
    return new NSDraggingInfo(board, list.table(), NSDragOperationEvery, 1);
}

}   // namespace

TEST(ScriptTableControllerTest, PanesComeFromTheStoredDetailsAndAMissingBundleIsSkippedButKept)
{
    ScopedShellDefaults defaults;
    const std::string a = makeScriptBundle("Alpha", "echo alpha");
    const std::string b = makeScriptBundle("Beta", "echo beta");
    // The missing entry sits between the two good ones, so the test can tell whether its position
    // is kept and not just its presence.
    NSDictionary* missing = detailsFor("/nonexistent/Gone.pendrel");
    defaults.setScripts("sideBarScripts", {detailsFor(a), missing, detailsFor(b)});
    List list;
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.names(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(list.table()->numberOfRows(), 2);
    ASSERT_TRUE(list.waitIdle());

    // Stored positions and rows differ here: Beta is row 1 of the table but entry 2 of the stored
    // array, because the missing bundle still takes entry 1.
    NSArray* stored = list.drawer->scriptData();
    ASSERT_EQ(stored->count(), 3u) << "the entry of the missing bundle stays";
    EXPECT_TRUE(static_cast<NSDictionary*>(stored->objectAtIndex(1))->isEqual(missing)) << "at its place";
    // The stored path may be abbreviated with a tilde, so it is expanded before being compared
    // with the full path.
    auto bundleAt = [&](NSUInteger i) {
        return str(
            static_cast<NSString*>(static_cast<NSDictionary*>(stored->objectAtIndex(i))->objectForKey("bundle"_ns))
                ->stringByExpandingTildeInPath());
    };
    EXPECT_EQ(bundleAt(0), a);
    EXPECT_EQ(bundleAt(2), b);
    EXPECT_TRUE(static_cast<NSDictionary*>(stored->objectAtIndex(0))->objectForKey("properties"_ns));
}

TEST(ScriptTableControllerTest, WithoutStoredDetailsTheListIsEmpty)
{
    ScopedShellDefaults defaults;
    List list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.drawer->scriptData()->count(), 0u);
    // One point is the spacing used when no preference is stored; the row spacing test below
    // covers a stored value.
    EXPECT_EQ(list.table()->intercellSpacing().height, 1);
    EXPECT_EQ(list.table()->selectionHighlightStyle(), NSTableViewSelectionHighlightStyleNone);
}

TEST(ScriptTableControllerTest, TheFirstRunAlwaysHappensLaterOnesOnlyWhileTheDrawerIsOut)
{
    ScopedShellDefaults defaults;
    const std::string a = makeScriptBundle("Counter", "echo run");
    defaults.setScripts("sideBarScripts", {detailsFor(a)});
    List list;
    ASSERT_EQ(list.count(), 1);
    ASSERT_TRUE(list.waitIdle());
    TScriptPaneView* pane = list.pane(0);
    // The state is "not moved" until the first slide callback arrives, which is distinct from
    // collapsed.
    EXPECT_EQ(list.controller()->drawerState(), TScriptTableController::kDrawerNotMoved);

    // Parked: the first question is yes, the next no, remembered for later.
    list.controller()->slideWindowDidCollapse(nullptr);
    EXPECT_EQ(list.controller()->drawerState(), TScriptTableController::kDrawerCollapsed);
    // Still false although the list has gone idle, so the next question is the one that gets the
    // first-run yes.
    EXPECT_FALSE(pane->refreshedFirstTime());
    EXPECT_TRUE(pane->scriptInstanceShouldRefresh());
    EXPECT_FALSE(pane->scriptInstanceShouldRefresh());
    EXPECT_TRUE(pane->refreshAfterDrawerExpands());
    // Goes through the instance as a timer would. The refusal has already been noted, so this adds
    // no second pending run.
    pane->instance()->Refresh();
    EXPECT_FALSE(pane->script()->IsRunning()) << "a timer's refresh while parked does not run";

    // Sliding out runs the declined refresh once.
    list.controller()->slideWindowDidExpand(nullptr);
    EXPECT_EQ(list.controller()->drawerState(), TScriptTableController::kDrawerExpanded);
    // Checked without running the main loop first, so the expand callback has to start the run
    // before it returns.
    EXPECT_TRUE(pane->script()->IsRunning()) << "the declined run starts as the drawer comes out";
    ASSERT_TRUE(list.waitIdle());
    // The pending mark is cleared once used; otherwise the same declined refresh would run again
    // the next time the drawer slides out.
    EXPECT_FALSE(pane->refreshAfterDrawerExpands());
    EXPECT_TRUE(pane->scriptInstanceShouldRefresh());
}

TEST(ScriptTableControllerTest, TextOutputSizesThePaneAndItsRow)
{
    ScopedShellDefaults defaults;
    // The doubled backslashes leave \n for the shell's printf, which turns them into four separate
    // lines.
    const std::string a = makeScriptBundle("Lines", "printf 'one\\ntwo\\nthree\\nfour\\n'");
    defaults.setScripts("sideBarScripts", {detailsFor(a)});
    List list;
    ASSERT_TRUE(list.waitIdle());
    TScriptPaneView* pane = list.pane(0);
    // An idle script does not yet mean a finished pane: the content view can arrive in a later
    // turn of the main loop, so it is waited for separately.
    ASSERT_TRUE(MainLoopTest::runUntil([&] { return pane->contentView() != nullptr; }, kDeadline));
    EXPECT_EQ(pane->contentView()->superview(), pane);
    EXPECT_EQ(pane->frame().size.width, list.table()->bounds().size.width);
    // The controller reports the pane's height but never less than the table's own row height, so
    // a pane with little output still gets a normal row.
    const CGFloat height = list.controller()->tableViewHeightOfRow(list.table(), 0);
    EXPECT_EQ(height, std::max(pane->frame().size.height, list.table()->rowHeight()));
    EXPECT_GT(height, 40) << "four lines of text";
    // The table's row rectangle includes the spacing between rows. With the default spacing of 1,
    // a reported height of 60 would give a rectangle 61 points high.
    EXPECT_EQ(list.table()->rectOfRow(0).size.height, height + list.table()->intercellSpacing().height);
}

TEST(ScriptTableControllerTest, APaneHiddenForInactivityKeepsAOnePointRowAndGetsItsFrameBack)
{
    ScopedShellDefaults defaults;
    const std::string a = makeScriptBundle("Idle", "printf 'a\\nb\\nc\\n'");
    defaults.setScripts("sideBarScripts", {detailsFor(a)});
    List list;
    ASSERT_TRUE(list.waitIdle());
    TScriptPaneView* pane = list.pane(0);
    ASSERT_TRUE(MainLoopTest::runUntil([&] { return pane->contentView() != nullptr; }, kDeadline));
    // Remembered before hiding, to check that the pane returns to its earlier height and does not
    // keep the collapsed one.
    const NSRect shown = pane->frame();
    pane->scriptInstanceInactivityChanged(NSNumber::numberWithBool(YES));
    EXPECT_TRUE(pane->isHidden());
    EXPECT_TRUE(list.controller()->isRowHidden(0));
    // The row remains in the table with a height of one point, so row numbers still match the
    // indexes of the panes array.
    EXPECT_EQ(list.controller()->tableViewHeightOfRow(list.table(), 0), 1.0f);
    pane->scriptInstanceInactivityChanged(NSNumber::numberWithBool(NO));
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(pane->frame().size.height, shown.size.height);
    // The floor is 17 here: a pane 45 points high would give a row of 45, and one of 12 a row of
    // 17.
    EXPECT_EQ(list.controller()->tableViewHeightOfRow(list.table(), 0), std::max(shown.size.height, 17.0f));

    // Losing the network hides the pane in the same way, but the flag is reversed: YES means
    // reachable and shows it, whereas YES for inactivity hides it.
    pane->scriptInstanceNetworkReachabilityChanged(NSNumber::numberWithBool(NO));
    EXPECT_TRUE(pane->isHidden());
    pane->scriptInstanceNetworkReachabilityChanged(NSNumber::numberWithBool(YES));
    EXPECT_FALSE(pane->isHidden());
}

TEST(ScriptTableControllerTest, DraggedPanesLandBeforeTheGapTheyAreDroppedIn)
{
    ScopedShellDefaults defaults;
    std::vector<NSDictionary*> entries;
    for (const char* name : {"P1", "P2", "P3", "P4"})
        entries.push_back(detailsFor(makeScriptBundle(name, "echo x")));
    defaults.setScripts("sideBarScripts", entries);
    struct Case {
        NSInteger from;
        NSInteger gap;
        std::vector<std::string> order;
    };
    // Gaps are counted while the dragged row is still in place. Moving row 0 to gap 3 first leaves
    // P2, P3, P4; the gap is then index 2, which gives P2, P3, P1, P4. Moving row 3 up to gap 0
    // needs no such shift. Gap 4 lies after the last row, so P2 ends up last.
    const Case cases[] = {
        {0, 3, {"P2", "P3", "P1", "P4"}},
        {3, 0, {"P4", "P1", "P2", "P3"}},
        {1, 4, {"P1", "P3", "P4", "P2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.from) + " to gap " + std::to_string(c.gap));
        // A new List for each case, so every move starts from the stored order P1 to P4 and not
        // from the result of the previous case.
        List list;
        ASSERT_EQ(list.count(), 4);
        NSDraggingInfo* drag = newRowDrag(list, c.from);
        EXPECT_EQ(list.controller()->tableViewValidateDrop(list.table(), drag, c.gap, NSTableViewDropAbove),
                  NSDragOperationEvery);
        EXPECT_EQ(list.controller()->tableViewValidateDrop(list.table(), drag, c.gap, NSTableViewDropOn),
                  NSDragOperationNone)
            << "never onto a row";
        EXPECT_TRUE(list.controller()->tableViewAcceptDrop(list.table(), drag, c.gap, NSTableViewDropAbove));
        EXPECT_EQ(list.names(), c.order);
        drag->release();
        list.waitIdle();
    }
}

TEST(ScriptTableControllerTest, AHiddenPaneIsNotDragged)
{
    ScopedShellDefaults defaults;
    defaults.setScripts("sideBarScripts", {detailsFor(makeScriptBundle("H", "echo h"))});
    List list;
    ASSERT_TRUE(list.waitIdle());
    // Hiding the pane is what makes the write below fail; returning false there tells the table
    // not to begin a drag.
    list.pane(0)->scriptInstanceInactivityChanged(NSNumber::numberWithBool(YES));
    NSPasteboard* board = NSPasteboard::pasteboardWithUniqueName();
    EXPECT_FALSE(list.controller()->tableViewWriteRowsWithIndexesToPasteboard(list.table(),
                                                                              NSIndexSet::indexSetWithIndex(0), board));
}

TEST(ScriptTableControllerTest, DroppedBundlesBecomePanesAndOtherFilesAreLeftOut)
{
    ScopedShellDefaults defaults;
    const std::string first = makeScriptBundle("First", "echo 1");
    const std::string second = makeScriptBundle("Second", "echo 2");
    const std::string x = makeScriptBundle("X", "echo x");
    const std::string y = makeScriptBundle("Y", "echo y");
    // A real file that is not a script bundle, used both next to a bundle and alone.
    const std::string text = TestEnvironment::makeRealTemporaryFolder("files") + "/notes.txt";
    TestEnvironment::writeFile(text, "notes");
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        NSInteger gap;
        NSDragOperation validation;
        std::vector<std::string> order;
    };
    // Between rows, the bundles end up as if each were inserted at the same index: X at 1 gives
    // First, X, Second, then Y at 1 pushes X down. At gap 2, past the last row, they are in effect
    // appended, so X stays ahead of Y. A text file next to a bundle is skipped without spoiling
    // the drop, but alone it makes validation refuse.
    const Case cases[] = {
        {"a bundle and a text file", {x, text}, 2, NSDragOperationCopy, {"First", "Second", "X"}},
        {"two bundles between the first rows go in reverse",
         {x, y},
         1,
         NSDragOperationCopy,
         {"First", "Y", "X", "Second"}},
        {"two bundles below the last row keep their order",
         {x, y},
         2,
         NSDragOperationCopy,
         {"First", "Second", "X", "Y"}},
        {"only a text file", {text}, 1, NSDragOperationNone, {"First", "Second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored again for each case, so each list starts with just First and Second.
        defaults.setScripts("sideBarScripts", {detailsFor(first), detailsFor(second)});
        List list;
        NSDraggingInfo* drag = newFileDrag(c.paths);
        EXPECT_EQ(list.controller()->tableViewValidateDrop(list.table(), drag, c.gap, NSTableViewDropAbove),
                  c.validation);
        // A table offers a drop for acceptance only after validation has allowed it, so the
        // refused case stops here and must leave the list unchanged.
        if (c.validation != NSDragOperationNone) {
            EXPECT_TRUE(list.controller()->tableViewAcceptDrop(list.table(), drag, c.gap, NSTableViewDropAbove));
        }
        EXPECT_EQ(list.names(), c.order);
        // The table's own row count is checked as well as the panes array, since a drop that
        // changed the array without updating the table would leave the two out of step.
        EXPECT_EQ(list.table()->numberOfRows(), NSInteger(c.order.size()));
        drag->release();
        ASSERT_TRUE(list.waitIdle());
    }
}

TEST(ScriptTableControllerTest, TheTableTellsWhereADropLands)
{
    ScopedShellDefaults defaults;
    defaults.setScripts("sideBarScripts",
                        {detailsFor(makeScriptBundle("R1", "echo 1")), detailsFor(makeScriptBundle("R2", "echo 2"))});
    List list;
    ASSERT_TRUE(list.waitIdle());
    const NSRect first = list.table()->rectOfRow(0);
    const NSRect second = list.table()->rectOfRow(1);
    struct Case {
        const char* name;
        NSPoint point;
        NSInteger row;
        NSTableViewDropOperation operation;
    };
    // The table's y axis runs downwards, so NSMinY is a row's top edge. Points close to an edge
    // mean a gap and the middle means the row itself. One point above the bottom of row 0 gives
    // gap 1, and below both rows the result is 2, the row count.
    const Case cases[] = {
        {"near the top of the first row", NSMakePoint(10, NSMinY(first) + 1), 0, NSTableViewDropAbove},
        {"in the middle of the first row", NSMakePoint(10, NSMidY(first)), 0, NSTableViewDropOn},
        {"near the bottom of the first row", NSMakePoint(10, NSMaxY(first) - 1), 1, NSTableViewDropAbove},
        {"below the last row", NSMakePoint(10, NSMaxY(second) + 30), 2, NSTableViewDropAbove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither -1 nor 9 is a valid answer, so a call that left its outputs untouched would fail
        // the checks below.
        NSInteger row = -1;
        NSTableViewDropOperation operation = 9;
        list.table()->dropPositionAtPoint(c.point, &row, &operation);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(operation, c.operation);
    }
}

TEST(ScriptTableControllerTest, TheMenuFitsWhereTheClickFalls)
{
    ScopedShellDefaults defaults;
    const std::string html = makeScriptBundle("Page", "echo '<b>hi</b>'", "<key>output</key><integer>1</integer>");
    const std::string text = makeScriptBundle("Words", "echo words");
    defaults.setScripts("sideBarScripts", {detailsFor(text), detailsFor(html)});
    List list;
    ASSERT_TRUE(list.waitIdle());
    ASSERT_EQ(list.count(), 2);

    // Two points above the table's lower edge, which is empty space because the table reaches
    // further down than its two rows.
    EXPECT_EQ(titles(list.menuAt(NSMakePoint(10, list.table()->bounds().size.height - 2))),
              (std::vector<std::string>{"Add Scripts..."}))
        << "empty space below the rows";
    EXPECT_EQ(titles(list.menuAtRow(0)),
              (std::vector<std::string>{"Refresh", "-", "Open Bundle \"Words\"", "Edit Style", "Edit Arguments", "-",
                                        "Remove"}));
    EXPECT_EQ(titles(list.menuAtRow(1)),
              (std::vector<std::string>{"Refresh", "-", "Open Bundle \"Page\"", "Edit Arguments", "-", "Remove"}))
        << "an HTML widget offers no style";
    NSMenu* menu = list.menuAtRow(0);
    // The item carries the pane it was made for, so an action can find its pane from the sender
    // alone. The tests below rely on this when they pass a menu item straight to an action.
    EXPECT_EQ(menu->itemAtIndex(0)->representedObject(), list.pane(0));
    EXPECT_EQ(menu->itemAtIndex(0)->target(), list.controller());

    // Done last, because the hidden pane no longer offers the items checked above.
    list.pane(0)->scriptInstanceInactivityChanged(NSNumber::numberWithBool(YES));
    EXPECT_TRUE(titles(list.menuAtRow(0)).empty()) << "a hidden pane offers nothing";
}

TEST(ScriptTableControllerTest, OpenBundleOpensItInTheBundleEditor)
{
    // Supplies the application delegate that records opened files, which the test reads at the
    // end.
    BrowserTest::BrowserEnvironment environment;
    ScopedShellDefaults defaults;
    const std::string words = makeScriptBundle("Words", "echo words");
    defaults.setScripts("sideBarScripts", {detailsFor(words)});
    List list;
    ASSERT_TRUE(list.waitIdle());
    // The title contains the bundle's name, so the lookup also shows that the menu belongs to the
    // right row.
    NSMenuItem* open = list.menuAtRow(0)->itemWithTitle("Open Bundle \"Words\""_ns);
    ASSERT_TRUE(open);
    list.controller()->openBundle(open);
    // This application's own handling of opened files, as the browser's Edit: the bundle editor.
    EXPECT_TRUE(MainLoopTest::runUntil([&] { return !environment.delegate->openedFiles.empty(); }, 5));
    EXPECT_EQ(environment.delegate->openedFiles, std::vector<std::string>{words});
}

TEST(ScriptTableControllerTest, RemoveUnloadsTheClickedPaneAndTheStoreForgetsIt)
{
    ScopedShellDefaults defaults;
    defaults.setScripts(
        "sideBarScripts",
        {detailsFor(makeScriptBundle("Keep", "echo k")), detailsFor(makeScriptBundle("Drop", "echo d"))});
    List list;
    ASSERT_TRUE(list.waitIdle());
    // Retained because removal may drop the last reference, and the pane is still needed
    // afterwards to see that its instance is gone.
    TScriptPaneView* dropped = NSRetain(list.pane(1));
    NSMenu* menu = list.menuAtRow(1);
    NSMenuItem* remove = menu->itemWithTitle("Remove"_ns);
    ASSERT_TRUE(remove);
    list.controller()->remove(remove);
    EXPECT_EQ(list.names(), (std::vector<std::string>{"Keep"}));
    EXPECT_EQ(dropped->instance(), nullptr) << "unloaded";
    // The drawer's data is built without the removed pane. This differs from a missing bundle,
    // whose entry is kept.
    EXPECT_EQ(list.drawer->scriptData()->count(), 1u);
    dropped->release();
}

TEST(ScriptTableControllerTest, ClicksReachAPaneOnlyWhenItsWidgetAllowsAndNeverWithCommand)
{
    ScopedShellDefaults defaults;
    // This key is the difference that matters between the two bundles; the second one leaves it
    // out and so refuses clicks on its content.
    const std::string open = makeScriptBundle("Open", "echo o", "<key>drawerUserInteractionEnabled</key><true/>");
    const std::string closed = makeScriptBundle("Closed", "echo c");
    defaults.setScripts("sideBarScripts", {detailsFor(open), detailsFor(closed)});
    List list;
    ASSERT_TRUE(list.waitIdle());
    ASSERT_TRUE(
        MainLoopTest::runUntil([&] { return list.pane(0)->contentView() && list.pane(1)->contentView(); }, kDeadline));
    auto* table = static_cast<NSValidatingTableView*>(list.table());
    // The candidate view is passed in directly, so both events can use the zero point; what
    // differs between them is the Command flag.
    NSEvent* plain = NSEvent::mouseEventWithType(NSEventTypeLeftMouseDown, NSZeroPoint, 0, 0, 0, nullptr, 0, 1, 1);
    NSEvent* command = NSEvent::mouseEventWithType(NSEventTypeLeftMouseDown, NSZeroPoint, NSEventModifierFlagCommand, 0,
                                                   0, nullptr, 0, 1, 1);
    NSView* content = list.pane(0)->contentView();
    EXPECT_TRUE(table->validateProposedFirstResponder(content, plain));
    // Command wins over the widget's own permission: the same view accepted the plain click just
    // above.
    EXPECT_FALSE(table->validateProposedFirstResponder(content, command));
    EXPECT_FALSE(table->validateProposedFirstResponder(list.pane(1)->contentView(), plain));
    EXPECT_FALSE(table->validateProposedFirstResponder(list.pane(0), plain)) << "the pane itself is the table's";
    EXPECT_FALSE(table->validateProposedFirstResponder(list.controller(), plain)) << "no view";
}

TEST(ScriptTableControllerTest, TheListGoingAwayUnloadsItsInstances)
{
    ScopedShellDefaults defaults;
    const std::string marker = TestEnvironment::makeRealTemporaryFolder("runs") + "/runs";
    defaults.setScripts("sideBarScripts",
                        {detailsFor(makeScriptBundle("Ticker", "echo x >> " + marker + "; echo t",
                                                     "<key>refresh</key><integer>1</integer>"
                                                     "<key>refreshKind</key><integer>1</integer>"))});
    // Capturing starts before the List exists and is read after the inner block ends, so output
    // written during teardown is included.
    testing::internal::CaptureStdout();
    {
        // Declared before the List so that it drains after the List is destroyed. Autoreleased
        // references could otherwise keep the pane alive past the point where its dealloc message
        // is looked for.
        NSAutoreleaseScope pool;
        List list;
        ASSERT_TRUE(list.waitIdle());
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("- unload: Ticker"), std::string::npos);
    EXPECT_NE(output.find("TScriptPaneView.dealloc"), std::string::npos) << "nothing holds the pane any more";
}

TEST(ScriptTableControllerTest, RowSpacingComesFromThePreferenceWhenOneIsStored)
{
    ScopedShellDefaults defaults;
    // Must be stored before the List is made, since the drawer takes its initial spacing from it;
    // here 6 replaces the default of 1.
    TApplication::Prefs()->SetIntegerValue("scriptDrawerRowSpacing", 6);
    List list;
    EXPECT_EQ(list.table()->intercellSpacing().height, 6);
    EXPECT_EQ(list.table()->intercellSpacing().width, 0);
    // A later change reaches the existing table directly, without building a new drawer.
    list.drawer->setRowSpacing(3);
    EXPECT_EQ(list.table()->intercellSpacing().height, 3);
}

TEST(ScriptTableControllerTest, TheDrawerStaysOutOnlyWhileNoPopoverIsOpen)
{
    ScopedShellDefaults defaults;
    List list;
    // With no popover open the controller lets the drawer slide away; the next test covers the
    // refusal.
    EXPECT_TRUE(list.controller()->slideWindowShouldClose(nullptr));
    EXPECT_EQ(list.controller()->popoverEdge(), NSMaxXEdge);
    EXPECT_EQ(str(TScriptTableController::nativeDragType()), "TScriptPaneView");
}

TEST(ScriptTableControllerTest, WhileAnArgumentPopoverIsOpenTheDrawerStaysOut)
{
    ScopedShellDefaults defaults;
    defaults.setScripts("sideBarScripts", {detailsFor(makeScriptBundle("Args", "echo a"))});
    List list;
    ASSERT_TRUE(list.waitIdle());
    list.drawer->open();
    NSMenuItem* edit = list.menuAtRow(0)->itemWithTitle("Edit Arguments"_ns);
    ASSERT_TRUE(edit);
    list.controller()->editArguments(edit);
    TScriptInstanceParametersController* popover = list.controller()->parametersController();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isShown());
    // The popover edits the very instance that belongs to the clicked pane, not a separate copy.
    EXPECT_EQ(popover->instance(), list.pane(0)->instance());
    EXPECT_FALSE(list.controller()->slideWindowShouldClose(nullptr));
    // Asked through the slide window too, to show that the controller's refusal reaches the window
    // that does the sliding.
    EXPECT_FALSE(list.drawer->slideWindow()->shouldClose()) << "so the pointer leaving does not park it";

    popover->close();
    // The controller may let go of its popover only in a later turn of the main loop, so the test
    // waits for the pointer to clear before asking again whether the drawer may close.
    ASSERT_TRUE(MainLoopTest::runUntil([&] { return !list.controller()->parametersController(); }, kDeadline));
    EXPECT_TRUE(list.controller()->slideWindowShouldClose(nullptr));
    ASSERT_TRUE(list.waitIdle());
    list.drawer->close();
}

TEST(ScriptTableControllerTest, HelpOpensTheWidgetsHelpWindow)
{
    ScopedShellDefaults defaults;
    const std::string bundle = makeScriptBundle("Helpful", "echo h", "<key>about</key><string>help.txt</string>");
    // The name matches the bundle's "about" entry. The file is written before the List is made, so
    // it already exists when the menu decides whether to offer Help.
    TestEnvironment::writeFile(bundle + "/help.txt", "How it works.");
    defaults.setScripts("sideBarScripts", {detailsFor(bundle)});
    List list;
    ASSERT_TRUE(list.waitIdle());
    NSMenuItem* help = list.menuAtRow(0)->itemWithTitle("Help"_ns);
    ASSERT_TRUE(help) << "offered when the bundle has its help file";
    list.controller()->showHelp(help);
    NSWindow* shown = nullptr;
    // The window is looked up among the application's windows by its title, made of the widget's
    // name followed by "Help".
    for (id window : *NSApp->windows())
        if (str(static_cast<NSWindow*>(window)->title()) == "Helpful Help")
            shown = static_cast<NSWindow*>(window);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    // Closed here so that it does not stay on screen during later tests.
    shown->close();
}

TEST(ScriptTableControllerTest, ArgumentsEditedSinceLaunchAreStoredAndReadBack)
{
    ScopedShellDefaults defaults;
    defaults.setScripts("sideBarScripts", {detailsFor(makeScriptBundle("Weather", "echo w"))});
    NSArray* stored = nullptr;
    {
        List list;
        ASSERT_TRUE(list.waitIdle());
        TDesktopScript* model = list.pane(0)->script();
        // The parameter is added to the model in code, with Paris as its initial value. Setting
        // Oslo afterwards lets the test tell an edited value from the initial one.
        model->AddParameter(TScriptTextParameter::Parameter("City", "city", ns("Paris")));
        model->GetParameter(0)->SetValue(ns("Oslo"));
        // Retained because the array has to outlive the List, which is destroyed at the end of
        // this block.
        stored = NSRetain(list.drawer->scriptData());
    }
    // Puts the data back under the key that a new drawer reads, as if the application had been
    // quit and started again.
    NSUserDefaults::standardUserDefaults()->setObject(stored, "sideBarScripts"_ns);
    stored->release();
    List again;
    ASSERT_EQ(again.count(), 1);
    // The test never adds a parameter to this second list, so finding one means it was rebuilt
    // from the stored data. The check also guards the dereference below.
    ASSERT_TRUE(again.pane(0)->script()->GetParameter(0));
    EXPECT_EQ(str(again.pane(0)->script()->GetParameter(0)->GetStringValue()), "Oslo");
    ASSERT_TRUE(again.waitIdle());
}
