// The table cells that edit the parameters' values, and the popup's menu.
#include "Runtime/ScriptParameters.h"

#include "Platform/AppKit/NSButtonCell.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPopUpButtonCell.h"
#include "Platform/AppKit/NSSliderCell.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/Foundation/NSNumberFormatter.h"
#include "Units/Cocoa/Controls/UColorCell.h"
#include "Units/Cocoa/Controls/UFontSelectorCell.h"
#include "Units/Cocoa/Controls/UPathCell.h"

namespace {

// Builds the cells in which a table edits parameter values. Apart from the check box, a kind's
// GetDataCell first asks CachedCell and otherwise configures a new cell, which cache() stores
// through SetDataCell. Limits, tick marks and menu items are therefore read when a cell is made,
// not each time it is fetched. Check boxes all use the one cell held here, made on first use.
NSButtonCell* g_checkBoxCell = nullptr;

void makeSmall(NSCell* cell)
{
    // The control size does not change the font, so both have to be set.
    cell->setControlSize(NSSmallControlSize);
    cell->setFont(NSFont::systemFontOfSize(NSFont::smallSystemFontSize()));
}

// Adopts the new cell (+1) as the parameter's cache.
NSCell* cache(TScriptParameter* parameter, NSCell* cell)
{
    // SetDataCell retains the cell, so it must come before the release; afterwards the parameter
    // owns the cell and the returned pointer is borrowed.
    parameter->SetDataCell(cell);
    cell->release();
    return cell;
}

}   // namespace

NSCell* ScriptParameters::SharedCheckBoxCell()
{
    // The cell holds no parameter's state for long: its state has to be set from the parameter's
    // value before each use.
    if (!g_checkBoxCell) {
        g_checkBoxCell = new NSButtonCell(NSString::string());
        g_checkBoxCell->setButtonType(NSSwitchButton);
        makeSmall(g_checkBoxCell);
        g_checkBoxCell->setSelectable(YES);
    }
    return g_checkBoxCell;
}

NSCell* TScriptTextParameter::GetDataCell()
{
    if (NSCell* cell = CachedCell())
        return cell;
    auto* cell = new NSTextFieldCell(NSString::string());
    makeSmall(cell);
    cell->setEditable(YES);
    cell->setTruncatesLastVisibleLine(YES);
    // Format 0 leaves a plain text cell; the factory that takes a range sets 10 and so gets a
    // formatter.
    if (GetFormat() > 0) {
        auto* formatter = new NSNumberFormatter;
        // 10 (integer) and any other format keep the formatter's default, no style.
        if (GetFormat() == 11)
            formatter->setNumberStyle(NSNumberFormatterDecimalStyle);
        else if (GetFormat() == 12)
            formatter->setNumberStyle(NSNumberFormatterPercentStyle);
        // A limit applies only when it is above 0: a range of 0 to 50 sets just the maximum.
        if (GetMinimumValue() > 0)
            formatter->setMinimum(NSNumber::numberWithInt(GetMinimumValue()));
        if (GetMaximumValue() > 0)
            formatter->setMaximum(NSNumber::numberWithInt(GetMaximumValue()));
        cell->setFormatter(formatter);
        formatter->release();
    }
    return cache(this, cell);
}

NSCell* TScriptCheckBoxParameter::GetDataCell()
{
    return ScriptParameters::SharedCheckBoxCell();
}

// Each pair adds exactly one menu item, separators and headers included, so a menu index is also
// an index into m_items, as GetItem expects. "Size:", "Small", "-", "Other" give a disabled
// "Size", an indented "Small", a separator and an unindented "Other"; "Small" has index 1.
NSMenu* TScriptPopupParameter::BuildMenu() const
{
    auto* menu = new NSMenu(NSString::string());
    menu->autorelease();
    // Automatic enabling would override the setEnabled calls below.
    menu->setAutoenablesItems(NO);
    NSInteger level = 0;
    for (TObject* object : m_items->Elements<TObject>()) {
        auto* pair = static_cast<TPopupParameterPair*>(object);
        if (pair->IsSeparator()) {
            menu->addItem(NSMenuItem::separatorItem());
            level = 0;
            continue;
        }
        NSString* name = pair->GetName() ? pair->GetName() : NSString::string();
        // IsHeader guarantees a final colon, so the length is at least 1 and the colon can be cut
        // off.
        auto* item = new NSMenuItem(pair->IsHeader() ? name->substringToIndex(name->length() - 1) : name, nullptr,
                                    NSString::string());
        if (pair->IsHeader()) {
            item->setEnabled(NO);
            level = 1;
        } else {
            item->setEnabled(YES);
            item->setIndentationLevel(level);
        }
        menu->addItem(item);
        item->release();
    }
    return menu;
}

NSCell* TScriptPopupParameter::GetDataCell()
{
    if (NSCell* cell = CachedCell())
        return cell;
    auto* cell = new NSPopUpButtonCell(NSString::string(), NO);
    makeSmall(cell);
    cell->setBordered(NO);
    cell->setMenu(BuildMenu());
    return cache(this, cell);
}

NSCell* TScriptSliderParameter::GetDataCell()
{
    if (NSCell* cell = CachedCell())
        return cell;
    auto* cell = new NSSliderCell;
    makeSmall(cell);
    cell->setMaxValue(GetMaximumValue());
    cell->setMinValue(GetMinimumValue());
    cell->setNumberOfTickMarks(GetTickMarks());
    // With the range 1 to 100 and 10 marks the allowed values lie 11 apart: 1, 12, 23 and so on up
    // to 100.
    cell->setAllowsTickMarkValuesOnly(GetOnlyStopAtTickMarks());
    return cache(this, cell);
}

NSCell* TScriptPathParameter::GetDataCell()
{
    if (NSCell* cell = CachedCell())
        return cell;
    auto* cell = new NSPathSelectorCell;
    makeSmall(cell);
    cell->setTextColor(NSColor::grayColor());
    cell->setTruncatesLastVisibleLine(YES);
    cell->setFlippedImage(YES);
    return cache(this, cell);
}

NSCell* TScriptColorParameter::GetDataCell()
{
    if (NSCell* cell = CachedCell())
        return cell;
    auto* cell = new NSColorCell;
    cell->setEditable(YES);
    // The cell is its own target, so the action comes back to the cell itself.
    cell->setTarget(cell);
    cell->setAction(sel_registerName("chooseColor:"));
    return cache(this, cell);
}

NSCell* TScriptFontParameter::GetDataCell()
{
    if (NSCell* cell = CachedCell())
        return cell;
    auto* cell = new NSFontSelectorCell;
    makeSmall(cell);
    return cache(this, cell);
}
