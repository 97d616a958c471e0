/*
 * Arranges a clip view, scrollers, rulers and a table's header inside an optional border, and
 * keeps the scroller knobs in step with the visible part of the document. The setters store their
 * value and call tile, which works out all the frames and then calls reflectScrolledClipView to
 * set the knobs; that method goes back to tile when an autohiding scroller has to come or go.
 * Scroller actions and wheel events run the other way, turning a movement into a new origin for
 * the clip view's scrollToPoint. The NSView methods at the end find the enclosing views by walking
 * up the superviews.
 */
#include "Platform/AppKit/NSScrollView.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSRulerView.h"
#include "Platform/AppKit/NSTableHeaderView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/CoreFoundation/RetainedSlot.h"

#include <algorithm>
#include <cmath>

// These names are what sel_registerName is given below, so a renamed action has to change in both
// places.
NS_DEFINE_CLASS(NSScrollView, NSView, NS_METHOD(NSScrollView, "scrollerMoved:", scrollerMoved),
                NS_METHOD(NSScrollView, "setDocumentView:", setDocumentView))

NSScrollView::NSScrollView() : NSScrollView(NSZeroRect) {}

NSScrollView::NSScrollView(NSRect frame) : NSView(frame)
{
    auto* clip = new NSClipView(NSMakeRect(0, 0, frame.size.width, frame.size.height));
    setContentView(clip);
    // The superview keeps the clip view from here on, so the reference from new is given up;
    // m_clipView is a plain pointer.
    clip->release();
}

NSScrollView::~NSScrollView()
{
    // Scrollers and rulers are retained apart from the view tree, because a hidden one has no
    // superview to keep it. The clip view is owned as a subview and is not released here.
    NSRelease(m_verticalScroller);
    NSRelease(m_horizontalScroller);
    NSRelease(m_verticalRuler);
    NSRelease(m_horizontalRuler);
}

void NSScrollView::setContentView(NSClipView* clipView)
{
    if (!clipView || clipView == m_clipView)
        return;
    // The document moves to the new clip view. It is retained for the move, because leaving the
    // old clip view may drop the last other reference to it.
    NSView* document = m_clipView ? NSRetain(m_clipView->documentView()) : nullptr;
    if (m_clipView) {
        m_clipView->setDocumentView(nullptr);
        m_clipView->removeFromSuperview();
    }
    m_clipView = clipView;
    addSubview(clipView);
    if (document) {
        clipView->setDocumentView(document);
        document->release();
    }
    tile();
}

namespace {

// The caller owns the returned scroller. Its frame is a placeholder until tile shows it and sets
// the real one.
NSScroller* makeScroller(NSScrollView* owner)
{
    auto* scroller = new NSScroller(NSMakeRect(0, 0, 1, 1));
    scroller->setTarget(owner);
    scroller->setAction(sel_registerName("scrollerMoved:"));
    return scroller;
}

// Changes the view tree only when the state differs, so repeated tiling neither adds a child twice
// nor removes a view that belongs to another parent.
void place(NSView* parent, NSView* child, bool shown)
{
    if (shown && child->superview() != parent)
        parent->addSubview(child);
    else if (!shown && child->superview() == parent)
        child->removeFromSuperview();
}

// A null document or one that is not a table gives null, which callers take as no header.
NSTableHeaderView* headerOf(NSView* document)
{
    auto* table = dynamic_cast<NSTableView*>(document);
    return table ? table->headerView() : nullptr;
}

}   // namespace

void NSScrollView::setHasVerticalScroller(BOOL flag)
{
    m_hasVerticalScroller = flag;
    // Made on first use and kept when the flag goes off: tile only takes it out of the view, and
    // turning the flag on again shows the same scroller.
    if (flag && !m_verticalScroller)
        m_verticalScroller = makeScroller(this);
    tile();
}

void NSScrollView::setHasHorizontalScroller(BOOL flag)
{
    m_hasHorizontalScroller = flag;
    if (flag && !m_horizontalScroller)
        m_horizontalScroller = makeScroller(this);
    tile();
}

void NSScrollView::setAutohidesScrollers(BOOL flag)
{
    m_autohidesScrollers = flag;
    tile();
}

