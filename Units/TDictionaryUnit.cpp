/*
 * Wraps a CF mutable dictionary in classes that differ in how a value is held: as a property-list
 * value, as a retained TObject or as a bare pointer. A Construct fills m_dictionary or leaves it
 * nil, then calls Initialize, where a subclass makes an empty dictionary with its own value
 * callbacks if none is there yet. Typed accessors convert values and go through the nil-checked
 * GetValue, SetValue and AddValue. Enumerate walks snapshots of the keys and values with one
 * cursor per dictionary. The property-list class loads its dictionary from text or a file and
 * writes it back through the routines at the end.
 */
#include "Units/TDictionaryUnit.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNull.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/Utilities/ShortStringUtilities.h"
#include "Units/Utilities/ToolboxAll.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using CFUtilities::CFSTR;

namespace {

// The values GetNestedValue can step into; anything else is a leaf.
bool isContainer(CFTypeRef value)
{
    return CFUtilities::CFIsType(value, CFDictionaryGetTypeID()) || CFUtilities::CFIsType(value, CFArrayGetTypeID());
}

}   // namespace

// --- Unit routines ---------------------------------------------------------------------------

namespace TDictionaryUnit {

// CF stores what a retain callback returns, so this one must hand the same pointer back after
// taking its reference. ReleaseObjectCallback gives that reference up when the entry is replaced
// or removed, or the dictionary goes away.
const void* RetainObjectCallback(CFAllocatorRef, const void* value)
{
    static_cast<TObject*>(const_cast<void*>(value))->Retain();
    return value;
}

void ReleaseObjectCallback(CFAllocatorRef, const void* value)
{
    static_cast<TObject*>(const_cast<void*>(value))->Release();
}

// The entry holds Copy's result rather than the caller's object, because CF stores whatever the
// callback returns.
const void* RetainObjectCopyCallback(CFAllocatorRef, const void* value)
{
    return static_cast<TObject*>(const_cast<void*>(value))->Copy();
}

const void* RetainPointerCallback(CFAllocatorRef, const void* value)
{
    return value;
}

// With no equal callback CF compares values by pointer, so ContainsValue on an object dictionary
// finds the very same object, not an equal one.
const CFDictionaryValueCallBacks kObjectDictionaryValueCallBacks = {0, RetainObjectCallback, ReleaseObjectCallback,
                                                                    nullptr, nullptr};
// There is no release callback because the retain callback takes no reference; the pointers must
// be kept alive by someone else while they are in the dictionary.
const CFDictionaryValueCallBacks kReferenceDictionaryValueCallBacks = {0, RetainPointerCallback, nullptr, nullptr,
                                                                       nullptr};

// Used by CopyKeys: the context is the array being filled, whose own callbacks take the reference
// to the key.
void AppendArrayByKeyCallback(const void* key, const void*, void* context)
{
    static_cast<TArray*>(context)->AppendValue(key);
}

void AppendArrayByValueCallback(const void*, const void* value, void* context)
{
    static_cast<TArray*>(context)->AppendValue(value);
}

// Bridges CF's plain function to the virtual ApplierFunction, with the dictionary object itself as
// context. The cast requires that the keys are CFStrings.
void DictionaryApplierFunction(const void* key, const void* value, void* context)
{
    static_cast<TDictionary*>(context)->ApplierFunction(CFStringToShortString(static_cast<CFStringRef>(key)), value);
}

}   // namespace TDictionaryUnit

// --- TDictionary: construction and overrides ----------------------------------------------------

void TDictionary::Construct(CFDictionaryRef source)
{
    // A nil source leaves m_dictionary nil, so a subclass's Initialize can still supply an empty
    // one. The mutable copy keeps the source's callbacks, whatever the class of the new object.
    if (source)
        m_dictionary = CFDictionaryCreateMutableCopy(nullptr, 0, source);
    Initialize();
}

void TDictionary::Construct(const CFDictionaryKeyCallBacks* keyCallbacks,
                            const CFDictionaryValueCallBacks* valueCallbacks)
{
    // A nil table stands for the CF type callbacks, which retain keys and values and compare them
    // with CFEqual. The dictionary has to exist before Initialize runs, or a subclass would put
    // its own kind there instead.
    m_dictionary = CFDictionaryCreateMutable(nullptr, 0, keyCallbacks ? keyCallbacks : &kCFTypeDictionaryKeyCallBacks,
                                             valueCallbacks ? valueCallbacks : &kCFTypeDictionaryValueCallBacks);
    Initialize();
}

