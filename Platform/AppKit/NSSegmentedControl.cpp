/*
 * Keeps a row of segments and the index of the one selected last, lays them out across the
 * control, draws them and turns clicks into actions. Layout, drawing and hit testing share
 * rectOfSegment, which builds on fittedWidth. A click starts in mouseDown, which notes the pressed
 * segment, and ends in mouseUp, which calls clickSegment if the pointer is still over it. The
 * per-segment setters ignore an index out of range, and the getters answer it with null, zero or
 * NO.
 */
#include "Platform/AppKit/NSSegmentedControl.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/CoreFoundation/RetainedSlot.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSSegmentedControl, NSControl)

namespace {

constexpr CGFloat kSegmentPadding = 16;

}   // namespace

NSSegmentedControl::NSSegmentedControl() : NSSegmentedControl(NSZeroRect) {}

NSSegmentedControl::NSSegmentedControl(NSRect frame) : NSControl(frame) {}

NSSegmentedControl::~NSSegmentedControl()
{
    // The segments hold plain pointers, so destroying the vector would release nothing; shrinking
    // to zero does it.
    setSegmentCount(0);
}

void NSSegmentedControl::setSegmentCount(NSInteger count)
{
    count = std::max<NSInteger>(0, count);
    // Segments go from the end, each releasing its objects before it is popped. Growing needs no
    // such care: resize adds segments that are enabled, unselected and without a width. A negative
    // count was turned into 0 above.
    while (NSInteger(m_segments.size()) > count) {
        Segment& last = m_segments.back();
        NSRelease(last.label);
        NSRelease(last.image);
        NSRelease(last.toolTip);
        NSRelease(last.menu);
        m_segments.pop_back();
    }
    m_segments.resize(size_t(count));
    if (m_selectedSegment >= count)
        m_selectedSegment = -1;
    setNeedsDisplay(YES);
}

void NSSegmentedControl::setSelectedSegment(NSInteger segment)
{
    // Any index out of range clears the selection, not just -1.
    if (segment < 0 || segment >= segmentCount()) {
        for (Segment& each : m_segments)
            each.selected = false;
        m_selectedSegment = -1;
        setNeedsDisplay(YES);
        return;
    }
    // In select-any mode this adds the segment to the selection and leaves the others selected.
    setSelected(YES, segment);
}

BOOL NSSegmentedControl::selectSegmentWithTag(NSInteger tag)
{
    // The first match wins. Tags start at 0, so looking for 0 also finds a segment whose tag was
    // never set. Without a match the selection stays as it was.
    for (NSInteger index = 0; index < segmentCount(); ++index)
        if (m_segments[size_t(index)].tag == tag) {
            setSelectedSegment(index);
            return YES;
        }
    return NO;
}

void NSSegmentedControl::setSelected(BOOL selected, NSInteger segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    // Selecting one in select-one mode deselects the others.
    if (selected && m_trackingMode != NSSegmentSwitchTrackingSelectAny)
        for (Segment& each : m_segments)
            each.selected = false;
    m_segments[size_t(segment)].selected = selected;
    if (selected)
        m_selectedSegment = segment;
    else if (m_selectedSegment == segment) {
        // The segment selected last is gone, so the highest one still selected takes its place, or
        // -1 if there is none. With 0, 2 and 3 selected and 3 the last, deselecting 3 makes it 2.
        // Deselecting a segment other than the last one leaves the index alone.
        m_selectedSegment = -1;
        for (NSInteger index = segmentCount() - 1; index >= 0; --index)
            if (m_segments[size_t(index)].selected) {
                m_selectedSegment = index;
                break;
            }
    }
    setNeedsDisplay(YES);
}

BOOL NSSegmentedControl::isSelectedForSegment(NSInteger segment) const
{
    return segment >= 0 && segment < segmentCount() && m_segments[size_t(segment)].selected;
}

void NSSegmentedControl::setLabel(const NSString* label, NSInteger segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    assignRetained(m_segments[size_t(segment)].label, label ? NSString::stringWithString(label) : nullptr);
    setNeedsDisplay(YES);
}

NSString* NSSegmentedControl::labelForSegment(NSInteger segment) const
{
    return segment >= 0 && segment < segmentCount() ? m_segments[size_t(segment)].label : nullptr;
}

void NSSegmentedControl::setImage(NSImage* image, NSInteger segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    assignRetained(m_segments[size_t(segment)].image, image);
    setNeedsDisplay(YES);
}

NSImage* NSSegmentedControl::imageForSegment(NSInteger segment) const
{
    return segment >= 0 && segment < segmentCount() ? m_segments[size_t(segment)].image : nullptr;
}

