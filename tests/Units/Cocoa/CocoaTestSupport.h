// Small helpers of the Cocoa extension tests.
#pragma once

#include "Platform/CoreFoundation/NSString.h"

#include <string>

namespace CocoaTestSupport {

// An autoreleased string of UTF-8 text.
inline NSString* Str(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// The string's UTF-8 text; "(nil)" for nil, so a missing answer shows in a failure.
inline std::string text(const NSString* string)
{
    return string ? string->UTF8String() : "(nil)";
}

}   // namespace CocoaTestSupport
