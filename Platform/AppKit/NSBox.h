// NSBox: a titled frame around a content view. The content view is the
// box's last subview, placed inside the border and below the title, less
// the content view margins; the box keeps it there when it resizes. A
// separator box draws one line and has no content.
#pragma once

#include "Platform/AppKit/NSView.h"

class NSColor;
class NSFont;

enum NSBoxType : NSUInteger {
    NSBoxPrimary = 0,
    NSBoxSecondary = 1,
    NSBoxSeparator = 2,
    NSBoxOldStyle = 3,
    NSBoxCustom = 4,
};

enum NSTitlePosition : NSUInteger {
    NSNoTitle = 0,
    NSAboveTop = 1,
    NSAtTop = 2,
    NSBelowTop = 3,
    NSAboveBottom = 4,
    NSAtBottom = 5,
    NSBelowBottom = 6,
};

class NSBox : public NSView {
    NS_DECLARE_CLASS(NSBox, NSView)
public:
    NSBox();
    explicit NSBox(NSRect frame);

    // The last subview; setting it replaces the old one.
    NSView* contentView() const;
    void setContentView(NSView* view);
    NSString* title() const { return m_title; }
    void setTitle(const NSString* title);
    NSFont* titleFont() const;
    void setTitleFont(NSFont* font);
    NSTitlePosition titlePosition() const { return m_titlePosition; }
    void setTitlePosition(NSTitlePosition position);
    NSBoxType boxType() const { return m_boxType; }
    void setBoxType(NSBoxType type);
    BOOL isTransparent() const { return m_transparent; }
    void setTransparent(BOOL flag);
    NSSize contentViewMargins() const { return m_margins; }
    void setContentViewMargins(NSSize margins);
    NSColor* fillColor() const { return m_fillColor; }
    void setFillColor(NSColor* color);
    NSColor* borderColor() const { return m_borderColor; }
    void setBorderColor(NSColor* color);
    CGFloat borderWidth() const { return m_borderWidth; }
    void setBorderWidth(CGFloat width);
    CGFloat cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CGFloat radius);
    // The rectangle of the border (below the title), and of the title.
    NSRect borderRect() const;
    NSRect titleRect() const;
    void sizeToFit();

    BOOL isFlipped() const override { return YES; }
    void setFrame(NSRect frame) override;
    void drawRect(NSRect dirtyRect) override;

protected:
    ~NSBox() override;

private:
    NSRect contentRect() const;
    void placeContent();
    NSString* m_title;
    NSFont* m_titleFont = nullptr;
    NSColor* m_fillColor = nullptr;
    NSColor* m_borderColor = nullptr;
    NSTitlePosition m_titlePosition = NSAtTop;
    NSBoxType m_boxType = NSBoxPrimary;
    NSSize m_margins{5, 5};
    CGFloat m_borderWidth = 1;
    CGFloat m_cornerRadius = 0;
    BOOL m_transparent = NO;
};
