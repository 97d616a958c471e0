// HICommonThemes: interface pieces drawn from folders of PNG images (three-
// and nine-part images) and a few drawn with Core Graphics alone (a progress
// ring, a badge label, a list-selection bar). Every routine takes a context
// whose y axis points down (a flipped view's); each image part is mirrored
// inside its own rectangle so that it shows upright there.
//
// Records own one reference to each non-nil image; a nil part is nothing to
// draw and counts as 0 wide and high. Rectangles smaller than the fixed
// parts shrink the corners or caps to fit, and the stretched parts to 0.
#pragma once

#include "Platform/Carbon/Files.h"
#include "Platform/Carbon/HIView.h"
#include "Platform/CoreGraphics/ATSUnicodeTypes.h"
#include "Platform/CoreGraphics/CGContext.h"

namespace HICommonThemes {

struct HITheme3PartImage {
    CGImageRef left = nullptr;
    CGImageRef center = nullptr;
    CGImageRef right = nullptr;
};

struct HITheme9PartImage {
    CGImageRef topLeft = nullptr;
    CGImageRef topCenter = nullptr;
    CGImageRef topRight = nullptr;
    CGImageRef middleLeft = nullptr;
    CGImageRef middleCenter = nullptr;
    CGImageRef middleRight = nullptr;
    CGImageRef bottomLeft = nullptr;
    CGImageRef bottomCenter = nullptr;
    CGImageRef bottomRight = nullptr;
};

using HIThemePushButtonImages = HITheme3PartImage[3];
using HIThemeSquareButtonImages = HITheme9PartImage[3];

// "left.png", "center.png", "right.png" / the nine "top_left.png" ... files
// of the folder; a missing file leaves its field nil.
HITheme3PartImage HIThemeLoad3PartImage(CFStringRef folderPath);
HITheme9PartImage HIThemeLoad9PartImage(CFStringRef folderPath);
HITheme3PartImage HIThemeLoad3PartImage(const FSRef& folder);
HITheme9PartImage HIThemeLoad9PartImage(const FSRef& folder);
// Element 0 the three part files, element 1 the "_pressed" ones, element 2 empty.
void HIThemeLoadPushButtonImages(const FSRef& folder, HIThemePushButtonImages& images);
// Element 0 the nine part files, elements 1 and 2 empty.
void HIThemeLoadSquareButtonImages(const FSRef& folder, HIThemeSquareButtonImages& images);
// Nine square cells of the cell size (0: a third of the image's width) cut
// from the first three rows and columns of one image; an empty record when
// the image does not load or the cell size is not positive.
HITheme9PartImage HIThemeLoadGridImage(CFStringRef imagePath, SInt32 cellSize);
void HIThemeRelease3PartImage(HITheme3PartImage& image);
void HIThemeRelease9PartImage(HITheme9PartImage& image);
HITheme3PartImage HIThemeRetain3PartImage(const HITheme3PartImage& image);
HITheme9PartImage HIThemeRetain9PartImage(const HITheme9PartImage& image);

void HIThemeDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
void HIThemeDraw9PartImage(CGContextRef context, const HITheme9PartImage& image, CGRect rect);
void HIThemeDrawSquareButton(CGContextRef context, const HITheme9PartImage& image, CGRect rect);
void HIThemeDrawCustomButton(CGContextRef context, CGImageRef left, CGImageRef center, CGImageRef right, CGRect rect);
void HIThemeDraw3PartImage(CGContextRef context, const HITheme3PartImage& image, CGRect rect);
void HIThemeDrawPushButton(CGContextRef context, const HITheme3PartImage& image, CGRect rect);
void HIThemeDrawCustomButtonVertically(CGContextRef context, CGImageRef first, CGImageRef middle, CGImageRef last,
                                       CGRect rect);
void HIThemeDrawPushButtonVertically(CGContextRef context, const HITheme3PartImage& image, CGRect rect);

// A faint disc, a pie of the progress (0 to 1) from angle 0, and a ring.
void HIThemeDrawProgressRing(float progress, ATSURGBAlphaColor color, CGRect rect, CGContextRef context);
// The state's alpha (0: 0.5, 2: multiply, else 0.8) for this ring only, then
// the ring in (0, 0.3, 0.8, 0.5).
void HIThemeDrawProgressRing(float progress, UInt32 drawState, CGRect rect, CGContextRef context);
// A rounded badge with the centred text near the right of the control.
void HIThemeDrawLabel(UInt16 fontID, CFStringRef text, UInt32 style, CGRect rect, ControlRef control,
                      CGContextRef context);
void HIThemeDrawBrowserSelection(ControlRef control, UInt32 style, CGRect rect, CGContextRef context);

}   // namespace HICommonThemes
