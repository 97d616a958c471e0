/*
 * Forwards a control's values, appearance and action to its cell, and asks for a redraw after a
 * setter so that the view follows the cell. Without a cell the setters store nothing and the
 * getters answer neutral defaults. Mouse tracking is a small state machine spread over three
 * events: mouseDown sets m_tracking from the cell's answer, mouseDragged and mouseUp do nothing
 * unless it is set, and an up inside the bounds goes on to performClick.
 */
#include "Platform/AppKit/NSControl.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"

// The int and float selectors share the integer and double methods, so both spellings of an action
// reach the same code.
NS_DEFINE_CLASS(NSControl, NSView, NS_METHOD(NSControl, "performClick:", performClick),
                NS_METHOD(NSControl, "takeStringValueFrom:", takeStringValueFrom),
                NS_METHOD(NSControl, "takeIntegerValueFrom:", takeIntegerValueFrom),
                NS_METHOD(NSControl, "takeIntValueFrom:", takeIntegerValueFrom),
                NS_METHOD(NSControl, "takeDoubleValueFrom:", takeDoubleValueFrom),
                NS_METHOD(NSControl, "takeFloatValueFrom:", takeDoubleValueFrom),
                NS_METHOD(NSControl, "takeObjectValueFrom:", takeObjectValueFrom))

NSString* const NSControlTextDidBeginEditingNotification = "NSControlTextDidBeginEditingNotification"_ns;
NSString* const NSControlTextDidEndEditingNotification = "NSControlTextDidEndEditingNotification"_ns;
NSString* const NSControlTextDidChangeNotification = "NSControlTextDidChangeNotification"_ns;

NSControl::NSControl() : NSControl(NSZeroRect) {}

NSControl::NSControl(NSRect frame) : NSView(frame)
{
    // The virtual call to setCell inside adoptCell reaches this class's version here, since a
    // subclass is not yet constructed. A subclass constructor replaces this cell by adopting its
    // own.
    adoptCell(new NSActionCell);
}

NSControl::~NSControl()
{
    // The cell may outlive the control if someone else retains it, so its pointer back is cleared,
    // unless another control has taken the cell over.
    if (m_cell && m_cell->controlView() == this)
        m_cell->setControlView(nullptr);
    NSRelease(m_cell);
}

void NSControl::adoptCell(NSCell* cell)
{
    setCell(cell);
    // setCell has taken its own reference, so this drops the caller's. It also balances when the
    // cell was already in place and setCell returned early.
    NSRelease(cell);
}

void NSControl::setCell(NSCell* cell)
{
    if (cell == m_cell)
        return;
    // The new cell is retained before the old one is released, so it survives if the old cell held
    // the last reference to it. The old cell is detached only while it still names this control.
    NSRetain(cell);
    if (m_cell && m_cell->controlView() == this)
        m_cell->setControlView(nullptr);
    NSRelease(m_cell);
    m_cell = cell;
    if (m_cell)
        m_cell->setControlView(this);
    setNeedsDisplay(YES);
}

void NSControl::setTarget(id target)
{
    if (m_cell)
        m_cell->setTarget(target);
}

void NSControl::setAction(SEL action)
{
    if (m_cell)
        m_cell->setAction(action);
}

BOOL NSControl::sendAction(SEL action, id target)
{
    // A null action ends here with NO, but a null target is passed on for NSApplication to
    // resolve.
    if (!action)
        return NO;
    return NSApplication::sharedApplication()->sendAction(action, target, this);
}

void NSControl::valueChangedByUser()
{
    sendAction(action(), target());
}

void NSControl::setContinuous(BOOL flag)
{
    if (m_cell)
        m_cell->setContinuous(flag);
}

void NSControl::setEnabled(BOOL flag)
{
    if (m_cell)
        m_cell->setEnabled(flag);
    setNeedsDisplay(YES);
}

void NSControl::setHighlighted(BOOL flag)
{
    if (m_cell)
        m_cell->setHighlighted(flag);
    setNeedsDisplay(YES);
}

// --- Value

id NSControl::objectValue() const
{
    return m_cell ? m_cell->objectValue() : nullptr;
}

void NSControl::setObjectValue(id value)
{
    if (m_cell)
        m_cell->setObjectValue(value);
    setNeedsDisplay(YES);
}

NSString* NSControl::stringValue() const
{
    // Without a cell the text is an empty string, not null, unlike objectValue.
    return m_cell ? m_cell->stringValue() : NSString::string();
}

void NSControl::setStringValue(const NSString* string)
{
    if (m_cell)
        m_cell->setStringValue(string);
    setNeedsDisplay(YES);
}

NSAttributedString* NSControl::attributedStringValue() const
{
    return m_cell ? m_cell->attributedStringValue() : nullptr;
}

