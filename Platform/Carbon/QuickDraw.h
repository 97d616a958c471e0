// The QuickDraw records the system still passes around: rectangles and
// 16-bit colours (Point is in Files.h, beside the Finder information).
#pragma once

#include "Platform/Carbon/Files.h"

struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};

struct RGBColor {
    UInt16 red;
    UInt16 green;
    UInt16 blue;
};
