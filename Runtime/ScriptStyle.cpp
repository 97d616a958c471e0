/*
 * Runs a table in which the user edits the style properties of one desktop script. A fixed list of
 * row descriptions is turned into parameter objects when the nib wakes, and these objects convert
 * between what a cell shows and what the script stores under the row's key. Drawing a value first
 * pulls the script's current property into its row; an edit travels the other way, from cell to
 * row to script, and then to the delegate. The module functions at the end keep the text alignment
 * images, which have to be loaded by Initialize before they can be handed out.
 */
#include "Runtime/ScriptStyle.h"

#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/ParameterTable.h"
#include "Runtime/ScriptParameters.h"
#include "Units/Cocoa/Controls/UFontSelectorCell.h"
#include "Units/Cocoa/NSImageUtilities.h"
#include "Units/TArrayUnit.h"

#include <array>
#include <utility>

namespace {

// Indexed by alignment number, in the order of the alignment popup's items: 0 left, 1 right, 2
// center, 3 justified. A slot owns its image and stays null until Initialize fills it.
std::array<NSImage*, 4> g_alignmentImages{};

// The rows of the table, in order: a heading (no key), or a row of a kind
// editing the property under its key.
enum class Row { Heading, Font, Color, Alignment, Number, Slider };
struct RowDescription {
    Row kind;
    const char* label;
    const char* key;
};
// The order here is the order on screen. Labels repeat ("Color", "Blur"), so code that looks for a
// row must compare keys; giveColorTo names several of these keys and has to change along with
// them.
constexpr RowDescription kRows[] = {
    {Row::Heading, "Text", ""},
    {Row::Font, "Font", "textFont"},
    {Row::Color, "Color", "textColor"},
    {Row::Alignment, "Alignment", "textAlignment"},
    {Row::Heading, "Text Shadow", ""},
    {Row::Color, "Color", "textShadowColor"},
    {Row::Number, "Blur", "textShadowBlur"},
    {Row::Number, "X Offset", "textShadowOffsetX"},
    {Row::Number, "Y Offset", "textShadowOffsetY"},
    {Row::Heading, "Background", ""},
    {Row::Color, "Color", "backgroundColor"},
    {Row::Number, "Radius", "backgroundRadius"},
    {Row::Heading, "Border", ""},
    {Row::Number, "Width", "borderWidth"},
    {Row::Color, "Color", "borderColor"},
    {Row::Heading, "Outer Shadow", ""},
    {Row::Color, "Color", "backgroundShadowColor"},
    {Row::Number, "Blur", "backgroundShadowBlur"},
    {Row::Number, "X Offset", "backgroundShadowOffsetX"},
    {Row::Number, "Y Offset", "backgroundShadowOffsetY"},
    {Row::Heading, "Inner Shadow", ""},
    {Row::Color, "Color", "backgroundInnerShadowColor"},
    {Row::Number, "Blur", "backgroundInnerShadowBlur"},
    {Row::Number, "X Offset", "backgroundInnerShadowOffsetX"},
    {Row::Number, "Y Offset", "backgroundInnerShadowOffsetY"},
    {Row::Heading, "Other", ""},
    {Row::Slider, "Transparency", "transparency"},
    {Row::Number, "Padding", "padding"},
};

// Made without a value, as the parameters of a bundle are.
TScriptParameter* makeRow(const RowDescription& row)
{
    switch (row.kind) {
    case Row::Heading:
        return TScriptSectionHeaderParameter::Parameter(row.label);
    case Row::Font:
        return TScriptFontParameter::Parameter(row.label, row.key, nullptr);
    case Row::Color:
        return TScriptColorParameter::Parameter(row.label, row.key, nullptr);
    case Row::Alignment: {
        TScriptPopupParameter* popup = TScriptPopupParameter::Parameter(row.label, row.key, nullptr);
        // The popup stores the index of the chosen item, and the value texts repeat those indexes.
        // Reordering the items would change the meaning of alignments already stored.
        popup->AddItem("Left"_ns, "0"_ns);
        popup->AddItem("Right"_ns, "1"_ns);
        popup->AddItem("Center"_ns, "2"_ns);
        popup->AddItem("Justified"_ns, "3"_ns);
        return popup;
    }
    case Row::Number:
        // This overload also sets the integer format, which the table later uses to recognise a
        // number row. A minimum of 0 means no lower bound to the formatter, so only the 100 limits
        // the entry.
        return TScriptTextParameter::Parameter(row.label, row.key, 0, 100, nullptr);
    case Row::Slider: {
        TScriptSliderParameter* slider = TScriptSliderParameter::Parameter(row.label, row.key, nullptr);
        // Set after creation because a slider made without a value starts with a range of 1 to
        // 100; transparency runs from 0 to 1.
        slider->SetMinimumValue(0);
        slider->SetMaximumValue(1);
        slider->SetTickMarks(10);
        return slider;
    }
    }
    return nullptr;
}

}   // namespace

