/*
 * Puts a slider cell behind a control: value, range and tick marks live in the cell, and the
 * setters here pass a change on to it and then ask for a redraw. The constructor installs the
 * cell, and sliderCell() casts it without a check, so its replacement has to be an NSSliderCell
 * too. Arrow keys go through the same value setter as other changes.
 */
#include "Platform/AppKit/NSSlider.h"

#include "Platform/AppKit/NSEvent.h"

NS_DEFINE_CLASS(NSSlider, NSControl)

NSSlider::NSSlider() : NSSlider(NSZeroRect) {}

NSSlider::NSSlider(NSRect frame) : NSControl(frame)
{
    adoptCell(new NSSliderCell);
}

NSSlider* NSSlider::sliderWithValue(double value, double minValue, double maxValue, id target, SEL action)
{
    auto* slider = NSAutorelease(new NSSlider(NSMakeRect(0, 0, 120, 21)));
    slider->setMinValue(minValue);
    slider->setMaxValue(maxValue);
    // The value goes in after both limits: set first, 50 for a range of 0 to 100 would be cut to
    // the default maximum of 1.
    slider->setDoubleValue(value);
    slider->setTarget(target);
    slider->setAction(action);
    return slider;
}

void NSSlider::setMinValue(double value)
{
    sliderCell()->setMinValue(value);
    setNeedsDisplay(YES);
}

void NSSlider::setMaxValue(double value)
{
    sliderCell()->setMaxValue(value);
    setNeedsDisplay(YES);
}

void NSSlider::setNumberOfTickMarks(NSInteger count)
{
    sliderCell()->setNumberOfTickMarks(count);
    setNeedsDisplay(YES);
}

void NSSlider::setAllowsTickMarkValuesOnly(BOOL flag)
{
    sliderCell()->setAllowsTickMarkValuesOnly(flag);
    setNeedsDisplay(YES);
}

void NSSlider::setVertical(BOOL flag)
{
    sliderCell()->setVertical(flag);
    setNeedsDisplay(YES);
}

void NSSlider::keyDown(NSEvent* event)
{
    NSString* typed = event->charactersIgnoringModifiers();
    const UniChar key = typed && typed->length() ? typed->characterAtIndex(0) : 0;
    int direction = 0;
    if (key == NSUpArrowFunctionKey || key == NSRightArrowFunctionKey)
        direction = 1;
    else if (key == NSDownArrowFunctionKey || key == NSLeftArrowFunctionKey)
        direction = -1;
    if (direction == 0 || !isEnabled()) {
        NSControl::keyDown(event);
        return;
    }
    // A tick mark at a time when the slider stops only there.
    double step = (maxValue() - minValue()) / 20;
    // Five marks over 0 to 100 make a step of 100 / 4 = 25.
    if (allowsTickMarkValuesOnly() && numberOfTickMarks() > 1)
        step = (maxValue() - minValue()) / double(numberOfTickMarks() - 1);
    const double before = doubleValue();
    setDoubleValue(before + direction * step);
    // At an end of the range the value stays as it was and no action goes out.
    if (doubleValue() != before)
        sendAction(action(), target());
}
