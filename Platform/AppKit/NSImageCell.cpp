/*
 * Stores one image as the cell's value and draws it framed, scaled and aligned. Both setters meet
 * in setObjectValue, which writes the picture to the base cell as image and as value, so the two
 * agree. Drawing starts in drawWithFrame, which paints the frame and passes the same rectangle on
 * to drawInteriorWithFrame; imageRectForBounds then finds the place, inside the area
 * drawingRectForBounds leaves.
 */
#include "Platform/AppKit/NSImageCell.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSView.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSImageCell, NSCell)

NSImageCell::NSImageCell() : NSImageCell(static_cast<NSImage*>(nullptr)) {}

NSImageCell::NSImageCell(NSImage* image) : NSCell(image)
{
    NSCell::setObjectValue(image);
}

NSCell* NSImageCell::copy() const
{
    auto* cell = new NSImageCell;
    copySettingsTo(cell);
    return cell;
}

void NSImageCell::copySettingsTo(NSCell* other) const
{
    NSCell::copySettingsTo(other);
    // The cast is unchecked: the target must be an NSImageCell, as the one made by copy is.
    auto* cell = static_cast<NSImageCell*>(other);
    cell->m_scaling = m_scaling;
    cell->m_imageAlignment = m_imageAlignment;
    cell->m_frameStyle = m_frameStyle;
}

void NSImageCell::setObjectValue(id value)
{
    // A value of any other class counts as nil and clears the picture. The base setters are called
    // by name because setImage here leads back to this method, and an unqualified call would
    // recurse without end.
    NSImage* picture = value && value->isKindOfClass(NSImage::classObject()) ? static_cast<NSImage*>(value) : nullptr;
    NSCell::setImage(picture);
    NSCell::setObjectValue(picture);
}

void NSImageCell::setImage(NSImage* image)
{
    setObjectValue(image);
}

NSRect NSImageCell::drawingRectForBounds(NSRect bounds) const
{
    switch (m_frameStyle) {
    case NSImageFrameNone:
        return bounds;
    case NSImageFramePhoto:
        // Insets apply to each side: 100 by 50 becomes 96 by 46 here, and 92 by 42 for the bezel,
        // groove and button styles.
        return NSInsetRect(bounds, 2, 2);
    default:
        return NSInsetRect(bounds, 4, 4);
    }
}

NSRect NSImageCell::imageRectForBounds(NSRect bounds) const
{
    const NSRect area = drawingRectForBounds(bounds);
    if (!image())
        return NSZeroRect;
    NSSize size = image()->size();
    // Also keeps the divisions below from dividing by zero.
    if (size.width <= 0 || size.height <= 0)
        return NSZeroRect;
    const double fitX = double(area.size.width) / size.width, fitY = double(area.size.height) / size.height;
    switch (m_scaling) {
    case NSImageScaleAxesIndependently:
        return area;
    case NSImageScaleNone:
        break;
    case NSImageScaleProportionallyDown: {
        // The 1.0 stops enlargement: in a 50 by 100 area a 100 by 100 image shrinks to 50 by 50,
        // while a 20 by 20 image keeps its size. The up-or-down case would make both 50 by 50.
        const double scale = std::min({1.0, fitX, fitY});
        size = NSMakeSize(CGFloat(size.width * scale), CGFloat(size.height * scale));
        break;
    }
    case NSImageScaleProportionallyUpOrDown: {
        const double scale = std::min(fitX, fitY);
        size = NSMakeSize(CGFloat(size.width * scale), CGFloat(size.height * scale));
        break;
    }
    }
    // Alignment in the view's own terms: "top" is the top as seen, so it
    // depends on whether the control view is flipped.
    const bool flipped = controlView() && controlView()->isFlipped();
    // Both axes start centred, and an alignment overwrites just the axes it names, so Left stays
    // centred vertically.
    double x = NSMidX(area) - size.width / 2.0, y = NSMidY(area) - size.height / 2.0;
    // For an area from y 0 to 100 and an image 30 high, top is 0 when flipped and 70 when not.
    const double top = flipped ? NSMinY(area) : NSMaxY(area) - size.height;
    const double bottom = flipped ? NSMaxY(area) - size.height : NSMinY(area);
    switch (m_imageAlignment) {
    case NSImageAlignTop:
        y = top;
        break;
    case NSImageAlignTopLeft:
        y = top;
        x = NSMinX(area);
        break;
    case NSImageAlignTopRight:
        y = top;
        x = NSMaxX(area) - size.width;
        break;
    case NSImageAlignLeft:
        x = NSMinX(area);
        break;
    case NSImageAlignBottom:
        y = bottom;
        break;
    case NSImageAlignBottomLeft:
        y = bottom;
        x = NSMinX(area);
        break;
    case NSImageAlignBottomRight:
        y = bottom;
        x = NSMaxX(area) - size.width;
        break;
    case NSImageAlignRight:
        x = NSMaxX(area) - size.width;
        break;
    case NSImageAlignCenter:
        break;
    }
    // Only the origin is rounded to whole points; a scaled size may stay fractional.
    return NSMakeRect(CGFloat(std::round(x)), CGFloat(std::round(y)), size.width, size.height);
}

void NSImageCell::drawWithFrame(NSRect cellFrame, NSView* controlView)
{
    ControlDrawing::State look;
    look.enabled = isEnabled();
    switch (m_frameStyle) {
    case NSImageFrameNone:
        break;
    case NSImageFramePhoto:
        ControlDrawing::frame(cellFrame, false);
        break;
    case NSImageFrameGrayBezel:
    case NSImageFrameGroove:
        ControlDrawing::frame(cellFrame, true);
        break;
    case NSImageFrameButton:
        ControlDrawing::bevelButton(cellFrame, look, false);
        break;
    }
    // The full frame is passed on, since the inset is taken later in imageRectForBounds; insetting
    // here too would shrink the area twice.
    drawInteriorWithFrame(cellFrame, controlView);
}

void NSImageCell::drawInteriorWithFrame(NSRect cellFrame, NSView* controlView)
{
    (void)controlView;
    if (!image())
        return;
    // A disabled cell shows its picture at half opacity.
    image()->drawInRect(imageRectForBounds(cellFrame), NSZeroRect, NSCompositeSourceOver,
                        isEnabled() ? 1 : CGFloat(0.5));
}
