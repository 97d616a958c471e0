// Helpers the collection tests share.
#pragma once

#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSObject.h"

#include <string>
#include <vector>

namespace CollectionTestSupport {

inline NSNumber* num(int value)
{
    return NSNumber::numberWithInt(value);
}

// The int values of a collection of NSNumbers, in the order it walks them.
template <class Collection>
std::vector<int> intsIn(const Collection* collection)
{
    std::vector<int> numbers;
    for (id object : *collection)
        numbers.push_back(static_cast<NSNumber*>(object)->intValue());
    return numbers;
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

}   // namespace CollectionTestSupport
