/*
 * Answers a table's questions about one column and one parameter row: which column it is, what
 * text and cell the row shows and in which font. The functions keep no state, and the column tests
 * and IsHeading steer the other choices.
 */
#include "Runtime/ParameterTable.h"

#include "Platform/AppKit/NSCell.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSTableColumn.h"
#include "Runtime/ScriptParameters.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"

namespace ParameterTable {

namespace {

// A missing column or identifier matches no name, so both column tests are then false.
bool hasIdentifier(const NSTableColumn* column, const NSString* identifier)
{
    return column && column->identifier() && column->identifier()->isEqualToString(identifier);
}

}   // namespace

bool IsNameColumn(const NSTableColumn* column)
{
    return hasIdentifier(column, "name"_ns);
}

bool IsValueColumn(const NSTableColumn* column)
{
    return hasIdentifier(column, "value"_ns);
}

bool IsHeading(TScriptParameter* parameter)
{
    // Subclasses of the section header count as headings too.
    return parameter && parameter->ClassRef().InheritsFrom(TScriptSectionHeaderParameter::Class());
}

NSString* Name(TScriptParameter* parameter)
{
    return parameter ? NSStringShortStringUtilities::stringWithShortString(parameter->GetName()) : nullptr;
}

NSString* ToolTip(TScriptParameter* parameter)
{
    NSString* help = parameter ? parameter->GetHelp() : nullptr;
    return help && help->length() > 0 ? help : nullptr;
}

NSCell* DataCell(const NSTableColumn* column, TScriptParameter* parameter)
{
    if (!IsValueColumn(column) || !parameter || IsHeading(parameter))
        return nullptr;
    return parameter->GetDataCell();
}

void PrepareCell(NSCell* cell, const NSTableColumn* column, TScriptParameter* parameter)
{
    if (!cell || !IsNameColumn(column))
        return;
    // The column's one cell draws every row: each row sets its own font.
    const double size = NSFont::smallSystemFontSize() + 1;
    // A null parameter is no heading and gets the regular font, so a bold font left by the row
    // drawn before does not stay.
    cell->setFont(IsHeading(parameter) ? NSFont::boldSystemFontOfSize(size) : NSFont::systemFontOfSize(size));
}

}   // namespace ParameterTable
