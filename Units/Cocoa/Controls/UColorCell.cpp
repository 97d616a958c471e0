/*
 * Shows a colour as a swatch in a table cell and carries the shared colour panel's picks back into
 * the table's data. A mouse-down sends the cell's action; chooseColor records the place in the
 * table, loads the panel and points it at one shared target. A pick then travels from the panel to
 * that target, on to the cell's colorChanged and from there to the data source, and the reload
 * brings the new value back. Panel and target are shared, so starting an edit in a second cell
 * takes the panel from the first.
 */
#include "Units/Cocoa/Controls/UColorCell.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSColorPanel.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Units/Cocoa/CGUtilitiesShapes.h"

namespace {

// The name must match the entry in ColorPanelTarget's method table, which is how the panel's
// action finds colorChanged.
SEL colorChangedSelector()
{
    static const SEL selector = sel_registerName("colorChanged:");
    return selector;
}

// The colour panel's target while a colour cell edits: it holds the cell
// weakly, so a panel left open never calls a freed cell, and lets go of the
// panel when the panel closes or the edit no longer stands.
class ColorPanelTarget : public NSObject {
    NS_DECLARE_CLASS(ColorPanelTarget, NSObject)
public:
    static ColorPanelTarget* shared()
    {
        // Built on first use and not released here. The initializer runs once, so the close
        // observer is registered once however many cells are edited.
        static ColorPanelTarget* target = [] {
            auto* made = new ColorPanelTarget;
            // Observes with no object, so closing windows of every kind are reported;
            // panelWillClose picks out the panel.
            NSNotificationCenter::defaultCenter()->addObserver(made, sel_registerName("panelWillClose:"),
                                                               NSWindowWillCloseNotification, nullptr);
            return made;
        }();
        return target;
    }

    void attach(NSColorCell* cell, NSColorPanel* panel)
    {
        m_cell = NSWeakReference<NSColorCell>(cell);
        panel->setTarget(this);
        panel->setAction(colorChangedSelector());
    }

    void colorChanged(id panel)
    {
        // Null once the cell is freed; the first pick after that unhooks the panel.
        NSColorCell* cell = m_cell.get();
        if (!cell) {
            detach();
            return;
        }
        cell->colorChanged(panel);
    }

    void panelWillClose(id notification)
    {
        auto* note = static_cast<NSNotification*>(notification);
        // The existence test comes first because asking for the shared panel would create one.
        if (NSColorPanel::sharedColorPanelExists() && note->object() == NSColorPanel::sharedColorPanel())
            detach();
    }

    // Forgets the cell even when there is no panel. The panel's target is cleared only while it is
    // still this object, so another owner that has since taken the panel keeps it.
    void detach()
    {
        m_cell.reset();
        if (!NSColorPanel::sharedColorPanelExists())
            return;
        NSColorPanel* panel = NSColorPanel::sharedColorPanel();
        if (panel->target() == this) {
            panel->setTarget(nullptr);
            panel->setAction(nullptr);
        }
    }

private:
    NSWeakReference<NSColorCell> m_cell;
};

NS_DEFINE_CLASS(ColorPanelTarget, NSObject, NS_METHOD(ColorPanelTarget, "colorChanged:", colorChanged),
                NS_METHOD(ColorPanelTarget, "panelWillClose:", panelWillClose));

}   // namespace

NS_DEFINE_CLASS(NSColorCell, NSActionCell, NS_METHOD(NSColorCell, "chooseColor:", chooseColor),
                NS_METHOD(NSColorCell, "colorChanged:", colorChanged));

NSColorCell::NSColorCell() = default;

NSCell* NSColorCell::copy() const
{
    // The recorded edit is not carried over here: the copy starts with clicked column -1 and an
    // empty m_edit.
    auto* cell = new NSColorCell;
    copySettingsTo(cell);
    return cell;
}

void NSColorCell::chooseColor(id sender)
{
    (void)sender;
    if (!isEditable())
        return;
    if (NSTableView* table = tableView()) {
        m_clickedColumn = SInt32(table->clickedColumn());
        // The row too: the selection may move while the panel stays open.
        const NSInteger row = table->clickedRow() >= 0 ? table->clickedRow() : table->selectedRow();
        // With clickedRow -1 and selectedRow 4, for example, the edit is recorded for row 4.
        m_edit = NSCellPanelEdit(this, table, m_clickedColumn, row);
    } else {
        // Outside a table there is no place to write to; an edit left from before must not receive
        // the new picks.
        m_edit.clear();
    }
    NSColorPanel* panel = NSColorPanel::sharedColorPanel();
    panel->setContinuous(YES);
    panel->setShowsAlpha(YES);
    if (auto* color = dynamic_cast<NSColor*>(objectValue()))
        panel->setColor(color);
    ColorPanelTarget::shared()->attach(this, panel);
    panel->makeKeyAndOrderFront(nullptr);
}

void NSColorCell::colorChanged(id panel)
{
    NSTableView* table = m_edit.liveTable();
    auto* colorPanel = dynamic_cast<NSColorPanel*>(panel);
    if (!table || !colorPanel) {
        // The table went, or that place shows something else now.
        m_edit.clear();
        ColorPanelTarget::shared()->detach();
        return;
    }
    const NSInteger column = m_edit.column(), row = m_edit.row();
    auto* tableColumn = static_cast<NSTableColumn*>(table->tableColumns()->objectAtIndex(NSUInteger(column)));
    // A data source without this interface stores nothing, and the reload then shows the old value
    // again.
    if (auto* dataSource = dynamic_cast<NSTableViewDataSource*>(table->dataSource()))
        dataSource->tableViewSetObjectValueForTableColumnRow(table, colorPanel->color(), tableColumn, row);
    table->reloadDataForRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(row)),
                                   NSIndexSet::indexSetWithIndex(NSUInteger(column)));
}

void NSColorCell::drawInteriorWithFrame(NSRect cellFrame, NSView* controlView)
{
    (void)controlView;
    // The swatch takes the left 32 points at full height, and the colour is inset by 2 on each
    // side: a cell 20 high gets a 28 by 16 fill. With no colour value the bevel stays empty.
    NSRect swatch = cellFrame;
    swatch.size.width = kSwatchWidth;
    ControlDrawing::State look;
    look.enabled = YES;
    ControlDrawing::bevelButton(swatch, look, false);
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    auto* color = dynamic_cast<NSColor*>(objectValue());
    if (!current || !color)
        return;
    CGContextRef context = current->CGContext();
    CGUtilities::CGContextSetRGBFillColor(context, color);
    CGContextFillRect(context, NSInsetRect(swatch, 2, 2));
}

NSCellHitResult NSColorCell::hitTestForEvent(NSEvent* event, NSRect cellFrame, NSView* controlView)
{
    const NSCellHitResult hit = NSActionCell::hitTestForEvent(event, cellFrame, controlView);
    if (event && event->type() == NSEventTypeLeftMouseDown && action() && isEditable() && isEnabled())
        NSApplication::sharedApplication()->sendAction(action(), target(), controlView);
    // Clearing this bit keeps the table from opening a text editor over the swatch; the other hit
    // bits pass through.
    return hit & ~NSCellHitEditableTextArea;
}
