// TArrayUnit: ordered containers. Each owns one CF mutable array whose element
// callbacks decide what holding an element means:
//  - TObjectArray holds TObjects (Retain on entry, Release on leaving; Copy of
//    the array copies every element; archived as one child archive each);
//  - TTypeArray holds property-list values (CFRetain/CFRelease; typed
//    accessors; archived as one array value);
//  - TReferenceArray holds raw pointers and owns nothing;
//  - TArray is the abstract base with every list operation.
// A constructor from another array keeps that array's callbacks whatever the
// new object's class, so the element kind follows the callbacks: operations
// that must know the kind (typed getters, deep copy, archiving, Show) check
// them and leave elements of another kind alone.
//
// Indexes count from 0. Reads out of range are soft (nil, -1, false, empty);
// writes with an index out of range do nothing. Main thread only.
//
// for (void* element : *array) walks an array as the object model's for-in
// loop does (elements appended meanwhile are delivered too, and the unit-wide
// position behind ForIndex moves); array->Elements<TFoo>() gives TFoo*.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Units/TObjectUnit.h"

#include <type_traits>
#include <vector>

class TArray;
using TArrayClass = TClassRef<TArray>;
// The argument list of the Create(values) constructor: element pointers in order.
using TValueList = std::vector<const void*>;

// The object behind a for-in loop over an array; lives for one loop.
class TArrayEnumerator {
public:
    explicit TArrayEnumerator(TArray* array) : m_array(array) {}
    static TArrayEnumerator Create(TArray* array) { return TArrayEnumerator(array); }

    // Delivers the element at the next index; false after the last one.
    bool MoveNext();
    void Reset();
    void* Current() const { return m_current; }

private:
    TArray* m_array;
    void* m_current = nullptr;
    SInt32 m_index = 0;
};

class TArray : public TObject {
    T_CLASS(TArray, TObject)
public:
    // --- Class-level operations (autoreleased, of the class given)
    static TArray* ArrayWithArray(TArrayClass cls, const TArray* source);
    static TArray* ArrayWithValue(TArrayClass cls, const void* value);
    static TArray* ArrayWithValues(TArrayClass cls, const TValueList& values);
    // The index of the element the latest MoveNext of any loop delivered.
    static SInt32 ForIndex();

    // --- Overrides
    void Show() override;
    // TObject's, then "Warning: allocated an abstract TArray." for a TArray itself.
    void Initialize() override;
    void Deallocate() override;
    // A mutable copy of the source's platform array (same callbacks).
    void CopyInstanceVariables(TObject* source) override;

    // Moves one element; abstract here (raises NSGenericException).
    virtual void Reorder(SInt32 fromIndex, SInt32 toIndex);
    // The comparison behind Sort(): negative, 0 or positive. 0 here.
    virtual SInt32 HandleSort(const void* value1, const void* value2);

    // --- Queries
    SInt32 Count() const;
    SInt32 Limit() const { return Count() - 1; }
    CFRange Range() const { return CFRangeMake(0, Count()); }
    CFMutableArrayRef CFType() const { return m_array; }
    void* GetValue(SInt32 index) const;
    void* GetFirstValue() const { return GetValue(0); }
    void* GetLastValue() const { return GetValue(Limit()); }
    // By the array's equal callback; -1 for nil or no equal element.
    SInt32 GetFirstIndex(const void* value) const;
    SInt32 GetLastIndex(const void* value) const;
    SInt32 GetIndex(const void* value) const { return GetFirstIndex(value); }
    bool ContainsValue(const void* value) const;
    SInt32 CountValues(const void* value) const;   // 0 for nil

    // --- Changes (nil values are ignored)
    void AppendValue(const void* value);
    void PrependValue(const void* value) { InsertValue(0, value); }
    void InsertValue(SInt32 index, const void* value);   // 0...Count
    void InsertValue(const void* value, SInt32 index) { InsertValue(index, value); }
    void ReplaceValue(SInt32 index, const void* value);
    void ExchangeValues(SInt32 index1, SInt32 index2);
    // Nothing for nil, or for a source whose elements are of another kind.
    void AppendArray(const TArray* source);
    void RemoveAll();
    void RemoveValue(SInt32 index);
    void RemoveFirst();
    void RemoveLast();
    // The first element that is this very pointer (identity, not equality).
    void RemoveValue(const void* value);
    void Reverse();