void NSScrollView::setVerticalScroller(NSScroller* scroller)
{
    if (scroller == m_verticalScroller)
        return;
    // Taken out of the view first, since assignRetained drops this object's reference to the old
    // scroller.
    if (m_verticalScroller)
        m_verticalScroller->removeFromSuperview();
    assignRetained(m_verticalScroller, scroller);
    if (scroller) {
        // A scroller from outside is pointed at this view, or its movements would not reach
        // scrollerMoved.
        scroller->setTarget(this);
        scroller->setAction(sel_registerName("scrollerMoved:"));
    }
    tile();
}

void NSScrollView::setHorizontalScroller(NSScroller* scroller)
{
    if (scroller == m_horizontalScroller)
        return;
    if (m_horizontalScroller)
        m_horizontalScroller->removeFromSuperview();
    assignRetained(m_horizontalScroller, scroller);
    if (scroller) {
        scroller->setTarget(this);
        scroller->setAction(sel_registerName("scrollerMoved:"));
    }
    tile();
}

void NSScrollView::setBorderType(NSBorderType type)
{
    m_borderType = type;
    // The border's width changes the room for everything inside, so a redraw alone would not do.
    tile();
    setNeedsDisplay(YES);
}

// --- Rulers

void NSScrollView::setHasVerticalRuler(BOOL flag)
{
    m_hasVerticalRuler = flag;
    if (flag && !m_verticalRuler)
        m_verticalRuler = new NSRulerView(this, NSVerticalRuler);
    tile();
}

void NSScrollView::setHasHorizontalRuler(BOOL flag)
{
    m_hasHorizontalRuler = flag;
    if (flag && !m_horizontalRuler)
        m_horizontalRuler = new NSRulerView(this, NSHorizontalRuler);
    tile();
}

NSRulerView* NSScrollView::verticalRulerView() const
{
    return m_verticalRuler;
}

NSRulerView* NSScrollView::horizontalRulerView() const
{
    return m_horizontalRuler;
}

void NSScrollView::setVerticalRulerView(NSRulerView* ruler)
{
    if (ruler == m_verticalRuler)
        return;
    if (m_verticalRuler)
        m_verticalRuler->removeFromSuperview();
    assignRetained(m_verticalRuler, ruler);
    if (ruler) {
        // The ruler may have been made for another scroll view or direction. It needs this one as
        // its scroll view so that setRuleThickness tiles the right view.
        ruler->setScrollView(this);
        ruler->setOrientation(NSVerticalRuler);
    }
    tile();
}

void NSScrollView::setHorizontalRulerView(NSRulerView* ruler)
{
    if (ruler == m_horizontalRuler)
        return;
    if (m_horizontalRuler)
        m_horizontalRuler->removeFromSuperview();
    assignRetained(m_horizontalRuler, ruler);
    if (ruler) {
        ruler->setScrollView(this);
        ruler->setOrientation(NSHorizontalRuler);
    }
    tile();
}

void NSScrollView::setRulersVisible(BOOL flag)
{
    m_rulersVisible = flag;
    tile();
}

// --- Layout

