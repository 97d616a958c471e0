/*
 * Runs the single browser window that lists script bundles in a table and workspaces in a grid,
 * with a third tab for help. The bundle paths live in the user defaults and the workspaces in
 * TWorkspace's favorites. The members hold copies of both, which are rebuilt from the store after
 * a change and then handed to the views. Commands find their target through the selected tab and
 * the selection in it, and drops and drags go through shared pasteboard helpers. The browser keeps
 * itself alive through g_browser from open() until its window closes, so the lists must be loaded
 * before the views are connected, and the views disconnected before it is freed.
 */
#include "Application/ScriptBrowserWindowController.h"

#include "Application/AppController.h"
#include "Application/KeyboardDeletableCollectionView.h"
#include "Application/ScriptBundleCellViewController.h"
#include "Application/WorkspaceCollectionViewItem.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTabViewItem.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSURLRequest.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/Controls/UKeyboardDeletableTableView.h"
#include "Units/Cocoa/Controls/UThemeTabBar.h"
#include "Units/Cocoa/NSArrayUtilities.h"
#include "Units/Cocoa/NSMenuItemUtilities.h"
#include "Units/Cocoa/NSPasteboardUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSTableViewUtilities.h"
#include "Units/Cocoa/SandboxUtilities.h"
#include "Units/TUserNotificationUnit.h"

#include <cmath>
#include <cstdio>

using NSStringPathUtilities::comparePaths;
using NSStringPathUtilities::doesFileExist;
using NSStringPathUtilities::lastPathComponentWithoutExtension;

// Menu actions, notification observers and interface-file outlets are sent by selector name and
// find their method through this table. A name passed to selector() below gets an answer from this
// class only if it is listed here, so a new action needs an entry as well as a method.
NS_DEFINE_CLASS(TScriptBrowserWindowController, NSWindowController,
                NS_METHOD(TScriptBrowserWindowController, "setTabView:", setTabView),
                NS_METHOD(TScriptBrowserWindowController, "setTabBar:", setTabBar),
                NS_METHOD(TScriptBrowserWindowController, "setScriptsTableView:", setScriptsTableView),
                NS_METHOD(TScriptBrowserWindowController, "setWorkspacesCollectionView:", setWorkspacesCollectionView),
                NS_METHOD(TScriptBrowserWindowController, "setNewScriptButton:", setNewScriptButton),
                NS_METHOD(TScriptBrowserWindowController, "setHelpWebView:", setHelpWebView),
                NS_METHOD(TScriptBrowserWindowController, "setWorkspaceActionButton:", setWorkspaceActionButton),
                NS_METHOD(TScriptBrowserWindowController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TScriptBrowserWindowController, "boundsChanged:", boundsChanged),
                NS_METHOD(TScriptBrowserWindowController, "workspacesChanged:", workspacesChanged),
                NS_METHOD(TScriptBrowserWindowController, "windowWillClose:", windowWillClose),
                NS_METHOD(TScriptBrowserWindowController, "tabView:didSelectTabViewItem:", tabViewDidSelectTabViewItem),
                NS_METHOD(TScriptBrowserWindowController, "removeBundle:", removeBundle),
                NS_METHOD(TScriptBrowserWindowController, "removeWorkspace:", removeWorkspace),
                NS_METHOD(TScriptBrowserWindowController, "loadWorkspace:", loadWorkspace),
                NS_METHOD(TScriptBrowserWindowController, "duplicateWorkspace:", duplicateWorkspace),
                NS_METHOD(TScriptBrowserWindowController, "revealWorkspace:", revealWorkspace),
                NS_METHOD(TScriptBrowserWindowController, "toggleHelpTab:", toggleHelpTab),
                NS_METHOD(TScriptBrowserWindowController, "contextualClick:", contextualClick),
                NS_METHOD(TScriptBrowserWindowController, "downloadScripts:", downloadScripts),
                NS_METHOD(TScriptBrowserWindowController, "validateMenuItem:", validateMenuItem))

