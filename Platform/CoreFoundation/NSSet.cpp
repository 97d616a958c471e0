/*
 * Implements immutable and mutable sets over one hash table type, with the CFSet functions as thin
 * calls on the same objects. Each set copies its callbacks at construction; the raw operations
 * retain on insertion and release on removal through them, and the object methods add their nil
 * handling on top. The CF functions reach the raw operations through CFSetAccess and so skip those
 * checks. Walks over entries() test `live`, because the list can hold slots that are no longer
 * members.
 */
#include "Platform/CoreFoundation/NSSet.h"

#include "Platform/CoreFoundation/CFCollectionSupport.h"
#include "Platform/CoreFoundation/CFSet.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cstdarg>
#include <vector>

// The colon is part of a selector's name, so "member" would not find "member:". NSMutableSet
// registers just its additions and inherits these through the superclass walk.
NS_DEFINE_CLASS(NSSet, NSObject, NS_METHOD(NSSet, "count", count), NS_METHOD(NSSet, "containsObject:", containsObject),
                NS_METHOD(NSSet, "member:", member), NS_METHOD(NSSet, "allObjects", allObjects),
                NS_METHOD(NSSet, "anyObject", anyObject))
NS_DEFINE_CLASS(NSMutableSet, NSSet, NS_METHOD(NSMutableSet, "addObject:", addObject),
                NS_METHOD(NSMutableSet, "removeObject:", removeObject),
                NS_METHOD(NSMutableSet, "removeAllObjects", removeAllObjects))

extern const CFSetCallBacks kCFTypeSetCallBacks = {
    0,
    CFCollectionDetail::typeRetain,
    CFCollectionDetail::typeRelease,
    CFCollectionDetail::typeCopyDescription,
    CFCollectionDetail::typeEqual,
    CFCollectionDetail::typeHash,
};

namespace {

// Stands in when a caller passes null callbacks: values are then stored as bare pointers, neither
// retained nor released.
const CFSetCallBacks kNoCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};

// Raises at the first nil and names its index: for {a, nil, b} the message says objects[1].
void checkObjects(const NSObject* const* objects, NSUInteger count)
{
    for (NSUInteger i = 0; i < count; ++i)
        if (!objects[i])
            NSException::raise(NSInvalidArgumentException,
                               "*** -[NSSet initWithObjects:count:]: attempt to insert nil object from objects[%lu]",
                               i);
}

}   // namespace

// Gives the CF functions, and NSMutableSet::copy, a way to the raw operations of a plain NSSet.
struct CFSetAccess {
    static const void* member(const NSSet* s, const void* value, bool* present) { return s->rawMember(value, present); }
    static void add(NSSet* s, const void* value) { s->rawAdd(value); }
    static void set(NSSet* s, const void* value) { s->rawSet(value); }
    static void replace(NSSet* s, const void* value) { s->rawReplace(value); }
    static void remove(NSSet* s, const void* value) { s->rawRemove(value); }
    static void removeAll(NSSet* s) { s->rawRemoveAll(); }
    static void reserve(NSSet* s, size_t count) { s->m_table.reserve(count); }
};

// --- NSSet ---------------------------------------------------------------------

NSSet::NSSet(const CFSetCallBacks* callBacks)
    : m_callBacks(callBacks ? *callBacks : kNoCallBacks),
      m_table(m_callBacks.hash, m_callBacks.equal)
{
}

NSSet::NSSet() : NSSet(&kCFTypeSetCallBacks) {}

NSSet::NSSet(std::initializer_list<const NSObject*> objects) : NSSet(objects.begin(), objects.size()) {}

NSSet::NSSet(const NSObject* const* objects, NSUInteger count) : NSSet(&kCFTypeSetCallBacks)
{
    // The whole array is checked before anything is added, so a nil in the middle raises with no
    // member retained yet.
    checkObjects(objects, count);
    m_table.reserve(count);
    for (NSUInteger i = 0; i < count; ++i)
        rawAdd(objects[i]);
}

NSSet::NSSet(const void* const* values, CFIndex count, const CFSetCallBacks* callBacks) : NSSet(callBacks)
{
    // A negative count is treated as empty. Without this test, -1 would turn into a huge size_t in
    // the reserve.
    if (count > 0)
        m_table.reserve(static_cast<size_t>(count));
    for (CFIndex i = 0; i < count; ++i)
        rawAdd(values[i]);
}

NSSet::~NSSet()
{
    // Gives back the retain taken for each member. The callbacks are still usable here, since
    // members are destroyed after this body.
    rawRemoveAll();
}

