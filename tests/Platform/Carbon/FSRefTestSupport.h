// References for the Carbon file tests.
#pragma once

#include "Platform/Carbon/Files.h"

#include <gtest/gtest.h>
#include <string>

// The item at `path`, which must exist (the test fails otherwise).
inline FSRef refOf(const std::string& path)
{
    FSRef ref;
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr) << path;
    return ref;
}
