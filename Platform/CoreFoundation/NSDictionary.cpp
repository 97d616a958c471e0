/*
 * Keeps key/value pairs in one hash table whose ownership and equality rules come from callback
 * structs, so the object methods and the CF functions can share the same dictionary. Changes go
 * through the raw functions, which look up the key, run the retain callbacks, update the table and
 * then run the release callbacks. The object setters first refuse nil and copy new keys through
 * setCopiedKey; the CF functions skip both steps. Code that walks the table's entries has to skip
 * those that are not live.
 */
#include "Platform/CoreFoundation/NSDictionary.h"

#include "Platform/CoreFoundation/CFCollectionSupport.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSSet.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cstdarg>
#include <vector>

NS_DEFINE_CLASS(NSDictionary, NSObject, NS_METHOD(NSDictionary, "count", count),
                NS_METHOD(NSDictionary, "objectForKey:", objectForKey),
                NS_METHOD(NSDictionary, "valueForKey:", valueForKey), NS_METHOD(NSDictionary, "allKeys", allKeys),
                NS_METHOD(NSDictionary, "allValues", allValues),
                NS_METHOD(NSDictionary, "isEqualToDictionary:", isEqualToDictionary))
NS_DEFINE_CLASS(NSMutableDictionary, NSDictionary, NS_METHOD(NSMutableDictionary, "setObject:forKey:", setObject),
                NS_METHOD(NSMutableDictionary, "setValue:forKey:", setValue),
                NS_METHOD(NSMutableDictionary, "removeObjectForKey:", removeObjectForKey),
                NS_METHOD(NSMutableDictionary, "removeAllObjects", removeAllObjects))

namespace {

// Retain callback for string keys: storing a copy means that later changes to a mutable original
// cannot alter the stored key's hash. Other objects are just retained. Either way the result is
// +1, which typeRelease in the same callback struct balances.
const void* copyStringRetain(CFAllocatorRef, const void* value)
{
    auto object = static_cast<CFTypeRef>(value);
    if (auto string = dynamic_cast<const NSString*>(object))
        return string->copy();
    return CFRetain(object);
}

// Stand for a null callbacks argument. With these the raw functions store the pointers as given
// and neither retain nor release them, so the caller must keep keys and values alive.
const CFDictionaryKeyCallBacks kNoKeyCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryValueCallBacks kNoValueCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

// Key copy of setObject:forKey: (+1). Our immutable value types answer
// themselves; other objects are shared, as they cannot be copied.
const NSObject* copyKey(const NSObject* key)
{
    // Each branch returns +1, so the caller releases once whichever was taken. The copy matters
    // for mutable classes: an NSMutableData key becomes an immutable snapshot, while a plain
    // NSData answers itself.
    if (auto string = dynamic_cast<const NSString*>(key))
        return string->copy();
    if (auto data = dynamic_cast<const NSData*>(key))
        return data->copy();
    if (auto array = dynamic_cast<const NSArray*>(key))
        return array->copy();
    if (auto dictionary = dynamic_cast<const NSDictionary*>(key))
        return dictionary->copy();
    if (auto set = dynamic_cast<const NSSet*>(key))
        return set->copy();
    return NSRetain(key);
}

}   // namespace

// The extern is needed because a const at namespace scope otherwise has internal linkage in C++
// and could not be used from other source files.
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0,
    CFCollectionDetail::typeRetain,
    CFCollectionDetail::typeRelease,
    CFCollectionDetail::typeCopyDescription,
    CFCollectionDetail::typeEqual,
    CFCollectionDetail::typeHash,
};

// Differs from the plain type callbacks only in its retain, which may return another object than
// the one passed in.
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0,
    copyStringRetain,
    CFCollectionDetail::typeRelease,
    CFCollectionDetail::typeCopyDescription,
    CFCollectionDetail::typeEqual,
    CFCollectionDetail::typeHash,
};

