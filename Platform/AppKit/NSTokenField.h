// NSTokenField: a text field whose object value is an array of tokens
// (strings). While edited, the tokens are text separated by the
// tokenizing character (a comma, by default); each is trimmed of white
// space and empty ones are dropped. Knowingly different from the platform: no completion, no token drawing
// and no represented objects; a token is its text.
#pragma once

#include "Platform/AppKit/NSTextField.h"

enum NSTokenStyle : NSUInteger {
    NSTokenStyleDefault = 0,
    NSTokenStyleNone = 1,
    NSTokenStyleRounded = 2,
};

class NSTokenField : public NSTextField {
    NS_DECLARE_CLASS(NSTokenField, NSTextField)
public:
    NSTokenField();
    explicit NSTokenField(NSRect frame);

    // An NSArray of token strings (a string value becomes its tokens).
    id objectValue() const override;
    void setObjectValue(id value) override;
    NSString* stringValue() const override;
    void setStringValue(const NSString* string) override;
    UniChar tokenizingCharacter() const { return m_tokenizingCharacter; }
    void setTokenizingCharacter(UniChar character) { m_tokenizingCharacter = character; }
    NSTokenStyle tokenStyle() const { return m_tokenStyle; }
    void setTokenStyle(NSTokenStyle style) { m_tokenStyle = style; }
    // The tokens of a text, as the field splits what is typed.
    NSArray* tokensOfString(const NSString* text) const;

protected:
    ~NSTokenField() override;
    NSString* editorTextForValue() const override;
    void takeValueFromEditorText(const NSString* text) override;

private:
    NSArray* m_tokens;   // retained
    UniChar m_tokenizingCharacter = ',';
    NSTokenStyle m_tokenStyle = NSTokenStyleDefault;
};
