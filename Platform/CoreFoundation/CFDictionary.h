// CFDictionary functions over NSDictionary storage (NSDictionary.h).
#pragma once

#include "Platform/CoreFoundation/NSDictionary.h"

using CFDictionaryApplierFunction = void (*)(const void* key, const void* value, void* context);

// Compare it with an object's CFGetTypeID before casting a CFTypeRef to a dictionary.
CFTypeID CFDictionaryGetTypeID();

// All +1. nullptr callbacks = raw pointers.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
// Because the callbacks carry over, a copy of a raw-pointer dictionary still compares its keys by
// address.
CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef dictionary);   // keeps the callbacks
// The capacity is a hint only (0 = unlimited).
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
// The source comes last here, after the capacity, unlike in CFDictionaryCreateCopy.
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                     CFDictionaryRef dictionary);

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef dictionary, const void* key);   // 0 or 1
// May exceed 1, since several keys can hold equal values.
CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef dictionary, const void* value);
Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key);
Boolean CFDictionaryContainsValue(CFDictionaryRef dictionary, const void* value);
// With raw-pointer values a stored nullptr looks the same as an absent key;
// CFDictionaryGetValueIfPresent tells them apart. Retain a CF value that must outlive its entry.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);   // borrowed; nullptr when absent
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value);
// Fills either array (may be nullptr) in insertion order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values);

// If the key already holds 1, adding 2 leaves 1, while setting or replacing gives 2. If the key is
// absent, adding or setting 2 stores it and replacing does nothing.
void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);   // only when absent
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);   // add or replace
void CFDictionaryReplaceValue(CFMutableDictionaryRef dictionary, const void* key,
                              const void* value);   // only when present
// A value borrowed earlier from CFDictionaryGetValue may be freed by this call unless the caller
// retained it.
void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key);
void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary);
// In insertion order.
void CFDictionaryApplyFunction(CFDictionaryRef dictionary, CFDictionaryApplierFunction applier, void* context);