// There is no hash entry because values are only compared, never looked up by hash.
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0,
    CFCollectionDetail::typeRetain,
    CFCollectionDetail::typeRelease,
    CFCollectionDetail::typeCopyDescription,
    CFCollectionDetail::typeEqual,
};

// Gives the free CF functions access to the raw operations. It takes a plain NSDictionary even for
// changes, which lets NSMutableDictionary::copy fill a new immutable dictionary before handing it
// out.
struct CFDictionaryAccess {
    static const void* value(const NSDictionary* d, const void* key, bool* present)
    {
        return d->rawValue(key, present);
    }
    static void set(NSDictionary* d, const void* key, const void* value) { d->rawSet(key, value); }
    static void add(NSDictionary* d, const void* key, const void* value) { d->rawAdd(key, value); }
    static void replace(NSDictionary* d, const void* key, const void* value) { d->rawReplace(key, value); }
    static void remove(NSDictionary* d, const void* key) { d->rawRemove(key); }
    static void removeAll(NSDictionary* d) { d->rawRemoveAll(); }
    static bool valuesEqual(const NSDictionary* d, const void* a, const void* b) { return d->valuesEqual(a, b); }
    static void reserve(NSDictionary* d, size_t count) { d->m_table.reserve(count); }
};

// --- NSDictionary --------------------------------------------------------------

NSDictionary::NSDictionary(const CFDictionaryKeyCallBacks* keyCallBacks,
                           const CFDictionaryValueCallBacks* valueCallBacks)
    : m_keyCallBacks(keyCallBacks ? *keyCallBacks : kNoKeyCallBacks),
      m_valueCallBacks(valueCallBacks ? *valueCallBacks : kNoValueCallBacks),
      m_table(m_keyCallBacks.hash, m_keyCallBacks.equal)
{
}

NSDictionary::NSDictionary() : NSDictionary(&kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks) {}

NSDictionary::NSDictionary(std::initializer_list<NSDictionaryEntry> entries) : NSDictionary()
{
    // All pairs are checked before the first one is stored, so a nil raises while the table is
    // still empty. With a repeated key the last object wins: {1, k}, {2, k} leaves k with 2.
    for (const auto& entry : entries)
        if (!entry.key || !entry.object)
            NSException::raise(NSInvalidArgumentException,
                               "*** -[NSDictionary initWithObjects:forKeys:count:]: attempt to insert nil %s",
                               entry.key ? "object" : "key");
    m_table.reserve(entries.size());
    for (const auto& entry : entries)
        setCopiedKey(entry.object, entry.key);
}

NSDictionary::NSDictionary(const NSObject* const* objects, const NSObject* const* keys, NSUInteger count)
    : NSDictionary()
{
    // Same check-then-store order as the initializer list form; the index in the message is that
    // of the first pair holding a nil.
    for (NSUInteger i = 0; i < count; ++i)
        if (!keys[i] || !objects[i])
            NSException::raise(
                NSInvalidArgumentException,
                "*** -[NSDictionary initWithObjects:forKeys:count:]: attempt to insert nil %s from objects[%lu]",
                keys[i] ? "object" : "key", i);
    m_table.reserve(count);
    for (NSUInteger i = 0; i < count; ++i)
        setCopiedKey(objects[i], keys[i]);
}

NSDictionary::NSDictionary(const void* const* keys, const void* const* values, CFIndex count,
                           const CFDictionaryKeyCallBacks* keyCallBacks,
                           const CFDictionaryValueCallBacks* valueCallBacks)
    : NSDictionary(keyCallBacks, valueCallBacks)
{
    // A negative count would turn into a huge size in the cast. Zero or less leaves the dictionary
    // empty and the arrays unread, which is why NSMutableDictionary::copy can pass null for them.
    if (count > 0)
        m_table.reserve(static_cast<size_t>(count));
    // Unlike the object constructors, this one neither checks for null nor copies keys; what
    // happens to them is up to the callbacks.
    for (CFIndex i = 0; i < count; ++i)
        rawSet(keys[i], values[i]);
}

