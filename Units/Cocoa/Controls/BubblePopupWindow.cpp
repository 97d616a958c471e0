/*
 * Draws a popup window's background as a rounded bubble with an optional arrow. The window's
 * drawBackground hands its frames, edge and colour to DrawPopupBubble, which builds one outline,
 * fills it with a drop shadow, adds a highlight inside and strokes it last. Edge 1 puts the arrow
 * at min x, 2 at max x, 3 at min y and 4 at max y; 0 means none. The offsets in the path builders
 * depend on the arrow rectangles made in DrawPopupBubble, so the two must change together.
 */
#include "Units/Cocoa/Controls/BubblePopupWindow.h"

#include "Platform/AppKit/NSAffineTransform.h"
#include "Platform/AppKit/NSBezierPath.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSShadow.h"
#include "Units/Cocoa/NSViewUtilities.h"

#include <cmath>

NS_DEFINE_CLASS(NSBubblePopupWindow, NSPopupWindow)

namespace BubblePopupWindow {

namespace {

NSPoint p(CGFloat x, CGFloat y)
{
    return NSMakePoint(x, y);
}

// The rounded body's sides, shared by the plain bubble and the one with
// its arrow at max y; `arrow` inserts the arrow after the third curve.
void bodyPath(NSBezierPath* path, NSRect f, const NSRect* arrow)
{
    const CGFloat minX = NSMinX(f), maxX = NSMaxX(f), minY = NSMinY(f), maxY = NSMaxY(f);
    // The insets leave room for arrow and shadow: a 200 by 100 frame at the origin gives a body
    // from x 9.5 to 192.5 and from y 10.5 to 84.69.
    path->moveToPoint(p(minX + 9.5f, minY + 15.41f));
    // The control points lie about 0.552 of the way to the corner, the usual cubic approximation
    // of a quarter ellipse: 15.41 - 12.7 = 2.71 of 4.91.
    path->curveToPoint(p(minX + 14.5f, minY + 10.5f), p(minX + 9.5f, minY + 12.7f), p(minX + 11.74f, minY + 10.5f));
    path->lineToPoint(p(maxX - 12.5f, minY + 10.5f));
    path->curveToPoint(p(maxX - 7.5f, minY + 15.41f), p(maxX - 9.74f, minY + 10.5f), p(maxX - 7.5f, minY + 12.7f));
    path->lineToPoint(p(maxX - 7.5f, maxY - 20.22f));
    path->curveToPoint(p(maxX - 12.5f, maxY - 15.31f), p(maxX - 7.5f, maxY - 17.51f), p(maxX - 9.74f, maxY - 15.31f));
    if (arrow) {
        const NSRect r = *arrow;
        // This side is walked from max x to min x, so the foot nearer max x comes first. The arrow
        // rectangle ends at maxY - 4, which puts the feet at maxY - 4 - 11.31 = maxY - 15.31,
        // exactly on the side.
        path->lineToPoint(p(NSMaxX(r) - 2.5f, NSMaxY(r) - 11.31f));
        path->lineToPoint(p(NSMinX(r) + r.size.width * 0.5f, NSMaxY(r) - 1.5f));
        path->lineToPoint(p(NSMinX(r) + 2.5f, NSMaxY(r) - 11.31f));
    }
    path->lineToPoint(p(minX + 14.5f, maxY - 15.31f));
    path->curveToPoint(p(minX + 9.5f, maxY - 20.22f), p(minX + 11.74f, maxY - 15.31f), p(minX + 9.5f, maxY - 17.51f));
    path->lineToPoint(p(minX + 9.5f, minY + 15.41f));
}

// Runs along max y first, so that the arrow at min y is met on the way back to min x. Its
// rectangle starts at minY + 2 and the feet lie at minY + 2 + 12.31 = minY + 14.31, on the side.
void topArrowPath(NSBezierPath* path, NSRect f, NSRect r)
{
    const CGFloat minX = NSMinX(f), maxX = NSMaxX(f), minY = NSMinY(f), maxY = NSMaxY(f);
    path->moveToPoint(p(minX + 9.5f, maxY - 16.41f));
    path->curveToPoint(p(minX + 14.5f, maxY - 11.5f), p(minX + 9.5f, maxY - 13.7f), p(minX + 11.74f, maxY - 11.5f));
    path->lineToPoint(p(maxX - 12.5f, maxY - 11.5f));
    path->curveToPoint(p(maxX - 7.5f, maxY - 16.41f), p(maxX - 9.74f, maxY - 11.5f), p(maxX - 7.5f, maxY - 13.7f));
    path->lineToPoint(p(maxX - 7.5f, minY + 19.22f));
    path->curveToPoint(p(maxX - 12.5f, minY + 14.31f), p(maxX - 7.5f, minY + 16.51f), p(maxX - 9.74f, minY + 14.31f));
    path->lineToPoint(p(NSMaxX(r) - 2.5f, NSMinY(r) + 12.31f));
    path->lineToPoint(p(NSMinX(r) + r.size.width * 0.5f, NSMinY(r) + 2.5f));
    path->lineToPoint(p(NSMinX(r) + 2.5f, NSMinY(r) + 12.31f));
    path->lineToPoint(p(minX + 14.5f, minY + 14.31f));
    path->curveToPoint(p(minX + 9.5f, minY + 19.22f), p(minX + 11.74f, minY + 14.31f), p(minX + 9.5f, minY + 16.51f));
    path->lineToPoint(p(minX + 9.5f, maxY - 16.41f));
}

// Starts and ends at the arrow's foot nearer max y. Both feet stand at minX + 3 + 12.21 = minX +
// 15.21, in line with the body's side.
void leftArrowPath(NSBezierPath* path, NSRect f, NSRect r)
{
    const CGFloat minX = NSMinX(f), maxX = NSMaxX(f), minY = NSMinY(f), maxY = NSMaxY(f);
    path->moveToPoint(p(NSMinX(r) + 12.21f, NSMaxY(r) - 0.91f));
    // In a rectangle 24.5 high this is 12.59, midway between the feet at 1.59 and 23.59.
    path->lineToPoint(p(NSMinX(r) + 2.5f, NSMinY(r) + r.size.height * 0.51394f));
    path->lineToPoint(p(NSMinX(r) + 12.21f, NSMinY(r) + 1.59f));
    path->lineToPoint(p(minX + 15.21f, minY + 10.9f));
    path->curveToPoint(p(minX + 20.06f, minY + 5.5f), p(minX + 15.21f, minY + 7.92f), p(minX + 17.38f, minY + 5.5f));
    path->lineToPoint(p(maxX - 13.35f, minY + 5.5f));
    path->curveToPoint(p(maxX - 8.5f, minY + 10.9f), p(maxX - 10.67f, minY + 5.5f), p(maxX - 8.5f, minY + 7.92f));
    path->lineToPoint(p(maxX - 8.5f, maxY - 16.71f));
    path->curveToPoint(p(maxX - 13.35f, maxY - 11.31f), p(maxX - 8.5f, maxY - 13.73f), p(maxX - 10.67f, maxY - 11.31f));
    path->lineToPoint(p(minX + 20.06f, maxY - 11.31f));
    path->curveToPoint(p(minX + 15.21f, maxY - 16.71f), p(minX + 17.38f, maxY - 11.31f),
                       p(minX + 15.21f, maxY - 13.73f));
    path->lineToPoint(p(NSMinX(r) + 12.21f, NSMaxY(r) - 0.91f));
}

void rightArrowPath(NSBezierPath* path, NSRect f, NSRect r)
{
    const CGFloat minX = NSMinX(f), maxX = NSMaxX(f), minY = NSMinY(f), maxY = NSMaxY(f);
    // The x of both feet: 0.25226 * 19 = 4.79 into the arrow rectangle.
    const CGFloat base = NSMinX(r) + r.size.width * 0.25226f;
    path->moveToPoint(p(base, NSMaxY(r) - 0.91f));
    path->lineToPoint(p(NSMaxX(r) - 4.5f, NSMinY(r) + r.size.height * 0.51394f));
    path->lineToPoint(p(base, NSMinY(r) + 1.59f));
    path->lineToPoint(p(maxX - 14.21f, minY + 10.9f));
    path->curveToPoint(p(maxX - 19.06f, minY + 5.5f), p(maxX - 14.21f, minY + 7.92f), p(maxX - 16.38f, minY + 5.5f));
    path->lineToPoint(p(minX + 14.35f, minY + 5.5f));
    path->curveToPoint(p(minX + 9.5f, minY + 10.9f), p(minX + 11.67f, minY + 5.5f), p(minX + 9.5f, minY + 7.92f));
    path->lineToPoint(p(minX + 9.5f, maxY - 16.71f));
    path->curveToPoint(p(minX + 14.35f, maxY - 11.31f), p(minX + 9.5f, maxY - 13.73f), p(minX + 11.67f, maxY - 11.31f));
    path->lineToPoint(p(maxX - 19.06f, maxY - 11.31f));
    path->curveToPoint(p(maxX - 14.21f, maxY - 16.71f), p(maxX - 16.38f, maxY - 11.31f),
                       p(maxX - 14.21f, maxY - 13.73f));
    path->lineToPoint(p(base, NSMaxY(r) - 0.91f));
}

NSShadow* shadow(NSColor* color, NSSize offset, CGFloat blur)
{
    auto* made = NSAutorelease(new NSShadow);
    made->setShadowColor(color);
    made->setShadowOffset(offset);
    made->setShadowBlurRadius(blur);
    return made;
}

}   // namespace

void DrawPopupBubble(NSRect f, SInt32 edge, NSRect a, NSColor* color)
{
    NSColor* strokeColor = NSColor::colorWithCalibratedRed(0, 0, 0, 0.65f);
    NSShadow* outer = shadow(NSColor::colorWithCalibratedRed(0, 0, 0, 0.577f), NSMakeSize(0.1f, -6.1f), 10);
    NSShadow* inner = shadow(NSColor::colorWithCalibratedRed(1, 1, 1, 0.5f), NSMakeSize(0.1f, -1.1f), 0);

    // An arrow frame without width gives the plain bubble, whatever the edge.
    if (a.size.width == 0)
        edge = 0;
    NSBezierPath* path = NSBezierPath::bezierPath();
    switch (edge) {
    case 0:
        bodyPath(path, f, nullptr);
        break;
    case 4: {
        // The arrow frame counts from the bubble frame's origin. With that origin at 0 and
        // NSMidX(a) at 100, the rectangle spans 88 to 113 and the tip stands at 100.5.
        const NSRect r = NSMakeRect(NSMinX(f) + NSMidX(a) - 12, NSMinY(f) + f.size.height - 20, 25, 16);
        bodyPath(path, f, &r);
        break;
    }
    case 3:
        topArrowPath(path, f, NSMakeRect(NSMinX(f) + NSMidX(a) - 12, NSMinY(f) + 2, 25, 16));
        break;
    case 1:
        leftArrowPath(path, f, NSMakeRect(NSMinX(f) + 3, NSMinY(f) + NSMidY(a) - 12, 19, 24.5f));
        break;
    case 2:
        rightArrowPath(path, f, NSMakeRect(NSMinX(f) + f.size.width - 21, NSMinY(f) + NSMidY(a) - 12, 19, 24.5f));
        break;
    default:
        break;
    }
    path->closePath();

    NSGraphicsContext::saveCurrentGraphicsState();
    outer->set();
    color->setFill();
    path->fill();

    // The inner highlight: a frame around the bubble, cut out of it, casts
    // its shadow into the bubble from far to its right, so that only the
    // shadow shows inside the clip.
    NSRect b = NSInsetRect(path->bounds(), -inner->shadowBlurRadius(), -inner->shadowBlurRadius());
    b = NSOffsetRect(b, -inner->shadowOffset().width, inner->shadowOffset().height);
    b = NSInsetRect(NSUnionRect(b, path->bounds()), -1, -1);
    NSBezierPath* frame = NSBezierPath::bezierPathWithRect(b);
    frame->appendBezierPath(path);
    // Points in the bubble are enclosed twice, by the rectangle and by the path, so this rule
    // leaves a hole there whichever way the outline runs.
    frame->setWindingRule(NSEvenOddWindingRule);
    NSGraphicsContext::saveCurrentGraphicsState();
    const CGFloat w = std::round(b.size.width);
    const CGFloat dx = inner->shadowOffset().width + w;
    const CGFloat dy = inner->shadowOffset().height;
    // The shadow is thrown w further right and the frame moved w left, so the shadow lands in
    // place. For w = 200 the offset is (200.2, -1.2): 200.1 and -1.1, each pushed 0.1 away from
    // zero.
    NSShadow* moved =
        shadow(inner->shadowColor(), NSMakeSize(dx + std::copysign(0.1f, dx), dy + std::copysign(0.1f, dy)),
               inner->shadowBlurRadius());
    moved->set();
    // The grey itself stays outside the clip; it is opaque because a shadow is weakened by the
    // alpha of what casts it.
    NSColor::grayColor()->setFill();
    path->addClip();
    NSAffineTransform* shift = NSAffineTransform::transform();
    shift->translateXBy(-w, 0);
    frame->transformUsingAffineTransform(shift);
    frame->fill();
    NSGraphicsContext::restoreCurrentGraphicsState();
    // Both saved states are undone before the stroke: the clip would cut off the outer half of the
    // line, and the line would cast a shadow too.
    NSGraphicsContext::restoreCurrentGraphicsState();

    strokeColor->setStroke();
    path->setLineWidth(1);
    path->stroke();
}

}   // namespace BubblePopupWindow