void TDictionary::AllocatePlatformDictionary(const CFDictionaryValueCallBacks* valueCallbacks)
{
    // The test keeps a dictionary that a Construct has already made; without it, Initialize would
    // overwrite the pointer, leaking that dictionary and losing its contents.
    if (!m_dictionary)
        m_dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, valueCallbacks);
}

void TDictionary::Show()
{
    CFShow(m_dictionary);
}

void TDictionary::Initialize()
{
    inherited::Initialize();
    // Compares the object's actual class, so subclasses that pass through here by way of
    // inherited::Initialize print nothing.
    if (&ClassRef() == &TDictionary::Class())
        std::printf("Warning: allocated an abstract TDictionary.\n");
}

void TDictionary::Deallocate()
{
    // The snapshots hold their own references to keys and values, so a pass left unfinished must
    // be given up here too.
    TObjectUnit::ReleaseObject(m_keySnapshot);
    TObjectUnit::ReleaseObject(m_valueSnapshot);
    if (m_dictionary) {
        CFRelease(m_dictionary);
        m_dictionary = nullptr;
    }
    inherited::Deallocate();
}

void TDictionary::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    auto* dictionary = dynamic_cast<TDictionary*>(source);
    // A source of another class, or one without a platform dictionary, leaves this object's
    // dictionary as it is.
    if (!dictionary || !dictionary->m_dictionary)
        return;
    if (m_dictionary)
        CFRelease(m_dictionary);
    // A shallow copy: the new dictionary has the source's callbacks and retains the same values
    // through them. In an object dictionary both copies therefore share the TObjects, unlike
    // TObjectArray, which copies its elements.
    m_dictionary = CFDictionaryCreateMutableCopy(nullptr, 0, dictionary->m_dictionary);
}

// Does nothing here; a subclass overrides it to receive each entry that ApplyFunction visits.
void TDictionary::ApplierFunction(const ShortString&, const void*) {}

// --- TDictionary: queries and changes -----------------------------------------------------------

SInt32 TDictionary::Count() const
{
    return m_dictionary ? static_cast<SInt32>(CFDictionaryGetCount(m_dictionary)) : 0;
}

bool TDictionary::ContainsKey(const ShortString& key) const
{
    // CFSTR is the CFUtilities function that takes a ShortString, not CF's macro for literals. The
    // ShortString overloads use it to reach the versions that take a CF key.
    return ContainsKey(CFSTR(key));
}

bool TDictionary::ContainsKey(CFStringRef key) const
{
    return m_dictionary && key && CFDictionaryContainsKey(m_dictionary, key);
}

bool TDictionary::ContainsValue(const void* value) const
{
    return m_dictionary && value && CFDictionaryContainsValue(m_dictionary, value);
}

void* TDictionary::GetValue(const ShortString& key) const
{
    return GetValue(CFSTR(key));
}

void* TDictionary::GetValue(CFTypeRef key) const
{
    if (!m_dictionary || !key)
        return nullptr;
    return const_cast<void*>(CFDictionaryGetValue(m_dictionary, key));
}

// Tells a missing key from a present one by its result, where GetValue gives only nil.
bool TDictionary::GetValueIfPresent(const ShortString& key, void*& value) const
{
    return GetValueIfPresent(CFSTR(key), value);
}

bool TDictionary::GetValueIfPresent(CFTypeRef key, void*& value) const
{
    // Looks up into a local so that the caller's variable keeps its old content when the key is
    // missing.
    const void* found = nullptr;
    if (!m_dictionary || !key || !CFDictionaryGetValueIfPresent(m_dictionary, key, &found))
        return false;
    value = const_cast<void*>(found);
    return true;
}

