// The portable part of views: geometry, hierarchy, conversions, hit
// testing, drawing into Core Graphics, tracking areas and animation. The
// backing widget's side is in Qt/NSViewQt.cpp.
#include "Platform/AppKit/NSView.h"

#include "Platform/AppKit/ArrayOf.h"

#include "Platform/AppKit/AppKitAnimation.h"
#include "Platform/AppKit/NSCursor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/AppKit/NSViewEmbedding.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/QuartzCore/CALayer.h"

#include <cmath>
#include <cstring>

NSString* const NSViewFrameDidChangeNotification = "NSViewFrameDidChangeNotification"_ns;
NSString* const NSViewBoundsDidChangeNotification = "NSViewBoundsDidChangeNotification"_ns;

NSView* NSView::view()
{
    return NSAutorelease(new NSView);
}

// --- Geometry

void NSView::setFrame(NSRect frame)
{
    const NSRect old = m_frame;
    // An unchanged frame stops here, so no widget is placed and no notification goes out.
    if (CGRectEqualToRect(old, frame) && old.origin.x == frame.origin.x && old.origin.y == frame.origin.y)
        return;
    m_frame = frame;
    const bool moved = old.origin.x != frame.origin.x || old.origin.y != frame.origin.y;
    frameChanged(old.size, moved);
}

void NSView::setFrameOrigin(NSPoint origin)
{
    setFrame(NSRect{origin, m_frame.size});
}

void NSView::setFrameSize(NSSize size)
{
    setFrame(NSRect{m_frame.origin, size});
}

// Brings the rest in line once m_frame holds the new frame. A mere move leaves the subviews alone,
// as their frames count from this view; a resize lays them out, then refreshes tracking areas and
// cursor rectangles. The notification goes last, so observers find the subviews already resized.
void NSView::frameChanged(NSSize oldSize, bool moved)
{
    const bool resized = oldSize.width != m_frame.size.width || oldSize.height != m_frame.size.height;
    placeWidget();
    if (resized) {
        // A non-flipped view's subviews hang from its bottom edge: their
        // widgets move when its height changes.
        if (m_autoresizesSubviews)
            resizeSubviewsWithOldSize(oldSize);
        placeSubviewWidgets();
        updateTrackingAreas();
        if (m_window)
            m_window->invalidateCursorRectsForView(this);
    }
    if ((resized || moved) && m_postsFrameChanged)
        NSNotificationCenter::defaultCenter()->postNotificationName(NSViewFrameDidChangeNotification, this);
}

// Shifts the content: subviews keep their frames but show elsewhere, so their widgets are placed
// again. Unlike a frame change, this posts without asking a flag.
void NSView::setBoundsOrigin(NSPoint origin)
{
    if (origin.x == m_boundsOrigin.x && origin.y == m_boundsOrigin.y)
        return;
    m_boundsOrigin = origin;
    placeSubviewWidgets();
    setNeedsDisplay(YES);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSViewBoundsDidChangeNotification, this);
}

NSRect NSView::visibleRect() const
{
    NSRect rect = bounds();
    // Clipped by every superview's bounds, in this view's coordinates.
    for (const NSView* super = m_superview; super; super = super->m_superview) {
        // With bounds origins at 0, a view 100 wide at x 80 in a superview 100 wide keeps its
        // first 20. Once nothing is left, the answer is the zero rectangle, not the null one.
        rect = CGRectIntersection(rect, convertRect(super->bounds(), super));
        if (CGRectIsNull(rect))
            return NSZeroRect;
    }
    return rect;
}

void NSView::resizeSubviewsWithOldSize(NSSize oldSize)
{
    for (NSView* subview : arrayOf<NSView>(subviews()))
        subview->resizeWithOldSuperviewSize(oldSize);
}

