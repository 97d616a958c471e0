// ScriptTableController: the drawer's list of placed instances, one pane
// per instance (ScriptPaneView.h), read from the user default
// "sideBarScripts" when the list is built and handed back through scriptData
// for the application to store at quit. Panes are added from an open panel
// or by dropping bundles, reordered by dragging, and refreshed, edited,
// opened or removed from a contextual menu. NSValidatingTableView, the
// table, lets a click reach a pane's content only for widgets that allow it.
//
// Kept safe where a plain reading would not be:
// - A stored entry whose bundle cannot be had now (moved, deleted, on a disk
//   that is not mounted, or not installed) makes no pane, and the rest of
//   the list loads; the entry stays in scriptData at about its place, so it
//   comes back once its bundle does.
// - scriptData has each instance save first, so argument edits since launch
//   are stored with it.
// - Going away unloads the panes' instances: nothing of the list runs on.
// - The open argument popover is recognised by its popover alone: its
//   controller is not retained and may be gone when the close is told.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Runtime/ScriptInstanceProtocol.h"

#include <vector>

class NSMenu;
class NSNotification;
class NSPopover;
class TScriptInstanceParametersController;
class TScriptPaneView;

// The table of the list; answers the one question a click over a row asks.
class NSValidatingTableView : public NSTableView {
    NS_DECLARE_CLASS(NSValidatingTableView, NSTableView)
public:
    NSValidatingTableView() = default;
    explicit NSValidatingTableView(NSRect frame) : NSTableView(frame) {}
    // NO with the Command key down or for a responder that is no view;
    // otherwise the enclosing pane's "drawerUserInteractionEnabled" (NO
    // outside a pane).
    BOOL validateProposedFirstResponder(NSResponder* responder, NSEvent* event) override;

protected:
    ~NSValidatingTableView() override = default;
};

class TScriptTableController : public NSViewController,
                               public NSTableViewDataSource,
                               public NSTableViewDelegate,
                               public TScriptInstanceContextualMenuActions {
    NS_DECLARE_CLASS(TScriptTableController, NSViewController)
public:
    // The states of the drawer as the list knows them.
    enum : NSInteger { kDrawerNotMoved = 0, kDrawerExpanded = 1, kDrawerCollapsed = 2 };

    // With the interface file "ScriptTable"; the list is built when its view loads.
    TScriptTableController();

    // Outlet (the view hierarchy keeps it).
    NSValidatingTableView* scriptTableView() const { return m_scriptTableView; }
    void setScriptTableView(NSValidatingTableView* tableView) { m_scriptTableView = tableView; }

    NSMutableArray* panes() const { return m_panes; }
    NSInteger drawerState() const { return m_drawerState; }
    TScriptInstanceParametersController* parametersController() const { return m_parametersController; }

    // The panes of "sideBarScripts", in order (a new list).
    void loadScriptPanes();
    void awakeFromNib();
    // Not of the platform: the drawer's background says what to do while the
    // list is empty.
    void updateHint();
    // Autoreleased: the script details of every pane in order, with the
    // entries whose bundles were missing at their places.
    NSArray* scriptData();
    void setRowSpacing(NSInteger spacing);
    // "TScriptPaneView": the private pasteboard type of dragged panes.
    static NSString* nativeDragType();
    // The popovers open right of the pane.
    NSRectEdge popoverEdge() const { return NSMaxXEdge; }
    BOOL isRowHidden(NSInteger row) const;

    // --- Actions
    void addScripts(id sender);
    void refresh(id sender);
    void editArguments(id sender) override;
    void editStyle(id sender) override {}
    void openBundle(id sender) override;
    void showHelp(id sender) override;
    void remove(id sender) override;
    void popoverDidCloseNotification(NSNotification* notification);

    // --- The drawer's slides
    BOOL slideWindowShouldClose(id window);
    void slideWindowDidExpand(id window);
    void slideWindowDidCollapse(id window);

    // --- Table
    NSInteger numberOfRowsInTableView(NSTableView* tableView) override;
    NSView* tableViewViewForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    NSTableRowView* tableViewRowViewForRow(NSTableView* tableView, NSInteger row) override;
    CGFloat tableViewHeightOfRow(NSTableView* tableView, NSInteger row) override;
    BOOL tableViewShouldSelectRow(NSTableView* tableView, NSInteger row) override { return NO; }
    BOOL tableViewIsGroupRow(NSTableView* tableView, NSInteger row) override;
    BOOL tableViewWriteRowsWithIndexesToPasteboard(NSTableView* tableView, NSIndexSet* rows,
                                                   NSPasteboard* pasteboard) override;
    NSDragOperation tableViewValidateDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                                          NSTableViewDropOperation operation) override;
    BOOL tableViewAcceptDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                             NSTableViewDropOperation operation) override;

    // --- The table's menu
    void menuNeedsUpdate(NSMenu* menu);

protected:
    ~TScriptTableController() override;

private:
    TScriptPaneView* paneAtRow(NSInteger row) const;
    // A pane of the details appended or inserted (its instance refreshed);
    // NO when its bundle cannot be had.
    BOOL insertPane(const NSDictionary* details, NSInteger index);

    NSValidatingTableView* m_scriptTableView = nullptr;
    NSMutableArray* m_panes = nullptr;   // owned
    TScriptInstanceParametersController* m_parametersController = nullptr;   // not retained
    const NSPopover* m_parametersPopover = nullptr;   // compared only, never used
    NSViewController* m_styleController = nullptr;   // never set
    NSInteger m_drawerState = kDrawerNotMoved;
    // The stored entries that made no pane, and how many panes came before each.
    NSMutableArray* m_unavailable = nullptr;   // owned
    std::vector<NSUInteger> m_unavailablePlaces;
};