namespace {

// The stored array of bundle paths is the source of the table's content. The rows shown are always
// derived from it by scriptPaths(), so a change has to be written here before the rows are
// rebuilt.
NSString* const kBrowserScriptsKey = "browserScripts"_ns;
// One preference decides three things that must agree: whether the Help tab starts hidden, what
// the toggle command flips, and which title that command shows.
constexpr const char* kShowHelpTabKey = "kPreferenceKeyShowHelpTab";
// The bundle download page: a setting, with no address of its own.
NSString* const kDownloadPageKey = "downloadScriptsURL"_ns;
// The window's title: the application's name (the bundle folder here is
// "share/pendrels" or the build tree's "Resources", not a name to show).
NSString* const kApplicationName = "Pendrels"_ns;

TScriptBrowserWindowController* g_browser = nullptr;   // owns itself while its window is open

// Registering the same name twice gives the same SEL, which is why validateMenuItem can compare a
// menu item's action with a freshly made selector using ==.
SEL selector(const char* name)
{
    return sel_registerName(name);
}

// The path of a dropped item's file URL when its extension is exactly the one
// given (as the bundles and pendspaces write theirs).
NSString* droppedPath(id entry, const NSString* extension)
{
    // An entry that is not a pasteboard item, or that carries no file URL, gives null, so callers
    // can use the result as both the test and the path.
    auto* item = dynamic_cast<NSPasteboardItem*>(static_cast<NSObject*>(entry));
    if (!item || !NSPasteboardItemCommonTypes::conformsTo(item, NSPasteboardTypeFileURL))
        return nullptr;
    NSString* path = NSPasteboardItemCommonTypes::filePathType(item);
    return path && path->pathExtension()->isEqualToString(extension) ? path : nullptr;
}

// Validation looks at the first item alone.
NSDragOperation firstItemOperation(NSPasteboard* pasteboard, const NSString* extension)
{
    NSArray* items = pasteboard->pasteboardItems();
    if (!items || items->count() == 0)
        return NSDragOperationNone;
    // The accept methods do look at every item, and skip the ones that do not fit. A drag of
    // "a.pendrel" and "b.txt" in that order is allowed here and adds only the first; in the other
    // order it is refused at this point.
    return droppedPath(items->objectAtIndex(0), extension) ? NSDragOperationCopy : NSDragOperationNone;
}

// Tells a drag that began in one of the browser's own lists from files dragged in. Callers must
// test this before looking for file URLs, because a dragged table row carries a file URL too and
// would otherwise be taken for a new bundle.
bool carriesNativeType(NSPasteboard* pasteboard)
{
    return pasteboard->availableTypeFromArray(
               NSArray::arrayWithObject(TScriptBrowserWindowController::nativeDragType())) != nullptr;
}

// Dragged indexes go on the pasteboard as a property list of numbers: only
// this process reads them back.
BOOL writeIndexes(NSIndexSet* indexes, NSPasteboard* pasteboard)
{
    // Rows 1 and 3 become the list [1, 3]. A null index set gives an empty list, which
    // firstDraggedIndex later reads as -1.
    auto* list = NSMutableArray::array();
    if (indexes)
        indexes->enumerateIndexesUsingBlock(
            [&](NSUInteger index, BOOL*) { list->addObject(NSNumber::numberWithUnsignedInteger(index)); });
    NSString* type = TScriptBrowserWindowController::nativeDragType();
    // Declaring types clears whatever the pasteboard held, so this has to come before any other
    // data is put on it. That is why the table adds its file URLs only after calling this
    // function.
    pasteboard->declareTypes(NSArray::arrayWithObject(type), nullptr);
    pasteboard->setPropertyList(list, type);
    return YES;
}

// The first dragged index, or -1.
NSInteger firstDraggedIndex(NSPasteboard* pasteboard)
{
    // Data of another class, an empty list or a first entry that is no number all end as -1. With
    // [1, 3] on the pasteboard the result is 1, so a drag of several rows moves the first one
    // alone.
    auto* list = dynamic_cast<NSArray*>(
        static_cast<NSObject*>(pasteboard->propertyListForType(TScriptBrowserWindowController::nativeDragType())));
    auto* first = list && list->count() ? dynamic_cast<NSNumber*>(list->objectAtIndex(0)) : nullptr;
    return first ? first->integerValue() : -1;
}

// Lets the browser ask the application's delegate for something without knowing its class. With no
// application, no delegate, or a delegate that does not answer the selector, nothing happens and
// the caller is not told.
void sendToApplicationDelegate(const char* name, id argument)
{
    id delegate = NSApp ? NSApp->delegate() : nullptr;
    const SEL sel = selector(name);
    if (delegate && delegate->respondsToSelector(sel))
        delegate->performSelector(sel, argument);
}

// The item gets no target, so its action looks for a receiver along the responder chain, which
// includes the window's delegate. awakeFromNib makes this controller that delegate. The item is
// autoreleased, and the menu it is added to keeps it.
NSMenuItem* commandItem(const NSString* title, const char* action)
{
    return NSAutorelease(new NSMenuItem(title, selector(action), NSString::string()));
}

}   // namespace

// --- Class operations

void TScriptBrowserWindowController::open()
{
    // Done before the check for an existing browser, so that asking again brings both the
    // application and its open window to the front.
    NSApplication::sharedApplication()->activateIgnoringOtherApps(YES);
    if (g_browser) {
        if (NSWindow* window = g_browser->window())
            window->makeKeyAndOrderFront(nullptr);
        return;
    }
    auto* browser = new TScriptBrowserWindowController;
    // Set before window() is first called, because that call loads the interface. If loading
    // fails, the release below runs the destructor, which sets the pointer back to null, so the
    // next open() starts afresh.
    g_browser = browser;
    if (!browser->window()) {
        // No interface file: nothing to show, nothing kept.
        browser->release();
        return;
    }
    // Where the user left it, once it has been moved.
    browser->window()->setFrameAutosaveName("Browser"_ns);
    browser->showWindow(nullptr);
}

// Works with or without an open browser, which is why it edits the stored list directly and not
// the rows. A null path or one already stored changes nothing; a new one goes to the end.
void TScriptBrowserWindowController::addBundle(NSString* path)
{
    if (!path)
        return;
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    NSArray* stored = defaults->arrayForKey(kBrowserScriptsKey);
    if (stored && stored->containsObject(path))
        return;
    // Either branch gives an array this function owns, so the single release below fits both. The
    // array from the defaults is not changed in place.
    NSMutableArray* paths = stored ? stored->mutableCopy() : new NSMutableArray;
    paths->addObject(path);
    defaults->setObject(paths, kBrowserScriptsKey);
    defaults->synchronize();
    paths->release();
    if (g_browser) {
        // The rows come first, since the table asks for its row count and views from m_rowViews
        // while it reloads.
        g_browser->reloadRowViews();
        if (g_browser->m_scriptsTableView)
            g_browser->m_scriptsTableView->reloadData();
    }
}

// Null whenever no browser is open, and already null while the window is closing, since
// windowWillClose clears the pointer first.
TScriptBrowserWindowController* TScriptBrowserWindowController::sharedBrowser()
{
    return g_browser;
}