void NSScrollView::tile()
{
    // Room is taken from the bounds in a fixed order: border, header, scrollers, rulers; the clip
    // view gets what is left. If a frame set below leads back here, m_tiling turns the nested call
    // into nothing.
    if (m_tiling || !m_clipView)
        return;
    m_tiling = YES;
    const CGFloat border = m_borderType == NSNoBorder ? 0 : 1;
    NSRect area = NSInsetRect(bounds(), border, border);
    NSView* document = m_clipView->documentView();
    // A table's header view stands above the rest, scrollers included; one
    // left from an earlier document goes.
    NSTableHeaderView* header = headerOf(document);
    for (NSView* subview : arrayOf<NSView>(subviews()))
        if (subview != header && subview->isKindOfClass(NSTableHeaderView::classObject()))
            subview->removeFromSuperview();
    CGFloat headerHeight = 0;
    if (header) {
        headerHeight =
            header->frame().size.height > 0 ? header->frame().size.height : NSTableHeaderView::defaultHeight();
        // The header gets no more than the height there is, so the subtraction cannot push a
        // usable area below zero.
        headerHeight = std::min(headerHeight, std::max<CGFloat>(0, area.size.height));
        // The origin stays, so the height comes off the top and NSMaxY(area) is now the header's
        // lower edge.
        area.size.height -= headerHeight;
    }
    // This view is not flipped: y grows upward, so "top" is the maximum y.
    const bool showVerticalRuler = m_rulersVisible && m_hasVerticalRuler && m_verticalRuler;
    const bool showHorizontalRuler = m_rulersVisible && m_hasHorizontalRuler && m_horizontalRuler;
    const CGFloat thickness = NSScroller::scrollerWidth();
    const NSSize documentSize = document ? document->frame().size : NSZeroSize;
    bool showVertical = m_hasVerticalScroller && m_verticalScroller;
    bool showHorizontal = m_hasHorizontalScroller && m_horizontalScroller;
    if (m_autohidesScrollers) {
        // Two passes: a shown scroller narrows the room of the other.
        const CGFloat rulerWidth = showVerticalRuler ? m_verticalRuler->requiredThickness() : 0;
        const CGFloat rulerHeight = showHorizontalRuler ? m_horizontalRuler->requiredThickness() : 0;
        bool vertical = false, horizontal = false;
        // Take an area of 100 by 100, a thickness of 15 and a document 95 wide and 150 high. The
        // first pass turns on only the vertical scroller; the second has a width of 85, and 95 no
        // longer fits, so the horizontal one comes on too. A third pass could add nothing: the
        // room only shrinks, and if one scroller brings on the other, both are already shown.
        for (int pass = 0; pass < 2; ++pass) {
            const CGFloat width = area.size.width - rulerWidth - (vertical ? thickness : 0);
            const CGFloat height = area.size.height - rulerHeight - (horizontal ? thickness : 0);
            vertical = showVertical && documentSize.height > height;
            horizontal = showHorizontal && documentSize.width > width;
        }
        showVertical = vertical;
        showHorizontal = horizontal;
    }
    NSRect clip = area;
    if (showVertical)
        clip.size.width -= thickness;
    // The horizontal scroller lies at the bottom and the vertical ruler at the left, so these two
    // move the clip's origin as well as its size. The vertical scroller and the horizontal ruler
    // lie at the far edges and only cut the size.
    if (showHorizontal) {
        clip.origin.y += thickness;
        clip.size.height -= thickness;
    }
    if (showVerticalRuler) {
        const CGFloat width = m_verticalRuler->requiredThickness();
        // With bounds 200 wide, a border of 1, a scroller of 15 and a ruler of 16, the clip starts
        // at 17 and is 167 wide. It ends at 184, where the scroller begins, and the scroller ends
        // at 199, just inside the border.
        clip.origin.x += width;
        clip.size.width -= width;
    }
    if (showHorizontalRuler)
        clip.size.height -= m_horizontalRuler->requiredThickness();
    // A view smaller than its scrollers and rulers would otherwise give the clip view a negative
    // size.
    clip.size.width = std::max<CGFloat>(clip.size.width, 0);
    clip.size.height = std::max<CGFloat>(clip.size.height, 0);
    m_clipView->setFrame(clip);
    if (header) {
        place(this, header, true);
        // Starts at the clip's left edge so that the columns stand over their rows, and runs on
        // across the top of the vertical scroller.
        header->setFrame(NSMakeRect(clip.origin.x, NSMaxY(area), NSMaxX(area) - clip.origin.x, headerHeight));
        header->setNeedsDisplay(YES);
    }
    if (m_verticalScroller) {
        place(this, m_verticalScroller, showVertical);
        // The scroller reaches up beside the horizontal ruler but starts at the clip's bottom.
        // With both scrollers shown, the square at the lower right stays empty.
        if (showVertical)
            m_verticalScroller->setFrame(
                NSMakeRect(NSMaxX(clip), clip.origin.y, thickness, NSMaxY(area) - clip.origin.y));
    }
    if (m_horizontalScroller) {
        place(this, m_horizontalScroller, showHorizontal);
        if (showHorizontal)
            m_horizontalScroller->setFrame(
                NSMakeRect(area.origin.x, area.origin.y, NSMaxX(clip) - area.origin.x, thickness));
    }
    if (m_verticalRuler) {
        place(this, m_verticalRuler, showVerticalRuler);
        if (showVerticalRuler) {
            // Set at each layout, so the ruler follows a change of document.
            m_verticalRuler->setClientView(document);
            const CGFloat width = m_verticalRuler->requiredThickness();
            m_verticalRuler->setFrame(NSMakeRect(clip.origin.x - width, clip.origin.y, width, clip.size.height));
        }
    }
    if (m_horizontalRuler) {
        place(this, m_horizontalRuler, showHorizontalRuler);
        if (showHorizontalRuler) {
            m_horizontalRuler->setClientView(document);
            m_horizontalRuler->setFrame(
                NSMakeRect(clip.origin.x, NSMaxY(clip), clip.size.width, m_horizontalRuler->requiredThickness()));
        }
    }
    m_tiling = NO;
    reflectScrolledClipView(m_clipView);
}