void NSSegmentedControl::setWidth(CGFloat width, NSInteger segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    // A negative width becomes 0, which makes the segment fitted to its content again.
    m_segments[size_t(segment)].width = std::max<CGFloat>(0, width);
    setNeedsDisplay(YES);
}

CGFloat NSSegmentedControl::widthForSegment(NSInteger segment) const
{
    return segment >= 0 && segment < segmentCount() ? m_segments[size_t(segment)].width : 0;
}

void NSSegmentedControl::setEnabled(BOOL enabled, NSInteger segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    // This affects clicks and drawing only: a disabled segment can still be selected through
    // setSelected.
    m_segments[size_t(segment)].enabled = enabled;
    setNeedsDisplay(YES);
}

BOOL NSSegmentedControl::isEnabledForSegment(NSInteger segment) const
{
    return segment >= 0 && segment < segmentCount() && m_segments[size_t(segment)].enabled;
}

// No redraw is asked for here, nor for the menu and tag below, since drawRect uses none of them.
void NSSegmentedControl::setToolTip(const NSString* toolTip, NSInteger segment)
{
    if (segment >= 0 && segment < segmentCount())
        assignRetained(m_segments[size_t(segment)].toolTip, toolTip ? NSString::stringWithString(toolTip) : nullptr);
}

void NSSegmentedControl::setMenu(NSMenu* menu, NSInteger segment)
{
    if (segment >= 0 && segment < segmentCount())
        assignRetained(m_segments[size_t(segment)].menu, menu);
}

void NSSegmentedControl::setTag(NSInteger tag, NSInteger segment)
{
    if (segment >= 0 && segment < segmentCount())
        m_segments[size_t(segment)].tag = tag;
}

NSInteger NSSegmentedControl::tagForSegment(NSInteger segment) const
{
    return segment >= 0 && segment < segmentCount() ? m_segments[size_t(segment)].tag : 0;
}

// A width that was set wins over the content. Otherwise it is label plus image, 4 between them if
// both are there, plus the padding, rounded up: a label of 30.3 and an image of 16 give 66.3, so
// 67. An empty segment is 16 wide.
CGFloat NSSegmentedControl::fittedWidth(const Segment& segment) const
{
    if (segment.width > 0)
        return segment.width;
    CGFloat width = 0;
    if (segment.label && segment.label->length())
        width += NSStringDrawing::sizeWithAttributes(segment.label, cell()->textAttributes()).width;
    if (segment.image)
        width += segment.image->size().width + (width > 0 ? 4 : 0);
    return CGFloat(std::ceil(width + kSegmentPadding));
}

NSRect NSSegmentedControl::rectOfSegment(NSInteger segment) const
{
    if (segment < 0 || segment >= segmentCount())
        return NSZeroRect;
    // Fitted widths, then what is left over shared by the segments
    // without a width of their own.
    CGFloat fixed = 0;
    NSInteger flexible = 0;
    for (const Segment& each : m_segments) {
        fixed += fittedWidth(each);
        if (each.width <= 0)
            ++flexible;
    }
    // With bounds 200 wide and segments of 50 fitted, 40 set and 60 fitted, 50 is left over, so
    // the two fitted ones get 25 each and the widths are 75, 40 and 85. A control that is too
    // narrow gives no extra, and the row runs past its right edge. If every width is set, leftover
    // room stays empty.
    const CGFloat extra = flexible > 0 ? std::max<CGFloat>(0, bounds().size.width - fixed) / CGFloat(flexible) : 0;
    CGFloat x = 0;
    for (NSInteger index = 0; index < segmentCount(); ++index) {
        const Segment& each = m_segments[size_t(index)];
        const CGFloat width = fittedWidth(each) + (each.width <= 0 ? extra : 0);
        // Both edges are rounded rather than the width, so each segment ends exactly where the
        // next begins, with no gap or overlap from fractions.
        if (index == segment)
            return NSMakeRect(CGFloat(std::round(x)), 0, CGFloat(std::round(x + width) - std::round(x)),
                              bounds().size.height);
        x += width;
    }
    return NSZeroRect;
}

NSInteger NSSegmentedControl::segmentAtPoint(NSPoint point) const
{
    for (NSInteger index = 0; index < segmentCount(); ++index)
        if (NSPointInRect(point, rectOfSegment(index)))
            return index;
    return -1;
}

