/*
 * Holds one value (an object, an image or nothing) with its display settings, and measures and
 * draws it for a control. The typed setters go through setObjectValue(), and the typed getters
 * derive their result from that one object, with the formatter, if any, between object and text.
 * Measuring and drawing share the rectangle methods and textAttributes(), so a change to insets,
 * font or line breaking reaches both. NSActionCell adds target, action and tag and extends the
 * copying.
 */
#include "Platform/AppKit/NSCell.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/RetainedSlot.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSFormatter.h"

#include <cmath>

NS_DEFINE_CLASS(NSCell, NSObject)
NS_DEFINE_CLASS(NSActionCell, NSCell)

NSCell::NSCell() : NSCell(NSString::string()) {}

// Retains the given string without copying it, unlike setStringValue(). Null becomes the empty
// string.
NSCell::NSCell(const NSString* text)
{
    m_objectValue = NSRetain(const_cast<NSString*>(text ? text : NSString::string()));
}

NSCell::NSCell(NSImage* image) : m_type(NSImageCellType)
{
    m_image = NSRetain(image);
}

// The control view is not released, because the cell does not own it: the pointer is stored
// without a retain, so the view must outlive the cell or be cleared from it.
NSCell::~NSCell()
{
    NSRelease(m_objectValue);
    NSRelease(m_image);
    NSRelease(m_font);
    NSRelease(m_representedObject);
    NSRelease(m_menu);
    NSRelease(m_formatter);
}

// The caller owns the result. This makes a plain NSCell, so each subclass overrides it to create
// its own class and then calls copySettingsTo().
NSCell* NSCell::copy() const
{
    auto* cell = new NSCell;
    copySettingsTo(cell);
    return cell;
}

// Owned objects go through the setters, so that the other cell takes its own references; plain
// fields are assigned. A field added to the class must be added here too, or copies lose it.
void NSCell::copySettingsTo(NSCell* other) const
{
    other->m_type = m_type;
    other->setObjectValue(m_objectValue);
    other->setImage(m_image);
    other->setFont(m_font);
    other->setRepresentedObject(m_representedObject);
    other->setMenu(m_menu);
    other->setFormatter(m_formatter);
    other->m_controlView = m_controlView;
    other->m_alignment = m_alignment;
    other->m_lineBreakMode = m_lineBreakMode;
    // Comes after setObjectValue(), which in a subclass such as NSButtonCell also sets the state.
    other->m_state = m_state;
    other->m_controlSize = m_controlSize;
    other->m_backgroundStyle = m_backgroundStyle;
    other->m_enabled = m_enabled;
    other->m_editable = m_editable;
    other->m_selectable = m_selectable;
    other->m_bordered = m_bordered;
    other->m_bezeled = m_bezeled;
    other->m_highlighted = m_highlighted;
    other->m_continuous = m_continuous;
    other->m_allowsMixedState = m_allowsMixedState;
    other->m_scrollable = m_scrollable;
    other->m_truncatesLastVisibleLine = m_truncatesLastVisibleLine;
    other->m_showsFirstResponder = m_showsFirstResponder;
}

// --- Value

void NSCell::setObjectValue(id value)
{
    // Compares pointers: an equal but separate object still replaces the old one.
    if (value == m_objectValue)
        return;
    assignRetained(m_objectValue, value);
}

// The formatter comes first; when it has no text for the object, the result falls back to the
// string itself, the plain text of an attributed string, or the object's description.
NSString* NSCell::stringValue() const
{
    if (!m_objectValue)
        return NSString::string();
    if (m_formatter)
        if (NSString* text = m_formatter->stringForObjectValue(m_objectValue))
            return text;
    if (m_objectValue->isKindOfClass(NSString::classObject()))
        return static_cast<NSString*>(m_objectValue);
    if (m_objectValue->isKindOfClass(NSAttributedString::classObject()))
        return static_cast<NSAttributedString*>(m_objectValue)->string();
    return m_objectValue->description();
}

void NSCell::setStringValue(const NSString* string)
{
    id value = nullptr;
    // Text that the formatter cannot parse is not refused but stored as a plain string below.
    if (m_formatter && m_formatter->getObjectValue(&value, string, nullptr)) {
        setObjectValue(value);
        return;
    }
    // A copy, so that a mutable string changed later by the caller does not alter the cell.
    NSString* copy = NSString::stringWithString(string ? string : NSString::string());
    setObjectValue(copy);
}

