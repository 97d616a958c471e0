// The scalar types and constants every framework shares: fixed-size integers,
// Boolean, status codes, CF indexes and time intervals. No objects, so a file
// that needs only a scalar does not pull in the object model.
#pragma once

#include <climits>
#include <cstdint>

using BOOL = bool;
using NSInteger = long;
using NSUInteger = unsigned long;
using CFIndex = long;
using CFTypeID = unsigned long;
using CFHashCode = unsigned long;
using CFOptionFlags = unsigned long;
using UniChar = char16_t;
using Boolean = unsigned char;
using SInt8 = int8_t;
using UInt8 = uint8_t;
using SInt16 = int16_t;
using UInt16 = uint16_t;
using SInt32 = int32_t;
using UInt32 = uint32_t;
using SInt64 = int64_t;
using UInt64 = uint64_t;
using Float32 = float;
using Float64 = double;
using OSStatus = int32_t;
using OSErr = int16_t;

using CFTimeInterval = double;
using CFAbsoluteTime = CFTimeInterval;
using NSTimeInterval = double;

constexpr BOOL YES = true;
constexpr BOOL NO = false;
constexpr NSUInteger NSNotFound = static_cast<NSUInteger>(LONG_MAX);
constexpr CFIndex kCFNotFound = -1;
