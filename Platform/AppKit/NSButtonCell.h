// NSButtonCell: push buttons, check boxes, radio buttons and bevel
// buttons, with a title (and an alternate one shown while on), an image
// and a state. Toggling types (check box, radio, on/off, push on/push off,
// toggle) change state when clicked; momentary ones only highlight.
#pragma once

#include "Platform/AppKit/NSCell.h"

// The switch, radio, push on/push off, toggle and on/off types change state on a click, as listed
// in togglesState(); a new type that should do so must be added there.
enum NSButtonType : NSUInteger {
    NSMomentaryLightButton = 0,
    NSPushOnPushOffButton = 1,
    NSToggleButton = 2,
    NSSwitchButton = 3,
    NSRadioButton = 4,
    NSMomentaryChangeButton = 5,
    NSOnOffButton = 6,
    NSMomentaryPushInButton = 7,
};
// Second names for the same values, so either spelling can be used in comparisons and switches.
inline constexpr NSButtonType NSButtonTypeMomentaryPushIn = NSMomentaryPushInButton;
inline constexpr NSButtonType NSButtonTypeSwitch = NSSwitchButton;
inline constexpr NSButtonType NSButtonTypeRadio = NSRadioButton;
inline constexpr NSButtonType NSButtonTypePushOnPushOff = NSPushOnPushOffButton;
inline constexpr NSButtonType NSButtonTypeToggle = NSToggleButton;

// Drawing knows fewer looks than there are styles: rounded, textured rounded, round rect and
// inline get the push button, the rest a bevel, with recessed passing a flag of its own.
enum NSBezelStyle : NSUInteger {
    NSRoundedBezelStyle = 1,
    NSRegularSquareBezelStyle = 2,
    NSThickSquareBezelStyle = 3,
    NSThickerSquareBezelStyle = 4,
    NSDisclosureBezelStyle = 5,
    NSShadowlessSquareBezelStyle = 6,
    NSCircularBezelStyle = 7,
    NSTexturedSquareBezelStyle = 8,
    NSHelpButtonBezelStyle = 9,
    NSSmallSquareBezelStyle = 10,
    NSTexturedRoundedBezelStyle = 11,
    NSRoundRectBezelStyle = 12,
    NSRecessedBezelStyle = 13,
    NSRoundedDisclosureBezelStyle = 14,
    NSInlineBezelStyle = 15,
};

// Where the image goes relative to the title. NSNoImage hides an image that is set without
// dropping it.
enum NSCellImagePosition : NSUInteger {
    NSNoImage = 0,
    NSImageOnly = 1,
    NSImageLeft = 2,
    NSImageRight = 3,
    NSImageBelow = 4,
    NSImageAbove = 5,
    NSImageOverlaps = 6,
};

// Adds title, alternate title and image, key equivalent and button type to an action cell. The
// setters request no redraw; NSButton's wrappers do that for its own cell.
class NSButtonCell : public NSActionCell {
    NS_DECLARE_CLASS(NSButtonCell, NSActionCell)
public:
    NSButtonCell();   // a momentary push-in button titled "Button"
    explicit NSButtonCell(const NSString* title);
    NSCell* copy() const override;

    // The cell's own string, not an extra reference: retain it to keep it past a later setTitle().
    NSString* title() const override { return m_title; }
    void setTitle(const NSString* title) override;   // copied
    NSString* alternateTitle() const { return m_alternateTitle; }
    void setAlternateTitle(const NSString* title);
    NSImage* alternateImage() const { return m_alternateImage; }
    void setAlternateImage(NSImage* image);
    NSButtonType buttonType() const { return m_buttonType; }
    void setButtonType(NSButtonType type);
    NSBezelStyle bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(NSBezelStyle style) { m_bezelStyle = style; }
    NSCellImagePosition imagePosition() const { return m_imagePosition; }
    void setImagePosition(NSCellImagePosition position) { m_imagePosition = position; }
    NSString* keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const NSString* key);
    void setImage(NSImage* image) override;

    // The object value is the state as a number.
    void setObjectValue(id value) override;
    // Keeps the object value in step with the state.
    void setState(NSControlStateValue state) override;
    NSString* stringValue() const override;

    // Makes the base class's hit test report an enabled button as trackable.
    BOOL tracksMouse() const override { return YES; }
    BOOL acceptsFirstResponder() const override { return isEnabled(); }
    BOOL startTracking(NSPoint point, NSView* controlView) override;
    void stopTracking(NSPoint last, NSPoint stop, NSView* controlView, BOOL mouseIsUp) override;
    void performClick(id sender) override;

    NSSize cellSizeForBounds(NSRect bounds) const override;
    NSRect drawingRectForBounds(NSRect bounds) const override;
    void drawWithFrame(NSRect cellFrame, NSView* controlView) override;
    void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView) override;
    void drawBezelWithFrame(NSRect frame, NSView* controlView);
    void drawTitle(const NSString* title, NSRect frame, NSView* controlView);
    void drawImage(NSImage* image, NSRect frame, NSView* controlView);

    // Checkable buttons draw an indicator in place of the bezel and use their whole bounds, even
    // if the border is switched on again.
    BOOL isCheckable() const { return m_buttonType == NSSwitchButton || m_buttonType == NSRadioButton; }
    // Whether a click changes the state.
    BOOL togglesState() const;

protected:
    // Protected, so outside code releases a cell and cannot delete it.
    ~NSButtonCell() override;
    void copySettingsTo(NSCell* other) const override;

private:
    // Never null once constructed, unlike the three pointers below it.
    NSString* m_title;
    NSString* m_alternateTitle = nullptr;
    NSImage* m_alternateImage = nullptr;
    NSString* m_keyEquivalent = nullptr;
    NSButtonType m_buttonType = NSMomentaryPushInButton;
    NSBezelStyle m_bezelStyle = NSRoundedBezelStyle;
    // Stays NSNoImage until the first image is set.
    NSCellImagePosition m_imagePosition = NSNoImage;
};
