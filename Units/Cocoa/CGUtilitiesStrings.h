// CGUtilities: text forms of points, sizes and rectangles ("{x, y}",
// "{{x, y}, {w, h}}", numbers in their shortest decimal form: 10, 20.5,
// 0.1), and show routines that write one line each to standard output.
#pragma once

#include "Platform/CoreFoundation/ShortString.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"

namespace CGUtilities {

ShortString CGPointString(CGPoint point);
ShortString CGSizeString(CGSize size);
ShortString CGRectString(CGRect rect);
ShortString CGStr(CGPoint point);
ShortString CGStr(CGSize size);
ShortString CGStr(CGRect rect);

// "1.000, 0.500, 0.000, 1.000"
void CGRGBColorShow(ATSURGBAlphaColor color);
// "65535, 0, 32768"
void RGBColorShow(RGBColor color);
// "top: -5, left: 0, bottom: 10, right: 20"
void QDRectShow(Rect rect);
void CGPointShow(CGPoint point);
void CGSizeShow(CGSize size);
void CGRectShow(CGRect rect);
// "{3, 0}"
void CFRangeShow(CFRange range);
void CGShow(ATSURGBAlphaColor color);
void CGShow(CGPoint point);
void CGShow(CGSize size);
void CGShow(CGRect rect);

}   // namespace CGUtilities
