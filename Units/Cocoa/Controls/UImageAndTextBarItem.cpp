// The image-and-text item and the separator item.
#include "Units/Cocoa/Controls/UItemBar.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/NSParagraphStyleUtilities.h"
#include "Units/Cocoa/NSStringUtilities.h"

NS_DEFINE_CLASS(NSImageAndTextBarItem, NSBarItem)
NS_DEFINE_CLASS(NSSeparatorBarItem, NSBarItem)

NSImageAndTextBarItem::NSImageAndTextBarItem() : NSImageAndTextBarItem(NSRect{}) {}

NSImageAndTextBarItem::NSImageAndTextBarItem(NSRect frame) : NSBarItem(frame)
{
    setDefaults();
}

NSImageAndTextBarItem::NSImageAndTextBarItem(CGFloat width) : NSBarItem(width)
{
    setDefaults();
}

// The width constructor has already run setDefaults(), so the preferred width is set again here to
// the width passed in. Null text or a null image leaves that part out.
NSImageAndTextBarItem::NSImageAndTextBarItem(const NSString* text, NSImage* image, CGFloat width)
    : NSImageAndTextBarItem(width)
{
    m_preferredWidth = width;
    if (text)
        setText(text);
    if (image)
        setImage(image);
}

NSImageAndTextBarItem::~NSImageAndTextBarItem()
{
    NSRelease(m_text);
    NSRelease(m_image);
}

void NSImageAndTextBarItem::setDefaults()
{
    m_imageAndTextMargin = 4;
    // Fills in 92 only while no preferred width is set.
    if (m_preferredWidth == 0)
        m_preferredWidth = 92;
    m_maximumTextWidth = 0;
    m_truncation = kBarItemTruncateEnd;
    m_displayMode = kBarItemImageAndText;
}

void NSImageAndTextBarItem::setText(const NSString* text)
{
    // Copied before the old text is released, since the argument may be the current m_text itself.
    // The item owns the copy, so later changes to the caller's string do not reach it.
    NSString* copy = text ? text->copy() : nullptr;
    NSRelease(m_text);
    m_text = copy;
}

void NSImageAndTextBarItem::setImage(NSImage* image)
{
    // Retaining first keeps the image alive when the same one is set again.
    NSRetain(image);
    NSRelease(m_image);
    m_image = image;
}

void NSImageAndTextBarItem::setMaximumTextWidth(int32_t width)
{
    // An unchanged limit skips the measuring in adjustWidth(). A limit of 0 means none, and the
    // item then takes its preferred width.
    if (width == m_maximumTextWidth)
        return;
    m_maximumTextWidth = width;
    adjustWidth();
}

void NSImageAndTextBarItem::setDisplayMode(int32_t mode)
{
    m_displayMode = mode;
    // Outside a window there is nothing to redraw. The frame is not touched here; adjustWidth()
    // takes the mode into account when it runs.
    if (window())
        setNeedsDisplay(YES);
}

NSRect NSImageAndTextBarItem::contentFrame()
{
    return bounds();
}

NSSize NSImageAndTextBarItem::imageSize()
{
    // The image is a square as high as the content, whatever the proportions of the image itself.
    // Its size does not depend on the item's width, so adjustWidth() can use it while working out
    // a new width.
    const CGFloat side = contentFrame().size.height;
    return NSMakeSize(side, side);
}

NSRect NSImageAndTextBarItem::imageFrame()
{
    const NSRect content = contentFrame();
    const NSSize size = imageSize();
    return CGUtilities::CGRectTruncate(
        NSMakeRect(NSMinX(content), NSMidY(content) - size.height / 2, size.width, size.height));
}

NSRect NSImageAndTextBarItem::textFrame()
{
    const NSRect content = contentFrame();
    NSRect rect = content;
    if (m_displayMode == kBarItemImageAndText) {
        const NSRect image = imageFrame();
        rect.origin.x = NSMaxX(image) + m_imageAndTextMargin;
        rect.size.width = content.size.width - (image.size.width + m_imageAndTextMargin);
    }
    const CGFloat height = NSStringDrawing::sizeWithAttributes(m_text ? m_text : ""_ns, textAttributes()).height;
    rect.size.height = height;
    rect.origin.y = NSMidY(content) - height / 2;
    return CGUtilities::CGRectTruncate(rect);
}

NSColor* NSImageAndTextBarItem::textColor()
{
    return NSColor::blackColor();
}

