/*
 * Tests the browser window that lists script bundles as table rows and pendspaces as grid tiles,
 * next to a Help tab. A test usually stores its lists in the user defaults or through TWorkspace,
 * opens the browser, then calls the same entry points that menus, drags and clicks reach. The
 * results are read in several places, because they can disagree: the stored lists, the row
 * controllers, the table or grid, and the disk. The browser, the active pendspace, the defaults
 * and the document list are shared by the process. The fixture therefore closes and clears up in a
 * fixed order, and answers to alerts and panels are set before the call that asks.
 */
#include "Application/ScriptBrowserWindowController.h"

#include "Application/KeyboardDeletableCollectionView.h"
#include "Application/ScriptBundleCellViewController.h"
#include "Application/WorkspaceCollectionViewItem.h"
#include "ApplicationTestSupport.h"
#include "BrowserTestSupport.h"
#include "MainLoopTestSupport.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSTabViewItem.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/WebKit/WebView.h"
#include "Runtime/FavoritesManager.h"
#include "Runtime/Globals.h"
#include "Runtime/Workspace.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/Controls/UKeyboardDeletableTableView.h"
#include "Units/Cocoa/Controls/UThemeTabBar.h"
#include "Units/Cocoa/NSPasteboardUtilities.h"
#include "Units/Cocoa/NSTableViewUtilities.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace ApplicationTest;
using namespace BrowserTest;

