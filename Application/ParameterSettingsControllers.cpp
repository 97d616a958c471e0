/*
 * Runs the popovers that edit a script parameter's details and its settings by kind. A controller
 * retains its parameter, copies the values into its fields in awakeFromNib and, for details, text
 * and slider, writes them back only in popoverWillClose. The pop-up controller differs: its table
 * reads and changes the parameter's items directly. On closing, the delegate is told after the
 * values are stored, so it reads the new ones.
 */
#include "Application/ParameterSettingsControllers.h"

#include "Application/DocumentWindowController.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNotification.h"
#include "Runtime/ScriptParameters.h"
#include "Units/Cocoa/Controls/UKeyboardDeletableTableView.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"

#include <algorithm>

// The selector strings are the link between the interface and these methods. "addItem:" and
// "removeItem:" are also registered by name in the pop-up controller's awakeFromNib, so they have
// to change together.
NS_DEFINE_CLASS(TParameterDetailsController, NSPopoverViewController,
                NS_METHOD(TParameterDetailsController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TParameterDetailsController, "controlTextDidChange:", controlTextDidChange),
                NS_METHOD(TParameterDetailsController, "setNameTextField:", setNameTextField),
                NS_METHOD(TParameterDetailsController, "setKeyTextField:", setKeyTextField),
                NS_METHOD(TParameterDetailsController, "setHelpTextView:", setHelpTextView))
NS_DEFINE_CLASS(TScriptParameterSettingsController, NSPopoverViewController)
NS_DEFINE_CLASS(TTextParameterSettingsController, TScriptParameterSettingsController,
                NS_METHOD(TTextParameterSettingsController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TTextParameterSettingsController, "setMinimumValueField:", setMinimumValueField),
                NS_METHOD(TTextParameterSettingsController, "setMaximumValueField:", setMaximumValueField),
                NS_METHOD(TTextParameterSettingsController, "setFormatButton:", setFormatButton))
NS_DEFINE_CLASS(TSliderParameterSettingsController, TScriptParameterSettingsController,
                NS_METHOD(TSliderParameterSettingsController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TSliderParameterSettingsController, "setMinimumValueField:", setMinimumValueField),
                NS_METHOD(TSliderParameterSettingsController, "setMaximumValueField:", setMaximumValueField),
                NS_METHOD(TSliderParameterSettingsController, "setTickMarksField:", setTickMarksField),
                NS_METHOD(TSliderParameterSettingsController,
                          "setOnlyStopAtTickMarksButton:", setOnlyStopAtTickMarksButton))
NS_DEFINE_CLASS(TPopupParameterSettingsController, TScriptParameterSettingsController,
                NS_METHOD(TPopupParameterSettingsController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TPopupParameterSettingsController, "addItem:", addItem),
                NS_METHOD(TPopupParameterSettingsController, "removeItem:", removeItem),
                NS_METHOD(TPopupParameterSettingsController, "addItemCommand:", addItemCommand),
                NS_METHOD(TPopupParameterSettingsController, "removeItemCommand:", removeItemCommand),
                NS_METHOD(TPopupParameterSettingsController, "setTableView:", setTableView))

namespace {

using NSStringShortStringUtilities::shortUTF8String;
using NSStringShortStringUtilities::stringWithShortString;

SInt32 integerIn(NSTextField* field)
{
    // A missing field counts as 0, so closing a popover without its minimum field stores a minimum
    // of 0.
    return field ? SInt32(DocumentWindowUnit::IntegerValueOfText(field->stringValue())) : 0;
}

NSString* decimal(SInt32 value)
{
    return NSString::stringWithFormat("%d", int(value));
}

void tellDelegate(NSPopoverViewController* controller)
{
    static const SEL kChanged = sel_registerName("scriptParameterChanged:");
    id delegate = controller->delegate();
    // The notice is optional: with no delegate, or one that does not implement the selector,
    // nothing is sent.
    if (delegate && delegate->respondsToSelector(kChanged))
        delegate->performSelector(kChanged, controller);
}

}   // namespace

// --- Details

