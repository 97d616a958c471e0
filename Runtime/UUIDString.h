// The text of a new UUID: the identity of a bundle, of a parameter and the
// name of a style sheet.
#pragma once

#include "Platform/CoreFoundation/CFUUID.h"
#include "Platform/CoreFoundation/NSString.h"

namespace RuntimeDetail {

// Autoreleased.
inline NSString* newUUIDString()
{
    auto uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(nullptr));
    auto text = CFRef<CFStringRef>::adopt(CFUUIDCreateString(nullptr, uuid));
    return NSString::stringWithString(text);
}

}   // namespace RuntimeDetail