namespace {

using Strings = std::vector<std::string>;

// Follows symbolic links, so a link whose target is gone counts as missing.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

NSArray* paths(const Strings& list)
{
    auto* array = NSMutableArray::array();
    for (const std::string& path : list)
        array->addObject(ns(path));
    return array;
}

// A null array gives an empty list, so a key that was never stored compares equal to an empty one.
Strings strings(NSArray* list)
{
    Strings found;
    for (NSUInteger i = 0; list && i < list->count(); ++i)
        found.push_back(str(static_cast<NSString*>(list->objectAtIndex(i))));
    return found;
}

// Reads the defaults afresh at each call, so it shows what was really stored and not the list an
// open browser keeps.
Strings stored(const char* key)
{
    return strings(NSUserDefaults::standardUserDefaults()->arrayForKey(ns(key)));
}

// A drag of this process's own rows: their indexes under the private type.
NSDraggingInfo* newRowDrag(std::initializer_list<NSUInteger> rows)
{
    // A pasteboard of its own keeps one drag from overwriting the contents of another.
    NSPasteboard* board = NSPasteboard::pasteboardWithUniqueName();
    auto* indexes = NSMutableArray::array();
    for (NSUInteger row : rows)
        indexes->addObject(NSNumber::numberWithUnsignedInteger(row));
    NSString* type = TScriptBrowserWindowController::nativeDragType();
    // The type has to be declared first; a pasteboard takes data just for types it has been told
    // of.
    board->declareTypes(NSArray::arrayWithObject(type), nullptr);
    board->setPropertyList(indexes, type);
    // The caller owns the drag and releases it when the drop has been tested.
    return new NSDraggingInfo(board, nullptr, NSDragOperationEvery, 1);
}

// A bundle whose info names it and describes it.
std::string describedBundle(const std::string& name, const std::string& description = "")
{
    // Without a description the key is left out altogether, which is the case where a row shows
    // its name alone. The text is not escaped here, so it should hold no "&" or "<".
    const std::string keys =
        description.empty() ? std::string() : "<key>description</key><string>" + description + "</string>";
    return makeScriptBundle(name, "echo " + name, keys);
}

class ScriptBrowserWindowControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // pendspace() builds its paths on this folder, so it must be known before a test body
        // starts.
        quietly([&] { workspacesFolder = str(TQuorvaneApplication::workspacesDirectory(NSApp)); });
        // Both handlers write into this fixture, so TearDown has to take them away before it is
        // destroyed. YES tells the caller that the link was opened.
        NSWorkspaceDetail::setURLOpenerForTesting([this](NSURL* url) {
            opened.push_back(str(url->absoluteString()));
            return YES;
        });
        NSWorkspaceDetail::setFileViewerForTesting([this](const NSArray* urls) {
            for (id url : *urls)
                revealed.push_back(str(static_cast<NSURL*>(url)->path()));
        });
    }
    // The browser goes first, then the documents, while the handlers are still in place. The
    // pendspace folders are removed last, when no window or document is using them.
    void TearDown() override
    {
        closeBrowser();
        {
            NSAutoreleaseScope pool;
            // Closing a document takes it off the controller's list, so the loop walks a copy that
            // does not change under it.
            NSArray* documents = NSAutorelease(NSDocumentController::sharedDocumentController()->documents()->copy());
            for (id document : *documents)
                static_cast<NSDocument*>(document)->close();
        }
        NSWorkspaceDetail::setURLOpenerForTesting({});
        NSWorkspaceDetail::setFileViewerForTesting({});
        // A path can be listed more than once when a test makes the same pendspace again; rm -rf
        // accepts one that is already gone.
        for (const std::string& path : made)
            TestEnvironment::runCommand({"rm", "-rf", path});
    }

    TScriptBrowserWindowController* openBrowser()
    {
        quietly([] { TScriptBrowserWindowController::open(); });
        browser = TScriptBrowserWindowController::sharedBrowser();
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. A failed
        // opening therefore still returns, with null.
        EXPECT_NE(browser, nullptr);
        return browser;
    }
    // May be called with no browser open, so a test can close the window itself and TearDown can
    // call this again. The pointer is cleared because the shared browser ends with its window.
    void closeBrowser()
    {
        NSAutoreleaseScope pool;
        if (TScriptBrowserWindowController* open = TScriptBrowserWindowController::sharedBrowser())
            quietly([&] { open->window()->close(); });
        browser = nullptr;
    }
    // Writes the defaults behind the browser's back. With a window already open, the test must
    // also call reloadRowViews() and reloadData() to make the rows and the table follow.
    void storeBundles(const Strings& list)
    {
        NSUserDefaults::standardUserDefaults()->setObject(paths(list), "browserScripts"_ns);
    }
    // A pendspace folder in the application's "Workspaces"; with a colour,
    // a preview of a 480 by 270 screen in it.
    std::string pendspace(const std::string& name, QColor preview = QColor())
    {
        const std::string path = workspacesFolder + "/" + name + ".pendspace";
        // Just the folder is wanted, so the object is let go at once.
        quietly([&] { TWorkspace::Create(ns(path))->Release(); });
        made.push_back(path);
        // A default QColor is not valid, so a call without a colour writes no preview.
        if (preview.isValid()) {
            // The picture is a quarter of the screen's size. 270 / 4 = 67.5 is rounded up to 68,
            // so multiplying back gives 480 by 272, which is the size the tile titles show.
            QImage image(120, 68, QImage::Format_RGB32);
            image.fill(preview);
            QPainter painter(&image);
            painter.fillRect(QRect(70, 10, 40, 24), preview.lighter(160));
            // The painter must be finished before the image it paints on is saved.
            painter.end();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG");
            auto* info = NSMutableDictionary::dictionary();
            info->setObject(NSAutorelease(new NSData(bytes.constData(), NSUInteger(bytes.size()))), "preview"_ns);
            // The dictionary written here holds the preview and nothing else.
            NSPropertyListWriteToFile(info, ns(path + "/info.plist"), YES);
        }
        return path;
    }
    // Loading also makes the pendspace the one TWorkspace::SharedWorkspace() returns. The result
    // stays null if loading fails, and callers do not release it.
    TWorkspace* activate(const std::string& path)
    {
        TWorkspace* loaded = nullptr;
        quietly([&] { loaded = TWorkspace::Load(ns(path)); });
        return loaded;
    }
    // Reads the row controllers, not the table. Tests compare numberOfRows() separately to see
    // that the table was reloaded too.
    Strings rowNames() const
    {
        Strings names;
        for (id row : *browser->rowViews())
            names.push_back(str(static_cast<TScriptBundleCellViewController*>(row)->nameField()->stringValue()));
        return names;
    }
    Strings tileTitles() const
    {
        Strings titles;
        NSKeyboardDeletableCollectionView* grid = browser->workspacesCollectionView();
        // The grid gives null past its last tile, which ends the loop.
        for (NSUInteger i = 0; grid->itemAtIndex(i); ++i)
            titles.push_back(
                str(static_cast<TWorkspaceCollectionViewItem*>(grid->itemAtIndex(i))->titleTextField()->stringValue()));
        return titles;
    }
    Strings lastComponents(NSArray* list) const
    {
        Strings names;
        // "/a/B0.pendrel" gives "B0.pendrel". Without a slash, rfind returns npos, and npos + 1
        // wraps to 0, so the whole string is kept.
        for (const std::string& path : strings(list))
            names.push_back(path.substr(path.rfind('/') + 1));
        return names;
    }
    void selectTab(const char* identifier) { browser->tabBar()->selectItemWithIdentifier(ns(identifier)); }
    void selectRow(NSInteger row) { NSTableViewUtilities::selectRow(browser->scriptsTableView(), row); }
    // The index is not checked against the number of tiles; some tests select past the end on
    // purpose.
    void selectTile(NSUInteger index)
    {
        browser->workspacesCollectionView()->setSelectionIndexes(NSIndexSet::indexSetWithIndex(index));
    }
    // The save panel answers OK with the path.
    void chooseInSavePanel(const std::string& path)
    {
        // Kept in a member because the responder runs later, when the panel opens, and by then the
        // argument may be gone.
        panelChoice = path;
        environment.panels->setPanelResponder([this](NSSavePanel* panel) -> std::optional<NSModalResponse> {
            panel->setChosenURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath(ns(panelChoice))));
            return NSModalResponseOK;
        });
    }

    // The first member, so it is set up before the others and destroyed after them.
    BrowserEnvironment environment;
    // Not owned; null whenever the fixture has no browser open.
    TScriptBrowserWindowController* browser = nullptr;
    std::string workspacesFolder;
    std::string panelChoice;
    // Opened links are kept as full URL strings, revealed folders as plain paths, and the made
    // paths are the pendspace folders TearDown removes.
    Strings opened, revealed, made;
};

}   // namespace

