// NSScroller: the bar of a scroll view, with a knob whose position is the
// value (0 at the top or left, 1 at the bottom or right) and whose length
// is the knob proportion. Arrows are not drawn (arrows position "none", as
// current desktops draw scroll bars). Dragging the knob or clicking the
// slot sends the action to the target (the scroll view) with hitPart
// telling what was hit. A scroller is vertical when taller than wide.
#pragma once

#include "Platform/AppKit/NSControl.h"

enum NSScrollerPart : NSUInteger {
    NSScrollerNoPart = 0,
    NSScrollerDecrementPage = 1,
    NSScrollerKnob = 2,
    NSScrollerIncrementPage = 3,
    NSScrollerDecrementLine = 4,
    NSScrollerIncrementLine = 5,
    NSScrollerKnobSlot = 6,
};

enum NSScrollArrowPosition : NSUInteger {
    NSScrollerArrowsMaxEnd = 0,
    NSScrollerArrowsMinEnd = 1,
    NSScrollerArrowsDefaultSetting = 0,
    NSScrollerArrowsNone = 2,
};

enum NSScrollerStyle : NSInteger { NSScrollerStyleLegacy = 0, NSScrollerStyleOverlay = 1 };

class NSScroller : public NSControl {
    NS_DECLARE_CLASS(NSScroller, NSControl)
public:
    NSScroller();
    explicit NSScroller(NSRect frame);
    // The thickness of a scroller for a control size.
    static CGFloat scrollerWidthForControlSize(NSControlSize size, NSScrollerStyle style = NSScrollerStyleLegacy);
    static CGFloat scrollerWidth() { return scrollerWidthForControlSize(NSRegularControlSize); }

    BOOL isVertical() const { return frame().size.height > frame().size.width; }
    double doubleValue() const override { return m_value; }
    void setDoubleValue(double value) override;
    CGFloat knobProportion() const { return m_proportion; }
    void setKnobProportion(CGFloat proportion);
    NSScrollArrowPosition arrowsPosition() const { return m_arrowsPosition; }
    void setArrowsPosition(NSScrollArrowPosition position) { m_arrowsPosition = position; }
    NSScrollerPart hitPart() const { return m_hitPart; }
    // The part under a point of the scroller.
    NSScrollerPart testPart(NSPoint point) const;
    // The rectangle of a part in the scroller's bounds (the knob slot is
    // the whole bounds; empty for arrows).
    NSRect rectForPart(NSScrollerPart part) const;
    // Whether the scroller is of use: it has room for its knob and the
    // knob is smaller than the slot.
    BOOL usableParts() const;

    void drawRect(NSRect dirtyRect) override;
    virtual void drawKnob();
    virtual void drawKnobSlotInRect(NSRect slotRect, BOOL highlight);
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;

private:
    double valueForKnobAt(CGFloat position) const;
    double m_value = 0;
    CGFloat m_proportion = 0;
    NSScrollArrowPosition m_arrowsPosition = NSScrollerArrowsNone;
    NSScrollerPart m_hitPart = NSScrollerNoPart;
    CGFloat m_grabOffset = 0;   // pointer to knob start while dragging
    BOOL m_dragging = NO;
};
