// ScriptInstanceParametersController: the arguments popover of one placed
// instance, a table of its widget model's parameters (name and value) from
// the interface file "EditParameters". Each edit changes the parameter at
// once; nothing else is written then, since the parameters belong to the
// instance's model. When the popover has closed and let the controller go,
// the instance refreshes and the change of instances is announced
// ("NSApp.scriptInstancesChanged"), so the pendspace is saved.
//
// The instance is not retained. It is held weakly (through its object
// handle), so the controller reads nil once the instance is gone (a
// pendspace switched, a window closed while the popover was open) and then
// shows no rows and refreshes nothing.
//
// Made with initWithInstance: and shown with showRelativeToRect: (or the
// table helpers), it keeps itself alive while shown (NSPopoverViewController);
// the caller releases its own reference. Main thread only.
#pragma once

#include "Platform/AppKit/NSTableView.h"
#include "Units/Cocoa/Controls/UCustomTableColumn.h"
#include "Units/Cocoa/Controls/UPopoverViewController.h"

#include <cstdint>

class NSNotification;
class TDesktopScript;
class TObjectArray;
class TScriptInstanceProtocol;
class TScriptParameter;

class TScriptInstanceParametersController : public NSPopoverViewController,
                                            public NSTableViewDataSource,
                                            public NSTableViewDelegate,
                                            public NSCustomTableColumnDelegate {
    NS_DECLARE_CLASS(TScriptInstanceParametersController, NSPopoverViewController)
public:
    // initWithInstance: (+1): the view comes from "EditParameters"; the
    // popover's content is 300 × 200.
    explicit TScriptInstanceParametersController(TScriptInstanceProtocol* instance);

    void awakeFromNib() {}

    // The instance while it lives; nil once it is gone.
    TScriptInstanceProtocol* instance() const;
    // The instance's widget model (its "GetScript", called by name); nil
    // without an instance.
    TDesktopScript* script() const;
    TObjectArray* scriptParameters() const;
    // nil out of range.
    TScriptParameter* parameterAtIndex(NSInteger index) const;

    // Outlet (the view hierarchy keeps it).
    NSTableView* tableView() const { return m_tableView; }
    void setTableView(NSTableView* tableView) { m_tableView = tableView; }

    // --- The table: a row per parameter; section rows are group rows and
    // cannot be selected; a cell's tool tip is its parameter's help.
    NSInteger numberOfRowsInTableView(NSTableView* tableView) override;
    id tableViewObjectValueForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    void tableViewSetObjectValueForTableColumnRow(NSTableView* tableView, id value, NSTableColumn* column,
                                                  NSInteger row) override;
    BOOL tableViewIsGroupRow(NSTableView* tableView, NSInteger row) override;
    BOOL tableViewShouldSelectRow(NSTableView* tableView, NSInteger row) override;
    NSString* tableViewToolTipForCell(NSTableView* tableView, NSCell* cell, NSTableColumn* column,
                                      NSInteger row) override;
    void tableViewWillDisplayCellForTableColumnRow(NSTableView* tableView, NSCell* cell, NSTableColumn* column,
                                                   NSInteger row) override;
    NSCell* tableColumnDataCellForRow(NSCustomTableColumn* column, SInt32 row) override;

    // --- The cells' panels (by selector name)
    // The font the font panel made of the selected row's font; only a font
    // row takes it.
    void fontCellValueChanged(id fontManager);
    // The path the open panel chose, for the selected row (a path row).
    void pathCellValueChanged(id path);
    // The popover stays open while the open panel runs.
    void pathCellWillOpenPanel(id panel);
    void pathCellDidClosePanel(id panel);

    // NO while the font or colour panel is the key window.
    BOOL popoverShouldClose(NSPopover* popover) override;

protected:
    ~TScriptInstanceParametersController() override;

private:
    void reloadValueOfRow(NSInteger row);

    uint64_t m_instance = 0;   // the instance's handle: not retained
    NSTableView* m_tableView = nullptr;
};
