// NSArray / NSMutableArray: ordered values. The CF functions are in CFArray.h.
//
// An array holds `const void*` values with the callbacks given at creation,
// as CFArray does; nullptr callbacks mean raw pointers compared by address.
// The NS methods assume object elements: arrays made by the NS factories and
// constructors use kCFTypeArrayCallBacks (retain on insert, release on removal,
// isEqual for equality).
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <initializer_list>
#include <vector>

class NSArray;
class NSMutableArray;
using CFArrayRef = const NSArray*;
using CFMutableArrayRef = NSMutableArray*;

using CFArrayRetainCallBack = const void* (*)(CFAllocatorRef allocator, const void* value);
using CFArrayReleaseCallBack = void (*)(CFAllocatorRef allocator, const void* value);
using CFArrayCopyDescriptionCallBack = CFStringRef (*)(const void* value);
using CFArrayEqualCallBack = Boolean (*)(const void* value1, const void* value2);

struct CFArrayCallBacks {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
};

// CFRetain, CFRelease, CFCopyDescription, CFEqual.
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

// Answers NSOrderedAscending (-1), NSOrderedSame (0) or NSOrderedDescending (1).
using NSSortFunction = NSInteger (*)(id a, id b, void* context);

class NSArray : public NSObject {
    NS_DECLARE_CLASS(NSArray, NSObject)
public:
    NSArray();   // empty
    NSArray(std::initializer_list<const NSObject*> objects);
    NSArray(const NSObject* const* objects, NSUInteger count);
    // The CF form: the values pass through callBacks->retain; nullptr = no callbacks.
    NSArray(const void* const* values, CFIndex count, const CFArrayCallBacks* callBacks);

    // Convenience factories: autoreleased. A nil element raises NSInvalidArgumentException.
    static NSArray* array();
    static NSArray* arrayWithObject(const NSObject* object);
    static NSArray* arrayWithObjects(const NSObject* first, ...);   // nullptr-terminated
    static NSArray* arrayWithObjects(std::initializer_list<const NSObject*> objects);
    static NSArray* arrayWithObjects(const NSObject* const* objects, NSUInteger count);
    static NSArray* arrayWithArray(const NSArray* other);   // nil gives an empty array

    NSUInteger count() const { return m_values.size(); }
    id objectAtIndex(NSUInteger index) const;   // raises NSRangeException past the end
    id firstObject() const;   // nil when empty
    id lastObject() const;   // nil when empty
    // Equality through the array's equal callback (isEqual for object arrays).
    BOOL containsObject(const NSObject* object) const;
    NSUInteger indexOfObject(const NSObject* object) const;   // NSNotFound when absent
    NSUInteger indexOfObjectIdenticalTo(const NSObject* object) const;

    // Derived arrays: autoreleased, with type callbacks.
    NSArray* arrayByAddingObject(const NSObject* object) const;
    NSArray* arrayByAddingObjectsFromArray(const NSArray* other) const;
    NSArray* subarrayWithRange(NSRange range) const;   // raises NSRangeException past the end
    // `comparator` is sent by name to the elements (e.g. "compare:"); sorts are stable.
    NSArray* sortedArrayUsingSelector(SEL comparator) const;
    NSArray* sortedArrayUsingFunction(NSSortFunction comparator, void* context) const;
    // The elements' descriptions (a string's is itself) joined by the separator; autoreleased.
    NSString* componentsJoinedByString(const NSString* separator) const;

    BOOL isEqualToArray(const NSArray* other) const;
    void makeObjectsPerformSelector(SEL selector) const;
    void makeObjectsPerformSelector(SEL selector, id argument) const;

    // `for (id object : *array)`. Walks by index, so a change during the loop
    // is not detected (the platform raises); avoid it.
    class Iterator {
    public:
        using value_type = id;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const NSArray* array, NSUInteger index) : m_array(array), m_index(index) {}
        id operator*() const { return static_cast<id>(const_cast<void*>(m_array->m_values[m_index])); }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        const NSArray* m_array = nullptr;
        NSUInteger m_index = 0;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count()); }

    // An immutable array's copy is itself, retained; +1 either way. A copy keeps the callbacks.
    virtual NSArray* copy() const;
    NSMutableArray* mutableCopy() const;   // +1

    // Same count and pairwise equal through the receiver's equal callback.
    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;   // the count
    // Old-style property list form: "(\n    a,\n    b\n)".
    NSString* copyDescription() const override;
    CFTypeID cfTypeID() const override;

    // The raw CF values (for the property-list and description code).
    const void* valueAtIndex(NSUInteger index) const { return m_values[index]; }
    const CFArrayCallBacks& callBacks() const { return m_callBacks; }

protected:
    explicit NSArray(const CFArrayCallBacks* callBacks);
    ~NSArray() override;

    // Storage primitives; all go through the callbacks.
    void insertValues(NSUInteger index, const void* const* values, NSUInteger count);
    void replaceValues(NSUInteger index, NSUInteger length, const void* const* values, NSUInteger count);
    bool valuesEqual(const void* a, const void* b) const;

    std::vector<const void*> m_values;
    CFArrayCallBacks m_callBacks;

    friend struct CFArrayAccess;
};

class NSMutableArray : public NSArray {
    NS_DECLARE_CLASS(NSMutableArray, NSArray)
public:
    NSMutableArray() = default;
    NSMutableArray(std::initializer_list<const NSObject*> objects) : NSArray(objects) {}
    // The CF form: nullptr = no callbacks.
    explicit NSMutableArray(const CFArrayCallBacks* callBacks) : NSArray(callBacks) {}

    static NSMutableArray* array();
    static NSMutableArray* arrayWithCapacity(NSUInteger capacity);
    static NSMutableArray* arrayWithObject(const NSObject* object);
    static NSMutableArray* arrayWithObjects(const NSObject* first, ...);   // nullptr-terminated
    static NSMutableArray* arrayWithObjects(std::initializer_list<const NSObject*> objects);
    static NSMutableArray* arrayWithArray(const NSArray* other);

    // A nil object raises NSInvalidArgumentException; an index past the end raises NSRangeException.
    void addObject(const NSObject* object);
    void addObjectsFromArray(const NSArray* other);
    void insertObject(const NSObject* object, NSUInteger index);   // index may equal count
    void removeObjectAtIndex(NSUInteger index);
    void removeObject(const NSObject* object);   // every equal element
    void removeObjectIdenticalTo(const NSObject* object);   // every occurrence of the pointer
    void removeLastObject();   // raises NSRangeException when empty
    void removeAllObjects();
    void replaceObjectAtIndex(NSUInteger index, const NSObject* object);
    void exchangeObjectAtIndex(NSUInteger index, NSUInteger otherIndex);
    void sortUsingSelector(SEL comparator);   // stable
    void sortUsingFunction(NSSortFunction comparator, void* context);   // stable
    void setArray(const NSArray* other);

    NSArray* copy() const override;   // +1, an immutable copy with the same callbacks
};