// Needs the superview's frame to hold the new size already, with the old one passed in. Without a
// superview or a flexible part the frame stays as it is.
void NSView::resizeWithOldSuperviewSize(NSSize oldSize)
{
    if (!m_superview || m_autoresizingMask == NSViewNotSizable)
        return;
    const NSSize newSize = m_superview->m_frame.size;
    NSRect frame = m_frame;
    // Each axis shares the change among its flexible parts, as the platform's
    // springs and struts do.
    auto share = [](double delta, double& minMargin, double& size, double& maxMargin, bool flexMin, bool flexSize,
                    bool flexMax) {
        const int parts = int(flexMin) + int(flexSize) + int(flexMax);
        if (parts == 0)
            return;
        // Each flexible part changes in proportion to its length. With left 50, width 100 and
        // right 50, width and right flexible and 30 more to share, the total is 150: width gains
        // 20 and right 10.
        const double total = (flexMin ? minMargin : 0) + (flexSize ? size : 0) + (flexMax ? maxMargin : 0);
        if (total > 0) {
            if (flexMin)
                minMargin += delta * minMargin / total;
            if (flexSize)
                size += delta * size / total;
            if (flexMax)
                maxMargin += delta * maxMargin / total;
        } else {
            // Proportions mean nothing when the flexible parts add up to 0 or less, so they share
            // equally: two parts of 0 take 5 each of 10.
            if (flexMin)
                minMargin += delta / parts;
            if (flexSize)
                size += delta / parts;
            if (flexMax)
                maxMargin += delta / parts;
        }
    };
    double left = frame.origin.x, width = frame.size.width;
    double right = double(oldSize.width) - left - width;
    share(double(newSize.width) - oldSize.width, left, width, right, m_autoresizingMask & NSViewMinXMargin,
          m_autoresizingMask & NSViewWidthSizable, m_autoresizingMask & NSViewMaxXMargin);
    double bottom = frame.origin.y, height = frame.size.height;
    double top = double(oldSize.height) - bottom - height;
    // In a flipped superview y counts from the top: the margins swap roles.
    const bool flipped = m_superview->isFlipped();
    const bool flexLow = flipped ? (m_autoresizingMask & NSViewMaxYMargin) : (m_autoresizingMask & NSViewMinYMargin);
    const bool flexHigh = flipped ? (m_autoresizingMask & NSViewMinYMargin) : (m_autoresizingMask & NSViewMaxYMargin);
    share(double(newSize.height) - oldSize.height, bottom, height, top, flexLow,
          m_autoresizingMask & NSViewHeightSizable, flexHigh);
    // Shrinking can take a size below 0: a width of 100 as the only flexible part, with a change
    // of -150, comes to -50 and is set to 0.
    setFrame(NSMakeRect(CGFloat(left), CGFloat(bottom), CGFloat(std::max(0.0, width)), CGFloat(std::max(0.0, height))));
}

// --- Hierarchy

NSArray* NSView::subviews() const
{
    // A new array, so a caller can walk it while views are added or removed.
    return NSArray::arrayWithArray(m_subviews);
}

NSUInteger NSView::indexOfSubview(const NSView* view) const
{
    return m_subviews->indexOfObjectIdenticalTo(view);
}

void NSView::addSubview(NSView* view)
{
    if (view)
        insertSubview(view, m_subviews->count());
}

void NSView::addSubview(NSView* view, NSWindowOrderingMode place, NSView* relativeTo)
{
    if (!view)
        return;
    // The list runs from back to front. Without a relative view, or with one that is not a subview
    // here, below means the very back and anything else the very front.
    NSUInteger index = place == NSWindowBelow ? 0 : m_subviews->count();
    if (relativeTo) {
        const NSUInteger other = indexOfSubview(relativeTo);
        if (other != NSNotFound)
            index = place == NSWindowBelow ? other : other + 1;
    }
    insertSubview(view, index);
}

// Both addSubview calls and replaceSubview end here. A move within the same superview only changes
// the order; the superview hooks and the window change are for a view that comes from elsewhere.
void NSView::insertSubview(NSView* view, NSUInteger index)
{
    // Adding a view to itself or to its own descendant would close a loop, and the walks up
    // m_superview would never end.
    if (view == this || isDescendantOf(view))
        return;
    // The old list may hold the last reference, so the view is held until the new list has it.
    NSRetain(view);
    if (view->m_superview == this) {
        // Re-adding moves it to the new place.
        const NSUInteger current = indexOfSubview(view);
        m_subviews->removeObjectAtIndex(current);
        // The removal shifts later places down by one: moving A to index 3 of A, B, C takes it out
        // first and inserts it at 2, giving B, C, A.
        if (index > current)
            --index;
    } else if (view->m_superview) {
        view->removeFromSuperview();
    }
    if (index > m_subviews->count())
        index = m_subviews->count();
    if (view->m_superview != this) {
        view->viewWillMoveToSuperview(this);
        if (view->m_window != m_window)
            view->viewWillMoveToWindow(m_window);
    }
    const bool newSuperview = view->m_superview != this;
    m_subviews->insertObject(view, index);
    view->m_superview = this;
    view->setNextResponder(this);
    view->placeWidget();
    placeSubviewWidgets();
    if (newSuperview) {
        // Read now, because the next call overwrites m_window. On a change that call updates the
        // tracking areas itself, so the update below serves a view whose window stays the same.
        const bool windowChanged = view->m_window != m_window;
        view->setWindowOfHierarchy(m_window);
        view->viewDidMoveToSuperview();
        didAddSubview(view);
        if (!windowChanged)
            view->updateTrackingAreas();
    }
    NSRelease(view);
}