// Follows a path of pieces separated by slashes through nested dictionaries and arrays. With {a:
// {b: 5}}, "a/b" steps into a and gives 5, "a" gives the inner dictionary, and "a/x/b" also gives
// 5 because x is passed over. The result is not retained; it lives as long as its container holds
// it.
CFTypeRef TDictionary::GetNestedValue(const ShortString& path) const
{
    CFArrayRef parts = ShortStringUtilities::ExplodeString(path, '/');
    // Without pieces or entries the whole path is looked up as one plain key, which gives nil for
    // an empty dictionary.
    if (!parts || Count() == 0) {
        if (parts)
            CFRelease(parts);
        return static_cast<CFTypeRef>(GetValue(path));
    }
    CFTypeRef container = m_dictionary;
    CFTypeRef result = nullptr;
    const CFIndex count = CFArrayGetCount(parts);
    for (CFIndex k = 0; k < count; ++k) {
        auto part = static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, k));
        CFTypeRef item = nullptr;
        if (CFUtilities::CFIsType(container, CFArrayGetTypeID())) {
            auto array = static_cast<CFArrayRef>(container);
            const ShortString text = CFStringToShortString(part);
            const SInt32 index = ToolboxAll::StrN(text);
            // An array piece must be a number from 0 to count - 1. For three elements "2" is the
            // last one, while "3" or "x" ends the walk with whatever leaf was found before.
            if (!ShortStringUtilities::StringIsNumber(text) || index < 0 || index >= CFArrayGetCount(array))
                break;
            item = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, index));
        } else {
            item = static_cast<CFTypeRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(container), part));
            if (!item)
                continue;   // a piece that names no key is passed over
        }
        // A container becomes the place where the next piece is looked up. A leaf is remembered
        // but the container stays, so a later piece is tried beside the leaf, not inside it.
        if (isContainer(item))
            container = item;
        else
            result = item;
        // A container is an answer only when the last piece names it; one met on the way is just a
        // step.
        if (k + 1 == count)
            result = item;
    }
    // The pieces are released only now because part points into this array; the result belongs to
    // the dictionary and is unaffected.
    CFRelease(parts);
    return result;
}

void TDictionary::SetValue(const ShortString& key, const void* value)
{
    SetValue(CFSTR(key), value);
}

// Replaces the value of an existing key. A nil value is ignored and does not remove the entry;
// that takes RemoveValue.
void TDictionary::SetValue(CFTypeRef key, const void* value)
{
    if (m_dictionary && key && value)
        CFDictionarySetValue(m_dictionary, key, value);
}

void TDictionary::AddValue(const ShortString& key, const void* value)
{
    AddValue(CFSTR(key), value);
}

// Leaves an existing key's value untouched: adding 2 under a key that holds 1 keeps 1, where
// SetValue would store 2.
void TDictionary::AddValue(CFTypeRef key, const void* value)
{
    if (m_dictionary && key && value)
        CFDictionaryAddValue(m_dictionary, key, value);
}

void TDictionary::AddKey(const ShortString& key)
{
    // The null object stands in for a value because AddValue ignores nil. A key that is already
    // there keeps its value.
    AddValue(key, kCFNull);
}

void TDictionary::RemoveValue(const ShortString& key)
{
    if (m_dictionary)
        CFDictionaryRemoveValue(m_dictionary, CFSTR(key));
}

void TDictionary::RemoveAll()
{
    if (m_dictionary)
        CFDictionaryRemoveAllValues(m_dictionary);
}

// --- TDictionary: copies -------------------------------------------------------------------------

TArray* TDictionary::CopyKeys(TArrayClass cls) const
{
    // The class given decides how the array holds the keys, so it must suit CF values, as
    // TTypeArray does.
    TArray* keys = cls.Create();
    if (keys && m_dictionary)
        CFDictionaryApplyFunction(m_dictionary, TDictionaryUnit::AppendArrayByKeyCallback, keys);
    return keys;
}

TArray* TDictionary::CopyValues(TArrayClass cls) const
{
    // The class must match the kind of value: TTypeArray would call CFRetain on each element,
    // which is wrong for TObjects and raw pointers. That is why the object and reference
    // dictionaries pass their own array classes.
    TArray* values = cls.Create();
    if (values && m_dictionary)
        CFDictionaryApplyFunction(m_dictionary, TDictionaryUnit::AppendArrayByValueCallback, values);
    return values;
}

// Gives a new object holding a mutable copy, which the caller owns. Changes to it do not reach the
// dictionary stored here, though values deeper down are shared. Nil when the value is no
// dictionary.
TDictionary* TDictionary::CopyDictionary(const ShortString& key) const
{
    auto value = static_cast<CFTypeRef>(GetValue(key));
    if (!CFUtilities::CFIsType(value, CFDictionaryGetTypeID()))
        return nullptr;
    return TDictionary::Create(static_cast<CFDictionaryRef>(value));
}

void TDictionary::ApplyFunction()
{
    // CF walks the live table, so an ApplierFunction override must not add or remove entries
    // during the walk.
    if (m_dictionary)
        CFDictionaryApplyFunction(m_dictionary, TDictionaryUnit::DictionaryApplierFunction, this);
}

// --- TDictionary: enumeration -------------------------------------------------------------------

