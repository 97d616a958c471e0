// ScriptParameters: the named, typed values a widget declares and the user
// edits per placed instance, which become the script's arguments on every
// run. TScriptParameter is the base; each kind holds, converts, archives and
// copies its own value, hands the argument builder its text and tells
// whether that text goes between double quotes, and makes the table cell
// that edits it. TPopupParameterPair is one choice of a popup parameter.
//
// Names and keys are counted strings of UTF-8, cut on a character, and they
// are archived as strings, so names in any script survive a save and a load.
// Archives carry the class name; only the kinds registered by Initialize are
// re-created, and a popup takes from its archive only popup items.
//
// Ownership follows the object model: Parameter(...) and Pair(...) answer
// autoreleased objects, Create(...) owned ones; Get operations hand out no
// retain. Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSString.h"
#include "Units/TArrayUnit.h"
#include "Units/TObjectUnit.h"

#include <type_traits>

class NSCell;
class NSColor;
class NSFont;
class NSMenu;
class TPopupParameterPair;

// The three class-level factories of a kind, answering that kind (after T_CLASS).
#define T_PARAMETER_KIND(Name)                                                                                         \
public:                                                                                                                \
    static_assert(std::is_same_v<Name, Self>, "T_PARAMETER_KIND names the class of its T_CLASS");                      \
    static Self* Parameter(const ShortString& name)                                                                    \
    {                                                                                                                  \
        return static_cast<Self*>(MakeParameter(Class(), name, ShortString(), nullptr));                               \
    }                                                                                                                  \
    static Self* Parameter(const ShortString& name, id value)                                                          \
    {                                                                                                                  \
        return static_cast<Self*>(MakeParameter(Class(), name, ShortString(), value));                                 \
    }                                                                                                                  \
    static Self* Parameter(const ShortString& name, const ShortString& key, id value)                                  \
    {                                                                                                                  \
        return static_cast<Self*>(MakeParameter(Class(), name, key, value));                                           \
    }                                                                                                                  \
                                                                                                                       \
private:

class TScriptParameter : public TObject {
    T_CLASS(TScriptParameter, TObject)
    T_PARAMETER_KIND(TScriptParameter)
public:
    // --- The kind's operations
    // Releases the old value and retains the new one (nil allowed).
    virtual void SetValue(id value);
    // The label of the kind in the bundle editor: here the class name.
    virtual ShortString GetDescription();
    virtual id GetValue();
    // The property-list form of the value, as stored.
    virtual id GetArchivableValue();
    // The text of the argument; nil adds no argument.
    virtual NSString* GetStringValue();
    // The cell that edits the value in a table; made on first use and cached.
    virtual NSCell* GetDataCell();
    // The argument's text goes between double quotes.
    virtual bool QuoteValue();
    // The value is written into the archive.
    virtual bool ArchiveValue();

    // A new UUID when the parameter has none (archives and copies keep theirs).
    void Initialize() override;
    void Deallocate() override;
    // Name, key and uuid; help and value copied; the cell is not (the copy
    // makes its own).
    void CopyInstanceVariables(TObject* source) override;
    void EncodeData(TArchiver* archiver) override;
    void DecodeData(TArchiver* archiver) override;

    // --- Accessors
    void SetName(const ShortString& name) { m_name = name; }
    ShortString GetName() const { return m_name; }
    void SetKey(const ShortString& key) { m_key = key; }
    ShortString GetKey() const { return m_key; }
    void SetHelp(NSString* help);
    NSString* GetHelp() const { return m_help; }
    ShortString GetUUID() const { return m_uuid; }
    // Releases the cached cell and keeps this one; nil makes the next
    // GetDataCell build a fresh cell.
    void SetDataCell(NSCell* cell);

    // --- Class operations
    // Lower case, without punctuation, symbols, spaces and tabs ("_" and "-"
    // stay); letters of every script and digits pass.
    static ShortString FormatKey(const ShortString& key);
    // The pasteboard type of dragged parameter rows.
    static NSString* DragType();

protected:
    // Create(name): sets the name and initialises.
    void Construct(const ShortString& name);
    static TScriptParameter* MakeParameter(const TObjectClass& cls, const ShortString& name, const ShortString& key,
                                           id value);
    // The stored value, as the base keeps it (the typed kinds convert around it).
    id StoredValue() const { return m_value; }
    NSCell* CachedCell() const { return m_dataCell; }

private:
    ShortString m_name;
    ShortString m_key;
    NSString* m_help = nullptr;
    id m_value = nullptr;
    NSCell* m_dataCell = nullptr;
    ShortString m_uuid;
};

