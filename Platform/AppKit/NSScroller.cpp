/*
 * Turns a value and a knob proportion, both kept within 0 to 1, into rectangles for the knob and
 * the slot on either side of it, and turns pointer positions back into a value. Drawing, hit
 * testing and dragging all take the knob's place from rectForPart, so they agree on it. A press on
 * the knob starts a drag, whose moves set the value and send the action. A press beside the knob
 * leaves the value alone and only sends the action, with the hit part telling the target which way
 * to page.
 */
#include "Platform/AppKit/NSScroller.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSEvent.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSScroller, NSControl)

namespace {

constexpr CGFloat kMinimumKnob = 18;

}   // namespace

NSScroller::NSScroller() : NSScroller(NSZeroRect) {}

NSScroller::NSScroller(NSRect frame) : NSControl(frame) {}

CGFloat NSScroller::scrollerWidthForControlSize(NSControlSize size, NSScrollerStyle style)
{
    (void)style;
    switch (size) {
    case NSSmallControlSize:
        return 11;
    case NSMiniControlSize:
        return 9;
    default:
        return 15;
    }
}

void NSScroller::setDoubleValue(double value)
{
    // NaN has to go first: it compares false with both limits, so the clamp would let it through.
    value = std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0);
    // An unchanged value costs no redraw. No action is sent from here, so the target can set the
    // value without being called back.
    if (value == m_value)
        return;
    m_value = value;
    setNeedsDisplay(YES);
}

void NSScroller::setKnobProportion(CGFloat proportion)
{
    proportion = std::clamp(proportion, CGFloat(0), CGFloat(1));
    if (proportion == m_proportion)
        return;
    m_proportion = proportion;
    setNeedsDisplay(YES);
}

BOOL NSScroller::usableParts() const
{
    const NSRect slot = bounds();
    const CGFloat length = isVertical() ? slot.size.height : slot.size.width;
    // A proportion of 0, the initial one, counts as unusable just as 1 does. Hit testing then
    // reports the bare slot, no knob is drawn and presses are ignored.
    return m_proportion > 0 && m_proportion < 1 && length >= kMinimumKnob;
}

NSRect NSScroller::rectForPart(NSScrollerPart part) const
{
    const NSRect slot = bounds();
    if (part == NSScrollerKnobSlot)
        return slot;
    if (!usableParts() ||
        (part != NSScrollerKnob && part != NSScrollerDecrementPage && part != NSScrollerIncrementPage))
        return NSZeroRect;
    const bool vertical = isVertical();
    const double length = vertical ? slot.size.height : slot.size.width;
    // In a slot 200 long, proportion 0.25 and value 0.5 give a knob of 50 starting at 75, with the
    // pages covering 0 to 75 and 125 to 200. Proportion 0.05 would give 10, so the knob is raised
    // to 18; usableParts has made sure that this fits.
    const double knobLength = std::max(double(kMinimumKnob), std::round(length * m_proportion));
    const double start = std::round((length - knobLength) * m_value);
    // Flipped view: the value grows downward for a vertical scroller.
    auto along = [&](double from, double size) {
        return vertical ? NSMakeRect(slot.origin.x, CGFloat(slot.origin.y + from), slot.size.width, CGFloat(size))
                        : NSMakeRect(CGFloat(slot.origin.x + from), slot.origin.y, CGFloat(size), slot.size.height);
    };
    switch (part) {
    case NSScrollerKnob:
        return along(start, knobLength);
    case NSScrollerDecrementPage:
        return along(0, start);
    default:
        return along(start + knobLength, length - start - knobLength);
    }
}

NSScrollerPart NSScroller::testPart(NSPoint point) const
{
    if (!NSPointInRect(point, bounds()))
        return NSScrollerNoPart;
    if (!usableParts())
        return NSScrollerKnobSlot;
    for (NSScrollerPart part : {NSScrollerKnob, NSScrollerDecrementPage, NSScrollerIncrementPage})
        if (NSPointInRect(point, rectForPart(part)))
            return part;
    return NSScrollerKnobSlot;
}

void NSScroller::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    drawKnobSlotInRect(rectForPart(NSScrollerKnobSlot), NO);
    drawKnob();
}

void NSScroller::drawKnobSlotInRect(NSRect slotRect, BOOL highlight)
{
    (void)highlight;
    ControlDrawing::State look;
    look.enabled = isEnabled();
    ControlDrawing::scroller(slotRect, NSZeroRect, isVertical(), look);
}

void NSScroller::drawKnob()
{
    const NSRect knob = rectForPart(NSScrollerKnob);
    if (NSIsEmptyRect(knob))
        return;
    ControlDrawing::State look;
    look.enabled = isEnabled();
    look.pressed = m_dragging;
    // The slot was drawn already: draw the knob alone over it.
    ControlDrawing::scroller(NSZeroRect, knob, isVertical(), look);
}

double NSScroller::valueForKnobAt(CGFloat position) const
{
    const NSRect slot = bounds();
    const NSRect knob = rectForPart(NSScrollerKnob);
    // The reverse of the start computed in rectForPart: with a slot of 200 and a knob of 50,
    // position 75 gives 75 / 150 = 0.5. No travel means the knob fills the slot, and the early
    // return avoids dividing by zero.
    const double travel = isVertical() ? slot.size.height - knob.size.height : slot.size.width - knob.size.width;
    if (travel <= 0)
        return 0;
    return std::clamp(double(position) / travel, 0.0, 1.0);
}

void NSScroller::mouseDown(NSEvent* event)
{
    if (!isEnabled() || !usableParts())
        return;
    const NSPoint point = pointOfEvent(event);
    m_hitPart = testPart(point);
    const NSRect knob = rectForPart(NSScrollerKnob);
    const CGFloat along = isVertical() ? point.y : point.x;
    const CGFloat knobStart = isVertical() ? knob.origin.y : knob.origin.x;
    if (m_hitPart == NSScrollerKnob) {
        m_dragging = YES;
        // Keeps the knob from jumping to the pointer. With the knob at 75 and a press at 80 the
        // offset is 5, so dragging to 95 puts the knob at 90.
        m_grabOffset = along - knobStart;
        setNeedsDisplay(YES);
        return;
    }
    if (m_hitPart == NSScrollerDecrementPage || m_hitPart == NSScrollerIncrementPage)
        sendAction(action(), target());
}

void NSScroller::mouseDragged(NSEvent* event)
{
    if (!m_dragging)
        return;
    const NSPoint point = pointOfEvent(event);
    const CGFloat along = isVertical() ? point.y : point.x;
    // The value and hit part are set before the action, since the target reads them. The action
    // goes out even when the value stays pinned at an end.
    setDoubleValue(valueForKnobAt(along - m_grabOffset));
    m_hitPart = NSScrollerKnob;
    sendAction(action(), target());
}

void NSScroller::mouseUp(NSEvent* event)
{
    (void)event;
    m_dragging = NO;
    m_hitPart = NSScrollerNoPart;
    setNeedsDisplay(YES);
}
