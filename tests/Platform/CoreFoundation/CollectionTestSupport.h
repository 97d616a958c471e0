// Helpers the collection tests share.
#pragma once

#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSObject.h"

#include <string>

namespace collection_test {

inline NSNumber* num(int value)
{
    return NSNumber::numberWithInt(value);
}

// The name of the NSException the body raises; "nothing raised" when it returns.
template <class F>
std::string raisedName(F&& body)
{
    try {
        body();
    } catch (const NSException& e) {
        return e.name();
    }
    return "nothing raised";
}

} // namespace collection_test