NSString* TScriptBrowserWindowController::nativeDragType()
{
    return "TScriptBrowserWindowController.nativeDragType"_ns;
}

// --- Life

TScriptBrowserWindowController::TScriptBrowserWindowController()
    : NSWindowController("ScriptBrowser"_ns),
      m_rowViews(new NSMutableArray),
      m_shownPaths(new NSArray),
      m_workspaces(new NSMutableArray)
{
}

TScriptBrowserWindowController::~TScriptBrowserWindowController()
{
    // Covers the browser that open() gives up on. After a normal close the pointer is already
    // null, or belongs to a newer browser that must not be cleared.
    if (g_browser == this)
        g_browser = nullptr;
    // The known pendspaces are stored as each command changes them; a copy
    // written now could be older than the stored list.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    // The views were handed this object as data source, delegate or target. The links are cut here
    // so that a late callback cannot reach a freed object.
    if (m_scriptsTableView) {
        m_scriptsTableView->setDataSource(nullptr);
        m_scriptsTableView->setDelegate(nullptr);
        m_scriptsTableView->setTarget(nullptr);
    }
    if (m_workspacesCollectionView) {
        m_workspacesCollectionView->setDelegate(nullptr);
        m_workspacesCollectionView->setTarget(nullptr);
    }
    if (m_tabView)
        m_tabView->setDelegate(nullptr);
    if (m_helpWebView) {
        m_helpWebView->setPolicyDelegate(nullptr);
        m_helpWebView->close();
    }
    // isWindowLoaded() is asked first because window() would load the interface if it is not there
    // yet, which must not happen during destruction.
    if (isWindowLoaded() && window()->delegate() == this)
        window()->setDelegate(nullptr);
    m_rowViews->release();
    m_shownPaths->release();
    m_workspaces->release();
}

// --- Lists

NSArray* TScriptBrowserWindowController::scriptPaths()
{
    // The result can be shorter than the stored list: entries that are not strings, files that do
    // not exist at the moment and folders that cannot be opened are left out. With three paths
    // stored and one file gone, two are returned, so an index into this list is not an index into
    // the stored one.
    auto* shown = NSMutableArray::array();
    NSArray* stored = NSUserDefaults::standardUserDefaults()->arrayForKey(kBrowserScriptsKey);
    if (!stored)
        return shown;
    for (id entry : *stored) {
        auto* path = dynamic_cast<NSString*>(entry);
        if (!path || !doesFileExist(path))
            continue;
        if (!SandboxUtilities::StartAccessingBookmark(path->stringByDeletingLastPathComponent(), true)) {
            std::printf("failed to access script path.\n");
            std::fflush(stdout);
            continue;
        }
        shown->addObject(path);
    }
    return shown;
}

// The row indexes m_shownPaths, not the stored list. No table, no selection (-1) or a row past the
// end gives null. The path belongs to the array, so a caller that runs a modal panel or rebuilds
// the list must retain it first.
NSString* TScriptBrowserWindowController::selectedPendrel()
{
    const NSInteger row = m_scriptsTableView ? m_scriptsTableView->selectedRow() : -1;
    if (row < 0 || NSUInteger(row) >= m_shownPaths->count())
        return nullptr;
    return static_cast<NSString*>(m_shownPaths->objectAtIndex(NSUInteger(row)));
}

// With several items selected the last one counts: a selection of 0 and 2 gives the path at 2. The
// bound is checked because the selection belongs to the grid and may be out of step with a list
// that has just been reloaded. The path is owned by m_workspaces, which a reload replaces.
NSString* TScriptBrowserWindowController::selectedWorkspace()
{
    NSIndexSet* selection = m_workspacesCollectionView ? m_workspacesCollectionView->selectionIndexes() : nullptr;
    if (!selection || selection->count() == 0)
        return nullptr;
    const NSUInteger index = selection->lastIndex();
    return index < m_workspaces->count() ? static_cast<NSString*>(m_workspaces->objectAtIndex(index)) : nullptr;
}

// Keeps m_shownPaths and m_rowViews in step: entry n of one is the path behind row n of the other,
// and the table methods rely on that. Both arrays are built in full before the old ones are
// released, and each call makes new array objects, which removeBundle uses to notice a rebuild.
// The table itself is not told; callers reload it.
void TScriptBrowserWindowController::reloadRowViews()
{
    NSArray* paths = scriptPaths()->copy();
    auto* rows = new NSMutableArray;
    for (id path : *paths) {
        auto* row = new TScriptBundleCellViewController(static_cast<NSString*>(path));
        rows->addObject(row);
        // The array holds the row now, so the reference from new is given back and the row lives
        // as long as m_rowViews does.
        row->release();
    }
    NSRelease(m_shownPaths);
    m_shownPaths = paths;
    NSRelease(m_rowViews);
    m_rowViews = rows;
}

// Replaces the array object and does not edit it, so the grid still has its earlier content
// afterwards. Callers follow up by handing m_workspaces to the grid, through showWorkspaces() or
// setContent().
void TScriptBrowserWindowController::reloadWorkspaces()
{
    NSMutableArray* known = TWorkspace::Favorites()->mutableCopy();
    NSRelease(m_workspaces);
    m_workspaces = known;
}

