/*
 * Lays subviews out along one axis with a divider between neighbours, and moves the dividers by
 * mouse or by call. The panes' own frames are the only record of the layout: divider positions and
 * limits are read back from them, and adjustSubviews scales them to fit a new size. A drag runs
 * from hitTest, which claims the divider, through mouseDown, which remembers it, to mouseDragged
 * and setPosition. Both ways of changing the layout end by telling the delegate and the
 * notification centre.
 */
#include "Platform/AppKit/NSSplitView.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <vector>

NS_DEFINE_CLASS(NSSplitView, NSView, NS_METHOD(NSSplitView, "adjustSubviews", adjustSubviews),
                NS_METHOD(NSSplitView, "setDelegate:", setDelegate))

NSString* const NSSplitViewWillResizeSubviewsNotification = "NSSplitViewWillResizeSubviewsNotification"_ns;
NSString* const NSSplitViewDidResizeSubviewsNotification = "NSSplitViewDidResizeSubviewsNotification"_ns;

NSSplitView::NSSplitView() : NSSplitView(NSZeroRect) {}

NSSplitView::NSSplitView(NSRect frame) : NSView(frame)
{
    // adjustSubviews places the panes, so autoresizing must not move them as well.
    setAutoresizesSubviews(NO);
}

void NSSplitView::setVertical(BOOL flag)
{
    m_vertical = flag;
    // Lengths are now read along the other axis: stacked panes that all had the full width come
    // out about equally wide, whatever their heights were.
    adjustSubviews();
}

void NSSplitView::setDividerStyle(NSSplitViewDividerStyle style)
{
    m_dividerStyle = style;
    adjustSubviews();
}

CGFloat NSSplitView::dividerThickness() const
{
    // The pane splitter style counts as thick, here and in drawDividerInRect.
    return m_dividerStyle == NSSplitViewDividerStyleThin ? 1 : 9;
}

void NSSplitView::setDelegate(id delegate)
{
    // Two pointers to the same object: the second is null when the delegate does not derive from
    // NSSplitViewDelegate, and then panes may collapse and drags get no extra limits. Neither is
    // retained, so the delegate has to be cleared here before it goes away.
    m_delegate = delegate;
    m_delegateInterface = dynamic_cast<NSSplitViewDelegate*>(delegate);
}

NSInteger NSSplitView::paneCount() const
{
    return NSInteger(subviews()->count());
}

NSView* NSSplitView::pane(NSInteger index) const
{
    NSArray* views = subviews();
    return index >= 0 && NSUInteger(index) < views->count()
        ? static_cast<NSView*>(views->objectAtIndex(NSUInteger(index)))
        : nullptr;
}

CGFloat NSSplitView::start(const NSView* view) const
{
    return m_vertical ? view->frame().origin.x : view->frame().origin.y;
}

CGFloat NSSplitView::length(const NSView* view) const
{
    // A hidden pane takes no room, though its frame may still have a size.
    if (view->isHidden())
        return 0;
    return m_vertical ? view->frame().size.width : view->frame().size.height;
}

void NSSplitView::setSpan(NSView* view, CGFloat from, CGFloat size)
{
    const NSRect b = bounds();
    size = std::max<CGFloat>(0, size);
    view->setFrame(m_vertical ? NSMakeRect(from, 0, size, b.size.height) : NSMakeRect(0, from, b.size.width, size));
}

BOOL NSSplitView::isSubviewCollapsed(NSView* subview) const
{
    return subview && subview->superview() == this && subview->isHidden();
}

void NSSplitView::didAddSubview(NSView* subview)
{
    (void)subview;
    adjustSubviews();
}