void NSView::removeFromSuperview()
{
    NSView* super = m_superview;
    if (!super)
        return;
    // The superview's list may hold the last reference, and the view is still needed for the last
    // hook.
    NSRetain(this);
    super->willRemoveSubview(this);
    viewWillMoveToSuperview(nullptr);
    if (m_window)
        viewWillMoveToWindow(nullptr);
    m_superview = nullptr;
    if (nextResponder() == super)
        setNextResponder(nullptr);
    detachWidget();
    setWindowOfHierarchy(nullptr);
    super->m_subviews->removeObjectIdenticalTo(this);
    viewDidMoveToSuperview();
    NSRelease(this);
}

void NSView::replaceSubview(NSView* oldView, NSView* newView)
{
    const NSUInteger index = indexOfSubview(oldView);
    if (index == NSNotFound || !newView)
        return;
    // Held so that replacing a view by itself does not free it between removal and insertion.
    NSRetain(oldView);
    oldView->removeFromSuperview();
    insertSubview(newView, index);
    NSRelease(oldView);
}

BOOL NSView::isDescendantOf(const NSView* view) const
{
    for (const NSView* v = this; v; v = v->m_superview)
        if (v == view)
            return YES;
    return NO;
}

NSView* NSView::ancestorSharedWithView(NSView* view) const
{
    // Climbs from this view, which may itself be the answer, so the first match is the nearest
    // shared ancestor; separate trees or a null view give null.
    for (const NSView* v = this; v; v = v->m_superview)
        if (view && view->isDescendantOf(v))
            return const_cast<NSView*>(v);
    return nullptr;
}

// Takes a whole subtree to a window, or to none. Subviews finish before their parent, so
// viewDidMoveToWindow runs from the leaves up, and the walk goes down even when this view's own
// window stays the same.
void NSView::setWindowOfHierarchy(NSWindow* window)
{
    const bool changed = m_window != window;
    // A root view gaining a window is told here; a subview is told by insertSubview or by its
    // parent's loop below.
    if (changed && window && m_window == nullptr && !m_superview)
        viewWillMoveToWindow(window);
    // The old window must drop its first responder while m_window still points to it.
    if (changed && m_window && m_window->firstResponder() == this)
        m_window->makeFirstResponder(nullptr);
    m_window = window;
    for (NSView* subview : arrayOf<NSView>(subviews())) {
        if (changed)
            subview->viewWillMoveToWindow(window);
        subview->setWindowOfHierarchy(window);
    }
    if (changed) {
        // Whether the pointer was inside belonged to the old window, so each area goes back to its
        // starting state.
        for (NSTrackingArea* area : arrayOf<NSTrackingArea>(m_trackingAreas))
            area->setInside((area->options() & NSTrackingAssumeInside) != 0);
        viewDidMoveToWindow();
        updateTrackingAreas();
        if (window)
            window->invalidateCursorRectsForView(this);
    }
}

// --- State

BOOL NSView::isHiddenOrHasHiddenAncestor() const
{
    for (const NSView* v = this; v; v = v->m_superview)
        if (v->m_hidden)
            return YES;
    return NO;
}

void NSView::setWantsLayer(BOOL flag)
{
    m_wantsLayer = flag;
    // Turning the flag off keeps the layer, so turning it on again finds the same one.
    if (flag && !m_layer) {
        m_layer = new CALayer;
        m_layer->setDelegate(this);
    }
}

void NSView::setToolTip(const NSString* toolTip)
{
    // Copied before the old text is released, since the argument may be that very text.
    NSString* copy = toolTip ? toolTip->copy() : nullptr;
    NSRelease(m_toolTip);
    m_toolTip = copy;
}

// --- Conversions

