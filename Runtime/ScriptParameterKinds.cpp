// The eight kinds of parameter: defaults, conversions, argument text, copies
// and archives.
#include "Runtime/ScriptParameters.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Runtime/ScriptParameterText.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSFontUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/SandboxUtilities.h"
#include "Units/TArchiverUnit.h"

#include <cstdio>

using NSStringShortStringUtilities::shortUTF8String;

namespace {

// Defines how the kinds of parameter differ: default value, conversion, argument text, copying and
// archiving. The SetValue overloads for plain numbers and flags wrap them in an NSNumber and pass
// that on to the object setter. A factory stores a given value before Initialize runs, so most
// kinds set their default only if StoredValue is still nil. Colours and fonts are stored as an
// array and a dictionary, and GetValue builds the object from them on each call. numberText serves
// the argument text: a number gives its decimal text, a string itself, anything else nil.
NSString* numberText(id value)
{
    if (auto* number = dynamic_cast<NSNumber*>(value))
        return number->stringValue();
    return dynamic_cast<NSString*>(value);
}

ShortString decimal(SInt32 number)
{
    // The longest result, "-2147483648", takes 11 characters and the terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    return text;
}

}   // namespace

// --- Section header ----------------------------------------------------------------------------

void TScriptSectionHeaderParameter::Initialize()
{
    inherited::Initialize();
    // Set without looking at StoredValue, unlike the other kinds: a value given to the factory is
    // replaced.
    SetValue(NSString::string());
}

// Empty but not nil, whatever value is stored, so a header adds no argument text.
NSString* TScriptSectionHeaderParameter::GetStringValue()
{
    return NSString::string();
}

// --- Text ------------------------------------------------------------------------------------

TScriptTextParameter* TScriptTextParameter::Parameter(const ShortString& name, const ShortString& key, SInt32 minimum,
                                                      SInt32 maximum, id value)
{
    TScriptTextParameter* parameter = Parameter(name, key, value);
    parameter->m_minimumValue = minimum;
    parameter->m_maximumValue = maximum;
    // Format 10 makes GetDataCell attach a number formatter, without which the two limits would
    // have no effect on editing.
    parameter->m_format = 10;
    return parameter;
}

void TScriptTextParameter::Initialize()
{
    inherited::Initialize();
    // Keeps a value that MakeParameter stored before calling Initialize.
    if (!StoredValue())
        SetValue(NSString::string());
}

NSString* TScriptTextParameter::GetStringValue()
{
    return numberText(GetValue());
}

// Decides by the stored type first: nil and numbers need no quotes, and an object that is neither
// string nor number reaches ContainsSpaceOrTab as nil and gives false. "my file" gives true,
// "my_file" false.
bool TScriptTextParameter::QuoteValue()
{
    id value = GetValue();
    if (!value || dynamic_cast<NSNumber*>(value))
        return false;
    return ScriptParameterText::ContainsSpaceOrTab(dynamic_cast<NSString*>(value));
}

// The limits and the format are added to what the base copies; a source of another kind leaves
// them unchanged.
void TScriptTextParameter::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    if (auto* other = dynamic_cast<TScriptTextParameter*>(source)) {
        m_minimumValue = other->m_minimumValue;
        m_maximumValue = other->m_maximumValue;
        m_format = other->m_format;
    }
}

void TScriptTextParameter::EncodeData(TArchiver* archiver)
{
    inherited::EncodeData(archiver);
    archiver->SetIntegerValue("minimumValue", m_minimumValue);
    archiver->SetIntegerValue("maximumValue", m_maximumValue);
    archiver->SetIntegerValue("format", m_format);
}

void TScriptTextParameter::DecodeData(TArchiver* archiver)
{
    inherited::DecodeData(archiver);
    // The keys must match those in EncodeData, or archives already written lose these settings.
    m_minimumValue = archiver->GetIntegerValue("minimumValue");
    m_maximumValue = archiver->GetIntegerValue("maximumValue");
    m_format = archiver->GetIntegerValue("format");
}

// --- Path ------------------------------------------------------------------------------------

NSString* TScriptPathParameter::GetPath()
{
    auto* path = dynamic_cast<NSString*>(GetValue());
    // Expanded on reading only: the stored value keeps a path such as "~/Documents" as it was
    // entered. A value that is no string gives nil.
    return path ? path->stringByExpandingTildeInPath() : nullptr;
}

void TScriptPathParameter::DecodeData(TArchiver* archiver)
{
    inherited::DecodeData(archiver);
    // The inherited decoding must come first, because it loads the path tested here. Outside the
    // sandbox no bookmark is needed.
    if (!NSApplicationUtilities::isSandboxed(nullptr) || !GetValue())
        return;
    NSString* path = GetPath();
    // A failure is only logged: the parameter keeps its path and decoding goes on. The flush makes
    // the message appear at once even when the output is buffered.
    if (!SandboxUtilities::StartAccessingBookmark(path, true)) {
        std::printf("* failed to access %s\n", shortUTF8String(path).str().c_str());
        std::fflush(stdout);
    }
}