// Replaces the whole stored list, so the caller passes every path in its final order. The list
// must be a copy of its own and not m_shownPaths, which is released while the rows are rebuilt.
// Writing comes before rebuilding because the rebuild reads the paths back from the defaults.
void TScriptBrowserWindowController::storeScriptPaths(NSArray* paths)
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(paths, kBrowserScriptsKey);
    defaults->synchronize();
    reloadRowViews();
    // The table always follows the rows: a count left over from before
    // would index past them.
    if (m_scriptsTableView)
        m_scriptsTableView->reloadData();
}

void TScriptBrowserWindowController::showWorkspaces()
{
    if (m_workspacesCollectionView)
        m_workspacesCollectionView->setContent(m_workspaces);
}

// The tab identifiers "1" and "2" stand for the bundle table and the workspace grid. Any other
// tab, Help included, gives null, and so does a list with nothing selected. The shared commands
// depend on this to act on the list the user is looking at.
NSString* TScriptBrowserWindowController::selectedPath()
{
    NSTabViewItem* tab = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
    auto* identifier = tab ? dynamic_cast<NSString*>(tab->identifier()) : nullptr;
    if (!identifier)
        return nullptr;
    if (identifier->isEqualToString("1"_ns))
        return selectedPendrel();
    if (identifier->isEqualToString("2"_ns))
        return selectedWorkspace();
    return nullptr;
}

// --- Set-up

void TScriptBrowserWindowController::awakeFromNib()
{
    // Both lists are read before any view is connected, because the table's reloadData() and the
    // grid's setContent() below take their content from them.
    reloadRowViews();
    reloadWorkspaces();
    if (m_helpWebView)
        m_helpWebView->setPolicyDelegate(this);

    // The action menu: the "new" commands, then the browser's own.
    auto* menu = new NSMenu(NSString::string());
    // The application's delegate fills the still empty menu with its own commands. If it does not
    // answer, the menu simply starts with the browser's items.
    sendToApplicationDelegate("buildTemplateMenu:", menu);
    auto* face = NSAutorelease(new NSMenuItem(NSString::string(), nullptr, NSString::string()));
    // The gear of the application's resources stands for the system's
    // action template image.
    if (NSImage* gear =
            NSImage::initWithContentsOfFile(NSBundle::mainBundle()->pathForResource("Actions"_ns, "png"_ns))) {
        face->setImage(gear);
        gear->release();
    }
    // Put in front of whatever the delegate added, since a pull-down button uses its first item as
    // its face and does not offer it as a command.
    menu->insertItem(face, 0);
    menu->addItem(NSMenuItem::separatorItem());
    menu->addItem(commandItem("Duplicate..."_ns, "duplicateWorkspace:"));
    menu->addItem(commandItem("Show in File Manager"_ns, "revealWorkspace:"));
    menu->addItem(NSMenuItem::separatorItem());
    menu->addItem(commandItem("Toggle Help"_ns, "toggleHelpTab:"));
    // What the status menu offers, for desktops that show no tray icon.
    if (NSMenu* status =
            TAppController::sharedController() ? TAppController::sharedController()->statusMenu() : nullptr) {
        menu->addItem(NSMenuItem::separatorItem());
        auto* application = NSAutorelease(new NSMenuItem(kApplicationName, nullptr, NSString::string()));
        application->setSubmenu(status);
        menu->addItem(application);
    }
    if (m_newScriptButton)
        m_newScriptButton->setMenu(menu);
    menu->release();

    // Asking window() while the interface is still loading could start the loading again, so it is
    // asked only once the window is known to be there. Being the window's delegate is what brings
    // windowWillClose here, and with it the release of the browser.
    if (NSWindow* shown = isWindowLoaded() ? window() : nullptr) {
        shown->setTitle(kApplicationName);
        shown->setDelegate(this);
    }

    if (m_tabView)
        m_tabView->setDelegate(this);
    if (m_tabBar) {
        m_tabBar->setTabView(m_tabView);
        m_tabBar->setArrangingRequiresEditMode(YES);
        m_tabBar->setImages(Globals::TabBarImages);
        // The identifiers "1", "2" and "3" are compared as text in selectedPath(), the tab
        // callback and the menu validation, and toggleHelpTab finds Help by its position, index 2.
        // Adding or reordering tabs means changing those places too.
        m_tabBar->addItem(NSAutorelease(new NSThemeTabBarItem("Pendrels"_ns, "1"_ns)));
        m_tabBar->addItem(NSAutorelease(new NSThemeTabBarItem("Pendspaces"_ns, "2"_ns)));
        auto* help = NSAutorelease(new NSThemeTabBarItem("Help"_ns, "3"_ns));
        help->setHidden(!TApplication::Prefs()->GetBooleanValue(kShowHelpTabKey));
        m_tabBar->addItem(help);
        m_tabBar->setItemMargin(-1);
        m_tabBar->setItemOffset(NSMakePoint(20, 0));
        m_tabBar->selectItemWithIdentifier("1"_ns);
        m_tabBar->arrangeItems();
    }

    if (NSKeyboardDeletableTableView* table = m_scriptsTableView) {
        table->setTarget(this);
        table->setDeleteAction(selector("removeBundle:"));
        table->registerForDraggedTypes(NSArray::arrayWithObjects({NSPasteboardTypeFileURL, nativeDragType()}));
        table->setDataSource(this);
        table->setDelegate(this);
        table->reloadData();
        NSTableViewUtilities::selectRow(table, 0);
    }

    if (NSKeyboardDeletableCollectionView* grid = m_workspacesCollectionView) {
        grid->setDelegate(this);
        auto* prototype = new TWorkspaceCollectionViewItem("WorkspaceCollectionViewItem"_ns);
        grid->setItemPrototype(prototype);
        prototype->release();
        grid->setContent(m_workspaces);
        grid->setSelectable(YES);
        grid->registerForDraggedTypes(NSArray::arrayWithObject(NSPasteboardTypeFileURL));
        grid->setTarget(this);
        grid->setDeleteAction(selector("removeWorkspace:"));
        grid->setDoubleAction(selector("loadWorkspace:"));
        grid->setRightMouseAction(selector("contextualClick:"));
        // Without this the grid would not announce its frame changes, and the observer added below
        // for boundsChanged would never resize the items.
        grid->setPostsFrameChangedNotifications(YES);
        grid->setSelectionIndexes(NSIndexSet::indexSetWithIndex(1));
        grid->setBackgroundColors(NSArray::arrayWithObject(NSColor::clearColor()));
        if (NSScrollView* scroll = grid->enclosingScrollView()) {
            scroll->setDrawsBackground(YES);
            scroll->setBackgroundColor(NSColor::colorWithCatalogName("System"_ns, "_sourceListBackgroundColor"_ns));
        }
    }

    // Called once by hand with no notification, so that the items have a size before the first
    // frame change.
    boundsChanged(nullptr);
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    // Registered for every view, as no object is given; boundsChanged itself drops the
    // notifications that do not come from the grid.
    center->addObserver(this, selector("boundsChanged:"), NSViewFrameDidChangeNotification, nullptr);
    center->addObserver(this, selector("workspacesChanged:"), TWorkspaceWorkspacesChangedNotification, nullptr);
}

