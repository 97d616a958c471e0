/*
 * Edits a table cell's path through a modal open panel. A hit test with a new event timestamp
 * calls edit, which keeps the place of the click in m_edit, runs the panel, then reports to the
 * table's delegate by selector name. Since the table may change or vanish during the modal run, it
 * is asked for again through m_edit afterwards.
 */
#include "Units/Cocoa/Controls/UPathCell.h"

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/CoreFoundation/NSURL.h"

namespace {

// Sends the message when the receiver answers it.
void tell(id receiver, const char* selector, id argument)
{
    const SEL sel = sel_registerName(selector);
    if (receiver && receiver->respondsToSelector(sel))
        receiver->performSelector(sel, argument);
}

}   // namespace

NS_DEFINE_CLASS(NSPathSelectorCell, NSFileObjectFieldCell, NS_METHOD(NSPathSelectorCell, "edit:", edit));

NSPathSelectorCell::NSPathSelectorCell() = default;

NSCell* NSPathSelectorCell::copy() const
{
    auto* cell = new NSPathSelectorCell;
    copySettingsTo(cell);
    return cell;
}

NSCellHitResult NSPathSelectorCell::hitTestForEvent(NSEvent* event, NSRect cellFrame, NSView* controlView)
{
    (void)cellFrame;
    (void)controlView;
    // No event counts as time 0, which equals the starting m_lastTime, so on a fresh cell it opens
    // nothing.
    const double timestamp = event ? event->timestamp() : 0;
    if (timestamp != m_lastTime)
        edit(event);
    m_lastTime = timestamp;
    return NSCellHitEditableTextArea;
}

void NSPathSelectorCell::edit(NSEvent* event)
{
    NSTableView* table = tableView();
    if (!table)
        return;
    m_edit = NSCellPanelEdit::beginAtEvent(this, table, event);
    m_clickedColumn = SInt32(m_edit.column());

    // Held across the modal run: the hit test's caller may let go of it.
    NSRetain(this);
    // Retained so that the panel is still there to hand to the did-close message.
    NSOpenPanel* panel = NSRetain(NSOpenPanel::openPanel());
    panel->setCanChooseFiles(YES);
    panel->setCanChooseDirectories(YES);
    panel->setAllowsMultipleSelection(NO);
    panel->setCanCreateDirectories(NO);
    panel->setCanSelectHiddenExtension(YES);
    tell(table->delegate(), "pathCellWillOpenPanel:", panel);
    const NSModalResponse response = panel->runModal();
    // The table may have gone while the panel ran.
    NSTableView* live = m_edit.liveTable();
    if (response == NSModalResponseOK && live) {
        NSArray* urls = panel->URLs();
        auto* url = urls && urls->count() ? static_cast<NSURL*>(urls->lastObject()) : nullptr;
        if (NSString* path = url ? url->path() : nullptr) {
            m_edit.selectRow();
            tell(live->delegate(), "pathCellValueChanged:", path);
        }
    }
    // Asked for once more, as the delegate's value handler may have removed the table; sent after
    // Cancel too.
    if (NSTableView* after = m_edit.table())
        tell(after->delegate(), "pathCellDidClosePanel:", panel);
    NSRelease(panel);
    NSRelease(this);
}
