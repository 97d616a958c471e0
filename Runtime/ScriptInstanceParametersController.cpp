/*
 * Shows one placed instance's parameters as editable table rows and writes edits straight into
 * them. The table callbacks start from scriptParameters or parameterAtIndex, which walk from the
 * stored handle to the live instance, its script and its parameter array at the moment of the
 * call, so no row data is cached here. ParameterTable decides what a column or a heading means.
 * Values picked in the font and path panels arrive as messages and go to the selected row, whose
 * value cell is then redrawn. Destruction detaches the table first, then refreshes the instance
 * and announces the change.
 */
#include "Runtime/ScriptInstanceParametersController.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColorPanel.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSFontPanel.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/ParameterTable.h"
#include "Runtime/ScriptInstanceProtocol.h"
#include "Runtime/ScriptParameters.h"
#include "Units/Cocoa/Controls/UFontSelectorCell.h"
#include "Units/Cocoa/Controls/UPathCell.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/SandboxUtilities.h"
#include "Units/TArrayUnit.h"

#include <cstdio>

// These strings are how callers that know only a selector name reach the methods. The compiler
// does not check them, so a renamed message or a lost colon would leave it unanswered at run time.
NS_DEFINE_CLASS(TScriptInstanceParametersController, NSPopoverViewController,
                NS_METHOD(TScriptInstanceParametersController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TScriptInstanceParametersController, "setTableView:", setTableView),
                NS_METHOD(TScriptInstanceParametersController, "fontCellValueChanged:", fontCellValueChanged),
                NS_METHOD(TScriptInstanceParametersController, "pathCellValueChanged:", pathCellValueChanged),
                NS_METHOD(TScriptInstanceParametersController, "pathCellWillOpenPanel:", pathCellWillOpenPanel),
                NS_METHOD(TScriptInstanceParametersController, "pathCellDidClosePanel:", pathCellDidClosePanel))

TScriptInstanceParametersController::TScriptInstanceParametersController(TScriptInstanceProtocol* instance)
    : NSPopoverViewController("EditParameters"_ns, nullptr),
      m_instance(instance ? instance->GetObjectHandle() : 0)
{
    setContentSize(NSMakeSize(300, 200));
}

void TScriptInstanceParametersController::awakeFromNib()
{
    if (m_tableView)
        m_tableView->reloadData();
}

TScriptInstanceParametersController::~TScriptInstanceParametersController()
{
    // The table belongs to the view hierarchy and may outlive this object. It does not retain its
    // data source or delegate, so both are cleared before the controller's memory goes; the table
    // itself is not released here.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
    // The popover has closed and let the controller go: the instance shows
    // its new arguments, and the pendspace is saved. An instance that went
    // meanwhile has nothing to show or save.
    if (TScriptInstanceProtocol* shown = instance()) {
        shown->Refresh();
        TQuorvaneApplication::instancesChanged(NSApp);
    }
}

TScriptInstanceProtocol* TScriptInstanceParametersController::instance() const
{
    // The lookup runs on each call and the cast turns an object of another class into null. Use
    // the pointer at once rather than storing it, since the instance may go between two events.
    return dynamic_cast<TScriptInstanceProtocol*>(TObjectUnit::FindObjectByHandle(m_instance));
}

TDesktopScript* TScriptInstanceParametersController::script() const
{
    TScriptInstanceProtocol* placed = instance();
    if (!placed)
        return nullptr;
    // TScriptInstanceProtocol declares no GetScript, hence the call by name. The result is taken
    // as a TObject first so that dynamic_cast can check its real class; a script of another kind
    // gives null, and the table then has no rows.
    return dynamic_cast<TDesktopScript*>(static_cast<TObject*>(placed->InvokeMethod("GetScript")));
}

TObjectArray* TScriptInstanceParametersController::scriptParameters() const
{
    TDesktopScript* model = script();
    return model ? model->GetParameters() : nullptr;
}

TScriptParameter* TScriptInstanceParametersController::parameterAtIndex(NSInteger index) const
{
    TObjectArray* parameters = scriptParameters();
    // With three parameters, 0 to 2 are valid while -1 and 3 give null. The panel callbacks rely
    // on this, because a table without a selection reports row -1. The count is read anew, so a
    // row the table still remembers from a longer list is also caught.
    if (!parameters || index < 0 || index >= NSInteger(parameters->Count()))
        return nullptr;
    return static_cast<TScriptParameter*>(parameters->GetValue(SInt32(index)));
}

// --- The table

NSInteger TScriptInstanceParametersController::numberOfRowsInTableView(NSTableView*)
{
    TObjectArray* parameters = scriptParameters();
    return parameters ? NSInteger(parameters->Count()) : 0;
}

id TScriptInstanceParametersController::tableViewObjectValueForTableColumnRow(NSTableView*, NSTableColumn* column,
                                                                              NSInteger row)
{
    TScriptParameter* parameter = parameterAtIndex(row);
    if (!parameter)
        return nullptr;
    // The name column is tested before the heading check, so a heading still shows its name while
    // its value cell stays empty.
    if (ParameterTable::IsNameColumn(column))
        return ParameterTable::Name(parameter);
    if (!ParameterTable::IsValueColumn(column) || ParameterTable::IsHeading(parameter))
        return nullptr;
    return parameter->GetValue();
}

