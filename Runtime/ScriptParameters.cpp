// The base parameter, the popup item, key normalisation and the module's start-up.
#include "Runtime/ScriptParameters.h"

#include "Platform/AppKit/NSCell.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Runtime/ScriptParameterText.h"
#include "Runtime/UUIDString.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/TArchiverUnit.h"

#include <QChar>
#include <QList>
#include <QString>

using NSStringShortStringUtilities::constantString;
using NSStringShortStringUtilities::shortUTF8String;

namespace {

// A copy of a property-list value (+1); other objects are shared.
id copyValue(id value)
{
    if (!value)
        return nullptr;
    // Tested first because the deep copy is meant for property lists only. If the copy fails, the
    // object is shared as well; either way the caller gets a reference it owns.
    if (CFPropertyListIsValid(value, kCFPropertyListXMLFormat_v1_0))
        if (CFPropertyListRef copy = CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListImmutable))
            return const_cast<NSObject*>(static_cast<const NSObject*>(copy));
    value->retain();
    return value;
}

}   // namespace

// --- Text in archives --------------------------------------------------------------------------

void ScriptParameterText::SetText(TArchiver* archiver, const ShortString& key, const ShortString& text)
{
    // As UTF-8: the archiver's own string setter reads counted strings as
    // Mac Roman, which would turn a name in another script into mojibake.
    archiver->SetValue(key, constantString(text));
}

ShortString ScriptParameterText::GetText(TArchiver* archiver, const ShortString& key)
{
    return shortUTF8String(dynamic_cast<const NSString*>(archiver->GetValue(key)));
}

// No-break and ideographic spaces (U+00A0, U+3000) count as well; a line feed does not, being a
// control character.
bool ScriptParameterText::IsSpaceOrTab(UInt32 character)
{
    // The platform's whitespace set: the space separators and the tab.
    return character == '\t' || QChar::category(char32_t(character)) == QChar::Separator_Space;
}

bool ScriptParameterText::ContainsSpaceOrTab(const NSString* text)
{
    if (!text)
        return false;
    // Going by whole code points keeps a character outside the basic plane from being tested as
    // two surrogate halves.
    for (char32_t c : text->qString().toUcs4())
        if (IsSpaceOrTab(c))
            return true;
    return false;
}

// --- TScriptParameter --------------------------------------------------------------------------

void TScriptParameter::Construct(const ShortString& name)
{
    // Set before Initialize, which is virtual, so that an override can already read the name.
    m_name = name;
    Initialize();
}

TScriptParameter* TScriptParameter::MakeParameter(const TObjectClass& cls, const ShortString& name,
                                                  const ShortString& key, id value)
{
    auto* parameter = static_cast<TScriptParameter*>(cls.Allocate());
    if (!parameter)
        return nullptr;
    parameter->m_name = name;
    // The value must be stored before Initialize, where the kinds fill in a default if they find
    // none. The call is virtual: a colour parameter given a string ignores it and then gets its
    // default, opaque black. An override of SetValue must therefore work before Initialize has run
    // and while the key is still empty.
    if (value)
        parameter->SetValue(value);
    parameter->m_key = key;
    parameter->Initialize();
    // The caller gets no reference of its own and must retain the parameter to keep it.
    parameter->Autorelease();
    return parameter;
}

void TScriptParameter::SetValue(id value)
{
    // Retaining first keeps the object alive when the same value is set again.
    if (value)
        value->retain();
    if (m_value)
        m_value->release();
    m_value = value;
}

ShortString TScriptParameter::GetDescription()
{
    return ClassRef().ClassName();
}

id TScriptParameter::GetValue()
{
    return m_value;
}

// Returns the stored form without the conversions of GetValue, so a colour is archived as its
// array and a font as its dictionary.
id TScriptParameter::GetArchivableValue()
{
    return m_value;
}

NSString* TScriptParameter::GetStringValue()
{
    // Reads through the virtual GetValue, so a kind that converts its value is asked for the
    // converted one. Objects other than strings and numbers give nil.
    id value = GetValue();
    if (auto* text = dynamic_cast<NSString*>(value))
        return text;
    // A number stands for its decimal text.
    if (auto* number = dynamic_cast<NSNumber*>(value))
        return number->stringValue();
    return nullptr;
}

