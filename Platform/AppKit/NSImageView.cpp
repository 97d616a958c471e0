/*
 * Forwards the view's picture, scaling, alignment and frame style to its NSImageCell, which holds
 * them, and marks the view for redrawing after each change.
 */
#include "Platform/AppKit/NSImageView.h"

#include "Platform/AppKit/NSImage.h"

NS_DEFINE_CLASS(NSImageView, NSControl)

NSImageView::NSImageView() : NSImageView(NSZeroRect) {}

NSImageView::NSImageView(NSRect frame) : NSControl(frame)
{
    // imageCell() casts the cell without a check, so this view must hold an NSImageCell from the
    // start.
    adoptCell(new NSImageCell);
}

NSImageView* NSImageView::imageViewWithImage(NSImage* image)
{
    // A nil image gives an empty frame at the origin.
    const NSSize size = image ? image->size() : NSZeroSize;
    auto* view = NSAutorelease(new NSImageView(NSMakeRect(0, 0, size.width, size.height)));
    view->setImage(image);
    return view;
}

void NSImageView::setImage(NSImage* image)
{
    imageCell()->setImage(image);
    setNeedsDisplay(YES);
}

void NSImageView::setObjectValue(id value)
{
    // Goes through the virtual setImage, so a subclass that overrides it sees values set this way
    // too.
    setImage(value && value->isKindOfClass(NSImage::classObject()) ? static_cast<NSImage*>(value) : nullptr);
}

void NSImageView::setImageScaling(NSImageScaling scaling)
{
    imageCell()->setImageScaling(scaling);
    setNeedsDisplay(YES);
}

void NSImageView::setImageAlignment(NSImageAlignment alignment)
{
    imageCell()->setImageAlignment(alignment);
    setNeedsDisplay(YES);
}

void NSImageView::setImageFrameStyle(NSImageFrameStyle style)
{
    imageCell()->setImageFrameStyle(style);
    setNeedsDisplay(YES);
}
