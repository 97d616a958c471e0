// CocoaUtilities: extension routines for the Cocoa classes, grouped by the
// class they extend (free functions taking the receiver first).
//
// This file holds only the services the foundation library stands on (the
// cocoa_core target): the shared autorelease-pool brackets, the CoreFoundation
// view of an array, one file attribute of a path and the removal of a suffix.
// Every other group has a header of its own name beside this one
// (NSStringUtilities.h, NSStringPathUtilities.h, NSArrayUtilities.h, ...), and
// reopens the namespace where it extends a group begun here. Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

namespace CocoaUtilities {

// The process-wide shared pool: the outermost OpenPool creates it, the
// matching outermost ClosePool releases it; inner calls only count.
// ClosePool without an open pool does nothing.
void OpenPool();
void ClosePool();
bool IsPoolOpen();

// The pool-variable brackets create nothing: OpenPool stores nil, ClosePool
// releases only a pool that is not nil. Objects autoreleased between them
// stay in the pool that is current on the thread.
void OpenPool(NSAutoreleasePool*& pool);
void ClosePool(NSAutoreleasePool* pool);

}   // namespace CocoaUtilities

namespace NSArrayUtilities {

// The receiver itself as its toll-free CoreFoundation type; not retained.
inline CFArrayRef cfType(const NSArray* array)
{
    return array;
}

}   // namespace NSArrayUtilities

namespace NSStringPathUtilities {

// The attributes of the item at the path (attributesOfItemAtPath:, links not
// followed), autoreleased; nil when they cannot be read.
NSDictionary* fileAttributes(const NSString* path);
// The entry under the key (NSFileModificationDate, ...); nil when the
// attributes or the entry are missing. Not retained.
id fileAttribute(const NSString* path, const NSString* key);

}   // namespace NSStringPathUtilities

namespace NSStringUtilities {

// The receiver without one trailing occurrence of the suffix (autoreleased),
// else the receiver itself. nil stays nil.
NSString* stringByTrimmingSuffix(const NSString* string, const NSString* suffix);

}   // namespace NSStringUtilities
