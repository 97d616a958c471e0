/*
 * Loads three- and nine-part button images into records and draws them so that the fixed parts
 * keep their place and the middle parts stretch. The loaders treat a record as an array, through
 * fields(), and fill it in the order of the file-name tables, so tables and record fields must
 * agree. The drawing routines work out one rectangle for each part, let fitEnds shrink the ends
 * where space is short, and hand each part to HIThemeDrawImage, which turns it upright. The ring,
 * label and selection bar use no images. Routines that change the context's state save and restore
 * it, and a null context draws nothing.
 */
#include "Units/Cocoa/HICommonThemes.h"

#include "Platform/Carbon/HITheme.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/CGUtilitiesImages.h"
#include "Units/Cocoa/CGUtilitiesShapes.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/CarbonUtilities.h"
#include "Units/Utilities/FSUtilities.h"
#include "Units/Utilities/ToolboxAll.h"

#include <algorithm>
#include <cmath>

namespace HICommonThemes {

namespace {

// The order is that of the fields in HITheme3PartImage: loadInto stores file i in field i, so a
// name moved here lands in another part.
const char* const k3PartFiles[] = {"left.png", "center.png", "right.png"};
const char* const kPressedFiles[] = {"left_pressed.png", "center_pressed.png", "right_pressed.png"};
// Row by row from the top, as the fields of HITheme9PartImage are declared; HIThemeDraw9PartImage
// lists its rectangles in the same order.
const char* const k9PartFiles[] = {"top_left.png",    "top_center.png",    "top_right.png",
                                   "middle_left.png", "middle_center.png", "middle_right.png",
                                   "bottom_left.png", "bottom_center.png", "bottom_right.png"};

// Gives the first field's address, which callers index as an array of three. This holds only while
// the record is nothing but CGImageRef fields in a row.
CGImageRef* fields(HITheme3PartImage& image)
{
    return &image.left;
}

CGImageRef* fields(HITheme9PartImage& image)
{
    return &image.topLeft;
}

const CGImageRef* fields(const HITheme9PartImage& image)
{
    return &image.topLeft;
}

CGImageRef loadFromFolder(CFStringRef folder, const char* file)
{
    return CGUtilities::CGImageCreateWithPath(CFUtilities::CFStringAppendPathComponent(folder, ShortString(file)));
}

// A file name that does not resolve to an FSRef gives null, which leaves that part nil instead of
// failing the whole load.
CGImageRef loadFromFolder(const FSRef& folder, const char* file)
{
    FSRef ref;
    if (FSUtilities::FSGetPathRef(folder, ShortString(file), ref) != 0)
        return nullptr;
    return CGUtilities::CGImageCreateWithFSRef(ref);
}

// N comes from the file table, so out must have room for that many images. Old values in out are
// overwritten, not released; callers pass a fresh record.
template <class Folder, size_t N>
void loadInto(const Folder& folder, const char* const (&files)[N], CGImageRef* out)
{
    for (size_t i = 0; i < N; ++i)
        out[i] = loadFromFolder(folder, files[i]);
}

// One image pixel counts as one unit of the context when parts are laid out; a null image gives 0.
CGFloat pixelWidth(CGImageRef image)
{
    return static_cast<CGFloat>(CGImageGetWidth(image));
}

CGFloat pixelHeight(CGImageRef image)
{
    return static_cast<CGFloat>(CGImageGetHeight(image));
}

// Two fixed ends along one axis that must fit the extent: shrunk in their
// proportion when they do not.
void fitEnds(CGFloat extent, CGFloat& first, CGFloat& last)
{
    const CGFloat both = first + last;
    // The second test also keeps the division below from a zero sum, as when both end images are
    // nil.
    if (both <= extent || both <= 0)
        return;
    const CGFloat room = std::max<CGFloat>(0, extent);
    // For an extent of 10 and ends of 8 and 12, the first becomes floor(10 * 8 / 20) = 4 and the
    // last 10 - 4 = 6. Taking the last as the remainder makes the two fill the room exactly, with
    // no gap from rounding.
    first = std::floor(room * first / both);
    last = room - first;
}

}   // namespace

HITheme3PartImage HIThemeLoad3PartImage(CFStringRef folderPath)
{
    HITheme3PartImage image;
    loadInto(folderPath, k3PartFiles, fields(image));
    return image;
}

HITheme9PartImage HIThemeLoad9PartImage(CFStringRef folderPath)
{
    HITheme9PartImage image;
    loadInto(folderPath, k9PartFiles, fields(image));
    return image;
}

HITheme3PartImage HIThemeLoad3PartImage(const FSRef& folder)
{
    HITheme3PartImage image;
    loadInto(folder, k3PartFiles, fields(image));
    return image;
}

HITheme9PartImage HIThemeLoad9PartImage(const FSRef& folder)
{
    HITheme9PartImage image;
    loadInto(folder, k9PartFiles, fields(image));
    return image;
}

// All three elements are assigned without a release of what they held, so an array that was loaded
// before must have its records released first.
void HIThemeLoadPushButtonImages(const FSRef& folder, HIThemePushButtonImages& images)
{
    images[0] = HIThemeLoad3PartImage(folder);
    images[1] = HITheme3PartImage();
    loadInto(folder, kPressedFiles, fields(images[1]));
    images[2] = HITheme3PartImage();
}

void HIThemeLoadSquareButtonImages(const FSRef& folder, HIThemeSquareButtonImages& images)
{
    images[0] = HIThemeLoad9PartImage(folder);
    images[1] = HITheme9PartImage();
    images[2] = HITheme9PartImage();
}

// Cuts the cells out of one image by position instead of loading nine files. The caller owns the
// cells and gives them back with HIThemeRelease9PartImage.
HITheme9PartImage HIThemeLoadGridImage(CFStringRef imagePath, SInt32 cellSize)
{
    HITheme9PartImage record;
    ToolboxAll::BlockZero(&record, sizeof record);
    CGImageRef image = CGUtilities::CGImageCreateWithPath(imagePath);
    if (!image)
        return record;
    const long width = long(CGImageGetWidth(image)), height = long(CGImageGetHeight(image));
    // With size 0 an image 100 pixels wide gets cells of 100 / 3 = 33; the pixel left over on the
    // right is not used.
    const long cell = cellSize == 0 ? width / 3 : cellSize;
    // An image narrower than three pixels has no cells, nor has a negative size.
    if (cell <= 0) {
        CGImageRelease(image);
        return record;
    }
    // Rounding to the nearest count keeps a last cell that is slightly short: 90 pixels with cells
    // of 32 give 2.8, so 3 columns, and the third is cut to the 26 pixels that exist.
    const long columns = std::lrint(double(width) / double(cell));
    const long rows = std::lrint(double(height) / double(cell));
    CGImageRef* out = fields(record);
    // The limit of 3 keeps the index inside the nine fields of the record, however large the
    // image. Row 2, column 3 goes to index 1 * 3 + 2 = 5, which is middleRight. Fields of missing
    // rows or columns stay nil.
    for (long r = 1; r <= std::min(rows, 3L); ++r)
        for (long c = 1; c <= std::min(columns, 3L); ++c)
            out[(r - 1) * 3 + (c - 1)] = CGImageCreateWithImageInRect(
                image, ::CGRectMake(CGFloat((c - 1) * cell), CGFloat((r - 1) * cell), CGFloat(cell), CGFloat(cell)));
    // Each cell keeps its own reference to the source image, so the whole image can be released
    // here while the cells live on.
    CGImageRelease(image);
    return record;
}

void HIThemeRelease3PartImage(HITheme3PartImage& image)
{
    for (CGImageRef& part : {std::ref(image.left), std::ref(image.center), std::ref(image.right)})
        CGImageRelease(part);
    // With the fields cleared, a second release of the same record does nothing, since
    // CGImageRelease accepts null.
    ToolboxAll::BlockZero(&image, sizeof image);
}

void HIThemeRelease9PartImage(HITheme9PartImage& image)
{
    CGImageRef* parts = fields(image);
    for (int i = 0; i < 9; ++i)
        CGImageRelease(parts[i]);
    ToolboxAll::BlockZero(&image, sizeof image);
}

HITheme3PartImage HIThemeRetain3PartImage(const HITheme3PartImage& image)
{
    return HITheme3PartImage{CGImageRetain(image.left), CGImageRetain(image.center), CGImageRetain(image.right)};
}

// The copy points at the same images but owns a reference of its own to each, so it needs its own
// HIThemeRelease9PartImage.
HITheme9PartImage HIThemeRetain9PartImage(const HITheme9PartImage& image)
{
    HITheme9PartImage copy = image;
    CGImageRef* parts = fields(copy);
    for (int i = 0; i < 9; ++i)
        CGImageRetain(parts[i]);
    return copy;
}

void HIThemeDrawImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    if (!context || !image)
        return;
    const CGRect r = CGUtilities::CGRectTruncate(rect);
    CGContextSaveGState(context);
    // Together with the scale below this maps y to 2 * origin + height - y, a mirror about the
    // rectangle's own middle. With origin 10 and height 20, y 10 becomes 30 and 30 becomes 10, so
    // the image turns over but covers the same area. The translation must come before the scale.
    CGContextTranslateCTM(context, 0, 2 * r.origin.y + r.size.height);
    CGContextScaleCTM(context, 1, -1);
    CGContextDrawImage(context, r, image);
    CGContextRestoreGState(context);
}

