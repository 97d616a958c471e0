// CFSet functions over NSSet storage (NSSet.h).
#pragma once

#include "Platform/CoreFoundation/NSSet.h"

using CFSetApplierFunction = void (*)(const void* value, void* context);

CFTypeID CFSetGetTypeID();

// All +1. nullptr callbacks = raw pointers.
CFSetRef CFSetCreate(CFAllocatorRef allocator, const void** values, CFIndex count, const CFSetCallBacks* callBacks);
CFSetRef CFSetCreateCopy(CFAllocatorRef allocator, CFSetRef set);   // keeps the callbacks
// The capacity is a hint only (0 = unlimited).
CFMutableSetRef CFSetCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFSetCallBacks* callBacks);
CFMutableSetRef CFSetCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFSetRef set);

CFIndex CFSetGetCount(CFSetRef set);
CFIndex CFSetGetCountOfValue(CFSetRef set, const void* value);   // 0 or 1
Boolean CFSetContainsValue(CFSetRef set, const void* value);
const void* CFSetGetValue(CFSetRef set, const void* value);   // the stored equal member (borrowed), or nullptr
Boolean CFSetGetValueIfPresent(CFSetRef set, const void* candidate, const void** value);
void CFSetGetValues(CFSetRef set, const void** values);   // in insertion order

void CFSetAddValue(CFMutableSetRef set, const void* value);   // only when absent
void CFSetReplaceValue(CFMutableSetRef set, const void* value);   // only when present
void CFSetSetValue(CFMutableSetRef set, const void* value);   // add, or replace the equal member
void CFSetRemoveValue(CFMutableSetRef set, const void* value);
void CFSetRemoveAllValues(CFMutableSetRef set);
void CFSetApplyFunction(CFSetRef set, CFSetApplierFunction applier, void* context);   // in insertion order