void NSScrollView::reflectScrolledClipView(NSClipView* clipView)
{
    // Calls about a clip view that is not this view's own are ignored.
    if (clipView != m_clipView)
        return;
    if (!m_tiling && m_autohidesScrollers) {
        // The document may have grown past the clip view or shrunk inside it.
        NSView* document = m_clipView->documentView();
        const NSSize size = document ? document->frame().size : NSZeroSize;
        const bool wantVertical = m_hasVerticalScroller && size.height > m_clipView->frame().size.height;
        // Being a subview is the record of whether a scroller is shown, as place adds and removes
        // it.
        const bool haveVertical = m_verticalScroller && m_verticalScroller->superview() == this;
        const bool wantHorizontal = m_hasHorizontalScroller && size.width > m_clipView->frame().size.width;
        const bool haveHorizontal = m_horizontalScroller && m_horizontalScroller->superview() == this;
        if (wantVertical != haveVertical || wantHorizontal != haveHorizontal) {
            // Nothing is set before returning, because tile ends by calling this method again with
            // the new sizes.
            tile();
            return;
        }
    }
    const NSRect document = m_clipView->documentRect();
    const NSRect visible = m_clipView->bounds();
    auto update = [](NSScroller* scroller, double position, double extent, double shown) {
        if (!scroller)
            return;
        // The travel is how far the document can move. With 1000 units of document, 250 shown and
        // a position of 300, the travel is 750, the knob covers 0.25 and the value is 0.4. A
        // document that fits has no travel: the knob fills the scroller, the value is 0 and the
        // scroller is disabled, which also avoids a division by zero.
        const double travel = extent - shown;
        scroller->setKnobProportion(extent > 0 ? CGFloat(std::min(1.0, shown / extent)) : 1);
        scroller->setDoubleValue(travel > 0 ? position / travel : 0);
        scroller->setEnabled(travel > 0);
    };
    update(m_horizontalScroller, visible.origin.x - document.origin.x, document.size.width, visible.size.width);
    // The scroller's value is 0 at the top: the document's top is its
    // minimum y when flipped, its maximum y when not.
    const double fromTop = m_clipView->isFlipped() ? double(visible.origin.y) - document.origin.y
                                                   : double(NSMaxY(document)) - NSMaxY(visible);
    update(m_verticalScroller, fromTop, document.size.height, visible.size.height);
    // The marks depend on the scroll position, so a ruler in view is redrawn whenever that is
    // reflected.
    if (m_verticalRuler && m_verticalRuler->superview() == this)
        m_verticalRuler->invalidateHashMarks();
    if (m_horizontalRuler && m_horizontalRuler->superview() == this)
        m_horizontalRuler->invalidateHashMarks();
    // The header follows the rows sideways.
    if (NSTableHeaderView* header = headerOf(m_clipView->documentView()); header && header->superview() == this)
        header->setNeedsDisplay(YES);
}

// The inverse of the calculation in reflectScrolledClipView: the scroller's value becomes a
// distance from the start of the document, then an origin for the clip view.
void NSScrollView::scrollerMoved(id sender)
{
    const NSRect document = m_clipView->documentRect();
    const NSRect visible = m_clipView->bounds();
    NSPoint origin = visible.origin;
    // The cast is unchecked, so the sender must be an NSScroller. One that is not the vertical
    // scroller is handled as the horizontal one.
    auto* scroller = static_cast<NSScroller*>(sender);
    const bool vertical = scroller == m_verticalScroller;
    const double extent = vertical ? document.size.height : document.size.width;
    const double shown = vertical ? visible.size.height : visible.size.width;
    const double travel = std::max(0.0, extent - shown);
    double fromStart = scroller->doubleValue() * travel;
    const double position = vertical
        ? (m_clipView->isFlipped() ? visible.origin.y - document.origin.y : NSMaxY(document) - NSMaxY(visible))
        : visible.origin.x - document.origin.x;
    // A page step ignores the scroller's value and starts from the current position, keeping
    // m_pageScroll units in sight. With 250 shown and an overlap of 10, position 300 goes to 60 or
    // 540.
    if (scroller->hitPart() == NSScrollerDecrementPage)
        fromStart = position - (shown - m_pageScroll);
    else if (scroller->hitPart() == NSScrollerIncrementPage)
        fromStart = position + (shown - m_pageScroll);
    // The travel was held at zero or more above, as std::clamp needs its lower bound not to exceed
    // the upper.
    fromStart = std::clamp(fromStart, 0.0, travel);
    // In an unflipped clip view the origin is the lower edge of what is shown. For a document from
    // 0 to 1000 with 250 shown, a distance of 0 from the top gives an origin of 750.
    if (vertical)
        origin.y =
            CGFloat(m_clipView->isFlipped() ? document.origin.y + fromStart : NSMaxY(document) - shown - fromStart);
    else
        origin.x = CGFloat(document.origin.x + fromStart);
    m_clipView->scrollToPoint(origin);
}

