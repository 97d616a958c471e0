// NSSliderCell: a value between a minimum and a maximum shown as a knob on
// a track, with optional tick marks; with allowsTickMarkValuesOnly the
// value snaps to the nearest mark. The cell of sliders and of slider
// columns in tables.
#pragma once

#include "Platform/AppKit/NSCell.h"

enum NSTickMarkPosition : NSUInteger {
    NSTickMarkBelow = 0,
    NSTickMarkAbove = 1,
    NSTickMarkLeft = 1,
    NSTickMarkRight = 0,
};

class NSSliderCell : public NSActionCell {
    NS_DECLARE_CLASS(NSSliderCell, NSActionCell)
public:
    NSSliderCell();
    NSCell* copy() const override;

    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    // Kept between the minimum and the maximum, snapped to a tick mark when asked.
    void setObjectValue(id value) override;
    NSInteger numberOfTickMarks() const { return m_tickMarks; }
    void setNumberOfTickMarks(NSInteger count);
    BOOL allowsTickMarkValuesOnly() const { return m_tickValuesOnly; }
    void setAllowsTickMarkValuesOnly(BOOL flag);
    NSTickMarkPosition tickMarkPosition() const { return m_tickMarkPosition; }
    void setTickMarkPosition(NSTickMarkPosition position) { m_tickMarkPosition = position; }
    double tickMarkValueAtIndex(NSInteger index) const;
    double closestTickMarkValueToValue(double value) const;
    // -1 when taller than wide is not yet known (a zero frame); else 0 or 1.
    NSInteger isVertical() const;
    void setVertical(BOOL flag) { m_vertical = flag ? 1 : 0; }
    double altIncrementValue() const { return m_altIncrement; }
    void setAltIncrementValue(double value) { m_altIncrement = value; }

    // The value under a point of the frame.
    double valueAtPoint(NSPoint point, NSRect frame, BOOL flipped) const;

    BOOL tracksMouse() const override { return YES; }
    BOOL acceptsFirstResponder() const override { return isEnabled(); }
    BOOL startTracking(NSPoint point, NSView* controlView) override;
    BOOL continueTracking(NSPoint last, NSPoint current, NSView* controlView) override;
    // Sends the action; sliders have no state to change.
    void performClick(id sender) override;
    NSSize cellSizeForBounds(NSRect bounds) const override;
    void drawWithFrame(NSRect cellFrame, NSView* controlView) override;

protected:
    void copySettingsTo(NSCell* other) const override;

private:
    double fraction() const;
    double clampValue(double value) const;
    bool verticalIn(NSRect frame) const;
    double m_minValue = 0;
    double m_maxValue = 1;
    double m_altIncrement = 0;
    NSInteger m_tickMarks = 0;
    NSInteger m_vertical = -1;
    NSTickMarkPosition m_tickMarkPosition = NSTickMarkBelow;
    BOOL m_tickValuesOnly = NO;
};
