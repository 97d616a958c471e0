// NSColorCell: a table cell showing a colour as a swatch in a bevel button
// 32 points wide, edited through the shared colour panel.
//
// The cell's action (chooseColor:, set by its owner with the cell as target)
// opens the panel: continuous, with alpha, showing the cell's colour. Each
// colour the user picks goes to the table's data source as the value of the
// column and row where the edit began, and that one cell is reloaded. The
// panel holds the edit weakly: once the table or the cell is freed, or that
// place of the table no longer shows a colour cell, the panel is detached
// from the cell, as it is when the panel closes.
//
// Clicked in a table, the cell sends its action on the mouse-down itself: the
// table clicks in place only cells that track the mouse, and would store the
// cell's state as its value. Main thread only.
#pragma once

#include "Units/Cocoa/Controls/UCellPanelEdit.h"

class NSColorPanel;

class NSColorCell : public NSActionCell {
    NS_DECLARE_CLASS(NSColorCell, NSActionCell)
public:
    NSColorCell();
    NSCell* copy() const override;

    static constexpr CGFloat kSwatchWidth = 32;

    // The control view when it is a table, else nil.
    NSTableView* tableView() const { return NSCellPanelEdit::tableOf(this); }
    // Where the last edit began: the table's clicked column and row then
    // (-1 before any).
    SInt32 clickedColumn() const { return m_clickedColumn; }
    NSInteger clickedRow() const { return m_edit.row(); }

    // Only when editable: records where the edit begins and brings the shared
    // colour panel to the front with this cell's colour.
    void chooseColor(id sender);
    // The panel's colour for the column and row where the edit began.
    void colorChanged(id panel);

    void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView) override;
    NSCellHitResult hitTestForEvent(NSEvent* event, NSRect cellFrame, NSView* controlView) override;

private:
    SInt32 m_clickedColumn = -1;
    NSCellPanelEdit m_edit;
};