// Loads the page the first time Help is shown and not again, so returning to the tab keeps the
// page and its position. The flag is set only once the page has been found, so a missing page is
// looked for again next time.
void TScriptBrowserWindowController::loadHelpPage()
{
    if (m_helpLoaded || !m_helpWebView)
        return;
    NSString* page = NSBundle::mainBundle()->pathForResource("getting_started"_ns, "html"_ns);
    if (!page)
        return;
    m_helpLoaded = true;
    m_helpWebView->mainFrame()->loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath(page)));
}

// --- Notifications

void TScriptBrowserWindowController::boundsChanged(NSNotification* notification)
{
    NSKeyboardDeletableCollectionView* grid = m_workspacesCollectionView;
    if (!grid || (notification && notification->object() != grid))
        return;
    // Three square items fill one row. The side is rounded down so that they never add up to more
    // than the width: a width of 500 gives 166, and three take 498. Setting the minimum and
    // maximum to the same size keeps the grid from stretching them.
    const CGFloat side = CGFloat(std::floor(double(grid->bounds().size.width) / 3.0));
    grid->setMinItemSize(NSMakeSize(side, side));
    grid->setMaxItemSize(NSMakeSize(side, side));
    grid->setMaxNumberOfColumns(3);
}

void TScriptBrowserWindowController::workspacesChanged(NSNotification*)
{
    // Reloading makes a new array, so the grid must be handed it again. It is given an empty list
    // first and then the new one.
    reloadWorkspaces();
    if (m_workspacesCollectionView) {
        m_workspacesCollectionView->setContent(NSArray::array());
        m_workspacesCollectionView->setContent(m_workspaces);
    }
}

void TScriptBrowserWindowController::windowWillClose(NSNotification*)
{
    if (m_workspacesCollectionView)
        m_workspacesCollectionView->setTarget(nullptr);
    if (g_browser == this) {
        // The one reference the browser holds on itself goes; later
        // closes find no browser.
        g_browser = nullptr;
        // The window is still in the middle of calling this object, so the reference is dropped
        // later by the pool and not at once. Because g_browser is already null, an open() before
        // that creates a new browser.
        autorelease();
    }
}

void TScriptBrowserWindowController::tabViewDidSelectTabViewItem(NSTabView*, NSTabViewItem* item)
{
    auto* identifier = item ? dynamic_cast<NSString*>(item->identifier()) : nullptr;
    if (identifier && identifier->isEqualToString("3"_ns))
        loadHelpPage();
}

// --- Bundles

void TScriptBrowserWindowController::removeBundle(id)
{
    const NSInteger row = m_scriptsTableView ? m_scriptsTableView->selectedRow() : -1;
    if (row < 0 || NSUInteger(row) >= m_rowViews->count())
        return;
    auto* cell = static_cast<TScriptBundleCellViewController*>(m_rowViews->objectAtIndex(NSUInteger(row)));
    // A row whose script is missing can still be removed; the question then shows an empty name.
    NSString* name = cell->script() ? cell->script()->GetName() : NSString::string();
    // The rows may be rebuilt while the question is up.
    NSArray* asked = NSRetain(m_shownPaths);
    // Both the path and the list it came from are retained over the question. Holding the old list
    // also makes the pointer comparison below sound, since a new array cannot take its address
    // while it is alive.
    NSString* path = NSRetain(static_cast<NSString*>(asked->objectAtIndex(NSUInteger(row))));
    NSString* header = NSString::stringWithFormat("Are you sure you want to remove the script \"%@\"?", name);
    TUserNotification* question = TUserNotification::CreateWithQuestion(
        header, "You can add the script back later by dragging it on to the list."_cf, "Remove"_cf, "Cancel"_cf);
    if (question && question->GetQuestionResponse()) {
        // The same array object means nothing was rebuilt and the row still holds. Otherwise the
        // path is looked up again: if row 2 was asked about and a bundle has since been added in
        // front, index 3 is removed. A path that has gone meanwhile gives NSNotFound, and nothing
        // is removed.
        const NSUInteger index = m_shownPaths == asked ? NSUInteger(row) : m_shownPaths->indexOfObject(path);
        if (index != NSNotFound && index < m_shownPaths->count()) {
            NSMutableArray* paths = m_shownPaths->mutableCopy();
            paths->removeObjectAtIndex(index);
            storeScriptPaths(paths);
            paths->release();
        }
    }
    path->release();
    asked->release();
}

