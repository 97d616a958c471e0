/*
 * Draws a box with an optional title and keeps one content view fitted inside it. The layout is a
 * chain computed afresh from the bounds: titleRect() measures the title, borderRect() takes its
 * strip away, and contentRect() insets the rest by edge and margins. Setters that affect this
 * chain call placeContent() to refit the content view, and those that change the look ask for a
 * redraw.
 */
#include "Platform/AppKit/NSBox.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/CoreGraphics/CGPath.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSBox, NSView)

NSBox::NSBox() : NSBox(NSZeroRect) {}

// The title must be set before the body runs, because contentRect() reads it by way of
// titleRect().
NSBox::NSBox(NSRect frame) : NSView(frame), m_title(NSRetain("Title"_ns))
{
    auto* content = new NSView(contentRect());
    content->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    addSubview(content);
    // The superview keeps its own reference, so the one from creation is given up here.
    content->release();
}

NSBox::~NSBox()
{
    NSRelease(m_title);
    NSRelease(m_titleFont);
    NSRelease(m_fillColor);
    NSRelease(m_borderColor);
}

// The content view is whichever subview comes last, so a view added directly to the box afterwards
// would be taken for it.
NSView* NSBox::contentView() const
{
    NSArray* views = subviews();
    return views->count() ? static_cast<NSView*>(views->lastObject()) : nullptr;
}

void NSBox::setContentView(NSView* view)
{
    NSView* old = contentView();
    if (view == old)
        return;
    if (old)
        old->removeFromSuperview();
    if (view) {
        addSubview(view);
        placeContent();
    }
}

void NSBox::setTitle(const NSString* title)
{
    assignCopied(m_title, title, true);
    placeContent();
    setNeedsDisplay(YES);
}

NSFont* NSBox::titleFont() const
{
    // Created once and retained for the life of the process, since it is shared by boxes without a
    // font of their own.
    static NSFont* standard = NSRetain(NSFont::systemFontOfSize(NSFont::smallSystemFontSize() + 1));
    return m_titleFont ? m_titleFont : standard;
}

void NSBox::setTitleFont(NSFont* font)
{
    assignRetained(m_titleFont, font);
    placeContent();
    setNeedsDisplay(YES);
}

void NSBox::setTitlePosition(NSTitlePosition position)
{
    m_titlePosition = position;
    placeContent();
    setNeedsDisplay(YES);
}

void NSBox::setBoxType(NSBoxType type)
{
    m_boxType = type;
    placeContent();
    setNeedsDisplay(YES);
}

void NSBox::setTransparent(BOOL flag)
{
    // Affects drawing alone, so the content is not placed again.
    m_transparent = flag;
    setNeedsDisplay(YES);
}

void NSBox::setContentViewMargins(NSSize margins)
{
    m_margins = margins;
    placeContent();
}

void NSBox::setFillColor(NSColor* color)
{
    assignRetained(m_fillColor, color);
    setNeedsDisplay(YES);
}

void NSBox::setBorderColor(NSColor* color)
{
    assignRetained(m_borderColor, color);
    setNeedsDisplay(YES);
}

void NSBox::setBorderWidth(CGFloat width)
{
    m_borderWidth = std::max<CGFloat>(0, width);
    placeContent();
    setNeedsDisplay(YES);
}

void NSBox::setCornerRadius(CGFloat radius)
{
    m_cornerRadius = std::max<CGFloat>(0, radius);
    setNeedsDisplay(YES);
}

namespace {

// The three top positions are laid out alike; other titled positions go to the bottom edge.
bool titleOnTop(NSTitlePosition position)
{
    return position == NSAboveTop || position == NSAtTop || position == NSBelowTop;
}

}   // namespace

NSRect NSBox::titleRect() const
{
    if (m_titlePosition == NSNoTitle || m_boxType == NSBoxSeparator || !m_title->length())
        return NSZeroRect;
    const CGFloat height = CGFloat(std::ceil(titleFont()->defaultLineHeightForFont()));
    const NSSize size =
        NSStringDrawing::sizeWithAttributes(m_title, NSDictionary::dictionary({{NSFontAttributeName, titleFont()}}));
    const CGFloat y = titleOnTop(m_titlePosition) ? 0 : bounds().size.height - height;
    // Rounds the text width up and adds 2 so the title is not cut off: 40.3 becomes 43.
    return NSMakeRect(6, y, CGFloat(std::ceil(size.width)) + 2, height);
}