bool TDictionary::Enumerate()
{
    return Enumerate(TTypeArray::Class());
}

// Moves to the next entry, for use as a loop condition. With two entries the cursor goes 1, 2,
// then 3, which is past Count, so the pass ends with false and the cursor returns to 0. A loop
// left early must call ResetEnumeration, or the next one resumes in the middle.
bool TDictionary::Enumerate(TArrayClass valueClass)
{
    if (Count() == 0) {
        // An emptied dictionary ends any pass it was in, so the next pass
        // starts afresh instead of from stale snapshots.
        ResetEnumeration();
        return false;
    }
    if (m_cursor == 0) {
        TObjectUnit::ReleaseObject(m_keySnapshot);
        TObjectUnit::ReleaseObject(m_valueSnapshot);
        // Both snapshots are taken together with no change between them, so the key and the value
        // at one index belong to the same entry. GetNextKey and GetNextValue rely on this.
        m_keySnapshot = CopyKeys(TTypeArray::Class());
        m_valueSnapshot = CopyValues(valueClass);
        m_cursor = 1;
    } else {
        ++m_cursor;
    }
    if (m_cursor > Count()) {
        ResetEnumeration();
        return false;
    }
    return true;
}

ShortString TDictionary::GetNextKey() const
{
    return CFStringToShortString(GetNextKeyType());
}

CFStringRef TDictionary::GetNextKeyType() const
{
    // The cursor counts from 1 while a pass runs and the array from 0. Before the first Enumerate
    // the index would be -1, for which GetValue answers nil. The key belongs to the snapshot, so
    // retain it to keep it beyond the pass.
    return m_keySnapshot ? static_cast<CFStringRef>(m_keySnapshot->GetValue(m_cursor - 1)) : nullptr;
}

void* TDictionary::GetNextValue() const
{
    return m_valueSnapshot ? m_valueSnapshot->GetValue(m_cursor - 1) : nullptr;
}

CFTypeRef TDictionary::NextValueType() const
{
    return static_cast<CFTypeRef>(GetNextValue());
}

void TDictionary::ResetEnumeration()
{
    TObjectUnit::ReleaseObject(m_keySnapshot);
    TObjectUnit::ReleaseObject(m_valueSnapshot);
    m_cursor = 0;
}

// Writes the dictionary as an XML property list to a POSIX path. 0 means success; -1 stands for a
// missing path or dictionary, or for contents that cannot be expressed as a property list.
SInt32 TDictionary::Save(CFStringRef path) const
{
    if (!path || !m_dictionary)
        return -1;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    if (!url)
        return -1;
    CFDataRef data = CFPropertyListCreateXMLData(nullptr, m_dictionary);
    if (!data) {
        CFRelease(url);
        return -1;
    }
    SInt32 error = 0;
    // A failed write that reports no code still has to give an error, since 0 would read as
    // success.
    if (!CFURLWriteDataAndPropertiesToResource(url, data, nullptr, &error) && error == 0)
        error = -1;
    CFRelease(data);
    CFRelease(url);
    return error;
}

// --- TTypeDictionary ---------------------------------------------------------------------------------

TTypeDictionary* TTypeDictionary::DictionaryWithValue(const ShortString& key, CFTypeRef value)
{
    // Create gives an owned object and Autorelease hands that reference to the pool, so the caller
    // retains the result to keep it. A nil value gives an empty dictionary.
    TTypeDictionary* dictionary = Create();
    dictionary->AddValue(key, value);
    return static_cast<TTypeDictionary*>(dictionary->Autorelease());
}

void TTypeDictionary::Initialize()
{
    // Runs before the inherited Initialize and does nothing if a Construct has already supplied a
    // dictionary.
    AllocatePlatformDictionary(&kCFTypeDictionaryValueCallBacks);
    inherited::Initialize();
}

TTypeArray* TTypeDictionary::GetKeys() const
{
    return static_cast<TTypeArray*>(CopyKeys(TTypeArray::Class())->Autorelease());
}

TTypeArray* TTypeDictionary::GetValues() const
{
    return static_cast<TTypeArray*>(CopyValues(TTypeArray::Class())->Autorelease());
}

void TTypeDictionary::SetBooleanValue(const ShortString& key, bool flag)
{
    SetValue(key, flag ? kCFBooleanTrue : kCFBooleanFalse);
}

void TTypeDictionary::AddBooleanValue(const ShortString& key, bool flag)
{
    AddValue(key, flag ? kCFBooleanTrue : kCFBooleanFalse);
}

