// NSTextFieldCell: a line of text with an optional bezel and background,
// the data cell of table columns and the cell of text fields, and
// NSSecureTextFieldCell, which draws a bullet per character.
#pragma once

#include "Platform/AppKit/NSCell.h"

class NSColor;

enum NSTextFieldBezelStyle : NSUInteger { NSTextFieldSquareBezel = 0, NSTextFieldRoundedBezel = 1 };

class NSTextFieldCell : public NSActionCell {
    NS_DECLARE_CLASS(NSTextFieldCell, NSActionCell)
public:
    NSTextFieldCell();
    explicit NSTextFieldCell(const NSString* text);
    NSCell* copy() const override;

    NSColor* textColor() const { return m_textColor; }
    void setTextColor(NSColor* color);   // retained; nil: the control text colour
    NSColor* backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColor* color);   // retained
    BOOL drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(BOOL flag) { m_drawsBackground = flag; }
    NSString* placeholderString() const { return m_placeholder; }
    void setPlaceholderString(const NSString* placeholder);   // copied
    NSTextFieldBezelStyle bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(NSTextFieldBezelStyle style) { m_bezelStyle = style; }

    NSColor* drawingTextColor() const override;
    void drawWithFrame(NSRect cellFrame, NSView* controlView) override;
    void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView) override;

protected:
    ~NSTextFieldCell() override;
    void copySettingsTo(NSCell* other) const override;
    // The text drawn: the string value (bullets for a secure cell).
    virtual NSString* displayedString() const { return stringValue(); }

private:
    NSColor* m_textColor = nullptr;
    NSColor* m_backgroundColor = nullptr;
    NSString* m_placeholder = nullptr;
    NSTextFieldBezelStyle m_bezelStyle = NSTextFieldSquareBezel;
    BOOL m_drawsBackground = NO;
    BOOL m_drawingPlaceholder = NO;
};

class NSSecureTextFieldCell : public NSTextFieldCell {
    NS_DECLARE_CLASS(NSSecureTextFieldCell, NSTextFieldCell)
public:
    using NSTextFieldCell::NSTextFieldCell;
    NSCell* copy() const override;

protected:
    NSString* displayedString() const override;
};
