// ScriptStyle: the style editor of a widget model, a table of 28 rows
// (headings, then the font, colours, alignment, shadows, background,
// border, transparency and padding) from the interface file "ScriptStyle".
// Each row is a parameter whose key is the property it edits; an edit goes
// into the model at once and is recorded as a custom property of the
// instance, and the delegate (TScriptStyleControllerDelegate) is told.
//
// "Restore Defaults" drops the instance's custom properties and reloads the
// bundle's style; the instance keeps its own template switch
// ("templateEnabled") and its frame ("windowFrame" and the positions per
// display), which are no part of its style.
//
// A font chosen in the font panel goes only to the font row whose cell
// opened the panel, and only while that row is the selected one (the cell
// selects it again before it passes the font on), never to another row.
//
// The style popovers show it through an NSPopoverController. Main thread only.
#pragma once

#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSViewController.h"
#include "Units/Cocoa/Controls/UCustomTableColumn.h"

class NSButton;
class NSImage;
class NSScrollView;
class TDesktopScript;
class TObjectArray;
class TScriptParameter;

// Found on the delegate with dynamic_cast.
class TScriptStyleControllerDelegate {
public:
    virtual ~TScriptStyleControllerDelegate() = default;
    // An edit went into the model (font changes are not told).
    virtual void scriptStyleChanged(TDesktopScript* script) = 0;
};

class TScriptStyleController : public NSViewController,
                               public NSTableViewDataSource,
                               public NSTableViewDelegate,
                               public NSCustomTableColumnDelegate {
    NS_DECLARE_CLASS(TScriptStyleController, NSViewController)
public:
    // initWithScript: (+1): retains the model; the view comes from "ScriptStyle".
    explicit TScriptStyleController(TDesktopScript* script);

    // Builds the rows.
    void awakeFromNib();

    TDesktopScript* script() const { return m_script; }
    id delegate() const { return m_delegate; }
    // Retained.
    void setDelegate(id delegate);
    void setRestoreDefaultsButtonEnabled(BOOL flag);
    // The button's action.
    void restoreDefaults(id sender);
    // The table's scroll view, the view loaded first when it is not.
    NSScrollView* contentView();
    // nil out of range.
    TScriptParameter* dataForRow(NSInteger row) const;
    NSInteger numberOfRows() const;

    // Outlets (the view hierarchy keeps them).
    NSTableView* tableView() const { return m_tableView; }
    void setTableView(NSTableView* tableView) { m_tableView = tableView; }
    NSButton* restoreDefaultsButton() const { return m_restoreDefaultsButton; }
    void setRestoreDefaultsButton(NSButton* button) { m_restoreDefaultsButton = button; }

    // --- The table: headings are group rows and cannot be selected; a
    // cell's tool tip is its row's help.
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

    // The font manager's action (by selector name).
    void fontCellValueChanged(id fontManager);

protected:
    ~TScriptStyleController() override;

private:
    // The row's value into the model, recorded as a custom property.
    void storeRow(TScriptParameter* parameter);
    // A size row set above 0 whose colour the model lacks gets black.
    void giveColorTo(TScriptParameter* parameter);

    TDesktopScript* m_script = nullptr;   // retained
    TObjectArray* m_data = nullptr;   // owned
    id m_delegate = nullptr;   // retained
    NSTableView* m_tableView = nullptr;
    NSButton* m_restoreDefaultsButton = nullptr;
};

namespace ScriptStyle {

// The templates of the four text alignments, by alignment value (0 left,
// 1 right, 2 center, 3 justified); nil out of range or when the resource is
// missing. Kept for the program's life.
NSImage* TextAlignmentImage(SInt32 alignment);

// Start-up: loads the four images ("text_alignment_left.png", ...) from the
// application's resources, replacing those loaded before.
void Initialize();

}   // namespace ScriptStyle
