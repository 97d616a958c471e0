// CFArray functions over NSArray storage (NSArray.h).
//
// Ranges are checked with assertions, as the platform does (a bad range is a
// programming error, not an input error).
#pragma once

#include "Platform/CoreFoundation/NSArray.h"

using CFArrayApplierFunction = void (*)(const void* value, void* context);

CFTypeID CFArrayGetTypeID();

// All +1. nullptr callbacks = raw pointers, no retain or release, address equality.
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks);
CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef array);   // keeps the callbacks
// The capacity is a hint only (0 = unlimited).
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFArrayRef array);

CFIndex CFArrayGetCount(CFArrayRef array);
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);   // borrowed
void CFArrayGetValues(CFArrayRef array, CFRange range, const void** values);
Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value);
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value);   // kCFNotFound
CFIndex CFArrayGetLastIndexOfValue(CFArrayRef array, CFRange range, const void* value);   // kCFNotFound
CFIndex CFArrayGetCountOfValue(CFArrayRef array, CFRange range, const void* value);

void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value);
void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value);   // index may equal count
void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index);
void CFArrayRemoveAllValues(CFMutableArrayRef array);
// Replaces the range with newCount values (newValues may be nullptr when newCount is 0).
void CFArrayReplaceValues(CFMutableArrayRef array, CFRange range, const void** newValues, CFIndex newCount);
void CFArrayExchangeValuesAtIndices(CFMutableArrayRef array, CFIndex index1, CFIndex index2);
void CFArrayAppendArray(CFMutableArrayRef array, CFArrayRef otherArray, CFRange otherRange);
// Stable sort of the range.
void CFArraySortValues(CFMutableArrayRef array, CFRange range, CFComparatorFunction comparator, void* context);
// On a range sorted by `comparator`: the index of the first value not less than
// `value` (so its index when present, the insertion point when not).
CFIndex CFArrayBSearchValues(CFArrayRef array, CFRange range, const void* value, CFComparatorFunction comparator,
                             void* context);
void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier, void* context);
