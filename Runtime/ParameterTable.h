// ParameterTable: what the two tables of parameter rows share, the style
// editor's and the arguments popover's. Each has a name column ("name") and
// a value column ("value", an NSCustomTableColumn whose cells are the rows'
// own). A section heading is a group row, drawn across the table, that
// cannot be selected; a cell's tool tip is its parameter's help text.
// Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSString.h"

class NSCell;
class NSTableColumn;
class TScriptParameter;

namespace ParameterTable {

bool IsNameColumn(const NSTableColumn* column);
bool IsValueColumn(const NSTableColumn* column);
bool IsHeading(TScriptParameter* parameter);
// The parameter's name as shown (autoreleased); nil without a parameter.
NSString* Name(TScriptParameter* parameter);
// The help text; nil when there is none (an empty text is none).
NSString* ToolTip(TScriptParameter* parameter);
// The value column's cell: the parameter's own; nil elsewhere and for a
// heading, whose row shows only its name.
NSCell* DataCell(const NSTableColumn* column, TScriptParameter* parameter);
// Small text in the name column, bold for a heading.
void PrepareCell(NSCell* cell, const NSTableColumn* column, TScriptParameter* parameter);

}   // namespace ParameterTable