NSDictionary::~NSDictionary()
{
    // The table holds bare pointers, so the references taken by the retain callbacks have to be
    // given back here.
    rawRemoveAll();
}

const void* NSDictionary::rawValue(const void* key, bool* present) const
{
    ptrdiff_t position = m_table.find(key);
    // The flag tells a missing key from a key stored with a null value, which return the same
    // pointer. The value returned is borrowed from the dictionary, not retained.
    if (present)
        *present = position >= 0;
    return position >= 0 ? m_table.entry(position).value : nullptr;
}

void NSDictionary::rawSet(const void* key, const void* value)
{
    // An existing key takes the replace path, so its stored key object stays and the new key is
    // not retained.
    if (m_table.find(key) >= 0)
        rawReplace(key, value);
    else
        rawAdd(key, value);
}

// Adds only when the key is absent. Adding k with 2 to a dictionary that has k with 1 leaves 1,
// and no callback runs to retain the arguments.
void NSDictionary::rawAdd(const void* key, const void* value)
{
    if (m_table.find(key) >= 0)
        return;
    // What the retain callback returns is stored, not the argument, since a copying callback such
    // as copyStringRetain can answer a different object.
    const void* storedKey = m_keyCallBacks.retain ? m_keyCallBacks.retain(nullptr, key) : key;
    const void* storedValue = m_valueCallBacks.retain ? m_valueCallBacks.retain(nullptr, value) : value;
    m_table.append(storedKey, storedValue);
}

void NSDictionary::rawReplace(const void* key, const void* value)
{
    ptrdiff_t position = m_table.find(key);
    if (position < 0)
        return;
    // The key keeps its place (and its stored object); only the value changes.
    const void* storedValue = m_valueCallBacks.retain ? m_valueCallBacks.retain(nullptr, value) : value;
    // The new value is already retained, and the old one is released only after the slot has
    // changed. Replacing a value with itself thus takes its count from 1 to 2 and back to 1;
    // releasing first could free it.
    const void* old = m_table.entry(position).value;
    m_table.entry(position).value = storedValue;
    if (m_valueCallBacks.release)
        m_valueCallBacks.release(nullptr, old);
}

void NSDictionary::rawRemove(const void* key)
{
    ptrdiff_t position = m_table.find(key);
    if (position < 0)
        return;
    // Taken by value, because the key and value are still needed for the releases after the slot
    // has been erased.
    auto entry = m_table.entry(position);
    m_table.erase(position);
    // Released after the table is consistent: a release may run any code.
    if (m_keyCallBacks.release)
        m_keyCallBacks.release(nullptr, entry.key);
    if (m_valueCallBacks.release)
        m_valueCallBacks.release(nullptr, entry.value);
}

void NSDictionary::rawRemoveAll()
{
    // Works from a copy of the entries so that the table can be emptied before any release runs.
    // Code triggered by a release then sees an empty dictionary, not one with pointers to freed
    // objects.
    std::vector<CFCollectionDetail::OrderedHashTable::Entry> entries = m_table.entries();
    m_table.clear();
    for (const auto& entry : entries) {
        if (!entry.live)
            continue;
        if (m_keyCallBacks.release)
            m_keyCallBacks.release(nullptr, entry.key);
        if (m_valueCallBacks.release)
            m_valueCallBacks.release(nullptr, entry.value);
    }
}

void NSDictionary::setCopiedKey(const NSObject* object, const NSObject* key)
{
    // No copy is made when the key is present, as the stored key stays anyway. Nor is one made
    // without a retain callback: nothing would hold the copy once it is released below, and the
    // table would keep a dangling pointer.
    if (m_table.find(key) >= 0 || !m_keyCallBacks.retain) {
        rawSet(key, object);
        return;
    }
    // copyKey gives +1 and rawAdd has the retain callback take the dictionary's own reference, so
    // the first one is dropped afterwards.
    const NSObject* copied = copyKey(key);
    rawAdd(copied, object);
    NSRelease(copied);
}