    // --- Sorting (stable, the whole array)
    void Sort();   // by HandleSort
    void Sort(CFComparatorFunction comparator, void* context = nullptr);
    void SortWithStrings();   // CFStringCompare, no options
    void SortWithURLs();   // the URLs' strings, CFStringCompare, no options

    // --- For-in enumeration
    TArrayEnumerator GetEnumerator() { return TArrayEnumerator(this); }

    class Iterator {
    public:
        explicit Iterator(TArray* array) : m_enumerator(array) { m_more = m_enumerator.MoveNext(); }
        void* operator*() const { return m_enumerator.Current(); }
        Iterator& operator++()
        {
            m_more = m_enumerator.MoveNext();
            return *this;
        }
        struct End {};
        bool operator!=(End) const { return m_more; }

    private:
        TArrayEnumerator m_enumerator;
        bool m_more;
    };
    Iterator begin() { return Iterator(this); }
    Iterator::End end() { return {}; }

    template <class T>
    class TypedRange {
    public:
        explicit TypedRange(TArray* array) : m_array(array) {}
        class TypedIterator {
        public:
            explicit TypedIterator(TArray* array) : m_inner(array) {}
            T* operator*() const { return static_cast<T*>(*m_inner); }
            TypedIterator& operator++()
            {
                ++m_inner;
                return *this;
            }
            bool operator!=(Iterator::End end) const { return m_inner != end; }

        private:
            Iterator m_inner;
        };
        TypedIterator begin() { return TypedIterator(m_array); }
        Iterator::End end() { return {}; }

    private:
        TArray* m_array;
    };
    // The elements as T*, for T the type they are (TObject subclasses, or
    // const NSObject for property-list values).
    template <class T>
    TypedRange<T> Elements()
    {
        return TypedRange<T>(this);
    }

    // --- Internal enumeration: one cursor per array
    bool Enumerate();
    bool Enumerate(void*& value);
    void* GetNextValue() const { return GetValue(m_cursor - 1); }
    UInt32 GetEnumerationIndex() const { return static_cast<UInt32>(m_cursor - 1); }
    void ResetEnumeration() { m_cursor = 0; }

protected:
    // Create(source): the source's elements in a mutable copy with its callbacks.
    void Construct(const TArray* source);
    void Construct(CFArrayRef source);
    // Create(&callbacks): an empty array with a copy of these callbacks.
    void Construct(const CFArrayCallBacks* callbacks);
    // Create(capacity): the maximum element count of the subclass's array.
    void Construct(SInt32 capacity);
    // Create(TValueList{a, b}): AppendValue of each, in order.
    void Construct(const TValueList& values);

    // Makes the platform array with these callbacks and the capacity, when
    // there is none yet.
    void AllocatePlatformArray(const CFArrayCallBacks* callbacks);
    // The kind of element, by the array's callbacks.
    bool HoldsObjects() const;
    bool HoldsTypeValues() const;
    // Reorder's steps, holding the element through the array's own callbacks.
    void MoveValue(SInt32 fromIndex, SInt32 toIndex);

    CFMutableArrayRef m_array = nullptr;
    SInt32 m_cursor = 0;
    SInt32 m_capacity = 0;
};

class TObjectArray : public TArray {
    T_CLASS(TObjectArray, TArray)
public:
    // Count " values (", then each element's Show after two spaces, then ")".
    void Show() override;
    void Initialize() override;
    // A deep copy: a new copy of each element, held only by this array.
    void CopyInstanceVariables(TObject* source) override;
    // TObject's keys, then one child archive per element, in order.
    void EncodeData(TArchiver* archiver) override;
    void DecodeData(TArchiver* archiver) override;
    void Reorder(SInt32 fromIndex, SInt32 toIndex) override;

