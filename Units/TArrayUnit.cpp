/*
 * Implements an array object that wraps a mutable CFArray, with element handling decided by the
 * callbacks the list was made with: TObjects, Core Foundation values or bare pointers. A Construct
 * variant sets up the list or its capacity and runs Initialize, where the concrete classes create
 * a list if none exists yet. Because a copied list keeps its source's callbacks, code that treats
 * elements as one kind first asks HoldsObjects or HoldsTypeValues. Changes and lookups check for a
 * nil list, nil values and bad indexes, and then quietly do nothing or answer a default. Encoding
 * and decoding pass the elements through the archiver's child list.
 */
#include "Units/TArrayUnit.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Units/TArchiverUnit.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/ToolboxAll.h"

#include <cstdio>
#include <cstring>

using CFUtilities::CFSTR;

namespace {

// The unit-wide for-in position, shared by every loop over every array.
SInt32 g_forInPosition = 0;

TObject* objectOf(const void* value)
{
    return static_cast<TObject*>(const_cast<void*>(value));
}

}   // namespace

// --- Unit routines ------------------------------------------------------------------------

namespace TArrayUnit {

const void* ObjectArrayRetainCallback(CFAllocatorRef, const void* value)
{
    objectOf(value)->Retain();
    return value;
}

void ObjectArrayReleaseCallback(CFAllocatorRef, const void* value)
{
    objectOf(value)->Release();
}

CFStringRef ObjectArrayCopyDescriptionCallback(const void* value)
{
    // The string comes back with a reference the caller must release, as CFArray expects of a
    // copy-description callback.
    return objectOf(value)->CopyDescription();
}

Boolean ObjectArrayEqualCallback(const void* value1, const void* value2)
{
    // Searches in an object array go through here, so two distinct objects that are IsEqual count
    // as the same value.
    return objectOf(value1)->IsEqual(objectOf(value2));
}

const void* ReferenceArrayRetainCallback(CFAllocatorRef, const void* value)
{
    // No reference is taken, so whoever owns the pointer must keep it valid for as long as it is
    // in the list.
    return value;
}

void ReferenceArrayReleaseCallback(CFAllocatorRef, const void*) {}

CFStringRef ReferenceArrayCopyDescriptionCallback(const void* value)
{
    const ShortString text = ShortString("pointer ") + ToolboxAll::NSTR(ToolboxAll::GetPtrSize(value)) + " bytes";
    return CFStringCreateWithPascalString(nullptr, text.pascal(), kCFStringEncodingMacRoman);
}

Boolean ReferenceArrayEqualCallback(const void* value1, const void* value2)
{
    return value1 == value2;
}

const CFArrayCallBacks kObjectArrayCallBacks = {0, ObjectArrayRetainCallback, ObjectArrayReleaseCallback,
                                                ObjectArrayCopyDescriptionCallback, ObjectArrayEqualCallback};
const CFArrayCallBacks kReferenceArrayCallBacks = {0, ReferenceArrayRetainCallback, ReferenceArrayReleaseCallback,
                                                   ReferenceArrayCopyDescriptionCallback, ReferenceArrayEqualCallback};

CFComparisonResult ArrayHandleSort(const void* value1, const void* value2, void* context)
{
    const SInt32 order = static_cast<TArray*>(context)->HandleSort(value1, value2);
    // Only the sign of HandleSort's answer counts: -7 and -1 both give kCFCompareLessThan. The
    // context must be the TArray pointer itself, which is what TArray::Sort() passes.
    return order < 0 ? kCFCompareLessThan : order > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFComparisonResult CFArrayComparatorSortString(const void* value1, const void* value2, void*)
{
    // Elements are cast unchecked, so the list must hold nothing but CFStrings. With no option
    // flags the comparison is case-sensitive and not localized.
    return CFStringCompare(static_cast<CFStringRef>(value1), static_cast<CFStringRef>(value2), 0);
}

CFComparisonResult CFArrayComparatorSortURL(const void* value1, const void* value2, void*)
{
    // Compares the URLs' own strings. A URL made relative to a base is ordered by its relative
    // part, without the base being resolved.
    return CFStringCompare(CFURLGetString(static_cast<CFURLRef>(value1)), CFURLGetString(static_cast<CFURLRef>(value2)),
                           0);
}

void Initialize()
{
    // Registers the two classes here that encode and decode their elements. TReferenceArray holds
    // bare pointers, which have no archived form, and is not registered.
    TObjectUnit::RegisterClass(TTypeArray::Class());
    TObjectUnit::RegisterClass(TObjectArray::Class());
}

}   // namespace TArrayUnit

// --- TArrayEnumerator ------------------------------------------------------------------------

bool TArrayEnumerator::MoveNext()
{
    // The count is read afresh on each step, so elements appended during a loop are visited too.
    // With two elements, calls leave m_index at 1, 2 and 3 and answer true, true, false; on the
    // last call m_current keeps the old element.
    const SInt32 count = m_array->Count();
    if (m_index < count)
        m_current = m_array->GetValue(m_index);
    ++m_index;
    // Published one past the current element, which ForIndex takes back off. The variable is
    // shared, so after a nested loop ForIndex in the outer body reports the inner loop's position
    // until the outer loop advances.
    g_forInPosition = m_index;
    return count >= m_index;
}

void TArrayEnumerator::Reset()
{
    m_index = 0;
    g_forInPosition = 0;
    m_array->ResetEnumeration();
}

// --- TArray: construction and overrides -------------------------------------------------------

TArray* TArray::ArrayWithArray(TArrayClass cls, const TArray* source)
{
    // Allocate is used here rather than Create because Construct(source) does the initializing,
    // and the list must be in place before that happens. The result is autoreleased: a caller that
    // keeps it must retain it.
    TArray* array = cls.Allocate();
    if (!array)
        return nullptr;
    array->Construct(source);
    return static_cast<TArray*>(array->Autorelease());
}

TArray* TArray::ArrayWithValue(TArrayClass cls, const void* value)
{
    TArray* array = cls.Create();
    if (!array)
        return nullptr;
    array->AppendValue(value);
    return static_cast<TArray*>(array->Autorelease());
}

TArray* TArray::ArrayWithValues(TArrayClass cls, const TValueList& values)
{
    TArray* array = cls.Create();
    if (!array)
        return nullptr;
    // Nil entries are dropped by AppendValue, so the array can end up shorter than the list of
    // values.
    for (const void* value : values)
        array->AppendValue(value);
    return static_cast<TArray*>(array->Autorelease());
}

SInt32 TArray::ForIndex()
{
    // Meaningful inside a for-in body: during the first pass the position is 1 and this answers 0.
    // After a loop over three elements has run out, the position is 4 and this answers 3, which is
    // no valid index.
    return g_forInPosition - 1;
}

void TArray::Construct(const TArray* source)
{
    // A nil source, or one without a list, takes the nil path of the CFArrayRef variant and leaves
    // it to Initialize to make an empty list.
    Construct(source ? static_cast<CFArrayRef>(source->m_array) : nullptr);
}

void TArray::Construct(CFArrayRef source)
{
    // The copy retains the elements through the source's callbacks and keeps those callbacks,
    // whatever this class normally holds. It must precede Initialize, which creates a list only
    // when m_array is still nil.
    if (source)
        m_array = CFArrayCreateMutableCopy(nullptr, 0, source);
    Initialize();
}

void TArray::Construct(const CFArrayCallBacks* callbacks)
{
    m_array = CFArrayCreateMutable(nullptr, 0, callbacks);
    Initialize();
}

void TArray::Construct(SInt32 capacity)
{
    // Stored before Initialize, because AllocatePlatformArray reads it when it creates the list.
    m_capacity = capacity;
    Initialize();
}

void TArray::Construct(const TValueList& values)
{
    // Must come first here: without a list, AppendValue would drop every value.
    Initialize();
    for (const void* value : values)
        AppendValue(value);
}

void TArray::AllocatePlatformArray(const CFArrayCallBacks* callbacks)
{
    // An existing list is left alone, which makes repeated calls harmless and lets a list set by
    // Construct survive, along with its callbacks.
    if (!m_array)
        m_array = CFArrayCreateMutable(nullptr, m_capacity, callbacks);
}

bool TArray::HoldsObjects() const
{
    // The retain callback serves as the mark of the element kind. The class alone does not settle
    // it, since an object array constructed from a CFArray of strings holds strings.
    return m_array && m_array->callBacks().retain == TArrayUnit::ObjectArrayRetainCallback;
}

bool TArray::HoldsTypeValues() const
{
    return m_array && m_array->callBacks().retain == kCFTypeArrayCallBacks.retain;
}

void TArray::Show()
{
    CFShow(m_array);
}

void TArray::Initialize()
{
    inherited::Initialize();
    // An exact class match, so subclasses do not set off the warning. TArray itself creates no
    // list here; one made this way without a source stays without one, and appends to it do
    // nothing.
    if (&ClassRef() == &TArray::Class())
        std::printf("Warning: allocated an abstract TArray.\n");
}

void TArray::Deallocate()
{
    if (m_array) {
        // Elements are released through the list's own callbacks once its last reference goes. In
        // a reference array that leaves the pointed-to memory untouched.
        CFRelease(m_array);
        m_array = nullptr;
    }
    inherited::Deallocate();
}

void TArray::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    auto* array = dynamic_cast<TArray*>(source);
    // A source that is no array, or has no list, leaves the present list as it is.
    if (!array || !array->m_array)
        return;
    if (m_array)
        CFRelease(m_array);
    // A shallow copy: both arrays share the elements, each holding references through the source's
    // callbacks. TObjectArray builds on this and then replaces the elements with copies of their
    // own.
    m_array = CFArrayCreateMutableCopy(nullptr, 0, array->m_array);
}

