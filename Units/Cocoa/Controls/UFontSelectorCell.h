// NSFontSelectorCell: a table cell showing a font as its name and size,
// edited through the shared font panel.
//
// A click on the cell (its hit test) while the font panel is not the key
// window starts the edit: the clicked row becomes the selected row, the font
// panel shows the cell's font and the font manager's action becomes
// fontCellValueChanged:. The table's delegate receives that action, with the
// font manager as sender, for each font the user picks (NSFontCellDelegate:
// it answers "fontCellValueChanged:" in its method table, converts the
// selected row's font with the manager's convertFont: and reloads the cell).
//
// The font manager holds the edit weakly: a pick reaches the delegate only
// while the table exists and the row where the edit began still shows a font
// cell, and that row is selected again first if the user selected another,
// so the delegate's selected row is the edited one. Otherwise, and when the
// font panel closes, the manager is detached. Main thread only.
#pragma once

#include "Platform/AppKit/NSTextFieldCell.h"
#include "Units/Cocoa/Controls/UCellPanelEdit.h"

class NSFontSelectorCell : public NSTextFieldCell {
    NS_DECLARE_CLASS(NSFontSelectorCell, NSTextFieldCell)
public:
    NSFontSelectorCell();
    NSCell* copy() const override;

    // How far the label is moved down in the cell's frame (less in a row
    // too short for that).
    static constexpr CGFloat kLabelOffset = 11;

    NSTableView* tableView() const { return NSCellPanelEdit::tableOf(this); }
    SInt32 clickedColumn() const { return m_clickedColumn; }
    NSInteger clickedRow() const { return m_edit.row(); }

    // Starts the edit unless the font panel is the key window; answers the
    // editable-text area.
    NSCellHitResult hitTestForEvent(NSEvent* event, NSRect cellFrame, NSView* controlView) override;
    // Only with a table: records the clicked column and row, selects the row
    // and shows the cell's font in the font panel.
    void edit(NSEvent* event);

    void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView) override;

    // The font manager's action for this cell's edit: forwarded to the
    // table's delegate while the edit stands (see above).
    void fontChosen(id fontManager);

private:
    SInt32 m_clickedColumn = -1;
    NSCellPanelEdit m_edit;
};