bool NSDictionary::valuesEqual(const void* a, const void* b) const
{
    // Identity is tried first, which also makes two nulls equal. A null against a non-null is
    // unequal without calling the callback, and with no equal callback identity alone decides.
    return a == b || (m_valueCallBacks.equal && a && b && m_valueCallBacks.equal(a, b));
}

NSDictionary* NSDictionary::dictionary()
{
    return NSAutorelease(new NSDictionary);
}

NSDictionary* NSDictionary::dictionary(std::initializer_list<NSDictionaryEntry> entries)
{
    return NSAutorelease(new NSDictionary(entries));
}

NSDictionary* NSDictionary::dictionaryWithObject(const NSObject* object, const NSObject* key)
{
    return NSAutorelease(new NSDictionary(&object, &key, 1));
}

NSDictionary* NSDictionary::dictionaryWithObjects(const NSArray* objects, const NSArray* keys)
{
    // A null array counts as empty: two nulls give an empty dictionary, while null objects with
    // two keys raise with counts 0 and 2.
    NSUInteger count = objects ? objects->count() : 0;
    if (count != (keys ? keys->count() : 0))
        NSException::raise(
            NSInvalidArgumentException,
            "*** -[NSDictionary initWithObjects:forKeys:]: count of objects (%lu) differs from count of keys (%lu)",
            count, keys ? keys->count() : 0);
    std::vector<const NSObject*> objectList, keyList;
    for (NSUInteger i = 0; i < count; ++i) {
        objectList.push_back(static_cast<CFTypeRef>(objects->valueAtIndex(i)));
        keyList.push_back(static_cast<CFTypeRef>(keys->valueAtIndex(i)));
    }
    return NSAutorelease(new NSDictionary(objectList.data(), keyList.data(), count));
}

NSDictionary* NSDictionary::dictionaryWithObjects(const NSObject* const* objects, const NSObject* const* keys,
                                                  NSUInteger count)
{
    return NSAutorelease(new NSDictionary(objects, keys, count));
}

NSDictionary* NSDictionary::dictionaryWithObjectsAndKeys(const NSObject* firstObject, ...)
{
    // Arguments come as object, key, object, key, and end with a null in an object's place: (v1,
    // k1, v2, k2, nullptr). The end marker must be a null pointer, since va_arg reads it as one; a
    // null first object gives an empty dictionary.
    std::vector<const NSObject*> objects, keys;
    va_list args;
    va_start(args, firstObject);
    for (const NSObject* object = firstObject; object; object = va_arg(args, const NSObject*)) {
        const NSObject* key = va_arg(args, const NSObject*);
        if (!key) {
            // va_end comes before the raise because control does not come back to the one below.
            va_end(args);
            NSException::raise(
                NSInvalidArgumentException,
                "+[NSDictionary dictionaryWithObjectsAndKeys:]: second object of each pair must be non-nil");
        }
        objects.push_back(object);
        keys.push_back(key);
    }
    va_end(args);
    return NSAutorelease(new NSDictionary(objects.data(), keys.data(), objects.size()));
}

NSDictionary* NSDictionary::dictionaryWithDictionary(const NSDictionary* other)
{
    // The result has the type callbacks whatever the source uses, so the source's keys and values
    // must be real objects. Keys are retained, not copied.
    auto dictionary = new NSDictionary;
    if (other)
        for (const auto& entry : other->m_table.entries())
            if (entry.live)
                dictionary->rawSet(entry.key, entry.value);
    return NSAutorelease(dictionary);
}

id NSDictionary::objectForKey(const NSObject* key) const
{
    // A null key finds nothing and is stopped here, before it could reach the hash callback.
    if (!key)
        return nullptr;
    return static_cast<id>(const_cast<void*>(rawValue(key, nullptr)));
}

