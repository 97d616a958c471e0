// NSAttributedString / NSMutableAttributedString: text with runs of
// attribute dictionaries (each range of equal attributes is one run), the
// attribute names the system uses, RTF and RTFD reading and writing, and
// drawing (the same layout as NSStringDrawing.h, per run).
//
// RTF is read and written by our own reader and writer: fonts, sizes, bold,
// italic, underline, strikethrough, colours (text and background),
// alignment, indents and spacing, paragraphs, tabs, \uN escapes with their
// fallbacks, \'hh bytes in the document's code page (Windows 1250-1258, Mac
// Roman, 437, 850) and attachments. Groups nest at most 256 deep (deeper
// ones are skipped whole); malformed input gives what could be read, and
// only data that is not RTF at all gives nil.
//
// RTFD is a folder (a directory file wrapper) holding "TXT.rtf" and one file
// per attachment, which the RTF names in {\NeXTGraphic name \width.. \height..}
// groups. RTFD data (RTFDFromRange, initWithRTFD) is that folder as one XML
// property list: a dictionary from file names to their bytes. Knowingly
// different from the platform, whose flat RTFD form is its own.
#pragma once

#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/CoreFoundation/NSData.h"

#include <functional>
#include <vector>

class NSFileWrapper;
class NSMutableAttributedString;

// Attribute names (the platform's strings).
extern NSString* const NSFontAttributeName;   // NSFont
extern NSString* const NSForegroundColorAttributeName;   // NSColor
extern NSString* const NSBackgroundColorAttributeName;   // NSColor
extern NSString* const NSParagraphStyleAttributeName;   // NSParagraphStyle
extern NSString* const NSShadowAttributeName;   // NSShadow
extern NSString* const NSUnderlineStyleAttributeName;   // NSNumber: NSUnderlineStyle
extern NSString* const NSUnderlineColorAttributeName;   // NSColor
extern NSString* const NSStrikethroughStyleAttributeName;   // NSNumber
extern NSString* const NSLinkAttributeName;   // NSURL or NSString
extern NSString* const NSAttachmentAttributeName;   // NSTextAttachment
extern NSString* const NSKernAttributeName;   // NSNumber: points added after each character
extern NSString* const NSBaselineOffsetAttributeName;   // NSNumber: points up
extern NSString* const NSSuperscriptAttributeName;   // NSNumber: levels up (negative: down)

enum NSUnderlineStyle : NSInteger {
    NSUnderlineStyleNone = 0x00,
    NSUnderlineStyleSingle = 0x01,
    NSUnderlineStyleThick = 0x02,
    NSUnderlineStyleDouble = 0x09,
};

// Document attributes.
extern NSString* const NSDocumentTypeDocumentAttribute;
extern NSString* const NSPlainTextDocumentType;
extern NSString* const NSRTFTextDocumentType;
extern NSString* const NSRTFDTextDocumentType;
extern NSString* const NSCharacterEncodingDocumentAttribute;   // plain text: the encoding read
extern NSString* const NSTitleDocumentAttribute;   // RTF \info: \title
extern NSString* const NSAuthorDocumentAttribute;   // RTF \info: \author

constexpr UniChar NSAttachmentCharacter = 0xFFFC;

using NSAttributedStringEnumerationOptions = NSUInteger;
constexpr NSAttributedStringEnumerationOptions NSAttributedStringEnumerationReverse = 1 << 1;
constexpr NSAttributedStringEnumerationOptions NSAttributedStringEnumerationLongestEffectiveRangeNotRequired = 1 << 20;

class NSAttributedString : public NSObject {
    NS_DECLARE_CLASS(NSAttributedString, NSObject)
public:
    NSAttributedString();   // empty
    explicit NSAttributedString(const NSString* string);   // initWithString:, no attributes
    NSAttributedString(const NSString* string, const NSDictionary* attributes);   // initWithString:attributes:
    explicit NSAttributedString(const NSAttributedString* other);   // initWithAttributedString:

    // The failable initialisers: +1, or nil. `documentAttributes` (may be
    // nil) receives an autoreleased dictionary with the document type (and
    // the title and author the RTF gives).
    static NSAttributedString* initWithRTF(const NSData* data, NSDictionary** documentAttributes);
    static NSAttributedString* initWithRTFD(const NSData* data, NSDictionary** documentAttributes);
    static NSAttributedString* initWithRTFDFileWrapper(const NSFileWrapper* wrapper, NSDictionary** documentAttributes);
    // An RTFD folder, an RTF file (by extension, or by content starting with
    // "{\rtf"), else plain text (UTF-8, UTF-16 with a byte-order mark, or
    // lenient UTF-8 with stray bytes as Latin-1); nil when nothing is there.
    static NSAttributedString* initWithPath(const NSString* path, NSDictionary** documentAttributes);