// A stored attributed string is returned as it is, with its own attributes; other values get the
// cell's font, colour and paragraph style.
NSAttributedString* NSCell::attributedStringValue() const
{
    if (m_objectValue && m_objectValue->isKindOfClass(NSAttributedString::classObject()))
        return static_cast<NSAttributedString*>(m_objectValue);
    return NSAutorelease(new NSAttributedString(stringValue(), textAttributes()));
}

void NSCell::setAttributedStringValue(const NSAttributedString* string)
{
    setObjectValue(NSAutorelease(new NSAttributedString(string)));
}

// Numbers are read directly, since a large integer would lose digits on the way through a double.
// Other values are cut towards zero: "3.9" gives 3 and "-3.9" gives -3.
NSInteger NSCell::integerValue() const
{
    if (m_objectValue && m_objectValue->isKindOfClass(NSNumber::classObject()))
        return static_cast<NSNumber*>(m_objectValue)->integerValue();
    return NSInteger(std::trunc(doubleValue()));
}

double NSCell::doubleValue() const
{
    if (!m_objectValue)
        return 0;
    if (m_objectValue->isKindOfClass(NSNumber::classObject()))
        return static_cast<NSNumber*>(m_objectValue)->doubleValue();
    // Parses the displayed text, so with a formatter it is the formatted string that is read.
    return stringValue()->doubleValue();
}

void NSCell::setIntegerValue(NSInteger value)
{
    setObjectValue(NSNumber::numberWithInteger(value));
}

void NSCell::setDoubleValue(double value)
{
    setObjectValue(NSNumber::numberWithDouble(value));
}

void NSCell::setImage(NSImage* image)
{
    if (image == m_image)
        return;
    assignRetained(m_image, image);
}

// A font that was set wins over the control size. The three defaults are created once and kept for
// the life of the process; sizes other than small and mini use the regular one.
NSFont* NSCell::font() const
{
    if (m_font)
        return m_font;
    // The system font of the size that belongs to the control size.
    static NSFont* regular = NSRetain(NSFont::systemFontOfSize(NSFont::systemFontSize()));
    static NSFont* small = NSRetain(NSFont::systemFontOfSize(NSFont::smallSystemFontSize()));
    static NSFont* mini = NSRetain(NSFont::systemFontOfSize(9));
    return m_controlSize == NSSmallControlSize ? small : m_controlSize == NSMiniControlSize ? mini : regular;
}

void NSCell::setFont(NSFont* font)
{
    if (font == m_font)
        return;
    assignRetained(m_font, font);
}

void NSCell::setRepresentedObject(id object)
{
    if (object == m_representedObject)
        return;
    assignRetained(m_representedObject, object);
}

void NSCell::setFormatter(NSFormatter* formatter)
{
    if (formatter == m_formatter)
        return;
    assignRetained(m_formatter, formatter);
}

void NSCell::setMenu(NSMenu* menu)
{
    if (menu == m_menu)
        return;
    assignRetained(m_menu, menu);
}

// Together with setSelectable() this keeps one rule: editable text is also selectable. Turning
// editing off leaves selection as it was.
void NSCell::setEditable(BOOL flag)
{
    m_editable = flag;
    if (flag)
        m_selectable = YES;
}

void NSCell::setSelectable(BOOL flag)
{
    m_selectable = flag;
    // Text that cannot be selected cannot be edited either.
    if (!flag)
        m_editable = NO;
}

// Reduces the input to off, on or mixed: mixed becomes on where it is not allowed, and an unknown
// value such as 5 becomes on.
void NSCell::setState(NSControlStateValue state)
{
    if (state == NSControlStateValueMixed && !m_allowsMixedState)
        state = NSControlStateValueOn;
    else if (state != NSControlStateValueMixed && state != NSControlStateValueOff)
        state = NSControlStateValueOn;
    m_state = state;
}