NSFont* NSImageAndTextBarItem::textFont()
{
    return NSFont::systemFontOfSize(12);
}

// Measuring, shortening and drawing all take their attributes from here. With differing fonts, a
// title cut to fit by one would not fit when drawn by another.
NSDictionary* NSImageAndTextBarItem::textAttributes()
{
    return NSDictionary::dictionary(
        {{NSForegroundColorAttributeName, textColor()},
         {NSFontAttributeName, textFont()},
         {NSParagraphStyleAttributeName, NSParagraphStyleUtilities::paragraphWithAlignment(NSLeftTextAlignment)}});
}

// The limit applies to the text alone, not to the item. With a limit of 100 and a shortened text
// 80 wide, the text part is 80 + 2 = 82, and beside a 22 wide image with a margin of 4 the item
// becomes 108 wide. An image-only item ignores text and limit. Only the width changes; origin and
// height come from the current frame, apart from the truncation.
void NSImageAndTextBarItem::adjustWidth()
{
    NSRect rect = frame();
    if (m_displayMode == kBarItemImageOnly) {
        rect.size.width = imageFrame().size.width;
    } else if (m_text && m_maximumTextWidth > 0) {
        NSDictionary* attributes = textAttributes();
        NSString* shortened =
            NSStringUtilities::stringByTruncating(m_text, attributes, Float32(m_maximumTextWidth), m_truncation);
        const CGFloat width = NSStringDrawing::sizeWithAttributes(shortened, attributes).width + 2;
        rect.size.width =
            m_displayMode == kBarItemTextOnly ? width : imageFrame().size.width + m_imageAndTextMargin + width;
    } else {
        rect.size.width = m_preferredWidth;
    }
    setFrame(CGUtilities::CGRectTruncate(rect));
}

void NSImageAndTextBarItem::drawTitle(const NSString* title)
{
    NSStringDrawing::drawInRect(title, textFrame(), textAttributes());
}

void NSImageAndTextBarItem::drawImage()
{
    // Needs an image, which drawRect() checks before calling. The zero source rectangle stands for
    // the whole image.
    m_image->drawInRect(imageFrame(), NSZeroRect, NSCompositeSourceOver, 1);
}

void NSImageAndTextBarItem::drawRect(NSRect)
{
    if (m_text && m_displayMode != kBarItemImageOnly) {
        // Without a limit the text is cut to the room it has in the current frame. The shortening
        // is done at each drawing and m_text keeps the full text, so a wider item shows more of it
        // again.
        const Float32 limit = m_maximumTextWidth > 0 ? Float32(m_maximumTextWidth) : Float32(textFrame().size.width);
        drawTitle(NSStringUtilities::stringByTruncating(m_text, textAttributes(), limit, m_truncation));
    }
    if (m_image && m_displayMode != kBarItemTextOnly)
        drawImage();
}

// --- NSSeparatorBarItem

NSString* NSSeparatorBarItem::stringValue()
{
    return "---"_ns;
}

NSSeparatorBarItem* NSSeparatorBarItem::separator()
{
    // The item is 1 point wide and carries the "---" string as its represented object, which tells
    // it apart from items with other objects.
    auto* item = new NSSeparatorBarItem(1);
    item->setRepresentedObject(stringValue());
    return NSAutorelease(item);
}

void NSSeparatorBarItem::drawRect(NSRect)
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!current)
        return;
    CGContextRef context = current->CGContext();
    const NSRect b = bounds();
    const CGFloat middle = b.size.height / 2;
    const NSRect lower = NSMakeRect(b.origin.x, b.origin.y, b.size.width, middle);
    // The upper half takes the remaining height, so the halves meet without a gap. Their colours
    // run in opposite order, which puts black at the middle and lets the line fade out at both
    // ends. For a height of 22 each half is 11 high.
    const NSRect upper = NSMakeRect(b.origin.x, b.origin.y + middle, b.size.width, b.size.height - middle);
    const ATSURGBAlphaColor clear = CGUtilities::CGRGBColorMake(0, 0, 0, 0);
    const ATSURGBAlphaColor black = CGUtilities::CGRGBColorMake(0, 0, 0, 1);
    CGUtilities::CGContextFillRectWithGradient(context, lower, clear, black, false);
    CGUtilities::CGContextFillRectWithGradient(context, upper, black, clear, false);
}