id NSDictionary::valueForKey(const NSString* key) const
{
    return objectForKey(key);
}

NSArray* NSDictionary::allKeys() const
{
    // Keys come out in the table's entry order. allValues walks the same entries, so on an
    // unchanged dictionary the key and value at one index belong together.
    std::vector<const void*> keys;
    keys.reserve(count());
    for (const auto& entry : m_table.entries())
        if (entry.live)
            keys.push_back(entry.key);
    return NSAutorelease(new NSArray(keys.data(), static_cast<CFIndex>(keys.size()), &kCFTypeArrayCallBacks));
}

NSArray* NSDictionary::allValues() const
{
    std::vector<const void*> values;
    values.reserve(count());
    for (const auto& entry : m_table.entries())
        if (entry.live)
            values.push_back(entry.value);
    // The array retains its elements as objects, so the values must be objects even if this
    // dictionary was created without callbacks.
    return NSAutorelease(new NSArray(values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

NSArray* NSDictionary::allKeysForObject(const NSObject* object) const
{
    // Looks at each live entry, as the table is indexed by key only. Values are compared by this
    // dictionary's own value callbacks, and no match gives an empty array.
    std::vector<const void*> keys;
    for (const auto& entry : m_table.entries())
        if (entry.live && valuesEqual(entry.value, object))
            keys.push_back(entry.key);
    return NSAutorelease(new NSArray(keys.data(), static_cast<CFIndex>(keys.size()), &kCFTypeArrayCallBacks));
}

BOOL NSDictionary::isEqualToDictionary(const NSDictionary* other) const
{
    if (!other)
        return NO;
    if (other == this)
        return YES;
    if (other->count() != count())
        return NO;
    // With equal counts it is enough to find each of our keys in the other dictionary; an extra
    // key there would mean one of ours is missing. The present flag keeps a missing key from
    // passing as equal to a stored null value.
    for (const auto& entry : m_table.entries()) {
        if (!entry.live)
            continue;
        bool present = false;
        const void* value = other->rawValue(entry.key, &present);
        if (!present || !valuesEqual(entry.value, value))
            return NO;
    }
    return YES;
}

NSDictionary* NSDictionary::copy() const
{
    // Sharing the object is enough because a plain NSDictionary does not change after it is built;
    // NSMutableDictionary has its own version that makes a real copy.
    return NSRetain(const_cast<NSDictionary*>(this));
}

NSMutableDictionary* NSDictionary::mutableCopy() const
{
    // The copy takes over the callbacks, so keys and values are retained and compared by the same
    // rules as in the original.
    auto copy = new NSMutableDictionary(&m_keyCallBacks, &m_valueCallBacks);
    copy->m_table.reserve(count());
    for (const auto& entry : m_table.entries())
        if (entry.live)
            copy->rawAdd(entry.key, entry.value);
    return copy;
}

BOOL NSDictionary::isEqual(const NSObject* other) const
{
    auto dictionary = dynamic_cast<const NSDictionary*>(other);
    return dictionary && isEqualToDictionary(dictionary);
}

NSUInteger NSDictionary::hash() const
{
    // Equal dictionaries have equal counts, so this meets the rule that equal objects hash alike
    // without depending on entry order. It is coarse: all dictionaries of three entries hash to 3.
    // It also changes as a mutable dictionary grows or shrinks.
    return count();
}

NSString* NSDictionary::copyDescription() const
{
    return CFCollectionDetail::createPlistDescription(this);
}

CFTypeID NSDictionary::cfTypeID() const
{
    return kCFTypeIDDictionary;
}

// --- NSMutableDictionary -------------------------------------------------------

NSMutableDictionary* NSMutableDictionary::dictionary()
{
    return NSAutorelease(new NSMutableDictionary);
}

NSMutableDictionary* NSMutableDictionary::dictionary(std::initializer_list<NSDictionaryEntry> entries)
{
    return NSAutorelease(new NSMutableDictionary(entries));
}

NSMutableDictionary* NSMutableDictionary::dictionaryWithCapacity(NSUInteger capacity)
{
    auto dictionary = new NSMutableDictionary;
    // Only makes room in the table; the count stays 0.
    dictionary->m_table.reserve(capacity);
    return NSAutorelease(dictionary);
}

NSMutableDictionary* NSMutableDictionary::dictionaryWithDictionary(const NSDictionary* other)
{
    auto dictionary = new NSMutableDictionary;
    // Entries go through setObject, so mutable keys are copied here, whereas the NSDictionary
    // factory of this name only retains them.
    dictionary->addEntriesFromDictionary(other);
    return NSAutorelease(dictionary);
}

void NSMutableDictionary::setObject(const NSObject* object, const NSObject* key)
{
    if (!key)
        NSException::raise(NSInvalidArgumentException,
                           "*** -[NSMutableDictionary setObject:forKey:]: key cannot be nil");
    if (!object) {
        // The description is +1 and must be released before the raise leaves this method, so its
        // text is first copied into a string of our own for the message.
        NSString* keyText = key->copyDescription();
        std::string text = keyText ? keyText->UTF8String() : "(null)";
        NSRelease(keyText);
        NSException::raise(NSInvalidArgumentException,
                           "*** -[NSMutableDictionary setObject:forKey:]: object cannot be nil (key: %s)",
                           text.c_str());
    }
    setCopiedKey(object, key);
}

void NSMutableDictionary::setValue(const NSObject* value, const NSString* key)
{
    // A null value means removal. A null key raises on both paths, as each of the two methods
    // checks it.
    if (value)
        setObject(value, key);
    else
        removeObjectForKey(key);
}

void NSMutableDictionary::removeObjectForKey(const NSObject* key)
{
    if (!key)
        NSException::raise(NSInvalidArgumentException,
                           "*** -[NSMutableDictionary removeObjectForKey:]: key cannot be nil");
    // Removing a key that is absent does nothing.
    rawRemove(key);
}

void NSMutableDictionary::removeObjectsForKeys(const NSArray* keys)
{
    if (!keys)
        return;
    // Keys that are absent or listed twice are passed over silently by rawRemove.
    for (id key : *keys)
        rawRemove(key);
}

void NSMutableDictionary::removeAllObjects()
{
    rawRemoveAll();
}

void NSMutableDictionary::addEntriesFromDictionary(const NSDictionary* other)
{
    // Merging a dictionary into itself would change nothing.
    if (!other || other == this)
        return;
    // Entries of the other dictionary win: {a: 1, b: 2} merged with {b: 3, c: 4} becomes {a: 1, b:
    // 3, c: 4}. A key already here keeps its stored object, and just its value is replaced.
    for (const auto& entry : other->table().entries())
        if (entry.live)
            setObject(static_cast<CFTypeRef>(entry.value), static_cast<CFTypeRef>(entry.key));
}

void NSMutableDictionary::setDictionary(const NSDictionary* other)
{
    // Without this test the clearing below would also empty the source, and all entries would be
    // lost.
    if (other == this)
        return;
    // Hold the other one: it may be owned by a value of ours.
    auto keep = CFRef<CFDictionaryRef>::retain(other);
    rawRemoveAll();
    addEntriesFromDictionary(other);
}

NSDictionary* NSMutableDictionary::copy() const
{
    // A new object is needed because the receiver can still change. It starts empty with the same
    // callbacks and belongs to the caller at +1.
    auto copy = new NSDictionary(nullptr, nullptr, 0, &m_keyCallBacks, &m_valueCallBacks);
    // Goes through CFDictionaryAccess because C++ lets a derived class reach protected members
    // only through its own type, and the copy is a plain NSDictionary.
    CFDictionaryAccess::reserve(copy, count());
    for (const auto& entry : m_table.entries())
        if (entry.live)
            CFDictionaryAccess::add(copy, entry.key, entry.value);
    return copy;
}

// --- CFDictionary --------------------------------------------------------------

CFTypeID CFDictionaryGetTypeID()
{
    return kCFTypeIDDictionary;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks)
{
    // The caller owns the result. Passing null for a callbacks struct selects bare pointers with
    // no ownership for that side.
    return new NSDictionary(keys, values, count, keyCallBacks, valueCallBacks);
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef dictionary)
{
    return dictionary->copy();
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks)
{
    auto dictionary = new NSMutableDictionary(keyCallBacks, valueCallBacks);
    // The capacity is a hint, not a limit. Zero and negative values are skipped, since a negative
    // one would become a huge size in the cast.
    if (capacity > 0)
        CFDictionaryAccess::reserve(dictionary, static_cast<size_t>(capacity));
    return dictionary;
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef dictionary)
{
    // The capacity argument is ignored; mutableCopy reserves room for the entries it copies.
    return dictionary->mutableCopy();
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
    return static_cast<CFIndex>(dictionary->count());
}

CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef dictionary, const void* key)
{
    // Keys are unique in the table, so the count can only be 0 or 1.
    return CFDictionaryContainsKey(dictionary, key) ? 1 : 0;
}

CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef dictionary, const void* value)
{
    // Visits the whole table, so the cost grows with the number of entries;
    // CFDictionaryContainsValue pays the same, as it asks for the full count.
    CFIndex count = 0;
    for (const auto& entry : dictionary->table().entries())
        if (entry.live && CFDictionaryAccess::valuesEqual(dictionary, entry.value, value))
            ++count;
    return count;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key)
{
    bool present = false;
    CFDictionaryAccess::value(dictionary, key, &present);
    return present;
}

Boolean CFDictionaryContainsValue(CFDictionaryRef dictionary, const void* value)
{
    return CFDictionaryGetCountOfValue(dictionary, value) > 0;
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    // Null can mean either a missing key or a stored null; CFDictionaryGetValueIfPresent tells
    // them apart.
    return CFDictionaryAccess::value(dictionary, key, nullptr);
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value)
{
    bool present = false;
    const void* found = CFDictionaryAccess::value(dictionary, key, &present);
    // For a missing key the caller's variable is left as it was. The out pointer may be null when
    // only presence matters.
    if (present && value)
        *value = found;
    return present;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values)
{
    // Counts live entries only, so the output has no gaps: live, dead, live fills positions 0 and
    // 1. Each array given needs room for CFDictionaryGetCount pointers, and either may be null.
    // The pointers are not retained for the caller.
    size_t i = 0;
    for (const auto& entry : dictionary->table().entries()) {
        if (!entry.live)
            continue;
        if (keys)
            keys[i] = entry.key;
        if (values)
            values[i] = entry.value;
        ++i;
    }
}

void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    // Add, set and replace differ in how they treat the key: add acts only if it is absent,
    // replace only if it is present, and set in both cases. With k at 1, adding 2 leaves 1 while
    // setting or replacing gives 2; with k absent, replacing does nothing.
    CFDictionaryAccess::add(dictionary, key, value);
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    CFDictionaryAccess::set(dictionary, key, value);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    CFDictionaryAccess::replace(dictionary, key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
{
    CFDictionaryAccess::remove(dictionary, key);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary)
{
    CFDictionaryAccess::removeAll(dictionary);
}

void CFDictionaryApplyFunction(CFDictionaryRef dictionary, CFDictionaryApplierFunction applier, void* context)
{
    const auto& entries = dictionary->table().entries();
    // Walks by index and reads the size again on each turn, because an iterator into a vector
    // would become invalid if the applier made it grow.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].live)
            applier(entries[i].key, entries[i].value, context);
}
