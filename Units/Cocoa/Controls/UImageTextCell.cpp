/*
 * Draws an image with one line of text after it inside a cell's rectangle. drawInteriorWithFrame
 * settles the image size, then takes the image's place from imageFrame and the text's from
 * textFrame, which builds on the image's right edge. The size has to be settled first, because
 * m_imageSize starts as 0 x 0 and imageFrame uses it as it stands. Text, image, colour, offset and
 * margin come from virtual methods, so a subclass can change them without touching the drawing.
 */
#include "Units/Cocoa/Controls/UImageTextCell.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/NSStringUtilities.h"

#include <algorithm>

NS_DEFINE_CLASS(NSImageTextCell, NSTextFieldCell);

NSImageTextCell::NSImageTextCell() = default;

NSImageTextCell::NSImageTextCell(const NSString* text) : NSTextFieldCell(text) {}

NSCell* NSImageTextCell::copy() const
{
    auto* cell = new NSImageTextCell;
    copySettingsTo(cell);
    return cell;
}

void NSImageTextCell::copySettingsTo(NSCell* other) const
{
    NSTextFieldCell::copySettingsTo(other);
    // A cell of another kind takes the base settings only.
    if (auto* cell = dynamic_cast<NSImageTextCell*>(other)) {
        cell->m_imageSize = m_imageSize;
        cell->m_alignTextVertically = m_alignTextVertically;
        cell->m_flippedImage = m_flippedImage;
        // The flag must travel with the size: without it the copy's first drawing would put the
        // default over a size set here.
        cell->m_didSetImage = m_didSetImage;
    }
}

NSColor* NSImageTextCell::textColor() const
{
    // A selected row's cells draw on the dark selection: that is highlighted here.
    const BOOL highlighted = isHighlighted() || backgroundStyle() == NSBackgroundStyleDark;
    return highlighted ? NSColor::whiteColor() : NSColor::blackColor();
}

void NSImageTextCell::setImageSize(NSSize size)
{
    m_imageSize = size;
    m_didSetImage = YES;
}

NSSize NSImageTextCell::imageSizeForView(NSView* view)
{
    (void)view;
    // A size given to setImageSize sets the flag too, so the default never replaces it, not even
    // when it is 0 x 0.
    if (!m_didSetImage) {
        m_imageSize = kDefaultImageSize;
        m_didSetImage = YES;
    }
    return m_imageSize;
}

NSRect NSImageTextCell::imageFrame(NSRect cellFrame) const
{
    if (!textImage())
        return NSZeroRect;
    const NSPoint offset = imageOffset();
    return NSMakeRect(cellFrame.origin.x + offset.x, cellFrame.origin.y + offset.y, m_imageSize.width,
                      m_imageSize.height);
}

NSRect NSImageTextCell::textFrame(NSRect cellFrame) const
{
    NSRect frame = cellFrame;
    const NSRect image = imageFrame(cellFrame);
    // With the default offset and margin, a cell at x 0 and 100 wide has its 16-point image from 2
    // to 18, so the text starts at 26 and is 74 wide. Without an image it starts at 8 and is 92
    // wide.
    frame.origin.x = (textImage() ? NSMaxX(image) : cellFrame.origin.x) + imageTextMargin();
    // In a column too narrow for image and margin the width stops at 0 instead of going negative.
    frame.size.width = std::max<CGFloat>(0, NSMaxX(cellFrame) - frame.origin.x);
    return frame;
}

void NSImageTextCell::drawWithFrame(NSRect cellFrame, NSView* controlView)
{
    drawInteriorWithFrame(cellFrame, controlView);
}

void NSImageTextCell::drawInteriorWithFrame(NSRect cellFrame, NSView* controlView)
{
    imageSizeForView(controlView);
    if (NSImage* image = textImage())
        image->drawInRect(imageFrame(cellFrame), NSZeroRect, NSCompositeSourceOver, 1);
    NSString* string = text();
    if (!string || string->length() == 0)
        return;
    NSDictionary* attributes =
        NSDictionary::dictionary({{NSFontAttributeName, font()}, {NSForegroundColorAttributeName, textColor()}});
    NSRect rect = textFrame(cellFrame);
    if (m_alignTextVertically) {
        // The measured size replaces the cell's full height, so that the text itself is centred
        // and not a rectangle as tall as the cell.
        rect.size = NSStringDrawing::sizeWithAttributes(string, attributes);
        rect = CGUtilities::CGRectCenterY(rect, cellFrame);
    }
    if (textTruncation() != kNoTruncation)
        string = NSStringUtilities::stringByTruncating(string, attributes, Float32(maximumTextWidth(cellFrame)),
                                                       textTruncation());
    NSStringDrawing::drawInRect(string, rect, attributes);
}
