/*
 * Fills a ruler's background, draws the dividing line and then calls drawHashMarksAndLabelsInRect
 * for the marks. A new client view only needs a redraw, but a new thickness makes the scroll view
 * tile again, because the ruler's room is cut from the clip view's.
 */
#include "Platform/AppKit/NSRulerView.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSScrollView.h"

NS_DEFINE_CLASS(NSRulerView, NSView)

NSRulerView::NSRulerView(NSScrollView* scrollView, NSRulerOrientation orientation)
    : m_scrollView(scrollView),
      m_orientation(orientation)
{
}

void NSRulerView::setClientView(NSView* view)
{
    m_clientView = view;
    setNeedsDisplay(YES);
}

void NSRulerView::setRuleThickness(CGFloat thickness)
{
    m_ruleThickness = thickness;
    if (m_scrollView)
        m_scrollView->tile();
}

void NSRulerView::drawRect(NSRect dirtyRect)
{
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (context) {
        CGContextRef port = context->graphicsPort();
        NSColor::colorWithCalibratedWhite(0.96, 1)->setFill();
        CGContextFillRect(port, dirtyRect);
        // The line between the ruler and what it measures.
        NSColor::colorWithCalibratedWhite(0.75, 1)->setFill();
        const NSRect b = bounds();
        // The ruler is flipped, so NSMaxY is the bottom edge, where a horizontal ruler meets the
        // clip view.
        CGContextFillRect(port,
                          m_orientation == NSVerticalRuler ? NSMakeRect(NSMaxX(b) - 1, b.origin.y, 1, b.size.height)
                                                           : NSMakeRect(b.origin.x, NSMaxY(b) - 1, b.size.width, 1));
    }
    // Runs even without a current context, so an override must check for one itself.
    drawHashMarksAndLabelsInRect(dirtyRect);
}