TParameterDetailsController::TParameterDetailsController(TScriptParameter* parameter)
    : NSPopoverViewController("ParameterDetails"_ns, nullptr),
      m_parameter(parameter)
{
    if (m_parameter)
        m_parameter->Retain();
}

void TParameterDetailsController::awakeFromNib()
{
    if (!m_parameter)
        return;
    // A section header shows its key and help but does not let them be edited; its name stays
    // editable.
    const bool header = dynamic_cast<TScriptSectionHeaderParameter*>(m_parameter) != nullptr;
    if (m_nameTextField)
        m_nameTextField->setStringValue(stringWithShortString(m_parameter->GetName()));
    if (m_keyTextField) {
        m_keyTextField->setStringValue(stringWithShortString(m_parameter->GetKey()));
        // Makes the key field report each change to controlTextDidChange, which rewrites the key
        // while it is typed.
        m_keyTextField->setDelegate(this);
        m_keyTextField->setEnabled(header ? NO : YES);
    }
    if (m_helpTextView) {
        if (m_parameter->GetHelp())
            m_helpTextView->setString(m_parameter->GetHelp());
        m_helpTextView->setEditable(header ? NO : YES);
    }
}

void TParameterDetailsController::controlTextDidChange(NSNotification* notification)
{
    // Only the key field is reformatted; a change notice from another control is ignored.
    if (!notification || notification->object() != m_keyTextField || !m_keyTextField)
        return;
    const ShortString formatted = TScriptParameter::FormatKey(shortUTF8String(m_keyTextField->stringValue()));
    NSString* shown = stringWithShortString(formatted);
    // The field is written only when formatting changed something, so typing an acceptable key
    // leaves the field's text alone.
    if (!shown->isEqualToString(m_keyTextField->stringValue()))
        m_keyTextField->setStringValue(shown);
}

void TParameterDetailsController::popoverWillClose(NSNotification* notification)
{
    if (m_parameter) {
        // A field that was not connected leaves its value in the parameter as it was.
        if (m_nameTextField)
            m_parameter->SetName(shortUTF8String(m_nameTextField->stringValue()));
        if (m_keyTextField)
            m_parameter->SetKey(shortUTF8String(m_keyTextField->stringValue()));
        if (m_helpTextView) {
            NSString* help = m_helpTextView->string();
            // Empty help is stored as null, the case awakeFromNib tests for. Other text is copied,
            // because a text view hands out its live storage, which changes with the view.
            m_parameter->SetHelp(help && help->length() ? NSString::stringWithString(help) : nullptr);
        }
    }
    tellDelegate(this);
    NSPopoverViewController::popoverWillClose(notification);
}

TParameterDetailsController::~TParameterDetailsController()
{
    if (m_parameter)
        m_parameter->Release();
}

// --- Settings

TScriptParameterSettingsController*
TScriptParameterSettingsController::controllerForParameter(TScriptParameter* parameter)
{
    // The casts pick the controller by the parameter's actual class. Any other kind, or a null
    // parameter, fails all three and gives null, so the caller has to check the result.
    if (auto* text = dynamic_cast<TScriptTextParameter*>(parameter))
        return TTextParameterSettingsController::controllerWithParameter(text);
    if (auto* slider = dynamic_cast<TScriptSliderParameter*>(parameter))
        return TSliderParameterSettingsController::controllerWithParameter(slider);
    if (auto* popup = dynamic_cast<TScriptPopupParameter*>(parameter))
        return TPopupParameterSettingsController::controllerWithParameter(popup);
    return nullptr;
}

void TScriptParameterSettingsController::popoverWillClose(NSNotification* notification)
{
    // Subclasses store their values first and call this last; calling it earlier would tell the
    // delegate about old values.
    tellDelegate(this);
    NSPopoverViewController::popoverWillClose(notification);
}

TTextParameterSettingsController*
TTextParameterSettingsController::controllerWithParameter(TScriptTextParameter* parameter)
{
    // The result is autoreleased, so a caller that wants it beyond the current pool has to retain
    // it.
    return NSAutorelease(new TTextParameterSettingsController(parameter));
}

