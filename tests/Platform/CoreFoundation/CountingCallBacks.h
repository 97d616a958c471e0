// Callback tables for the CF container tests that count what the container
// asks of its values. Values are pointers into `kSlots`; two different slots
// holding the same number count as equal, so equality by callback and by
// address can be told apart.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFSet.h"

namespace CountingCallBacks {

struct Counts {
    int retains = 0;
    int releases = 0;
};

// One set of counts for keys (and array/set values), one for dictionary values.
inline Counts g_keys;
inline Counts g_values;

inline void reset()
{
    g_keys = {};
    g_values = {};
}

// kSlots[i] holds i % 10: slot 3 and slot 13 are equal by callback, not by address.
inline const int kSlots[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
inline const void* slot(int i)
{
    return &kSlots[i];
}
inline int numberAt(const void* value)
{
    return *static_cast<const int*>(value);
}

inline const void* retainKey(CFAllocatorRef, const void* value)
{
    ++g_keys.retains;
    return value;
}
inline void releaseKey(CFAllocatorRef, const void*)
{
    ++g_keys.releases;
}
inline const void* retainValue(CFAllocatorRef, const void* value)
{
    ++g_values.retains;
    return value;
}
inline void releaseValue(CFAllocatorRef, const void*)
{
    ++g_values.releases;
}
inline Boolean equal(const void* a, const void* b)
{
    return numberAt(a) == numberAt(b);
}
inline CFHashCode hash(const void* value)
{
    return static_cast<CFHashCode>(numberAt(value));
}
inline CFComparisonResult compare(const void* a, const void* b, void*)
{
    int x = numberAt(a), y = numberAt(b);
    return x < y ? kCFCompareLessThan : x > y ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

inline const CFArrayCallBacks kArray = {0, retainKey, releaseKey, nullptr, equal};
inline const CFSetCallBacks kSet = {0, retainKey, releaseKey, nullptr, equal, hash};
inline const CFDictionaryKeyCallBacks kKeys = {0, retainKey, releaseKey, nullptr, equal, hash};
inline const CFDictionaryValueCallBacks kValues = {0, retainValue, releaseValue, nullptr, equal};

}   // namespace CountingCallBacks
