/*
 * Draws the tab bar and its items from a set of images instead of plain colours. The bar owns the
 * one set of seven images, and each item fetches it from the bar when it draws, so setImages
 * changes the look of every tab at once. An item paints a left cap, a tiled middle and a right cap
 * for its selected or unselected state, then lets the base class draw over them. Titles are drawn
 * twice, which gives them a raised or sunken edge.
 */
#include "Units/Cocoa/Controls/UThemeTabBar.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/Controls/ControlsNib.h"

NS_DEFINE_CLASS(NSThemeTabBar, NSTabBar)
NS_DEFINE_CLASS(NSThemeTabBarItem, NSTabBarItem)

namespace {

CGContextRef currentPort()
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    return current ? current->CGContext() : nullptr;
}

// A cap stretches to its rectangle.
void drawCap(CGContextRef context, CGRect rect, CGImageRef image)
{
    if (image && rect.size.width > 0 && rect.size.height > 0)
        CGContextDrawImage(context, rect, image);
}

// Repeats the image over the rectangle rather than stretching it, and skips a missing image or an
// empty rectangle.
void tile(CGContextRef context, CGRect rect, CGImageRef image)
{
    if (image && rect.size.width > 0 && rect.size.height > 0)
        CGUtilities::CGContextFillRectWithPattern(context, rect, image);
}

// Lets retaining and releasing walk the images by number. The index is not checked, so it must
// stay below kImageCount, and a new image field needs both an entry here and a higher count.
CGImageRef* fieldsOf(NSThemeTabBarImages& images, size_t index)
{
    CGImageRef* const fields[] = {&images.background,      &images.unselectedLeft, &images.unselectedMiddle,
                                  &images.unselectedRight, &images.selectedLeft,   &images.selectedMiddle,
                                  &images.selectedRight};
    return fields[index];
}

constexpr size_t kImageCount = 7;

}   // namespace

NSThemeTabBar::~NSThemeTabBar()
{
    for (size_t i = 0; i < kImageCount; ++i)
        CGImageRelease(*fieldsOf(m_images, i));
}

void NSThemeTabBar::setImages(const NSThemeTabBarImages& images)
{
    NSThemeTabBarImages given = images;
    // The new images are retained before the old ones are released, so an image present in both
    // sets survives, for instance when only the background changes.
    for (size_t i = 0; i < kImageCount; ++i)
        if (CGImageRef image = *fieldsOf(given, i))
            CGImageRetain(image);
    std::swap(m_images, given);
    // After the swap, given holds the old set, whose references end here. CGImageRelease accepts
    // null.
    for (size_t i = 0; i < kImageCount; ++i)
        CGImageRelease(*fieldsOf(given, i));
    setNeedsDisplay(YES);
}

// Does not call the base class, so the translucent dark strip of the plain tab bar is not drawn.
void NSThemeTabBar::drawRect(NSRect)
{
    CGContextRef context = currentPort();
    if (!context)
        return;
    // Keeps changes the pattern fill makes to the graphics state away from later drawing.
    CGContextSaveGState(context);
    tile(context, bounds(), m_images.background);
    CGContextRestoreGState(context);
}

NS_NIB_CLASS(NSThemeTabBar,
             {"NSThemeTabBar",
              [](const NSDictionary* properties) -> id {
                  return new NSThemeTabBar(ControlsNib::frameOf(properties), true);
              },
              {}});

// --- NSThemeTabBarItem

NSThemeTabBarItem::NSThemeTabBarItem(const NSString* title, const NSString* identifier)
    : NSTabBarItem(title, identifier)
{
    // The base constructor measured the title in the base font.
    adjustWidth();
}

NSThemeTabBarImages NSThemeTabBarItem::images() const
{
    NSItemBar* bar = itemBar();
    if (bar && bar->isKindOfClass(NSThemeTabBar::classObject()))
        return static_cast<NSThemeTabBar*>(bar)->images();
    // In any other kind of bar the item gets an empty record, and the drawing helpers skip null
    // images.
    return NSThemeTabBarImages{};
}

NSFont* NSThemeTabBarItem::textFont()
{
    return NSFont::boldSystemFontOfSize(11);
}

void NSThemeTabBarItem::drawRect(NSRect dirtyRect)
{
    CGContextRef context = currentPort();
    if (context) {
        const NSRect b = bounds();
        const CGRect left = CGRectMake(b.origin.x, b.origin.y, 2, b.size.height);
        const CGRect right = CGRectMake(NSMaxX(b) - 2, b.origin.y, 2, b.size.height);
        // The middle lies between two caps of 2 points: an item 100 wide at x 0 has caps at 0 and
        // 98 and a middle of 96 from x 2. At a width of 4 or less the middle is empty and tile
        // skips it.
        const CGRect middle = CGRectMake(b.origin.x + 2, b.origin.y, b.size.width - 4, b.size.height);
        const NSThemeTabBarImages record = images();
        const bool selected = isSelected();
        drawCap(context, left, selected ? record.selectedLeft : record.unselectedLeft);
        tile(context, middle, selected ? record.selectedMiddle : record.unselectedMiddle);
        drawCap(context, right, selected ? record.selectedRight : record.unselectedRight);
    }
    // Comes last so that the base class's drawing lies over the images.
    NSTabBarItem::drawRect(dirtyRect);
}

void NSThemeTabBarItem::drawTitle(const NSString* title)
{
    const NSRect frame = textFrame();
    // A changeable copy, as the colour is set twice below.
    NSMutableDictionary* attributes = NSMutableDictionary::dictionaryWithDictionary(textAttributes());
    NSColor* under = nullptr;
    NSColor* over = nullptr;
    NSRect shifted = frame;
    // The shadow copy is moved one point: a selected tab has dark text with a light copy at y - 1,
    // an unselected one white text with a faint dark copy at y + 1. These colours replace the one
    // from textColor.
    if (isSelected()) {
        shifted.origin.y -= 1;
        under = NSColor::colorWithCalibratedWhite(1, 0.75);
        over = NSColor::colorWithCalibratedRed(0.15, 0.15, 0.15, 1);
    } else {
        shifted.origin.y += 1;
        under = NSColor::colorWithCalibratedWhite(0, 0.25);
        over = NSColor::whiteColor();
    }
    attributes->setObject(under, NSForegroundColorAttributeName);
    NSStringDrawing::drawInRect(title, shifted, attributes);
    attributes->setObject(over, NSForegroundColorAttributeName);
    // Drawn second, at the unshifted frame, so the title covers its shadow and only the one-point
    // edge shows.
    NSStringDrawing::drawInRect(title, frame, attributes);
}