// --- Pendspaces

void TScriptBrowserWindowController::removeWorkspace(id)
{
    NSString* path = selectedWorkspace();
    if (!path)
        return;
    // The alert lets other events run, and a change of the workspaces in that time replaces
    // m_workspaces, which would free the path still needed below.
    NSRetain(path);
    TUserNotification* alert =
        TUserNotification::CreateWithLocalized(kCFUserNotificationCautionAlertLevel, "DeleteWorkspace", "Remove"_cf,
                                               "Cancel"_cf, "Delete"_cf, {path->lastPathComponent()});
    // The lowest two bits of the response hold the button, the rest are flags. 0 is the default
    // button and only forgets the workspace, 2 is the other button and moves its folder to the
    // trash, and 1 or 3 leave everything as it is. An alert that could not be made counts as
    // cancelled.
    const UInt32 response = alert ? (alert->GetResponse() & 3) : UInt32(kCFUserNotificationCancelResponse);
    if (response == kCFUserNotificationDefaultResponse) {
        TWorkspace::RemoveFavorite(path);
    } else if (response == kCFUserNotificationOtherResponse) {
        // The active pendspace goes without its save: a save on the way to
        // the default pendspace would write the folder again.
        TWorkspace* active = TWorkspace::SharedWorkspace();
        const bool wasActive = active && comparePaths(active->GetPath(), path);
        if (wasActive)
            active->Close();
        NSError* failure = nullptr;
        // The handler writes into a local variable that is read straight after the call, so the
        // recycling must be over when the call returns. The error is retained to outlive the
        // handler and released once it has been shown.
        NSWorkspace::sharedWorkspace()->recycleURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath(path)),
                                                    [&](NSDictionary*, NSError* error) { failure = NSRetain(error); });
        if (failure) {
            NSAlert::alertWithError(failure)->runModal();
            failure->release();
            // Still there and still known: back to where the user was.
            if (wasActive)
                TWorkspace::Load(path);
        } else {
            // Forgotten only after the folder has really gone; on failure the entry stays in the
            // list.
            TWorkspace::RemoveFavorite(path);
            TWorkspace::LoadDefault();
        }
    }
    path->release();
    reloadWorkspaces();
    showWorkspaces();
}

void TScriptBrowserWindowController::loadWorkspace(id)
{
    TQuorvaneApplication::stopEditing(NSApp);
    // Loading can change the list of workspaces and so replace the array that owns the path. The
    // extra retain and autorelease keep the string alive until the load is over.
    if (NSString* path = selectedWorkspace())
        TWorkspace::Load(NSAutorelease(NSRetain(path)));
    showWorkspaces();
    if (m_workspacesCollectionView)
        m_workspacesCollectionView->setNeedsDisplay(YES);
}

void TScriptBrowserWindowController::contextualClick(NSEvent* event)
{
    if (!m_workspacesCollectionView)
        return;
    auto* menu = new NSMenu(NSString::string());
    // No class answers showInFinder:, so the item shows disabled.
    menu->addItem(NSMenuItemUtilities::itemWithTitle("Show in File Manager"_ns, selector("showInFinder:"), this));
    NSMenu::popUpContextMenu(menu, event, m_workspacesCollectionView);
    menu->release();
}

// --- Both lists

void TScriptBrowserWindowController::duplicateWorkspace(id)
{
    NSTabViewItem* tab = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
    auto* identifier = tab ? dynamic_cast<NSString*>(tab->identifier()) : nullptr;
    // Noted before the save panel runs, so the rest of the command treats the copy as the kind
    // that was selected when it began.
    const bool bundles = identifier && identifier->isEqualToString("1"_ns);
    NSString* path = selectedPath();
    if (!path)
        return;
    // The list may be rebuilt while the panel is up, so the path is kept alive beyond it.
    NSRetain(path)->autorelease();
    NSSavePanel* panel = NSSavePanel::savePanel();
    panel->setCanCreateDirectories(YES);
    panel->setExtensionHidden(YES);
    panel->setCanSelectHiddenExtension(NO);
    panel->setAllowedFileTypes(NSArray::arrayWithObject(bundles ? "pendrel"_ns : "pendspace"_ns));
    panel->setNameFieldStringValue(path->lastPathComponent());
    if (panel->runModal() != NSModalResponseOK)
        return;
    NSURL* chosen = panel->URL();
    NSString* copyPath = chosen ? chosen->path() : nullptr;
    if (!copyPath)
        return;
    NSError* error = nullptr;
    if (!NSFileManager::defaultManager()->copyItemAtPath(path, copyPath, &error)) {
        if (error)
            NSAlert::alertWithError(error)->runModal();
        return;
    }
    SandboxUtilities::StartAccessingBookmark(copyPath, false);
    if (bundles) {
        // The copy goes to the end, so its row is the last one: with three bundles shown before,
        // it becomes row 3 and is selected. It is then opened for editing. The row count is read
        // after storing, because storing reloads the table.
        NSMutableArray* paths = m_shownPaths->mutableCopy();
        paths->addObject(copyPath);
        storeScriptPaths(paths);
        paths->release();
        if (m_scriptsTableView && m_scriptsTableView->numberOfRows() > 0)
            NSTableViewUtilities::selectRow(m_scriptsTableView, m_scriptsTableView->numberOfRows() - 1);
        NSDocumentController::sharedDocumentController()->openDocumentWithContentsOfURL(
            NSURL::fileURLWithPath(copyPath), YES, {});
        return;
    }
    // Create hands over a reference that is given back once the copy is loaded. The new workspace
    // becomes the loaded one, and is then added to the known ones so that the grid can list it.
    TWorkspace* copy = TWorkspace::Create(copyPath);
    copy->Load();
    copy->Release();
    TWorkspace::AddFavorite(copyPath);
    TQuorvaneApplication::instancesChanged(NSApp);
}

