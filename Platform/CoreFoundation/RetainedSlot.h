// Setters of owned members and globals, the two ways CFRef holds a reference:
// assignRetained takes a reference of its own (the caller keeps theirs),
// assignAdopted takes over the caller's +1. Either stores the new value
// before it releases the old, so storing the object a slot already holds is
// safe, also when that is the object's last reference elsewhere.
#pragma once

#include "Platform/CoreFoundation/NSString.h"

#include <utility>

template <class T, class U>
void assignRetained(T*& slot, U* value)
{
    T* old = std::exchange(slot, NSRetain(value));
    NSRelease(old);
}

// `value` is owned (+1) or nil; the slot owns it now.
template <class T, class U>
void assignAdopted(T*& slot, U* value)
{
    T* old = std::exchange(slot, value);
    NSRelease(old);
}

template <class T>
void releaseSlot(T*& slot)
{
    NSRelease(std::exchange(slot, nullptr));
}

// A copy of the string (a mutable one cannot change under the holder); nil
// stays nil, or becomes "" with `emptyForNil`.
inline void assignCopied(NSString*& slot, const NSString* value, bool emptyForNil = false)
{
    assignAdopted(slot, value ? value->copy() : emptyForNil ? NSString::string()->copy() : nullptr);
}