class TScriptSectionHeaderParameter : public TScriptParameter {
    T_CLASS(TScriptSectionHeaderParameter, TScriptParameter)
    T_PARAMETER_KIND(TScriptSectionHeaderParameter)
public:
    // Always the empty string, whatever the value was.
    void Initialize() override;
    ShortString GetDescription() override { return ShortString(); }
    NSString* GetStringValue() override;
    NSCell* GetDataCell() override { return nullptr; }
};

class TScriptTextParameter : public TScriptParameter {
    T_CLASS(TScriptTextParameter, TScriptParameter)
    T_PARAMETER_KIND(TScriptTextParameter)
public:
    // Parameter(name, key, value) with the bounds and the integer format (10).
    static TScriptTextParameter* Parameter(const ShortString& name, const ShortString& key, SInt32 minimum,
                                           SInt32 maximum, id value);
    // The empty string when the value is nil.
    void Initialize() override;
    ShortString GetDescription() override { return "Text"; }
    NSString* GetStringValue() override;
    // A text with a space or tab in it; never a number.
    bool QuoteValue() override;
    NSCell* GetDataCell() override;
    void CopyInstanceVariables(TObject* source) override;
    void EncodeData(TArchiver* archiver) override;
    void DecodeData(TArchiver* archiver) override;

    // Bounds of the number formatter (none when 0 or less); the format is 10
    // integer, 11 decimal, 12 percent, 0 or less plain text.
    SInt32 GetMinimumValue() const { return m_minimumValue; }
    void SetMinimumValue(SInt32 value) { m_minimumValue = value; }
    SInt32 GetMaximumValue() const { return m_maximumValue; }
    void SetMaximumValue(SInt32 value) { m_maximumValue = value; }
    SInt32 GetFormat() const { return m_format; }
    void SetFormat(SInt32 format) { m_format = format; }

private:
    SInt32 m_minimumValue = 0;
    SInt32 m_maximumValue = 0;
    SInt32 m_format = 0;
};

class TScriptPathParameter : public TScriptParameter {
    T_CLASS(TScriptPathParameter, TScriptParameter)
    T_PARAMETER_KIND(TScriptPathParameter)
public:
    ShortString GetDescription() override { return "Path"; }
    bool QuoteValue() override { return true; }
    // A sandboxed application asks for access to the decoded path.
    void DecodeData(TArchiver* archiver) override;
    // The value with a leading "~" expanded; nil without a value.
    NSString* GetPath();
    NSCell* GetDataCell() override;
};

class TScriptCheckBoxParameter : public TScriptParameter {
    T_CLASS(TScriptCheckBoxParameter, TScriptParameter)
    T_PARAMETER_KIND(TScriptCheckBoxParameter)
public:
    using TScriptParameter::SetValue;
    // The number 1 or 0.
    void SetValue(bool flag);
    // The number 1 when the value is nil: a new check box is on.
    void Initialize() override;
    ShortString GetDescription() override { return "Check Box"; }
    NSString* GetStringValue() override;
    // The one shared check-box cell.
    NSCell* GetDataCell() override;
};

class TScriptPopupParameter : public TScriptParameter {
    T_CLASS(TScriptPopupParameter, TScriptParameter)
    T_PARAMETER_KIND(TScriptPopupParameter)
public:
    using TScriptParameter::SetValue;
    // The index of the chosen item, as a number.
    void SetValue(SInt32 index);
    // The number 0 when the value is nil; an empty item list when there is none.
    void Initialize() override;
    void Deallocate() override;
    // "Popup (N items)".
    ShortString GetDescription() override;
    // The chosen item's value; the empty string when the index names no item.
    NSString* GetStringValue() override;
    NSCell* GetDataCell() override;
    // The items are copied one by one.
    void CopyInstanceVariables(TObject* source) override;
    void EncodeData(TArchiver* archiver) override;
    // The item list is replaced only when the archive has "items"; anything
    // in it but popup items is left out.
    void DecodeData(TArchiver* archiver) override;

    // At the index when 0 <= index < count, else appended; the value "1".
    void InsertItem(SInt32 index, const ShortString& name);
    void AddItem(NSString* name, NSString* value);
    void AddItem(NSString* name);
    void RemoveItem(SInt32 index);
    void MoveItem(SInt32 from, SInt32 to);
    TObjectArray* GetItems() const { return m_items; }
    // nil out of range.
    TPopupParameterPair* GetItem(SInt32 index) const;
    // The menu of the items: separators, headers (disabled, without their
    // ":") and the items after a header one level in. Autoreleased.
    NSMenu* BuildMenu() const;

private:
    TObjectArray* m_items = nullptr;
};