TTextParameterSettingsController::TTextParameterSettingsController(TScriptTextParameter* parameter)
    : TScriptParameterSettingsController("TextParameterSettings"_ns),
      m_parameter(parameter)
{
    // Balanced by the release in the destructor, so the parameter outlives the popover even if its
    // owner lets it go meanwhile.
    if (m_parameter)
        m_parameter->Retain();
}

TTextParameterSettingsController::~TTextParameterSettingsController()
{
    if (m_parameter)
        m_parameter->Release();
}

void TTextParameterSettingsController::awakeFromNib()
{
    if (!m_parameter)
        return;
    if (m_minimumValueField)
        m_minimumValueField->setStringValue(decimal(m_parameter->GetMinimumValue()));
    if (m_maximumValueField)
        m_maximumValueField->setStringValue(decimal(m_parameter->GetMaximumValue()));
    if (m_formatButton) {
        // Any format of 0 or less is plain text, the item tagged 0.
        // A format the menu does not list shows no item.
        if (!m_formatButton->selectItemWithTag(m_parameter->GetFormat() > 0 ? m_parameter->GetFormat() : 0))
            m_formatButton->selectItemAtIndex(-1);
        // Remembers what the menu showed, for comparison on closing. A format of -5 shows the item
        // tagged 0; if the user leaves it there, the tags match and -5 is kept.
        m_shownFormatTag = m_formatButton->selectedTag();
    }
}

void TTextParameterSettingsController::popoverWillClose(NSNotification* notification)
{
    if (m_parameter) {
        // The data cell is cleared ahead of the new limits, as the other settings do when they
        // change their parameter.
        m_parameter->SetDataCell(nullptr);
        m_parameter->SetMinimumValue(integerIn(m_minimumValueField));
        m_parameter->SetMaximumValue(integerIn(m_maximumValueField));
        // Only the user's choice changes the format, so one the menu does not list survives.
        if (m_formatButton && m_formatButton->selectedTag() != m_shownFormatTag)
            m_parameter->SetFormat(SInt32(m_formatButton->selectedTag()));
    }
    TScriptParameterSettingsController::popoverWillClose(notification);
}

TSliderParameterSettingsController*
TSliderParameterSettingsController::controllerWithParameter(TScriptSliderParameter* parameter)
{
    return NSAutorelease(new TSliderParameterSettingsController(parameter));
}

TSliderParameterSettingsController::TSliderParameterSettingsController(TScriptSliderParameter* parameter)
    : TScriptParameterSettingsController("SliderParameterSettings"_ns),
      m_parameter(parameter)
{
    if (m_parameter)
        m_parameter->Retain();
}

TSliderParameterSettingsController::~TSliderParameterSettingsController()
{
    if (m_parameter)
        m_parameter->Release();
}

void TSliderParameterSettingsController::awakeFromNib()
{
    // Without a parameter the fields keep what the interface file gave them, and popoverWillClose
    // stores nothing either.
    if (!m_parameter)
        return;
    if (m_minimumValueField)
        m_minimumValueField->setStringValue(decimal(m_parameter->GetMinimumValue()));
    if (m_maximumValueField)
        m_maximumValueField->setStringValue(decimal(m_parameter->GetMaximumValue()));
    if (m_tickMarksField)
        m_tickMarksField->setStringValue(decimal(m_parameter->GetTickMarks()));
    if (m_onlyStopAtTickMarksButton)
        m_onlyStopAtTickMarksButton->setState(m_parameter->GetOnlyStopAtTickMarks() ? NSControlStateValueOn
                                                                                    : NSControlStateValueOff);
}

void TSliderParameterSettingsController::popoverWillClose(NSNotification* notification)
{
    if (m_parameter) {
        m_parameter->SetDataCell(nullptr);
        m_parameter->SetMinimumValue(integerIn(m_minimumValueField));
        m_parameter->SetMaximumValue(integerIn(m_maximumValueField));
        // A missing button keeps the old setting, unlike the number fields, which are read as 0
        // when missing.
        if (m_onlyStopAtTickMarksButton)
            m_parameter->SetOnlyStopAtTickMarks(m_onlyStopAtTickMarksButton->state() == NSControlStateValueOn);
        // Tick marks are held between 0 and 24: an entry of 30 is stored as 24, and -3 as 0.
        m_parameter->SetTickMarks(std::clamp<SInt32>(integerIn(m_tickMarksField), 0, 24));
    }
    TScriptParameterSettingsController::popoverWillClose(notification);
}

