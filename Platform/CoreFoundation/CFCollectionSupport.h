// Pieces the collection types share: the CF-object callbacks behind the
// kCFType...CallBacks tables, and the old-style property list descriptions.
// Private to the framework.
// Included only from: Platform/CoreFoundation
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <QString>

namespace CFCollectionDetail {

const void* typeRetain(CFAllocatorRef allocator, const void* value);
void typeRelease(CFAllocatorRef allocator, const void* value);
CFStringRef typeCopyDescription(const void* value);
Boolean typeEqual(const void* a, const void* b);
CFHashCode typeHash(const void* value);

// Appends an object's description in old-style property list form at the given
// nesting level: collections over several lines, strings quoted when needed.
void appendPlistDescription(QString& out, const NSObject* object, int level);
// A raw container value: the plist form for CF objects (type callbacks), the
// callback's text for others, its address without one.
void appendValueDescription(QString& out, const void* value, CFStringRef (*copyDescription)(const void*), int level);
void appendIndent(QString& out, int level);   // four spaces a level
// The object's whole description in that form (+1): a collection's copyDescription.
NSString* createPlistDescription(const NSObject* object);

// Wraps the finished text (+1).
NSString* createString(QString text);

}   // namespace CFCollectionDetail
