/*
 * Keeps a button's state, measures it and draws it. The state is held twice, as the cell's state
 * and as a number in the object value, and setState() writes both so that they agree. Drawing goes
 * from drawWithFrame() to the bezel, for bordered buttons that are not checkable, and then to the
 * interior, which picks the title and image for the current state. Mouse tracking only switches
 * the highlight; the state changes in performClick().
 */
#include "Platform/AppKit/NSButtonCell.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/RetainedSlot.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSButtonCell, NSActionCell)

namespace {

// Used both between indicator and title and between image and title.
constexpr CGFloat kIndicatorGap = 4;

}   // namespace

NSButtonCell::NSButtonCell() : NSButtonCell("Button"_ns) {}

NSButtonCell::NSButtonCell(const NSString* title) : m_title(NSRetain(NSString::stringWithString(title)))
{
    setBordered(YES);
    // Runs this class's setObjectValue(), so the cell starts off, with a number as its object
    // value.
    setObjectValue(NSNumber::numberWithInteger(0));
}

NSButtonCell::~NSButtonCell()
{
    NSRelease(m_title);
    NSRelease(m_alternateTitle);
    NSRelease(m_alternateImage);
    NSRelease(m_keyEquivalent);
}

// The caller owns the returned cell. A subclass needs its own override, or its copies would be
// plain NSButtonCells.
NSCell* NSButtonCell::copy() const
{
    auto* cell = new NSButtonCell(m_title);
    copySettingsTo(cell);
    return cell;
}

// The receiver must be an NSButtonCell, since the cast is unchecked. The type is assigned directly
// because setButtonType() could clear the border that the base class has just copied.
void NSButtonCell::copySettingsTo(NSCell* other) const
{
    NSActionCell::copySettingsTo(other);
    auto* cell = static_cast<NSButtonCell*>(other);
    cell->setTitle(m_title);
    cell->setAlternateTitle(m_alternateTitle);
    cell->setAlternateImage(m_alternateImage);
    cell->setKeyEquivalent(m_keyEquivalent);
    cell->m_buttonType = m_buttonType;
    cell->m_bezelStyle = m_bezelStyle;
    // Has to follow the base copy: that calls setImage(), which moves a position of NSNoImage to
    // one that shows the image. A cell with a hidden image would otherwise get a copy that shows
    // it.
    cell->m_imagePosition = m_imagePosition;
}

void NSButtonCell::setTitle(const NSString* title)
{
    // Measuring and drawing call length() on the title without a null check, so this slot must
    // always hold a string. The alternate title may be null.
    assignCopied(m_title, title, true);
}

void NSButtonCell::setAlternateTitle(const NSString* title)
{
    assignCopied(m_alternateTitle, title);
}

void NSButtonCell::setAlternateImage(NSImage* image)
{
    assignRetained(m_alternateImage, image);
}

void NSButtonCell::setKeyEquivalent(const NSString* key)
{
    assignCopied(m_keyEquivalent, key);
}

// The border is only ever cleared here. Going back from a check box to a push button leaves it off
// until setBordered(YES) is called.
void NSButtonCell::setButtonType(NSButtonType type)
{
    m_buttonType = type;
    // Check boxes and radio buttons draw their indicator, not a bezel.
    if (isCheckable())
        setBordered(NO);
}

// An image set while the position is NSNoImage would stay invisible, so the position moves to
// NSImageLeft when there is a title and to NSImageOnly when there is none. A position chosen
// earlier is kept, and a null image changes nothing here.
void NSButtonCell::setImage(NSImage* image)
{
    NSActionCell::setImage(image);
    if (image && m_imagePosition == NSNoImage)
        m_imagePosition = m_title->length() ? NSImageLeft : NSImageOnly;
}

// Numbers and strings are read as integers, so "1" turns the button on. Null or an object of
// another class turns it off.
void NSButtonCell::setObjectValue(id value)
{
    NSControlStateValue state = NSControlStateValueOff;
    if (value && value->isKindOfClass(NSNumber::classObject()))
        state = static_cast<NSNumber*>(value)->integerValue();
    else if (value && value->isKindOfClass(NSString::classObject()))
        state = static_cast<NSString*>(value)->integerValue();
    setState(state);
}

void NSButtonCell::setState(NSControlStateValue state)
{
    NSActionCell::setState(state);
    // Reads the state back, because the base class may have changed it, such as mixed to on where
    // mixed is not allowed. The call is qualified on purpose: this class's setObjectValue() calls
    // setState() and would recurse without end.
    NSActionCell::setObjectValue(NSNumber::numberWithInteger(NSActionCell::state()));
}