void NSControl::setAttributedStringValue(const NSAttributedString* string)
{
    // Stores a copy, so later edits to a mutable string do not reach the control. It goes through
    // the virtual setObjectValue, so a subclass's override applies here too.
    setObjectValue(NSAutorelease(new NSAttributedString(string)));
}

NSInteger NSControl::integerValue() const
{
    return m_cell ? m_cell->integerValue() : 0;
}

double NSControl::doubleValue() const
{
    return m_cell ? m_cell->doubleValue() : 0;
}

void NSControl::setIntegerValue(NSInteger value)
{
    if (m_cell)
        m_cell->setIntegerValue(value);
    setNeedsDisplay(YES);
}

void NSControl::setDoubleValue(double value)
{
    if (m_cell)
        m_cell->setDoubleValue(value);
    setNeedsDisplay(YES);
}

namespace {

NSControl* controlOf(id sender)
{
    // Answers null for a null sender or one that is not a control, which makes the take methods
    // leave the value as it was.
    return sender && sender->isKindOfClass(NSControl::classObject()) ? static_cast<NSControl*>(sender) : nullptr;
}

}   // namespace

void NSControl::takeStringValueFrom(id sender)
{
    if (NSControl* other = controlOf(sender))
        setStringValue(other->stringValue());
}

void NSControl::takeIntegerValueFrom(id sender)
{
    if (NSControl* other = controlOf(sender))
        setIntegerValue(other->integerValue());
}

void NSControl::takeDoubleValueFrom(id sender)
{
    if (NSControl* other = controlOf(sender))
        setDoubleValue(other->doubleValue());
}

void NSControl::takeObjectValueFrom(id sender)
{
    if (NSControl* other = controlOf(sender))
        setObjectValue(other->objectValue());
}

void NSControl::setFont(NSFont* font)
{
    if (m_cell)
        m_cell->setFont(font);
    setNeedsDisplay(YES);
}

void NSControl::setFormatter(NSFormatter* formatter)
{
    if (m_cell)
        m_cell->setFormatter(formatter);
    setNeedsDisplay(YES);
}

void NSControl::setAlignment(NSTextAlignment alignment)
{
    if (m_cell)
        m_cell->setAlignment(alignment);
    setNeedsDisplay(YES);
}

void NSControl::setLineBreakMode(NSLineBreakMode mode)
{
    if (m_cell)
        m_cell->setLineBreakMode(mode);
    setNeedsDisplay(YES);
}

void NSControl::setControlSize(NSControlSize size)
{
    if (m_cell)
        m_cell->setControlSize(size);
    setNeedsDisplay(YES);
}

NSSize NSControl::sizeThatFits() const
{
    // Without a cell this is the present frame size, so sizeToFit changes nothing.
    return m_cell ? m_cell->cellSizeForBounds(bounds()) : frame().size;
}

void NSControl::sizeToFit()
{
    setFrameSize(sizeThatFits());
}

void NSControl::performClick(id sender)
{
    if (!m_cell || !isEnabled())
        return;
    m_cell->performClick(sender);
    setNeedsDisplay(YES);
}

// --- Drawing and tracking

void NSControl::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    if (m_cell)
        m_cell->drawWithFrame(bounds(), this);
}

NSPoint NSControl::pointOfEvent(NSEvent* event) const
{
    // A null view means that the point is in window coordinates.
    return convertPoint(event->locationInWindow(), nullptr);
}

void NSControl::mouseDown(NSEvent* event)
{
    if (!m_cell || !isEnabled() || !m_cell->tracksMouse()) {
        NSView::mouseDown(event);
        return;
    }
    // The second down of a double click has a count of 2 and is dropped before tracking starts, so
    // its drags and its up are ignored as well.
    if (m_ignoresMultiClick && event->clickCount() > 1)
        return;
    m_lastPoint = pointOfEvent(event);
    m_tracking = m_cell->startTracking(m_lastPoint, this);
    setNeedsDisplay(YES);
}

void NSControl::mouseDragged(NSEvent* event)
{
    if (!m_tracking)
        return;
    const NSPoint point = pointOfEvent(event);
    const BOOL inside = NSPointInRect(point, bounds());
    m_cell->setHighlighted(inside);
    // Once the cell declines to continue, the rest of the gesture is ignored, including the click
    // on the up.
    if (!m_cell->continueTracking(m_lastPoint, point, this))
        m_tracking = NO;
    m_lastPoint = point;
    setNeedsDisplay(YES);
}

void NSControl::mouseUp(NSEvent* event)
{
    if (!m_tracking)
        return;
    // Tracking ends before the click is performed, since the action can run any code, including
    // code that handles further events.
    m_tracking = NO;
    const NSPoint point = pointOfEvent(event);
    const BOOL inside = NSPointInRect(point, bounds());
    m_cell->stopTracking(m_lastPoint, point, this, YES);
    m_cell->setHighlighted(NO);
    // An up outside the control cancels the click.
    if (inside)
        performClick(this);
    setNeedsDisplay(YES);
}