TEST_F(ScriptBrowserWindowControllerTest, TheWindowShowsTheStoredBundlesAndPendspaces)
{
    const std::string clock = describedBundle("Clock", "The time of day");
    const std::string disk = describedBundle("Disk");
    const std::string uptime = describedBundle("Uptime", "How long the computer has run");
    storeBundles({clock, "/nowhere/Gone.pendrel", disk, uptime});
    const std::string home = pendspace("Home", QColor(40, 90, 140)), work = pendspace("Work", QColor(120, 60, 40));
    TWorkspace::SetFavorites(paths({home, work}));
    // Activated before the window opens, so the bold title must come from building the grid and
    // not from a later change.
    activate(work);

    openBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->window()->isVisible());
    EXPECT_EQ(str(browser->window()->title()), "Pendrels");
    // The outlets are compared as plain pointers in one loop, so a failure names the one that was
    // not connected.
    for (const auto& [name, outlet] :
         std::vector<std::pair<const char*, void*>>{{"tabView", browser->tabView()},
                                                    {"tabBar", browser->tabBar()},
                                                    {"scriptsTableView", browser->scriptsTableView()},
                                                    {"workspacesCollectionView", browser->workspacesCollectionView()},
                                                    {"newScriptButton", browser->newScriptButton()},
                                                    {"helpWebView", browser->helpWebView()},
                                                    {"workspaceActionButton", browser->workspaceActionButton()}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(outlet, nullptr) << "connected by the interface file";
    }

    // The bundles that exist, in stored order; the missing one is left out quietly.
    EXPECT_EQ(rowNames(), (Strings{"Clock", "Disk", "Uptime"}));
    EXPECT_EQ(browser->scriptsTableView()->numberOfRows(), 3);
    EXPECT_EQ(browser->scriptsTableView()->selectedRow(), 0);
    EXPECT_EQ(str(browser->selectedPendrel()), clock);
    auto* first = static_cast<TScriptBundleCellViewController*>(browser->rowViews()->objectAtIndex(0));
    auto* second = static_cast<TScriptBundleCellViewController*>(browser->rowViews()->objectAtIndex(1));
    EXPECT_EQ(str(first->descriptionField()->stringValue()), "The time of day");
    EXPECT_FALSE(first->descriptionField()->isHidden());
    EXPECT_TRUE(second->descriptionField()->isHidden()) << "no description: the name alone, centred";
    // With no description to share the row, the name's middle must lie on the middle of the row's
    // view.
    EXPECT_FLOAT_EQ(NSMidY(second->nameField()->frame()), NSMidY(second->view()->bounds()));
    EXPECT_NE(first->imageView()->image(), nullptr) << "the folder's icon";

    // The pendspaces, the active one in bold; the second tile starts selected.
    EXPECT_EQ(tileTitles(), (Strings{"Home (480x272)", "Work (480x272)"})) << "with the previewed screen's size";
    // The wait serves the kept pictures alone; the checks do not need the fade to be over.
    if (std::getenv("PENDRELS_KEEP_TEST_IMAGES"))
        MainLoopTest::runFor(0.6);   // the tabs fade in
    keepImage(browser->window()->contentView(), "browser-bundles.png");
    selectTab("2");
    keepImage(browser->window()->contentView(), "browser-pendspaces.png");
    // Back to the first tab, which the check of the tab shown at the start relies on further down.
    selectTab("1");
    auto* workTile = static_cast<TWorkspaceCollectionViewItem*>(browser->workspacesCollectionView()->itemAtIndex(1));
    auto* homeTile = static_cast<TWorkspaceCollectionViewItem*>(browser->workspacesCollectionView()->itemAtIndex(0));
    EXPECT_TRUE(workTile->isSelected());
    EXPECT_TRUE(
        workTile->titleTextField()->font()->isEqual(NSFont::boldSystemFontOfSize(NSFont::smallSystemFontSize())));
    EXPECT_FALSE(
        homeTile->titleTextField()->font()->isEqual(NSFont::boldSystemFontOfSize(NSFont::smallSystemFontSize())));
    EXPECT_EQ(str(browser->selectedWorkspace()), work);

    // Tabs: "Pendrels" first and shown; Help hidden while the preference is off.
    NSThemeTabBar* bar = browser->tabBar();
    // Help is hidden, not removed: there are still three items, so its index stays 2.
    ASSERT_EQ(bar->items()->count(), 3u);
    EXPECT_EQ(str(browser->tabView()->selectedTabViewItem()->identifier()->description()), "1");
    EXPECT_TRUE(static_cast<NSView*>(bar->itemAtIndex(2))->isHidden());

    // The action menu: its face, the "new" commands, then the browser's own.
    NSMenu* menu = browser->newScriptButton()->menu();
    ASSERT_NE(menu, nullptr);
    Strings titles;
    // Separators are written as "-", so the grouping of the commands is compared along with their
    // titles.
    for (NSInteger i = 0; i < menu->numberOfItems(); ++i)
        titles.push_back(menu->itemAtIndex(i)->isSeparatorItem() ? "-" : str(menu->itemAtIndex(i)->title()));
    EXPECT_EQ(titles,
              (Strings{"", "Pendspace...", "-", "Add File...", "-", "Duplicate...", "Show in File Manager", "-",
                       "Toggle Help"}));
    EXPECT_NE(menu->itemAtIndex(0)->image(), nullptr) << "the gear";

    // The window exists once.
    TScriptBrowserWindowController* before = browser;
    openBrowser();
    EXPECT_EQ(browser, before);

    // A pendspace tile is a third of the grid's width, three to a row.
    NSKeyboardDeletableCollectionView* grid = browser->workspacesCollectionView();
    // 301 / 3 is 100.33 and the tile is 100 wide, so the width is rounded down and three tiles
    // still fit in a row.
    grid->setFrameSize(NSMakeSize(301, grid->frame().size.height));
    EXPECT_EQ(grid->minItemSize().width, 100) << "the grid's frame change resizes the tiles";
    EXPECT_EQ(grid->maxItemSize().height, 100);
    EXPECT_EQ(grid->maxNumberOfColumns(), 3u);
}

