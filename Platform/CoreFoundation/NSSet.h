// NSSet / NSMutableSet: unordered collections of distinct values, kept here in
// insertion order so listings are stable. The CF functions are in CFSet.h.
//
// Values are `const void*` with the callbacks given at creation; nullptr
// callbacks mean raw pointers. The NS methods assume object members and use
// kCFTypeSetCallBacks.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFOrderedHashTable.h"

#include <initializer_list>

class NSArray;
class NSSet;
class NSMutableSet;
using CFSetRef = const NSSet*;
using CFMutableSetRef = NSMutableSet*;

using CFSetRetainCallBack = const void* (*)(CFAllocatorRef allocator, const void* value);
using CFSetReleaseCallBack = void (*)(CFAllocatorRef allocator, const void* value);
using CFSetCopyDescriptionCallBack = CFStringRef (*)(const void* value);
using CFSetEqualCallBack = Boolean (*)(const void* value1, const void* value2);
using CFSetHashCallBack = CFHashCode (*)(const void* value);

struct CFSetCallBacks {
    CFIndex version;
    CFSetRetainCallBack retain;
    CFSetReleaseCallBack release;
    CFSetCopyDescriptionCallBack copyDescription;
    CFSetEqualCallBack equal;
    CFSetHashCallBack hash;
};

// CFRetain, CFRelease, CFCopyDescription, CFEqual, CFHash.
extern const CFSetCallBacks kCFTypeSetCallBacks;

class NSSet : public NSObject {
    NS_DECLARE_CLASS(NSSet, NSObject)
public:
    NSSet();   // empty
    NSSet(std::initializer_list<const NSObject*> objects);
    NSSet(const NSObject* const* objects, NSUInteger count);
    // The CF form: nullptr callbacks = raw pointers.
    NSSet(const void* const* values, CFIndex count, const CFSetCallBacks* callBacks);

    // Convenience factories: autoreleased.
    static NSSet* set();
    static NSSet* setWithObject(const NSObject* object);
    static NSSet* setWithObjects(const NSObject* first, ...);   // nullptr-terminated
    static NSSet* setWithObjects(std::initializer_list<const NSObject*> objects);
    static NSSet* setWithArray(const NSArray* array);   // the first of equal elements stays
    static NSSet* setWithSet(const NSSet* other);

    NSUInteger count() const { return m_table.count(); }
    BOOL containsObject(const NSObject* object) const;
    id member(const NSObject* object) const;   // the stored member equal to object, or nil
    id anyObject() const;   // the first member, nil when empty
    NSArray* allObjects() const;   // autoreleased, in insertion order
    BOOL isSubsetOfSet(const NSSet* other) const;
    BOOL intersectsSet(const NSSet* other) const;
    BOOL isEqualToSet(const NSSet* other) const;

    // `for (id object : *set)`, in insertion order. Do not change the set during the loop.
    class Iterator {
    public:
        using value_type = id;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const NSSet* set, size_t position) : m_set(set), m_position(position) {}
        id operator*() const { return static_cast<id>(const_cast<void*>(m_set->m_table.entries()[m_position].key)); }
        Iterator& operator++()
        {
            m_position = m_set->m_table.nextLive(m_position + 1);
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_position == other.m_position; }

    private:
        const NSSet* m_set = nullptr;
        size_t m_position = 0;
    };
    Iterator begin() const { return Iterator(this, m_table.nextLive(0)); }
    Iterator end() const { return Iterator(this, m_table.entries().size()); }

    // An immutable set's copy is itself, retained; +1 either way. Copies keep the callbacks.
    virtual NSSet* copy() const;
    NSMutableSet* mutableCopy() const;   // +1

    BOOL isEqual(const NSObject* other) const override;   // same members, order ignored
    NSUInteger hash() const override;   // the count
    // Old-style form, as the platform prints sets: "{(\n    a,\n    b\n)}".
    NSString* copyDescription() const override;
    CFTypeID cfTypeID() const override;

    const CFSetCallBacks& callBacks() const { return m_callBacks; }
    const CFCollectionDetail::OrderedHashTable& table() const { return m_table; }

protected:
    explicit NSSet(const CFSetCallBacks* callBacks);
    ~NSSet() override;

    // Storage primitives; all go through the callbacks.
    const void* rawMember(const void* value, bool* present) const;
    void rawAdd(const void* value);   // only when absent
    void rawSet(const void* value);   // add, or replace the equal member in its place
    void rawReplace(const void* value);   // only when present
    void rawRemove(const void* value);
    void rawRemoveAll();

    CFSetCallBacks m_callBacks;
    CFCollectionDetail::OrderedHashTable m_table;

    friend struct CFSetAccess;
};

class NSMutableSet : public NSSet {
    NS_DECLARE_CLASS(NSMutableSet, NSSet)
public:
    NSMutableSet() = default;
    NSMutableSet(std::initializer_list<const NSObject*> objects) : NSSet(objects) {}
    // The CF form: nullptr callbacks = raw pointers.
    explicit NSMutableSet(const CFSetCallBacks* callBacks) : NSSet(callBacks) {}

    static NSMutableSet* set();
    static NSMutableSet* setWithCapacity(NSUInteger capacity);
    static NSMutableSet* setWithArray(const NSArray* array);
    static NSMutableSet* setWithSet(const NSSet* other);

    // Nothing when an equal member is there. A nil object raises NSInvalidArgumentException.
    void addObject(const NSObject* object);
    void addObjectsFromArray(const NSArray* array);
    void removeObject(const NSObject* object);
    void removeAllObjects();
    void unionSet(const NSSet* other);
    void minusSet(const NSSet* other);
    void intersectSet(const NSSet* other);
    void setSet(const NSSet* other);

    NSSet* copy() const override;   // +1, an immutable copy with the same callbacks
};