// --- Check box -------------------------------------------------------------------------------

void TScriptCheckBoxParameter::SetValue(bool flag)
{
    // The NSNumber pointer selects the object overload, since a conversion to a base pointer ranks
    // above one to bool; the call does not recurse. The argument text is thus "1" or "0".
    SetValue(NSNumber::numberWithInt(flag ? 1 : 0));
}

void TScriptCheckBoxParameter::Initialize()
{
    inherited::Initialize();
    // A new check box is on.
    if (!StoredValue())
        SetValue(true);
}

NSString* TScriptCheckBoxParameter::GetStringValue()
{
    return numberText(GetValue());
}

// --- Popup -----------------------------------------------------------------------------------

void TScriptPopupParameter::SetValue(SInt32 index)
{
    SetValue(NSNumber::numberWithInt(index));
}

void TScriptPopupParameter::Initialize()
{
    inherited::Initialize();
    // The cast names the index overload outright, because a literal 0 is also a null pointer
    // constant.
    if (!StoredValue())
        SetValue(SInt32(0));
    // InsertItem, AddItem, RemoveItem and MoveItem use m_items without a check, so the array must
    // exist from here on. An array already present is kept.
    if (!m_items)
        m_items = TObjectArray::Create();
}

void TScriptPopupParameter::Deallocate()
{
    TObjectUnit::ReleaseObject(m_items);
    inherited::Deallocate();
}

ShortString TScriptPopupParameter::GetDescription()
{
    // Counts separators and headers too, as they are pairs in the same array.
    return ShortString("Popup (") + decimal(m_items ? m_items->Count() : 0) + " items)";
}

// Maps the stored index to the item's value, not to its name. An item added by name alone has the
// value "1", so choosing it gives "1". Without a number, an item or a value the result is an empty
// string, not nil.
NSString* TScriptPopupParameter::GetStringValue()
{
    auto* number = dynamic_cast<NSNumber*>(GetValue());
    TPopupParameterPair* item = number ? GetItem(number->intValue()) : nullptr;
    NSString* value = item ? item->GetValue() : nullptr;
    return value ? value : NSString::string();
}

void TScriptPopupParameter::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    if (auto* other = dynamic_cast<TScriptPopupParameter*>(source); other && other->m_items)
        TObjectUnit::AssignObject(m_items, static_cast<TObjectArray*>(other->m_items->Copy()));
}

void TScriptPopupParameter::EncodeData(TArchiver* archiver)
{
    inherited::EncodeData(archiver);
    if (m_items) {
        // CopyArchive returns a reference owned here, so it is released once the outer archive has
        // the nested one.
        TArchiver* items = m_items->CopyArchive();
        archiver->SetArchive("items", items);
        items->Release();
    }
}

void TScriptPopupParameter::DecodeData(TArchiver* archiver)
{
    inherited::DecodeData(archiver);
    // An archive without items leaves the present array as it is.
    if (!archiver->ContainsKey("items"))
        return;
    auto* decoded = TObjectUnit::AllocateFromArchiveAs<TObjectArray>(archiver, ShortString("items"));
    auto* items = TObjectArray::Create();
    if (decoded) {
        // Only pairs are taken over, because GetItem and BuildMenu cast the elements to
        // TPopupParameterPair without checking. If the list cannot be decoded, the result is an
        // empty array and not a null one.
        for (TObject* item : decoded->Elements<TObject>())
            if (dynamic_cast<TPopupParameterPair*>(item))
                items->AppendValue(item);
        decoded->Release();
    }
    TObjectUnit::AssignObject(m_items, items);
}

void TScriptPopupParameter::InsertItem(SInt32 index, const ShortString& name)
{
    TPopupParameterPair* pair = TPopupParameterPair::Pair(NSStringShortStringUtilities::stringWithShortString(name));
    // An index outside the array appends: with three items, 1 inserts before the item now at 1,
    // while 3 and -1 both add at the end. The new pair gets the default value "1".
    if (index >= 0 && index < m_items->Count())
        m_items->InsertValue(index, pair);
    else
        m_items->AppendValue(pair);
}

void TScriptPopupParameter::AddItem(NSString* name, NSString* value)
{
    m_items->AppendValue(TPopupParameterPair::Pair(name, value));
}

void TScriptPopupParameter::AddItem(NSString* name)
{
    m_items->AppendValue(TPopupParameterPair::Pair(name));
}

void TScriptPopupParameter::RemoveItem(SInt32 index)
{
    // The stored value is an index and is not adjusted here or in MoveItem, so a caller that wants
    // to keep the same item chosen has to set the index again.
    m_items->RemoveValue(index);
}

