/*
 * Lays out and draws the background of a popup window: the frame, the arrow and the place of the
 * content. Sizes run both ways between content and view through the content inset and the arrow
 * inset. For drawing, backgroundFrame starts from the bounds, contentFrame and the arrow rectangle
 * are derived from it, and the popup may adjust the first two. drawRect then offers the result to
 * the popup, whose answer decides whether the frame image is drawn here. The arrow edge and target
 * frame are plain stored values, read afresh by these calculations.
 */
#include "Units/Cocoa/Controls/NSPopupBackgroundView.h"

#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/Controls/UPopupWindow.h"
#include "Units/Cocoa/NSObjectUtilities.h"
#include "Units/Cocoa/NSViewUtilities.h"

#include <cmath>

NS_DEFINE_CLASS(NSPopupBackgroundView, NSView)

NSPopupBackgroundView::NSPopupBackgroundView(NSRect frame) : NSView(frame)
{
    setWantsLayer(YES);
}

NSPopupBackgroundView::NSPopupBackgroundView(NSSize contentSize) : NSPopupBackgroundView(NSMakeRect(0, 0, 0, 0))
{
    setContentSize(contentSize);
}

NSPopupBackgroundView::~NSPopupBackgroundView()
{
    NSObjectUtilities::stopObservingNotifications(this);
}

NSPopupBackgroundView* NSPopupBackgroundView::backgroundViewForPopupWindow(NSPopupWindow* popup)
{
    auto* view = NSAutorelease(new NSPopupBackgroundView(NSMakeSize(0, 0)));
    view->setPopupWindow(popup);
    return view;
}

const HICommonThemes::HITheme9PartImage& NSPopupBackgroundView::backgroundImage()
{
    return UPopupWindow::images().frame;
}

CGImageRef NSPopupBackgroundView::arrowImageForEdge(SInt32 edge)
{
    if (edge < 1 || edge > 4)
        return nullptr;
    // The images are stored from index 0, so edge 1 (left) is arrows[0].
    return UPopupWindow::images().arrows[edge - 1];
}

NSSize NSPopupBackgroundView::arrowSize() const
{
    // Edge 0 has no image: the fallback size, without looking one up.
    CGImageRef image = m_arrowEdge >= 1 && m_arrowEdge <= 4 ? arrowImageForEdge(m_arrowEdge) : nullptr;
    if (!image || CGImageGetWidth(image) == 0 || CGImageGetHeight(image) == 0)
        return NSMakeSize(24, 24);
    return NSMakeSize(CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image)));
}

NSSize NSPopupBackgroundView::boundingSizeForContentSize(NSSize size) const
{
    // With the default inset of -32 the amount is 2 * -32 + 2 * 10 = -44 on both axes.
    // contentSizeForBoundingSize passes the same amount with its sign turned, so a change to one
    // has to be made in the other.
    return CGUtilities::CGSizeInset(size, 2 * m_contentInset.width + 2 * arrowInset(),
                                    2 * m_contentInset.height + 2 * arrowInset());
}

NSSize NSPopupBackgroundView::contentSizeForBoundingSize(NSSize size) const
{
    return CGUtilities::CGSizeInset(size, -(2 * m_contentInset.width + 2 * arrowInset()),
                                    -(2 * m_contentInset.height + 2 * arrowInset()));
}

void NSPopupBackgroundView::setContentSize(NSSize size)
{
    m_contentSize = size;
    // Uses the content inset of this moment. setContentInset does not resize the view, so a new
    // inset reaches the frame at the next call.
    setFrameSize(boundingSizeForContentSize(size));
}

void NSPopupBackgroundView::setFrameAndContentSize(NSRect frame)
{
    setFrame(frame);
    m_contentSize = contentSizeForBoundingSize(frame.size);
}

NSRect NSPopupBackgroundView::backgroundFrame()
{
    NSRect rect = bounds();
    // Bounds of 200 by 100 give (0, -10, 200, 100), but (0, 0, 200, 100) with the arrow at the
    // top.
    if (m_arrowEdge != 3)
        rect.origin.y -= backgroundOffset();
    if (m_popupWindow)
        m_popupWindow->adjustBackgrondFrame(&rect, backgroundOffset(), m_arrowEdge);
    return rect;
}

NSRect NSPopupBackgroundView::contentFrame()
{
    const NSRect background = backgroundFrame();
    // The inset is negative by default, so subtracting it moves the content inwards: a background
    // at (0, -10) puts the content at (32, 22).
    NSRect rect{NSMakePoint(background.origin.x - m_contentInset.width, background.origin.y - m_contentInset.height),
                m_contentSize};
    if (m_popupWindow)
        m_popupWindow->adjustContentFrame(&rect, m_arrowEdge);
    return rect;
}

NSRect NSPopupBackgroundView::flippedContentFrame()
{
    NSRect rect = contentFrame();
    // In bounds 100 high, content from y = 32 to 88 gets y = 100 - 88 = 12.
    rect.origin.y = NSMaxY(bounds()) - NSMaxY(rect);
    return rect;
}