void TScriptBrowserWindowController::revealWorkspace(id)
{
    if (NSString* path = selectedPath())
        NSWorkspace::sharedWorkspace()->activateFileViewerSelectingURLs(
            NSArray::arrayWithObject(NSURL::fileURLWithPath(path)));
}

void TScriptBrowserWindowController::toggleHelpTab(id)
{
    // The value returned is the new state, and it is stored even when there is no tab bar to
    // update.
    const bool shown = TApplication::Prefs()->ToggleBooleanValue(kShowHelpTabKey);
    if (!m_tabBar)
        return;
    if (NSBarItem* help = m_tabBar->itemAtIndex(2))
        help->setHidden(!shown);
    // A hidden tab cannot stay the one shown.
    NSTabViewItem* tab = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
    auto* identifier = tab ? dynamic_cast<NSString*>(tab->identifier()) : nullptr;
    // Moves to the first tab if Help was showing when it was hidden. The bar is arranged last,
    // after both the hidden state and the selection are settled.
    if (!shown && identifier && identifier->isEqualToString("3"_ns))
        m_tabBar->selectItemWithIdentifier("1"_ns);
    m_tabBar->arrangeItems();
}

void TScriptBrowserWindowController::downloadScripts(id)
{
    // An unset or empty setting, text that is no URL and a page that could not be opened all end
    // in the same beep.
    NSString* address = NSUserDefaults::standardUserDefaults()->stringForKey(kDownloadPageKey);
    NSURL* page = address && address->length() ? NSURL::URLWithString(address) : nullptr;
    if (!page || !NSWorkspace::sharedWorkspace()->openURL(page))
        NSBeep();
}

BOOL TScriptBrowserWindowController::validateMenuItem(NSMenuItem* item)
{
    if (!item)
        return YES;
    const SEL action = item->action();
    // The item is made with the neutral title "Toggle Help". Validation replaces it with the
    // wording that fits the stored preference each time, so the toggle itself need not touch the
    // menu.
    if (action == selector("toggleHelpTab:")) {
        item->setTitle(TApplication::Prefs()->GetBooleanValue(kShowHelpTabKey) ? "Don't Show Help"_ns : "Show Help"_ns);
        return YES;
    }
    const bool duplicate = action == selector("duplicateWorkspace:");
    if (!duplicate && action != selector("revealWorkspace:"))
        return YES;
    NSTabViewItem* tab = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
    auto* identifier = tab ? dynamic_cast<NSString*>(tab->identifier()) : nullptr;
    if (!identifier || !(identifier->isEqualToString("1"_ns) || identifier->isEqualToString("2"_ns)))
        return YES;
    NSString* path = selectedPath();
    if (!path)
        return NO;
    // With "Clock.pendrel" selected the items read Duplicate "Clock"... and Show "Clock" in File
    // Manager. With nothing selected in either list they are disabled and keep their last title.
    NSString* name = lastPathComponentWithoutExtension(path);
    item->setTitle(duplicate ? NSString::stringWithFormat("Duplicate \"%@\"...", name)
                             : NSString::stringWithFormat("Show \"%@\" in File Manager", name));
    return YES;
}

// --- Table

NSInteger TScriptBrowserWindowController::numberOfRowsInTableView(NSTableView*)
{
    return NSInteger(m_rowViews->count());
}

NSView* TScriptBrowserWindowController::tableViewViewForTableColumnRow(NSTableView*, NSTableColumn*, NSInteger row)
{
    if (row < 0 || NSUInteger(row) >= m_rowViews->count())
        return nullptr;
    return static_cast<TScriptBundleCellViewController*>(m_rowViews->objectAtIndex(NSUInteger(row)))->view();
}

CGFloat TScriptBrowserWindowController::tableViewHeightOfRow(NSTableView* tableView, NSInteger row)
{
    if (row < 0 || NSUInteger(row) >= m_rowViews->count())
        return tableView->rowHeight();
    // Asking for the view loads it if needed, so each row is as high as its own interface makes
    // it. The table's standard height stands in for a row out of range or one without a view.
    NSView* view = static_cast<TScriptBundleCellViewController*>(m_rowViews->objectAtIndex(NSUInteger(row)))->view();
    return view ? view->frame().size.height : tableView->rowHeight();
}

