// Theme drawing calls: fills from the desktop's palette and text in the
// theme's fonts (the desktop's general font at the platform's sizes: system
// 13 points, small 11, views and application 12, label 10; the emphasised
// ones bold), into a Core Graphics context.
#pragma once

#include "Platform/Carbon/HIView.h"
#include "Platform/CoreGraphics/CGContext.h"

using ThemeBrush = SInt16;
enum : ThemeBrush {
    kThemeBrushBlack = -2,
    kThemeBrushWhite = -3,
    kThemeBrushSecondaryHighlightColor = -4,
    kThemeBrushAlternatePrimaryHighlightColor = -5,
    kThemeBrushPrimaryHighlightColor = -6,   // highlight brushes from the palette's selection colours
};

using ThemeFontID = UInt16;
enum : ThemeFontID {
    kThemeSystemFont = 0,
    kThemeSmallSystemFont = 1,
    kThemeSmallEmphasizedSystemFont = 2,
    kThemeViewsFont = 3,
    kThemeEmphasizedSystemFont = 4,
    kThemeApplicationFont = 5,
    kThemeLabelFont = 6,
};

using ThemeDrawState = UInt32;
constexpr ThemeDrawState kThemeStateInactive = 0;
constexpr ThemeDrawState kThemeStateActive = 1;

// 0: the context's y axis points down (a view's), 1: up (Core Graphics').
using HIThemeOrientation = UInt32;
constexpr HIThemeOrientation kHIThemeOrientationNormal = 0;
constexpr HIThemeOrientation kHIThemeOrientationInverted = 1;

using HIThemeTextHorizontalFlush = UInt32;   // 0 left, 1 centre, 2 right
using HIThemeTextVerticalFlush = UInt32;   // 0 top, 1 centre, 2 bottom

struct HIThemeTextInfo {
    UInt32 version = 0;
    ThemeDrawState state = kThemeStateActive;
    ThemeFontID fontID = kThemeSystemFont;
    HIThemeTextHorizontalFlush horizontalFlushness = 0;
    HIThemeTextVerticalFlush verticalFlushness = 0;
    UInt32 options = 0;
    UInt32 truncationPosition = 0;
    UInt32 truncationMaxLines = 0;
    Boolean truncationHappened = false;
};

// Sets the fill colour of the brush; paramErr for nil or an unknown brush.
OSStatus HIThemeSetFill(ThemeBrush brush, void* info, CGContextRef context, HIThemeOrientation orientation);
// The text's size on one line (width 0) or wrapped at the width; any out
// pointer may be nil. paramErr for nil text or info.
OSStatus HIThemeGetTextDimensions(CFTypeRef string, float width, HIThemeTextInfo* info, float* outWidth,
                                  float* outHeight, float* outBaseline);
// The text in the rectangle by the flushness, in the context's fill colour.
OSStatus HIThemeDrawTextBox(CFTypeRef string, const HIRect* bounds, HIThemeTextInfo* info, CGContextRef context,
                            HIThemeOrientation orientation);
