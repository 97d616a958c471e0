// NSTableHeaderView: the strip above a table's rows that names its columns:
// one header section per shown column, as wide as the column, with the
// column's header title. The enclosing scroll view places it above its clip
// view (NSScrollView::tile) and it follows the rows' horizontal scrolling.
//
// Knowingly different from the platform: the sections take no clicks
// (columns are not sorted, dragged or resized here). Main thread only.
#pragma once

#include "Platform/AppKit/NSView.h"

class NSTableView;

class NSTableHeaderView : public NSView {
    NS_DECLARE_CLASS(NSTableHeaderView, NSView)
public:
    NSTableHeaderView();
    explicit NSTableHeaderView(NSRect frame);

    // Not retained: the table that holds the header view.
    NSTableView* tableView() const { return m_tableView; }
    void setTableView(NSTableView* tableView);
    // The header's height when the frame gives none.
    static CGFloat defaultHeight() { return 20; }

    // The section of the column, in the header's own coordinates.
    NSRect headerRectOfColumn(NSInteger column) const;
    // -1 where no column's section lies.
    NSInteger columnAtPoint(NSPoint point) const;

    BOOL isFlipped() const override { return YES; }
    void drawRect(NSRect dirtyRect) override;

private:
    // How far the rows are scrolled to the left.
    CGFloat scrolledX() const;

    NSTableView* m_tableView = nullptr;
};