void NSSegmentedControl::sizeToFit()
{
    CGFloat width = 0;
    for (const Segment& each : m_segments)
        width += fittedWidth(each);
    // Replaces the height too, with a fixed 24. At this width rectOfSegment has nothing left over
    // to share out.
    setFrameSize(NSMakeSize(width, 24));
}

void NSSegmentedControl::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    // The cell's text attributes are read once per background style, the dark one for text on a
    // selected segment. The style is state of the cell, so it is put back to light before anything
    // else uses it.
    NSDictionary* plain = cell()->textAttributes();
    cell()->setBackgroundStyle(NSBackgroundStyleDark);
    NSDictionary* onSelection = cell()->textAttributes();
    cell()->setBackgroundStyle(NSBackgroundStyleLight);
    const CGFloat lineHeight = cell()->font()->defaultLineHeightForFont();
    for (NSInteger index = 0; index < segmentCount(); ++index) {
        const Segment& each = m_segments[size_t(index)];
        const NSRect rect = rectOfSegment(index);
        ControlDrawing::State look;
        look.enabled = isEnabled() && each.enabled;
        look.on = each.selected;
        look.pressed = index == m_pressedSegment;
        ControlDrawing::segment(rect, look, index == 0, index == segmentCount() - 1);
        CGFloat contentWidth = 0;
        const NSSize labelSize =
            each.label && each.label->length() ? NSStringDrawing::sizeWithAttributes(each.label, plain) : NSZeroSize;
        // Follows the same rule as fittedWidth but without the padding, as this width serves to
        // centre image and label together in the segment.
        contentWidth += labelSize.width;
        if (each.image)
            contentWidth += each.image->size().width + (labelSize.width > 0 ? 4 : 0);
        CGFloat x = CGFloat(std::round(NSMidX(rect) - contentWidth / 2.0));
        if (each.image) {
            const NSSize size = each.image->size();
            each.image->drawInRect(
                NSMakeRect(x, CGFloat(std::round(NSMidY(rect) - size.height / 2.0)), size.width, size.height),
                NSZeroRect, NSCompositeSourceOver, look.enabled ? 1 : CGFloat(0.5));
            x += size.width + 4;
        }
        // Only a segment both selected and enabled gets the text for a dark background; a disabled
        // one keeps the plain text even when selected.
        if (labelSize.width > 0)
            NSStringDrawing::drawInRect(
                each.label,
                NSMakeRect(x, CGFloat(std::floor(NSMidY(rect) - lineHeight / 2.0)), labelSize.width + 1, lineHeight),
                each.selected && look.enabled ? onSelection : plain);
    }
}

// Expects a valid index, which mouseUp ensures. The selection is changed before the action is
// sent, so the target sees the new state.
void NSSegmentedControl::clickSegment(NSInteger segment)
{
    switch (m_trackingMode) {
    case NSSegmentSwitchTrackingSelectOne:
        setSelectedSegment(segment);
        break;
    case NSSegmentSwitchTrackingSelectAny:
        // Toggles this segment alone. Switching it off can move the selected index to another
        // segment that is still selected.
        setSelected(!isSelectedForSegment(segment), segment);
        if (isSelectedForSegment(segment))
            m_selectedSegment = segment;
        break;
    case NSSegmentSwitchTrackingMomentary:
        // Selected for the action only.
        m_selectedSegment = segment;
        break;
    }
    sendAction(action(), target());
    if (m_trackingMode == NSSegmentSwitchTrackingMomentary) {
        m_segments[size_t(segment)].selected = false;
        setNeedsDisplay(YES);
    }
}

void NSSegmentedControl::mouseDown(NSEvent* event)
{
    if (!isEnabled())
        return;
    const NSInteger segment = segmentAtPoint(pointOfEvent(event));
    // The pressed index stays -1 here, so the mouseUp that follows sends nothing.
    if (segment < 0 || !isEnabledForSegment(segment))
        return;
    m_pressedSegment = segment;
    setNeedsDisplay(YES);
}

// Dragging changes nothing: the segment keeps its pressed look even when the pointer leaves it,
// and the place of release decides.
void NSSegmentedControl::mouseDragged(NSEvent* event)
{
    (void)event;
}

void NSSegmentedControl::mouseUp(NSEvent* event)
{
    const NSInteger pressed = m_pressedSegment;
    // Cleared before the click is handled, so a redraw during the action no longer shows the
    // segment pressed.
    m_pressedSegment = -1;
    setNeedsDisplay(YES);
    // Comparing with a fresh hit test also drops the click if the segment was removed since the
    // press.
    if (pressed >= 0 && segmentAtPoint(pointOfEvent(event)) == pressed)
        clickSegment(pressed);
}