NS_DEFINE_CLASS(TScriptStyleController, NSViewController,
                NS_METHOD(TScriptStyleController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TScriptStyleController, "setTableView:", setTableView),
                NS_METHOD(TScriptStyleController, "setRestoreDefaultsButton:", setRestoreDefaultsButton),
                NS_METHOD(TScriptStyleController, "restoreDefaults:", restoreDefaults),
                NS_METHOD(TScriptStyleController, "fontCellValueChanged:", fontCellValueChanged))

TScriptStyleController::TScriptStyleController(TDesktopScript* script)
    : NSViewController("ScriptStyle"_ns, nullptr),
      m_script(script)
{
    // The controller keeps its own reference until the destructor. A null script is allowed: the
    // table then shows the rows' own values and nothing is stored.
    if (m_script)
        m_script->Retain();
}

TScriptStyleController::~TScriptStyleController()
{
    // A table view does not retain its data source or delegate, so one that outlives the
    // controller must be detached before the rows go away.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
    TObjectUnit::ReleaseObject(m_data);
    TObjectUnit::ReleaseObject(m_script);
    NSRelease(m_delegate);
}

// The list is filled completely before it replaces m_data. The rows carry no script values yet;
// those are fetched when the table asks for them.
void TScriptStyleController::awakeFromNib()
{
    TObjectArray* rows = TObjectArray::Create();
    for (const RowDescription& row : kRows)
        rows->AppendValue(makeRow(row));
    TObjectUnit::AssignObject(m_data, rows);
    if (m_tableView)
        m_tableView->reloadData();
}

void TScriptStyleController::setDelegate(id delegate)
{
    // Retaining first keeps the object alive when the same delegate is set again.
    NSRetain(delegate);
    NSRelease(m_delegate);
    m_delegate = delegate;
}

void TScriptStyleController::setRestoreDefaultsButtonEnabled(BOOL flag)
{
    // Asking for the view loads the nib on first use, which connects the button; without it an
    // early call would find no button and the flag would be lost.
    view();
    if (m_restoreDefaultsButton)
        m_restoreDefaultsButton->setEnabled(flag);
}

void TScriptStyleController::restoreDefaults(id)
{
    if (!m_script)
        return;
    // The bundle's style comes back; the instance's template switch and its
    // frame (with the positions per display) are its own and stay.
    m_script->SaveConfigurations();
    // These values are read after SaveConfigurations and put back before LoadConfigurations, so
    // that order must stay. A further property that should survive the restore only needs its key
    // added here.
    const char* const kept[] = {"templateEnabled", "windowFrame", "configurations"};
    id values[std::size(kept)];
    // The script may let go of its values during the restore, so a reference is held on each until
    // it has been set again.
    for (size_t i = 0; i < std::size(kept); ++i)
        values[i] = NSRetain(m_script->GetProperty(kept[i]));
    m_script->RestoreBundleProperties();
    for (size_t i = 0; i < std::size(kept); ++i) {
        m_script->SetProperty(values[i], kept[i]);
        NSRelease(values[i]);
    }
    m_script->LoadConfigurations();
    if (m_tableView)
        m_tableView->reloadData();
}

NSScrollView* TScriptStyleController::contentView()
{
    view();
    return m_tableView ? m_tableView->enclosingScrollView() : nullptr;
}

NSInteger TScriptStyleController::numberOfRows() const
{
    return m_data ? NSInteger(m_data->Count()) : 0;
}

