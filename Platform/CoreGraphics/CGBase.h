// Core Graphics' scalar types. CGFloat is single precision, as on the 32-bit
// platform the system was written for: callers compare coordinates exactly
// and rely on float rounding.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <cstddef>
#include <cstdint>

using CGFloat = float;
constexpr CGFloat CGFLOAT_MIN_VALUE = 1.17549435e-38F;
constexpr CGFloat CGFLOAT_MAX_VALUE = 3.40282347e+38F;

enum : CFTypeID {
    kCFTypeIDCGColorSpace = 200,
    kCFTypeIDCGColor,
    kCFTypeIDCGDataProvider,
    kCFTypeIDCGImage,
    kCFTypeIDCGGradient,
    kCFTypeIDCGPath,
    kCFTypeIDCGPattern,
    kCFTypeIDCGContext,
    kCFTypeIDCGImageSource,
    kCFTypeIDCGImageDestination,
};
