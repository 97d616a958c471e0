/*
 * Keeps the drawer's list of widget panes and serves it to a table as data source, delegate and
 * menu delegate. awakeFromNib reads the stored entries, sets up the table and starts each pane;
 * afterwards menu actions and drops change m_panes and then reload the table, so rows and array
 * indexes stay equal. Entries that yield no instance are kept aside with their places and merged
 * back by scriptData. The drawer's slide callbacks set the state that panes consult before
 * refreshing. A pane must be unloaded before it is dropped, since its instance retains it.
 */
#include "Application/ScriptTableController.h"

#include "Application/BundlePasteboard.h"
#include "Application/DrawerBackgroundView.h"
#include "Application/ScriptPaneView.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/ScriptHelpController.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptInstanceParametersController.h"
#include "Units/Cocoa/Controls/ControlsNib.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "Units/Cocoa/Controls/UGradientScroller.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSMenuItemUtilities.h"
#include "Units/Cocoa/NSViewUtilities.h"

NS_DEFINE_CLASS(NSValidatingTableView, NSTableView)

NS_NIB_CLASS(NSValidatingTableView,
             {"NSValidatingTableView",
              [](const NSDictionary* properties) -> id {
                  return new NSValidatingTableView(ControlsNib::frameOf(properties));
              },
              {}});

NS_DEFINE_CLASS(TScriptTableController, NSViewController,
                NS_METHOD(TScriptTableController, "setScriptTableView:", setScriptTableView),
                NS_METHOD(TScriptTableController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TScriptTableController, "addScripts:", addScripts),
                NS_METHOD(TScriptTableController, "refresh:", refresh),
                NS_METHOD(TScriptTableController, "editArguments:", editArguments),
                NS_METHOD(TScriptTableController, "editStyle:", editStyle),
                NS_METHOD(TScriptTableController, "openBundle:", openBundle),
                NS_METHOD(TScriptTableController, "showHelp:", showHelp),
                NS_METHOD(TScriptTableController, "remove:", remove),
                NS_METHOD(TScriptTableController, "popoverDidCloseNotification:", popoverDidCloseNotification),
                NS_METHOD(TScriptTableController, "slideWindowShouldClose:", slideWindowShouldClose),
                NS_METHOD(TScriptTableController, "slideWindowDidExpand:", slideWindowDidExpand),
                NS_METHOD(TScriptTableController, "slideWindowDidCollapse:", slideWindowDidCollapse),
                NS_METHOD(TScriptTableController, "menuNeedsUpdate:", menuNeedsUpdate))

namespace {

// A separator row stands in `panes` as the string "--".
bool isSeparator(id entry)
{
    return entry && entry->isKindOfClass(NSString::classObject());
}

// The pane a menu item stands for.
TScriptPaneView* paneOfSender(id sender)
{
    auto* item = dynamic_cast<NSMenuItem*>(sender);
    return item ? dynamic_cast<TScriptPaneView*>(item->representedObject()) : nullptr;
}

}   // namespace

// --- NSValidatingTableView

BOOL NSValidatingTableView::validateProposedFirstResponder(NSResponder* responder, NSEvent* event)
{
    const NSEventModifierFlags flags = event ? event->modifierFlags() : NSEvent::currentModifierFlags();
    // While Command is held no control in a row takes the focus, so such a click stays with the
    // table.
    if (flags & NSEventModifierFlagCommand)
        return NO;
    auto* view = dynamic_cast<NSView*>(responder);
    if (!view)
        return NO;
    // The proposed view may lie deep inside a widget's output, so the search climbs to the pane
    // around it. Without a pane or script the answer is NO; otherwise the widget's own setting
    // decides.
    auto* pane = static_cast<TScriptPaneView*>(NSViewUtilities::superviewOfClass(view, TScriptPaneView::classObject()));
    TDesktopScript* script = pane ? pane->script() : nullptr;
    return script && script->GetDrawerUserInteractionEnabled();
}

// --- TScriptTableController

TScriptTableController::TScriptTableController() : NSViewController("ScriptTable"_ns, nullptr)
{
    m_panes = new NSMutableArray;
    m_unavailable = new NSMutableArray;
}

TScriptTableController::~TScriptTableController()
{
    // The observer goes first, so no popover notification reaches a half-destroyed controller.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    // Nothing of the list may run on without it.
    for (id entry : *m_panes)
        if (auto* pane = dynamic_cast<TScriptPaneView*>(entry))
            pane->unload();
    if (m_scriptTableView) {
        // The table can outlive this controller, so it and its menu must not keep pointers back to
        // it.
        m_scriptTableView->setDataSource(nullptr);
        m_scriptTableView->setDelegate(nullptr);
        if (NSMenu* menu = m_scriptTableView->menu())
            menu->setDelegate(nullptr);
    }
    m_panes->release();
    m_unavailable->release();
}