// Answers null outside the list, which covers the -1 of an empty selection and calls made before
// the rows exist. The caller gets no reference of its own.
TScriptParameter* TScriptStyleController::dataForRow(NSInteger row) const
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    return static_cast<TScriptParameter*>(m_data->GetValue(SInt32(row)));
}

// --- The table

NSInteger TScriptStyleController::numberOfRowsInTableView(NSTableView*)
{
    return numberOfRows();
}

id TScriptStyleController::tableViewObjectValueForTableColumnRow(NSTableView*, NSTableColumn* column, NSInteger row)
{
    TScriptParameter* parameter = dataForRow(row);
    if (!parameter)
        return nullptr;
    if (ParameterTable::IsNameColumn(column))
        return ParameterTable::Name(parameter);
    if (!ParameterTable::IsValueColumn(column) || ParameterTable::IsHeading(parameter))
        return nullptr;
    // What the model holds now; a property it lacks shows the row's last value.
    if (m_script)
        if (id current = m_script->GetProperty(parameter->GetKey()))
            parameter->SetValue(current);
    // A number the model lacks reads as 0 where it is drawn: the row says so
    // rather than showing an empty field.
    id value = parameter->GetValue();
    // A text row without a value holds nil or the empty string. With borderWidth missing from the
    // script, SetValue above is skipped, the text has length 0 and the format is 10, so the table
    // gets 0. Nothing is written to the script.
    auto* text = dynamic_cast<NSString*>(value);
    if (!value || (text && text->length() == 0))
        if (auto* number = dynamic_cast<TScriptTextParameter*>(parameter); number && number->GetFormat() > 0)
            return NSNumber::numberWithInt(0);
    return parameter->GetValue();
}

void TScriptStyleController::tableViewSetObjectValueForTableColumnRow(NSTableView*, id value, NSTableColumn* column,
                                                                      NSInteger row)
{
    TScriptParameter* parameter = dataForRow(row);
    if (!parameter || !ParameterTable::IsValueColumn(column) || ParameterTable::IsHeading(parameter))
        return;
    // The order matters: the row converts the cell's value, storeRow writes it, giveColorTo reads
    // the stored size back, and the delegate hears last, when both size and colour are in place.
    parameter->SetValue(value);
    storeRow(parameter);
    giveColorTo(parameter);
    if (auto* listener = dynamic_cast<TScriptStyleControllerDelegate*>(m_delegate); listener && m_script)
        listener->scriptStyleChanged(m_script);
}

void TScriptStyleController::giveColorTo(TScriptParameter* parameter)
{
    // A missing colour reads as clear: a border or a shadow given a size
    // with no colour stored would draw nothing. It takes the colour a new
    // widget's defaults give it, black.
    static const std::pair<const char*, const char*> kColorOf[] = {
        {"borderWidth", "borderColor"},
        {"textShadowBlur", "textShadowColor"},
        {"backgroundShadowBlur", "backgroundShadowColor"},
        {"backgroundInnerShadowBlur", "backgroundInnerShadowColor"},
    };
    if (!m_script)
        return;
    for (const auto& [sizeKey, colorKey] : kColorOf) {
        // With borderWidth just stored as 3 and no borderColor defined, the border gets black. A
        // width of 0, or a colour already defined, leaves things as they are, so a colour the user
        // chose is not overwritten.
        if (!(parameter->GetKey() == ShortString(sizeKey)) || m_script->GetIntegerProperty(sizeKey) <= 0 ||
            m_script->IsPropertyDefined(colorKey))
            continue;
        for (NSInteger row = 0; row < numberOfRows(); ++row) {
            TScriptParameter* color = dataForRow(row);
            if (!color || !(color->GetKey() == ShortString(colorKey)))
                continue;
            color->SetValue(NSColor::blackColor());
            // Stored directly rather than through the table's edit method, so the delegate is told
            // once for the whole edit, by the caller.
            storeRow(color);
            if (m_tableView)
                m_tableView->reloadDataForRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(row)),
                                                     NSIndexSet::indexSetWithIndex(1));
        }
    }
}

