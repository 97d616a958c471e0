// NSDictionary / NSMutableDictionary: keyed values. The CF functions are in CFDictionary.h.
//
// Keys and values are `const void*` with the callbacks given at creation, as
// in CFDictionary; nullptr callbacks mean raw pointers (address equality and
// hash). Entries keep insertion order: replacing a value keeps the key's
// place, removing takes it out. The NS methods assume object keys and values;
// dictionaries made by the NS factories and constructors use
// kCFTypeDictionaryKeyCallBacks and kCFTypeDictionaryValueCallBacks.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFOrderedHashTable.h"

#include <initializer_list>

class NSArray;
class NSDictionary;
class NSMutableDictionary;
using CFDictionaryRef = const NSDictionary*;
using CFMutableDictionaryRef = NSMutableDictionary*;

using CFDictionaryRetainCallBack = const void* (*)(CFAllocatorRef allocator, const void* value);
using CFDictionaryReleaseCallBack = void (*)(CFAllocatorRef allocator, const void* value);
using CFDictionaryCopyDescriptionCallBack = CFStringRef (*)(const void* value);
using CFDictionaryEqualCallBack = Boolean (*)(const void* value1, const void* value2);
using CFDictionaryHashCallBack = CFHashCode (*)(const void* value);

struct CFDictionaryKeyCallBacks {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
};

struct CFDictionaryValueCallBacks {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
};

// Retains keys (CFRetain, CFRelease, CFCopyDescription, CFEqual, CFHash).
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
// As the type callbacks, but a key is copied in (CFStringCreateCopy; an
// immutable string's copy is itself).
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// One entry of the initializer-list forms: {key, object}, as in a literal.
struct NSDictionaryEntry {
    const NSObject* key;
    const NSObject* object;
};

class NSDictionary : public NSObject {
    NS_DECLARE_CLASS(NSDictionary, NSObject)
public:
    NSDictionary();   // empty
    // Keys are copied in, as by setObject:forKey:. A nil key or object raises
    // NSInvalidArgumentException; a repeated key keeps its first place and takes the last object.
    NSDictionary(std::initializer_list<NSDictionaryEntry> entries);
    NSDictionary(const NSObject* const* objects, const NSObject* const* keys, NSUInteger count);
    // The CF form: nullptr callbacks = raw pointers.
    NSDictionary(const void* const* keys, const void* const* values, CFIndex count,
                 const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks);

    // Convenience factories: autoreleased.
    static NSDictionary* dictionary();
    static NSDictionary* dictionary(std::initializer_list<NSDictionaryEntry> entries);
    static NSDictionary* dictionaryWithObject(const NSObject* object, const NSObject* key);
    // Raises NSInvalidArgumentException when the counts differ.
    static NSDictionary* dictionaryWithObjects(const NSArray* objects, const NSArray* keys);
    static NSDictionary* dictionaryWithObjects(const NSObject* const* objects, const NSObject* const* keys,
                                               NSUInteger count);
    // object, key, object, key, ..., nullptr.
    static NSDictionary* dictionaryWithObjectsAndKeys(const NSObject* firstObject, ...);
    static NSDictionary* dictionaryWithDictionary(const NSDictionary* other);   // nil gives an empty one

    NSUInteger count() const { return m_table.count(); }
    id objectForKey(const NSObject* key) const;   // nil when absent
    id valueForKey(const NSString* key) const;   // objectForKey, for key-value coding callers
    NSArray* allKeys() const;   // autoreleased, in insertion order
    NSArray* allValues() const;   // autoreleased, in the keys' order
    NSArray* allKeysForObject(const NSObject* object) const;   // autoreleased
    // Same keys with equal values (through the receiver's callbacks); order does not matter.
    BOOL isEqualToDictionary(const NSDictionary* other) const;