void TScriptTableController::loadScriptPanes()
{
    // Makes a repeated load possible: the old panes are unloaded first, because emptying the array
    // alone would leave each one held by its instance.
    for (id entry : *m_panes)
        if (auto* pane = dynamic_cast<TScriptPaneView*>(entry))
            pane->unload();
    m_panes->removeAllObjects();
    m_unavailable->removeAllObjects();
    m_unavailablePlaces.clear();
    NSArray* stored = NSUserDefaults::standardUserDefaults()->arrayForKey("sideBarScripts"_ns);
    if (!stored)
        return;
    for (id entry : *stored) {
        auto* details = dynamic_cast<NSDictionary*>(entry);
        auto* pane = details ? new TScriptPaneView(details, this) : nullptr;
        if (pane && pane->instance()) {
            m_panes->addObject(pane);
        } else {
            // Kept for the next store: its bundle may come back.
            m_unavailable->addObject(entry);
            // The place is the number of usable panes before the entry. For stored A, X, B, Y with
            // X and Y unusable, X gets 1 and Y gets 2. Both lists grow together, since scriptData
            // reads them by the same index.
            m_unavailablePlaces.push_back(m_panes->count());
        }
        NSRelease(pane);
    }
}

void TScriptTableController::awakeFromNib()
{
    // Done before the table gets its data source, so the first reload already finds the panes.
    loadScriptPanes();
    NSValidatingTableView* table = m_scriptTableView;
    if (!table)
        return;
    if (NSScrollView* scrollView = table->enclosingScrollView()) {
        TGradientScroller* scroller = TGradientScroller::verticalScroller(NSControlSize(1));
        scroller->setBackgroundColor(NSColor::clearColor());
        scrollView->setVerticalScroller(scroller);
        scrollView->setDrawsBackground(NO);
    }
    // The private type serves moving rows within the list, the file type serves bundles dropped
    // from outside.
    table->registerForDraggedTypes(NSArray::arrayWithObjects({nativeDragType(), NSPasteboardTypeFileURL}));
    table->setIntercellSpacing(NSMakeSize(0, 1));
    table->setGridStyleMask(NSTableViewGridNone);
    table->setSelectionHighlightStyle(NSTableViewSelectionHighlightStyleNone);
    table->setBackgroundColor(NSColor::clearColor());
    auto* menu = new NSMenu(NSString::string());
    menu->setDelegate(this);
    table->setMenu(menu);
    // The table holds the menu from here on.
    menu->release();
    table->setDataSource(this);
    table->setDelegate(this);
    table->reloadData();
    // The first runs start only now, when the table is set up: output that arrives is sized to the
    // table's width and may reload it. Panes allow this first run even while the drawer is parked.
    for (id entry : *m_panes)
        if (auto* pane = dynamic_cast<TScriptPaneView*>(entry))
            if (TScriptInstance* instance = pane->instance())
                instance->Refresh();
    // Registered for every popover, as no object is given; the handler picks out its own.
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("popoverDidCloseNotification:"),
                                                       NSPopoverDidCloseNotification, nullptr);
}

void TScriptTableController::updateHint()
{
    // The loaded test matters because asking a view controller for its view would load it. The
    // hint belongs to the view's parent, so nothing happens until the list sits in a drawer
    // background.
    NSView* list = isViewLoaded() ? view() : nullptr;
    if (auto* background = list ? dynamic_cast<TDrawerBackgroundView*>(list->superview()) : nullptr)
        background->setHint(m_panes->count() ? nullptr : DrawerBackgroundView::EmptyHint());
}

NSArray* TScriptTableController::scriptData()
{
    auto* data = NSMutableArray::array();
    for (id entry : *m_panes) {
        auto* pane = dynamic_cast<TScriptPaneView*>(entry);
        TScriptInstance* instance = pane ? pane->instance() : nullptr;
        if (!instance)
            continue;
        // Saved before the details are read, so they reflect the instance's present state.
        instance->Save();
        if (NSMutableDictionary* details = instance->GetDetails(nullptr))
            data->addObject(details);
    }
    // The entries whose bundles were missing go back about where they were.
    for (NSUInteger i = 0; i < m_unavailable->count(); ++i) {
        // Adding i accounts for the entries already put back. With A and B in data, X of place 1
        // goes in at 1 + 0 = 1, giving A, X, B; Y of place 2 goes in at 2 + 1 = 3, giving A, X, B,
        // Y. The limit to the count keeps the index valid when panes have since been removed.
        const NSUInteger place = std::min<NSUInteger>(m_unavailablePlaces[i] + i, data->count());
        data->insertObject(m_unavailable->objectAtIndex(i), place);
    }
    return data;
}

