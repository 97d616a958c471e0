/*
 * Keeps an ordered list of pointers in one vector, m_values, behind two interfaces: Objective-C
 * style methods and the CFArray functions. How a value is retained, released and compared depends
 * on the callback set each array copies at construction; the set for CF objects is the default.
 * Values enter through insertValues and replaceValues, which retain before they store, and leave
 * through replaceValues, removeMatching or the destructor, which release. Sorting and exchanging
 * only reorder the vector and touch no reference counts. The methods report a bad index by raising
 * NSException, while the CF functions assert their preconditions and reach the storage through
 * CFArrayAccess.
 */
#include "Platform/CoreFoundation/NSArray.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFCollectionSupport.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>

NS_DEFINE_CLASS(NSArray, NSObject, NS_METHOD(NSArray, "count", count), NS_METHOD(NSArray, "firstObject", firstObject),
                NS_METHOD(NSArray, "lastObject", lastObject), NS_METHOD(NSArray, "containsObject:", containsObject),
                NS_METHOD(NSArray, "isEqualToArray:", isEqualToArray),
                NS_METHOD(NSArray, "componentsJoinedByString:", componentsJoinedByString))
NS_DEFINE_CLASS(NSMutableArray, NSArray, NS_METHOD(NSMutableArray, "addObject:", addObject),
                NS_METHOD(NSMutableArray, "removeObject:", removeObject),
                NS_METHOD(NSMutableArray, "removeAllObjects", removeAllObjects))

extern const CFArrayCallBacks kCFTypeArrayCallBacks = {
    0,
    CFCollectionDetail::typeRetain,
    CFCollectionDetail::typeRelease,
    CFCollectionDetail::typeCopyDescription,
    CFCollectionDetail::typeEqual,
};

namespace {

// Stands in when the caller passes no callbacks: values are then bare pointers that are neither
// retained nor released and are equal only when they are the same pointer.
const CFArrayCallBacks kNoCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

// Gathers nullptr-terminated arguments; the first comes separately.
std::vector<const void*> collectArguments(const NSObject* first, va_list args)
{
    std::vector<const void*> values;
    // The first nil ends the list, so the result holds no nil and callers can store it without
    // checkObjects. A nil `first` gives an empty vector and reads no further argument.
    for (const NSObject* object = first; object; object = va_arg(args, const NSObject*))
        values.push_back(object);
    return values;
}

// Raises at the first nil, naming its position. It has to run before anything is stored, since
// insertValues itself accepts null.
void checkObjects(const char* method, const NSObject* const* objects, NSUInteger count)
{
    for (NSUInteger i = 0; i < count; ++i)
        if (!objects[i])
            NSException::raise(NSInvalidArgumentException,
                               "*** -[NSArray %s]: attempt to insert nil object from objects[%lu]", method, i);
}

NSComparisonResult sendCompare(SEL comparator, const void* a, const void* b)
{
    // The comparison method's result travels in the pointer that performSelector returns. Going
    // back through the signed intptr_t keeps negative results negative, which the `< 0` tests of
    // the sorts depend on.
    id result =
        static_cast<id>(const_cast<void*>(a))->performSelector(comparator, static_cast<id>(const_cast<void*>(b)));
    return static_cast<NSComparisonResult>(reinterpret_cast<intptr_t>(result));
}

// Drops the values that match. They are released only once the array no
// longer holds them, so a release that reaches back into the array is safe.
template <class Match>
void removeMatching(std::vector<const void*>& values, const CFArrayCallBacks& callBacks, Match matches)
{
    // Both lists keep the original order, and a value stored twice is dropped and released twice:
    // removing a from [a, b, a] keeps [b] and releases a two times. Every comparison is finished
    // before the first release.
    std::vector<const void*> kept, removed;
    for (const void* value : values)
        (matches(value) ? removed : kept).push_back(value);
    if (removed.empty())
        return;
    // After the swap `kept` holds the old contents, which are simply forgotten; the references
    // that must be given up are those in `removed`.
    values.swap(kept);
    if (callBacks.release)
        for (const void* value : removed)
            callBacks.release(nullptr, value);
}

}   // namespace