void TArray::Reorder(SInt32, SInt32)
{
    NSException::raise(NSGenericException, "Abstract Error: %s.Reorder", ClassRef().Name());
}

SInt32 TArray::HandleSort(const void*, const void*)
{
    // Treats all elements as equal. A subclass overrides this to give Sort() an order.
    return 0;
}

void TArray::MoveValue(SInt32 fromIndex, SInt32 toIndex)
{
    const SInt32 count = Count();
    // toIndex may equal the count, which means the end of the list.
    if (fromIndex < 0 || fromIndex >= count || toIndex < 0 || toIndex > count)
        return;
    // One extra reference, taken through the array's own callbacks, so that
    // removing the element does not free it.
    const CFArrayCallBacks& callbacks = m_array->callBacks();
    const void* element = CFArrayGetValueAtIndex(m_array, fromIndex);
    if (callbacks.retain)
        callbacks.retain(nullptr, element);
    RemoveValue(fromIndex);
    // toIndex counts positions after the removal. In A B C D, moving 0 to 2 leaves B C D and gives
    // B C A D. Moving 0 to 4 finds three elements left, and 3 + 1 equals 4, so A is appended;
    // InsertValue would refuse index 4 and the element would be lost. Moving to 3 also ends at the
    // back.
    if (Count() + 1 == toIndex)
        AppendValue(element);
    else
        InsertValue(toIndex, element);
    if (callbacks.release)
        callbacks.release(nullptr, element);
}

