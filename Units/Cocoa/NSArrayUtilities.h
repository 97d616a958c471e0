// NSArrayUtilities and NSMutableArrayUtilities: element access, differences,
// counting, reordering and de-duplication. The cfType of NSArray is in
// CocoaUtilities.h (the foundation library uses it).
//
// Indexes are those the array has: an index past the end raises the
// platform's NSRangeException, as objectAtIndex: does.
#pragma once

#include "Units/Cocoa/CocoaUtilities.h"

namespace NSArrayUtilities {

// Element 0 (the extension replaces the platform's firstObject): an empty
// array raises NSRangeException.
id firstObject(const NSArray* self);
// The receiver's objects that `other` does not contain, in the receiver's
// order (autoreleased); nil, not an empty array, when there are none. A nil
// `other` contains nothing.
NSMutableArray* arrayWithDifferencesFromArray(const NSArray* self, const NSArray* other);
// How many elements the comparator finds the same as `object` (answer 0);
// it gets (element, object, context), element by element in order.
SInt32 countOfObject(const NSArray* self, id object, NSSortFunction comparator, void* context);

}   // namespace NSArrayUtilities

namespace NSMutableArrayUtilities {

// Moves the object at `from` to the drop position `to`, counted in the array
// before the move (so `to` may equal the count). The object keeps its
// references. Both indexes are checked before anything changes.
void moveObjectAtIndex(NSMutableArray* self, UInt32 from, UInt32 to);
// removeObjectAtIndex: 0; an empty array raises NSRangeException.
void removeFirstObject(NSMutableArray* self);
// Appends the object unless containsObject: finds it.
void addUniqueObject(NSMutableArray* self, const NSObject* object);
// sortUsingSelector: localizedCaseInsensitiveCompare: (stable); the elements are strings.
void sortUsingLocalizedCaseInsensitiveCompare(NSMutableArray* self);
// Appends the CoreFoundation object as an object (addObject:).
void addType(NSMutableArray* self, CFTypeRef object);
// Keeps the first of every run of elements that the comparator finds the
// same (answer 0 for (later, earlier, context)) and removes the later ones,
// so each value stays once, where it first stood.
void removeDuplicateObjectsWithComparator(NSMutableArray* self, NSSortFunction comparator, void* context);

}   // namespace NSMutableArrayUtilities
