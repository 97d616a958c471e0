/*
 * Shows part of a document view by moving its own bounds origin over that view's frame. A change
 * of document, of the document's size or of its own size puts the origin back through
 * constrainScrollPoint, and all but the last then report to an enclosing scroll view. Size changes
 * of the document arrive as its frame notification, so the observer must follow m_documentView.
 */
#include "Platform/AppKit/NSClipView.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <algorithm>

NS_DEFINE_CLASS(NSClipView, NSView, NS_METHOD(NSClipView, "documentFrameChanged:", documentFrameChanged))

NSClipView::NSClipView() : NSClipView(NSZeroRect) {}

NSClipView::NSClipView(NSRect frame) : NSView(frame)
{
    m_backgroundColor = NSRetain(NSColor::controlBackgroundColor());
}

void NSClipView::dealloc()
{
    // Before the base teardown, so that a late frame notification cannot reach a view already
    // coming apart.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    NSView::dealloc();
}

NSClipView::~NSClipView()
{
    NSRelease(m_backgroundColor);
}

void NSClipView::setDocumentView(NSView* view)
{
    if (view == m_documentView)
        return;
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    if (m_documentView) {
        // The observer goes first: this class holds no reference of its own, so
        // removeFromSuperview may free the old document.
        center->removeObserver(this, NSViewFrameDidChangeNotification, m_documentView);
        m_documentView->removeFromSuperview();
    }
    m_documentView = view;
    if (view) {
        addSubview(view);
        center->addObserver(this, sel_registerName("documentFrameChanged:"), NSViewFrameDidChangeNotification, view);
    }
    setBoundsOrigin(constrainScrollPoint(bounds().origin));
    tellScrollView();
}

NSRect NSClipView::documentRect() const
{
    if (!m_documentView)
        return bounds();
    // At least as large as the clip view, as on the platform.
    NSRect rect = m_documentView->frame();
    rect.size.width = std::max(rect.size.width, bounds().size.width);
    rect.size.height = std::max(rect.size.height, bounds().size.height);
    return rect;
}

NSRect NSClipView::documentVisibleRect() const
{
    if (!m_documentView)
        return NSZeroRect;
    return m_documentView->convertRect(CGRectIntersection(bounds(), m_documentView->frame()), this);
}

NSPoint NSClipView::constrainScrollPoint(NSPoint point) const
{
    const NSRect document = documentRect();
    const NSSize size = bounds().size;
    // A document 1000 high with origin 0 in a clip view 200 high lets y run from 0 to 800. The
    // inner max keeps the upper limit from falling below the lower one, which std::clamp requires.
    // Without a document both limits equal the current origin, so nothing scrolls.
    point.x = std::clamp(point.x, document.origin.x, std::max(document.origin.x, NSMaxX(document) - size.width));
    point.y = std::clamp(point.y, document.origin.y, std::max(document.origin.y, NSMaxY(document) - size.height));
    return point;
}

void NSClipView::scrollToPoint(NSPoint point)
{
    setBoundsOrigin(constrainScrollPoint(point));
    tellScrollView();
}

BOOL NSClipView::isFlipped() const
{
    return m_documentView ? m_documentView->isFlipped() : NO;
}

void NSClipView::setBackgroundColor(NSColor* color)
{
    assignRetained(m_backgroundColor, color);
    setNeedsDisplay(YES);
}

void NSClipView::setDrawsBackground(BOOL flag)
{
    m_drawsBackground = flag;
    setNeedsDisplay(YES);
}

void NSClipView::drawRect(NSRect dirtyRect)
{
    if (!m_drawsBackground || !m_backgroundColor)
        return;
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context)
        return;
    m_backgroundColor->setFill();
    CGContextFillRect(context->graphicsPort(), dirtyRect);
}

void NSClipView::setFrame(NSRect frame)
{
    NSView::setFrame(frame);
    // A larger frame can leave the old origin past the new limit; the base call comes first
    // because the limit uses the new size.
    setBoundsOrigin(constrainScrollPoint(bounds().origin));
}

void NSClipView::documentFrameChanged(NSNotification* notification)
{
    (void)notification;
    setBoundsOrigin(constrainScrollPoint(bounds().origin));
    tellScrollView();
}

void NSClipView::tellScrollView()
{
    // Under any other parent the clip view scrolls without reporting.
    if (superview() && superview()->isKindOfClass(NSScrollView::classObject()))
        static_cast<NSScrollView*>(superview())->reflectScrolledClipView(this);
}