// Returns the stored value, which may be a different pointer from the equal one passed in.
// `present` tells a stored null apart from no match, as both return null.
const void* NSSet::rawMember(const void* value, bool* present) const
{
    ptrdiff_t position = m_table.find(value);
    if (present)
        *present = position >= 0;
    return position >= 0 ? m_table.entry(position).key : nullptr;
}

// An equal member already in the set stays, and the new value is neither stored nor retained.
void NSSet::rawAdd(const void* value)
{
    if (m_table.find(value) >= 0)
        return;
    m_table.append(m_callBacks.retain ? m_callBacks.retain(nullptr, value) : value, nullptr);
}

// Unlike rawAdd, this lets the new value win when an equal one is present.
void NSSet::rawSet(const void* value)
{
    if (m_table.find(value) >= 0)
        rawReplace(value);
    else
        rawAdd(value);
}

// Does nothing if no equal member exists.
void NSSet::rawReplace(const void* value)
{
    ptrdiff_t position = m_table.find(value);
    if (position < 0)
        return;
    // The newcomer takes the old member's place; equal members hash alike.
    const void* stored = m_callBacks.retain ? m_callBacks.retain(nullptr, value) : value;
    // The new value is retained before the old one is released, so replacing a member with itself
    // cannot free it in between.
    const void* old = m_table.entry(position).key;
    m_table.entry(position).key = stored;
    if (m_callBacks.release)
        m_callBacks.release(nullptr, old);
}

void NSSet::rawRemove(const void* value)
{
    ptrdiff_t position = m_table.find(value);
    if (position < 0)
        return;
    const void* old = m_table.entry(position).key;
    // Erased before the release, because the release may run a dealloc that looks at this set
    // again and must not find the dying member.
    m_table.erase(position);
    if (m_callBacks.release)
        m_callBacks.release(nullptr, old);
}

void NSSet::rawRemoveAll()
{
    // The table is emptied first and the members released from this copy, so a dealloc that calls
    // back into the set sees it empty and cannot disturb the loop.
    std::vector<CFCollectionDetail::OrderedHashTable::Entry> entries = m_table.entries();
    m_table.clear();
    if (m_callBacks.release)
        for (const auto& entry : entries)
            if (entry.live)
                m_callBacks.release(nullptr, entry.key);
}

NSSet* NSSet::set()
{
    return NSAutorelease(new NSSet);
}

NSSet* NSSet::setWithObject(const NSObject* object)
{
    // A nil object raises, through checkObjects.
    return NSAutorelease(new NSSet(&object, 1));
}

// The list must end with nil, which stops the loop. A nil first argument gives an empty set.
NSSet* NSSet::setWithObjects(const NSObject* first, ...)
{
    std::vector<const NSObject*> objects;
    va_list args;
    va_start(args, first);
    for (const NSObject* object = first; object; object = va_arg(args, const NSObject*))
        objects.push_back(object);
    va_end(args);
    return NSAutorelease(new NSSet(objects.data(), objects.size()));
}

NSSet* NSSet::setWithObjects(std::initializer_list<const NSObject*> objects)
{
    return NSAutorelease(new NSSet(objects));
}

NSSet* NSSet::setWithArray(const NSArray* array)
{
    auto set = new NSSet;
    // A nil array gives an empty set. Of several equal objects, the first is kept.
    if (array)
        for (id object : *array)
            set->rawAdd(object);
    return NSAutorelease(set);
}

NSSet* NSSet::setWithSet(const NSSet* other)
{
    auto set = new NSSet;
    if (other)
        for (id object : *other)
            set->rawAdd(object);
    return NSAutorelease(set);
}

BOOL NSSet::containsObject(const NSObject* object) const
{
    return object && m_table.find(object) >= 0;
}

id NSSet::member(const NSObject* object) const
{
    if (!object)
        return nullptr;
    // The caller gets the set's own object, without a retain.
    return static_cast<id>(const_cast<void*>(rawMember(object, nullptr)));
}

id NSSet::anyObject() const
{
    // The emptiness test comes first, because begin() of an empty set must not be dereferenced.
    return count() ? *begin() : nullptr;
}