void TScriptPopupParameter::MoveItem(SInt32 from, SInt32 to)
{
    m_items->Reorder(from, to);
}

TPopupParameterPair* TScriptPopupParameter::GetItem(SInt32 index) const
{
    // The cast relies on the methods that fill m_items adding nothing but pairs.
    return m_items ? static_cast<TPopupParameterPair*>(m_items->GetValue(index)) : nullptr;
}

// --- Slider ----------------------------------------------------------------------------------

void TScriptSliderParameter::SetValue(SInt32 value)
{
    SetValue(NSNumber::numberWithInt(value));
}

void TScriptSliderParameter::Initialize()
{
    inherited::Initialize();
    // A slider created with a value skips the whole block, so its range and tick marks are not set
    // here.
    if (!StoredValue()) {
        SetValue(SInt32(0));
        m_minimumValue = 1;
        m_maximumValue = 100;
        m_tickMarks = 10;
        m_onlyStopAtTickMarks = false;
    }
}

ShortString TScriptSliderParameter::GetDescription()
{
    // With the defaults this reads "Slider (1 to 100)".
    return ShortString("Slider (") + decimal(m_minimumValue) + " to " + decimal(m_maximumValue) + ")";
}

NSString* TScriptSliderParameter::GetStringValue()
{
    return numberText(GetValue());
}

void TScriptSliderParameter::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    if (auto* other = dynamic_cast<TScriptSliderParameter*>(source)) {
        m_minimumValue = other->m_minimumValue;
        m_maximumValue = other->m_maximumValue;
        m_tickMarks = other->m_tickMarks;
        m_onlyStopAtTickMarks = other->m_onlyStopAtTickMarks;
    }
}

void TScriptSliderParameter::EncodeData(TArchiver* archiver)
{
    inherited::EncodeData(archiver);
    archiver->SetIntegerValue("minimumValue", m_minimumValue);
    archiver->SetIntegerValue("maximumValue", m_maximumValue);
    archiver->SetIntegerValue("tickMarks", m_tickMarks);
    archiver->SetBooleanValue("onlyStopAtTickMarks", m_onlyStopAtTickMarks);
}

void TScriptSliderParameter::DecodeData(TArchiver* archiver)
{
    inherited::DecodeData(archiver);
    m_minimumValue = archiver->GetIntegerValue("minimumValue");
    m_maximumValue = archiver->GetIntegerValue("maximumValue");
    m_tickMarks = archiver->GetIntegerValue("tickMarks");
    m_onlyStopAtTickMarks = archiver->GetBooleanValue("onlyStopAtTickMarks");
}

// --- Colour ----------------------------------------------------------------------------------

void TScriptColorParameter::SetValue(id value)
{
    // Stored as an array of components, a form that copies and archives can hold, instead of as
    // the NSColor. Nil and objects of other types are ignored and the old value stays, which is
    // why Deallocate in the base class clears the field directly.
    if (auto* color = dynamic_cast<NSColor*>(value))
        inherited::SetValue(ColorUtilities::components(color));
    else if (dynamic_cast<NSArray*>(value))
        inherited::SetValue(value);
}

id TScriptColorParameter::GetValue()
{
    return ColorUtilities::colorWithComponents(dynamic_cast<NSArray*>(StoredValue()));
}

void TScriptColorParameter::Initialize()
{
    inherited::Initialize();
    if (!StoredValue())
        SetValue(ColorUtilities::colorWithRed(0, 0, 0, 1));
}

NSString* TScriptColorParameter::GetStringValue()
{
    auto* color = static_cast<NSColor*>(GetValue());
    // A missing colour gives nil here, whereas rgbaString would turn it into the text for
    // transparent black.
    return color ? NSCSSColorHelpers::rgbaString(color) : nullptr;
}

// --- Font ------------------------------------------------------------------------------------

void TScriptFontParameter::SetValue(id value)
{
    // Follows the colour's rule: an NSFont is stored as its info dictionary, a ready dictionary is
    // taken as it is, and anything else, nil included, changes nothing.
    if (auto* font = dynamic_cast<NSFont*>(value))
        inherited::SetValue(NSFontUtilities::fontInfo(font));
    else if (dynamic_cast<NSDictionary*>(value))
        inherited::SetValue(value);
}

id TScriptFontParameter::GetValue()
{
    NSFont* font = NSFontUtilities::fontWithInfo(dynamic_cast<NSDictionary*>(StoredValue()));
    // The 12-point system font fills in whenever the stored info yields no font, and is not stored
    // itself. GetStringValue relies on getting an NSFont on both paths.
    return font ? font : NSFont::systemFontOfSize(12);
}

NSString* TScriptFontParameter::GetStringValue()
{
    return NSCSSFontHelpers::fontString(static_cast<NSFont*>(GetValue()));
}