void TScriptTableController::setRowSpacing(NSInteger spacing)
{
    if (m_scriptTableView)
        m_scriptTableView->setIntercellSpacing(NSMakeSize(0, CGFloat(spacing)));
}

NSString* TScriptTableController::nativeDragType()
{
    return "TScriptPaneView"_ns;
}

// Null both for a row out of range, including the -1 of a click outside the rows, and for an entry
// that is not a pane.
TScriptPaneView* TScriptTableController::paneAtRow(NSInteger row) const
{
    if (row < 0 || NSUInteger(row) >= m_panes->count())
        return nullptr;
    return dynamic_cast<TScriptPaneView*>(m_panes->objectAtIndex(NSUInteger(row)));
}

BOOL TScriptTableController::isRowHidden(NSInteger row) const
{
    TScriptPaneView* pane = paneAtRow(row);
    return pane && pane->isHidden();
}

BOOL TScriptTableController::insertPane(const NSDictionary* details, NSInteger index)
{
    auto* pane = new TScriptPaneView(details, this);
    TScriptInstance* instance = pane->instance();
    if (instance) {
        // An index outside the list, negative or past the end, means append.
        if (index >= 0 && NSUInteger(index) < m_panes->count())
            m_panes->insertObject(pane, NSUInteger(index));
        else
            m_panes->addObject(pane);
        // Refreshed after insertion, so the pane is already in the list when its output arrives.
        // The caller reloads the table.
        instance->Refresh();
    }
    // The array holds an inserted pane; one without an instance ends here, and the result is NO.
    pane->release();
    return instance != nullptr;
}

// --- Actions

void TScriptTableController::addScripts(id)
{
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setCanChooseFiles(YES);
    panel->setCanChooseDirectories(NO);
    panel->setAllowsMultipleSelection(YES);
    panel->setAllowedFileTypes(NSArray::arrayWithObject("pendrel"_ns));
    // runModal blocks until the panel closes. Passing the current count each time appends the
    // bundles in the order the panel lists them.
    if (panel->runModal() == NSModalResponseOK)
        for (id url : *panel->URLs())
            insertPane(TScriptInstance::DetailsForBundle(static_cast<NSURL*>(url)->path()),
                       NSInteger(m_panes->count()));
    if (m_scriptTableView)
        m_scriptTableView->reloadData();
    updateHint();
}

void TScriptTableController::refresh(id sender)
{
    if (TScriptPaneView* pane = paneOfSender(sender))
        if (TScriptInstance* instance = pane->instance())
            instance->Refresh();
}

void TScriptTableController::editArguments(id sender)
{
    TScriptPaneView* pane = paneOfSender(sender);
    TScriptInstance* instance = pane ? pane->instance() : nullptr;
    if (!instance)
        return;
    auto* controller = new TScriptInstanceParametersController(instance);
    // Set before the popover is shown, so slideWindowShouldClose already answers NO while it
    // opens.
    m_parametersController = controller;
    controller->showRelativeToRect(pane->bounds(), pane, popoverEdge());
    // Both pointers are kept without a reference and must be set or cleared together. If the
    // popover did not appear, no close notification will follow to clear them, and the drawer
    // would be barred from closing.
    m_parametersPopover = controller->isShown() ? controller->popover() : nullptr;
    if (!m_parametersPopover)
        m_parametersController = nullptr;
    // The popover keeps its controller while it is shown.
    controller->release();
}

void TScriptTableController::openBundle(id sender)
{
    TScriptPaneView* pane = paneOfSender(sender);
    TDesktopScript* script = pane ? pane->script() : nullptr;
    if (NSString* bundle = script ? script->GetBundle() : nullptr)
        NSApplicationUtilities::openFile(NSApp, bundle);   // in the bundle editor, not the file manager
}

void TScriptTableController::showHelp(id sender)
{
    TScriptPaneView* pane = paneOfSender(sender);
    if (TDesktopScript* script = pane ? pane->script() : nullptr)
        TScriptHelpWindowController::openWithScript(script);
}