NSRect NSBox::borderRect() const
{
    NSRect rect = bounds();
    const NSRect title = titleRect();
    // A zero height means there is no title and the border takes the whole bounds. With a title 14
    // high in a box 100 high, the border is 84 high and starts at y 16 for a top title, or at 0
    // for a bottom one.
    if (title.size.height > 0) {
        if (titleOnTop(m_titlePosition)) {
            rect.origin.y += title.size.height + 2;
            rect.size.height -= title.size.height + 2;
        } else {
            rect.size.height -= title.size.height + 2;
        }
    }
    rect.size.height = std::max<CGFloat>(0, rect.size.height);
    return rect;
}

NSRect NSBox::contentRect() const
{
    if (m_boxType == NSBoxSeparator)
        return NSZeroRect;
    const NSRect border = borderRect();
    // Only a custom box uses the border width; otherwise the frame counts as 1. With margins of 5,
    // a 200 by 100 border then leaves 188 by 88 for the content.
    const CGFloat edge = m_boxType == NSBoxCustom ? m_borderWidth : 1;
    NSRect inner = NSInsetRect(border, edge + m_margins.width, edge + m_margins.height);
    // A box too small for its margins gives an empty content area instead of a negative size.
    inner.size.width = std::max<CGFloat>(0, inner.size.width);
    inner.size.height = std::max<CGFloat>(0, inner.size.height);
    return inner;
}

void NSBox::placeContent()
{
    if (NSView* content = contentView())
        content->setFrame(contentRect());
}

void NSBox::sizeToFit()
{
    NSView* content = contentView();
    if (!content)
        return;
    // The difference between bounds and content area is what title, border and margins take up.
    // With bounds 200 by 100, an inner area of 188 by 72 and content of 50 by 20, the box becomes
    // 62 by 48.
    const NSRect inner = contentRect();
    const NSRect whole = bounds();
    // The frame that makes the content rectangle as large as the content.
    setFrameSize(NSMakeSize(whole.size.width - inner.size.width + content->frame().size.width,
                            whole.size.height - inner.size.height + content->frame().size.height));
}

void NSBox::setFrame(NSRect frame)
{
    // The base class goes first, since placeContent() works from the new bounds.
    NSView::setFrame(frame);
    placeContent();
}

void NSBox::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    if (m_transparent)
        return;
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context)
        return;
    CGContextRef port = context->graphicsPort();
    const NSRect border = borderRect();
    if (m_boxType == NSBoxSeparator) {
        // One line along the longer side, through the middle.
        NSColor::colorWithCalibratedWhite(0, 0.2f)->setFill();
        const NSRect b = bounds();
        // Rounding down puts the line on a whole unit: in a box 5 high the middle is 2.5, so it
        // covers 2 to 3.
        CGContextFillRect(port,
                          b.size.width >= b.size.height
                              ? NSMakeRect(b.origin.x, CGFloat(std::floor(NSMidY(b))), b.size.width, 1)
                              : NSMakeRect(CGFloat(std::floor(NSMidX(b))), b.origin.y, 1, b.size.height));
        return;
    }
    if (m_boxType == NSBoxCustom) {
        CGMutablePathRef path = CGPathCreateMutable();
        // A stroke is centred on its path, so insetting by half the width keeps it within the
        // border rectangle.
        const NSRect inset = NSInsetRect(border, m_borderWidth / 2, m_borderWidth / 2);
        // Limits the radius to half of either side, so opposite corners cannot overlap in a small
        // box.
        const CGFloat radius = std::min({m_cornerRadius, inset.size.width / 2, inset.size.height / 2});
        CGPathAddRoundedRect(path, nullptr, inset, radius, radius);
        if (m_fillColor) {
            m_fillColor->setFill();
            CGContextAddPath(port, path);
            CGContextFillPath(port);
        }
        if (m_borderWidth > 0) {
            (m_borderColor ? m_borderColor : NSColor::colorWithCalibratedWhite(0, 0.25f))->setStroke();
            CGContextSetLineWidth(port, m_borderWidth);
            // Filling used up the context's path, so it is added again for the stroke.
            CGContextAddPath(port, path);
            CGContextStrokePath(port);
        }
        CGPathRelease(path);
    } else {
        // The platform's primary box: a light fill inside a faint frame.
        NSColor::colorWithCalibratedWhite(0, 0.04f)->setFill();
        CGContextFillRect(port, NSInsetRect(border, 1, 1));
        ControlDrawing::frame(border, true);
    }
    const NSRect title = titleRect();
    if (title.size.height > 0)
        NSStringDrawing::drawInRect(
            m_title, title,
            NSDictionary::dictionary(
                {{NSFontAttributeName, titleFont()}, {NSForegroundColorAttributeName, NSColor::controlTextColor()}}));
}