// Row numbers belong to the rows as they were built. Once Beta's folder is gone, a list made
// afresh would be Alpha and Gamma, and row 2 would no longer mean Gamma. Both commands must
// therefore go by the bundle the row holds.
TEST_F(ScriptBrowserWindowControllerTest, ABundleCommandActsOnItsRowAfterAnotherBundleVanished)
{
    const std::string a = describedBundle("Alpha"), b = describedBundle("Beta"), c = describedBundle("Gamma");
    storeBundles({a, b, c});
    openBrowser();
    ASSERT_EQ(rowNames(), (Strings{"Alpha", "Beta", "Gamma"}));

    struct Case {
        const char* name;
        bool duplicate;
    };
    // Removing comes first and puts the stored list back at its end, so duplicating starts from
    // the same three bundles.
    for (const Case& test : {Case{"remove", false}, Case{"duplicate", true}}) {
        SCOPED_TRACE(test.name);
        // The rows stay as they were built while Beta's folder goes.
        quietly([&] { browser->reloadRowViews(); });
        // The two calls belong together: one rebuilds the row controllers, the other makes the
        // table count them again.
        browser->scriptsTableView()->reloadData();
        // Renamed instead of deleted, so the folder can be put back for the next round.
        TestEnvironment::runCommand({"mv", b, b + ".away"});
        selectRow(2);
        EXPECT_EQ(str(browser->selectedPendrel()), c) << "the row's bundle, not a fresh list's";
        if (test.duplicate) {
            const std::string copy = TestEnvironment::makeRealTemporaryFolder("copies") + "/Copy.pendrel";
            chooseInSavePanel(copy);
            // The duplicate command acts on the selection of the tab being shown, so the bundles'
            // tab has to be in front.
            selectTab("1");
            quietly([&] { browser->duplicateWorkspace(nullptr); });
            ASSERT_TRUE(exists(copy + "/info.plist"));
            auto* info = static_cast<NSDictionary*>(NSPropertyListReadFromFile(ns(copy + "/info.plist"), 0));
            ASSERT_NE(info, nullptr);
            // The copy's folder is called Copy, but its info still has the name of its source,
            // which shows which bundle was copied.
            EXPECT_EQ(str(static_cast<NSString*>(info->objectForKey("name"_ns))), "Gamma") << "Gamma was copied";
            EXPECT_EQ(stored("browserScripts").back(), copy);
            EXPECT_EQ(browser->scriptsTableView()->selectedRow(), browser->scriptsTableView()->numberOfRows() - 1)
                << "the copy's row is selected";
            NSArray* documents = NSDocumentController::sharedDocumentController()->documents();
            ASSERT_EQ(documents->count(), 1u) << "the copy opens in the editor";
            EXPECT_EQ(str(static_cast<NSDocument*>(documents->objectAtIndex(0))->fileURL()->path()), copy);
        } else {
            // The answer is set beforehand because the alert is asked and answered inside the
            // call. The default button is the one that removes.
            environment.alerts.answer(kCFUserNotificationDefaultResponse);
            quietly([&] { browser->removeBundle(nullptr); });
            ASSERT_FALSE(environment.alerts.shown().empty());
            EXPECT_EQ(environment.alerts.shown().back().header.value_or(""),
                      "Are you sure you want to remove the script \"Gamma\"?");
            EXPECT_EQ(environment.alerts.shown().back().message.value_or(""),
                      "You can add the script back later by dragging it on to the list.");
            // Beta's path stays in the stored list although its folder is away; removing Gamma
            // takes out that one entry. The rows, checked next, leave Beta out.
            EXPECT_EQ(stored("browserScripts"), (Strings{a, b})) << "Gamma went, not Alpha";
            EXPECT_EQ(rowNames(), (Strings{"Alpha"})) << "the vanished Beta is left out of the rows";
            EXPECT_EQ(browser->scriptsTableView()->numberOfRows(), 1) << "the table follows the rows";
            EXPECT_TRUE(exists(c)) << "the folder is not touched";
            // Puts Gamma back for the next round.
            storeBundles({a, b, c});
        }
        TestEnvironment::runCommand({"mv", b + ".away", b});
    }
}

TEST_F(ScriptBrowserWindowControllerTest, AnsweringCancelKeepsTheBundle)
{
    const std::string a = describedBundle("Alpha"), b = describedBundle("Beta");
    storeBundles({a, b});
    openBrowser();
    selectRow(1);
    // The alternate button is Cancel.
    environment.alerts.answer(kCFUserNotificationAlternateResponse);
    quietly([&] { browser->removeBundle(nullptr); });
    EXPECT_EQ(stored("browserScripts"), (Strings{a, b}));
    EXPECT_EQ(rowNames(), (Strings{"Alpha", "Beta"}));
}

