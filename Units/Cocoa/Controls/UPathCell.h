// NSPathSelectorCell: a table cell showing a path as its icon and name,
// edited through an open panel run modally.
//
// A click (its hit test, once per mouse event: a second hit test with the
// same timestamp opens nothing) selects the clicked row and runs an open
// panel for one file or folder. The table's delegate (NSPathSelectorCellDelegate)
// answers in its method table "pathCellValueChanged:" (the chosen path, after
// OK) and may answer "pathCellWillOpenPanel:" and "pathCellDidClosePanel:"
// (the panel, before it runs and after it closed, confirmed or not).
//
// The chosen path goes to the delegate only while the table exists and the
// row where the edit began still shows a path cell; that row is selected
// again first if the selection moved meanwhile. Main thread only.
#pragma once

#include "Units/Cocoa/Controls/UCellPanelEdit.h"
#include "Units/Cocoa/Controls/UFileObjectFieldCell.h"

class NSPathSelectorCell : public NSFileObjectFieldCell {
    NS_DECLARE_CLASS(NSPathSelectorCell, NSFileObjectFieldCell)
public:
    NSPathSelectorCell();
    NSCell* copy() const override;

    NSTableView* tableView() const { return NSCellPanelEdit::tableOf(this); }
    SInt32 clickedColumn() const { return m_clickedColumn; }
    NSInteger clickedRow() const { return m_edit.row(); }
    double lastTime() const { return m_lastTime; }

    // Starts the edit when the event is not the one last tested; answers
    // the editable-text area.
    NSCellHitResult hitTestForEvent(NSEvent* event, NSRect cellFrame, NSView* controlView) override;
    // Only with a table: runs the open panel and tells the delegate.
    void edit(NSEvent* event);

private:
    SInt32 m_clickedColumn = -1;
    double m_lastTime = 0;
    NSCellPanelEdit m_edit;
};