void TScriptTableController::remove(id)
{
    // Works from the clicked row and not from the sender's pane, so an entry that is no pane can
    // be removed too.
    const NSInteger row = m_scriptTableView ? m_scriptTableView->clickedRow() : -1;
    if (row < 0 || NSUInteger(row) >= m_panes->count())
        return;
    // Unloading breaks the hold the instance has on the pane; taking the pane out of the array
    // would not end it.
    if (TScriptPaneView* pane = paneAtRow(row))
        pane->unload();
    m_panes->removeObjectAtIndex(NSUInteger(row));
    m_scriptTableView->reloadData();
    updateHint();
}

void TScriptTableController::popoverDidCloseNotification(NSNotification* notification)
{
    // Close notifications of other popovers arrive here too and must not clear the pointers.
    if (m_parametersPopover && notification && notification->object() == m_parametersPopover) {
        m_parametersPopover = nullptr;
        m_parametersController = nullptr;
    }
}

// --- The drawer's slides

BOOL TScriptTableController::slideWindowShouldClose(id)
{
    // The drawer stays out while an editor is open, since the popover is anchored to a pane inside
    // it.
    return !m_parametersController && !m_styleController;
}

void TScriptTableController::slideWindowDidExpand(id)
{
    // Must precede the loop: drawerWillExpand starts refreshes, and scriptInstanceShouldRefresh
    // grants them only if it already sees the expanded state.
    m_drawerState = kDrawerExpanded;
    // A pane's refresh may change the list (a reload): walk a copy.
    NSArray* panes = NSAutorelease(m_panes->copy());
    for (id entry : *panes)
        if (auto* pane = dynamic_cast<TScriptPaneView*>(entry))
            pane->drawerWillExpand();
}

void TScriptTableController::slideWindowDidCollapse(id)
{
    // From here on panes decline refreshes after their first and note them for the next expansion.
    m_drawerState = kDrawerCollapsed;
}

// --- Table

NSInteger TScriptTableController::numberOfRowsInTableView(NSTableView*)
{
    return NSInteger(m_panes->count());
}

NSView* TScriptTableController::tableViewViewForTableColumnRow(NSTableView*, NSTableColumn*, NSInteger row)
{
    if (row < 0 || NSUInteger(row) >= m_panes->count())
        return nullptr;
    id entry = m_panes->objectAtIndex(NSUInteger(row));
    if (isSeparator(entry))
        return NSAutorelease(new NSView(NSZeroRect));
    // The pane itself is the row's view, not a recycled cell, so its output and state survive a
    // reload.
    return static_cast<NSView*>(entry);
}

NSTableRowView* TScriptTableController::tableViewRowViewForRow(NSTableView*, NSInteger)
{
    return NSAutorelease(new NSTableRowView);
}

CGFloat TScriptTableController::tableViewHeightOfRow(NSTableView* tableView, NSInteger row)
{
    if (row < 0 || NSUInteger(row) >= m_panes->count())
        return tableView->rowHeight();
    TScriptPaneView* pane = paneAtRow(row);
    if (!pane)
        return tableView->rowHeight();
    // A hidden pane keeps its row, so indexes still match m_panes, but shrinks it to 1 point.
    if (pane->isHidden())
        return 1.0f;
    // A pane with no output yet has zero height and gets the standard row height; a pane 150 high
    // gets 150.
    return std::max(pane->frame().size.height, tableView->rowHeight());
}

BOOL TScriptTableController::tableViewIsGroupRow(NSTableView*, NSInteger row)
{
    return row >= 0 && NSUInteger(row) < m_panes->count() && isSeparator(m_panes->objectAtIndex(NSUInteger(row)));
}

BOOL TScriptTableController::tableViewWriteRowsWithIndexesToPasteboard(NSTableView*, NSIndexSet* rows,
                                                                       NSPasteboard* pasteboard)
{
    // An empty selection, or one whose first row is hidden, starts no drag.
    if (!rows || rows->count() == 0 || isRowHidden(NSInteger(rows->firstIndex())))
        return NO;
    // Only this process reads the rows back: a property list of their indexes.
    auto* indexes = NSMutableArray::array();
    rows->enumerateIndexesUsingBlock(
        [&](NSUInteger index, BOOL*) { indexes->addObject(NSNumber::numberWithUnsignedInteger(index)); });
    // The type must be declared before its data can be set.
    pasteboard->declareTypes(NSArray::arrayWithObject(nativeDragType()), nullptr);
    return pasteboard->setPropertyList(indexes, nativeDragType());
}