// --- TArray: queries -----------------------------------------------------------------------------

SInt32 TArray::Count() const
{
    return m_array ? static_cast<SInt32>(CFArrayGetCount(m_array)) : 0;
}

void* TArray::GetValue(SInt32 index) const
{
    // Count is 0 without a list, so this test covers a nil m_array as well.
    if (index < 0 || index >= Count())
        return nullptr;
    return const_cast<void*>(CFArrayGetValueAtIndex(m_array, index));
}

SInt32 TArray::GetFirstIndex(const void* value) const
{
    if (!value || !m_array)
        return -1;
    // Matches by the list's equality callback: IsEqual for objects, the same address for
    // references. No match gives kCFNotFound, which is -1 like the early answer above.
    return static_cast<SInt32>(CFArrayGetFirstIndexOfValue(m_array, Range(), value));
}

SInt32 TArray::GetLastIndex(const void* value) const
{
    if (!value || !m_array)
        return -1;
    return static_cast<SInt32>(CFArrayGetLastIndexOfValue(m_array, Range(), value));
}

bool TArray::ContainsValue(const void* value) const
{
    return value && m_array && CFArrayContainsValue(m_array, Range(), value);
}

SInt32 TArray::CountValues(const void* value) const
{
    if (!value || !m_array)
        return 0;
    return static_cast<SInt32>(CFArrayGetCountOfValue(m_array, Range(), value));
}

