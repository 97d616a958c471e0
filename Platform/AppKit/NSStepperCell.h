// NSStepperCell: up and down arrows that step a value by the increment
// between a minimum and a maximum, wrapping round when valueWraps is set
// (the default, as on the platform).
#pragma once

#include "Platform/AppKit/NSCell.h"

class NSStepperCell : public NSActionCell {
    NS_DECLARE_CLASS(NSStepperCell, NSActionCell)
public:
    NSStepperCell();
    NSCell* copy() const override;

    double minValue() const { return m_minValue; }
    void setMinValue(double value)
    {
        m_minValue = value;
        setDoubleValue(doubleValue());
    }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value)
    {
        m_maxValue = value;
        setDoubleValue(doubleValue());
    }
    double increment() const { return m_increment; }
    void setIncrement(double value) { m_increment = value; }
    BOOL valueWraps() const { return m_valueWraps; }
    void setValueWraps(BOOL flag) { m_valueWraps = flag; }
    BOOL autorepeat() const { return m_autorepeat; }
    void setAutorepeat(BOOL flag) { m_autorepeat = flag; }
    void setObjectValue(id value) override;
    // One step up (+1) or down (-1).
    void step(int direction);

    BOOL tracksMouse() const override { return YES; }
    BOOL acceptsFirstResponder() const override { return isEnabled(); }
    BOOL startTracking(NSPoint point, NSView* controlView) override;
    void stopTracking(NSPoint last, NSPoint stop, NSView* controlView, BOOL mouseIsUp) override;
    void performClick(id sender) override;
    NSSize cellSizeForBounds(NSRect bounds) const override;
    void drawWithFrame(NSRect cellFrame, NSView* controlView) override;

protected:
    void copySettingsTo(NSCell* other) const override;

private:
    double m_minValue = 0;
    double m_maxValue = 59;
    double m_increment = 1;
    int m_pressed = 0;   // +1 up, -1 down while tracked
    BOOL m_valueWraps = YES;
    BOOL m_autorepeat = YES;
};
