// String drawing and measuring: NSString's drawing methods (the platform's
// NSStringDrawing additions, as free functions taking the string first) and
// the options they share with NSAttributedString.
//
// Attributes: NSFontAttributeName (missing or not a font: the system font
// of 12 points), NSForegroundColorAttributeName (black), the paragraph
// style (alignment, line breaking, spacing), NSShadowAttributeName,
// underline and strikethrough, NSBackgroundColorAttributeName and
// NSKernAttributeName. A nil dictionary means no attributes.
//
// Layout: lines break at line-break characters and, for drawInRect and the
// line-fragment-origin option, at the rectangle's width (by the paragraph's
// line-break mode; the truncating modes put "…" into the one line of each
// paragraph). Each line is as high as the tallest font on it
// (defaultLineHeightForFont); lines start at the rectangle's top: its
// minimum y in a flipped context, its maximum y in an unflipped one, where
// the glyphs are still drawn upright. Drawing in a rectangle is clipped to
// it; nothing is drawn without a current graphics context.
//
// Without NSStringDrawingUsesLineFragmentOrigin, drawWithRect and
// boundingRectWithSize treat the rectangle's origin as the first baseline
// and do not wrap; the bounding rectangle then starts at the descent below
// the baseline (a negative y).
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

#include <vector>

using NSStringDrawingOptions = NSInteger;
constexpr NSStringDrawingOptions NSStringDrawingUsesLineFragmentOrigin = 1 << 0;
constexpr NSStringDrawingOptions NSStringDrawingUsesFontLeading = 1 << 1;
constexpr NSStringDrawingOptions NSStringDrawingDisableScreenFontSubstitution = 1 << 2;
constexpr NSStringDrawingOptions NSStringDrawingUsesDeviceMetrics = 1 << 3;
constexpr NSStringDrawingOptions NSStringDrawingOneShot = 1 << 4;
constexpr NSStringDrawingOptions NSStringDrawingTruncatesLastVisibleLine = 1 << 5;

namespace NSStringDrawing {

// The size the text takes on unlimited width (line breaks still break).
NSSize sizeWithAttributes(const NSString* string, const NSDictionary* attributes);
// One line per paragraph from the point: its upper left corner in a flipped
// context, lower left in an unflipped one.
void drawAtPoint(const NSString* string, NSPoint point, const NSDictionary* attributes);
void drawInRect(const NSString* string, NSRect rect, const NSDictionary* attributes);
void drawWithRect(const NSString* string, NSRect rect, NSStringDrawingOptions options, const NSDictionary* attributes);
// Wraps at the width with the line-fragment-origin option; the height
// limits nothing (the text's whole height is answered).
NSRect boundingRectWithSize(const NSString* string, NSSize size, NSStringDrawingOptions options,
                            const NSDictionary* attributes);

}   // namespace NSStringDrawing

namespace NSStringDrawingDetail {

// Not a platform call: sizeWithAttributes' width of the text, and in
// `offsets` (length + 1 values) for each UTF-16 index the width of the text
// before it on its line: the caret's distance from the line's start edge
// (in text that mixes directions, only an estimate of the logical width).
// Lets a caller that shortens a text guess the cut from one layout.
CGFloat widthWithCaretOffsets(const NSString* string, const NSDictionary* attributes, std::vector<CGFloat>& offsets);

}   // namespace NSStringDrawingDetail
