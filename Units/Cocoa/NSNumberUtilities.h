// NSNumberUtilities: 64-bit unsigned values and the CoreFoundation view.
#pragma once

#include "Platform/CoreFoundation/NSNumber.h"

namespace NSNumberUtilities {

// unsignedLongLongValue.
UInt64 uint64Value(const NSNumber* self);
// numberWithUnsignedLongLong: (autoreleased).
NSNumber* numberWithUInt64(UInt64 value);

// The receiver itself as its toll-free CoreFoundation type; not retained.
inline CFNumberRef cfType(const NSNumber* self)
{
    return self;
}

}   // namespace NSNumberUtilities