BOOL TScriptBrowserWindowController::tableViewWriteRowsWithIndexesToPasteboard(NSTableView*, NSIndexSet* rows,
                                                                               NSPasteboard* pasteboard)
{
    if (!writeIndexes(rows, pasteboard))
        return NO;
    // The bundles themselves too, so that the bar and the drawer, which take
    // bundle files, take a row dropped on them; the first item keeps the
    // indexes the list reorders by.
    auto* urls = NSMutableArray::array();
    if (rows)
        rows->enumerateIndexesUsingBlock([&](NSUInteger row, BOOL*) {
            // The indexes come from the table, so one past the list is skipped rather than looked
            // up.
            if (row < m_shownPaths->count())
                urls->addObject(NSURL::fileURLWithPath(static_cast<NSString*>(m_shownPaths->objectAtIndex(row))));
        });
    for (NSUInteger i = 0; i < urls->count(); ++i) {
        auto* url = static_cast<NSURL*>(urls->objectAtIndex(i));
        // Dragging rows 1 and 3 gives two pasteboard items: the first holds the index list and the
        // URL of row 1, the second only the URL of row 3. The URL type is added to the first item,
        // since declaring types anew would wipe the indexes.
        if (i == 0) {
            pasteboard->addTypes(NSArray::arrayWithObject(NSPasteboardTypeFileURL), nullptr);
            pasteboard->setString(url->absoluteString(), NSPasteboardTypeFileURL);
        } else {
            pasteboard->writeObjects(NSArray::arrayWithObject(url));
        }
    }
    return YES;
}

NSDragOperation TScriptBrowserWindowController::tableViewValidateDrop(NSTableView*, NSDraggingInfo* info, NSInteger,
                                                                      NSTableViewDropOperation operation)
{
    // Drops are taken between rows only, as a bundle has no use for something dropped on it.
    if (!info || operation == NSTableViewDropOn)
        return NSDragOperationNone;
    NSPasteboard* pasteboard = info->draggingPasteboard();
    if (carriesNativeType(pasteboard))
        return NSDragOperationGeneric;
    return firstItemOperation(pasteboard, "pendrel"_ns);
}

BOOL TScriptBrowserWindowController::tableViewAcceptDrop(NSTableView*, NSDraggingInfo* info, NSInteger row,
                                                         NSTableViewDropOperation)
{
    if (!info)
        return NO;
    NSPasteboard* pasteboard = info->draggingPasteboard();
    NSMutableArray* paths = m_shownPaths->mutableCopy();
    const NSUInteger count = paths->count();
    // Held within the list: -1 becomes 0, and row 9 in a list of four becomes 4, which is the end.
    // Inserting there stays valid as the list grows.
    const NSUInteger at = row < 0 ? 0 : std::min<NSUInteger>(NSUInteger(row), count);
    BOOL accepted = NO;
    if (carriesNativeType(pasteboard)) {
        const NSInteger from = firstDraggedIndex(pasteboard);
        if (from >= 0 && NSUInteger(from) < count) {
            // Both numbers count positions in the list before the move, as the table gives the
            // drop row with the dragged row still in place.
            NSMutableArrayUtilities::moveObjectAtIndex(paths, UInt32(from), UInt32(at));
            accepted = YES;
        }
    } else {
        // Each goes in at the drop row, so several end up in reverse order.
        for (id item : *pasteboard->pasteboardItems())
            if (NSString* path = droppedPath(item, "pendrel"_ns)) {
                paths->insertObject(path, at);
                accepted = YES;
            }
    }
    storeScriptPaths(paths);
    paths->release();
    return accepted;
}

// --- Grid

BOOL TScriptBrowserWindowController::collectionViewWriteItemsAtIndexes(NSCollectionView*, NSIndexSet* indexes,
                                                                       NSPasteboard* pasteboard)
{
    return writeIndexes(indexes, pasteboard);
}

NSDragOperation TScriptBrowserWindowController::collectionViewValidateDrop(NSCollectionView*, NSDraggingInfo* info,
                                                                           NSInteger*, NSCollectionViewDropOperation*)
{
    if (!info)
        return NSDragOperationNone;
    NSPasteboard* pasteboard = info->draggingPasteboard();
    if (carriesNativeType(pasteboard))
        return NSDragOperationGeneric;
    return firstItemOperation(pasteboard, "pendspace"_ns);
}

BOOL TScriptBrowserWindowController::collectionViewAcceptDrop(NSCollectionView*, NSDraggingInfo* info, NSInteger,
                                                              NSCollectionViewDropOperation)
{
    // Pendspaces keep the order they were added in.
    if (!info || carriesNativeType(info->draggingPasteboard()))
        return NO;
    // Added to the list as stored now, which may have changed since the
    // grid was filled.
    reloadWorkspaces();
    BOOL added = NO;
    for (id item : *info->draggingPasteboard()->pasteboardItems())
        if (NSString* path = droppedPath(item, "pendspace"_ns)) {
            m_workspaces->addObject(path);
            added = YES;
        }
    if (added)
        TWorkspace::SetFavorites(m_workspaces);
    // Needed even when nothing was added, because reloadWorkspaces() has already replaced the
    // array the grid was showing.
    showWorkspaces();
    return added;
}

// --- Help links

void TScriptBrowserWindowController::decidePolicyForNavigationAction(WebView*, NSDictionary*, NSURLRequest* request,
                                                                     WebFrame*, WebPolicyDecisionListener* listener)
{
    NSURL* url = request ? request->URL() : nullptr;
    // The help page is a local file without a host and comes through here as well, so it has to be
    // let in. Each path through this method answers the listener once, with use() or ignore(),
    // since the navigation waits for a decision.
    if (!url || !url->host()) {
        listener->use();
        return;
    }
    // Pages on the web open in the user's browser; the help stays.
    NSString* text = url->absoluteString();
    // A link with a host but another scheme, such as ftp, is neither opened outside nor followed
    // in the help view.
    if (text->hasPrefix("http://"_ns) || text->hasPrefix("https://"_ns))
        NSWorkspace::sharedWorkspace()->openURL(url);
    listener->ignore();
}