    // `for (id key : *dictionary)`: the keys in insertion order. Do not change
    // the dictionary during the loop.
    class KeyIterator {
    public:
        using value_type = id;
        using difference_type = std::ptrdiff_t;
        KeyIterator() = default;
        KeyIterator(const NSDictionary* dictionary, size_t position) : m_dictionary(dictionary), m_position(position) {}
        id operator*() const
        {
            return static_cast<id>(const_cast<void*>(m_dictionary->m_table.entries()[m_position].key));
        }
        KeyIterator& operator++()
        {
            m_position = m_dictionary->m_table.nextLive(m_position + 1);
            return *this;
        }
        KeyIterator operator++(int)
        {
            KeyIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const KeyIterator& other) const { return m_position == other.m_position; }

    private:
        const NSDictionary* m_dictionary = nullptr;
        size_t m_position = 0;
    };
    KeyIterator begin() const { return KeyIterator(this, m_table.nextLive(0)); }
    KeyIterator end() const { return KeyIterator(this, m_table.entries().size()); }

    // An immutable dictionary's copy is itself, retained; +1 either way. Copies keep the callbacks.
    virtual NSDictionary* copy() const;
    NSMutableDictionary* mutableCopy() const;   // +1

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;   // the count
    // Old-style property list form: "{\n    key = value;\n}".
    NSString* copyDescription() const override;
    CFTypeID cfTypeID() const override;

    // Raw CF access (for the property-list and description code).
    const CFDictionaryKeyCallBacks& keyCallBacks() const { return m_keyCallBacks; }
    const CFDictionaryValueCallBacks& valueCallBacks() const { return m_valueCallBacks; }
    const CFCollectionDetail::OrderedHashTable& table() const { return m_table; }

protected:
    NSDictionary(const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks);
    ~NSDictionary() override;

    // Storage primitives; all go through the callbacks.
    const void* rawValue(const void* key, bool* present) const;
    void rawSet(const void* key, const void* value);   // add or replace
    void rawAdd(const void* key, const void* value);   // only when absent
    void rawReplace(const void* key, const void* value);   // only when present
    void rawRemove(const void* key);
    void rawRemoveAll();
    // setObject:forKey: without the nil checks: a new key goes in as its copy.
    void setCopiedKey(const NSObject* object, const NSObject* key);
    bool valuesEqual(const void* a, const void* b) const;

    CFDictionaryKeyCallBacks m_keyCallBacks;
    CFDictionaryValueCallBacks m_valueCallBacks;
    CFCollectionDetail::OrderedHashTable m_table;

    friend struct CFDictionaryAccess;
};

class NSMutableDictionary : public NSDictionary {
    NS_DECLARE_CLASS(NSMutableDictionary, NSDictionary)
public:
    NSMutableDictionary() = default;
    NSMutableDictionary(std::initializer_list<NSDictionaryEntry> entries) : NSDictionary(entries) {}
    // The CF form: nullptr callbacks = raw pointers.
    NSMutableDictionary(const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks)
        : NSDictionary(keyCallBacks, valueCallBacks)
    {
    }

    static NSMutableDictionary* dictionary();
    static NSMutableDictionary* dictionary(std::initializer_list<NSDictionaryEntry> entries);
    static NSMutableDictionary* dictionaryWithCapacity(NSUInteger capacity);
    static NSMutableDictionary* dictionaryWithDictionary(const NSDictionary* other);

    // The key is copied in (strings, data, arrays, dictionaries: their copy;
    // other objects: retained). A nil object or key raises NSInvalidArgumentException.
    void setObject(const NSObject* object, const NSObject* key);
    // Key-value coding form: a nil value removes the key.
    void setValue(const NSObject* value, const NSString* key);
    void removeObjectForKey(const NSObject* key);
    void removeObjectsForKeys(const NSArray* keys);
    void removeAllObjects();
    void addEntriesFromDictionary(const NSDictionary* other);
    void setDictionary(const NSDictionary* other);

    NSDictionary* copy() const override;   // +1, an immutable copy with the same callbacks
};