NSString* NSButtonCell::stringValue() const
{
    return NSString::stringWithFormat("%ld", long(state()));
}

BOOL NSButtonCell::togglesState() const
{
    switch (m_buttonType) {
    case NSSwitchButton:
    case NSRadioButton:
    case NSPushOnPushOffButton:
    case NSToggleButton:
    case NSOnOffButton:
        return YES;
    default:
        return NO;
    }
}

BOOL NSButtonCell::startTracking(NSPoint point, NSView* controlView)
{
    (void)point;
    (void)controlView;
    setHighlighted(YES);
    return YES;
}

void NSButtonCell::stopTracking(NSPoint last, NSPoint stop, NSView* controlView, BOOL mouseIsUp)
{
    (void)last;
    (void)stop;
    (void)controlView;
    (void)mouseIsUp;
    // Clears the highlight however tracking ended, whether or not the mouse was released.
    setHighlighted(NO);
}

// The click for a cell used without NSButton::performClick(), which does its own state change and
// does not come through here. Sibling radio buttons are not touched, and the action is sent with
// the control view as its sender.
void NSButtonCell::performClick(id sender)
{
    (void)sender;
    if (!isEnabled())
        return;
    if (togglesState())
        setState(m_buttonType == NSRadioButton ? NSControlStateValueOn : nextState());
    if (action())
        NSApplication::sharedApplication()->sendAction(action(), target(), controlView());
}

// --- Geometry and drawing

NSRect NSButtonCell::drawingRectForBounds(NSRect bounds) const
{
    if (!isBordered() || isCheckable())
        return bounds;
    // Leaves room for the bezel: a 100 by 24 button keeps 88 by 20 for its title and image.
    return NSInsetRect(bounds, 6, 2);
}

// Measures m_title whatever the state is, so toggling does not change the size. A bordered button
// with a 40 by 14 title and a 16 by 16 image on the left is 16 + 4 + 40 + 24 = 84 wide and max(16
// + 8, 24) = 24 high.
NSSize NSButtonCell::cellSizeForBounds(NSRect bounds) const
{
    (void)bounds;
    const NSSize text = m_title->length() ? NSStringDrawing::sizeWithAttributes(m_title, textAttributes()) : NSZeroSize;
    NSSize size = text;
    if (image() && m_imagePosition != NSNoImage) {
        const NSSize picture = image()->size();
        if (m_imagePosition == NSImageOnly || m_imagePosition == NSImageOverlaps) {
            size = NSMakeSize(std::max(size.width, picture.width), std::max(size.height, picture.height));
        } else if (m_imagePosition == NSImageLeft || m_imagePosition == NSImageRight) {
            size.width += picture.width + (text.width > 0 ? kIndicatorGap : 0);
            size.height = std::max(size.height, picture.height);
        } else {
            size.height += picture.height;
            size.width = std::max(size.width, picture.width);
        }
    }
    if (isCheckable()) {
        const NSSize indicator = ControlDrawing::indicatorSize();
        size.width += indicator.width + kIndicatorGap;
        size.height = std::max(size.height, indicator.height);
    } else if (isBordered()) {
        size.width += 24;
        size.height = std::max<CGFloat>(size.height + 8, 24);
    }
    // Rounded up, so that a fractional text width is not cut short.
    return NSMakeSize(CGFloat(std::ceil(size.width)), CGFloat(std::ceil(size.height)));
}

void NSButtonCell::drawWithFrame(NSRect cellFrame, NSView* controlView)
{
    if (isBordered() && !isCheckable())
        drawBezelWithFrame(cellFrame, controlView);
    drawInteriorWithFrame(cellFrame, controlView);
}

void NSButtonCell::drawBezelWithFrame(NSRect frame, NSView* controlView)
{
    (void)controlView;
    ControlDrawing::State look;
    look.enabled = isEnabled();
    look.pressed = isHighlighted();
    // A momentary button can also hold the on state, set from code, but its bezel does not show
    // it.
    look.on = state() == NSControlStateValueOn && togglesState();
    // A button whose key equivalent is Return is drawn as the default button.
    look.isDefault = m_keyEquivalent && m_keyEquivalent->isEqualToString("\r"_ns);
    switch (m_bezelStyle) {
    case NSRoundedBezelStyle:
    case NSTexturedRoundedBezelStyle:
    case NSRoundRectBezelStyle:
    case NSInlineBezelStyle:
        ControlDrawing::pushButton(frame, look);
        break;
    case NSRecessedBezelStyle:
    case NSShadowlessSquareBezelStyle:
        ControlDrawing::bevelButton(frame, look, m_bezelStyle == NSRecessedBezelStyle);
        break;
    default:
        ControlDrawing::bevelButton(frame, look, false);
        break;
    }
}