// --- TArray: changes ---------------------------------------------------------------------------

void TArray::AppendValue(const void* value)
{
    if (value && m_array)
        CFArrayAppendValue(m_array, value);
}

void TArray::InsertValue(SInt32 index, const void* value)
{
    // An index equal to the count is allowed and appends.
    if (value && m_array && index >= 0 && index <= Count())
        CFArrayInsertValueAtIndex(m_array, index, value);
}

void TArray::ReplaceValue(SInt32 index, const void* value)
{
    // Stricter than InsertValue: CFArraySetValueAtIndex would append at an index equal to the
    // count, and a replacement must not lengthen the list.
    if (value && m_array && index >= 0 && index < Count())
        CFArraySetValueAtIndex(m_array, index, value);
}

void TArray::ExchangeValues(SInt32 index1, SInt32 index2)
{
    const SInt32 count = Count();
    if (index1 >= 0 && index1 < count && index2 >= 0 && index2 < count)
        CFArrayExchangeValuesAtIndices(m_array, index1, index2);
}

void TArray::AppendArray(const TArray* source)
{
    // Elements of another kind (other callbacks) would be retained as what
    // they are not: they are not appended.
    if (m_array && source && source->Count() > 0 && source->m_array->callBacks().retain == m_array->callBacks().retain)
        CFArrayAppendArray(m_array, source->m_array, source->Range());
}

void TArray::RemoveAll()
{
    if (m_array)
        CFArrayRemoveAllValues(m_array);
}

void TArray::RemoveValue(SInt32 index)
{
    if (index >= 0 && index < Count())
        CFArrayRemoveValueAtIndex(m_array, index);
}

void TArray::RemoveFirst()
{
    if (Count() > 0)
        RemoveValue(0);
}

void TArray::RemoveLast()
{
    if (Count() > 0)
        RemoveValue(Limit());
}

void TArray::RemoveValue(const void* value)
{
    const SInt32 count = Count();
    // Compares addresses, unlike GetFirstIndex and ContainsValue, so an equal but distinct element
    // stays. Only the first occurrence goes; later duplicates remain.
    for (SInt32 i = 0; i < count; ++i)
        if (CFArrayGetValueAtIndex(m_array, i) == value) {
            RemoveValue(i);
            return;
        }
}

void TArray::Reverse()
{
    // Swaps inward from both ends: four elements take the swaps 0-3 and 1-2, and with an odd count
    // the middle one stays put.
    for (SInt32 i = 0, j = Limit(); i < j; ++i, --j)
        ExchangeValues(i, j);
}

// --- TArray: sorting ----------------------------------------------------------------------------

void TArray::Sort()
{
    Sort(TArrayUnit::ArrayHandleSort, this);
}

void TArray::Sort(CFComparatorFunction comparator, void* context)
{
    if (m_array && comparator)
        CFArraySortValues(m_array, Range(), comparator, context);
}

void TArray::SortWithStrings()
{
    Sort(TArrayUnit::CFArrayComparatorSortString);
}

void TArray::SortWithURLs()
{
    Sort(TArrayUnit::CFArrayComparatorSortURL);
}

// --- TArray: internal enumeration --------------------------------------------------------------