TEST_F(ScriptBrowserWindowControllerTest, BundleDropsInsertMoveAndRewriteTheList)
{
    std::vector<std::string> bundles;
    for (const char* name : {"B0", "B1", "B2", "B3", "B4"})
        bundles.push_back(describedBundle(name));
    const std::string n1 = describedBundle("N1"), n2 = describedBundle("N2"), n3 = describedBundle("N3");
    const std::string text = TestEnvironment::makeRealTemporaryFolder("files") + "/notes.txt";
    TestEnvironment::writeFile(text, "notes");
    // A folder whose name ends in the letters of the extension but has no dot before them, so
    // comparing the bare ending would wrongly take it for a bundle.
    const std::string lookalike = TestEnvironment::makeRealTemporaryFolder("files") + "/folderpendrel";
    ::mkdir(lookalike.c_str(), 0755);

    struct Case {
        const char* name;
        Strings files;   // a drag of files, or
        std::vector<NSUInteger> rows;   // of the table's own rows
        // The row the drop lands before; 5 means after the last of the five bundles.
        NSInteger row;
        NSTableViewDropOperation operation;
        NSDragOperation validated;
        // This and the expected list are looked at just for drops that validation lets through.
        BOOL accepted;
        Strings after;
    };
    // Dropped bundles all go in at the same row, so each pushes the one before it down: N1, N2, N3
    // at row 3 end up as N3, N2, N1. When a row moves down, taking it out shifts the target by
    // one: row 0 before row 3 lands at index 2, between B2 and B3. When it moves up, as row 4
    // before row 1, nothing above the target changes and it lands at index 1.
    const Case cases[] = {
        {"three bundles before row 3, in reverse",
         {n1, n2, n3},
         {},
         3,
         NSTableViewDropAbove,
         NSDragOperationCopy,
         YES,
         {"B0", "B1", "B2", "N3", "N2", "N1", "B3", "B4"}},
        {"onto a row", {n1}, {}, 3, NSTableViewDropOn, NSDragOperationNone, NO, {}},
        {"the first file decides: not a bundle", {text, n1}, {}, 1, NSTableViewDropAbove, NSDragOperationNone, NO, {}},
        {"the first file decides: only bundles go in",
         {n1, text, lookalike, n2},
         {},
         5,
         NSTableViewDropAbove,
         NSDragOperationCopy,
         YES,
         {"B0", "B1", "B2", "B3", "B4", "N2", "N1"}},
        {"row 0 before row 3",
         {},
         {0},
         3,
         NSTableViewDropAbove,
         NSDragOperationGeneric,
         YES,
         {"B1", "B2", "B0", "B3", "B4"}},
        {"row 4 before row 1",
         {},
         {4},
         1,
         NSTableViewDropAbove,
         NSDragOperationGeneric,
         YES,
         {"B0", "B4", "B1", "B2", "B3"}},
    };
    openBrowser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same five bundles, whatever the one before it did to the list.
        storeBundles(bundles);
        quietly([&] { browser->reloadRowViews(); });
        browser->scriptsTableView()->reloadData();
        // A case gives either files or a row; without rows the drag is one of files.
        NSDraggingInfo* drag = c.rows.empty() ? newFileDrag(c.files) : newRowDrag({c.rows[0]});
        NSTableView* table = browser->scriptsTableView();
        EXPECT_EQ(browser->tableViewValidateDrop(table, drag, c.row, c.operation), c.validated);
        // As in a real drag, a drop that validation refuses is not offered for acceptance.
        if (c.validated != NSDragOperationNone) {
            BOOL accepted = NO;
            quietly([&] { accepted = browser->tableViewAcceptDrop(table, drag, c.row, c.operation); });
            EXPECT_EQ(accepted, c.accepted);
            EXPECT_EQ(lastComponents(browser->shownPaths()).size(), c.after.size());
            EXPECT_EQ(rowNames(), c.after);
            // The table must have been reloaded by the drop itself, as the test does not do it
            // here.
            EXPECT_EQ(table->numberOfRows(), NSInteger(c.after.size()));
        }
        drag->release();
    }

    // A drop that inserts nothing still stores the shown list: a vanished
    // bundle drops out of the stored one.
    storeBundles(bundles);
    // B4's folder goes while its path is still stored, so the rows built next are one short of the
    // stored list.
    TestEnvironment::runCommand({"rm", "-rf", bundles[4]});
    quietly([&] { browser->reloadRowViews(); });
    NSDraggingInfo* drag = newFileDrag({text});
    quietly([&] {
        // Called without validating first, since validation refuses a drag whose first file is not
        // a bundle. The answer is NO, yet the list is stored again, now without B4.
        EXPECT_FALSE(browser->tableViewAcceptDrop(browser->scriptsTableView(), drag, 0, NSTableViewDropAbove));
    });
    drag->release();
    EXPECT_EQ(stored("browserScripts"), (Strings{bundles[0], bundles[1], bundles[2], bundles[3]}));
}

TEST_F(ScriptBrowserWindowControllerTest, PendspaceDropsAddOnlyPendspaceFolders)
{
    const std::string home = pendspace("Home"), work = pendspace("Work"), play = pendspace("Play");
    const std::string text = TestEnvironment::makeRealTemporaryFolder("files") + "/notes.txt";
    TestEnvironment::writeFile(text, "notes");
    TWorkspace::SetFavorites(paths({home}));
    openBrowser();
    NSCollectionView* grid = browser->workspacesCollectionView();
    // Validation takes both by pointer, as AppKit lets the delegate change where a drop will land.
    NSInteger index = 0;
    NSCollectionViewDropOperation operation = NSCollectionViewDropBefore;

    // The pendspace folder comes second here; the same two files the other way round are taken
    // further down.
    NSDraggingInfo* refused = newFileDrag({text, work});
    EXPECT_EQ(browser->collectionViewValidateDrop(grid, refused, &index, &operation), NSDragOperationNone)
        << "the first file decides";
    refused->release();
    NSDraggingInfo* own = newRowDrag({0});
    // Validation lets the browser's own tiles through as a move, and it is the acceptance that
    // turns them down.
    EXPECT_EQ(browser->collectionViewValidateDrop(grid, own, &index, &operation), NSDragOperationGeneric);
    EXPECT_FALSE(browser->collectionViewAcceptDrop(grid, own, 0, operation)) << "pendspaces are not reordered";
    own->release();

    // Added elsewhere meanwhile, without a notification: kept.
    TWorkspace::AddFavorite(ns(play));
    // The text file after the pendspace does not spoil the drop; it is just not added.
    NSDraggingInfo* drop = newFileDrag({work, text});
    EXPECT_EQ(browser->collectionViewValidateDrop(grid, drop, &index, &operation), NSDragOperationCopy);
    BOOL accepted = NO;
    quietly([&] { accepted = browser->collectionViewAcceptDrop(grid, drop, 0, operation); });
    drop->release();
    EXPECT_TRUE(accepted);
    // The drop adds to the list as it is stored now, not as it was when the window opened, so Play
    // is kept. Work goes to the end although the drop was at index 0.
    EXPECT_EQ(stored("workspaces"), (Strings{home, play, work}));
    EXPECT_EQ(tileTitles(), (Strings{"Home", "Play", "Work"}));
}

