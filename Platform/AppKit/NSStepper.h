// NSStepper: a control with an NSStepperCell; a click on the upper arrow
// steps the value up, on the lower one down, and sends the action.
#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSStepperCell.h"

class NSStepper : public NSControl {
    NS_DECLARE_CLASS(NSStepper, NSControl)
public:
    NSStepper();
    explicit NSStepper(NSRect frame);

    NSStepperCell* stepperCell() const { return static_cast<NSStepperCell*>(cell()); }
    double minValue() const { return stepperCell()->minValue(); }
    void setMinValue(double value)
    {
        stepperCell()->setMinValue(value);
        setNeedsDisplay(YES);
    }
    double maxValue() const { return stepperCell()->maxValue(); }
    void setMaxValue(double value)
    {
        stepperCell()->setMaxValue(value);
        setNeedsDisplay(YES);
    }
    double increment() const { return stepperCell()->increment(); }
    void setIncrement(double value) { stepperCell()->setIncrement(value); }
    BOOL valueWraps() const { return stepperCell()->valueWraps(); }
    void setValueWraps(BOOL flag) { stepperCell()->setValueWraps(flag); }
    BOOL autorepeat() const { return stepperCell()->autorepeat(); }
    void setAutorepeat(BOOL flag) { stepperCell()->setAutorepeat(flag); }

    void keyDown(NSEvent* event) override;
};