CGAffineTransform NSView::transformToSuperview() const
{
    // Bounds origin first, then the frame's place in the superview; where
    // the two differ in flippedness the y axis turns over within the frame.
    const bool superFlipped = m_superview ? m_superview->isFlipped() : false;
    CGAffineTransform t = CGAffineTransformMakeTranslation(-m_boundsOrigin.x, -m_boundsOrigin.y);
    // Take an unflipped view 20 high at y 30 in a flipped superview: its y 0 turns into 20 and,
    // with the frame's origin added, 50, the lower edge; its y 20 ends at 30.
    if (isFlipped() != superFlipped) {
        t = CGAffineTransformConcat(t, CGAffineTransformMake(1, 0, 0, -1, 0, m_frame.size.height));
    }
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(m_frame.origin.x, m_frame.origin.y));
}

// Chains the steps up to the root, which counts as standing in an unflipped superview. This base
// is the common ground of the conversions below, where a null view stands for it.
CGAffineTransform NSView::transformToBase() const
{
    CGAffineTransform t = CGAffineTransformIdentity;
    for (const NSView* v = this; v; v = v->m_superview)
        t = CGAffineTransformConcat(t, v->transformToSuperview());
    return t;
}

NSPoint NSView::convertPoint(NSPoint point, const NSView* from) const
{
    const NSPoint base = from ? CGPointApplyAffineTransform(point, from->transformToBase()) : point;
    return CGPointApplyAffineTransform(base, CGAffineTransformInvert(transformToBase()));
}

NSPoint NSView::convertPointToView(NSPoint point, const NSView* to) const
{
    const NSPoint base = CGPointApplyAffineTransform(point, transformToBase());
    return to ? CGPointApplyAffineTransform(base, CGAffineTransformInvert(to->transformToBase())) : base;
}

NSRect NSView::convertRect(NSRect rect, const NSView* from) const
{
    const NSRect base = from ? CGRectApplyAffineTransform(rect, from->transformToBase()) : rect;
    return CGRectApplyAffineTransform(base, CGAffineTransformInvert(transformToBase()));
}

NSRect NSView::convertRectToView(NSRect rect, const NSView* to) const
{
    const NSRect base = CGRectApplyAffineTransform(rect, transformToBase());
    return to ? CGRectApplyAffineTransform(base, CGAffineTransformInvert(to->transformToBase())) : base;
}

NSSize NSView::convertSize(NSSize size, const NSView* from) const
{
    // Goes by way of a rectangle, whose transformed size stays positive when the y axis turns
    // over.
    return convertRect(NSRect{{}, size}, from).size;
}

NSSize NSView::convertSizeToView(NSSize size, const NSView* to) const
{
    return convertRectToView(NSRect{{}, size}, to).size;
}

// --- Events

NSView* NSView::hitTest(NSPoint point)
{
    if (m_hidden)
        return nullptr;
    // The point is in the superview's coordinates; the frame is too.
    const NSPoint local = convertPoint(point, m_superview);
    // Subviews are not asked about points outside these bounds, even where they reach beyond them.
    if (!mouseInRect(local, bounds()))
        return nullptr;
    // From last to first, as later subviews are drawn on top; local is already in the superview
    // coordinates that each subview expects.
    for (NSUInteger i = m_subviews->count(); i-- > 0;) {
        auto* subview = static_cast<NSView*>(m_subviews->objectAtIndex(i));
        if (NSView* hit = subview->hitTest(local))
            return hit;
    }
    return this;
}

BOOL NSView::mouseInRect(NSPoint point, NSRect rect) const
{
    // The edge the platform counts in depends on flippedness: the minimum
    // edges are in, the maximum edges out, y measured the way the view
    // measures it.
    const NSRect r = CGRectStandardize(rect);
    // For y from 0 to 10, a flipped view has 0 in and 10 out, an unflipped one 10 in and 0 out, so
    // two rectangles that share an edge do not both claim a point on it.
    return point.x >= r.origin.x && point.x < r.origin.x + r.size.width &&
        (isFlipped() ? (point.y >= r.origin.y && point.y < r.origin.y + r.size.height)
                     : (point.y > r.origin.y && point.y <= r.origin.y + r.size.height));
}

NSMenu* NSView::menuForEvent(NSEvent*)
{
    return menu();
}

void NSView::mouseDown(NSEvent* event)
{
    // A control-click asks for the context menu as a right click does; with no menu it goes on as
    // an ordinary press.
    if (event && (event->modifierFlags() & NSEventModifierFlagControl))
        if (NSMenu* contextMenu = menuForEvent(event)) {
            NSMenu::popUpContextMenu(contextMenu, event, this);
            return;
        }
    NSResponder::mouseDown(event);
}

void NSView::rightMouseDown(NSEvent* event)
{
    if (NSMenu* contextMenu = menuForEvent(event)) {
        NSMenu::popUpContextMenu(contextMenu, event, this);
        return;
    }
    NSResponder::rightMouseDown(event);
}

