// NSTableRowView: the view of one row of a table whose rows host views.
// It draws the row's background (its background colour, when set) and,
// when selected, its selection; the table places the row's cell views in
// it and has it draw the cells of the columns that have no view.
#pragma once

#include "Platform/AppKit/NSView.h"

class NSColor;
class NSTableView;

class NSTableRowView : public NSView {
    NS_DECLARE_CLASS(NSTableRowView, NSView)
public:
    NSTableRowView();
    explicit NSTableRowView(NSRect frame);

    BOOL isSelected() const { return m_selected; }
    void setSelected(BOOL flag);
    BOOL isEmphasized() const { return m_emphasized; }
    void setEmphasized(BOOL flag);
    BOOL isGroupRowStyle() const { return m_groupRowStyle; }
    void setGroupRowStyle(BOOL flag) { m_groupRowStyle = flag; }
    NSColor* backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColor* color);   // retained; nil draws none

    BOOL isFlipped() const override { return YES; }
    void drawRect(NSRect dirtyRect) override;
    virtual void drawBackgroundInRect(NSRect dirtyRect);
    // Fills the bounds with the selection colour (emphasized: the strong one).
    virtual void drawSelectionInRect(NSRect dirtyRect);

    // Not platform calls: the table and the row the view shows.
    NSTableView* tableView() const { return m_tableView; }
    NSInteger row() const { return m_row; }
    void setTableView(NSTableView* tableView, NSInteger row);

protected:
    ~NSTableRowView() override;

private:
    NSColor* m_backgroundColor = nullptr;
    NSTableView* m_tableView = nullptr;   // not retained: the table is the row view's superview
    NSInteger m_row = -1;
    BOOL m_selected = NO;
    BOOL m_emphasized = YES;
    BOOL m_groupRowStyle = NO;
};