void HIThemeDraw9PartImage(CGContextRef context, const HITheme9PartImage& image, CGRect rect)
{
    if (!context)
        return;
    const CGRect r = CGUtilities::CGRectTruncate(rect);
    const CGFloat x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    // The width of the first corner that has one serves as both width and height of all four
    // corners, which are therefore drawn square. With no corner image k stays 0 and the middle
    // parts take the whole rectangle.
    CGFloat k = 0;
    for (CGImageRef corner : {image.topLeft, image.topRight, image.bottomLeft, image.bottomRight})
        if ((k = pixelWidth(corner)) != 0)
            break;
    // Corners that do not fit the rectangle shrink to half of it.
    CGFloat kx = k, ky = k, kxLast = k, kyLast = k;
    fitEnds(w, kx, kxLast);
    fitEnds(h, ky, kyLast);
    // Corners of 8 in a rectangle 100 by 30 leave a middle of 84 by 14. At a width of 10 fitEnds
    // makes them 5 and 5, and the middle is 0 wide.
    const CGFloat midW = std::max<CGFloat>(0, w - kx - kxLast), midH = std::max<CGFloat>(0, h - ky - kyLast);
    const CGRect parts[9] = {
        ::CGRectMake(x, y, kx, ky),
        ::CGRectMake(x + kx, y, midW, ky),
        ::CGRectMake(x + w - kxLast, y, kxLast, ky),
        ::CGRectMake(x, y + ky, kx, midH),
        ::CGRectMake(x + kx, y + ky, midW, midH),
        ::CGRectMake(x + w - kxLast, y + ky, kxLast, midH),
        ::CGRectMake(x, y + h - kyLast, kx, kyLast),
        ::CGRectMake(x + kx, y + h - kyLast, midW, kyLast),
        ::CGRectMake(x + w - kxLast, y + h - kyLast, kxLast, kyLast),
    };
    // The layer joins the parts into one picture first, so that an alpha or shadow set by the
    // caller applies to the whole and not to each part.
    CGContextBeginTransparencyLayer(context, nullptr);
    const CGImageRef* images = fields(image);
    for (int i = 0; i < 9; ++i)
        HIThemeDrawImage(context, CGUtilities::CGRectTruncate(parts[i]), images[i]);
    CGContextEndTransparencyLayer(context);
}