NSRect NSPopupBackgroundView::arrowFrameForRect(NSRect rect, NSRect target, SInt32 edge) const
{
    // The edge passed in chooses the placement, but arrowSize and the mirroring below read
    // m_arrowEdge, so the two have to agree, as they do in currentArrowFrame.
    const NSRect t = NSViewUtilities::convertRectFromScreen(this, target);
    const NSSize size = arrowSize();
    const CGFloat limit = cornerLimit();
    NSRect arrow{};
    if (edge == 1 || edge == 2) {
        const NSRect side = NSMakeRect(rect.origin.x, rect.origin.y + shadowSize(), rect.size.width,
                                       rect.size.height - 2 * shadowSize());
        const CGFloat x = edge == 1 ? side.origin.x : NSMaxX(side) - size.width;
        arrow = CGUtilities::CGRectTruncate(NSMakeRect(x, NSMidY(t) - size.height / 2, size.width, size.height));
        // For a background of (0, -10, 200, 100) the side runs from 2 to 78, so the arrow has to
        // lie between 24 and 56. One 24 high around y = 40 spans 28 to 52 and fits; around y = 34
        // it would start at 22 and is dropped.
        if (arrow.origin.y < side.origin.y + limit || NSMaxY(arrow) > NSMaxY(side) - limit)
            return NSMakeRect(0, 0, 0, 0);
    } else if (edge == 3 || edge == 4) {
        arrow = CGUtilities::CGRectTruncate(NSMakeRect(t.origin.x - size.width / 2 + t.size.width / 2,
                                                       NSMaxY(rect) - size.height, size.width, size.height));
        if (arrow.origin.x < rect.origin.x + limit || NSMaxX(arrow) > NSMaxX(rect) - limit)
            return NSMakeRect(0, 0, 0, 0);
    } else {
        return NSMakeRect(0, 0, 0, 0);
    }
    // Mirrors the arrow into the flipped drawing space. For a 24 high arrow in bounds 100 high,
    // edge 3 turns 76 to 100 into 0 to 24. Edge 4 is already at the bottom there, at 66 to 90 with
    // the background moved by -10, and stays.
    if (m_arrowEdge != 4)
        arrow.origin.y = NSMaxY(bounds()) - NSMaxY(arrow);
    return arrow;
}

NSRect NSPopupBackgroundView::currentArrowFrame()
{
    if (m_arrowEdge == 0)
        return NSMakeRect(0, 0, 0, 0);
    return arrowFrameForRect(backgroundFrame(), m_targetFrame, m_arrowEdge);
}

void NSPopupBackgroundView::drawRect(NSRect)
{
    if (!m_popupWindow)
        return;
    CGContextRef context = NSViewUtilities::flippedContext(this);
    if (!context)
        return;
    const NSRect arrow = currentArrowFrame();
    const NSSize size = arrowSize();
    // The inset amounts are negative when the content inset exceeds the arrow size, which enlarges
    // the rectangle: -(32 - 24) = -8 adds 8 on each side.
    const NSRect content = NSInsetRect(contentFrame(), -(std::fabs(m_contentInset.width) - size.width),
                                       -(std::fabs(m_contentInset.height) - size.height));
    if (m_popupWindow->drawBackground(backgroundFrame(), content, arrow, m_arrowEdge)) {
        CGContextSaveGState(context);
        drawBackground(context);
        CGContextRestoreGState(context);
    }
}

void NSPopupBackgroundView::drawBackground(CGContextRef context)
{
    if (!m_drawsBackground)
        return;
    CGContextSaveGState(context);
    // The shadow is set before the layer begins, so it falls from the finished frame and arrow
    // together, not from the arrow onto the frame.
    CGContextSetShadow(context, CGSizeMake(5, -5), 5);
    CGContextBeginTransparencyLayer(context, nullptr);
    HICommonThemes::HIThemeDrawSquareButton(context, backgroundImage(), backgroundFrame());
    // Has to follow the frame, because drawArrow clears part of it. Inside the layer that clearing
    // leaves what was drawn beneath untouched.
    if (m_arrowEdge != 0)
        drawArrow(context);
    CGContextEndTransparencyLayer(context);
    CGContextRestoreGState(context);
}

void NSPopupBackgroundView::drawArrow(CGContextRef context)
{
    const NSRect arrow = currentArrowFrame();
    // An arrow too near a corner comes back empty, and the frame then stays whole.
    if (NSIsEmptyRect(arrow))
        return;
    // The arrow rectangle straddles the panel's edge inside the frame's clear
    // margin; the arrow image replaces the frame there, panel fill on its
    // inner half and the tip on its outer half.
    CGContextClearRect(context, arrow);
    CGUtilities::CGContextDrawFlippedImage(context, arrow, arrowImageForEdge(m_arrowEdge));
}