    void AllocateReference();
};

class TTypeArray : public TArray {
    T_CLASS(TTypeArray, TArray)
public:
    void Initialize() override;
    // TObject's keys, then the whole array under "system.objects".
    void EncodeData(TArchiver* archiver) override;
    void DecodeData(TArchiver* archiver) override;
    void Reorder(SInt32 fromIndex, SInt32 toIndex) override;

    void AllocateReference();

    void AppendBooleanValue(bool flag);
    void InsertBooleanValue(SInt32 index, bool flag);
    void AppendStringValue(const ShortString& text);
    void InsertStringValue(SInt32 index, const ShortString& text);
    void AppendIntegerValue(SInt32 number);
    void InsertIntegerValue(SInt32 index, SInt32 number);
    void AppendDataValue(UInt32 size, const void* bytes);
    void InsertDataValue(SInt32 index, UInt32 size, const void* bytes);

    // false out of range or for the false constant; true for anything else.
    bool GetBooleanValue(SInt32 index) const;
    // Empty out of range or for a value that is no string.
    ShortString GetStringValue(SInt32 index) const;
    // -1 out of range; 0 for a value that is no number or no exact 32-bit integer.
    SInt32 GetIntegerValue(SInt32 index) const;
    // Copies the data's bytes and answers true; false, and nothing copied, out
    // of range, for a value that is no data, or data longer than bufferSize.
    bool GetDataValue(SInt32 index, void* buffer, UInt32 bufferSize) const;
    template <class Record>
    requires std::is_trivially_copyable_v<Record>
    bool GetDataValue(SInt32 index, Record& record) const { return GetDataValue(index, &record, sizeof(Record)); }

    // The same on the element the last Enumerate reached.
    bool GetNextBooleanValue() const { return GetBooleanValue(m_cursor - 1); }
    ShortString GetNextStringValue() const { return GetStringValue(m_cursor - 1); }
    SInt32 GetNextIntegerValue() const { return GetIntegerValue(m_cursor - 1); }
    bool GetNextDataValue(void* buffer, UInt32 bufferSize) const
    {
        return GetDataValue(m_cursor - 1, buffer, bufferSize);
    }

private:
    // The element as a CF value; nil out of range or in an array of other elements.
    CFTypeRef TypeValue(SInt32 index) const;
    void InsertOwned(SInt32 index, CFTypeRef value);
};

class TReferenceArray : public TArray {
    T_CLASS(TReferenceArray, TArray)
public:
    void Initialize() override;
};

namespace TArrayUnit {

// TObjectArray's element callbacks.
const void* ObjectArrayRetainCallback(CFAllocatorRef allocator, const void* value);
void ObjectArrayReleaseCallback(CFAllocatorRef allocator, const void* value);
CFStringRef ObjectArrayCopyDescriptionCallback(const void* value);
Boolean ObjectArrayEqualCallback(const void* value1, const void* value2);
// TReferenceArray's: the pointer unchanged, nothing, "pointer N bytes" (the
// size of a ToolboxAll::NewPtr block: describe only arrays of such blocks),
// identity.
const void* ReferenceArrayRetainCallback(CFAllocatorRef allocator, const void* value);
void ReferenceArrayReleaseCallback(CFAllocatorRef allocator, const void* value);
CFStringRef ReferenceArrayCopyDescriptionCallback(const void* value);
Boolean ReferenceArrayEqualCallback(const void* value1, const void* value2);

extern const CFArrayCallBacks kObjectArrayCallBacks;
extern const CFArrayCallBacks kReferenceArrayCallBacks;

// Comparators of the sorts.
CFComparisonResult ArrayHandleSort(const void* value1, const void* value2, void* context);
CFComparisonResult CFArrayComparatorSortString(const void* value1, const void* value2, void* context);
CFComparisonResult CFArrayComparatorSortURL(const void* value1, const void* value2, void* context);

// Start-up: registers TTypeArray, then TObjectArray.
void Initialize();

}   // namespace TArrayUnit
