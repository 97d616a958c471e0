/*
 * Converts between NSNumber and 64-bit unsigned integers; a nil number reads as 0, just like a
 * stored zero.
 */
#include "Units/Cocoa/NSNumberUtilities.h"

namespace NSNumberUtilities {

UInt64 uint64Value(const NSNumber* self)
{
    return self ? self->unsignedLongLongValue() : 0;
}

NSNumber* numberWithUInt64(UInt64 value)
{
    return NSNumber::numberWithUnsignedLongLong(value);
}

}   // namespace NSNumberUtilities