// Storage access for the CF functions below.
struct CFArrayAccess {
    // Gives direct, writable access that bypasses the callbacks. Use it to reserve, read or
    // reorder; adding or dropping a value here would upset its reference count.
    static std::vector<const void*>& values(NSArray* array) { return array->m_values; }
    static void insert(NSArray* array, NSUInteger index, const void* const* values, NSUInteger count)
    {
        array->insertValues(index, values, count);
    }
    // Covers removal and insertion too: a `count` of 0 removes the range, and a `length` of 0
    // inserts in front of `index`.
    static void replace(NSArray* array, NSUInteger index, NSUInteger length, const void* const* values,
                        NSUInteger count)
    {
        array->replaceValues(index, length, values, count);
    }
    static bool equal(const NSArray* array, const void* a, const void* b) { return array->valuesEqual(a, b); }
};

// --- NSArray -------------------------------------------------------------------

NSArray::NSArray(const CFArrayCallBacks* callBacks) : m_callBacks(callBacks ? *callBacks : kNoCallBacks) {}

// Arrays made without naming callbacks treat their values as CF objects, retaining them and
// comparing them by the type's equality.
NSArray::NSArray() : NSArray(&kCFTypeArrayCallBacks) {}

NSArray::NSArray(std::initializer_list<const NSObject*> objects) : NSArray(objects.begin(), objects.size()) {}

NSArray::NSArray(const NSObject* const* objects, NSUInteger count) : NSArray(&kCFTypeArrayCallBacks)
{
    // Checked before the insertion, so a nil raises while the array is still empty and its
    // destruction has nothing to release.
    checkObjects("initWithObjects:count:", objects, count);
    insertValues(0, reinterpret_cast<const void* const*>(objects), count);
}

// Takes the values as they are, null included, because with custom callbacks a null may be a
// legitimate value. Methods that promise nil-free contents check before they come here. A negative
// `count` makes an empty array.
NSArray::NSArray(const void* const* values, CFIndex count, const CFArrayCallBacks* callBacks) : NSArray(callBacks)
{
    insertValues(0, values, count > 0 ? static_cast<NSUInteger>(count) : 0);
}

// Gives back one reference for each stored entry, so a value that occurs twice is released twice,
// matching the retain made for each entry on insertion.
NSArray::~NSArray()
{
    if (m_callBacks.release)
        for (const void* value : m_values)
            m_callBacks.release(nullptr, value);
}

// Puts `count` values in front of `index`; an index equal to the size appends. The callers vouch
// for the index, by raising or asserting first.
void NSArray::insertValues(NSUInteger index, const void* const* values, NSUInteger count)
{
    assert(index <= m_values.size() && "insertion index within the array");
    // Works on a copy because the pointer to be stored is the one the retain callback returns,
    // which may differ from the one passed in, and because `values` may point into this array's
    // own storage.
    std::vector<const void*> incoming(values, values + count);
    if (m_callBacks.retain)
        for (const void*& value : incoming)
            value = m_callBacks.retain(nullptr, value);
    m_values.insert(m_values.begin() + static_cast<ptrdiff_t>(index), incoming.begin(), incoming.end());
}

// Swaps `length` values from `index` on for `count` new ones; the two numbers need not agree. With
// [a, b, c, d], index 1, length 2 and the single value x, b and c go to `outgoing`, the erase
// leaves [a, d], and the insertion gives [a, x, d].
void NSArray::replaceValues(NSUInteger index, NSUInteger length, const void* const* values, NSUInteger count)
{
    // Written as a subtraction because `index + length` could wrap around in unsigned arithmetic
    // and pass the test.
    assert(index <= m_values.size() && length <= m_values.size() - index && "replaced range within the array");
    // Retain the newcomers before letting the old values go: they may be the same.
    std::vector<const void*> incoming(values, values + count);
    if (m_callBacks.retain)
        for (const void*& value : incoming)
            value = m_callBacks.retain(nullptr, value);
    auto first = m_values.begin() + static_cast<ptrdiff_t>(index);
    std::vector<const void*> outgoing(first, first + static_cast<ptrdiff_t>(length));
    // The erase invalidates `first`; the iterator it returns marks the place where the new values
    // belong.
    first = m_values.erase(first, first + static_cast<ptrdiff_t>(length));
    m_values.insert(first, incoming.begin(), incoming.end());
    // Released last, when the vector is already in its final state, because a release can destroy
    // an object whose cleanup looks at this array again.
    if (m_callBacks.release)
        for (const void* value : outgoing)
            m_callBacks.release(nullptr, value);
}