void HIThemeDrawSquareButton(CGContextRef context, const HITheme9PartImage& image, CGRect rect)
{
    HIThemeDraw9PartImage(context, image, rect);
}

// Only the widths are fitted to the rectangle. Each part is drawn at its own image's height from
// the top of the rectangle, whose height is not used. Caps of 6 in a width of 100 leave 88 for the
// center.
void HIThemeDrawCustomButton(CGContextRef context, CGImageRef left, CGImageRef center, CGImageRef right, CGRect rect)
{
    if (!context)
        return;
    const CGRect r = CGUtilities::CGRectTruncate(rect);
    CGFloat leftWidth = pixelWidth(left), rightWidth = pixelWidth(right);
    fitEnds(r.size.width, leftWidth, rightWidth);
    const CGFloat middle = std::max<CGFloat>(0, r.size.width - (leftWidth + rightWidth));
    CGContextBeginTransparencyLayer(context, nullptr);
    HIThemeDrawImage(
        context, CGUtilities::CGRectTruncate(::CGRectMake(r.origin.x, r.origin.y, leftWidth, pixelHeight(left))), left);
    HIThemeDrawImage(
        context,
        CGUtilities::CGRectTruncate(::CGRectMake(r.origin.x + leftWidth, r.origin.y, middle, pixelHeight(center))),
        center);
    HIThemeDrawImage(context,
                     CGUtilities::CGRectTruncate(::CGRectMake(r.origin.x + r.size.width - rightWidth, r.origin.y,
                                                              rightWidth, pixelHeight(right))),
                     right);
    CGContextEndTransparencyLayer(context);
}