void NSScrollView::setFrame(NSRect frame)
{
    // The base call comes first because tile reads the new bounds.
    NSView::setFrame(frame);
    tile();
}

void NSScrollView::scrollWheel(NSEvent* event)
{
    // Deltas are wheel steps, positive up and left: content moves down.
    const CGFloat dy = event->scrollingDeltaY() * m_lineScroll;
    const CGFloat dx = event->scrollingDeltaX() * m_lineScroll;
    NSPoint origin = m_clipView->bounds().origin;
    origin.x -= dx;
    // One step up with a line scroll of 10 takes a flipped origin from 100 to 90 and an unflipped
    // one from 100 to 110; both bring earlier content into view.
    origin.y += m_clipView->isFlipped() ? -dy : dy;
    m_clipView->scrollToPoint(origin);
}

void NSScrollView::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    if (m_borderType == NSNoBorder)
        return;
    ControlDrawing::frame(bounds(), m_borderType == NSGrooveBorder);
}

// --- NSView's scrolling

namespace {

// The search begins at the superview, so a clip view is not its own answer. The class check is
// what makes the static_cast valid.
NSClipView* enclosingClipView(const NSView* view)
{
    for (NSView* above = view->superview(); above; above = above->superview())
        if (above->isKindOfClass(NSClipView::classObject()))
            return static_cast<NSClipView*>(above);
    return nullptr;
}

}   // namespace

NSScrollView* NSView::enclosingScrollView() const
{
    for (NSView* above = superview(); above; above = above->superview())
        if (above->isKindOfClass(NSScrollView::classObject()))
            return static_cast<NSScrollView*>(above);
    return nullptr;
}

// Returns YES only when the clip view is told to move; without an enclosing clip view, or with the
// rectangle already in sight, the answer is NO.
BOOL NSView::scrollRectToVisible(NSRect rect)
{
    NSClipView* clip = enclosingClipView(this);
    if (!clip)
        return NO;
    // Converted to the clip view's coordinates, in which its bounds give the visible part.
    const NSRect target = clip->convertRect(rect, this);
    const NSRect visible = clip->bounds();
    NSPoint origin = visible.origin;
    // Each axis moves only when the rectangle sticks out, and then just
    // enough; a rectangle larger than the view keeps its start in sight.
    auto axis = [](CGFloat start, CGFloat length, CGFloat visibleStart, CGFloat visibleLength) {
        // With 100 to 300 visible, a rectangle at 250 of length 100 ends at 350 and moves the
        // start to 150. One at 50 moves it to 50, and one of length 250 puts its own start at the
        // edge.
        if (start < visibleStart || length > visibleLength)
            return start;
        if (start + length > visibleStart + visibleLength)
            return start + length - visibleLength;
        return visibleStart;
    };
    origin.x = axis(target.origin.x, target.size.width, visible.origin.x, visible.size.width);
    origin.y = axis(target.origin.y, target.size.height, visible.origin.y, visible.size.height);
    // Constrained before comparing, so a wish that the limits turn back into the present position
    // counts as no movement.
    const NSPoint constrained = clip->constrainScrollPoint(origin);
    if (constrained.x == visible.origin.x && constrained.y == visible.origin.y)
        return NO;
    clip->scrollToPoint(constrained);
    return YES;
}

void NSView::scrollPoint(NSPoint point)
{
    // The point becomes the clip view's origin once converted; a view outside any clip view
    // ignores the call.
    if (NSClipView* clip = enclosingClipView(this))
        clip->scrollToPoint(clip->convertPoint(point, this));
}