    NSString* string() const { return m_string; }   // not retained; changes with a mutable receiver
    NSUInteger length() const { return m_string->length(); }
    // The run's attributes (never nil; not retained) and its range. Raises
    // NSRangeException for an index at or past the end.
    NSDictionary* attributesAtIndex(NSUInteger index, NSRange* effectiveRange) const;
    // attribute:atIndex:effectiveRange: the range where the value is the same.
    id attribute(const NSString* name, NSUInteger index, NSRange* effectiveRange) const;
    // Calls the block for each run inside the range, in order (or from the
    // end with the reverse option) until it sets *stop.
    void enumerateAttributesInRange(
        NSRange range, NSAttributedStringEnumerationOptions options,
        const std::function<void(NSDictionary* attributes, NSRange range, BOOL* stop)>& block) const;
    NSAttributedString* attributedSubstringFromRange(NSRange range) const;   // autoreleased
    BOOL isEqualToAttributedString(const NSAttributedString* other) const;

    // Autoreleased; nil for a range outside the string.
    NSData* RTFFromRange(NSRange range, const NSDictionary* documentAttributes) const;
    NSData* RTFDFromRange(NSRange range, const NSDictionary* documentAttributes) const;
    NSFileWrapper* RTFDFileWrapperFromRange(NSRange range, const NSDictionary* documentAttributes) const;

    // Drawing and measuring, as NSStringDrawing.h describes.
    NSSize size() const;
    void drawAtPoint(NSPoint point) const;
    void drawInRect(NSRect rect) const;
    void drawWithRect(NSRect rect, NSStringDrawingOptions options) const;
    NSRect boundingRectWithSize(NSSize size, NSStringDrawingOptions options) const;

    // An immutable receiver's copy is itself, retained; +1 either way.
    virtual NSAttributedString* copy() const;
    NSMutableAttributedString* mutableCopy() const;   // +1

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    NSString* copyDescription() const override;

    struct Run {
        NSUInteger length;
        NSDictionary* attributes;   // retained, immutable
    };
    const std::vector<Run>& runs() const { return m_runs; }

protected:
    ~NSAttributedString() override;

    NSMutableString* m_string;   // owned
    std::vector<Run> m_runs;   // cover the string exactly; no empty runs, none equal to its neighbour
};

class NSMutableAttributedString : public NSAttributedString {
    NS_DECLARE_CLASS(NSMutableAttributedString, NSAttributedString)
public:
    using NSAttributedString::NSAttributedString;

    // The inserted text takes the attributes of the character before the
    // range (of the first character of the range when it starts at 0).
    void replaceCharactersInRange(NSRange range, const NSString* string);
    void replaceCharactersInRange(NSRange range, const NSAttributedString* string);
    void deleteCharactersInRange(NSRange range);
    void insertAttributedString(const NSAttributedString* string, NSUInteger index);
    void appendAttributedString(const NSAttributedString* string);
    void setAttributedString(const NSAttributedString* string);
    // nil attributes: none.
    void setAttributes(const NSDictionary* attributes, NSRange range);
    void addAttribute(const NSString* name, const NSObject* value, NSRange range);
    void addAttributes(const NSDictionary* attributes, NSRange range);
    void removeAttribute(const NSString* name, NSRange range);
    // The RTF (or RTFD data) read as initWithRTF reads it, in place of the
    // range; NO, with nothing changed, when it cannot be read.
    BOOL replaceCharactersInRangeWithRTF(NSRange range, const NSData* rtfData);
    BOOL replaceCharactersInRangeWithRTFD(NSRange range, const NSData* rtfdData);
    // Edits between these two are reported once, at the outermost end.
    void beginEditing();
    void endEditing();

    NSAttributedString* copy() const override;   // +1, an immutable copy

protected:
    // After every change (or at the outermost endEditing): the range of the
    // new text and the change in length.
    virtual void edited(NSRange newRange, NSInteger changeInLength);

private:
    void replaceRuns(NSRange range, const std::vector<Run>& runs);
    void noteEdit(NSRange newRange, NSInteger changeInLength);

    int m_editingDepth = 0;
    bool m_pendingEdit = false;
    NSRange m_pendingRange{0, 0};
    NSInteger m_pendingDelta = 0;
};
