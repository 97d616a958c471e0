// NSDictionaryUtilities: key tests and the CoreFoundation view.
#pragma once

#include "Platform/CoreFoundation/NSDictionary.h"

namespace NSDictionaryUtilities {

// objectForKey: gives a value. False for a nil dictionary or key.
bool containsKey(const NSDictionary* self, const NSObject* key);

// The receiver itself as its toll-free CoreFoundation type; not retained.
inline CFDictionaryRef cfType(const NSDictionary* self)
{
    return self;
}

}   // namespace NSDictionaryUtilities