void NSSplitView::adjustSubviews()
{
    const NSInteger count = paneCount();
    if (count == 0)
        return;
    const CGFloat total = m_vertical ? bounds().size.width : bounds().size.height;
    NSInteger shown = 0;
    CGFloat current = 0;
    for (NSInteger index = 0; index < count; ++index)
        if (!pane(index)->isHidden()) {
            ++shown;
            current += length(pane(index));
        }
    // Hidden panes keep their dividers, so this uses count and not shown. Panes of 200 and 400 in
    // a total of 309 with a 9 point divider share 300: the first gets 200 * 300 / 600 = 100, the
    // last 309 - 109 = 200.
    const CGFloat available = std::max<CGFloat>(0, total - dividerThickness() * CGFloat(count - 1));
    CGFloat position = 0;
    for (NSInteger index = 0; index < count; ++index) {
        NSView* view = pane(index);
        CGFloat size = 0;
        if (!view->isHidden())
            size = current > 0 ? CGFloat(std::round(double(length(view)) * available / current))
                               : CGFloat(std::round(available / double(shown)));
        // The last pane takes the remainder, which absorbs the rounding of the panes before it.
        if (index == count - 1)
            size = std::max<CGFloat>(0, total - position);
        setSpan(view, position, view->isHidden() ? 0 : size);
        position += (view->isHidden() ? 0 : size) + dividerThickness();
    }
    tellDelegateResized();
    setNeedsDisplay(YES);
}

CGFloat NSSplitView::minPossiblePositionOfDividerAtIndex(NSInteger dividerIndex) const
{
    NSView* before = pane(dividerIndex);
    if (!before || !pane(dividerIndex + 1))
        return 0;
    return start(before);
}

CGFloat NSSplitView::maxPossiblePositionOfDividerAtIndex(NSInteger dividerIndex) const
{
    NSView* after = pane(dividerIndex + 1);
    if (!after || !pane(dividerIndex))
        return 0;
    const CGFloat end = after->isHidden() ? start(after) : start(after) + length(after);
    // Kept at or above the minimum, since std::clamp in setPosition needs low <= high. Panes at 0
    // to 100 and 109 to 309 with a 9 point divider allow 0 to 300.
    return std::max(minPossiblePositionOfDividerAtIndex(dividerIndex), end - dividerThickness());
}

NSRect NSSplitView::rectOfDividerAtIndex(NSInteger dividerIndex) const
{
    NSView* before = pane(dividerIndex);
    if (!before || !pane(dividerIndex + 1))
        return NSZeroRect;
    const CGFloat at = start(before) + length(before);
    const NSRect b = bounds();
    return m_vertical ? NSMakeRect(at, 0, dividerThickness(), b.size.height)
                      : NSMakeRect(0, at, b.size.width, dividerThickness());
}

void NSSplitView::setPosition(CGFloat position, NSInteger dividerIndex)
{
    NSView* before = pane(dividerIndex);
    NSView* after = pane(dividerIndex + 1);
    if (!before || !after)
        return;
    const CGFloat low = minPossiblePositionOfDividerAtIndex(dividerIndex);
    const CGFloat high = maxPossiblePositionOfDividerAtIndex(dividerIndex);
    position = std::clamp(position, low, high);
    // Read before anything is hidden or moved, because this outer edge stays put while the two
    // panes trade space. With panes at 0 to 100 and 109 to 309, position 150 gives 0 to 150 and
    // 159 to 309.
    const CGFloat end = start(after) + length(after);
    const CGFloat from = start(before);
    // A pane squeezed to nothing collapses when it may.
    const bool collapseBefore =
        position <= low && (!m_delegateInterface || m_delegateInterface->splitViewCanCollapseSubview(this, before));
    // At most one of the pair collapses in a call, even where low equals high.
    const bool collapseAfter = position >= high && !collapseBefore &&
        (!m_delegateInterface || m_delegateInterface->splitViewCanCollapseSubview(this, after));
    // Both flags are set on each call, so a collapsed pane shows again once the divider leaves its
    // limit.
    before->setHidden(collapseBefore);
    after->setHidden(collapseAfter);
    setSpan(before, from, position - from);
    const CGFloat afterStart = position + dividerThickness();
    setSpan(after, afterStart, end - afterStart);
    tellDelegateResized();
    setNeedsDisplay(YES);
}