// The cycle is off, on, off, or off, on, mixed, off when mixed is allowed.
NSControlStateValue NSCell::nextState() const
{
    if (m_state == NSControlStateValueOff)
        return NSControlStateValueOn;
    if (m_state == NSControlStateValueOn && m_allowsMixedState)
        return NSControlStateValueMixed;
    return NSControlStateValueOff;
}

// --- Geometry

NSSize NSCell::cellSize() const
{
    return cellSizeForBounds(NSMakeRect(0, 0, 10000, 10000));
}

NSSize NSCell::cellSizeForBounds(NSRect bounds) const
{
    if (m_type == NSNullCellType)
        return NSMakeSize(10000, 10000);
    NSSize size = NSZeroSize;
    if (m_type == NSImageCellType && m_image)
        size = m_image->size();
    else if (m_type == NSTextCellType)
        size = NSStringDrawing::sizeWithAttributes(stringValue(), textAttributes());
    // Finds the margins by seeing how much a 100 by 100 rectangle shrinks, so a subclass that
    // overrides drawingRectForBounds() gets a matching size. For bezelled text, 100 by 100 becomes
    // 90 by 94, and 40 by 14 text measures 50 by 20.
    const NSRect inset = m_type == NSTextCellType ? titleRectForBounds(NSMakeRect(0, 0, 100, 100))
                                                  : drawingRectForBounds(NSMakeRect(0, 0, 100, 100));
    size.width = CGFloat(std::ceil(double(size.width) + 100 - inset.size.width));
    size.height = CGFloat(std::ceil(double(size.height) + 100 - inset.size.height));
    (void)bounds;
    return size;
}

NSRect NSCell::drawingRectForBounds(NSRect bounds) const
{
    // The bezel wins when a cell is both bezelled and bordered, here and in drawWithFrame().
    if (m_bezeled)
        return NSInsetRect(bounds, 3, 3);
    if (m_bordered)
        return NSInsetRect(bounds, 2, 2);
    return bounds;
}

NSRect NSCell::titleRectForBounds(NSRect bounds) const
{
    const NSRect inner = drawingRectForBounds(bounds);
    // Text keeps two points from the sides, as a text field's does.
    return m_type == NSTextCellType ? NSInsetRect(inner, 2, 0) : inner;
}

NSRect NSCell::imageRectForBounds(NSRect bounds) const
{
    return drawingRectForBounds(bounds);
}

// --- Drawing

NSColor* NSCell::drawingTextColor() const
{
    // Disabled comes first, so a disabled cell on a dark background still gets the disabled
    // colour.
    if (!m_enabled)
        return NSColor::disabledControlTextColor();
    if (m_backgroundStyle == NSBackgroundStyleDark)
        return NSColor::alternateSelectedControlTextColor();
    return NSColor::controlTextColor();
}

// Built anew on each call, so it reflects the current font, enabled state and background style.
NSDictionary* NSCell::textAttributes() const
{
    auto* paragraph = NSAutorelease(new NSMutableParagraphStyle);
    paragraph->setAlignment(m_alignment);
    NSLineBreakMode mode = m_lineBreakMode;
    // Only clipping is turned into truncation with an ellipsis; a mode that already wraps or
    // truncates is kept.
    if (m_truncatesLastVisibleLine && mode == NSLineBreakByClipping)
        mode = NSLineBreakByTruncatingTail;
    paragraph->setLineBreakMode(mode);
    return NSDictionary::dictionary({{NSFontAttributeName, font()},
                                     {NSForegroundColorAttributeName, drawingTextColor()},
                                     {NSParagraphStyleAttributeName, paragraph}});
}