void HIThemeDraw3PartImage(CGContextRef context, const HITheme3PartImage& image, CGRect rect)
{
    HIThemeDrawCustomButton(context, image.left, image.center, image.right, CGUtilities::CGRectTruncate(rect));
}

void HIThemeDrawPushButton(CGContextRef context, const HITheme3PartImage& image, CGRect rect)
{
    HIThemeDraw3PartImage(context, image, rect);
}

// The upright counterpart of HIThemeDrawCustomButton: heights are fitted to the rectangle, while
// each part keeps its own image's width and the rectangle's width is not used.
void HIThemeDrawCustomButtonVertically(CGContextRef context, CGImageRef first, CGImageRef middle, CGImageRef last,
                                       CGRect rect)
{
    if (!context)
        return;
    const CGRect r = CGUtilities::CGRectTruncate(rect);
    CGFloat firstHeight = pixelHeight(first), lastHeight = pixelHeight(last);
    fitEnds(r.size.height, firstHeight, lastHeight);
    const CGFloat between = std::max<CGFloat>(0, r.size.height - (firstHeight + lastHeight));
    CGContextBeginTransparencyLayer(context, nullptr);
    HIThemeDrawImage(context,
                     CGUtilities::CGRectTruncate(::CGRectMake(r.origin.x, r.origin.y, pixelWidth(first), firstHeight)),
                     first);
    HIThemeDrawImage(
        context,
        CGUtilities::CGRectTruncate(::CGRectMake(r.origin.x, r.origin.y + firstHeight, pixelWidth(middle), between)),
        middle);
    HIThemeDrawImage(context,
                     CGUtilities::CGRectTruncate(::CGRectMake(r.origin.x, r.origin.y + r.size.height - lastHeight,
                                                              pixelWidth(last), lastHeight)),
                     last);
    CGContextEndTransparencyLayer(context);
}

void HIThemeDrawPushButtonVertically(CGContextRef context, const HITheme3PartImage& image, CGRect rect)
{
    // The record's left image becomes the top end and its right image the bottom end.
    HIThemeDrawCustomButtonVertically(context, image.left, image.center, image.right,
                                      CGUtilities::CGRectTruncate(rect));
}

void HIThemeDrawProgressRing(float progress, ATSURGBAlphaColor color, CGRect rect, CGContextRef context)
{
    if (!context)
        return;
    CGContextSaveGState(context);
    // Only the pie uses the alpha of the given color; the disc and the outline take its red, green
    // and blue with alphas of their own.
    CGUtilities::CGContextSetRGBFillColor(context,
                                          CGUtilities::CGRGBColorMake(color.red, color.green, color.blue, 0.1F));
    CGUtilities::CGContextFillOval(context, rect);
    CGUtilities::CGContextSetRGBFillColor(context, color);
    // The angle is in whole degrees: a progress of 0.25 gives 90. The value is not clamped, so the
    // caller keeps it between 0 and 1.
    CGUtilities::CGContextFillArc(context, rect, 0, static_cast<SInt32>(std::nearbyint(progress * 360.0)));
    CGUtilities::CGContextSetRGBStrokeColor(context,
                                            CGUtilities::CGRGBColorMake(color.red, color.green, color.blue, 0.9F));
    CGContextSetLineWidth(context, 1);
    CGUtilities::CGContextStrokeOval(context, rect);
    CGContextRestoreGState(context);
}

