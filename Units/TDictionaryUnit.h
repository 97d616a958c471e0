// TDictionaryUnit: keyed containers. Each owns one CF mutable dictionary whose
// keys are CF strings (a counted-string key becomes its constant string,
// CFUtilities::CFSTR, interned for the life of the process); the value
// callbacks decide what holding a value means:
//  - TTypeDictionary: property-list values, with typed accessors whose
//    defaults never fail (false, -1, -1.0, empty, nil);
//  - TObjectDictionary: TObjects, retained and released as such;
//  - TReferenceDictionary: raw pointers, owned by nobody;
//  - TDictionary: the abstract base with every keyed operation.
// Entries keep insertion order, so key lists and passes are stable.
//
// Enumeration takes snapshots of the keys and values at the start of a pass,
// so changes during the pass do not disturb it; its length follows the live
// count. Main thread only.
#pragma once

#include "Platform/Carbon/Files.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Units/TArrayUnit.h"
#include "Units/TObjectUnit.h"
#include "Units/Utilities/CFUtilities.h"

#include <type_traits>

class TDictionary;
using TDictionaryClass = TClassRef<TDictionary>;

class TDictionary : public TObject {
    T_CLASS(TDictionary, TObject)
public:
    // --- Overrides
    void Show() override;
    // TObject's, then "Warning: allocated an abstract TDictionary." for a
    // TDictionary itself (which keeps what its constructor gave it).
    void Initialize() override;
    void Deallocate() override;
    // A shallow copy of the source's entries (same callbacks).
    void CopyInstanceVariables(TObject* source) override;

    // Called once per entry by ApplyFunction; nothing here.
    virtual void ApplierFunction(const ShortString& key, const void* value);

    // --- Queries
    CFMutableDictionaryRef CFType() const { return m_dictionary; }
    SInt32 Count() const;
    bool ContainsKey(const ShortString& key) const;
    bool ContainsKey(CFStringRef key) const;
    // By the value callbacks' equality (identity for objects and pointers).
    bool ContainsValue(const void* value) const;
    void* GetValue(const ShortString& key) const;
    void* GetValue(CFTypeRef key) const;
    bool GetValueIfPresent(const ShortString& key, void*& value) const;
    bool GetValueIfPresent(CFTypeRef key, void*& value) const;
    // The value at a "/"-separated path through nested dictionaries and
    // arrays ("list/2", "a/b/0"); a path of fewer than two pieces is one key.
    CFTypeRef GetNestedValue(const ShortString& path) const;

    // --- Changes
    void SetValue(const ShortString& key, const void* value);
    void SetValue(CFTypeRef key, const void* value);
    // Only when the key is absent.
    void AddValue(const ShortString& key, const void* value);
    void AddValue(CFTypeRef key, const void* value);
    void AddKey(const ShortString& key);   // the null object as the value
    void RemoveValue(const ShortString& key);
    void Remove(const ShortString& key) { RemoveValue(key); }
    void RemoveAll();

    // --- Copies (the caller owns them)
    // A new array of the class (parameterless Create) of every key / value,
    // in the same order, so key i belongs to value i.
    TArray* CopyKeys(TArrayClass cls) const;
    TArray* CopyValues(TArrayClass cls) const;
    // A new TDictionary of the base class from the dictionary under the key
    // (its Initialize writes the abstract-class warning); nil when the key is
    // absent or holds no dictionary.
    TDictionary* CopyDictionary(const ShortString& key) const;

    void ApplyFunction();

    // --- Enumeration passes
    // With this dictionary's kind of value snapshot (TTypeArray here).
    virtual bool Enumerate();
    // With the given class for the value snapshot; it must suit the values.
    bool Enumerate(TArrayClass valueClass);
    ShortString GetNextKey() const;
    CFStringRef GetNextKeyType() const;
    void* GetNextValue() const;
    UInt32 GetEnumerationIndex() const { return static_cast<UInt32>(m_cursor - 1); }
    void ResetEnumeration();

