/*
 * Keeps a number within a range and translates between it and a knob position. Mouse points pass
 * through valueAtPoint to a number, which clampValue limits and, if asked, snaps to a tick mark
 * before it is stored; drawing goes the other way, through fraction. A change to the range or the
 * marks stores the current value again so that it obeys the new settings. Tracking sends the
 * action only while the cell is continuous.
 */
#include "Platform/AppKit/NSSliderCell.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSSliderCell, NSActionCell)

NSSliderCell::NSSliderCell()
{
    setContinuous(YES);
    NSActionCell::setObjectValue(NSNumber::numberWithDouble(0));
}

NSCell* NSSliderCell::copy() const
{
    auto* cell = new NSSliderCell;
    copySettingsTo(cell);
    return cell;
}

void NSSliderCell::copySettingsTo(NSCell* other) const
{
    NSActionCell::copySettingsTo(other);
    // The cast is unchecked, so other has to be a slider cell, as it is when copy calls this. A
    // new setting needs its own line here, or copies lose it.
    auto* cell = static_cast<NSSliderCell*>(other);
    cell->m_minValue = m_minValue;
    cell->m_maxValue = m_maxValue;
    cell->m_altIncrement = m_altIncrement;
    cell->m_tickMarks = m_tickMarks;
    cell->m_vertical = m_vertical;
    cell->m_tickMarkPosition = m_tickMarkPosition;
    cell->m_tickValuesOnly = m_tickValuesOnly;
}