NSBubblePopupWindow::NSBubblePopupWindow(NSViewController* controller) : NSPopupWindow(controller)
{
    // Black at 70 percent; retained because the factory method returns an autoreleased colour.
    m_backgroundColor = NSRetain(NSColor::colorWithCalibratedWhite(0, 0.7f));
    setContentInset(NSMakeSize(-24, -24));
}

NSBubblePopupWindow::~NSBubblePopupWindow()
{
    NSRelease(m_backgroundColor);
}

void NSBubblePopupWindow::setBackgroundColor(NSColor* color)
{
    // Retained before the old colour is released, so that setting the colour already held cannot
    // free it.
    NSRetain(color);
    NSRelease(m_backgroundColor);
    m_backgroundColor = color;
    if (NSView* content = isWindowLoaded() && window() ? window()->contentView() : nullptr)
        NSViewUtilities::setNeedsDisplay(content);
}

BOOL NSBubblePopupWindow::drawBackground(NSRect backgroundFrame, NSRect, NSRect arrowFrame, SInt32 arrowEdge)
{
    // A nil or fully transparent colour leaves out everything, shadow and outline included.
    if (m_backgroundColor && m_backgroundColor->alphaComponent() > 0)
        BubblePopupWindow::DrawPopupBubble(backgroundFrame, arrowEdge, arrowFrame, m_backgroundColor);
    return NO;
}

void NSBubblePopupWindow::adjustBackgrondFrame(NSRect* frame, CGFloat backgroundOffset, SInt32 arrowEdge)
{
    // The bubble fills the bounds for every arrow but the top one (which
    // has it already): moved by the offset, a bubble above its target lost
    // its top to the window's edge and its tip stood the offset short.
    if (arrowEdge == 1 || arrowEdge == 2 || arrowEdge == 4)
        frame->origin.y += backgroundOffset;
}

void NSBubblePopupWindow::adjustContentFrame(NSRect* frame, SInt32 arrowEdge)
{
    // Moves the content 6 points away from an arrow at max y.
    if (arrowEdge == 4)
        frame->origin.y -= 6;
}
