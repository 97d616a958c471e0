/*
 * Keeps an ordered list of views and serves it to the table as its rows. The table is its own data
 * source and delegate, so the row count, the cell view and the row height are all read from that
 * one list, with paneAt as the checked way in. Changing the list does not reload the table; the
 * caller does that. setup has to run before the table can ask for rows, as it makes the
 * connection.
 */
#include "Units/Cocoa/Controls/UTablePaneView.h"

#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSNib.h"

NS_DEFINE_CLASS(NSTablePaneRowView, NSTableRowView);
NS_DEFINE_CLASS(NSTablePaneView, NSTableView, NS_METHOD(NSTablePaneView, "awakeFromNib", awakeFromNib));

NS_NIB_CLASS(NSTablePaneView,
             {"NSTablePaneView",
              [](const NSDictionary* properties) -> id {
                  (void)properties;
                  return new NSTablePaneView;
              },
              {}});

namespace {

// Fills the whole bounds whatever part is dirty, and does nothing when there is no current
// graphics context.
void fillWhite(NSView* view)
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!current)
        return;
    CGContextRef context = current->CGContext();
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, view->bounds());
}

}   // namespace

NSTablePaneRowView::NSTablePaneRowView() = default;

void NSTablePaneRowView::drawBackgroundInRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    fillWhite(this);
}

void NSTablePaneRowView::drawSelectionInRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    // The same white as the background, painted in place of the standard highlight.
    fillWhite(this);
}

NSTablePaneView::NSTablePaneView() = default;

NSTablePaneView::NSTablePaneView(NSRect frame) : NSTableView(frame) {}

NSTablePaneView::~NSTablePaneView()
{
    NSRelease(m_panes);
}

void NSTablePaneView::awakeFromNib()
{
    setup();
}

void NSTablePaneView::setup()
{
    // Starts an empty list each time, so panes added before setup, or before a second call, are
    // dropped.
    NSMutableArray* fresh = NSRetain(NSMutableArray::array());
    NSRelease(m_panes);
    m_panes = fresh;
    setDataSource(this);
    setDelegate(this);
}

void NSTablePaneView::setPanes(const NSArray* panes)
{
    // Copies the array, so later changes to the caller's array don't reach the table. The copy is
    // made before the old list is released, which lets a caller pass panes() itself. Nil gives an
    // empty list, and duplicates are not filtered here as they are in addPane.
    NSMutableArray* fresh = NSRetain(panes ? NSMutableArray::arrayWithArray(panes) : NSMutableArray::array());
    NSRelease(m_panes);
    m_panes = fresh;
}

BOOL NSTablePaneView::isPaneAttached(const NSView* pane) const
{
    return m_panes && pane && m_panes->containsObject(pane);
}

void NSTablePaneView::addPane(NSView* pane)
{
    if (!m_panes)
        m_panes = NSRetain(NSMutableArray::array());
    if (pane && !isPaneAttached(pane))
        m_panes->addObject(pane);
}

void NSTablePaneView::insertPane(NSView* pane, NSUInteger index)
{
    if (!m_panes)
        m_panes = NSRetain(NSMutableArray::array());
    // An index equal to the count appends: with 3 panes, 3 adds at the end and 4 is ignored.
    if (pane && !isPaneAttached(pane) && index <= m_panes->count())
        m_panes->insertObject(pane, index);
}

void NSTablePaneView::removePane(NSView* pane)
{
    if (m_panes && pane)
        m_panes->removeObject(pane);
}

void NSTablePaneView::removePaneAtIndex(NSUInteger index)
{
    if (m_panes && index < m_panes->count())
        m_panes->removeObjectAtIndex(index);
}

NSView* NSTablePaneView::paneAt(NSInteger row) const
{
    // objectAtIndex raises an exception when out of range, so a row of -1 or one past the end
    // gives nil instead.
    if (!m_panes || row < 0 || NSUInteger(row) >= m_panes->count())
        return nullptr;
    return static_cast<NSView*>(m_panes->objectAtIndex(NSUInteger(row)));
}

NSInteger NSTablePaneView::numberOfRowsInTableView(NSTableView* tableView)
{
    (void)tableView;
    return m_panes ? NSInteger(m_panes->count()) : 0;
}

NSView* NSTablePaneView::tableViewViewForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row)
{
    (void)tableView;
    // A pane is one view: it goes into the first column only.
    if (column && tableColumns()->count() && tableColumns()->objectAtIndex(0) != column)
        return nullptr;
    // A nil column also gets here and receives the pane.
    return paneAt(row);
}

NSTableRowView* NSTablePaneView::tableViewRowViewForRow(NSTableView* tableView, NSInteger row)
{
    (void)tableView;
    (void)row;
    return NSAutorelease(new NSTablePaneRowView);
}

CGFloat NSTablePaneView::tableViewHeightOfRow(NSTableView* tableView, NSInteger row)
{
    (void)tableView;
    NSView* pane = paneAt(row);
    // The row takes the height the pane's frame has when the table asks, so a pane resized later
    // needs its row height asked for again.
    return pane ? pane->frame().size.height : -1;
}

BOOL NSTablePaneView::tableViewShouldSelectRow(NSTableView* tableView, NSInteger row)
{
    (void)tableView;
    (void)row;
    return YES;
}

BOOL NSTablePaneView::validateProposedFirstResponder(NSResponder* responder, NSEvent* event)
{
    (void)responder;
    (void)event;
    // Accepting every responder lets a control in a pane take the click at once, without its row
    // being selected first.
    return YES;
}
