// NSButton: a control with an NSButtonCell (push button, check box, radio
// button, bevel button). Space presses a focused button; a button whose
// key equivalent is Return is pressed by Return in its window when the key
// reaches it.
#pragma once

#include "Platform/AppKit/NSButtonCell.h"
#include "Platform/AppKit/NSControl.h"

class NSButton : public NSControl {
    NS_DECLARE_CLASS(NSButton, NSControl)
public:
    NSButton();
    explicit NSButton(NSRect frame);
    // The platform's convenience makers (autoreleased).
    static NSButton* buttonWithTitle(const NSString* title, id target, SEL action);
    static NSButton* checkboxWithTitle(const NSString* title, id target, SEL action);
    static NSButton* radioButtonWithTitle(const NSString* title, id target, SEL action);

    NSButtonCell* buttonCell() const { return static_cast<NSButtonCell*>(cell()); }
    NSString* title() const;
    void setTitle(const NSString* title);
    NSString* alternateTitle() const { return buttonCell()->alternateTitle(); }
    void setAlternateTitle(const NSString* title);
    NSImage* image() const { return cell()->image(); }
    void setImage(NSImage* image);
    NSImage* alternateImage() const { return buttonCell()->alternateImage(); }
    void setAlternateImage(NSImage* image);
    NSCellImagePosition imagePosition() const { return buttonCell()->imagePosition(); }
    void setImagePosition(NSCellImagePosition position);
    void setButtonType(NSButtonType type);
    NSBezelStyle bezelStyle() const { return buttonCell()->bezelStyle(); }
    void setBezelStyle(NSBezelStyle style);
    BOOL isBordered() const { return cell()->isBordered(); }
    void setBordered(BOOL flag);
    NSControlStateValue state() const { return cell()->state(); }
    void setState(NSControlStateValue state);
    BOOL allowsMixedState() const { return cell()->allowsMixedState(); }
    void setAllowsMixedState(BOOL flag) { cell()->setAllowsMixedState(flag); }
    void setNextState();
    NSString* keyEquivalent() const { return buttonCell()->keyEquivalent(); }
    void setKeyEquivalent(const NSString* key) { buttonCell()->setKeyEquivalent(key); }
    // Highlights the button, then clicks it (what the platform's does too,
    // without the visible flash).
    void performClick(id sender) override;
    // YES when the event is the button's key equivalent (it then clicks).
    BOOL performKeyEquivalent(NSEvent* event);

    void keyDown(NSEvent* event) override;

protected:
    // Radio buttons of one superview and one action act as a group: turning
    // one on turns the others off.
    void turnOffSiblingRadios();
};