void TTypeDictionary::SetStringValue(const ShortString& key, const ShortString& text)
{
    SetValue(key, CFSTR(text));
}

void TTypeDictionary::AddStringValue(const ShortString& key, const ShortString& text)
{
    AddValue(key, CFSTR(text));
}

void TTypeDictionary::SetIntegerValue(const ShortString& key, SInt32 number)
{
    // The holder returned by CFNumberOf lives until the end of the statement, long enough for the
    // dictionary to retain the number. Keeping the bare get() in a variable for a later statement
    // would leave it dangling. The other typed setters follow the same pattern.
    SetValue(key, CFUtilities::CFNumberOf(number).get());
}

void TTypeDictionary::AddIntegerValue(const ShortString& key, SInt32 number)
{
    AddValue(key, CFUtilities::CFNumberOf(number).get());
}

void TTypeDictionary::SetFloatValue(const ShortString& key, float number)
{
    SetValue(key, CFUtilities::CFNumberOf(number).get());
}

void TTypeDictionary::SetDataValue(const ShortString& key, UInt32 size, const void* bytes)
{
    SetValue(key, CFUtilities::CFDataOf(size, bytes).get());
}

void TTypeDictionary::AddDataValue(const ShortString& key, UInt32 size, const void* bytes)
{
    AddValue(key, CFUtilities::CFDataOf(size, bytes).get());
}

// Stores the address itself as data, 8 bytes in a 64-bit process, not what it points to. Nothing
// is retained, and a saved address means nothing to another process.
void TTypeDictionary::SetPointerValue(const ShortString& key, const void* pointer)
{
    SetDataValue(key, sizeof pointer, &pointer);
}

void TTypeDictionary::AddPointerValue(const ShortString& key, const void* pointer)
{
    AddDataValue(key, sizeof pointer, &pointer);
}

CFTypeRef TTypeDictionary::Lookup(CFStringRef key) const
{
    return static_cast<CFTypeRef>(GetValue(key));
}

bool TTypeDictionary::GetBooleanValue(CFStringRef key) const
{
    CFTypeRef value = Lookup(key);
    return CFUtilities::CFBooleanOf(value);
}

// A missing key gives -1, which a stored -1 gives as well; ContainsKey tells them apart. Text is
// parsed, so "42" gives 42 and "abc" gives 0.
SInt32 TTypeDictionary::GetIntegerValue(CFStringRef key) const
{
    CFTypeRef value = Lookup(key);
    if (!value)
        return -1;
    if (CFUtilities::CFIsType(value, CFStringGetTypeID()))
        return CFStringGetIntValue(static_cast<CFStringRef>(value));
    return CFUtilities::CFIntegerOf(value);
}

float TTypeDictionary::GetFloatValue(CFStringRef key) const
{
    CFTypeRef value = Lookup(key);
    if (!value)
        return -1.0f;
    return CFUtilities::CFFloatOf(value);
}

// A string comes back as it is and an exact integer as its digits, so 12 gives "12". Other values
// and a missing key give an empty string.
ShortString TTypeDictionary::GetStringValue(CFStringRef key) const
{
    CFTypeRef value = Lookup(key);
    if (CFUtilities::CFIsType(value, CFStringGetTypeID()))
        return CFStringToShortString(static_cast<CFStringRef>(value));
    SInt32 number = 0;
    if (CFUtilities::CFExactIntegerOf(value, number))
        return ToolboxAll::NSTR(number);
    return ShortString();
}

bool TTypeDictionary::GetDataValue(CFStringRef key, void* buffer, UInt32 bufferSize) const
{
    return CFUtilities::CFDataGetBytes(Lookup(key), buffer, bufferSize);
}

void* TTypeDictionary::GetPointerValue(CFStringRef key) const
{
    CFTypeRef value = Lookup(key);
    // Only data of exactly a pointer's size can come from SetPointerValue or AddPointerValue; the
    // check also keeps memcpy within the data.
    if (!CFUtilities::CFIsType(value, CFDataGetTypeID()) ||
        CFDataGetLength(static_cast<CFDataRef>(value)) != sizeof(void*))
        return nullptr;
    void* pointer = nullptr;
    // Copied bytewise because the data's bytes need not be aligned for a pointer.
    std::memcpy(&pointer, CFDataGetBytePtr(static_cast<CFDataRef>(value)), sizeof pointer);
    return pointer;
}

