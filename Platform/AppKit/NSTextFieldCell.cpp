/*
 * Draws a text field's bezel or its plain background and border, then its text or placeholder.
 * drawWithFrame paints the surroundings and hands over to drawInteriorWithFrame, which takes the
 * text from displayedString; the secure cell overrides that to show bullets, so both kinds share
 * the drawing code. The colour comes from drawingTextColor, which depends on the cell's state at
 * that moment.
 */
#include "Platform/AppKit/NSTextFieldCell.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/CoreGraphics/CGContext.h"

NS_DEFINE_CLASS(NSTextFieldCell, NSActionCell)
NS_DEFINE_CLASS(NSSecureTextFieldCell, NSTextFieldCell)

NSTextFieldCell::NSTextFieldCell() : NSTextFieldCell(NSString::string()) {}

NSTextFieldCell::NSTextFieldCell(const NSString* text) : NSActionCell(text) {}

NSTextFieldCell::~NSTextFieldCell()
{
    NSRelease(m_textColor);
    NSRelease(m_backgroundColor);
    NSRelease(m_placeholder);
}

// The caller owns the new cell. A subclass needs its own copy(), as the secure cell has, or its
// copies become plain text field cells.
NSCell* NSTextFieldCell::copy() const
{
    auto* cell = new NSTextFieldCell;
    copySettingsTo(cell);
    return cell;
}

// The cast is unchecked: the other cell must be an NSTextFieldCell. Colours go through the setters
// so that each cell holds its own references, which its destructor releases.
void NSTextFieldCell::copySettingsTo(NSCell* other) const
{
    NSActionCell::copySettingsTo(other);
    auto* cell = static_cast<NSTextFieldCell*>(other);
    cell->setTextColor(m_textColor);
    cell->setBackgroundColor(m_backgroundColor);
    cell->setPlaceholderString(m_placeholder);
    cell->m_bezelStyle = m_bezelStyle;
    cell->m_drawsBackground = m_drawsBackground;
}

void NSTextFieldCell::setTextColor(NSColor* color)
{
    assignRetained(m_textColor, color);
}

void NSTextFieldCell::setBackgroundColor(NSColor* color)
{
    assignRetained(m_backgroundColor, color);
}

void NSTextFieldCell::setPlaceholderString(const NSString* placeholder)
{
    assignCopied(m_placeholder, placeholder);
}

NSColor* NSTextFieldCell::drawingTextColor() const
{
    // Tested first, so a disabled cell or a placeholder keeps the grey colour even in a selected
    // row.
    if (!isEnabled() || m_drawingPlaceholder)
        return NSColor::disabledControlTextColor();
    // A selected table row draws its text light, whatever colour was set.
    if (backgroundStyle() == NSBackgroundStyleDark)
        return NSColor::alternateSelectedControlTextColor();
    return m_textColor ? m_textColor : NSColor::controlTextColor();
}

void NSTextFieldCell::drawWithFrame(NSRect cellFrame, NSView* controlView)
{
    // A bezelled cell ignores both its border flag and its own background colour; the bezel is
    // only told whether to fill.
    if (isBezeled()) {
        ControlDrawing::State state;
        state.enabled = isEnabled();
        ControlDrawing::textFieldBezel(cellFrame, state, m_drawsBackground);
    } else {
        if (m_drawsBackground && m_backgroundColor) {
            NSGraphicsContext* context = NSGraphicsContext::currentContext();
            if (context) {
                m_backgroundColor->setFill();
                CGContextFillRect(context->graphicsPort(), cellFrame);
            }
        }
        if (isBordered())
            ControlDrawing::frame(cellFrame, false);
    }
    drawInteriorWithFrame(cellFrame, controlView);
}

void NSTextFieldCell::drawInteriorWithFrame(NSRect cellFrame, NSView* controlView)
{
    (void)controlView;
    const NSRect textRect = titleRectForBounds(cellFrame);
    NSString* text = displayedString();
    if (text->length() == 0 && m_placeholder) {
        // Raised just around this call, since drawingTextColor reads it; left set, it would grey
        // ordinary text too.
        m_drawingPlaceholder = YES;
        drawText(m_placeholder, textRect);
        m_drawingPlaceholder = NO;
        return;
    }
    drawText(text, textRect);
}

NSCell* NSSecureTextFieldCell::copy() const
{
    auto* cell = new NSSecureTextFieldCell;
    copySettingsTo(cell);
    return cell;
}

NSString* NSSecureTextFieldCell::displayedString() const
{
    // One bullet per UTF-16 unit: "abcd" gives four. An empty value gives an empty string, so the
    // placeholder still appears.
    return NSString::stringWithQString(QString(int(stringValue()->length()), QChar(0x2022)));
}