NSCell* TScriptParameter::GetDataCell()
{
    return m_dataCell;
}

bool TScriptParameter::QuoteValue()
{
    return false;
}

bool TScriptParameter::ArchiveValue()
{
    return true;
}

void TScriptParameter::Initialize()
{
    inherited::Initialize();
    // An identifier already present survives another Initialize.
    if (m_uuid.empty())
        m_uuid = shortUTF8String(RuntimeDetail::newUUIDString());
}

void TScriptParameter::Deallocate()
{
    // Not through the virtual SetValue: the typed kinds ignore nil.
    if (m_value) {
        m_value->release();
        m_value = nullptr;
    }
    SetDataCell(nullptr);
    SetHelp(nullptr);
    inherited::Deallocate();
}

void TScriptParameter::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    auto* other = dynamic_cast<TScriptParameter*>(source);
    if (!other)
        return;
    m_name = other->m_name;
    m_key = other->m_key;
    // The copy takes over the identifier, so original and copy cannot be told apart by it.
    m_uuid = other->m_uuid;
    if (m_help)
        m_help->release();
    m_help = other->m_help ? other->m_help->copy() : nullptr;
    if (m_value)
        m_value->release();
    // Goes into the field directly, since the source's value already has the stored form. The data
    // cell is not copied, so the two parameters do not share a cached one.
    m_value = copyValue(other->m_value);
}

void TScriptParameter::EncodeData(TArchiver* archiver)
{
    inherited::EncodeData(archiver);
    ScriptParameterText::SetText(archiver, "name", m_name);
    ScriptParameterText::SetText(archiver, "key", m_key);
    if (m_help)
        archiver->SetValue("helpString", m_help);
    // A kind can override ArchiveValue to keep its value out of the archive; the "value" key is
    // then missing and DecodeData leaves the value it finds.
    if (ArchiveValue())
        if (id value = GetArchivableValue())
            archiver->SetValue("value", value);
    ScriptParameterText::SetText(archiver, "uuid", m_uuid);
}

// The value goes through the virtual SetValue, so a kind can refuse what it reads: a font
// parameter ignores an entry that is no dictionary and keeps the value it had.
void TScriptParameter::DecodeData(TArchiver* archiver)
{
    inherited::DecodeData(archiver);
    m_name = ScriptParameterText::GetText(archiver, "name");
    m_key = ScriptParameterText::GetText(archiver, "key");
    SetHelp(dynamic_cast<NSString*>(const_cast<NSObject*>(archiver->GetValue("helpString"))));
    // Straight into the field: the archive holds the stored form already,
    // which the typed kinds' SetValue would not take (a colour's array is
    // taken, a font's dictionary too, so the two agree).
    if (CFTypeRef value = archiver->GetValue("value"))
        SetValue(const_cast<NSObject*>(value));
    m_uuid = ScriptParameterText::GetText(archiver, "uuid");
}

void TScriptParameter::SetHelp(NSString* help)
{
    // Copied before the old string is released, so passing the current help string works, and
    // later changes to a mutable string do not reach the parameter.
    NSString* copy = help ? help->copy() : nullptr;
    if (m_help)
        m_help->release();
    m_help = copy;
}

void TScriptParameter::SetDataCell(NSCell* cell)
{
    if (cell)
        cell->retain();
    if (m_dataCell)
        m_dataCell->release();
    m_dataCell = cell;
}

// Lowercases A to Z only and drops punctuation, symbols and spaces: "My Key (2)-B!" becomes
// "mykey2-b". Letters such as "É" stay as they are.
ShortString TScriptParameter::FormatKey(const ShortString& key)
{
    QString result;
    const QString text = constantString(key)->qString();
    for (char32_t c : text.toUcs4()) {
        if (c >= 'A' && c <= 'Z')
            c = c - 'A' + 'a';
        // Must come before the punctuation test, because Unicode counts both characters as
        // punctuation and they would be dropped.
        if (c == '_' || c == '-') {
            result.append(QChar(c));
            continue;
        }
        if (QChar::isPunct(c) || QChar::isSymbol(c) || ScriptParameterText::IsSpaceOrTab(c))
            continue;
        // A code point outside the basic plane needs two UTF-16 units, which a single QChar cannot
        // hold.
        result.append(QString::fromUcs4(&c, 1));
    }
    return shortUTF8String(NSString::stringWithQString(result));
}