NSDragOperation TScriptTableController::tableViewValidateDrop(NSTableView*, NSDraggingInfo* info, NSInteger,
                                                              NSTableViewDropOperation operation)
{
    // Drops are taken between rows only, never onto one.
    if (operation == NSTableViewDropOn || !info)
        return NSDragOperationNone;
    NSPasteboard* pasteboard = info->draggingPasteboard();
    // Tested before the bundles, so moving a row is not offered as a copy.
    if (pasteboard->availableTypeFromArray(NSArray::arrayWithObject(nativeDragType())))
        return NSDragOperationEvery;
    for (id item : *pasteboard->pasteboardItems())
        if (BundlePasteboard::BundlePath(static_cast<NSPasteboardItem*>(item)))
            return NSDragOperationCopy;
    return NSDragOperationNone;
}

BOOL TScriptTableController::tableViewAcceptDrop(NSTableView*, NSDraggingInfo* info, NSInteger row,
                                                 NSTableViewDropOperation)
{
    if (!info)
        return NO;
    NSPasteboard* pasteboard = info->draggingPasteboard();
    BOOL accepted = NO;
    // Below the last row every bundle is appended, in order; at a row each
    // goes in at that row, so they end up in reverse.
    const BOOL append = row < 0 || NSUInteger(row) >= m_panes->count();
    for (id item : *pasteboard->pasteboardItems())
        if (NSString* path = BundlePasteboard::BundlePath(static_cast<NSPasteboardItem*>(item)))
            if (insertPane(TScriptInstance::DetailsForBundle(path), append ? NSInteger(m_panes->count()) : row))
                accepted = YES;
    if (pasteboard->availableTypeFromArray(NSArray::arrayWithObject(nativeDragType()))) {
        auto* indexes = dynamic_cast<NSArray*>(pasteboard->propertyListForType(nativeDragType()));
        auto* first = indexes && indexes->count() ? dynamic_cast<NSNumber*>(indexes->objectAtIndex(0)) : nullptr;
        // -1 stands for unreadable or empty data and fails the range test below.
        const NSInteger from = first ? first->integerValue() : -1;
        if (from >= 0 && NSUInteger(from) < m_panes->count()) {
            // Retained across the removal, as the array may hold the only reference.
            id moved = NSRetain(m_panes->objectAtIndex(NSUInteger(from)));
            m_panes->removeObjectAtIndex(NSUInteger(from));
            // Removal shifts later rows up by one. With A B C D E, moving B (from 1) to row 4
            // leaves A C D E and gives to = 3, so the result is A C D B E. Moving up needs no
            // correction. A drop at the end, row 5, gives 4, which equals the new count and
            // appends.
            const NSInteger to = row > from ? row - 1 : row;
            if (to >= 0 && NSUInteger(to) < m_panes->count())
                m_panes->insertObject(moved, NSUInteger(to));
            else
                m_panes->addObject(moved);
            NSRelease(moved);
            accepted = YES;
        }
    }
    if (accepted && m_scriptTableView)
        m_scriptTableView->reloadData();
    updateHint();
    return accepted;
}

// --- The table's menu

void TScriptTableController::menuNeedsUpdate(NSMenu* menu)
{
    if (!menu)
        return;
    // The same menu object is reused for each opening, so the items of the last row must go first.
    menu->removeAllItems();
    const NSInteger row = m_scriptTableView ? m_scriptTableView->clickedRow() : -1;
    // A click outside the rows offers only adding.
    if (row < 0 || NSUInteger(row) >= m_panes->count()) {
        menu->addItem(NSMenuItemUtilities::itemWithTitle("Add Scripts..."_ns, sel_registerName("addScripts:"), this));
        return;
    }
    TScriptPaneView* pane = paneAtRow(row);
    TScriptInstance* instance = pane ? pane->instance() : nullptr;
    // The menu stays empty for a hidden pane or an entry without an instance.
    if (!instance || pane->isHidden())
        return;
    // The pane travels with the item, so paneOfSender still finds it if the rows change while the
    // menu is open.
    menu->addItem(NSMenuItemUtilities::itemWithTitle("Refresh"_ns, sel_registerName("refresh:"), this, pane));
    menu->addItem(NSMenuItem::separatorItem());
    instance->BuildContextualMenu(menu, pane, this);
    // Has to follow BuildContextualMenu, which adds the instance's own items. The item is found by
    // its title, so that text must match the one used there.
    if (TDesktopScript* script = instance->GetScript(); script && script->IsHTML())
        if (NSMenuItem* style = menu->itemWithTitle("Edit Style"_ns))
            menu->removeItem(style);
}