// --- Pop-up items

TPopupParameterSettingsController*
TPopupParameterSettingsController::controllerWithParameter(TScriptPopupParameter* parameter)
{
    return NSAutorelease(new TPopupParameterSettingsController(parameter));
}

TPopupParameterSettingsController::TPopupParameterSettingsController(TScriptPopupParameter* parameter)
    : TScriptParameterSettingsController("PopupParameterSettings"_ns),
      m_parameter(parameter)
{
    if (m_parameter)
        m_parameter->Retain();
}

TPopupParameterSettingsController::~TPopupParameterSettingsController()
{
    if (m_parameter)
        m_parameter->Release();
    if (m_tableView) {
        // A table view does not retain its data source or delegate. Should it outlive this
        // controller, it would otherwise call a destroyed object.
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

NSString* TPopupParameterSettingsController::nativeDragType()
{
    // One name serves registering, writing and reading the drag, so the three always agree on the
    // type.
    return "TPopupParameterSettingsController"_ns;
}

void TPopupParameterSettingsController::awakeFromNib()
{
    if (!m_tableView)
        return;
    // The data source has to be set before reloadData below, which asks it for the rows.
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->registerForDraggedTypes(NSArray::arrayWithObject(nativeDragType()));
    m_tableView->setTarget(this);
    m_tableView->setAddAction(sel_registerName("addItem:"));
    m_tableView->setDeleteAction(sel_registerName("removeItem:"));
    m_tableView->reloadData();
}

void TPopupParameterSettingsController::addItem(id sender)
{
    // The sender may be the table or some other control; anything but a table view falls back to
    // the outlet.
    auto* table = dynamic_cast<NSTableView*>(static_cast<NSObject*>(sender));
    if (!table)
        table = m_tableView;
    if (!m_parameter || !table)
        return;
    m_parameter->SetDataCell(nullptr);
    const NSInteger selected = table->selectedRow();
    // The new item goes right below the selected row, or to the top when none is selected: row 2
    // selected inserts at 3, no selection (-1) inserts at 0.
    const NSInteger at = selected < 0 ? 0 : selected + 1;
    m_parameter->InsertItem(SInt32(at), ShortString());
    // The table has to learn of the new row before it can be selected and its name opened for
    // editing.
    table->reloadData();
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(at)), NO);
    table->editColumn(0, at, nullptr, YES);
}

void TPopupParameterSettingsController::removeItem(id sender)
{
    auto* table = dynamic_cast<NSTableView*>(static_cast<NSObject*>(sender));
    if (!table)
        table = m_tableView;
    if (!m_parameter || !table)
        return;
    m_parameter->SetDataCell(nullptr);
    const NSInteger selected = table->selectedRow();
    // The check covers both no selection (-1) and a row beyond the items, so RemoveItem only gets
    // an index that exists.
    if (selected >= 0 && selected < NSInteger(m_parameter->GetItems()->Count()))
        m_parameter->RemoveItem(SInt32(selected));
    table->reloadData();
}

void TPopupParameterSettingsController::addItemCommand(id)
{
    // Hands on the table instead of the control that sent the command, so buttons and keys take
    // the same path.
    addItem(m_tableView);
}

void TPopupParameterSettingsController::removeItemCommand(id)
{
    removeItem(m_tableView);
}

NSInteger TPopupParameterSettingsController::numberOfRowsInTableView(NSTableView*)
{
    // Rows are counted from the parameter on each request, so a change to the items shows up after
    // reloadData.
    return m_parameter ? NSInteger(m_parameter->GetItems()->Count()) : 0;
}

