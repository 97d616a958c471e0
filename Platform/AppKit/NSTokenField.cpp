/*
 * Keeps a token array and the cell's text in step: a value set in code becomes an array that is
 * then joined into text, while edited text is split into an array and stays in the cell as typed.
 * The array is never null, from the constructor on, and the field owns one reference to it.
 */
#include "Platform/AppKit/NSTokenField.h"

#include "Platform/AppKit/ArrayOf.h"

#include <QStringList>

NS_DEFINE_CLASS(NSTokenField, NSTextField)

NSTokenField::NSTokenField() : NSTokenField(NSZeroRect) {}

NSTokenField::NSTokenField(NSRect frame) : NSTextField(frame), m_tokens(new NSArray) {}

NSTokenField::~NSTokenField()
{
    m_tokens->release();
}

NSArray* NSTokenField::tokensOfString(const NSString* text) const
{
    auto* tokens = NSMutableArray::array();
    if (!text)
        return tokens;
    // With a comma, " a, ,b" gives a and b: the blank part trims to nothing and is dropped.
    for (const QString& part : text->qString().split(QChar(m_tokenizingCharacter))) {
        const QString token = part.trimmed();
        if (!token.isEmpty())
            tokens->addObject(NSString::stringWithQString(token));
    }
    return tokens;
}

id NSTokenField::objectValue() const
{
    return m_tokens;
}

void NSTokenField::setObjectValue(id value)
{
    NSArray* tokens = nullptr;
    if (value && value->isKindOfClass(NSArray::classObject())) {
        auto* strings = NSMutableArray::array();
        // Anything but a string is replaced by its description, so the stored array holds strings,
        // as editorTextForValue needs.
        for (NSObject* token : arrayOf<NSObject>(static_cast<NSArray*>(value)))
            strings->addObject(token->isKindOfClass(NSString::classObject()) ? token : token->description());
        tokens = strings;
    } else if (value && value->isKindOfClass(NSString::classObject())) {
        tokens = tokensOfString(static_cast<NSString*>(value));
    } else {
        tokens = NSArray::array();
    }
    NSRetain(tokens);
    m_tokens->release();
    m_tokens = tokens;
    // The base class is named outright: this class's own setStringValue would come straight back
    // here without end.
    NSTextField::setStringValue(editorTextForValue());
}

NSString* NSTokenField::stringValue() const
{
    return editorTextForValue();
}

void NSTokenField::setStringValue(const NSString* string)
{
    setObjectValue(const_cast<NSString*>(string));
}

NSString* NSTokenField::editorTextForValue() const
{
    QStringList parts;
    for (NSString* token : arrayOf<NSString>(m_tokens))
        parts << token->qString();
    return NSString::stringWithQString(parts.join(QString(QChar(m_tokenizingCharacter)) + QLatin1Char(' ')));
}

void NSTokenField::takeValueFromEditorText(const NSString* text)
{
    NSArray* tokens = NSRetain(tokensOfString(text));
    m_tokens->release();
    m_tokens = tokens;
    cell()->setStringValue(text);
}