void HIThemeDrawProgressRing(float progress, UInt32 drawState, CGRect rect, CGContextRef context)
{
    if (!context)
        return;
    // The state's setting is for this ring: the caller's context keeps its own.
    CGContextSaveGState(context);
    if (drawState == 0)
        CGContextSetAlpha(context, 0.5F);
    else if (drawState == 2)
        CGContextSetBlendMode(context, kCGBlendModeMultiply);
    else
        CGContextSetAlpha(context, 0.8F);
    // The alpha set above multiplies with the color's own: the pie's 0.5 becomes 0.25 in state 0
    // and 0.4 in the default case. The other overload saves and restores inside this state, so it
    // draws with these settings.
    HIThemeDrawProgressRing(progress, CGUtilities::CGRGBColorMake(0, 0.3F, 0.8F, 0.5F), rect, context);
    CGContextRestoreGState(context);
}

void HIThemeDrawLabel(UInt16 fontID, CFStringRef text, UInt32 style, CGRect rect, ControlRef control,
                      CGContextRef context)
{
    if (!context)
        return;
    HIThemeTextInfo info;
    // The same record serves for measuring and for drawing, so the badge is sized for the font
    // that the text is drawn in.
    info.version = 0;
    info.state = kThemeStateActive;
    info.fontID = fontID;
    info.horizontalFlushness = 1;
    info.verticalFlushness = 1;
    float textWidth = 0;
    CarbonUtilities::Err = HIThemeGetTextDimensions(text, 0, &info, &textWidth, nullptr, nullptr);
    HIRect bounds = CGRectZero;
    CarbonUtilities::Err = HIViewGetBounds(control, &bounds);
    const CGRect inset = ::CGRectInset(rect, 2, 2);
    CGRect badge;
    // The 12 leaves 6 on either side of the centred text, and the right edge ends 18 before that
    // of the control. A text 30 wide in a control of 200 gives a badge from 140 to 182. The given
    // rectangle decides only the vertical place and the height: at y 0 and height 20 the badge has
    // y 1 and height 17.
    badge.size.width = textWidth + 12;
    badge.origin.x = bounds.size.width - (badge.size.width + 18);
    badge.origin.y = inset.origin.y - 1;
    badge.size.height = inset.size.height + 1;

    CGContextSaveGState(context);
    if (style == 1)
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    else
        CGContextSetRGBFillColor(context, 0.531075F, 0.595239F, 0.741024F, 1);
    // This must follow the choice by style, because it replaces that fill when the control is
    // inactive.
    if (!HIViewIsActive(control, nullptr))
        CarbonUtilities::Err = HIThemeSetFill(kThemeBrushSecondaryHighlightColor, nullptr, context, 0);
    if (style == 1)
        CGContextSetShadow(context, ::CGSizeMake(0, -1), 1);
    CGContextBeginPath(context);
    CGUtilities::CGContextAddRoundedRect(context, badge, 7, 7);
    CGContextFillPath(context);
    // Restoring here drops the shadow, so that the text below is drawn without one.
    CGContextRestoreGState(context);

    CGContextSaveGState(context);
    if (style == 1)
        CGContextSetRGBFillColor(context, 0.618295F, 0.644968F, 0.686381F, 1);
    else
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    // In the y-down context every routine here takes, the text reads upright
    // with the normal orientation; the inverted one would mirror it.
    CarbonUtilities::Err = HIThemeDrawTextBox(text, &badge, &info, context, kHIThemeOrientationNormal);
    CGContextRestoreGState(context);
}

void HIThemeDrawBrowserSelection(ControlRef control, UInt32 style, CGRect rect, CGContextRef context)
{
    if (!context)
        return;
    CGContextSaveGState(context);
    CGRect bar = rect;
    // The bar starts at the left edge whatever the x of the rectangle, but keeps the rectangle's
    // width.
    bar.origin.x = 0;
    CarbonUtilities::Err = HIThemeSetFill(IsControlActive(control) ? kThemeBrushAlternatePrimaryHighlightColor
                                                                   : kThemeBrushSecondaryHighlightColor,
                                          nullptr, context, 1);
    // Black replaces the highlight fill just set, so the control's active state shows only in
    // style 1.
    if (style != 1)
        CarbonUtilities::Err = HIThemeSetFill(kThemeBrushBlack, nullptr, context, 1);
    CGContextFillRect(context, bar);
    CGContextRestoreGState(context);
}

}   // namespace HICommonThemes
