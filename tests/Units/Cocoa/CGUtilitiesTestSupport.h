// Shared by the drawing tests of CGUtilities: the colours they look for and
// bitmaps made by the unit's own bitmap routine.
#pragma once

#include "PixelTestSupport.h"
#include "Units/Cocoa/CGUtilities.h"

namespace CGUtilitiesTest {

inline const PixelTest::RGBA kClear{0, 0, 0, 0};
inline const PixelTest::RGBA kRed{255, 0, 0, 255};
inline const PixelTest::RGBA kBlue{0, 0, 255, 255};

inline CFRef<CGContextRef> bitmap(CGFloat width, CGFloat height)
{
    return CFRef<CGContextRef>::adopt(CGUtilities::CGBitmapContextCreate(CGUtilities::CGSizeMake(width, height)));
}

}   // namespace CGUtilitiesTest