NSArray* NSSet::allObjects() const
{
    std::vector<const void*> values;
    values.reserve(count());
    for (const auto& entry : m_table.entries())
        if (entry.live)
            values.push_back(entry.key);
    // The array uses the CFType callbacks whatever callbacks the set has, so the members must be
    // objects.
    return NSAutorelease(new NSArray(values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

BOOL NSSet::isSubsetOfSet(const NSSet* other) const
{
    // A larger set cannot fit in a smaller one: 5 members against 3 is NO without a single lookup.
    // A nil `other` is NO even for an empty set.
    if (!other || other->count() < count())
        return NO;
    // Membership is decided by the other set's table, so its hash and equal callbacks apply.
    for (const auto& entry : m_table.entries())
        if (entry.live && other->m_table.find(entry.key) < 0)
            return NO;
    return YES;
}

BOOL NSSet::intersectsSet(const NSSet* other) const
{
    if (!other)
        return NO;
    for (const auto& entry : m_table.entries())
        if (entry.live && other->m_table.find(entry.key) >= 0)
            return YES;
    return NO;
}

BOOL NSSet::isEqualToSet(const NSSet* other) const
{
    // With equal counts and no duplicates, a subset test in one direction is enough: {a, b} inside
    // a set of two leaves no room for another member.
    return other && (other == this || (other->count() == count() && isSubsetOfSet(other)));
}

NSSet* NSSet::copy() const
{
    // An immutable set can share itself, so the copy is just one more reference that the caller
    // must release.
    return NSRetain(const_cast<NSSet*>(this));
}

NSMutableSet* NSSet::mutableCopy() const
{
    // Carries over this set's callbacks, so the copy retains and compares members as the original
    // does. The caller owns the result.
    auto copy = new NSMutableSet(&m_callBacks);
    copy->m_table.reserve(count());
    for (const auto& entry : m_table.entries())
        if (entry.live)
            copy->rawAdd(entry.key);
    return copy;
}

BOOL NSSet::isEqual(const NSObject* other) const
{
    // A nil or non-set argument makes the cast null, giving NO. A mutable set can equal an
    // immutable one.
    auto set = dynamic_cast<const NSSet*>(other);
    return set && isEqualToSet(set);
}

NSUInteger NSSet::hash() const
{
    // Equal sets have equal counts, as hashing requires. Sets of the same size collide, and a
    // mutable set's hash changes as members come and go.
    return count();
}

NSString* NSSet::copyDescription() const
{
    return CFCollectionDetail::createPlistDescription(this);
}

CFTypeID NSSet::cfTypeID() const
{
    return kCFTypeIDSet;
}

// --- NSMutableSet --------------------------------------------------------------

NSMutableSet* NSMutableSet::set()
{
    return NSAutorelease(new NSMutableSet);
}

NSMutableSet* NSMutableSet::setWithCapacity(NSUInteger capacity)
{
    auto set = new NSMutableSet;
    // Room set aside in advance; the new set is still empty.
    set->m_table.reserve(capacity);
    return NSAutorelease(set);
}

NSMutableSet* NSMutableSet::setWithArray(const NSArray* array)
{
    auto set = new NSMutableSet;
    set->addObjectsFromArray(array);
    return NSAutorelease(set);
}

NSMutableSet* NSMutableSet::setWithSet(const NSSet* other)
{
    auto set = new NSMutableSet;
    set->unionSet(other);
    return NSAutorelease(set);
}

void NSMutableSet::addObject(const NSObject* object)
{
    // Adding nil raises, whereas removeObject ignores it.
    if (!object)
        NSException::raise(NSInvalidArgumentException, "*** -[NSMutableSet addObject:]: object cannot be nil");
    rawAdd(object);
}

void NSMutableSet::addObjectsFromArray(const NSArray* array)
{
    if (array)
        for (id object : *array)
            rawAdd(object);
}

void NSMutableSet::removeObject(const NSObject* object)
{
    if (object)
        rawRemove(object);
}

void NSMutableSet::removeAllObjects()
{
    rawRemoveAll();
}

void NSMutableSet::unionSet(const NSSet* other)
{
    // Joining a set with itself changes nothing, and the early return avoids adding to the table
    // being walked.
    if (!other || other == this)
        return;
    for (id object : *other)
        rawAdd(object);
}

void NSMutableSet::minusSet(const NSSet* other)
{
    if (!other)
        return;
    // Walking the set while removing from it would upset the iteration, so subtracting a set from
    // itself becomes a plain clear.
    if (other == this) {
        rawRemoveAll();
        return;
    }
    for (id object : *other)
        rawRemove(object);
}

void NSMutableSet::intersectSet(const NSSet* other)
{
    if (other == this)
        return;
    // Members to drop are gathered first, so the table is not changed during the walk. They are
    // not retained: the set's own reference keeps each one alive until its turn in rawRemove. A
    // nil `other` empties the set.
    std::vector<const void*> gone;
    for (const auto& entry : m_table.entries())
        if (entry.live && (!other || !other->containsObject(static_cast<CFTypeRef>(entry.key))))
            gone.push_back(entry.key);
    for (const void* value : gone)
        rawRemove(value);
}

void NSMutableSet::setSet(const NSSet* other)
{
    if (other == this)
        return;
    // This set may hold the last reference to `other` as one of its members, and clearing would
    // then free it before unionSet reads it.
    auto keep = CFRef<CFSetRef>::retain(other);
    rawRemoveAll();
    // unionSet ignores nil, so a nil `other` leaves the set empty.
    unionSet(other);
}

NSSet* NSMutableSet::copy() const
{
    // The contents can still change here, so the copy must be a separate NSSet rather than another
    // reference. It keeps the same callbacks and retains the members through them.
    auto copy = new NSSet(nullptr, 0, &m_callBacks);
    CFSetAccess::reserve(copy, count());
    for (const auto& entry : m_table.entries())
        if (entry.live)
            CFSetAccess::add(copy, entry.key);
    return copy;
}

// --- CFSet ---------------------------------------------------------------------

CFTypeID CFSetGetTypeID()
{
    return kCFTypeIDSet;
}

CFSetRef CFSetCreate(CFAllocatorRef, const void** values, CFIndex count, const CFSetCallBacks* callBacks)
{
    return new NSSet(values, count, callBacks);
}

CFSetRef CFSetCreateCopy(CFAllocatorRef, CFSetRef set)
{
    return set->copy();
}

CFMutableSetRef CFSetCreateMutable(CFAllocatorRef, CFIndex capacity, const CFSetCallBacks* callBacks)
{
    auto set = new NSMutableSet(callBacks);
    // The capacity is a hint and sets no upper limit; zero or a negative number reserves nothing.
    if (capacity > 0)
        CFSetAccess::reserve(set, static_cast<size_t>(capacity));
    return set;
}

// The capacity argument is ignored, since mutableCopy reserves room for the current members.
CFMutableSetRef CFSetCreateMutableCopy(CFAllocatorRef, CFIndex, CFSetRef set)
{
    return set->mutableCopy();
}

CFIndex CFSetGetCount(CFSetRef set)
{
    return static_cast<CFIndex>(set->count());
}

CFIndex CFSetGetCountOfValue(CFSetRef set, const void* value)
{
    // Members are distinct, so a value occurs once or not at all.
    return CFSetContainsValue(set, value) ? 1 : 0;
}

Boolean CFSetContainsValue(CFSetRef set, const void* value)
{
    bool present = false;
    CFSetAccess::member(set, value, &present);
    return present;
}

const void* CFSetGetValue(CFSetRef set, const void* value)
{
    // Null can mean either no match or a stored null; CFSetGetValueIfPresent tells them apart.
    return CFSetAccess::member(set, value, nullptr);
}

Boolean CFSetGetValueIfPresent(CFSetRef set, const void* candidate, const void** value)
{
    bool present = false;
    const void* found = CFSetAccess::member(set, candidate, &present);
    // When there is no match, *value is left as the caller set it.
    if (present && value)
        *value = found;
    return present;
}

// The caller's array needs room for CFSetGetCount values. They are written without gaps, because i
// advances only for live entries, and they are not retained for the caller.
void CFSetGetValues(CFSetRef set, const void** values)
{
    size_t i = 0;
    for (const auto& entry : set->table().entries())
        if (entry.live)
            values[i++] = entry.key;
}

// Keeps an equal member that is already there. CFSetReplaceValue acts only when one is there, and
// CFSetSetValue stores the value in both cases.
void CFSetAddValue(CFMutableSetRef set, const void* value)
{
    CFSetAccess::add(set, value);
}

void CFSetReplaceValue(CFMutableSetRef set, const void* value)
{
    CFSetAccess::replace(set, value);
}

void CFSetSetValue(CFMutableSetRef set, const void* value)
{
    CFSetAccess::set(set, value);
}

void CFSetRemoveValue(CFMutableSetRef set, const void* value)
{
    CFSetAccess::remove(set, value);
}

void CFSetRemoveAllValues(CFMutableSetRef set)
{
    CFSetAccess::removeAll(set);
}

void CFSetApplyFunction(CFSetRef set, CFSetApplierFunction applier, void* context)
{
    const auto& entries = set->table().entries();
    // Goes by index and reads the size again on each step, so the loop holds no iterator across
    // the call to applier.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].live)
            applier(entries[i].key, context);
}