void TScriptStyleController::storeRow(TScriptParameter* parameter)
{
    if (!m_script)
        return;
    // The switch is on for this one write only and is off afterwards, whatever it was before. The
    // archivable form is stored because GetValue of a colour or font row answers an NSColor or
    // NSFont, not the property-list value.
    m_script->SetCustomPropertySetters(true);
    m_script->SetProperty(parameter->GetArchivableValue(), parameter->GetKey());
    m_script->SetCustomPropertySetters(false);
}

BOOL TScriptStyleController::tableViewIsGroupRow(NSTableView*, NSInteger row)
{
    return ParameterTable::IsHeading(dataForRow(row));
}

BOOL TScriptStyleController::tableViewShouldSelectRow(NSTableView*, NSInteger row)
{
    // Keeping headings unselectable leaves the selection on editable rows, and
    // fontCellValueChanged finds its row through the selection.
    return dataForRow(row) && !ParameterTable::IsHeading(dataForRow(row));
}

NSString* TScriptStyleController::tableViewToolTipForCell(NSTableView*, NSCell*, NSTableColumn*, NSInteger row)
{
    return ParameterTable::ToolTip(dataForRow(row));
}

void TScriptStyleController::tableViewWillDisplayCellForTableColumnRow(NSTableView*, NSCell* cell,
                                                                       NSTableColumn* column, NSInteger row)
{
    ParameterTable::PrepareCell(cell, column, dataForRow(row));
}

// AppKit may ask with row -1 when it wants a general cell for the column; the parameter passed on
// is then null.
NSCell* TScriptStyleController::tableColumnDataCellForRow(NSCustomTableColumn* column, SInt32 row)
{
    return ParameterTable::DataCell(column, dataForRow(row));
}

void TScriptStyleController::fontCellValueChanged(id fontManager)
{
    // Without a table the row is -1, no parameter is found and the method returns early, which is
    // why m_tableView is used unchecked further down.
    const NSInteger row = m_tableView ? m_tableView->selectedRow() : -1;
    // Only the font row whose cell opened the panel takes the font: with
    // another row selected (a colour's, after a click there) nothing changes.
    auto* parameter = dynamic_cast<TScriptFontParameter*>(dataForRow(row));
    // The parameter caches its cell, so this is the same object that recorded the clicked row when
    // the panel was opened.
    auto* cell = parameter ? dynamic_cast<NSFontSelectorCell*>(parameter->GetDataCell()) : nullptr;
    auto* manager = dynamic_cast<NSFontManager*>(fontManager);
    if (!cell || cell->clickedRow() != row || !manager)
        return;
    auto* font = dynamic_cast<NSFont*>(parameter->GetValue());
    // The manager applies the panel's change to the font it is given. A row without a stored font
    // answers the 12-point system font, so there is a font to start from.
    parameter->SetValue(manager->convertFont(font));
    storeRow(parameter);
    m_tableView->reloadDataForRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(row)),
                                         NSIndexSet::indexSetWithIndex(1));
}

// --- Module

NSImage* ScriptStyle::TextAlignmentImage(SInt32 alignment)
{
    // The caller borrows the image. Null means a number outside 0 to 3, or an image that has not
    // been loaded or was not found.
    if (alignment < 0 || alignment >= SInt32(g_alignmentImages.size()))
        return nullptr;
    return g_alignmentImages[size_t(alignment)];
}

void ScriptStyle::Initialize()
{
    // The order must match the alignment numbers, since the position here becomes the index in
    // g_alignmentImages.
    const char* const names[] = {"text_alignment_left.png", "text_alignment_right.png", "text_alignment_center.png",
                                 "text_alignment_justified.png"};
    for (size_t i = 0; i < g_alignmentImages.size(); ++i) {
        NSImage* image = NSImageUtilities::initWithResource(names[i]);
        // A template image is drawn from its alpha channel alone, so AppKit can tint it to suit
        // the control. If the resource fails to load, the slot becomes null.
        if (image)
            image->setTemplate(YES);
        // Gives back the image of an earlier call, so initialising again does not leak; on the
        // first call the slot is null.
        NSRelease(g_alignmentImages[i]);
        g_alignmentImages[i] = image;
    }
}