TEST_F(ScriptBrowserWindowControllerTest, DeletingAPendspaceTrashesItAndShowsTheDefault)
{
    // XDG_DATA_HOME has to be set, because a std::string cannot be made from a null pointer. In
    // the desktop trash layout the trashed folders themselves lie under "files".
    const std::string trashFolder = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    const std::string trash = trashFolder + "/files/";
    struct Case {
        const char* name;
        const char* active;
        const char* chosen;
        CFOptionFlags answer;
        // True when the folder itself must move to the trash; otherwise it stays where it is.
        bool trashed;
        Strings known;
        const char* activeAfter;
    };
    // Deleting ends with the pendspace named Default active, even in the second case, where Work
    // was active and was not the one deleted. Taking a pendspace off the list leaves the active
    // one as it is, also when it is the very one taken off.
    const Case cases[] = {
        {"delete the active one", "Home", "Home", kCFUserNotificationOtherResponse, true, {"Work"}, "Default"},
        {"delete another one", "Work", "Home", kCFUserNotificationOtherResponse, true, {"Work"}, "Default"},
        {"remove it from the list", "Home", "Home", kCFUserNotificationDefaultResponse, false, {"Work"}, "Home"},
        {"cancel", "Home", "Home", kCFUserNotificationAlternateResponse, false, {"Home", "Work"}, "Home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so that a Home trashed by an earlier case cannot pass for this one's.
        TestEnvironment::runCommand({"rm", "-rf", trashFolder});
        const std::string home = pendspace("Home"), work = pendspace("Work");
        TWorkspace::SetFavorites(paths({home, work}));
        activate(c.active == std::string("Home") ? home : work);
        openBrowser();
        // Tiles follow the order of the favourites, so Home is tile 0 and Work tile 1.
        selectTile(std::string(c.chosen) == "Home" ? 0 : 1);
        environment.alerts.answer(c.answer);
        quietly([&] { browser->removeWorkspace(browser->workspacesCollectionView()); });

        ASSERT_FALSE(environment.alerts.shown().empty());
        const CFUserNotificationDetail::Alert& alert = environment.alerts.shown().back();
        EXPECT_EQ(alert.level(), CFOptionFlags(kCFUserNotificationCautionAlertLevel));
        // These three checks tie the answers in the table to their meaning: default removes from
        // the list, alternate cancels and other deletes.
        EXPECT_EQ(alert.defaultButton.value_or(""), "Remove");
        EXPECT_EQ(alert.alternateButton.value_or(""), "Cancel");
        EXPECT_EQ(alert.otherButton.value_or(""), "Delete");
        EXPECT_NE(alert.header.value_or("").find("Home.pendspace"), std::string::npos) << alert.header.value_or("");

        const std::string chosen = std::string(c.chosen) == "Home" ? home : work;
        EXPECT_EQ(exists(chosen), !c.trashed) << "and nothing wrote it again";
        EXPECT_EQ(exists(trash + "Home.pendspace/info.plist"), c.trashed) << "in the trash";
        EXPECT_EQ(lastComponents(NSUserDefaults::standardUserDefaults()->arrayForKey("workspaces"_ns)).size(),
                  c.known.size());
        Strings known;
        for (const std::string& name :
             lastComponents(NSUserDefaults::standardUserDefaults()->arrayForKey("workspaces"_ns)))
            known.push_back(name.substr(0, name.find('.')));
        // Extensions are cut off above, so "Home.pendspace" is compared as "Home", just as the
        // tiles show it.
        EXPECT_EQ(known, c.known);
        ASSERT_NE(TWorkspace::SharedWorkspace(), nullptr);
        EXPECT_EQ(str(TWorkspace::SharedWorkspace()->GetName()), c.activeAfter);
        EXPECT_EQ(tileTitles(), c.known) << "the grid shows the list";

        // The browser and the active pendspace are closed before the folders are deleted, so that
        // neither is still using them when the next case makes them again.
        closeBrowser();
        quietly([] {
            NSAutoreleaseScope pool;
            if (TWorkspace* active = TWorkspace::SharedWorkspace())
                active->Close();
        });
        TestEnvironment::runCommand({"rm", "-rf", home, work});
        environment.alerts.answer(kCFUserNotificationDefaultResponse);
    }
}

// The open browser knows Home alone while the stored list has grown to two. Closing must not write
// the shorter list over the longer one.
TEST_F(ScriptBrowserWindowControllerTest, ClosingTheWindowKeepsANewerPendspaceList)
{
    const std::string home = pendspace("Home"), work = pendspace("Work");
    TWorkspace::SetFavorites(paths({home}));
    openBrowser();
    // The application's new-pendspace command adds one without telling the browser.
    TWorkspace::AddFavorite(ns(work));
    closeBrowser();
    EXPECT_EQ(TScriptBrowserWindowController::sharedBrowser(), nullptr);
    EXPECT_EQ(stored("workspaces"), (Strings{home, work}));
}

TEST_F(ScriptBrowserWindowControllerTest, ActivatingAndRevealingThePendspaceOfTheSelectedTile)
{
    const std::string home = pendspace("Home"), work = pendspace("Work");
    TWorkspace::SetFavorites(paths({home, work}));
    activate(home);
    openBrowser();
    selectTab("2");
    NSKeyboardDeletableCollectionView* grid = browser->workspacesCollectionView();
    ASSERT_NE(grid->window(), nullptr) << "the tab shows the grid";
    auto* workTile = static_cast<TWorkspaceCollectionViewItem*>(grid->itemAtIndex(1));
    NSView* tile = workTile->view();
    // Converting to a null view gives window coordinates, which is what a mouse event carries.
    const NSPoint centre =
        tile->convertPointToView(NSMakePoint(NSMidX(tile->bounds()), NSMidY(tile->bounds())), nullptr);
    quietly([&] { grid->mouseDown(mouse(NSEventTypeLeftMouseDown, grid->window(), centre, 2)); });
    EXPECT_EQ(environment.delegate->stopped, 1) << "edit mode ends first";
    ASSERT_NE(TWorkspace::SharedWorkspace(), nullptr);
    EXPECT_EQ(str(TWorkspace::SharedWorkspace()->GetPath()), work);
    // Fetched again, since the grid may have replaced its tiles when the active pendspace changed.
    workTile = static_cast<TWorkspaceCollectionViewItem*>(grid->itemAtIndex(1));
    EXPECT_TRUE(
        workTile->titleTextField()->font()->isEqual(NSFont::boldSystemFontOfSize(NSFont::smallSystemFontSize())));

    // Acts on the tile the click selected, with the Pendspaces tab in front.
    browser->revealWorkspace(nullptr);
    EXPECT_EQ(revealed, (Strings{work}));

    // With one pendspace, the second tile the grid starts with selects nothing.
    TWorkspace::SetFavorites(paths({home}));
    // The list was changed directly, so the browser is told by hand to read it again.
    quietly([&] { browser->workspacesChanged(nullptr); });
    // The one tile left has index 0, so index 1 points at nothing.
    selectTile(1);
    EXPECT_EQ(browser->selectedWorkspace(), nullptr);
    const int stopped = environment.delegate->stopped;
    quietly([&] { browser->loadWorkspace(grid); });
    EXPECT_EQ(str(TWorkspace::SharedWorkspace()->GetPath()), work) << "nothing loaded";
    // Loading ends edit mode before it looks at the selection, so the count goes up although
    // nothing is loaded.
    EXPECT_EQ(environment.delegate->stopped, stopped + 1);
    // With nothing selected, the command returns before it puts up its alert.
    quietly([&] { browser->removeWorkspace(grid); });
    EXPECT_TRUE(environment.alerts.shown().empty()) << "nothing asked";
}

TEST_F(ScriptBrowserWindowControllerTest, MenuTitlesFollowTheTabAndItsSelection)
{
    const std::string clock = describedBundle("Clock");
    storeBundles({clock});
    const std::string home = pendspace("Home");
    TWorkspace::SetFavorites(paths({home}));
    openBrowser();
    // The items belong to no menu and are validated directly. Their titles are rewritten along the
    // way, so it is the action that tells the browser which command each one stands for.
    auto* duplicate = NSAutorelease(new NSMenuItem("Duplicate..."_ns, sel_registerName("duplicateWorkspace:"), ""_ns));
    auto* reveal =
        NSAutorelease(new NSMenuItem("Show in File Manager"_ns, sel_registerName("revealWorkspace:"), ""_ns));
    auto* help = NSAutorelease(new NSMenuItem("Toggle Help"_ns, sel_registerName("toggleHelpTab:"), ""_ns));
    auto* other = NSAutorelease(new NSMenuItem("Other"_ns, sel_registerName("newWorkspace:"), ""_ns));

    // Validating does two things: it answers whether the command can be used, and it writes the
    // name of the selected row or tile into the title.
    EXPECT_TRUE(browser->validateMenuItem(duplicate));
    EXPECT_EQ(str(duplicate->title()), "Duplicate \"Clock\"...");
    EXPECT_TRUE(browser->validateMenuItem(reveal));
    EXPECT_EQ(str(reveal->title()), "Show \"Clock\" in File Manager");
    EXPECT_TRUE(browser->validateMenuItem(help));
    EXPECT_EQ(str(help->title()), "Show Help");
    EXPECT_TRUE(browser->validateMenuItem(other));

    // The Pendspaces tab with its one pendspace: the initial index selects nothing.
    selectTab("2");
    EXPECT_FALSE(browser->validateMenuItem(duplicate));
    EXPECT_EQ(str(duplicate->title()), "Duplicate \"Clock\"...") << "the last title stays";
    selectTile(0);
    EXPECT_TRUE(browser->validateMenuItem(reveal));
    EXPECT_EQ(str(reveal->title()), "Show \"Home\" in File Manager");

    // Help shows and hides without reopening the window.
    NSView* helpTab = static_cast<NSView*>(browser->tabBar()->itemAtIndex(2));
    EXPECT_TRUE(helpTab->isHidden());
    browser->toggleHelpTab(nullptr);
    EXPECT_FALSE(helpTab->isHidden());
    EXPECT_TRUE(TApplication::Prefs()->GetBooleanValue("kPreferenceKeyShowHelpTab"));
    // Validated again because toggling changes the tab and the preference, while the item's title
    // is brought up to date here.
    browser->validateMenuItem(help);
    EXPECT_EQ(str(help->title()), "Don't Show Help");
    selectTab("3");
    EXPECT_TRUE(browser->validateMenuItem(duplicate)) << "nothing to duplicate on the Help tab, and no title";
    // Help is the tab being shown now, so hiding it must also move the view to another one, here
    // the first.
    browser->toggleHelpTab(nullptr);
    EXPECT_TRUE(helpTab->isHidden());
    EXPECT_EQ(str(browser->tabView()->selectedTabViewItem()->identifier()->description()), "1")
        << "a hidden tab does not stay the one shown";
}

TEST_F(ScriptBrowserWindowControllerTest, HelpLinksToTheWebOpenInTheUsersBrowser)
{
    openBrowser();
    struct Case {
        const char* url;
        bool used;
        bool opened;
    };
    // Web links are refused to the help view and handed to the user's browser. A local page is
    // loaded in the view itself. The ftp link is neither loaded nor passed on, so being refused
    // does not by itself mean being opened elsewhere.
    const Case cases[] = {
        {"http://example.org/bundles", false, true},
        {"https://example.org/bundles", false, true},
        {"ftp://example.org/bundles", false, false},
        {"file:///usr/share/doc/page.html", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The list grows over the whole test, so it is emptied to hold just this case's link.
        opened.clear();
        auto* listener = new WebPolicyDecisionListener;
        NSURL* url = NSURL::URLWithString(ns(c.url));
        browser->decidePolicyForNavigationAction(browser->helpWebView(), NSDictionary::dictionary(),
                                                 NSURLRequest::requestWithURL(url), nullptr, listener);
        // The decision is read straight after the call, so the browser has to decide before it
        // returns.
        EXPECT_EQ(listener->decision(), c.used ? WebPolicyDecisionListener::Use : WebPolicyDecisionListener::Ignore);
        EXPECT_EQ(opened, c.opened ? Strings{c.url} : Strings{});
        listener->release();
    }
}

TEST_F(ScriptBrowserWindowControllerTest, AnInstalledBundleJoinsTheStoredListAndTheRows)
{
    const std::string clock = describedBundle("Clock"), disk = describedBundle("Disk");
    // No browser is open yet and nothing has been stored, so this call has just the defaults to
    // work on.
    TScriptBrowserWindowController::addBundle(ns(clock));
    EXPECT_EQ(stored("browserScripts"), (Strings{clock})) << "a missing list counts as empty";
    openBrowser();
    EXPECT_EQ(rowNames(), (Strings{"Clock"}));
    // With the window open, the same call has to bring the rows and the table up to date as well.
    quietly([&] { TScriptBrowserWindowController::addBundle(ns(disk)); });
    EXPECT_EQ(stored("browserScripts"), (Strings{clock, disk}));
    EXPECT_EQ(rowNames(), (Strings{"Clock", "Disk"}));
    EXPECT_EQ(browser->scriptsTableView()->numberOfRows(), 2);
    // Clock is already first in the list; it is neither added again nor moved to the end.
    quietly([&] { TScriptBrowserWindowController::addBundle(ns(clock)); });
    EXPECT_EQ(stored("browserScripts"), (Strings{clock, disk})) << "a listed bundle is not listed twice";
}

TEST_F(ScriptBrowserWindowControllerTest, ARowPlacesItsBundleShowsItsFavouritesOrOpensItForEditing)
{
    // The identifiers are given because a favourite names its bundle by uuid and not by path.
    const std::string clock = makeScriptBundle("Clock", "echo 12:00", "<key>uuid</key><string>CLOCK-UUID</string>");
    const std::string disk = makeScriptBundle("Disk", "echo 1G", "<key>uuid</key><string>DISK-UUID</string>");
    storeBundles({clock, disk});
    // One favourite, owned by Disk. Clock has none, so the same button takes a different path on
    // each row.
    NSUserDefaults::standardUserDefaults()->setObject(
        NSArray::arrayWithObject(NSDictionary::dictionary({{"id"_ns, "F1"_ns},
                                                           {"owner"_ns, "DISK-UUID"_ns},
                                                           {"name"_ns, "Big"_ns},
                                                           {"properties"_ns, NSDictionary::dictionary()}})),
        "favorites"_ns);
    // The manager reads the stored favourites here, so this has to come after storing them and
    // before a row asks for them.
    TFavoritesManager::SharedManager()->Load();
    // Placing a bundle puts an instance into the active pendspace, so there has to be one.
    TWorkspace* active = activate(pendspace("Home"));
    ASSERT_NE(active, nullptr);
    openBrowser();
    auto* clockRow = static_cast<TScriptBundleCellViewController*>(browser->rowViews()->objectAtIndex(0));
    auto* diskRow = static_cast<TScriptBundleCellViewController*>(browser->rowViews()->objectAtIndex(1));

    // No favourites: placed at once, in edit mode.
    clockRow->segmentedControl()->setSelectedSegment(0);
    // The handler acts on the segment selected at that moment, which is why it is set first: 0
    // places the bundle and 1 opens it for editing.
    quietly([&] { clockRow->buttonClicked(clockRow->segmentedControl()); });
    EXPECT_EQ(TWorkspace::SharedWorkspace()->InstancesForPath(ns(clock))->Count(), 1);
    // Placing a bundle also starts edit mode, once.
    EXPECT_EQ(environment.delegate->started, 1);

    // Favourites: the popover shows them and nothing is placed yet.
    diskRow->segmentedControl()->setSelectedSegment(0);
    quietly([&] { diskRow->buttonClicked(diskRow->segmentedControl()); });
    EXPECT_EQ(TWorkspace::SharedWorkspace()->InstancesForPath(ns(disk))->Count(), 0);
    // Looked for among the application's visible windows, leaving out the browser's own; if
    // several match, the last one is taken.
    NSWindow* popover = nullptr;
    for (id window : *NSApp->windows())
        if (static_cast<NSWindow*>(window)->isVisible() && window != browser->window())
            popover = static_cast<NSWindow*>(window);
    ASSERT_NE(popover, nullptr) << "the favourites popover is open";
    {
        // The popover is closed, and what that autoreleases let go, before the next button is
        // pressed.
        NSAutoreleaseScope pool;
        popover->close();
    }

    // Edit: the bundle goes to this application's handling of opened files.
    clockRow->segmentedControl()->setSelectedSegment(1);
    clockRow->buttonClicked(clockRow->segmentedControl());
    EXPECT_TRUE(MainLoopTest::runUntil([&] { return !environment.delegate->openedFiles.empty(); }, kDeadline));
    // Just Clock, and once: neither placing it nor showing Disk's favourites opened a bundle in
    // the editor.
    EXPECT_EQ(environment.delegate->openedFiles, Strings{clock});
}