    // Writes the dictionary as an XML property list to the file at the POSIX
    // path: -1 when the path makes no URL or the dictionary no property list,
    // else the URL write's error code (0 on success).
    SInt32 Save(CFStringRef path) const;

protected:
    // Create(source): a mutable copy of the source (same callbacks, entries shared).
    void Construct(CFDictionaryRef source);
    // Create(&keyCallbacks, &valueCallbacks): an empty dictionary; nil for
    // either means the standard one for CF objects.
    void Construct(const CFDictionaryKeyCallBacks* keyCallbacks, const CFDictionaryValueCallBacks* valueCallbacks);

    // Makes the dictionary with the standard key callbacks and these value
    // callbacks, when there is none yet.
    void AllocatePlatformDictionary(const CFDictionaryValueCallBacks* valueCallbacks);
    // The value at the pass's position, or nil.
    CFTypeRef NextValueType() const;

    CFMutableDictionaryRef m_dictionary = nullptr;
    TArray* m_keySnapshot = nullptr;
    TArray* m_valueSnapshot = nullptr;
    SInt32 m_cursor = 0;
};

class TTypeDictionary : public TDictionary {
    T_CLASS(TTypeDictionary, TDictionary)
public:
    // A new autoreleased TTypeDictionary holding the one entry.
    static TTypeDictionary* DictionaryWithValue(const ShortString& key, CFTypeRef value);

    void Initialize() override;

    // An autoreleased TTypeArray of the keys / values.
    TTypeArray* GetKeys() const;
    TTypeArray* GetValues() const;

    void SetBooleanValue(const ShortString& key, bool flag);
    void AddBooleanValue(const ShortString& key, bool flag);
    void SetStringValue(const ShortString& key, const ShortString& text);
    void AddStringValue(const ShortString& key, const ShortString& text);
    void SetIntegerValue(const ShortString& key, SInt32 number);
    void AddIntegerValue(const ShortString& key, SInt32 number);
    void SetFloatValue(const ShortString& key, float number);
    void SetDataValue(const ShortString& key, UInt32 size, const void* bytes);
    void AddDataValue(const ShortString& key, UInt32 size, const void* bytes);
    // The pointer's own bytes as data (sizeof(void*) of them, native order).
    void SetPointerValue(const ShortString& key, const void* pointer);
    void AddPointerValue(const ShortString& key, const void* pointer);