bool TArray::Enumerate()
{
    if (!m_array)
        return false;
    // The cursor is one past the current element while the loop runs, and returns to 0 only when a
    // pass runs out. Leaving a loop early makes the next one resume from there unless the
    // enumeration is reset.
    ++m_cursor;
    if (Count() < m_cursor) {
        m_cursor = 0;
        return false;
    }
    return true;
}

bool TArray::Enumerate(void*& value)
{
    if (!m_array)
        return false;
    // Read before the cursor moves on. With two elements the calls deliver element 0, element 1,
    // then nil with false. The cursor is shared with the other Enumerate, so mixing the two skips
    // elements.
    value = GetValue(m_cursor);
    ++m_cursor;
    if (Count() < m_cursor) {
        m_cursor = 0;
        return false;
    }
    return true;
}

// --- TObjectArray -------------------------------------------------------------------------------

void TObjectArray::AllocateReference()
{
    AllocatePlatformArray(&TArrayUnit::kObjectArrayCallBacks);
}

void TObjectArray::Initialize()
{
    AllocateReference();
    inherited::Initialize();
}

void TObjectArray::Show()
{
    if (!HoldsObjects()) {
        inherited::Show();
        return;
    }
    std::printf("%d values (\n", static_cast<int>(Count()));
    for (TObject* element : Elements<TObject>()) {
        std::fputs("  ", stdout);
        // Pushes the indent out before the element prints, in case its Show writes by another
        // route than stdout's buffer.
        std::fflush(stdout);
        element->Show();
    }
    std::printf(")\n");
}

void TObjectArray::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    auto* array = dynamic_cast<TArray*>(source);
    if (!m_array)
        return;
    if (!HoldsObjects()) {
        // The source held no TObjects: there is nothing to copy deeply, and
        // Initialize makes this array its own empty one.
        CFRelease(m_array);
        m_array = nullptr;
        return;
    }
    // Drops the references shared with the source; its own list is separate and still holds the
    // originals that are copied next.
    RemoveAll();
    for (SInt32 i = 0; i <= array->Limit(); ++i) {
        TObject* copy = static_cast<TObject*>(array->GetValue(i))->Copy();
        if (copy) {
            AppendValue(copy);
            // Copy hands over a reference and AppendValue takes another, so this one is given up.
            // An element whose Copy answers nil is left out, which moves later elements down.
            copy->Release();
        }
    }
}

void TObjectArray::EncodeData(TArchiver* archiver)
{
    inherited::EncodeData(archiver);
    if (!HoldsObjects())
        return;
    // By index, not the shared enumeration cursor: every element is saved
    // whatever an earlier pass left behind.
    const SInt32 count = Count();
    for (SInt32 i = 0; i < count; ++i)
        static_cast<TObject*>(GetValue(i))->ArchiveObject(archiver);
}

void TObjectArray::DecodeData(TArchiver* archiver)
{
    inherited::DecodeData(archiver);
    // Makes a list only if there is none. Decoded elements are added behind those already present.
    AllocateReference();
    const SInt32 limit = archiver->Limit();
    for (SInt32 i = 0; i <= limit; ++i) {
        // An entry that yields no object is skipped, so positions can shift: if entry 1 of 0, 1, 2
        // fails, entry 2 lands at index 1.
        TObject* element =
            TObjectUnit::AllocateFromArchive(archiver, static_cast<UInt32>(i), GetInitializationParameters());
        if (element) {
            AppendValue(element);
            element->Release();
        }
    }
}

void TObjectArray::Reorder(SInt32 fromIndex, SInt32 toIndex)
{
    MoveValue(fromIndex, toIndex);
}

// --- TTypeArray -----------------------------------------------------------------------------------

void TTypeArray::AllocateReference()
{
    AllocatePlatformArray(&kCFTypeArrayCallBacks);
}

void TTypeArray::Initialize()
{
    AllocateReference();
    inherited::Initialize();
}

void TTypeArray::EncodeData(TArchiver* archiver)
{
    inherited::EncodeData(archiver);
    // Hands over the whole list in one call, replacing any child list in the archiver, whereas
    // TObjectArray has its elements archive themselves one by one.
    if (HoldsTypeValues())
        archiver->SetIndexedValue(m_array);
}

