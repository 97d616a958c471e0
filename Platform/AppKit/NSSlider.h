// NSSlider: a control with an NSSliderCell. Dragging the knob changes the
// value and, while continuous (the default), sends the action at each
// change; the up and right arrows step it by a twentieth of the range.
#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSSliderCell.h"

class NSSlider : public NSControl {
    NS_DECLARE_CLASS(NSSlider, NSControl)
public:
    NSSlider();
    explicit NSSlider(NSRect frame);
    static NSSlider* sliderWithValue(double value, double minValue, double maxValue, id target, SEL action);

    NSSliderCell* sliderCell() const { return static_cast<NSSliderCell*>(cell()); }
    double minValue() const { return sliderCell()->minValue(); }
    void setMinValue(double value);
    double maxValue() const { return sliderCell()->maxValue(); }
    void setMaxValue(double value);
    NSInteger numberOfTickMarks() const { return sliderCell()->numberOfTickMarks(); }
    void setNumberOfTickMarks(NSInteger count);
    BOOL allowsTickMarkValuesOnly() const { return sliderCell()->allowsTickMarkValuesOnly(); }
    void setAllowsTickMarkValuesOnly(BOOL flag);
    double tickMarkValueAtIndex(NSInteger index) const { return sliderCell()->tickMarkValueAtIndex(index); }
    double closestTickMarkValueToValue(double value) const { return sliderCell()->closestTickMarkValueToValue(value); }
    BOOL isVertical() const { return sliderCell()->isVertical() == 1; }
    void setVertical(BOOL flag);

    void keyDown(NSEvent* event) override;
};
