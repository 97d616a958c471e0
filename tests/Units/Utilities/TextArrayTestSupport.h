// Reading back the arrays of strings the utilities return.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <string>
#include <vector>

// The array's elements as UTF-8 texts; {"(nil)"} for nil. Releases the array.
inline std::vector<std::string> take(CFArrayRef array)
{
    if (!array)
        return {"(nil)"};
    std::vector<std::string> texts;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        texts.push_back(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))->UTF8String());
    CFRelease(array);
    return texts;
}
