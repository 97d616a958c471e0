// NSTablePaneView: a table whose rows are whole views (panes), one per row
// at the pane's own height, the table its own data source and delegate.
// Controls inside panes take clicks and focus; rows select, but a selected
// row keeps the white background of the others (NSTablePaneRowView).
//
// Placed by interface files: awakeFromNib sets it up (setup does the same
// for a table made in code). The pane list is owned; after setPanes: the
// caller reloads the table. Main thread only.
#pragma once

#include "Platform/AppKit/NSTableRowView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/CoreFoundation/NSArray.h"

class NSTablePaneRowView : public NSTableRowView {
    NS_DECLARE_CLASS(NSTablePaneRowView, NSTableRowView)
public:
    NSTablePaneRowView();
    // Both fill the bounds with opaque white.
    void drawBackgroundInRect(NSRect dirtyRect) override;
    void drawSelectionInRect(NSRect dirtyRect) override;
};

class NSTablePaneView : public NSTableView, public NSTableViewDataSource, public NSTableViewDelegate {
    NS_DECLARE_CLASS(NSTablePaneView, NSTableView)
public:
    NSTablePaneView();
    explicit NSTablePaneView(NSRect frame);

    void awakeFromNib();
    // A new empty pane list; the table becomes its own data source and delegate.
    void setup();

    NSMutableArray* panes() const { return m_panes; }
    // Replaces the list with the given panes (the list stays changeable).
    void setPanes(const NSArray* panes);
    BOOL isPaneAttached(const NSView* pane) const;
    // Add a pane that is not in the list yet; nothing for one that is.
    void addPane(NSView* pane);
    void insertPane(NSView* pane, NSUInteger index);
    void removePane(NSView* pane);
    void removePaneAtIndex(NSUInteger index);

    NSInteger numberOfRowsInTableView(NSTableView* tableView) override;
    NSView* tableViewViewForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    NSTableRowView* tableViewRowViewForRow(NSTableView* tableView, NSInteger row) override;
    CGFloat tableViewHeightOfRow(NSTableView* tableView, NSInteger row) override;
    BOOL tableViewShouldSelectRow(NSTableView* tableView, NSInteger row) override;
    BOOL validateProposedFirstResponder(NSResponder* responder, NSEvent* event) override;

protected:
    ~NSTablePaneView() override;

private:
    NSView* paneAt(NSInteger row) const;

    NSMutableArray* m_panes = nullptr;   // retained
};