// --- Tracking areas and cursor rectangles

void NSView::addTrackingArea(NSTrackingArea* area)
{
    if (!area || m_trackingAreas->indexOfObjectIdenticalTo(area) != NSNotFound)
        return;
    m_trackingAreas->addObject(area);
    area->setView(this);
}

void NSView::removeTrackingArea(NSTrackingArea* area)
{
    if (!area)
        return;
    // Cleared only if it is this view's, as the area may since have been added to another view,
    // and before the list lets go, which may free the area.
    if (area->view() == this)
        area->setView(nullptr);
    m_trackingAreas->removeObjectIdenticalTo(area);
}

NSArray* NSView::trackingAreas() const
{
    return NSArray::arrayWithArray(m_trackingAreas);
}

void NSView::addCursorRect(NSRect rect, NSCursor* cursor)
{
    if (cursor)
        m_cursorRects.push_back(CursorRect{rect, NSRetain(cursor)});
}

void NSView::removeCursorRect(NSRect rect, NSCursor* cursor)
{
    // Takes out the first match only, comparing the cursor by identity; the loop must end there,
    // as erase invalidates the iterator.
    for (auto it = m_cursorRects.begin(); it != m_cursorRects.end(); ++it)
        if (it->cursor == cursor && CGRectEqualToRect(it->rect, rect)) {
            NSRelease(it->cursor);
            m_cursorRects.erase(it);
            return;
        }
}

void NSView::discardCursorRects()
{
    for (CursorRect& entry : m_cursorRects)
        NSRelease(entry.cursor);
    m_cursorRects.clear();
}

// Hands on each cursor rectangle, cut to the visible part and in base coordinates, this view's
// before its subviews'. The callback must not add or remove this view's cursor rectangles, since
// the loop runs over them directly.
void NSView::cursorRectsInWindow(void (*visit)(void*, NSRect, NSCursor*), void* context)
{
    if (m_hidden)
        return;
    const NSRect visible = visibleRect();
    for (const CursorRect& entry : m_cursorRects) {
        const NSRect clipped = CGRectIntersection(entry.rect, visible);
        if (!CGRectIsNull(clipped) && !CGRectIsEmpty(clipped))
            visit(context, convertRectToView(clipped, nullptr), entry.cursor);
    }
    for (NSView* subview : arrayOf<NSView>(m_subviews))
        subview->cursorRectsInWindow(visit, context);
}

// --- Drawing into Core Graphics

BOOL NSView::canDraw() const
{
    return m_window && !isHiddenOrHasHiddenAncestor();
}

void NSView::lockFocus() {}
void NSView::unlockFocus() {}

// Draws this view and then its subviews, back to front. The context must already be in this view's
// bounds coordinates, as the loop below and displayRectIgnoringOpacity arrange. The outer saved
// state carries the clip down to the subviews.
void NSView::drawHierarchy(NSRect rect, CGContext* context)
{
    if (m_hidden)
        return;
    const NSRect dirty = CGRectIntersection(rect, bounds());
    if (CGRectIsNull(dirty) || CGRectIsEmpty(dirty))
        return;
    CGContextSaveGState(context);
    CGContextClipToRect(context, bounds());
    if (m_alpha < 1)
        CGContextSetAlpha(context, m_alpha);
    // Held because setting another context may drop the last reference; it is put back once
    // drawRect is done.
    NSGraphicsContext* previous = NSRetain(NSGraphicsContext::currentContext());
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(context, isFlipped()));
    // A state of its own for drawRect, so that clips or transforms it leaves behind do not reach
    // the embedded widgets or subviews.
    CGContextSaveGState(context);
    drawRect(dirty);
    CGContextRestoreGState(context);
    NSGraphicsContext::setCurrentContext(previous);
    NSRelease(previous);
    // What an editor of Qt's own paints over the view's drawing.
    CGContextSaveGState(context);
    NSViewEmbedding::drawEmbeddedWidgets(this, context);
    CGContextRestoreGState(context);
    for (NSView* subview : arrayOf<NSView>(subviews())) {
        CGContextSaveGState(context);
        CGContextConcatCTM(context, subview->transformToSuperview());
        // The dirty part goes along in the subview's coordinates; where it misses the subview's
        // bounds, the call returns at once.
        subview->drawHierarchy(subview->convertRect(dirty, this), context);
        CGContextRestoreGState(context);
    }
    CGContextRestoreGState(context);
}