// The caller owns the reference and releases it, unlike with Lookup, whose result is only borrowed
// from the dictionary.
CFTypeRef TTypeDictionary::CopyValue(CFStringRef key) const
{
    CFTypeRef value = Lookup(key);
    return value ? CFRetain(value) : nullptr;
}

CFStringRef TTypeDictionary::CopyStringValue(CFStringRef key) const
{
    CFTypeRef value = Lookup(key);
    return CFUtilities::CFIsType(value, CFStringGetTypeID())
        ? CFStringCreateCopy(nullptr, static_cast<CFStringRef>(value))
        : nullptr;
}

// The caller owns the copy and may edit it without changing the stored string; the capacity of 0
// sets no limit on its length.
CFMutableStringRef TTypeDictionary::CopyMutableStringValue(CFStringRef key) const
{
    CFTypeRef value = Lookup(key);
    return CFUtilities::CFIsType(value, CFStringGetTypeID())
        ? CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(value))
        : nullptr;
}

TTypeArray* TTypeDictionary::CopyArray(CFStringRef key) const
{
    CFTypeRef value = Lookup(key);
    return CFUtilities::CFIsType(value, CFArrayGetTypeID()) ? TTypeArray::Create(static_cast<CFArrayRef>(value))
                                                            : nullptr;
}

bool TTypeDictionary::GetNextBooleanValue() const
{
    CFTypeRef value = NextValueType();
    return CFUtilities::CFBooleanOf(value);
}

ShortString TTypeDictionary::GetNextStringValue() const
{
    CFTypeRef value = NextValueType();
    return CFUtilities::CFShortStringOf(value);
}

// Gives -1 when no entry is current. Unlike GetIntegerValue it does not parse strings itself but
// leaves every value to CFIntegerOf.
SInt32 TTypeDictionary::GetNextIntegerValue() const
{
    CFTypeRef value = NextValueType();
    if (!value)
        return -1;
    return CFUtilities::CFIntegerOf(value);
}

bool TTypeDictionary::GetNextDataValue(void* buffer, UInt32 bufferSize) const
{
    return CFUtilities::CFDataGetBytes(NextValueType(), buffer, bufferSize);
}

// --- TObjectDictionary --------------------------------------------------------------------------------

TObjectDictionary* TObjectDictionary::DictionaryWithObject(const ShortString& key, TObject* object)
{
    TObjectDictionary* dictionary = Create();
    dictionary->AddValue(key, object);
    return static_cast<TObjectDictionary*>(dictionary->Autorelease());
}

void TObjectDictionary::Initialize()
{
    // Values are retained as TObjects, so everything stored here must be a TObject.
    AllocatePlatformDictionary(&TDictionaryUnit::kObjectDictionaryValueCallBacks);
    inherited::Initialize();
}

bool TObjectDictionary::Enumerate()
{
    // The value snapshot must be a TObjectArray, whose callbacks call Retain and Release on the
    // elements; the default TTypeArray would treat them as CF values.
    return TDictionary::Enumerate(TObjectArray::Class());
}

TTypeArray* TObjectDictionary::GetKeys() const
{
    return static_cast<TTypeArray*>(CopyKeys(TTypeArray::Class())->Autorelease());
}

// An autoreleased array holding the same objects, retained and not copied.
TObjectArray* TObjectDictionary::GetValues() const
{
    return static_cast<TObjectArray*>(CopyValues(TObjectArray::Class())->Autorelease());
}

// --- TReferenceDictionary ------------------------------------------------------------------------------

void TReferenceDictionary::Initialize()
{
    AllocatePlatformDictionary(&TDictionaryUnit::kReferenceDictionaryValueCallBacks);
    inherited::Initialize();
}

bool TReferenceDictionary::Enumerate()
{
    // The snapshot keeps bare pointers, since nothing here may be retained or released.
    return TDictionary::Enumerate(TReferenceArray::Class());
}

// --- TPropertyList -------------------------------------------------------------------------------------

CFMutableDictionaryRef TPropertyList::CreateDictionary(CFDataRef data)
{
    if (!data)
        return nullptr;
    // Containers and leaves are both made mutable, so nested values can be edited in place after
    // loading.
    CFPropertyListRef root =
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainersAndLeaves, nullptr);
    if (!root)
        return nullptr;
    // The mutable-containers option makes a dictionary root an NSMutableDictionary.
    auto* dictionary = dynamic_cast<NSMutableDictionary*>(const_cast<NSObject*>(root));
    // A root of another kind, such as an array, is released here and reported as nil. Otherwise
    // the caller takes over the reference that the parser created.
    if (!dictionary)
        CFRelease(root);
    return dictionary;
}

