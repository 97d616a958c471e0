/*
 * Keeps a number between two limits and steps it by clicks. startTracking notes in m_pressed which
 * half was hit, stopTracking only drops the highlight, and performClick then takes the step,
 * clears m_pressed and sends the action. Values given to setObjectValue are clamped there; step
 * picks the limit or wraps before it stores.
 */
#include "Platform/AppKit/NSStepperCell.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSStepperCell, NSActionCell)

NSStepperCell::NSStepperCell()
{
    // The base setter is enough here: 0 already lies in the default range of 0 to 59.
    NSActionCell::setObjectValue(NSNumber::numberWithDouble(0));
}

NSCell* NSStepperCell::copy() const
{
    auto* cell = new NSStepperCell;
    copySettingsTo(cell);
    return cell;
}

void NSStepperCell::copySettingsTo(NSCell* other) const
{
    // `other` must be an NSStepperCell. Its limits are assigned directly because setMinValue and
    // setMaxValue would also store the value again. m_pressed stays behind: the copy has no arrow
    // pressed.
    NSActionCell::copySettingsTo(other);
    auto* cell = static_cast<NSStepperCell*>(other);
    cell->m_minValue = m_minValue;
    cell->m_maxValue = m_maxValue;
    cell->m_increment = m_increment;
    cell->m_valueWraps = m_valueWraps;
    cell->m_autorepeat = m_autorepeat;
}

void NSStepperCell::setObjectValue(id value)
{
    // Null, or an object that is neither number nor string, counts as 0 and is then clamped like
    // the rest.
    double number = 0;
    if (value && value->isKindOfClass(NSNumber::classObject()))
        number = static_cast<NSNumber*>(value)->doubleValue();
    else if (value && value->isKindOfClass(NSString::classObject()))
        number = static_cast<NSString*>(value)->doubleValue();
    // NaN compares false with both limits, so it would pass through the clamp unchanged.
    if (std::isnan(number))
        number = m_minValue;
    // std::clamp needs ordered limits, but a caller may raise the minimum first: with 100 set
    // against a maximum of 59, the range is 59 to 100.
    number = std::clamp(number, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    NSActionCell::setObjectValue(NSNumber::numberWithDouble(number));
}

void NSStepperCell::step(int direction)
{
    // Wrapping lands on the opposite limit and drops the overshoot: in 0 to 59 with an increment
    // of 10, up from 55 gives 65 and so 0, not 5.
    double value = doubleValue() + direction * m_increment;
    if (value > m_maxValue)
        value = m_valueWraps ? m_minValue : m_maxValue;
    else if (value < m_minValue)
        value = m_valueWraps ? m_maxValue : m_minValue;
    setDoubleValue(value);
}

BOOL NSStepperCell::startTracking(NSPoint point, NSView* controlView)
{
    // The upper half steps up, whichever way the view is flipped.
    const NSRect bounds = controlView ? controlView->bounds() : NSZeroRect;
    const bool upper = controlView && controlView->isFlipped() ? point.y < NSMidY(bounds) : point.y >= NSMidY(bounds);
    m_pressed = upper ? 1 : -1;
    setHighlighted(YES);
    return YES;
}

void NSStepperCell::stopTracking(NSPoint last, NSPoint stop, NSView* controlView, BOOL mouseIsUp)
{
    (void)last;
    (void)stop;
    (void)controlView;
    (void)mouseIsUp;
    // m_pressed is kept, since performClick still needs the direction.
    setHighlighted(NO);
}

void NSStepperCell::performClick(id sender)
{
    (void)sender;
    if (!isEnabled())
        return;
    // Without a tracked press m_pressed is 0, and the click steps up.
    step(m_pressed < 0 ? -1 : 1);
    m_pressed = 0;
    if (action())
        NSApplication::sharedApplication()->sendAction(action(), target(), controlView());
}

NSSize NSStepperCell::cellSizeForBounds(NSRect bounds) const
{
    (void)bounds;
    return NSMakeSize(15, 23);
}

void NSStepperCell::drawWithFrame(NSRect cellFrame, NSView* controlView)
{
    (void)controlView;
    // m_pressed outlasts the tracking, so an arrow looks pressed only while the cell is
    // highlighted too.
    ControlDrawing::State look;
    look.enabled = isEnabled();
    // The stepper's own frame is the device's: up is at the top as seen.
    ControlDrawing::stepper(cellFrame, look, isHighlighted() && m_pressed > 0, isHighlighted() && m_pressed < 0);
}
