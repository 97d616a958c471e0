// NSCell: what a control shows, drawn and tracked by its control (or a
// table, once per row), and NSActionCell, the cell with target, action and
// tag. A cell's value is its object value (retained); the string, number
// and state forms read and write it. Cells draw into the current graphics
// context in their control view's coordinates (ControlDrawing.h), flipped
// or not, and are upright either way.
//
// Knowingly different from the platform: tracking does not run a loop of
// its own; the control calls startTracking/continueTracking/stopTracking
// from its mouseDown:, mouseDragged: and mouseUp:. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

class NSAttributedString;
class NSColor;
class NSEvent;
class NSFont;
class NSFormatter;
class NSImage;
class NSMenu;
class NSView;

enum NSCellType : NSUInteger { NSNullCellType = 0, NSTextCellType = 1, NSImageCellType = 2 };

enum NSControlSize : NSUInteger { NSRegularControlSize = 0, NSSmallControlSize = 1, NSMiniControlSize = 2 };
inline constexpr NSControlSize NSControlSizeRegular = NSRegularControlSize;
inline constexpr NSControlSize NSControlSizeSmall = NSSmallControlSize;
inline constexpr NSControlSize NSControlSizeMini = NSMiniControlSize;

using NSCellHitResult = NSUInteger;
enum : NSCellHitResult {
    NSCellHitNone = 0,
    NSCellHitContentArea = 1,
    NSCellHitEditableTextArea = 2,
    NSCellHitTrackableArea = 4,
};

// Light: dark text on a light background; dark: light text on a dark one
// (a selected table row).
enum NSBackgroundStyle : NSInteger {
    NSBackgroundStyleLight = 0,
    NSBackgroundStyleDark = 1,
    NSBackgroundStyleRaised = 2,
    NSBackgroundStyleLowered = 3,
};

class NSCell : public NSObject {
    NS_DECLARE_CLASS(NSCell, NSObject)
public:
    NSCell();   // init: a text cell with an empty string
    explicit NSCell(const NSString* text);   // initTextCell:
    explicit NSCell(NSImage* image);   // initImageCell:
    // A new cell (+1) of the same class with the same settings and value:
    // copyWithZone:, what a table makes of a column's cell for each row.
    virtual NSCell* copy() const;

    NSCellType type() const { return m_type; }
    void setType(NSCellType type) { m_type = type; }

    // --- Value
    id objectValue() const { return m_objectValue; }
    virtual void setObjectValue(id value);   // retained
    // A string value's text, a number's description, "" for nil; with a
    // formatter, the formatter's text for the value when it has one.
    virtual NSString* stringValue() const;
    // With a formatter, the value the formatter reads from the text; text it
    // refuses is kept as it is.
    virtual void setStringValue(const NSString* string);
    NSAttributedString* attributedStringValue() const;   // autoreleased, with the cell's font
    void setAttributedStringValue(const NSAttributedString* string);
    int intValue() const { return int(integerValue()); }
    NSInteger integerValue() const;
    double doubleValue() const;
    float floatValue() const { return float(doubleValue()); }
    void setIntValue(int value) { setIntegerValue(value); }
    void setIntegerValue(NSInteger value);
    void setDoubleValue(double value);
    void setFloatValue(float value) { setDoubleValue(value); }
    BOOL hasValidObjectValue() const { return YES; }
    // Retained; shared with the cell's copies.
    NSFormatter* formatter() const { return m_formatter; }
    void setFormatter(NSFormatter* formatter);

