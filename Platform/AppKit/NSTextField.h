// NSTextField: a line of text, as a label (drawn by its NSTextFieldCell) or
// as an editable or selectable field, which edits in a QLineEdit of its own
// inside the view (Qt/NSTextFieldQt.cpp) and keeps the cell's value in step.
// NSSecureTextField shows bullets and keeps the text out of the clipboard.
//
// The delegate (not retained) gets controlTextDidBeginEditing:,
// controlTextDidChange: and controlTextDidEndEditing: with the notification,
// by selector, as the default notification centre posts them. Return sends
// the action; so does ending an edit that changed the text when
// sendsActionOnEndEditing is set. With a formatter, the value follows what
// the formatter reads from the text; text it refuses when the edit ends is
// dropped with a beep, and the field shows the value it had before the edit
// again (the platform keeps such an edit open instead). Knowingly different from the platform:
// there is no shared field editor; each field edits in its own line editor,
// and that editor is what has the keyboard focus while the field is the
// window's first responder. Main thread only.
#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSTextFieldCell.h"

#include <memory>

class NSColor;

class NSTextField : public NSControl {
    NS_DECLARE_CLASS(NSTextField, NSControl)
public:
    NSTextField();
    explicit NSTextField(NSRect frame);
    // Autoreleased makers: a label (not editable, not selectable, no bezel
    // or background) and an editable field.
    static NSTextField* labelWithString(const NSString* string);
    static NSTextField* textFieldWithString(const NSString* string);

    NSTextFieldCell* textFieldCell() const { return static_cast<NSTextFieldCell*>(cell()); }
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }

    BOOL isEditable() const { return cell()->isEditable(); }
    void setEditable(BOOL flag);
    BOOL isSelectable() const { return cell()->isSelectable(); }
    void setSelectable(BOOL flag);
    BOOL isBezeled() const { return cell()->isBezeled(); }
    void setBezeled(BOOL flag);
    BOOL isBordered() const { return cell()->isBordered(); }
    void setBordered(BOOL flag);
    BOOL drawsBackground() const { return textFieldCell()->drawsBackground(); }
    void setDrawsBackground(BOOL flag);
    NSColor* backgroundColor() const { return textFieldCell()->backgroundColor(); }
    void setBackgroundColor(NSColor* color);
    NSColor* textColor() const { return textFieldCell()->textColor(); }
    void setTextColor(NSColor* color);
    NSString* placeholderString() const { return textFieldCell()->placeholderString(); }
    void setPlaceholderString(const NSString* placeholder);
    BOOL sendsActionOnEndEditing() const { return m_sendsActionOnEndEditing; }
    void setSendsActionOnEndEditing(BOOL flag) { m_sendsActionOnEndEditing = flag; }
    void setEnabled(BOOL flag) override;
    // Also the line editor's, which draws an editable field.
    void setFont(NSFont* font) override;
    void setAlignment(NSTextAlignment alignment) override;
    // Also the text the editor shows.
    void setFormatter(NSFormatter* formatter) override;

    // The text typed so far while editing.
    id objectValue() const override;
    NSString* stringValue() const override;
    void setObjectValue(id value) override;
    void setStringValue(const NSString* string) override;
    NSInteger integerValue() const override;
    double doubleValue() const override;
    void setIntegerValue(NSInteger value) override;
    void setDoubleValue(double value) override;

    // Selects the whole text and takes the keyboard (selectText:).
    void selectText(id sender);
    // The field is editing now: it is its window's first responder.
    BOOL isEditing() const;
    // Ends an edit in progress as if the user left the field.
    void endEditing();
    // The selected range of the text being edited ((0, 0) when not editing).
    NSRange selectedRange() const;
    void setSelectedRange(NSRange range);

    void setFrame(NSRect frame) override;
    void drawRect(NSRect dirtyRect) override;
    BOOL acceptsFirstResponder() const override;
    BOOL becomeFirstResponder() override;
    BOOL resignFirstResponder() override;

    struct Editor;   // Qt/NSTextFieldQt.h

protected:
    ~NSTextField() override;
    // The text the editor shows for the value, and the value for its text
    // (the token field's array travels as text).
    virtual NSString* editorTextForValue() const;
    virtual void takeValueFromEditorText(const NSString* text);
    // Whether the editor hides what is typed.
    virtual BOOL isSecure() const { return NO; }
    // Makes, shows or removes the editor as editable and selectable say.
    void updateEditor();
    Editor* editor() const { return m_editor.get(); }

private:
    friend struct Editor;
    void editorBegan();
    void editorChanged();
    void editorEnded(bool returnPressed);
    void tellDelegate(const char* selector, NSString* notificationName);

    std::unique_ptr<Editor> m_editor;
    id m_delegate = nullptr;
    id m_valueBeforeEdit = nullptr;   // retained while an edit is open
    BOOL m_sendsActionOnEndEditing = NO;
    BOOL m_changedSinceBegin = NO;
    BOOL m_editingBegun = NO;
};

class NSSecureTextField : public NSTextField {
    NS_DECLARE_CLASS(NSSecureTextField, NSTextField)
public:
    NSSecureTextField();
    explicit NSSecureTextField(NSRect frame);

protected:
    BOOL isSecure() const override { return YES; }
};