double NSSliderCell::clampValue(double value) const
{
    // NaN compares false with everything and would pass through the clamp, so it becomes the
    // minimum.
    if (std::isnan(value))
        value = m_minValue;
    // The limits are sorted because std::clamp needs low <= high, and a slider may run from 10
    // down to 0.
    value = std::clamp(value, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    if (m_tickValuesOnly && m_tickMarks > 0)
        value = closestTickMarkValueToValue(value);
    return value;
}

void NSSliderCell::setObjectValue(id value)
{
    // Anything but a number or a string, nil included, counts as 0 and is then clamped: in a range
    // of 5 to 10 it gives 5.
    double number = 0;
    if (value && value->isKindOfClass(NSNumber::classObject()))
        number = static_cast<NSNumber*>(value)->doubleValue();
    else if (value && value->isKindOfClass(NSString::classObject()))
        number = static_cast<NSString*>(value)->doubleValue();
    NSActionCell::setObjectValue(NSNumber::numberWithDouble(clampValue(number)));
}

void NSSliderCell::setMinValue(double value)
{
    m_minValue = value;
    // Raising the minimum to 5 moves a value of 3 to 5; lowering it again does not bring the 3
    // back.
    setDoubleValue(doubleValue());
}

void NSSliderCell::setMaxValue(double value)
{
    m_maxValue = value;
    setDoubleValue(doubleValue());
}

void NSSliderCell::setNumberOfTickMarks(NSInteger count)
{
    m_tickMarks = std::max<NSInteger>(0, count);
    setDoubleValue(doubleValue());
}

void NSSliderCell::setAllowsTickMarkValuesOnly(BOOL flag)
{
    m_tickValuesOnly = flag;
    setDoubleValue(doubleValue());
}

double NSSliderCell::tickMarkValueAtIndex(NSInteger index) const
{
    if (m_tickMarks <= 1)
        return m_minValue;
    index = std::clamp<NSInteger>(index, 0, m_tickMarks - 1);
    return m_minValue + (m_maxValue - m_minValue) * double(index) / double(m_tickMarks - 1);
}

double NSSliderCell::closestTickMarkValueToValue(double value) const
{
    if (m_tickMarks <= 1 || m_maxValue == m_minValue)
        return m_tickMarks == 1 ? (m_minValue + m_maxValue) / 2 : value;
    // With 0 to 100 and five marks the step is 25: 60 gives 2.4, rounds to index 2 and returns 50.
    // In a reversed range the step is negative, as is the distance from the minimum, so the index
    // still counts up from 0.
    const double step = (m_maxValue - m_minValue) / double(m_tickMarks - 1);
    const double index = std::round((value - m_minValue) / step);
    return tickMarkValueAtIndex(NSInteger(index));
}

NSInteger NSSliderCell::isVertical() const
{
    if (m_vertical >= 0)
        return m_vertical;
    if (!controlView())
        return -1;
    const NSSize size = controlView()->frame().size;
    if (size.width == 0 && size.height == 0)
        return -1;
    return size.height > size.width ? 1 : 0;
}

bool NSSliderCell::verticalIn(NSRect frame) const
{
    // Unlike isVertical, this judges by the frame passed in, so it has an answer without a control
    // view; a square counts as horizontal.
    return m_vertical >= 0 ? m_vertical == 1 : frame.size.height > frame.size.width;
}

double NSSliderCell::fraction() const
{
    if (m_maxValue == m_minValue)
        return 0;
    return (doubleValue() - m_minValue) / (m_maxValue - m_minValue);
}

double NSSliderCell::valueAtPoint(NSPoint point, NSRect frame, BOOL flipped) const
{
    const bool vertical = verticalIn(frame);
    const CGFloat knob = ControlDrawing::sliderKnobLength(frame, vertical);
    // The knob's centre travels the frame's length less one knob: with a width of 120 and a knob
    // of 20, x = 60 gives (60 - 10) / 100 = 0.5.
    const double length = (vertical ? frame.size.height : frame.size.width) - knob;
    if (length <= 0)
        return m_minValue;
    double along = vertical ? point.y - frame.origin.y : point.x - frame.origin.x;
    // The minimum is at the bottom of a vertical slider, as seen.
    if (vertical && flipped)
        along = frame.size.height - along;
    const double position = std::clamp((along - knob / 2.0) / length, 0.0, 1.0);
    return clampValue(m_minValue + position * (m_maxValue - m_minValue));
}

BOOL NSSliderCell::startTracking(NSPoint point, NSView* controlView)
{
    setHighlighted(YES);
    if (controlView) {
        setDoubleValue(valueAtPoint(point, controlView->bounds(), controlView->isFlipped()));
        // The press sends the action even when the value stays the same; continueTracking sends it
        // only on a change.
        if (isContinuous() && action())
            NSApplication::sharedApplication()->sendAction(action(), target(), controlView);
    }
    return YES;
}

BOOL NSSliderCell::continueTracking(NSPoint last, NSPoint current, NSView* controlView)
{
    (void)last;
    if (controlView) {
        const double before = doubleValue();
        setDoubleValue(valueAtPoint(current, controlView->bounds(), controlView->isFlipped()));
        if (isContinuous() && action() && doubleValue() != before)
            NSApplication::sharedApplication()->sendAction(action(), target(), controlView);
    }
    return YES;
}

void NSSliderCell::performClick(id sender)
{
    (void)sender;
    if (isEnabled() && action())
        NSApplication::sharedApplication()->sendAction(action(), target(), controlView());
}

NSSize NSSliderCell::cellSizeForBounds(NSRect bounds) const
{
    const bool vertical = verticalIn(bounds);
    const CGFloat thickness = m_tickMarks > 0 ? 28 : 21;
    return vertical ? NSMakeSize(thickness, std::max<CGFloat>(bounds.size.height, 60))
                    : NSMakeSize(std::max<CGFloat>(bounds.size.width, 60), thickness);
}

void NSSliderCell::drawWithFrame(NSRect cellFrame, NSView* controlView)
{
    (void)controlView;
    ControlDrawing::State look;
    look.enabled = isEnabled();
    look.pressed = isHighlighted();
    ControlDrawing::slider(cellFrame, verticalIn(cellFrame), fraction(), int(m_tickMarks), look);
}
