// ScriptBrowserWindowController: the browser, the window through which the
// user manages bundles and pendspaces (interface file "ScriptBrowser"),
// and the way into the application on a desktop without a tray. Three tabs:
// "Pendrels", the known bundles (user default "browserScripts"), one row
// each, to place, edit, reorder, remove, duplicate or reveal; "Pendspaces",
// a grid of the known pendspaces (TWorkspace::Favorites) to activate,
// remove, delete, duplicate or reveal; and "Help", the getting-started page.
// Bundles and pendspace folders can be dropped in from the file manager.
//
// One browser exists at a time: +open makes it, closing its window lets it
// go. Main thread only; questions and panels are modal.
//
// Where it is safer than a plain reading of its contract:
// - The bundle rows and the list every bundle command works on are one
//   snapshot, taken when the rows are built: a bundle that disappears while
//   the browser is open cannot make a command act on another row's bundle.
//   The table is reloaded whenever the rows are rebuilt.
// - Deleting the active pendspace closes it first without saving, so the
//   folder stays in the trash instead of being written again on the way to
//   the default pendspace. A folder that cannot be moved to the trash is
//   kept, known and shown, after an alert.
// - The browser never writes its own copy of the known pendspaces over the
//   stored list (the list can change elsewhere meanwhile): closing writes
//   nothing, and a drop adds to the list as stored now.
// - Help links to web pages open in the user's browser for "http://" and
//   "https://" alike; the help view stays on its page.
// - The help page loads when the Help tab is first shown, so the web engine
//   is not started for a tab the user may never open.
#pragma once

#include "Platform/AppKit/NSCollectionView.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/WebKit/WebView.h"

class NSButton;
class NSKeyboardDeletableCollectionView;
class NSKeyboardDeletableTableView;
class NSMenuItem;
class NSNotification;
class NSPopUpButton;
class NSTabViewItem;
class NSThemeTabBar;

