// References for the tests of the file utilities.
#pragma once

#include "Platform/CoreFoundation/NSString.h"
#include "Units/Utilities/FSUtilities.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

// The item at `path`, which must exist (the test fails otherwise).
inline FSRef refOf(const std::string& path)
{
    FSRef ref;
    EXPECT_TRUE(FSUtilities::FSGetPathRef(CFStringRef(NSString::stringWithUTF8String(path.c_str())), ref)) << path;
    return ref;
}

// "(nil)" when the reference names nothing.
inline std::string pathOf(const FSRef& ref)
{
    CFStringRef path = FSUtilities::FSCopyPath(ref);
    std::string text = path ? path->UTF8String() : "(nil)";
    if (path)
        CFRelease(path);
    return text;
}

inline bool isZero(const FSRef& ref)
{
    static const FSRef zero{};
    return std::memcmp(&ref, &zero, sizeof ref) == 0;
}