void TPropertyList::Construct(CFStringRef text)
{
    // Nil or empty text gives no data, so parsing is skipped.
    if (CFDataRef data = TDictionaryUnit::CFStringCopyData(text)) {
        m_dictionary = CreateDictionary(data);
        CFRelease(data);
    }
    Initialize();   // an empty dictionary when the text gave none
}

void TPropertyList::Construct(const FSRef& file)
{
    SInt32 error = 0;
    Construct(file, error);
}

// Loads the file and reports fnfErr when it cannot be read, or kNotADictionaryErr when its content
// has no dictionary at the root. Either way the object ends up initialized and usable, so the
// error is the only sign of a failed load.
void TPropertyList::Construct(const FSRef& file, SInt32& error)
{
    error = noErr;
    m_file = file;
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &file);
    if (!url) {
        error = fnfErr;
    } else {
        CFDataRef data = nullptr;
        SInt32 readError = 0;
        // Stays true when the read fails: the content is then unknown and must count as something
        // that could be lost.
        bool holdsSomething = true;
        if (!CFURLCreateDataAndPropertiesFromResource(nullptr, url, &data, nullptr, nullptr, &readError) || !data) {
            error = fnfErr;
        } else {
            m_dictionary = CreateDictionary(data);
            if (!m_dictionary)
                error = kNotADictionaryErr;
            holdsSomething = CFDataGetLength(data) > 0;
        }
        if (data)
            CFRelease(data);
        CFRelease(url);
        // The item is there but what it holds was not taken in: keep Save
        // off it. An empty file has nothing to lose (FSCreateFile makes those).
        if (error != noErr && holdsSomething) {
            // Remembers the file and the reason. An array property list, for example, sets
            // kNotADictionaryErr here, and Save then returns that code for this file without
            // writing.
            m_protectedFile = file;
            m_loadError = error;
        }
    }
    Initialize();
}

void TPropertyList::Construct(CFStringRef name, const FSRef& parent, SInt32& error)
{
    error = TDictionaryUnit::FSCreateFile(name, parent, kFileCode, kFileCode, m_file);
    Initialize();
}

SInt32 TPropertyList::Save()
{
    return Save(m_file);
}

// Saves as XML and returns noErr or a Mac error code. The refusal after a failed load covers only
// the file that failed, so saving to another file still works.
SInt32 TPropertyList::Save(const FSRef& file)
{
    if (m_loadError != noErr && FSCompareFSRefs(&file, &m_protectedFile) == noErr)
        return m_loadError;
    UInt8 path[4096];
    if (!m_dictionary || FSRefMakePath(&file, path, sizeof path) != noErr)
        return -1;
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, m_dictionary);
    if (!xml)
        return -1;
    // The rename puts a new file in place: carry its mode and Finder information over.
    FSCatalogInfo info{};
    const FSCatalogInfoBitmap kept = kFSCatInfoFinderInfo | kFSCatInfoPermissions;
    const bool haveInfo = FSGetCatalogInfo(&file, kept, &info, nullptr, nullptr, nullptr) == noErr;
    // Cleared first because a successful call need not reset errno, and an old value would be
    // taken for the cause of this failure.
    errno = 0;
    // YES writes to a temporary file and renames it, so a failed write leaves the old contents in
    // place.
    const BOOL written = xml->writeToFile(NSString::stringWithUTF8String(reinterpret_cast<const char*>(path)), YES);
    // Read before CFRelease, which may change errno.
    const int writeErrno = errno;
    CFRelease(xml);
    if (!written)
        return writeErrno ? MacErrorFromErrno(writeErrno) : ioErr;
    if (haveInfo)
        FSSetCatalogInfo(&file, kept, &info);
    return noErr;
}

SInt32 TPropertyList::SaveAs(CFStringRef name, const FSRef& parent)
{
    FSRef target{};
    SInt32 error = TDictionaryUnit::FSCreateFile(name, parent, kFileCode, kFileCode, target);
    // Tests the file and not the error: FSCreateFile clears the reference on failure, so the test
    // fails and its error is returned. A file that already has this name is reused and its
    // contents replaced.
    if (TDictionaryUnit::FSRefExists(target))
        error = Save(target);
    return error;
}

// --- File and text routines ----------------------------------------------------------------------------