class TScriptBrowserWindowController : public NSWindowController,
                                       public NSTableViewDataSource,
                                       public NSTableViewDelegate,
                                       public NSCollectionViewDelegate,
                                       public NSTabViewDelegate,
                                       public WebPolicyDelegate {
    NS_DECLARE_CLASS(TScriptBrowserWindowController, NSWindowController)
public:
    // --- Class operations
    // Activates the application; brings the browser's window to the front,
    // making the browser first when there is none.
    static void open();
    // Appends the path to the stored "browserScripts" and synchronises; an
    // open browser rebuilds its rows. A path already stored is not added twice.
    static void addBundle(NSString* path);
    // The browser, nil when none is open; not a platform call.
    static TScriptBrowserWindowController* sharedBrowser();
    // "TScriptBrowserWindowController.nativeDragType".
    static NSString* nativeDragType();

    // --- Lists
    // The stored bundle paths that exist and whose folders can be opened, in
    // stored order, derived afresh (autoreleased).
    NSArray* scriptPaths();
    // The list the rows were built from (one row per entry).
    NSArray* shownPaths() const { return m_shownPaths; }
    // The row of the table's selection in the shown list; nil without one.
    NSString* selectedPendrel();
    // The pendspace at the last selected index; nil for an empty selection
    // or an index past the list.
    NSString* selectedWorkspace();
    void reloadRowViews();
    void reloadWorkspaces();
    NSMutableArray* rowViews() const { return m_rowViews; }
    NSMutableArray* workspaces() const { return m_workspaces; }

    // --- Outlets (the window keeps them)
    NSTabView* tabView() const { return m_tabView; }
    void setTabView(NSTabView* view) { m_tabView = view; }
    NSThemeTabBar* tabBar() const { return m_tabBar; }
    void setTabBar(NSThemeTabBar* bar) { m_tabBar = bar; }
    NSKeyboardDeletableTableView* scriptsTableView() const { return m_scriptsTableView; }
    void setScriptsTableView(NSKeyboardDeletableTableView* view) { m_scriptsTableView = view; }
    NSKeyboardDeletableCollectionView* workspacesCollectionView() const { return m_workspacesCollectionView; }
    void setWorkspacesCollectionView(NSKeyboardDeletableCollectionView* view) { m_workspacesCollectionView = view; }
    NSPopUpButton* newScriptButton() const { return m_newScriptButton; }
    void setNewScriptButton(NSPopUpButton* button) { m_newScriptButton = button; }
    WebView* helpWebView() const { return m_helpWebView; }
    void setHelpWebView(WebView* view) { m_helpWebView = view; }
    NSButton* workspaceActionButton() const { return m_workspaceActionButton; }
    void setWorkspaceActionButton(NSButton* button) { m_workspaceActionButton = button; }

    // --- Set-up and notifications
    void awakeFromNib();
    // Tiles a third of the grid's width square, three to a row; for the
    // grid's frame changes, or with no notification.
    void boundsChanged(NSNotification* notification);
    void workspacesChanged(NSNotification* notification);
    void windowWillClose(NSNotification* notification);
    void tabViewDidSelectTabViewItem(NSTabView* tabView, NSTabViewItem* item);

    // --- Actions
    void removeBundle(id sender);
    void removeWorkspace(id sender);
    void loadWorkspace(id sender);
    void duplicateWorkspace(id sender);
    void revealWorkspace(id sender);
    void toggleHelpTab(id sender);
    void contextualClick(NSEvent* event);
    void downloadScripts(id sender);
    BOOL validateMenuItem(NSMenuItem* item);

    // --- Table
    NSInteger numberOfRowsInTableView(NSTableView* tableView) override;
    NSView* tableViewViewForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    CGFloat tableViewHeightOfRow(NSTableView* tableView, NSInteger row) override;
    BOOL tableViewWriteRowsWithIndexesToPasteboard(NSTableView* tableView, NSIndexSet* rows,
                                                   NSPasteboard* pasteboard) override;
    NSDragOperation tableViewValidateDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                                          NSTableViewDropOperation operation) override;
    BOOL tableViewAcceptDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                             NSTableViewDropOperation operation) override;

    // --- Grid
    BOOL collectionViewWriteItemsAtIndexes(NSCollectionView* view, NSIndexSet* indexes,
                                           NSPasteboard* pasteboard) override;
    NSDragOperation collectionViewValidateDrop(NSCollectionView* view, NSDraggingInfo* info, NSInteger* proposedIndex,
                                               NSCollectionViewDropOperation* operation) override;
    BOOL collectionViewAcceptDrop(NSCollectionView* view, NSDraggingInfo* info, NSInteger index,
                                  NSCollectionViewDropOperation operation) override;

    // --- Help links
    void decidePolicyForNavigationAction(WebView* sender, NSDictionary* actionInformation, NSURLRequest* request,
                                         WebFrame* frame, WebPolicyDecisionListener* listener) override;

protected:
    TScriptBrowserWindowController();
    ~TScriptBrowserWindowController() override;

private:
    // The selected path of the current tab: a bundle, a pendspace, or nil.
    NSString* selectedPath();
    // Stores the list as "browserScripts", synchronises, rebuilds the rows
    // and reloads the table.
    void storeScriptPaths(NSArray* paths);
    // The grid shows `workspaces` anew.
    void showWorkspaces();
    void loadHelpPage();

    NSTabView* m_tabView = nullptr;
    NSThemeTabBar* m_tabBar = nullptr;
    NSKeyboardDeletableTableView* m_scriptsTableView = nullptr;
    NSKeyboardDeletableCollectionView* m_workspacesCollectionView = nullptr;
    NSPopUpButton* m_newScriptButton = nullptr;
    WebView* m_helpWebView = nullptr;
    NSButton* m_workspaceActionButton = nullptr;
    NSMutableArray* m_rowViews = nullptr;   // owned TScriptBundleCellViewControllers
    NSArray* m_shownPaths = nullptr;   // owned: the paths of the rows
    NSMutableArray* m_workspaces = nullptr;   // owned
    bool m_helpLoaded = false;
};