id TPopupParameterSettingsController::tableViewObjectValueForTableColumnRow(NSTableView* tableView,
                                                                            NSTableColumn* column, NSInteger row)
{
    TPopupParameterPair* item = m_parameter ? m_parameter->GetItem(SInt32(row)) : nullptr;
    if (!item)
        return nullptr;
    // The column's position decides its meaning: the first is the name, any other the value.
    if (tableView->tableColumns()->indexOfObject(column) == 0)
        return item->GetName();
    // Separators and headers show an empty value, matching tableViewShouldEditTableColumnRow,
    // which refuses to edit it.
    if (item->IsSeparator() || item->IsHeader())
        return NSString::string();
    return item->GetValue();
}

void TPopupParameterSettingsController::tableViewSetObjectValueForTableColumnRow(NSTableView* tableView, id value,
                                                                                 NSTableColumn* column, NSInteger row)
{
    TPopupParameterPair* item = m_parameter ? m_parameter->GetItem(SInt32(row)) : nullptr;
    auto* text = dynamic_cast<NSString*>(static_cast<NSObject*>(value));
    if (!item)
        return;
    if (tableView->tableColumns()->indexOfObject(column) == 0)
        item->SetName(text ? text : NSString::string());
    else
        item->SetValue(text);
    m_parameter->SetDataCell(nullptr);
}

BOOL TPopupParameterSettingsController::tableViewShouldEditTableColumnRow(NSTableView* tableView, NSTableColumn* column,
                                                                          NSInteger row)
{
    TPopupParameterPair* item = m_parameter ? m_parameter->GetItem(SInt32(row)) : nullptr;
    // Names can be edited in every row, separators and headers included; the value only in
    // ordinary items.
    if (tableView->tableColumns()->indexOfObject(column) == 0)
        return YES;
    return item && !item->IsSeparator() && !item->IsHeader() ? YES : NO;
}

BOOL TPopupParameterSettingsController::tableViewWriteRowsWithIndexesToPasteboard(NSTableView*, NSIndexSet* rows,
                                                                                  NSPasteboard* pasteboard)
{
    auto* list = NSMutableArray::array();
    // The row numbers themselves are dragged, not the items, so they mean something only while the
    // item order stays the same.
    if (rows)
        rows->enumerateIndexesUsingBlock(
            [&](NSUInteger index, BOOL*) { list->addObject(NSNumber::numberWithUnsignedInteger(index)); });
    // The type has to be declared before data is set for it. No owner is needed, since the data
    // follows at once.
    pasteboard->declareTypes(NSArray::arrayWithObject(nativeDragType()), nullptr);
    pasteboard->setPropertyList(list, nativeDragType());
    if (m_parameter)
        m_parameter->SetDataCell(nullptr);
    return YES;
}

NSDragOperation TPopupParameterSettingsController::tableViewValidateDrop(NSTableView*, NSDraggingInfo*, NSInteger,
                                                                         NSTableViewDropOperation operation)
{
    // Only drops between rows are accepted, because a drop reorders the items and never replaces
    // one.
    return operation == NSTableViewDropAbove ? NSDragOperationEvery : NSDragOperationNone;
}

BOOL TPopupParameterSettingsController::tableViewAcceptDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                                                            NSTableViewDropOperation)
{
    NSPasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    auto* list = pasteboard
        ? dynamic_cast<NSArray*>(static_cast<NSObject*>(pasteboard->propertyListForType(nativeDragType())))
        : nullptr;
    auto* first = list && list->count() ? dynamic_cast<NSNumber*>(list->objectAtIndex(0)) : nullptr;
    const NSInteger count = m_parameter ? NSInteger(m_parameter->GetItems()->Count()) : 0;
    // Refuses a drop with no readable row number or one outside the current items, which also
    // covers a missing parameter and an empty list.
    if (!first || first->integerValue() < 0 || first->integerValue() >= count)
        return NO;
    const NSInteger from = first->integerValue();
    // The drop row is a gap counted with the dragged item still in place, so moving down takes one
    // off. With five items, row 1 dropped at gap 4 goes to 3, while row 3 dropped at gap 1 goes to
    // 1. The upper limit keeps the result on an existing row.
    const NSInteger to = std::min(row > from ? row - 1 : row, count - 1);
    m_parameter->MoveItem(SInt32(from), SInt32(to));
    tableView->reloadData();
    return YES;
}