void NSCell::drawText(const NSString* text, NSRect rect) const
{
    if (!text || text->length() == 0 || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    NSDictionary* attributes = textAttributes();
    if (!wraps()) {
        // Its lines (only line breaks break them), centred vertically in
        // the rectangle.
        const CGFloat height = NSStringDrawing::sizeWithAttributes(text, attributes).height;
        // In a rectangle 24 high, text 15 high moves down by floor(4.5) = 4. Text as tall as the
        // rectangle or taller keeps it unchanged.
        if (height < rect.size.height) {
            rect.origin.y += CGFloat(std::floor((double(rect.size.height) - height) / 2));
            rect.size.height = height;
        }
    }
    NSStringDrawing::drawInRect(text, rect, attributes);
}

void NSCell::drawWithFrame(NSRect cellFrame, NSView* controlView)
{
    if (m_bezeled || m_bordered) {
        ControlDrawing::State look;
        look.enabled = m_enabled;
        if (m_bezeled)
            ControlDrawing::textFieldBezel(cellFrame, look, NO);
        else
            ControlDrawing::frame(cellFrame, false);
    }
    drawInteriorWithFrame(cellFrame, controlView);
}

void NSCell::drawInteriorWithFrame(NSRect cellFrame, NSView* controlView)
{
    (void)controlView;
    if (m_type == NSImageCellType) {
        if (!m_image)
            return;
        // The image at its size, centred; smaller when the frame is.
        const NSRect area = imageRectForBounds(cellFrame);
        NSSize size = m_image->size();
        // The cap of 1.0 means an image is never enlarged. One of 64 by 32 in a 32 by 32 area
        // takes min(1, 0.5, 1) = 0.5 and is drawn at 32 by 16. A zero width or height counts as
        // 1.0, which avoids a division by zero.
        const double scale = std::min({1.0, size.width > 0 ? double(area.size.width) / size.width : 1.0,
                                       size.height > 0 ? double(area.size.height) / size.height : 1.0});
        size = NSMakeSize(CGFloat(size.width * scale), CGFloat(size.height * scale));
        m_image->drawInRect(NSMakeRect(CGFloat(std::round(NSMidX(area) - size.width / 2.0)),
                                       CGFloat(std::round(NSMidY(area) - size.height / 2.0)), size.width, size.height),
                            NSZeroRect, NSCompositeSourceOver, m_enabled ? 1 : CGFloat(0.5));
        return;
    }
    if (m_type == NSTextCellType)
        drawText(stringValue(), titleRectForBounds(cellFrame));
}

// Redraws only on a real change. Without a control view the flag is still stored.
void NSCell::highlight(BOOL flag, NSRect cellFrame, NSView* controlView)
{
    if (m_highlighted == flag)
        return;
    m_highlighted = flag;
    if (controlView)
        controlView->setNeedsDisplayInRect(cellFrame);
}

// --- Events

NSCellHitResult NSCell::hitTestForEvent(NSEvent* event, NSRect cellFrame, NSView* controlView)
{
    (void)event;
    (void)cellFrame;
    (void)controlView;
    // The result is a set of flags built from the cell's settings; the event's position is not
    // tested, so the caller must know that it lies in the cell.
    NSCellHitResult hit = NSCellHitContentArea;
    if (m_editable || m_selectable)
        hit |= NSCellHitEditableTextArea;
    if (tracksMouse() && m_enabled)
        hit |= NSCellHitTrackableArea;
    return hit;
}

BOOL NSCell::startTracking(NSPoint point, NSView* controlView)
{
    (void)point;
    (void)controlView;
    // Plain cells and buttons differ through tracksMouse(), so a subclass can opt in by overriding
    // that alone.
    return tracksMouse();
}

BOOL NSCell::continueTracking(NSPoint last, NSPoint current, NSView* controlView)
{
    (void)last;
    (void)current;
    (void)controlView;
    return tracksMouse();
}

void NSCell::stopTracking(NSPoint last, NSPoint stop, NSView* controlView, BOOL mouseIsUp)
{
    (void)last;
    (void)stop;
    (void)controlView;
    (void)mouseIsUp;
}

void NSCell::performClick(id sender)
{
    (void)sender;
    if (!m_enabled)
        return;
    // The state moves on before the action is sent, so the target reads the new one, and it moves
    // on even without an action.
    setNextState();
    if (action())
        NSApplication::sharedApplication()->sendAction(action(), target(), m_controlView ? m_controlView : nullptr);
}

// --- NSActionCell

NSCell* NSActionCell::copy() const
{
    // The inherited copy() would create a plain NSCell here.
    auto* cell = new NSActionCell;
    copySettingsTo(cell);
    return cell;
}

// Uses setters on the NSCell interface, so no cast is needed. The copy sends its action to the
// same target object.
void NSActionCell::copySettingsTo(NSCell* other) const
{
    NSCell::copySettingsTo(other);
    other->setTarget(m_target);
    other->setAction(m_action);
    other->setTag(m_tag);
}