namespace TDictionaryUnit {

// Gives a NUL-terminated block that the caller frees with DisposePtr. Nil for a nil or empty
// string, for text the encoding cannot express, or when memory runs out.
Ptr CFStringCopyCString(CFStringRef string, CFStringEncoding encoding)
{
    if (!string || CFStringGetLength(string) == 0)
        return nullptr;
    const CFRange all = CFRangeMake(0, CFStringGetLength(string));
    CFIndex needed = 0;
    // The first pass has no buffer and only measures. With no substitute byte, conversion stops at
    // the first character that does not fit: "café" with a single é needs 5 bytes in UTF-8, so the
    // block gets 6, while ASCII converts 3 of 4 characters and the result is nil.
    if (CFStringGetBytes(string, all, encoding, 0, false, nullptr, 0, &needed) != all.length)
        return nullptr;
    Ptr block = ToolboxAll::NewPtr(static_cast<UInt32>(needed + 1));
    if (!block)
        return nullptr;
    CFIndex used = 0;
    CFStringGetBytes(string, all, encoding, 0, false, reinterpret_cast<UInt8*>(block), needed, &used);
    block[used] = '\0';
    return block;
}

Ptr CFStringCopyBytes(CFStringRef string)
{
    return CFStringCopyCString(string, kCFStringEncodingUTF8);
}

CFDataRef CFStringCopyData(CFStringRef string)
{
    Ptr bytes = CFStringCopyBytes(string);
    if (!bytes)
        return nullptr;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes),
                                  static_cast<CFIndex>(ToolboxAll::GetPtrSize(bytes)));
    // CFDataCreate has copied the bytes, so the block can go whether or not the data was made.
    ToolboxAll::DisposePtr(bytes);
    return data;
}

// Gives the string's own buffer when it has one, otherwise a new block of 2 bytes per UTF-16 unit.
// The caller must find out which it got before freeing it, as FSCreateFile does, and must take the
// length from the string because no terminator is added.
const UniChar* CreateUnicodeString(CFStringRef string)
{
    if (const UniChar* own = CFStringGetCharactersPtr(string))
        return own;
    const CFIndex length = CFStringGetLength(string);
    auto* characters = reinterpret_cast<UniChar*>(ToolboxAll::NewPtr(static_cast<UInt32>(2 * length)));
    if (characters)
        CFStringGetCharacters(string, CFRangeMake(0, length), characters);
    return characters;
}

bool FSRefExists(const FSRef& reference)
{
    // Asks for no information at all; only the result code matters.
    return FSGetCatalogInfo(&reference, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr) == noErr;
}

// Finds or creates the named file in parent. An existing file gives noErr with its type and
// creator unchanged; only a new one gets the codes passed in. After any error the reference is all
// zeros.
SInt32 FSCreateFile(CFStringRef name, const FSRef& parent, OSType fileType, OSType creator, FSRef& reference)
{
    std::memset(&reference, 0, sizeof reference);
    if (!name)
        return paramErr;
    const UniChar* characters = CreateUnicodeString(name);
    const UniCharCount length = static_cast<UniCharCount>(CFStringGetLength(name));
    // An empty name may give no block without memory having run out, so nil counts as failure only
    // when there are characters.
    if (!characters && length > 0)
        return memFullErr;
    SInt32 error = FSMakeFSRefUnicode(&parent, length, characters, 0, &reference);
    // Only fnfErr means that the name is free; any other error, such as a bad parent, is passed on
    // without trying to create a file.
    if (error == fnfErr) {
        error = FSCreateFileUnicode(&parent, length, characters, kFSCatInfoNone, nullptr, &reference, nullptr);
        if (error == noErr) {
            FSCatalogInfo info{};
            // The Finder information is read first so that setting the two codes keeps its other
            // fields. A failure here is not reported, since the file itself exists.
            if (FSGetCatalogInfo(&reference, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) == noErr) {
                auto* finder = reinterpret_cast<FileInfo*>(info.finderInfo);
                finder->fileType = fileType;
                finder->fileCreator = creator;
                FSSetCatalogInfo(&reference, kFSCatInfoFinderInfo, &info);
            }
        }
    }
    // Frees the block only if CreateUnicodeString allocated one; a pointer equal to the string's
    // own buffer belongs to the string.
    if (characters != CFStringGetCharactersPtr(name))
        ToolboxAll::DisposePtr(const_cast<UniChar*>(characters));
    if (error != noErr)
        std::memset(&reference, 0, sizeof reference);
    return error;
}

}   // namespace TDictionaryUnit
