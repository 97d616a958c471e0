// NSControl: a view that shows a cell and sends its action to its target
// when the user works it. Values, font, alignment and enabled state are the
// cell's; setting them redraws. The action goes through NSApplication's
// sendAction:to:from:, so a nil target means the responder chain.
//
// Mouse handling: a down in a cell that tracks the mouse (buttons,
// sliders) highlights it, drags follow it, and an up inside clicks it;
// tracking is spread over mouseDown:, mouseDragged: and mouseUp: instead
// of a loop of its own. Controls are flipped, as most are on the platform.
#pragma once

#include "Platform/AppKit/NSCell.h"
#include "Platform/AppKit/NSView.h"

class NSFont;
class NSFormatter;

extern NSString* const NSControlTextDidBeginEditingNotification;
extern NSString* const NSControlTextDidEndEditingNotification;
extern NSString* const NSControlTextDidChangeNotification;

class NSControl : public NSView {
    NS_DECLARE_CLASS(NSControl, NSView)
public:
    NSControl();
    explicit NSControl(NSRect frame);

    NSCell* cell() const { return m_cell; }
    // Retained; the cell's control view becomes this control.
    virtual void setCell(NSCell* cell);
    NSCell* selectedCell() const { return m_cell; }

    id target() const { return m_cell ? m_cell->target() : nullptr; }
    void setTarget(id target);
    SEL action() const { return m_cell ? m_cell->action() : nullptr; }
    void setAction(SEL action);
    NSInteger tag() const { return m_tag; }
    void setTag(NSInteger tag) { m_tag = tag; }
    // sendAction:to: — NO when no one performed it.
    BOOL sendAction(SEL action, id target);
    BOOL isContinuous() const { return m_cell && m_cell->isContinuous(); }
    void setContinuous(BOOL flag);

    BOOL isEnabled() const { return m_cell ? m_cell->isEnabled() : YES; }
    virtual void setEnabled(BOOL flag);
    BOOL isHighlighted() const { return m_cell && m_cell->isHighlighted(); }
    void setHighlighted(BOOL flag);
    BOOL ignoresMultiClick() const { return m_ignoresMultiClick; }
    void setIgnoresMultiClick(BOOL flag) { m_ignoresMultiClick = flag; }

    // --- Value
    virtual id objectValue() const;
    virtual void setObjectValue(id value);
    virtual NSString* stringValue() const;
    virtual void setStringValue(const NSString* string);
    NSAttributedString* attributedStringValue() const;
    void setAttributedStringValue(const NSAttributedString* string);
    int intValue() const { return int(integerValue()); }
    virtual NSInteger integerValue() const;
    virtual double doubleValue() const;
    float floatValue() const { return float(doubleValue()); }
    void setIntValue(int value) { setIntegerValue(value); }
    virtual void setIntegerValue(NSInteger value);
    virtual void setDoubleValue(double value);
    void setFloatValue(float value) { setDoubleValue(value); }
    // Takes the other control's value (an action that keeps two in step).
    void takeStringValueFrom(id sender);
    void takeIntegerValueFrom(id sender);
    void takeDoubleValueFrom(id sender);
    void takeObjectValueFrom(id sender);

    NSFont* font() const { return m_cell ? m_cell->font() : nullptr; }
    virtual void setFont(NSFont* font);
    NSTextAlignment alignment() const { return m_cell ? m_cell->alignment() : NSNaturalTextAlignment; }
    virtual void setAlignment(NSTextAlignment alignment);
    NSLineBreakMode lineBreakMode() const { return m_cell ? m_cell->lineBreakMode() : NSLineBreakByClipping; }
    void setLineBreakMode(NSLineBreakMode mode);
    NSControlSize controlSize() const { return m_cell ? m_cell->controlSize() : NSRegularControlSize; }
    void setControlSize(NSControlSize size);
    // The cell's formatter: what the value is shown as and read back from.
    NSFormatter* formatter() const { return m_cell ? m_cell->formatter() : nullptr; }
    virtual void setFormatter(NSFormatter* formatter);

    // The cell's size for the current value.
    NSSize sizeThatFits() const;
    virtual void sizeToFit();
    // The cell's action from this control, as a click would send it.
    virtual void performClick(id sender);

    BOOL isFlipped() const override { return YES; }
    BOOL acceptsFirstResponder() const override { return m_cell && m_cell->acceptsFirstResponder(); }
    BOOL acceptsFirstMouse(NSEvent*) override { return YES; }
    // A control takes its clicks, even in a window moved by its background.
    BOOL mouseDownCanMoveWindow() override { return NO; }
    void drawRect(NSRect dirtyRect) override;
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;

    // Not platform calls: tracking for subclasses that track parts of
    // themselves (sliders, segments), in the control's coordinates.
    NSPoint pointOfEvent(NSEvent* event) const;

protected:
    ~NSControl() override;
    // Sets a new cell (+1) and gives up the caller's reference: the
    // constructors of subclasses put their own cell in place this way.
    void adoptCell(NSCell* cell);
    // Sends the action when the value changed by the user's hand.
    void valueChangedByUser();

private:
    NSCell* m_cell = nullptr;   // retained
    NSInteger m_tag = 0;
    BOOL m_ignoresMultiClick = NO;
    BOOL m_tracking = NO;
    NSPoint m_lastPoint{};
};