void NSView::displayRectIgnoringOpacity(NSRect rect, NSGraphicsContext* graphics)
{
    CGContextRef context = graphics ? graphics->graphicsPort() : nullptr;
    if (!context)
        return;
    CGContextSaveGState(context);
    // The context's user space is y-up with the view's frame at its origin.
    if (isFlipped())
        CGContextConcatCTM(context, CGAffineTransformMake(1, 0, 0, -1, 0, m_frame.size.height));
    // Puts the bounds origin on the context's origin, which gives the coordinates drawHierarchy
    // expects.
    CGContextTranslateCTM(context, -m_boundsOrigin.x, -m_boundsOrigin.y);
    drawHierarchy(rect, context);
    CGContextRestoreGState(context);
}

// Draws the area into a bitmap of one pixel per unit. The caller owns the image; null comes back
// when the rectangle misses the bounds or no bitmap context can be made.
const CGImage* NSView::copyImageOfRect(NSRect rect)
{
    // Rounded outwards to whole pixels: x from 0.5 to 10.5 becomes 0 to 11.
    const NSRect area = CGRectIntegral(CGRectIntersection(rect, bounds()));
    if (CGRectIsNull(area) || CGRectIsEmpty(area))
        return nullptr;
    const size_t width = size_t(area.size.width), height = size_t(area.size.height);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef context =
        CGBitmapContextCreate(nullptr, width, height, 8, width * 4, space, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    if (!context)
        return nullptr;
    // The area's corner nearest the origin in the view's own y direction.
    const CGFloat y = isFlipped() ? CGFloat(m_frame.size.height - (area.origin.y - m_boundsOrigin.y) - area.size.height)
                                  : CGFloat(area.origin.y - m_boundsOrigin.y);
    // Moves the area's lower corner to the bitmap's origin. In a flipped view 100 high with bounds
    // origin 0, an area at y 10 and 20 high has its lower edge 70 above the bottom: 100 - 10 - 20.
    CGContextTranslateCTM(context, -(area.origin.x - m_boundsOrigin.x), -y);
    displayRectIgnoringOpacity(area, NSGraphicsContext::graphicsContextWithGraphicsPort(context, NO));
    CGImageRef image = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    return image;
}

// --- Animation

void NSView::setAnimations(const NSDictionary* animations)
{
    AppKitAnimation::setAnimations(m_animations, animations);
}

CAAnimation* NSView::animationForKey(const NSString* key) const
{
    return AppKitAnimation::animationForKey(m_animations, key,
                                            {"frame", "frameOrigin", "frameSize", "alphaValue", "bounds"});
}

CAAnimation* NSView::defaultAnimationForKey(const NSString* key)
{
    return AppKitAnimation::animationForKey(nullptr, key,
                                            {"frame", "frameOrigin", "frameSize", "alphaValue", "bounds"});
}

namespace {

// The order x, y, width, height is shared with rectOf, which reads the same four places.
AppKitAnimation::Values rectValues(NSRect r)
{
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

NSRect rectOf(const AppKitAnimation::Values& v)
{
    return NSMakeRect(CGFloat(v[0]), CGFloat(v[1]), CGFloat(v[2]), CGFloat(v[3]));
}

}   // namespace

void NSViewAnimator::setFrame(NSRect frame)
{
    // The closure takes the view's pointer rather than this animator, so it does not depend on the
    // animator living on. Each step goes through the view's setFrame, so subviews, widgets and
    // notifications follow the animation.
    NSView* view = m_view;
    AppKitAnimation::animate(view, "frame", view->animationForKey("frame"_ns), rectValues(view->frame()),
                             rectValues(frame),
                             [view](const AppKitAnimation::Values& v) { view->setFrame(rectOf(v)); });
}

void NSViewAnimator::setFrameOrigin(NSPoint origin)
{
    // The animation is therefore looked up under "frame", not "frameOrigin", and the target size
    // is the one the view has at the call.
    setFrame(NSRect{origin, m_view->frame().size});
}

void NSViewAnimator::setFrameSize(NSSize size)
{
    setFrame(NSRect{m_view->frame().origin, size});
}

void NSViewAnimator::setAlphaValue(CGFloat alpha)
{
    NSView* view = m_view;
    AppKitAnimation::animate(view, "alphaValue", view->animationForKey("alphaValue"_ns), {view->alphaValue()}, {alpha},
                             [view](const AppKitAnimation::Values& v) { view->setAlphaValue(CGFloat(v[0])); });
}