NSString* TScriptParameter::DragType()
{
    // The type is the class name, so both ends of a drag should get it from here; renaming the
    // class changes it.
    return NSString::stringWithUTF8String(Class().Name());
}

// --- TPopupParameterPair -----------------------------------------------------------------------

void TPopupParameterPair::Construct(NSString* name, NSString* value)
{
    SetName(name);
    SetValue(value);
    Initialize();
}

TPopupParameterPair* TPopupParameterPair::Pair(NSString* name)
{
    // The value "1" is what the popup's GetStringValue returns when an item without a value of its
    // own is chosen.
    return Pair(name, "1"_ns);
}

TPopupParameterPair* TPopupParameterPair::Pair(NSString* name, NSString* value)
{
    TPopupParameterPair* pair = Create(name, value);
    // Balances the reference from Create; whoever keeps the pair has to retain it.
    pair->Autorelease();
    return pair;
}

void TPopupParameterPair::Deallocate()
{
    SetName(nullptr);
    SetValue(nullptr);
    inherited::Deallocate();
}

void TPopupParameterPair::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    if (auto* other = dynamic_cast<TPopupParameterPair*>(source)) {
        SetName(other->m_name);
        SetValue(other->m_value);
    }
}

void TPopupParameterPair::EncodeData(TArchiver* archiver)
{
    inherited::EncodeData(archiver);
    // A nil name or value writes no key, so it stays distinct from an empty string.
    if (m_name)
        archiver->SetValue("name", m_name);
    if (m_value)
        archiver->SetValue("value", m_value);
}

void TPopupParameterPair::DecodeData(TArchiver* archiver)
{
    inherited::DecodeData(archiver);
    SetName(dynamic_cast<NSString*>(const_cast<NSObject*>(archiver->GetValue("name"))));
    SetValue(dynamic_cast<NSString*>(const_cast<NSObject*>(archiver->GetValue("value"))));
}

void TPopupParameterPair::SetName(NSString* name)
{
    // The copy is made before the release for the same reason as in SetHelp.
    NSString* copy = name ? name->copy() : nullptr;
    if (m_name)
        m_name->release();
    m_name = copy;
}

void TPopupParameterPair::SetValue(NSString* value)
{
    NSString* copy = value ? value->copy() : nullptr;
    if (m_value)
        m_value->release();
    m_value = copy;
}

bool TPopupParameterPair::IsSeparator() const
{
    // Only the exact name "-" counts; "--" is an ordinary item. A pair without a name is neither
    // separator nor header.
    return m_name && m_name->isEqualToString("-"_ns);
}

bool TPopupParameterPair::IsHeader() const
{
    // A lone ":" is a header too, and its menu title is then empty.
    return m_name && m_name->hasSuffix(":"_ns);
}

// --- Module ----------------------------------------------------------------------------------

void ScriptParameters::Initialize()
{
    // Covers the popup's pairs as well as the parameter kinds, because pairs are archived as
    // objects of their own. A new kind has to be added to this list.
    TObjectUnit::RegisterClass(TPopupParameterPair::Class());
    TObjectUnit::RegisterClass(TScriptSectionHeaderParameter::Class());
    TObjectUnit::RegisterClass(TScriptTextParameter::Class());
    TObjectUnit::RegisterClass(TScriptCheckBoxParameter::Class());
    TObjectUnit::RegisterClass(TScriptSliderParameter::Class());
    TObjectUnit::RegisterClass(TScriptPopupParameter::Class());
    TObjectUnit::RegisterClass(TScriptPathParameter::Class());
    TObjectUnit::RegisterClass(TScriptColorParameter::Class());
    TObjectUnit::RegisterClass(TScriptFontParameter::Class());
    // Makes the shared cell at start-up; this asks for a system font, so AppKit must be usable by
    // then.
    SharedCheckBoxCell();
}
