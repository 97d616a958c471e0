// NSParagraphStyle / NSMutableParagraphStyle: alignment, line breaking,
// spacing and indents of a paragraph (values as on the platform). Styles are
// values: equal when every field is.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreGraphics/CGBase.h"

class NSMutableParagraphStyle;

enum NSTextAlignment : NSUInteger {
    NSLeftTextAlignment = 0,
    NSRightTextAlignment = 1,
    NSCenterTextAlignment = 2,
    NSJustifiedTextAlignment = 3,
    NSNaturalTextAlignment = 4,   // left: the system's texts run left to right
};

enum NSLineBreakMode : NSUInteger {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};

class NSParagraphStyle : public NSObject {
    NS_DECLARE_CLASS(NSParagraphStyle, NSObject)
public:
    NSParagraphStyle() = default;
    // The shared default: natural alignment, word wrapping, no spacing.
    static NSParagraphStyle* defaultParagraphStyle();

    NSTextAlignment alignment() const { return m_alignment; }
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    CGFloat lineSpacing() const { return m_lineSpacing; }   // added below each line
    CGFloat paragraphSpacing() const { return m_paragraphSpacing; }   // after the paragraph
    CGFloat paragraphSpacingBefore() const { return m_paragraphSpacingBefore; }
    CGFloat headIndent() const { return m_headIndent; }   // lines after the first
    CGFloat firstLineHeadIndent() const { return m_firstLineHeadIndent; }
    // From the leading margin when positive, from the trailing one when 0 or negative.
    CGFloat tailIndent() const { return m_tailIndent; }
    CGFloat minimumLineHeight() const { return m_minimumLineHeight; }   // 0: none
    CGFloat maximumLineHeight() const { return m_maximumLineHeight; }   // 0: none
    CGFloat lineHeightMultiple() const { return m_lineHeightMultiple; }   // 0: none

    NSParagraphStyle* copy() const;   // +1 immutable
    NSMutableParagraphStyle* mutableCopy() const;   // +1
    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    NSString* copyDescription() const override;

protected:
    void assign(const NSParagraphStyle& other);

    NSTextAlignment m_alignment = NSNaturalTextAlignment;
    NSLineBreakMode m_lineBreakMode = NSLineBreakByWordWrapping;
    CGFloat m_lineSpacing = 0;
    CGFloat m_paragraphSpacing = 0;
    CGFloat m_paragraphSpacingBefore = 0;
    CGFloat m_headIndent = 0;
    CGFloat m_firstLineHeadIndent = 0;
    CGFloat m_tailIndent = 0;
    CGFloat m_minimumLineHeight = 0;
    CGFloat m_maximumLineHeight = 0;
    CGFloat m_lineHeightMultiple = 0;
};

class NSMutableParagraphStyle : public NSParagraphStyle {
    NS_DECLARE_CLASS(NSMutableParagraphStyle, NSParagraphStyle)
public:
    NSMutableParagraphStyle() = default;

    void setAlignment(NSTextAlignment alignment) { m_alignment = alignment; }
    void setLineBreakMode(NSLineBreakMode mode) { m_lineBreakMode = mode; }
    void setLineSpacing(CGFloat spacing) { m_lineSpacing = spacing; }
    void setParagraphSpacing(CGFloat spacing) { m_paragraphSpacing = spacing; }
    void setParagraphSpacingBefore(CGFloat spacing) { m_paragraphSpacingBefore = spacing; }
    void setHeadIndent(CGFloat indent) { m_headIndent = indent; }
    void setFirstLineHeadIndent(CGFloat indent) { m_firstLineHeadIndent = indent; }
    void setTailIndent(CGFloat indent) { m_tailIndent = indent; }
    void setMinimumLineHeight(CGFloat height) { m_minimumLineHeight = height; }
    void setMaximumLineHeight(CGFloat height) { m_maximumLineHeight = height; }
    void setLineHeightMultiple(CGFloat multiple) { m_lineHeightMultiple = multiple; }
    void setParagraphStyle(const NSParagraphStyle* other);   // copies every field
};