void NSSplitView::tellDelegateResized()
{
    NSNotification* notification = NSNotification::notificationWithName(NSSplitViewDidResizeSubviewsNotification, this);
    SEL sel = sel_registerName("splitViewDidResizeSubviews:");
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}

void NSSplitView::setFrame(NSRect frame)
{
    // Read before the base class changes it; a move without a new size keeps the layout.
    const NSSize old = this->frame().size;
    NSView::setFrame(frame);
    if (old.width != frame.size.width || old.height != frame.size.height)
        adjustSubviews();
}

void NSSplitView::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    for (NSInteger index = 0; index + 1 < paneCount(); ++index)
        drawDividerInRect(rectOfDividerAtIndex(index));
}

void NSSplitView::drawDividerInRect(NSRect rect)
{
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context || NSIsEmptyRect(rect))
        return;
    CGContextRef port = context->graphicsPort();
    if (m_dividerStyle == NSSplitViewDividerStyleThin) {
        NSColor::colorWithCalibratedWhite(0, 0.25f)->setFill();
        CGContextFillRect(port, rect);
        return;
    }
    NSColor::colorWithCalibratedWhite(0.93f, 1)->setFill();
    CGContextFillRect(port, rect);
    // The dimple in the middle of a thick divider.
    NSColor::colorWithCalibratedWhite(0, 0.35f)->setFill();
    // Rounded down to whole coordinates: a divider 9 wide at 100 has its middle at 104.5, and the
    // 4 point dimple starts at 102.
    const CGFloat x = CGFloat(std::floor(NSMidX(rect) - 2)), y = CGFloat(std::floor(NSMidY(rect) - 2));
    CGContextFillEllipseInRect(port, NSMakeRect(x, y, 4, 4));
}

NSView* NSSplitView::hitTest(NSPoint point)
{
    // Dividers belong to the split view, not to the panes beside them.
    const NSPoint local = convertPoint(point, superview());
    // Grown by 2 points on both sides along the axis, so a 1 point divider can be grabbed over 5.
    // mouseDown has to use the same margin, or a press claimed here would start no drag.
    for (NSInteger index = 0; index + 1 < paneCount(); ++index)
        if (NSPointInRect(local, NSInsetRect(rectOfDividerAtIndex(index), m_vertical ? -2 : 0, m_vertical ? 0 : -2)))
            return this;
    return NSView::hitTest(point);
}

void NSSplitView::mouseDown(NSEvent* event)
{
    const NSPoint point = convertPoint(event->locationInWindow(), nullptr);
    m_draggedDivider = -1;
    // The loop runs on after a match, so where the grown areas of two dividers overlap, as around
    // a collapsed pane, the later divider is dragged.
    for (NSInteger index = 0; index + 1 < paneCount(); ++index)
        if (NSPointInRect(point, NSInsetRect(rectOfDividerAtIndex(index), m_vertical ? -2 : 0, m_vertical ? 0 : -2)))
            m_draggedDivider = index;
}

void NSSplitView::mouseDragged(NSEvent* event)
{
    if (m_draggedDivider < 0)
        return;
    const NSPoint point = convertPoint(event->locationInWindow(), nullptr);
    CGFloat position = (m_vertical ? point.x : point.y) - dividerThickness() / 2;
    if (m_delegateInterface) {
        // The maximum is applied last and wins if the delegate's limits cross. setPosition clamps
        // again, so a delegate can narrow the range but not widen it.
        position = std::max(position,
                            m_delegateInterface->splitViewConstrainMinCoordinate(
                                this, minPossiblePositionOfDividerAtIndex(m_draggedDivider), m_draggedDivider));
        position = std::min(position,
                            m_delegateInterface->splitViewConstrainMaxCoordinate(
                                this, maxPossiblePositionOfDividerAtIndex(m_draggedDivider), m_draggedDivider));
    }
    setPosition(position, m_draggedDivider);
}

void NSSplitView::mouseUp(NSEvent* event)
{
    (void)event;
    m_draggedDivider = -1;
}