    // false when absent or the false constant; true for any other value.
    bool GetBooleanValue(const ShortString& key) const { return GetBooleanValue(CFUtilities::CFSTR(key)); }
    bool GetBooleanValue(CFStringRef key) const;
    // -1 when absent; a string's leading integer; a number's exact 32-bit
    // value, else 0; 0 for any other kind.
    SInt32 GetIntegerValue(const ShortString& key) const { return GetIntegerValue(CFUtilities::CFSTR(key)); }
    SInt32 GetIntegerValue(CFStringRef key) const;
    // -1.0 when absent; a number as a 32-bit float when exact, else its 64-bit
    // value narrowed; 0.0 for any other kind.
    float GetFloatValue(const ShortString& key) const { return GetFloatValue(CFUtilities::CFSTR(key)); }
    float GetFloatValue(CFStringRef key) const;
    // Empty when absent; a string's text (at most 255 bytes); a number's
    // decimal text when it is an exact 32-bit integer; else empty.
    ShortString GetStringValue(const ShortString& key) const { return GetStringValue(CFUtilities::CFSTR(key)); }
    ShortString GetStringValue(CFStringRef key) const;
    // Copies the data's bytes and answers true; false, and nothing copied,
    // when absent, no data, or longer than bufferSize.
    bool GetDataValue(const ShortString& key, void* buffer, UInt32 bufferSize) const
    {
        return GetDataValue(CFUtilities::CFSTR(key), buffer, bufferSize);
    }
    bool GetDataValue(CFStringRef key, void* buffer, UInt32 bufferSize) const;
    template <class Record>
    requires std::is_trivially_copyable_v<Record>
    bool GetDataValue(const ShortString& key, Record& record) const
    {
        return GetDataValue(key, &record, sizeof(Record));
    }
    // The pointer stored by SetPointerValue; nil when absent or not such data.
    void* GetPointerValue(const ShortString& key) const { return GetPointerValue(CFUtilities::CFSTR(key)); }
    void* GetPointerValue(CFStringRef key) const;
    // +1 copies; nil when absent or of another kind.
    CFTypeRef CopyValue(const ShortString& key) const { return CopyValue(CFUtilities::CFSTR(key)); }
    CFTypeRef CopyValue(CFStringRef key) const;
    CFStringRef CopyStringValue(const ShortString& key) const { return CopyStringValue(CFUtilities::CFSTR(key)); }
    CFStringRef CopyStringValue(CFStringRef key) const;
    CFMutableStringRef CopyMutableStringValue(const ShortString& key) const
    {
        return CopyMutableStringValue(CFUtilities::CFSTR(key));
    }
    CFMutableStringRef CopyMutableStringValue(CFStringRef key) const;
    // A new TTypeArray (+1) of the array under the key; nil when absent or no array.
    TTypeArray* CopyArray(const ShortString& key) const { return CopyArray(CFUtilities::CFSTR(key)); }
    TTypeArray* CopyArray(CFStringRef key) const;

    // The same on the value the pass has reached (no string/number conversions).
    bool GetNextBooleanValue() const;
    ShortString GetNextStringValue() const;
    SInt32 GetNextIntegerValue() const;   // -1 for nil
    bool GetNextDataValue(void* buffer, UInt32 bufferSize) const;
    template <class Record>
    requires std::is_trivially_copyable_v<Record>
    bool GetNextDataValue(Record& record) const { return GetNextDataValue(&record, sizeof(Record)); }

private:
    CFTypeRef Lookup(CFStringRef key) const;
};

class TObjectDictionary : public TDictionary {
    T_CLASS(TObjectDictionary, TDictionary)
public:
    // A new autoreleased TObjectDictionary holding the one entry.
    static TObjectDictionary* DictionaryWithObject(const ShortString& key, TObject* object);

    void Initialize() override;
    // With a TObjectArray value snapshot.
    bool Enumerate() override;
    using TDictionary::Enumerate;
    bool ContainsObject(const TObject* object) const { return ContainsValue(object); }
    // An autoreleased TTypeArray of the keys; an autoreleased TObjectArray of the values.
    TTypeArray* GetKeys() const;
    TObjectArray* GetValues() const;
};

class TReferenceDictionary : public TDictionary {
    T_CLASS(TReferenceDictionary, TDictionary)
public:
    void Initialize() override;
    // With a TReferenceArray value snapshot.
    bool Enumerate() override;
    using TDictionary::Enumerate;
};

// A TTypeDictionary bound to a file: loaded from an XML property list whose
// root is a dictionary (containers and leaves mutable) and written back.
//
// Loading never fails outright: the list starts empty and the error tells
// why. A file that exists but could not be taken in (unreadable, not a
// property list, or a root that is no dictionary) is never overwritten by this
// list: Save to it answers the load error and leaves it as it is, so what the
// list did not understand is not lost (an empty file holds nothing to lose and
// may be written). Saving is atomic (a temporary file in
// the same folder renamed over the target) and keeps the file's permissions
// and Finder information. A Copy has the entries and a zero file.
class TPropertyList : public TTypeDictionary {
    T_CLASS(TPropertyList, TTypeDictionary)
public:
    // Finder type and creator of the files made here: '????'.
    static constexpr OSType kFileCode = 0x3F3F3F3F;
    // The error of a file that holds no dictionary property list.
    static constexpr SInt32 kNotADictionaryErr = kCFPropertyListReadCorruptError;