    // The title is the string value for most cells; buttons keep their own.
    virtual NSString* title() const { return stringValue(); }
    virtual void setTitle(const NSString* title) { setStringValue(title); }
    NSImage* image() const { return m_image; }
    virtual void setImage(NSImage* image);   // retained
    NSFont* font() const;   // the system font of the control size when none was set
    void setFont(NSFont* font);   // retained
    NSTextAlignment alignment() const { return m_alignment; }
    void setAlignment(NSTextAlignment alignment) { m_alignment = alignment; }
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode mode) { m_lineBreakMode = mode; }
    BOOL truncatesLastVisibleLine() const { return m_truncatesLastVisibleLine; }
    void setTruncatesLastVisibleLine(BOOL flag) { m_truncatesLastVisibleLine = flag; }
    BOOL wraps() const
    {
        return m_lineBreakMode == NSLineBreakByWordWrapping || m_lineBreakMode == NSLineBreakByCharWrapping;
    }
    void setWraps(BOOL flag) { m_lineBreakMode = flag ? NSLineBreakByWordWrapping : NSLineBreakByClipping; }
    BOOL isScrollable() const { return m_scrollable; }
    void setScrollable(BOOL flag) { m_scrollable = flag; }
    id representedObject() const { return m_representedObject; }
    void setRepresentedObject(id object);   // retained
    NSMenu* menu() const { return m_menu; }
    void setMenu(NSMenu* menu);   // retained

    // --- State
    BOOL isEnabled() const { return m_enabled; }
    virtual void setEnabled(BOOL flag) { m_enabled = flag; }
    BOOL isEditable() const { return m_editable; }
    void setEditable(BOOL flag);   // editable cells are selectable
    BOOL isSelectable() const { return m_selectable; }
    void setSelectable(BOOL flag);
    BOOL isBordered() const { return m_bordered; }
    virtual void setBordered(BOOL flag) { m_bordered = flag; }
    BOOL isBezeled() const { return m_bezeled; }
    virtual void setBezeled(BOOL flag) { m_bezeled = flag; }
    BOOL isHighlighted() const { return m_highlighted; }
    void setHighlighted(BOOL flag) { m_highlighted = flag; }
    BOOL isContinuous() const { return m_continuous; }
    void setContinuous(BOOL flag) { m_continuous = flag; }
    // On (1), off (0) or mixed (-1); off unless mixed states are allowed.
    NSControlStateValue state() const { return m_state; }
    virtual void setState(NSControlStateValue state);
    BOOL allowsMixedState() const { return m_allowsMixedState; }
    void setAllowsMixedState(BOOL flag) { m_allowsMixedState = flag; }
    // Off -> on -> (mixed ->) off.
    NSControlStateValue nextState() const;
    void setNextState() { setState(nextState()); }
    NSControlSize controlSize() const { return m_controlSize; }
    void setControlSize(NSControlSize size) { m_controlSize = size; }
    NSBackgroundStyle backgroundStyle() const { return m_backgroundStyle; }
    void setBackgroundStyle(NSBackgroundStyle style) { m_backgroundStyle = style; }
    BOOL showsFirstResponder() const { return m_showsFirstResponder; }
    void setShowsFirstResponder(BOOL flag) { m_showsFirstResponder = flag; }
    virtual BOOL acceptsFirstResponder() const { return m_enabled && (m_selectable || m_editable); }

    // Target and action live in NSActionCell; a plain cell has none.
    virtual id target() const { return nullptr; }
    virtual void setTarget(id) {}
    virtual SEL action() const { return nullptr; }
    virtual void setAction(SEL) {}
    virtual NSInteger tag() const { return -1; }
    virtual void setTag(NSInteger) {}

    // Not retained: the control or table that draws the cell.
    NSView* controlView() const { return m_controlView; }
    virtual void setControlView(NSView* view) { m_controlView = view; }

    // --- Geometry
    // The size the content needs; (10000, 10000) for a null cell.
    virtual NSSize cellSize() const;
    virtual NSSize cellSizeForBounds(NSRect bounds) const;
    // The frame less the border or bezel.
    virtual NSRect drawingRectForBounds(NSRect bounds) const;
    virtual NSRect titleRectForBounds(NSRect bounds) const;
    virtual NSRect imageRectForBounds(NSRect bounds) const;

    // --- Drawing
    // The border or bezel, then drawInteriorWithFrame.
    virtual void drawWithFrame(NSRect cellFrame, NSView* controlView);
    // The content: the text, or the image.
    virtual void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView);
    virtual void highlight(BOOL flag, NSRect cellFrame, NSView* controlView);
    virtual BOOL isOpaque() const { return NO; }
    // The text colour the cell draws with now (the background style's).
    virtual NSColor* drawingTextColor() const;
    // The attributes the text is drawn with (font, colour, paragraph).
    NSDictionary* textAttributes() const;   // autoreleased

    // --- Events
    virtual NSCellHitResult hitTestForEvent(NSEvent* event, NSRect cellFrame, NSView* controlView);
    // YES when the cell tracks the mouse (buttons, sliders); text cells do not.
    virtual BOOL tracksMouse() const { return NO; }
    // The tracking steps; YES to go on. Points are in the control view.
    virtual BOOL startTracking(NSPoint point, NSView* controlView);
    virtual BOOL continueTracking(NSPoint last, NSPoint current, NSView* controlView);
    virtual void stopTracking(NSPoint last, NSPoint stop, NSView* controlView, BOOL mouseIsUp);
    // Highlights, changes state and sends the action from the control view
    // as a click would.
    virtual void performClick(id sender);

protected:
    ~NSCell() override;
    // Copies the settings of this cell into `other` (for copy()).
    virtual void copySettingsTo(NSCell* other) const;
    // Draws a string in the rectangle with the cell's attributes, centred
    // vertically for one line.
    void drawText(const NSString* text, NSRect rect) const;

private:
    NSCellType m_type = NSTextCellType;
    id m_objectValue = nullptr;
    NSImage* m_image = nullptr;
    NSFont* m_font = nullptr;
    id m_representedObject = nullptr;
    NSMenu* m_menu = nullptr;
    NSFormatter* m_formatter = nullptr;
    NSView* m_controlView = nullptr;
    NSTextAlignment m_alignment = NSNaturalTextAlignment;
    NSLineBreakMode m_lineBreakMode = NSLineBreakByClipping;
    NSControlStateValue m_state = NSControlStateValueOff;
    NSControlSize m_controlSize = NSRegularControlSize;
    NSBackgroundStyle m_backgroundStyle = NSBackgroundStyleLight;
    BOOL m_enabled = YES;
    BOOL m_editable = NO;
    BOOL m_selectable = NO;
    BOOL m_bordered = NO;
    BOOL m_bezeled = NO;
    BOOL m_highlighted = NO;
    BOOL m_continuous = NO;
    BOOL m_allowsMixedState = NO;
    BOOL m_scrollable = NO;
    BOOL m_truncatesLastVisibleLine = NO;
    BOOL m_showsFirstResponder = NO;
};

class NSActionCell : public NSCell {
    NS_DECLARE_CLASS(NSActionCell, NSCell)
public:
    using NSCell::NSCell;
    NSCell* copy() const override;
    id target() const override { return m_target; }
    void setTarget(id target) override { m_target = target; }   // not retained
    SEL action() const override { return m_action; }
    void setAction(SEL action) override { m_action = action; }
    NSInteger tag() const override { return m_tag; }
    void setTag(NSInteger tag) override { m_tag = tag; }

protected:
    void copySettingsTo(NSCell* other) const override;

private:
    id m_target = nullptr;
    SEL m_action = nullptr;
    NSInteger m_tag = 0;
};