void TTypeArray::DecodeData(TArchiver* archiver)
{
    inherited::DecodeData(archiver);
    AllocateReference();
    if (!HoldsTypeValues())
        return;
    // The archiver's limit is -1 when it has no child list, and the loop then does not run.
    const SInt32 limit = archiver->Limit();
    for (SInt32 i = 0; i <= limit; ++i)
        AppendValue(archiver->GetIndexedValue(i));
}

void TTypeArray::Reorder(SInt32 fromIndex, SInt32 toIndex)
{
    MoveValue(fromIndex, toIndex);
}

// Takes over the caller's reference to a newly created value. A negative index means append.
void TTypeArray::InsertOwned(SInt32 index, CFTypeRef value)
{
    if (index < 0)
        AppendValue(value);
    else
        InsertValue(index, value);
    // The list holds its own reference by now. If InsertValue refused an index past the end, this
    // frees the value.
    CFRelease(value);
}

void TTypeArray::AppendBooleanValue(bool flag)
{
    AppendValue(flag ? kCFBooleanTrue : kCFBooleanFalse);
}

void TTypeArray::InsertBooleanValue(SInt32 index, bool flag)
{
    InsertValue(index, flag ? kCFBooleanTrue : kCFBooleanFalse);
}

void TTypeArray::AppendStringValue(const ShortString& text)
{
    AppendValue(CFSTR(text));
}

void TTypeArray::InsertStringValue(SInt32 index, const ShortString& text)
{
    InsertValue(index, CFSTR(text));
}

void TTypeArray::AppendIntegerValue(SInt32 number)
{
    InsertOwned(-1, CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
}

void TTypeArray::InsertIntegerValue(SInt32 index, SInt32 number)
{
    // Keeps a negative index away from InsertOwned, which would take it as a request to append.
    if (index >= 0)
        InsertOwned(index, CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
}

void TTypeArray::AppendDataValue(UInt32 size, const void* bytes)
{
    // Nil bytes force the size to 0, so an empty data value is appended whatever size was given.
    InsertOwned(-1, CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), bytes ? size : 0));
}

void TTypeArray::InsertDataValue(SInt32 index, UInt32 size, const void* bytes)
{
    if (index >= 0)
        InsertOwned(index, CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), bytes ? size : 0));
}

CFTypeRef TTypeArray::TypeValue(SInt32 index) const
{
    // Answers nil if the list came from an array of another kind, because the getters below would
    // otherwise treat foreign pointers as Core Foundation objects.
    return HoldsTypeValues() ? static_cast<CFTypeRef>(GetValue(index)) : nullptr;
}

bool TTypeArray::GetBooleanValue(SInt32 index) const
{
    CFTypeRef value = TypeValue(index);
    return CFUtilities::CFBooleanOf(value);
}

ShortString TTypeArray::GetStringValue(SInt32 index) const
{
    CFTypeRef value = TypeValue(index);
    return CFUtilities::CFShortStringOf(value);
}

SInt32 TTypeArray::GetIntegerValue(SInt32 index) const
{
    // An index out of range answers -1, which cannot be told from a stored -1; callers that care
    // must check the index themselves.
    if (index < 0 || index >= Count())
        return -1;
    return CFUtilities::CFIntegerOf(TypeValue(index));
}

bool TTypeArray::GetDataValue(SInt32 index, void* buffer, UInt32 bufferSize) const
{
    CFTypeRef value = TypeValue(index);
    return CFUtilities::CFDataGetBytes(value, buffer, bufferSize);
}

// --- TReferenceArray -------------------------------------------------------------------------------

void TReferenceArray::Initialize()
{
    // As in the other classes, a list already set by Construct is kept with its own callbacks, so
    // an array built from a retaining list goes on retaining its elements.
    AllocatePlatformArray(&TArrayUnit::kReferenceArrayCallBacks);
    inherited::Initialize();
}