    const FSRef& GetFile() const { return m_file; }
    // Save to the file field.
    SInt32 Save();
    // 0, -1 when the reference names nothing or the entries make no property
    // list, the load error for a file this list failed to load, else the
    // platform's write error.
    SInt32 Save(const FSRef& file);
    using TDictionary::Save;
    // FSCreateFile of the name in the folder (an existing file is reused),
    // then Save to it; the file field does not change.
    SInt32 SaveAs(CFStringRef name, const FSRef& parent);

protected:
    // Create(text): the entries of the text's XML property list; empty when it
    // is none or its root is no dictionary. The file stays zero.
    void Construct(CFStringRef text);
    // Create(file) / Create(file, error): loads the file. error := 0; fnfErr
    // (-43) for a missing file or one that cannot be read; kNotADictionaryErr
    // for content that is no dictionary property list.
    void Construct(const FSRef& file);
    void Construct(const FSRef& file, SInt32& error);
    // Create(name, parent, error): error := FSCreateFile of the name in the
    // folder; the list starts empty, so a later Save replaces what an existing
    // file held.
    void Construct(CFStringRef name, const FSRef& parent, SInt32& error);
    using TDictionary::Construct;

private:
    // The entries of XML property-list data, or nil (none, or no dictionary).
    static CFMutableDictionaryRef CreateDictionary(CFDataRef data);

    FSRef m_file{};
    // A file that exists but was not loaded: Save refuses to write over it.
    FSRef m_protectedFile{};
    SInt32 m_loadError = 0;
};

namespace TDictionaryUnit {

// --- Text and file routines of the property-list files. Memory blocks are
// ToolboxAll blocks; the caller owns what Copy and Create routines answer.

// A new block holding the zero-terminated text in the encoding, as long as the
// encoded text needs; nil for a nil or empty string or when a character cannot
// be encoded.
Ptr CFStringCopyCString(CFStringRef string, CFStringEncoding encoding);
// CFStringCopyCString in UTF-8.
Ptr CFStringCopyBytes(CFStringRef string);
// A new data object of the UTF-8 text and its terminating zero byte; nil when
// CFStringCopyBytes gives nil.
CFDataRef CFStringCopyData(CFStringRef string);
// The string's own UTF-16 storage when the platform hands it out
// (CFStringGetCharactersPtr), else a new block of 2 x length bytes; free it
// only when it is not the string's own.
const UniChar* CreateUnicodeString(CFStringRef string);
// Whether the reference names an existing item.
bool FSRefExists(const FSRef& reference);
// The file of the name in the folder: an existing one is answered as it is
// (0); otherwise it is made, with the file type and creator in its Finder
// information. reference is all zero unless the result is 0.
SInt32 FSCreateFile(CFStringRef name, const FSRef& parent, OSType fileType, OSType creator, FSRef& reference);

// TObjectDictionary's value callbacks (Retain and Release of the value), and a
// retain that stores a Copy of the value instead (installed by no class here).
const void* RetainObjectCallback(CFAllocatorRef allocator, const void* value);
void ReleaseObjectCallback(CFAllocatorRef allocator, const void* value);
const void* RetainObjectCopyCallback(CFAllocatorRef allocator, const void* value);
// TReferenceDictionary's: the pointer unchanged.
const void* RetainPointerCallback(CFAllocatorRef allocator, const void* value);

extern const CFDictionaryValueCallBacks kObjectDictionaryValueCallBacks;
extern const CFDictionaryValueCallBacks kReferenceDictionaryValueCallBacks;

// The dictionary walks of CopyKeys, CopyValues and ApplyFunction.
void AppendArrayByKeyCallback(const void* key, const void* value, void* context);
void AppendArrayByValueCallback(const void* key, const void* value, void* context);
void DictionaryApplierFunction(const void* key, const void* value, void* context);

}   // namespace TDictionaryUnit
