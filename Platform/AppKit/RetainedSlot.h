// Setters of retained and copied members: the new object is retained (or a
// copy of the string made) before the old one is released, so setting the
// object a member already holds is safe. Platform/AppKit only.
#pragma once

#include "Platform/CoreFoundation/NSString.h"

template <class T, class U>
void assignRetained(T*& slot, U* value)
{
    if (slot == value)
        return;
    NSRetain(value);
    NSRelease(slot);
    slot = value;
}

// A copy of the string; nil stays nil, or becomes "" with `emptyForNil`.
inline void assignCopied(NSString*& slot, const NSString* value, bool emptyForNil = false)
{
    NSString* copy = value ? NSRetain(NSString::stringWithString(value))
        : emptyForNil      ? NSRetain(NSString::string())
                           : nullptr;
    NSRelease(slot);
    slot = copy;
}