// Identity is tried first, so the same pointer is equal to itself without a call. The callback
// never sees null: null equals only null.
bool NSArray::valuesEqual(const void* a, const void* b) const
{
    return a == b || (m_callBacks.equal && a && b && m_callBacks.equal(a, b));
}

NSArray* NSArray::array()
{
    return NSAutorelease(new NSArray);
}

// Goes through the checking constructor, so a nil object raises instead of giving an empty array.
NSArray* NSArray::arrayWithObject(const NSObject* object)
{
    return arrayWithObjects(&object, 1);
}

// The arguments must end with nil. A nil in the middle does not raise; it ends the list there, and
// what follows is ignored.
NSArray* NSArray::arrayWithObjects(const NSObject* first, ...)
{
    va_list args;
    va_start(args, first);
    std::vector<const void*> values = collectArguments(first, args);
    va_end(args);
    return NSAutorelease(new NSArray(values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

NSArray* NSArray::arrayWithObjects(std::initializer_list<const NSObject*> objects)
{
    return NSAutorelease(new NSArray(objects));
}

NSArray* NSArray::arrayWithObjects(const NSObject* const* objects, NSUInteger count)
{
    return NSAutorelease(new NSArray(objects, count));
}

// The copy uses the CF object callbacks whatever callbacks `other` has, so the values of `other`
// must be CF objects. A nil `other` gives an empty array.
NSArray* NSArray::arrayWithArray(const NSArray* other)
{
    if (!other)
        return array();
    return NSAutorelease(
        new NSArray(other->m_values.data(), static_cast<CFIndex>(other->count()), &kCFTypeArrayCallBacks));
}

id NSArray::objectAtIndex(NSUInteger index) const
{
    if (index >= m_values.size()) {
        // The empty array has a message of its own because the upper bound `size() - 1` would wrap
        // to a huge unsigned number.
        if (m_values.empty())
            NSException::raise(NSRangeException, "*** -[%s objectAtIndex:]: index %lu beyond bounds for empty array",
                               getClass()->name(), index);
        NSException::raise(NSRangeException, "*** -[%s objectAtIndex:]: index %lu beyond bounds [0 .. %lu]",
                           getClass()->name(), index, m_values.size() - 1);
    }
    // The cast assumes that the stored pointer is an object; an array created with other callbacks
    // may hold something else. The result is not retained.
    return static_cast<id>(const_cast<void*>(m_values[index]));
}

id NSArray::firstObject() const
{
    return m_values.empty() ? nullptr : static_cast<id>(const_cast<void*>(m_values.front()));
}

id NSArray::lastObject() const
{
    return m_values.empty() ? nullptr : static_cast<id>(const_cast<void*>(m_values.back()));
}

BOOL NSArray::containsObject(const NSObject* object) const
{
    return indexOfObject(object) != NSNotFound;
}

// Linear search by equality under the array's own callbacks, returning the lowest matching index.
// A nil `object` can match only a stored null.
NSUInteger NSArray::indexOfObject(const NSObject* object) const
{
    for (NSUInteger i = 0; i < m_values.size(); ++i)
        if (valuesEqual(m_values[i], object))
            return i;
    return NSNotFound;
}

// Compares addresses alone, so an equal but distinct object is not found.
NSUInteger NSArray::indexOfObjectIdenticalTo(const NSObject* object) const
{
    auto it = std::find(m_values.begin(), m_values.end(), object);
    return it == m_values.end() ? NSNotFound : static_cast<NSUInteger>(it - m_values.begin());
}

NSArray* NSArray::arrayByAddingObject(const NSObject* object) const
{
    // The error text always says objects[0], as the object is passed as a list of one.
    checkObjects("arrayByAddingObject:", &object, 1);
    std::vector<const void*> values = m_values;
    values.push_back(object);
    return NSAutorelease(new NSArray(values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

// The receiver's values come first, then those of `other`; a nil `other` just gives a copy of the
// receiver.
NSArray* NSArray::arrayByAddingObjectsFromArray(const NSArray* other) const
{
    std::vector<const void*> values = m_values;
    if (other)
        values.insert(values.end(), other->m_values.begin(), other->m_values.end());
    return NSAutorelease(new NSArray(values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

NSArray* NSArray::subarrayWithRange(NSRange range) const
{
    // Testing the location first keeps the subtraction from wrapping. For five values {3, 2}
    // passes, {3, 3} raises, and {5, 0} is valid and gives an empty array.
    if (range.location > m_values.size() || range.length > m_values.size() - range.location)
        NSException::raise(NSRangeException,
                           "*** -[%s subarrayWithRange:]: range {%lu, %lu} extends beyond bounds [0 .. %ld]",
                           getClass()->name(), range.location, range.length, static_cast<long>(m_values.size()) - 1);
    return NSAutorelease(
        new NSArray(m_values.data() + range.location, static_cast<CFIndex>(range.length), &kCFTypeArrayCallBacks));
}

// Sorts a copy of the pointers, leaving the receiver as it was. The sort is stable: values that
// compare as equal keep their order.
NSArray* NSArray::sortedArrayUsingSelector(SEL comparator) const
{
    std::vector<const void*> values = m_values;
    std::stable_sort(values.begin(), values.end(),
                     [comparator](const void* a, const void* b) { return sendCompare(comparator, a, b) < 0; });
    return NSAutorelease(new NSArray(values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

// Same as sortedArrayUsingSelector, but the order comes from a function that also gets `context`.
// A negative result places the first argument before the second; results must be consistent, as
// std::stable_sort requires a strict weak ordering.
NSArray* NSArray::sortedArrayUsingFunction(NSSortFunction comparator, void* context) const
{
    std::vector<const void*> values = m_values;
    std::stable_sort(values.begin(), values.end(), [comparator, context](const void* a, const void* b) {
        return comparator(static_cast<id>(const_cast<void*>(a)), static_cast<id>(const_cast<void*>(b)), context) < 0;
    });
    return NSAutorelease(new NSArray(values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

NSString* NSArray::componentsJoinedByString(const NSString* separator) const
{
    QString text;
    for (NSUInteger i = 0; i < m_values.size(); ++i) {
        // Written before each value but the first, so ["a", "b", "c"] joined by "-" gives "a-b-c".
        // A nil separator joins with nothing between.
        if (i > 0 && separator)
            text.append(separator->qString());
        auto object = static_cast<CFTypeRef>(m_values[i]);
        // Strings contribute their own text and other objects their description. A null value adds
        // no text, yet its separator is still written.
        if (auto string = dynamic_cast<const NSString*>(object)) {
            text.append(string->qString());
        } else if (object) {
            // copyDescription hands over a reference, hence the release once the text has been
            // taken.
            NSString* description = object->copyDescription();
            if (description) {
                text.append(description->qString());
                description->release();
            }
        }
    }
    return NSAutorelease(CFCollectionDetail::createString(std::move(text)));
}

BOOL NSArray::isEqualToArray(const NSArray* other) const
{
    if (!other)
        return NO;
    if (other == this)
        return YES;
    // Besides being a quick answer, equal counts are what makes it valid to index `other` with
    // this array's indexes in the loop.
    if (other->count() != count())
        return NO;
    // Order matters, and the comparison uses this array's callbacks, not those of `other`; with
    // different callback sets the answer can depend on which array is asked.
    for (NSUInteger i = 0; i < m_values.size(); ++i)
        if (!valuesEqual(m_values[i], other->m_values[i]))
            return NO;
    return YES;
}

void NSArray::makeObjectsPerformSelector(SEL selector) const
{
    makeObjectsPerformSelector(selector, nullptr);
}

void NSArray::makeObjectsPerformSelector(SEL selector, id argument) const
{
    // A snapshot, held for the walk: the messages may change or release the array's contents.
    auto snapshot = CFRef<CFArrayRef>::adopt(
        new NSArray(m_values.data(), static_cast<CFIndex>(m_values.size()), &kCFTypeArrayCallBacks));
    // Walks the snapshot and does not touch `this` again, so a message may even release the
    // receiver.
    for (id object : *snapshot.get())
        object->performSelector(selector, argument);
}

// Returning the same object with one more reference is enough because an immutable array cannot
// change afterwards. NSMutableArray::copy has to build a new one.
NSArray* NSArray::copy() const
{
    return NSRetain(const_cast<NSArray*>(this));
}

// The copy keeps the source's callbacks, so its values are retained and compared in the same way.
// The caller owns the result.
NSMutableArray* NSArray::mutableCopy() const
{
    auto copy = new NSMutableArray(&m_callBacks);
    copy->insertValues(0, m_values.data(), m_values.size());
    return copy;
}

BOOL NSArray::isEqual(const NSObject* other) const
{
    // The cast yields null for nil and for objects that are not arrays, so both compare as
    // unequal. Mutable and immutable arrays with equal contents are equal.
    auto array = dynamic_cast<const NSArray*>(other);
    return array && isEqualToArray(array);
}

// Equal arrays have equal counts, so this agrees with isEqual and stays cheap. All arrays of the
// same length share a hash, and a mutable array's hash changes as its length does.
NSUInteger NSArray::hash() const
{
    return count();
}

NSString* NSArray::copyDescription() const
{
    return CFCollectionDetail::createPlistDescription(this);
}

CFTypeID NSArray::cfTypeID() const
{
    return kCFTypeIDArray;
}

// --- NSMutableArray ------------------------------------------------------------

NSMutableArray* NSMutableArray::array()
{
    return NSAutorelease(new NSMutableArray);
}

NSMutableArray* NSMutableArray::arrayWithCapacity(NSUInteger capacity)
{
    auto array = new NSMutableArray;
    // Only reserves memory: the count stays 0 and the array can grow past `capacity`.
    array->m_values.reserve(capacity);
    return NSAutorelease(array);
}

NSMutableArray* NSMutableArray::arrayWithObject(const NSObject* object)
{
    auto array = new NSMutableArray;
    // Autoreleased before the object is added, so that if addObject raises on nil the pool still
    // frees the new array.
    NSAutorelease(array)->addObject(object);
    return array;
}

NSMutableArray* NSMutableArray::arrayWithObjects(const NSObject* first, ...)
{
    va_list args;
    va_start(args, first);
    std::vector<const void*> values = collectArguments(first, args);
    va_end(args);
    auto array = new NSMutableArray;
    // Needs no nil check, since collectArguments stops at the first nil.
    array->insertValues(0, values.data(), values.size());
    return NSAutorelease(array);
}

NSMutableArray* NSMutableArray::arrayWithObjects(std::initializer_list<const NSObject*> objects)
{
    return NSAutorelease(new NSMutableArray(objects));
}

NSMutableArray* NSMutableArray::arrayWithArray(const NSArray* other)
{
    auto array = new NSMutableArray;
    array->addObjectsFromArray(other);
    return NSAutorelease(array);
}

// Retains the object once per call; duplicates are allowed and count as separate entries.
void NSMutableArray::addObject(const NSObject* object)
{
    if (!object)
        NSException::raise(NSInvalidArgumentException, "*** -[NSMutableArray addObject:]: object cannot be nil");
    insertValues(m_values.size(), reinterpret_cast<const void* const*>(&object), 1);
}

void NSMutableArray::addObjectsFromArray(const NSArray* other)
{
    if (!other)
        return;
    // The list is copied first, so an array can be added to itself: [a, b] becomes [a, b, a, b].
    std::vector<const void*> values = CFArrayAccess::values(const_cast<NSArray*>(other));
    insertValues(m_values.size(), values.data(), values.size());
}

void NSMutableArray::insertObject(const NSObject* object, NSUInteger index)
{
    if (!object)
        NSException::raise(NSInvalidArgumentException,
                           "*** -[NSMutableArray insertObject:atIndex:]: object cannot be nil");
    // An index equal to the count is allowed and appends, which is why the message gives the count
    // itself as the upper bound.
    if (index > m_values.size())
        NSException::raise(NSRangeException,
                           "*** -[NSMutableArray insertObject:atIndex:]: index %lu beyond bounds [0 .. %lu]", index,
                           m_values.size());
    insertValues(index, reinterpret_cast<const void* const*>(&object), 1);
}

void NSMutableArray::removeObjectAtIndex(NSUInteger index)
{
    // The bound in the message is computed as a signed number, so an empty array reports -1
    // instead of a wrapped value.
    if (index >= m_values.size())
        NSException::raise(NSRangeException,
                           "*** -[NSMutableArray removeObjectAtIndex:]: index %lu beyond bounds [0 .. %ld]", index,
                           static_cast<long>(m_values.size()) - 1);
    replaceValues(index, 1, nullptr, 0);
}

// Removes every equal value, not just the first, and does nothing when there is none. `object` is
// read only during the comparisons, all of which precede the releases.
void NSMutableArray::removeObject(const NSObject* object)
{
    // Compare against a value we hold: the object may be released by the removal.
    removeMatching(m_values, m_callBacks, [&](const void* value) { return valuesEqual(value, object); });
}

// Matches by address alone; equal but distinct objects stay in the array.
void NSMutableArray::removeObjectIdenticalTo(const NSObject* object)
{
    removeMatching(m_values, m_callBacks, [&](const void* value) { return value == object; });
}

void NSMutableArray::removeLastObject()
{
    // Also protects the `size() - 1` below, which would wrap around for an empty array.
    if (m_values.empty())
        NSException::raise(NSRangeException,
                           "*** -[NSMutableArray removeLastObject]: cannot remove object from empty array");
    replaceValues(m_values.size() - 1, 1, nullptr, 0);
}

void NSMutableArray::removeAllObjects()
{
    // The values are released after the vector has been emptied, so code run by a release already
    // sees an empty array.
    replaceValues(0, m_values.size(), nullptr, 0);
}

void NSMutableArray::replaceObjectAtIndex(NSUInteger index, const NSObject* object)
{
    if (!object)
        NSException::raise(NSInvalidArgumentException,
                           "*** -[NSMutableArray replaceObjectAtIndex:withObject:]: object cannot be nil");
    if (index >= m_values.size())
        NSException::raise(NSRangeException,
                           "*** -[NSMutableArray replaceObjectAtIndex:withObject:]: index %lu beyond bounds [0 .. %ld]",
                           index, static_cast<long>(m_values.size()) - 1);
    // Replacing an object with itself works, because replaceValues retains the new value before
    // releasing the old one.
    replaceValues(index, 1, reinterpret_cast<const void* const*>(&object), 1);
}

// Both indexes must exist; when either is out of range the larger one is reported. Exchanging an
// index with itself changes nothing.
void NSMutableArray::exchangeObjectAtIndex(NSUInteger index, NSUInteger otherIndex)
{
    if (index >= m_values.size() || otherIndex >= m_values.size())
        NSException::raise(
            NSRangeException,
            "*** -[NSMutableArray exchangeObjectAtIndex:withObjectAtIndex:]: index %lu beyond bounds [0 .. %ld]",
            std::max(index, otherIndex), static_cast<long>(m_values.size()) - 1);
    std::swap(m_values[index], m_values[otherIndex]);
}

void NSMutableArray::sortUsingSelector(SEL comparator)
{
    // Sort a copy: a comparator that raises must not leave the array half sorted.
    std::vector<const void*> values = m_values;
    std::stable_sort(values.begin(), values.end(),
                     [comparator](const void* a, const void* b) { return sendCompare(comparator, a, b) < 0; });
    // The sorted copy holds the same pointers, so the references pass over without retains or
    // releases. This holds only if the comparator leaves the array's contents alone: the swap
    // would overwrite any value added or removed meanwhile.
    m_values.swap(values);
}

// Follows the same copy, sort and swap steps as sortUsingSelector, with the same demand on the
// comparator.
void NSMutableArray::sortUsingFunction(NSSortFunction comparator, void* context)
{
    std::vector<const void*> values = m_values;
    std::stable_sort(values.begin(), values.end(), [comparator, context](const void* a, const void* b) {
        return comparator(static_cast<id>(const_cast<void*>(a)), static_cast<id>(const_cast<void*>(b)), context) < 0;
    });
    m_values.swap(values);
}

void NSMutableArray::setArray(const NSArray* other)
{
    if (other == this)
        return;
    // A nil `other` counts as empty, so the call then removes everything.
    std::vector<const void*> values =
        other ? CFArrayAccess::values(const_cast<NSArray*>(other)) : std::vector<const void*>();
    // Values present in both the old and new contents survive, as they are retained again before
    // the old references are released.
    replaceValues(0, m_values.size(), values.data(), values.size());
}

NSArray* NSMutableArray::copy() const
{
    // Builds a separate array, so later changes to this one do not show in the copy. It keeps the
    // callbacks and any null values, and the caller owns it.
    return new NSArray(m_values.data(), static_cast<CFIndex>(m_values.size()), &m_callBacks);
}

// --- CFArray -------------------------------------------------------------------

namespace {

// Checks only by assertion, so in a build with NDEBUG nothing is tested and the caller's range
// must already be right. The casts to void keep such a build from warning about unused parameters.
void checkRange(CFArrayRef array, CFRange range)
{
    assert(range.location >= 0 && range.length >= 0 &&
           range.location + range.length <= static_cast<CFIndex>(array->count()) && "range within the array");
    (void)array;
    (void)range;
}

}   // namespace

CFTypeID CFArrayGetTypeID()
{
    return kCFTypeIDArray;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks* callBacks)
{
    // Null `callBacks` are allowed and make an array of bare pointers; the allocator is ignored.
    return new NSArray(values, count, callBacks);
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef array)
{
    // For an immutable array this is the same object with another reference; for a mutable one it
    // is a new array.
    return array->copy();
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks)
{
    auto array = new NSMutableArray(callBacks);
    // The capacity is a hint for reserving memory, not a limit on the count.
    if (capacity > 0)
        CFArrayAccess::values(array).reserve(static_cast<size_t>(capacity));
    return array;
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef array)
{
    return array->mutableCopy();
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
    return static_cast<CFIndex>(array->count());
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    assert(index >= 0 && index < CFArrayGetCount(array) && "index within the array");
    return array->valueAtIndex(static_cast<NSUInteger>(index));
}

// `values` must have room for range.length pointers. They are not retained and stay valid only as
// long as something else holds them.
void CFArrayGetValues(CFArrayRef array, CFRange range, const void** values)
{
    checkRange(array, range);
    for (CFIndex i = 0; i < range.length; ++i)
        values[i] = array->valueAtIndex(static_cast<NSUInteger>(range.location + i));
}

Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value)
{
    return CFArrayGetFirstIndexOfValue(array, range, value) != kCFNotFound;
}

// The result is an index into the whole array, not an offset into the range: looking for a in [a,
// b, a] within {1, 2} returns 2.
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value)
{
    checkRange(array, range);
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        if (CFArrayAccess::equal(array, array->valueAtIndex(static_cast<NSUInteger>(i)), value))
            return i;
    return kCFNotFound;
}

CFIndex CFArrayGetLastIndexOfValue(CFArrayRef array, CFRange range, const void* value)
{
    checkRange(array, range);
    // The signed index lets the loop end when the range starts at 0, since `i` then reaches -1. An
    // empty range starts below its location and is never entered.
    for (CFIndex i = range.location + range.length - 1; i >= range.location; --i)
        if (CFArrayAccess::equal(array, array->valueAtIndex(static_cast<NSUInteger>(i)), value))
            return i;
    return kCFNotFound;
}

CFIndex CFArrayGetCountOfValue(CFArrayRef array, CFRange range, const void* value)
{
    checkRange(array, range);
    CFIndex count = 0;
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        if (CFArrayAccess::equal(array, array->valueAtIndex(static_cast<NSUInteger>(i)), value))
            ++count;
    return count;
}

// Stores null as readily as any other value, unlike addObject, which raises.
void CFArrayAppendValue(CFMutableArrayRef array, const void* value)
{
    CFArrayAccess::insert(array, array->count(), &value, 1);
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value)
{
    assert(index >= 0 && index <= CFArrayGetCount(array) && "index within the array");
    CFArrayAccess::insert(array, static_cast<NSUInteger>(index), &value, 1);
}

void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value)
{
    assert(index >= 0 && index <= CFArrayGetCount(array) && "index within the array");
    auto at = static_cast<NSUInteger>(index);
    // An index equal to the count replaces nothing and so appends. With three values, index 1
    // exchanges one value and index 3 adds a fourth.
    CFArrayAccess::replace(array, at, at < array->count() ? 1 : 0, &value, 1);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index)
{
    assert(index >= 0 && index < CFArrayGetCount(array) && "index within the array");
    CFArrayAccess::replace(array, static_cast<NSUInteger>(index), 1, nullptr, 0);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array)
{
    CFArrayAccess::replace(array, 0, array->count(), nullptr, 0);
}

// The new count may differ from the range's length, so the array can grow or shrink; an empty
// range purely inserts, and a `newCount` of 0 or less purely removes.
void CFArrayReplaceValues(CFMutableArrayRef array, CFRange range, const void** newValues, CFIndex newCount)
{
    checkRange(array, range);
    CFArrayAccess::replace(array, static_cast<NSUInteger>(range.location), static_cast<NSUInteger>(range.length),
                           newValues, newCount > 0 ? static_cast<NSUInteger>(newCount) : 0);
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef array, CFIndex index1, CFIndex index2)
{
    assert(index1 >= 0 && index1 < CFArrayGetCount(array) && index2 >= 0 && index2 < CFArrayGetCount(array) &&
           "indices within the array");
    auto& values = CFArrayAccess::values(array);
    // Swaps the stored pointers directly; the array holds the same values as before, so no
    // callback is needed.
    std::swap(values[static_cast<size_t>(index1)], values[static_cast<size_t>(index2)]);
}

void CFArrayAppendArray(CFMutableArrayRef array, CFArrayRef otherArray, CFRange otherRange)
{
    checkRange(otherArray, otherRange);
    // Copied first: the other array may be this one.
    std::vector<const void*> values(static_cast<size_t>(otherRange.length));
    CFArrayGetValues(otherArray, otherRange, values.data());
    CFArrayAccess::insert(array, array->count(), values.data(), values.size());
}

void CFArraySortValues(CFMutableArrayRef array, CFRange range, CFComparatorFunction comparator, void* context)
{
    checkRange(array, range);
    auto& values = CFArrayAccess::values(array);
    // Sorts within the array's own storage, unlike the NSMutableArray sorts, and leaves values
    // outside the range in place. The comparator must not add or remove values, since that would
    // invalidate the iterators in use.
    auto first = values.begin() + range.location;
    std::stable_sort(first, first + range.length,
                     [comparator, context](const void* a, const void* b) { return comparator(a, b, context) < 0; });
}

// Finds the first position whose value is not less than `value`; the range must already be sorted
// by the same comparator. In [10, 20, 20, 30], 20 gives 1 and the absent 25 gives 3. If all are
// smaller the result is the end of the range, which may equal the count, so a caller must check
// the position before reading it.
CFIndex CFArrayBSearchValues(CFArrayRef array, CFRange range, const void* value, CFComparatorFunction comparator,
                             void* context)
{
    checkRange(array, range);
    CFIndex low = range.location;
    CFIndex high = range.location + range.length;
    while (low < high) {
        // Halving the distance avoids the overflow that `low + high` could cause.
        CFIndex middle = low + (high - low) / 2;
        // The array's value is the first argument and the sought one the second. An equal value
        // moves `high` down, which is what leads to the first of several equal values.
        if (comparator(array->valueAtIndex(static_cast<NSUInteger>(middle)), value, context) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier, void* context)
{
    checkRange(array, range);
    // Walks the live array, and the range was checked only once at the start, so the applier must
    // not shorten the array.
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        applier(array->valueAtIndex(static_cast<NSUInteger>(i)), context);
}