void NSButtonCell::drawInteriorWithFrame(NSRect cellFrame, NSView* controlView)
{
    // Only the on state selects the alternate title and image; mixed uses the normal ones.
    NSString* title = state() == NSControlStateValueOn && m_alternateTitle ? m_alternateTitle : m_title;
    NSImage* picture = state() == NSControlStateValueOn && m_alternateImage ? m_alternateImage : image();
    if (m_imagePosition == NSNoImage)
        picture = nullptr;
    NSRect area = drawingRectForBounds(cellFrame);
    if (isCheckable()) {
        const NSSize indicator = ControlDrawing::indicatorSize();
        // Centred vertically on a whole point: in a 24-point area an indicator 13 high starts at
        // floor(12 - 6.5) = 5.
        const NSRect box = NSMakeRect(area.origin.x + 1, CGFloat(std::floor(NSMidY(area) - indicator.height / 2.0)),
                                      indicator.width, indicator.height);
        ControlDrawing::State look;
        look.enabled = isEnabled();
        look.pressed = isHighlighted();
        look.on = state() == NSControlStateValueOn;
        look.mixed = state() == NSControlStateValueMixed;
        if (m_buttonType == NSRadioButton)
            ControlDrawing::radioButton(box, look);
        else
            ControlDrawing::checkBox(box, look);
        const CGFloat shift = indicator.width + 1 + kIndicatorGap;
        area.origin.x += shift;
        area.size.width -= shift;
        if (title->length())
            drawTitle(title, area, controlView);
        return;
    }
    // Left at zero for NSImageOnly, which makes the width tests below skip the title.
    const NSSize text = title->length() && m_imagePosition != NSImageOnly
        ? NSStringDrawing::sizeWithAttributes(title, textAttributes())
        : NSZeroSize;
    // Image and title are centred as one group. In an area from 0 to 100 with a 16-point image and
    // 40-point text the total is 60. On the left, the image starts at 20 and the text at 40; on
    // the right, the text starts at 20 and the image at 64.
    if (picture) {
        const NSSize size = picture->size();
        NSRect imageRect = NSMakeRect(CGFloat(std::round(NSMidX(area) - size.width / 2.0)),
                                      CGFloat(std::round(NSMidY(area) - size.height / 2.0)), size.width, size.height);
        NSRect textRect = area;
        if (text.width > 0 && m_imagePosition == NSImageLeft) {
            const CGFloat total = size.width + kIndicatorGap + text.width;
            imageRect.origin.x = CGFloat(std::round(NSMidX(area) - total / 2.0));
            textRect.origin.x = imageRect.origin.x + size.width + kIndicatorGap;
            textRect.size.width = NSMaxX(area) - textRect.origin.x;
        } else if (text.width > 0 && m_imagePosition == NSImageRight) {
            const CGFloat total = size.width + kIndicatorGap + text.width;
            textRect.origin.x = CGFloat(std::round(NSMidX(area) - total / 2.0));
            textRect.size.width = text.width + 1;
            imageRect.origin.x = textRect.origin.x + text.width + kIndicatorGap;
        }
        drawImage(picture, imageRect, controlView);
        if (text.width > 0 && m_imagePosition != NSImageOnly) {
            // Beside an image the text rectangle already starts where the text belongs, so it is
            // left-aligned. The alignment is stored in the cell because drawText() reads it from
            // there, so drawing replaces any alignment set before.
            setAlignment(m_imagePosition == NSImageLeft || m_imagePosition == NSImageRight ? NSLeftTextAlignment
                                                                                           : NSCenterTextAlignment);
            drawTitle(title, textRect, controlView);
        }
        return;
    }
    if (title->length()) {
        setAlignment(NSCenterTextAlignment);
        drawTitle(title, area, controlView);
    }
}

void NSButtonCell::drawTitle(const NSString* title, NSRect frame, NSView* controlView)
{
    (void)controlView;
    drawText(title, frame);
}

void NSButtonCell::drawImage(NSImage* image, NSRect frame, NSView* controlView)
{
    (void)controlView;
    if (image)
        image->drawInRect(frame, NSZeroRect, NSCompositeSourceOver, isEnabled() ? 1 : CGFloat(0.5));
}
