/*
 * Connects a font cell in a table with the application's single font panel. A click reaches edit()
 * through the hit test, which records the row, makes one shared target object the font manager's
 * target and opens the panel. Each pick then travels from the manager to that target, on to the
 * cell's fontChosen() and finally to the table's delegate. Only one cell can be attached at a
 * time; a new edit replaces the former one.
 */
#include "Units/Cocoa/Controls/UFontSelectorCell.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSFontPanel.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Units/Cocoa/NSFontUtilities.h"

#include <algorithm>

namespace {

// The same selector is the manager's action and the message sent on to the table's delegate, so
// the two must stay equal.
SEL fontCellValueChangedSelector()
{
    static const SEL selector = sel_registerName("fontCellValueChanged:");
    return selector;
}

// The font manager's target while a font cell edits; holds the cell weakly
// and lets go of the manager when the font panel closes.
class FontPanelTarget : public NSObject {
    NS_DECLARE_CLASS(FontPanelTarget, NSObject)
public:
    static FontPanelTarget* shared()
    {
        // Made once and never released, so its observer registration needs no removal. No sender
        // is given, so the close of any window is reported and panelWillClose has to pick out the
        // font panel.
        static FontPanelTarget* target = [] {
            auto* made = new FontPanelTarget;
            NSNotificationCenter::defaultCenter()->addObserver(made, sel_registerName("panelWillClose:"),
                                                               NSWindowWillCloseNotification, nullptr);
            return made;
        }();
        return target;
    }

    void attach(NSFontSelectorCell* cell)
    {
        m_cell = NSWeakReference<NSFontSelectorCell>(cell);
        NSFontManager* manager = NSFontManager::sharedFontManager();
        manager->setAction(fontCellValueChangedSelector());
        manager->setTarget(this);
    }

    void fontCellValueChanged(id fontManager)
    {
        if (NSFontSelectorCell* cell = m_cell.get())
            cell->fontChosen(fontManager);
        else
            detach();
    }

    void panelWillClose(id notification)
    {
        auto* note = static_cast<NSNotification*>(notification);
        // Existence is asked first because sharedFontPanel() would create the panel just to
        // compare it.
        if (NSFontPanel::sharedFontPanelExists() && note->object() == NSFontPanel::sharedFontPanel())
            detach();
    }

    void detach()
    {
        m_cell.reset();
        NSFontManager* manager = NSFontManager::sharedFontManager();
        // Another object may have become the manager's target since attach(); its target and
        // action are then left alone.
        if (manager->target() == this) {
            manager->setTarget(nullptr);
            manager->setAction(nullptr);
        }
    }

private:
    NSWeakReference<NSFontSelectorCell> m_cell;
};

NS_DEFINE_CLASS(FontPanelTarget, NSObject, NS_METHOD(FontPanelTarget, "fontCellValueChanged:", fontCellValueChanged),
                NS_METHOD(FontPanelTarget, "panelWillClose:", panelWillClose));

}   // namespace

NS_DEFINE_CLASS(NSFontSelectorCell, NSTextFieldCell, NS_METHOD(NSFontSelectorCell, "edit:", edit));

NSFontSelectorCell::NSFontSelectorCell() = default;

// The copy gets the cell settings but no running edit: its clicked column is -1 and its m_edit is
// new.
NSCell* NSFontSelectorCell::copy() const
{
    auto* cell = new NSFontSelectorCell;
    copySettingsTo(cell);
    return cell;
}

NSCellHitResult NSFontSelectorCell::hitTestForEvent(NSEvent* event, NSRect cellFrame, NSView* controlView)
{
    (void)cellFrame;
    (void)controlView;
    // While the panel has the keyboard focus, a hit test must not begin a new edit, which would
    // record another row and reload the panel's font.
    const BOOL panelIsKey = NSFontPanel::sharedFontPanelExists() && NSFontPanel::sharedFontPanel()->isKeyWindow();
    if (!panelIsKey)
        edit(event);
    return NSCellHitEditableTextArea;
}

void NSFontSelectorCell::edit(NSEvent* event)
{
    NSTableView* table = tableView();
    if (!table)
        return;
    m_edit = NSCellPanelEdit::beginAtEvent(this, table, event);
    m_clickedColumn = SInt32(m_edit.column());
    FontPanelTarget::shared()->attach(this);
    NSFontManager* manager = NSFontManager::sharedFontManager();
    // The panel starts from the cell's font; a value that is not a font is passed as null.
    manager->setSelectedFont(dynamic_cast<NSFont*>(objectValue()), NO);
    manager->orderFrontFontPanel(this);
}

void NSFontSelectorCell::fontChosen(id fontManager)
{
    // The table is asked for anew at each pick, since it may have gone or its row changed since
    // the click. A failed check ends the edit for good, so later picks do not come here.
    NSTableView* table = m_edit.liveTable();
    if (!table) {
        m_edit.clear();
        FontPanelTarget::shared()->detach();
        return;
    }
    m_edit.selectRow();
    id delegate = table->delegate();
    if (delegate && delegate->respondsToSelector(fontCellValueChangedSelector()))
        delegate->performSelector(fontCellValueChangedSelector(), fontManager);
}

void NSFontSelectorCell::drawInteriorWithFrame(NSRect cellFrame, NSView* controlView)
{
    (void)controlView;
    auto* font = dynamic_cast<NSFont*>(objectValue());
    if (!font)
        return;
    // Moved down by 11 where the row is tall enough; in a shorter one only
    // as far as keeps the whole label inside the row.
    NSDictionary* attributes = textAttributes();
    NSString* label = NSFontUtilities::nameAndSizeString(font);
    const CGFloat lineHeight = NSStringDrawing::sizeWithAttributes(label, attributes).height;
    NSRect frame = cellFrame;
    frame.origin.y += std::clamp<CGFloat>(cellFrame.size.height - lineHeight, 0, kLabelOffset);
    NSStringDrawing::drawInRect(label, frame, attributes);
}
