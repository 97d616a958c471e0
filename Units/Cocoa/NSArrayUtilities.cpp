/*
 * Adds lookups and comparisons to arrays, and in-place editing to mutable ones. Equality comes
 * from containsObject in some functions and from a caller's comparator, answering NSOrderedSame,
 * in others.
 */
#include "Units/Cocoa/NSArrayUtilities.h"

namespace NSArrayUtilities {

id firstObject(const NSArray* self)
{
    return self->objectAtIndex(0);
}

NSMutableArray* arrayWithDifferencesFromArray(const NSArray* self, const NSArray* other)
{
    NSMutableArray* result = nullptr;
    for (id object : *self) {
        if (other && other->containsObject(object))
            continue;
        // The array is made on the first difference, which is why no difference gives nil.
        if (!result)
            result = NSMutableArray::array();
        result->addObject(object);
    }
    return result;
}

SInt32 countOfObject(const NSArray* self, id object, NSSortFunction comparator, void* context)
{
    SInt32 count = 0;
    for (id element : *self) {
        if (comparator(element, object, context) == NSOrderedSame)
            ++count;
    }
    return count;
}

}   // namespace NSArrayUtilities

namespace NSMutableArrayUtilities {

void moveObjectAtIndex(NSMutableArray* self, UInt32 from, UInt32 to)
{
    const NSUInteger count = self->count();
    if (from >= count || to > count)
        NSException::raise(NSRangeException, "moveObjectAtIndex:toIndex: index %u or %u beyond bounds [0 .. %lu]", from,
                           to, count);
    // The array's reference may be the last one, so the object is held across its removal.
    id object = NSRetain(self->objectAtIndex(from));
    self->removeObjectAtIndex(from);
    // Removal shifts later elements down by one. Moving A in A B C D from 0 to 3 inserts at 2 and
    // gives B C A D, with A still before D.
    self->insertObject(object, to > from ? to - 1 : to);
    object->release();
}

void removeFirstObject(NSMutableArray* self)
{
    self->removeObjectAtIndex(0);
}

void addUniqueObject(NSMutableArray* self, const NSObject* object)
{
    if (!self->containsObject(object))
        self->addObject(object);
}

void sortUsingLocalizedCaseInsensitiveCompare(NSMutableArray* self)
{
    if (self->count() > 0)
        self->sortUsingSelector(sel_registerName("localizedCaseInsensitiveCompare:"));
}

void addType(NSMutableArray* self, CFTypeRef object)
{
    self->addObject(object);
}

void removeDuplicateObjectsWithComparator(NSMutableArray* self, NSSortFunction comparator, void* context)
{
    // The count is read anew on each pass because elements go away. After a removal the index
    // stays, since the next element has moved into it: in A B A C the second A goes and C is then
    // checked at index 2.
    for (NSUInteger later = 1; later < self->count();) {
        bool duplicate = false;
        for (NSUInteger earlier = 0; earlier < later && !duplicate; ++earlier)
            duplicate = comparator(self->objectAtIndex(later), self->objectAtIndex(earlier), context) == NSOrderedSame;
        if (duplicate)
            self->removeObjectAtIndex(later);
        else
            ++later;
    }
}

}   // namespace NSMutableArrayUtilities
