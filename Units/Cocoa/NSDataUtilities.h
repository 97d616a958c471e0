// NSDataUtilities: the CoreFoundation view of data.
#pragma once

#include "Platform/CoreFoundation/NSData.h"

namespace NSDataUtilities {

// The receiver itself as its toll-free CoreFoundation type; not retained.
inline CFDataRef cfType(const NSData* self)
{
    return self;
}

}   // namespace NSDataUtilities