class TScriptSliderParameter : public TScriptParameter {
    T_CLASS(TScriptSliderParameter, TScriptParameter)
    T_PARAMETER_KIND(TScriptSliderParameter)
public:
    using TScriptParameter::SetValue;
    void SetValue(SInt32 value);
    // Without a value: 0, within 1 to 100 and 10 tick marks.
    void Initialize() override;
    // "Slider (minimum to maximum)".
    ShortString GetDescription() override;
    NSString* GetStringValue() override;
    NSCell* GetDataCell() override;
    void CopyInstanceVariables(TObject* source) override;
    void EncodeData(TArchiver* archiver) override;
    void DecodeData(TArchiver* archiver) override;

    SInt32 GetMinimumValue() const { return m_minimumValue; }
    void SetMinimumValue(SInt32 value) { m_minimumValue = value; }
    SInt32 GetMaximumValue() const { return m_maximumValue; }
    void SetMaximumValue(SInt32 value) { m_maximumValue = value; }
    SInt32 GetTickMarks() const { return m_tickMarks; }
    void SetTickMarks(SInt32 count) { m_tickMarks = count; }
    bool GetOnlyStopAtTickMarks() const { return m_onlyStopAtTickMarks; }
    void SetOnlyStopAtTickMarks(bool flag) { m_onlyStopAtTickMarks = flag; }

private:
    SInt32 m_minimumValue = 0;
    SInt32 m_maximumValue = 0;
    SInt32 m_tickMarks = 0;
    bool m_onlyStopAtTickMarks = false;
};

class TScriptColorParameter : public TScriptParameter {
    T_CLASS(TScriptColorParameter, TScriptParameter)
    T_PARAMETER_KIND(TScriptColorParameter)
public:
    // An NSColor is stored as its colour value, an array as it is; anything
    // else is ignored and the old value stays.
    void SetValue(id value) override;
    // The NSColor of the stored value (autoreleased); nil without one.
    id GetValue() override;
    // Opaque black when the value is nil.
    void Initialize() override;
    ShortString GetDescription() override { return "Color"; }
    // CSS colour text.
    NSString* GetStringValue() override;
    bool QuoteValue() override { return true; }
    NSCell* GetDataCell() override;
};

class TScriptFontParameter : public TScriptParameter {
    T_CLASS(TScriptFontParameter, TScriptParameter)
    T_PARAMETER_KIND(TScriptFontParameter)
public:
    // An NSFont is stored as its font value, a dictionary as it is; anything
    // else is ignored and the old value stays.
    void SetValue(id value) override;
    // The font of the stored value; the 12-point system font without one or
    // when no installed font has its name.
    id GetValue() override;
    ShortString GetDescription() override { return "Font"; }
    // CSS font text.
    NSString* GetStringValue() override;
    bool QuoteValue() override { return true; }
    NSCell* GetDataCell() override;
};

class TPopupParameterPair : public TObject {
    T_CLASS(TPopupParameterPair, TObject)
public:
    // Autoreleased; Pair(name) has the value "1".
    static TPopupParameterPair* Pair(NSString* name);
    static TPopupParameterPair* Pair(NSString* name, NSString* value);

    void Deallocate() override;
    void CopyInstanceVariables(TObject* source) override;
    void EncodeData(TArchiver* archiver) override;
    void DecodeData(TArchiver* archiver) override;

    void SetName(NSString* name);
    NSString* GetName() const { return m_name; }
    void SetValue(NSString* value);
    NSString* GetValue() const { return m_value; }
    // A name "-" is a separator line; a name ending in ":" a header.
    bool IsSeparator() const;
    bool IsHeader() const;

protected:
    // Create(name, value).
    void Construct(NSString* name, NSString* value);

private:
    NSString* m_name = nullptr;
    NSString* m_value = nullptr;
};

// CSS text of colours and fonts (extension groups of NSColor and NSFont).
namespace NSCSSColorHelpers {
// "rgba(r,g,b,a);": red, green and blue times 255 rounded half to even, the
// alpha with six decimals; grey spaces give their level three times, colour
// spaces other than grey and RGB "rgba(0,0,0,0);".
NSString* rgbaString(const NSColor* self);
}   // namespace NSCSSColorHelpers

namespace NSCSSFontHelpers {
// "font-family: 'Family'; font-size: 12pt;", the size rounded.
NSString* fontString(const NSFont* self);
}   // namespace NSCSSFontHelpers

namespace ScriptParameters {

// The check-box cell every check-box parameter answers.
NSCell* SharedCheckBoxCell();

// Start-up: registers the kinds and the popup item for archiving and makes
// the shared check-box cell.
void Initialize();

}   // namespace ScriptParameters