void TScriptInstanceParametersController::tableViewSetObjectValueForTableColumnRow(NSTableView*, id value,
                                                                                   NSTableColumn* column, NSInteger row)
{
    // The parameters are the instance's model's own: nothing else to write.
    TScriptParameter* parameter = parameterAtIndex(row);
    // The same tests as when a value is shown: a cell that displays no value cannot take one, and
    // an edit that ends after the instance has gone is dropped.
    if (parameter && ParameterTable::IsValueColumn(column) && !ParameterTable::IsHeading(parameter))
        parameter->SetValue(value);
}

BOOL TScriptInstanceParametersController::tableViewIsGroupRow(NSTableView*, NSInteger row)
{
    return ParameterTable::IsHeading(parameterAtIndex(row));
}

BOOL TScriptInstanceParametersController::tableViewShouldSelectRow(NSTableView*, NSInteger row)
{
    TScriptParameter* parameter = parameterAtIndex(row);
    // The null test comes first, so a row without a parameter cannot be selected either.
    return parameter && !ParameterTable::IsHeading(parameter);
}

NSString* TScriptInstanceParametersController::tableViewToolTipForCell(NSTableView*, NSCell*, NSTableColumn*,
                                                                       NSInteger row)
{
    return ParameterTable::ToolTip(parameterAtIndex(row));
}

void TScriptInstanceParametersController::tableViewWillDisplayCellForTableColumnRow(NSTableView*, NSCell* cell,
                                                                                    NSTableColumn* column,
                                                                                    NSInteger row)
{
    ParameterTable::PrepareCell(cell, column, parameterAtIndex(row));
}

NSCell* TScriptInstanceParametersController::tableColumnDataCellForRow(NSCustomTableColumn* column, SInt32 row)
{
    // The cell is chosen by row, not by column alone, so one value column can offer a different
    // editor for each kind of parameter.
    return ParameterTable::DataCell(column, parameterAtIndex(row));
}

void TScriptInstanceParametersController::reloadValueOfRow(NSInteger row)
{
    // Index 1 is the value column, the second in the table. The row is cast to unsigned, so it
    // must not be -1; both callers have already found a parameter at it.
    if (m_tableView)
        m_tableView->reloadDataForRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(row)),
                                             NSIndexSet::indexSetWithIndex(1));
}

// --- The cells' panels

void TScriptInstanceParametersController::fontCellValueChanged(id fontManager)
{
    const NSInteger row = m_tableView ? m_tableView->selectedRow() : -1;
    // Only the font row whose cell opened the panel takes the font.
    auto* parameter = dynamic_cast<TScriptFontParameter*>(parameterAtIndex(row));
    // The cell remembers the row that was clicked. If the selection has moved since the panel
    // opened, the two rows differ and the font is dropped instead of landing on another parameter.
    auto* cell = parameter ? dynamic_cast<NSFontSelectorCell*>(parameter->GetDataCell()) : nullptr;
    auto* manager = dynamic_cast<NSFontManager*>(fontManager);
    if (!cell || cell->clickedRow() != row || !manager)
        return;
    // The font manager does not hand over a finished font: convertFont applies the panel's change
    // to the font it is given, so the parameter's present value has to be the starting point.
    parameter->SetValue(manager->convertFont(dynamic_cast<NSFont*>(parameter->GetValue())));
    reloadValueOfRow(row);
}

void TScriptInstanceParametersController::pathCellValueChanged(id path)
{
    auto* chosen = dynamic_cast<NSString*>(path);
    const NSInteger row = m_tableView ? m_tableView->selectedRow() : -1;
    auto* parameter = dynamic_cast<TScriptPathParameter*>(parameterAtIndex(row));
    // Anything but a string, or a selected row that is not a path row, is ignored. Without a
    // selection the row is -1, which gives no parameter.
    if (!chosen || !parameter)
        return;
    // A sandboxed run keeps only a path it may read, asking the user to
    // locate the folder when no grant exists.
    if (NSApplicationUtilities::isSandboxed(NSApp) &&
        !SandboxUtilities::StartAccessingBookmark(chosen->stringByExpandingTildeInPath(), true)) {
        std::printf("* failed to access %s\n", NSStringShortStringUtilities::shortUTF8String(chosen).str().c_str());
        std::fflush(stdout);
        return;
    }
    // The tilde is expanded for the access check alone. A choice of "~/Scripts" is tested as the
    // full folder path but stored as "~/Scripts". After a refusal the old value stays.
    parameter->SetValue(chosen);
    reloadValueOfRow(row);
}

void TScriptInstanceParametersController::pathCellWillOpenPanel(id)
{
    // A transient popover closes when the user works outside it, as in the open panel.
    // Application-defined behaviour leaves closing to the program until pathCellDidClosePanel
    // restores the transient one.
    popover()->setBehavior(NSPopoverBehaviorApplicationDefined);
}

void TScriptInstanceParametersController::pathCellDidClosePanel(id)
{
    popover()->setBehavior(NSPopoverBehaviorTransient);
}

BOOL TScriptInstanceParametersController::popoverShouldClose(NSPopover* popover)
{
    // Picking a font or a colour makes its panel key: the popover stays.
    if (NSWindow* key = NSApp ? NSApp->keyWindow() : nullptr) {
        // Asking for the shared panel would create it, so its existence is tested first. The
        // colour panel below is handled the same way.
        if (NSFontPanel::sharedFontPanelExists() && key == NSFontPanel::sharedFontPanel())
            return NO;
        if (NSColorPanel::sharedColorPanelExists() && key == NSColorPanel::sharedColorPanel())
            return NO;
    }
    return NSPopoverViewController::popoverShouldClose(popover);
}
